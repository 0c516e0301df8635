// Controller commands that send a text of their own: alert tests, sensors,
// time, resets, server actions and the ASR screen; the firmware-version check.
#include "legacy/engine/spadm_ctl.h"
#include "legacy/engine/spadm_logs.h"

#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <iterator>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "common/prompt.h"
#include "legacy/engine/spadm_config.h"
#include "legacy/os/oscommon_number.h"

namespace {

// Handlers here turn the words of a command line into one controller text and pass it to
// spadm_send_print, which sends it and prints the answer. Some first check something:
// spadm_testtrap reads the trap entry, spadm_serveraction compares the firmware version,
// spadm_qelreset may ask for confirmation. Direct library calls go through spadm_ctl_lib(), so a
// record set in g_ctlLib replaces the default one for them but not for the text commands. A
// refusal prints its reason and returns kSpadmRefused.
const LibqelInterfaceRecord* g_ctlLib = nullptr;

constexpr size_t kJoinedMax = 300;
// Together with the 7 characters of "getgmt " a full budget makes a text of 255 characters.
constexpr size_t kTimeWordBudget = 248;
constexpr size_t kRequesterMax = 22;
constexpr size_t kConfirmKept = 10;
constexpr size_t kVersionMax = 64;
constexpr size_t kTrapValueSize = 256;
constexpr uint32_t kTrapGroup = 9;
constexpr uint32_t kTrapAddress = 3;
constexpr uint32_t kTrapEnable = 4;
constexpr uint32_t kWoxFamily = 4;

// Commands that send a fixed word and the words after the command word.
struct Prefixed {
  const char* name;
  const char* prefix;
};
// Each prefix ends in a blank, since the joined words follow directly: testemail with the words -i
// 2 starts as "testalert -e " and goes on with them.
constexpr Prefixed kPrefixed[] = {
    {"testemail", "testalert -e "}, {"testalphapage", "testalert -a "}, {"testnumpage", "testalert -n "},
    {"getsensors", "getp3sensors "}, {"qelresetcfg", "zubcresetcfg "},
};
static_assert(std::size(kPrefixed) == 5);

struct ResetKind {
  const char* word;
  const char* code;
};
// The row for "hard" must stay first, because spadm_qelreset compares with the address of row 0 to
// decide whether to ask. The codes carry their own blank, so a further word can be appended
// directly.
constexpr ResetKind kResetKinds[] = {{"hard", "0 "}, {"soft", "1 "}, {"graceful", "2 "}};

// Passes g_hdr and word to every format; printf rules ignore surplus arguments, so a format may
// use both, the header alone or neither, but the header comes first.
int Refuse(const char* format, const char* word = nullptr) {
  spadm_printf(kSpadmErr, format, g_hdr, word);
  return kSpadmRefused;
}

// The words after the command word, joined with the engine's budget.
std::string JoinRest(int argc, char** argv) {
  char joined[kJoinedMax];
  // Skips argv[0], so the command word itself is not sent.
  spadm_join_args(argc - 1, argv + 1, joined);
  return joined;
}

// One part of a dotted version: its leading number (saturated) and the rest.
const char* VersionPart(const char* at, unsigned long* number, std::string* rest) {
  *number = 0;
  rest->clear();
  // Growth stops once the number is above 100000000, so the largest result is 1000000009, which
  // fits an unsigned long of 32 bits.
  for (; std::isdigit(static_cast<unsigned char>(*at)); ++at)
    *number = *number > 100000000ul ? *number : *number * 10 + unsigned(*at - '0');
  for (; *at && *at != '.'; ++at) *rest += *at;
  // Steps over a dot but stays on the terminator, so a version that has run out goes on giving
  // number 0 and an empty rest.
  return *at == '.' ? at + 1 : at;
}

// Asks the question, then reads "Yes" (any case) from standard input: 1 yes, 0 another answer, -1
// when no answer came (a signal or the end of the input ended the read).
int ConfirmedOnInput(const char* question) {
  std::string kept;
  qel::Prompt prompt(STDIN_FILENO, qel::PromptMode::kShown);
  spadm_print(kSpadmOut, question);
  if (prompt.ReadLine(&kept, kConfirmKept) != qel::PromptRead::kAnswer) return -1;
  // The whole answer has to match: "YES" confirms, "y" does not.
  return strcasecmp(kept.c_str(), "Yes") == 0 ? 1 : 0;
}

constexpr char kHardWarning[] =
    "\nWarning: Hard reset will destroy the PCI configuration space in the QEL.\n"
    "         A server reboot will be required in order to reconfigure this space\n"
    "         to allow normal activity.\n"
    "         Are you sure you want to proceed?  (Yes/No) = ";

}  // namespace

// The fallback is looked up on each call, so setting nullptr takes effect at once.
const LibqelInterfaceRecord* spadm_ctl_lib() { return g_ctlLib ? g_ctlLib : spadm_lib(); }
void spadm_ctl_use_lib(const LibqelInterfaceRecord* lib) { g_ctlLib = lib; }

// A transport failure and a controller status are reported by different printers; the answer text
// is used only when the exchange itself worked.
int spadm_send_print(const char* command) {
  std::unique_ptr<char[]> answer(new (std::nothrow) char[kSpadmAnswerSize]());
  if (!answer) return kSpadmRefused;
  uint32_t status = 0;
  const int rc = spadm_send_rec_cmd(command, answer.get(), &status);
  if (rc != 0) return spadm_print_error(uint32_t(rc));
  return spadm_print_result(status, answer.get());
}

// Numbers decide before text: "1.10" is above "1.9" because 10 > 9, and "1.20a" is above "1.20"
// because "a" sorts after nothing. "2" equals "2.0", as the missing part counts as 0.
int spadm_compare_versions(const char* a, const char* b) {
  unsigned long na = 0, nb = 0;
  std::string ra, rb;
  while (*a || *b) {
    a = VersionPart(a, &na, &ra);
    b = VersionPart(b, &nb, &rb);
    if (na != nb) return na < nb ? -1 : 1;
    if (const int c = ra.compare(rb)) return c < 0 ? -1 : 1;
  }
  return 0;
}

int spadm_firmware_version(const char* failure, char* version, size_t size) {
  std::unique_ptr<char[]> answer(new (std::nothrow) char[kSpadmAnswerSize]());
  if (!answer) return kSpadmRefused;
  uint32_t status = 0;
  const int rc = spadm_send_rec_cmd("p3debug propget FIRMWARE_REVISION", answer.get(), &status);
  if (rc != 0) return spadm_print_error(uint32_t(rc));
  // The caller's failure text stands in only when there is a status and no answer; an answer that
  // has text is parsed even with a status.
  if (status != 0 && answer[0] == '\0') return spadm_print_result(status, failure);
  // The text between the first and the second "=", blanks and line ends dropped.
  const char* from = std::strchr(answer.get(), '=');
  std::string text = from ? from + 1 : "";
  // Without a second "=", find gives npos and substr keeps the whole text. An answer without any
  // "=" ends as an empty version, which compares like 0.
  text = text.substr(0, text.find('='));
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  std::snprintf(version, size, "%s", text.c_str());
  return 0;
}

// Both failures have printed their reason on return, and a caller only needs to test for non-zero.
int firmwareAtLeast(const char* version) {
  char found[kVersionMax];
  if (const int rc = spadm_firmware_version("ERROR: Could not return target firmware version.\n", found,
                                            sizeof found))
    return rc;
  if (spadm_compare_versions(found, version) >= 0) return 0;
  spadm_printf(kSpadmErr, "ERROR: This command is only supported on QEL firmware version %s or later.\n", version);
  return kSpadmRefused;
}

// Relies on argv[0] being the command's name, since that picks the row.
int spadm_prefixed(int argc, char** argv) {
  for (const Prefixed& row : kPrefixed) {
    if (std::strcmp(row.name, argv[0]) != 0) continue;
    std::string text = row.prefix;
    text += JoinRest(argc, argv);
    return spadm_send_print(text.c_str());
  }
  // A table row handed here without a command text of its own.
  spadm_printf(kSpadmErr, "%s ERROR: no controller command for %s\n", g_hdr, argv[0]);
  return kSpadmRefused;
}

int spadm_getqeltime(int argc, char** argv) {
  std::string words;
  for (int i = 1; i < argc; ++i) {
    words += argv[i];
    words += ' ';
  }
  // A text the controller refuses, rather than a command cut short.
  const std::string text = words.size() > kTimeWordBudget ? "!?" : "getgmt " + words;
  return spadm_send_print(text.c_str());
}

int spadm_allowendisrem(int, char**) { return Refuse("%s ERROR: allowEnDisRem is NOT supported on this OS.\n"); }

int spadm_testtrap(int argc, char** argv) {
  int index = -1;
  spadm_getopt_reset();
  for (int c; (c = spadm_getopt(argc, argv, "i:")) != -1;) {
    if (c != 'i') return kSpadmRefused;
    index = spadm_parse_index(spadm::optarg);
    if (index < 0) return Refuse("ERROR: invalid index specified. Index must be 1-16\n");
  }
  // The initial -1 tells a missing option from a given one, as a bad number has already been
  // refused in the loop.
  if (index < 0) return Refuse("ERROR: testrap requires an index parameter: testtrap -i <1-16>\n");
  char enable[kTrapValueSize] = {};
  char address[kTrapValueSize] = {};
  // value is a pointer into enable or address, so what the call writes stays in those arrays after
  // the loop.
  for (auto [object, value] : {std::pair{kTrapEnable, enable}, std::pair{kTrapAddress, address}}) {
    uint32_t status = 0;
    // The size is one less than the zeroed buffer, so a value that fills it still has a
    // terminator.
    const LibqelStatus rc = spadm_ctl_lib()->libqelObjectIdGet(g_zubType, kTrapGroup, object, uint32_t(index), value,
                                                               kTrapValueSize - 1, &status);
    if (rc != kLibqelSuccess) return spadm_print_error(rc);
    // An entry the controller cannot read counts as not configured.
    if (status != 0) value[0] = '\0';
  }
  // The test alert is sent only if the enable value contains a "1" and the address is not empty.
  if (std::strchr(enable, '1') && address[0]) {
    std::string text = "testalert -t ";
    text += JoinRest(argc, argv);
    return spadm_send_print(text.c_str());
  }
  spadm_printf(kSpadmOut,
               "ERROR: trap with index %d is not configured properly.\n"
               "Please make sure the specified trap is configured and enabled\n",
               index);
  return kSpadmRefused;
}

// Accepts at most a reset type and one further word: "soft 5" becomes "pum3reset 1 5", and no
// words at all send the bare "pum3reset ".
int spadm_qelreset(int argc, char** argv) {
  std::string text = "pum3reset ";
  if (argc > 3) {
    spadm_usage(argv[0]);
    return kSpadmRefused;
  }
  if (argc > 1) {
    const ResetKind* kind = nullptr;
    for (const ResetKind& k : kResetKinds)
      if (std::strcmp(k.word, argv[1]) == 0) kind = &k;
    if (!kind) return Refuse("%s ERROR: invalid reset type, \"%s\".\n", argv[1]);
    // Only a hard reset asks first. An answer other than yes ends with 0, as the user's own
    // choice.
    if (kind == &kResetKinds[0]) {
      const int yes = ConfirmedOnInput(kHardWarning);
      if (yes != 1) {
        spadm_print(kSpadmOut, "\nHard Reset aborted.\n");
        // Without an answer nothing was confirmed: the reset asked for did not happen.
        return yes < 0 ? kSpadmRefused : 0;
      }
    }
    text += kind->code;
    if (argc > 2) text += argv[2];
  }
  return spadm_send_print(text.c_str());
}

int spadm_serveraction(int argc, char** argv) {
  const bool pumo4 = (card_type & kCardPumo4) != 0;
  // The version is asked for only when the card is neither of the two kinds, which spares those an
  // exchange.
  if (!pumo4 && card_type != kCardWoxMc && firmwareAtLeast("2.0") != 0)
    return Refuse("%s ERROR: This command requires firmware version >= 2.0\n");
  // The loop runs only for kCardPumo4, where the word is refused wherever it stands among the
  // arguments.
  for (int i = 1; pumo4 && i < argc; ++i) {
    if (std::strcmp(argv[i], "gracepowerdown") == 0)
      return Refuse("ERROR: 'gracepowerdown' is not valid on the target QEL configuration.\n");
  }
  return spadm_passthru(argc, argv);
}

int spadm_setqeltime(int argc, char** argv) {
  bool fromHost = false, typed = false;
  spadm_getopt_reset();
  for (int c; (c = spadm_getopt(argc, argv, "su:d:o:")) != -1;) {
    if (c == 's') fromHost = true;
    else if (c == 'u' || c == 'd' || c == 'o') typed = true;
    else return kSpadmRefused;
  }
  // Equal flags mean that both sources or none were given; exactly one is needed.
  if (fromHost == typed) return Refuse("%s ERROR: only one option allowed to set -s | -u | -d\n");
  uint32_t family = 0;
  if (spadm_read_family(&family) != 0) return kSpadmRefused;
  const bool wox = family == kWoxFamily;
  std::string text;
  if (fromHost) {
    uint32_t seconds = 0;
    int32_t offset = 0;
    const LibqelStatus rc = spadm_ctl_lib()->libqelGetHostTime(&seconds, &offset);
    if (rc != kLibqelSuccess) {
      spadm_printf(kSpadmErr, "%s ERROR: getting time from OS RC=%d\n", g_hdr, int(rc));
      return kSpadmRefused;
    }
    char line[80];
    // Families other than kWoxFamily get -R, placed first here and appended at the end of a typed
    // command.
    std::snprintf(line, sizeof line, wox ? "setgmt -u %u -o %d" : "setgmt -R -u %u -o %d", seconds, int(offset));
    text = line;
  } else {
    // A copy of the pointers lets word 0 become "setgmt" without changing the caller's argv;
    // setgmt is an array because the vector holds pointers to writable text.
    std::vector<char*> words(argv, argv + argc);
    char setgmt[] = "setgmt";
    words[0] = setgmt;
    char joined[kJoinedMax];
    spadm_join_args(argc, words.data(), joined);
    text = joined;
    if (!wox) text += " -R";
  }
  return spadm_send_print(text.c_str());
}

int spadm_clearasrscreen(int argc, char** argv) {
  std::string id = "kovadi_LINUX";
  spadm_getopt_reset();
  for (int c; (c = spadm_getopt(argc, argv, "i:")) != -1;) {
    if (c != 'i') return kSpadmRefused;
    id += '_';
    id += spadm::optarg;
    // The fixed start and the underscore take 13 of the 22 characters, which leaves 9 for the
    // option's text; the rest is cut off.
    if (id.size() > kRequesterMax) id.resize(kRequesterMax);
  }
  const std::string text = "clearasr  -i " + id;
  return spadm_send_print(text.c_str());
}
