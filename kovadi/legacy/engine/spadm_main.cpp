// The engine's main routine: options, session, controller kind, dispatch.
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "common/prompt.h"
#include "legacy/engine/spadm.h"
#include "legacy/kovadixt.h"
#include "legacy/os/oscommon_number.h"

// Takes one command line from its options to an exit status. spadm_main resets the shared globals,
// scans the options into a session record, settles the credentials, opens the session, finds the
// controller kind and passes the remaining words to Dispatch. g_bRemote, set by -r, steers both
// the credential rules and the choice of transport, and card_type must be set before Dispatch
// compares it with a command's mask. Once scanning has begun, every return goes through Finish,
// which closes the log and the session and shapes the exit status.
uint32_t card_type = 0;
uint32_t g_spadmTransportType = 0;
const uint32_t g_zubType = 3;
uint32_t g_bRemote = 0;
uint32_t g_tp_tout = 10;

namespace {

// True only between a successful libqelInit and the next spadm_close, so closing twice, or without
// a session, does no library call.
bool g_sessionOpen = false;
constexpr size_t kCredentialMax = 255;
// Bounds the whole -r argument, port included: a 15-character dotted address, a colon and five
// port digits make exactly 21.
constexpr size_t kHostMax = 21;
// The controller kind could not be read, and the general help was printed instead.
constexpr int kHelpGiven = -1000;

struct Options {
  LibqelSessionInfo info{};
  bool user = false;
  bool password = false;
  bool interactive = false;
};

int Refuse(const char* format) {
  // The program name is the only argument, so a format may hold one %s at most; one without it
  // leaves the name unused.
  spadm_printf(kSpadmErr, format, "kovadi");
  return kSpadmRefused;
}

bool Level(const char* text, uint32_t* out) {
  uint32_t v = 0;
  // The levels are bit sets that spadm_print tests against a message's class, so 7 turns on all
  // three bits. *out is untouched on failure.
  if (!OSCommonParseWhole(text, 16, &v) || v > 7) return false;
  *out = v;
  return true;
}

// -r host[:port]: the host goes to the record, the port to its port field.
bool TakeHost(const char* text, LibqelSessionInfo* info, bool* badPort) {
  *badPort = false;
  if (std::strlen(text) > kHostMax) return false;
  // "host1:443" copies five characters and sets the port to 443; without a colon the port stays
  // -1.
  const char* colon = std::strchr(text, ':');
  const size_t hostLength = colon ? size_t(colon - text) : std::strlen(text);
  std::memcpy(info->host, text, hostLength);
  info->host[hostLength] = '\0';
  info->port = -1;
  if (colon) {
    uint32_t port = 0;
    // The test of the first character also turns away a port that begins with a sign or a blank.
    if (!OSCommonParseWhole(colon + 1, 10, &port) || colon[1] < '0' || colon[1] > '9' || port > 65535) {
      *badPort = true;
      return false;
    }
    info->port = int32_t(port);
  }
  return true;
}

// The user name, then the password with echo off; a prompt ended by a
// signal or the end of input is no answer, and nothing is sent.
int Prompt(LibqelSessionInfo* info) {
  // The block below ends the visible prompt before the hidden one is set up on the same input.
  std::string line;
  {
    // The prompt shows once a signal can end its read.
    qel::Prompt prompt(STDIN_FILENO, qel::PromptMode::kShown);
    std::fputs("username: ", stdout);
    std::fflush(stdout);
    if (prompt.ReadLine(&line, kCredentialMax) != qel::PromptRead::kAnswer) {
      prompt.End();
      std::fputs("\n", stdout);
      return kSpadmRefused;
    }
  }
  std::snprintf(info->user, sizeof info->user, "%s", line.c_str());
  // Echo goes off before the prompt shows, so a password typed at once is
  // never echoed.
  qel::Prompt prompt(STDIN_FILENO, qel::PromptMode::kHidden);
  std::fputs("password: ", stdout);
  std::fflush(stdout);
  // If echo could not be turned off, nothing is read, so a password never shows on the terminal.
  if (!prompt.silent()) {
    prompt.End();
    return Refuse("ERROR: Getting password. \n");
  }
  const qel::PromptRead read = prompt.ReadLine(&line, kCredentialMax);
  prompt.End();
  std::fputs("\n", stdout);
  if (read != qel::PromptRead::kAnswer) return kSpadmRefused;
  std::snprintf(info->password, sizeof info->password, "%s", line.c_str());
  // Clears the local copy; the one in the session record is needed for opening the session and is
  // wiped by spadm_main.
  std::fill(line.begin(), line.end(), '\0');
  return 0;
}

// Stops at the first bad option. On success spadm::optind is left at the command word, where
// spadm_main picks it up.
int ScanOptions(int argc, char** argv, Options& o) {
  spadm_getopt_reset();
  for (int c; (c = spadm_getopt(argc, argv, kKovadixtOptions)) != -1;) {
    const char* arg = spadm::optarg;
    bool badPort = false;
    switch (c) {
      case 'v':
        if (!Level(arg, &g_verbo)) return Refuse("%s:ERROR: -v opt argument.\n");
        break;
      case 'l':
        if (!Level(arg, &g_log)) return Refuse("%s:ERROR: Invalid argument.Valid logging levels are from 1 to 7 \n");
        break;
      case 'L':
        if (spadm::optind >= argc) return Refuse("%s:ERROR: missing filename\n");
        // Refused rather than cut short, which would log to a different file.
        if (std::strlen(arg) >= sizeof g_logfile) return Refuse("%s:ERROR: -L file name too long\n");
        std::snprintf(g_logfile, sizeof g_logfile, "%s", arg);
        break;
      case 't':
        // The value is hexadecimal: "-t 10" sets 16, whereas the default of 10 is decimal.
        if (!OSCommonParseWhole(arg, 16, &g_tp_tout)) return Refuse("%s:ERROR: -t opt argument.\n");
        break;
      case 'i':
        o.interactive = true;
        break;
      case 'u':
        if (std::strlen(arg) > kCredentialMax) return Refuse("%s:ERROR: -u argument too long\n");
        std::snprintf(o.info.user, sizeof o.info.user, "%s", arg);
        o.user = true;
        break;
      case 'p':
        if (std::strlen(arg) > kCredentialMax) return Refuse("%s:ERROR: -p argument too long\n");
        std::snprintf(o.info.password, sizeof o.info.password, "%s", arg);
        o.password = true;
        break;
      case 'r':
        if (!TakeHost(arg, &o.info, &badPort))
          return Refuse(badPort ? "%s:ERROR: -r port number invalid\n" : "%s:ERROR: -r argument too long\n");
        g_bRemote = 1;
        break;
      case 'S':
        o.info.verifyPeer = 1;
        break;
      case 'd':
        break;
      case 'b':
        return kSpadmRefused;
      default:
        return kSpadmRefused;
    }
  }
  return 0;
}

int Credentials(Options& o) {
  if (g_bRemote) {
    // Two forms pass these tests: -u with -p, or -i alone, which asks for both the name and the
    // password.
    if (!o.interactive && !(o.user && o.password)) {
      spadm_print(kSpadmErr, "ERROR: -r option requires -u and either -p or -i to be specified\n");
      return kSpadmRefused;
    }
    // TCP is the first choice for any remote host; spadm_main may change it once the transport
    // type is known.
    o.info.sessionKind = kLibqelSessionSpcmpTcp;
    if (o.password && o.interactive) {
      spadm_print(kSpadmErr, "ERROR: only one of the two is allowed, -p | -i\n");
      return kSpadmRefused;
    }
    if (o.user && o.interactive) {
      spadm_print(kSpadmErr, "ERROR: -u requires either -p or -i to be specified\n");
      return kSpadmRefused;
    }
    o.info.authenticationKind = 3;
    if (o.interactive) return Prompt(&o.info);
    return 0;
  }
  // The privilege test comes before the option test, so an ordinary user who forgets -r but gives
  // -u sees the privilege message.
  if (geteuid() != 0) {
    spadm_print(kSpadmErr,
                "ERROR: Insufficient privilege level - You do not have\nthe required privileges to run this "
                "application locally\n");
    return kSpadmRefused;
  }
  if (o.user || o.password || o.interactive) {
    spadm_print(kSpadmErr, "ERROR: -u, -p, -i opts without -r opts\n");
    return kSpadmRefused;
  }
  return 0;
}

void PrintTransportText(uint32_t code) {
  char text[256] = "";
  // Without a text only the line end is printed.
  if (spadm_lib()->libqelGetErrorString(code, text, sizeof text) == kLibqelSuccess) spadm_print(kSpadmErr, text);
  spadm_print(kSpadmErr, "\n");
}

// Reads one controller object into out; the transport result, status apart.
LibqelStatus ReadObject(uint32_t group, uint32_t object, char* out, uint32_t size, uint32_t* status) {
  // Zeroed first, so a read that writes nothing leaves an empty string and no text from an earlier
  // read into the same buffer.
  std::memset(out, 0, size);
  return spadm_lib()->libqelObjectIdGet(g_zubType, group, object, 0, out, size, status);
}

int PlatformKind() {
  char value[40];
  uint32_t status = 0;
  uint32_t platform = 0;
  if (ReadObject(17, 7, value, sizeof value, &status) != kLibqelSuccess || status != 0 ||
      !OSCommonParseUnsigned(value, 0, &platform)) {
    spadm_printf(kSpadmErr, "%s ERROR: Unable to get PUMO platform type\n", g_hdr);
    return kSpadmRefused;
  }
  // Indexed by the platform number, 1 to 5; entry 0 is a filler that the range test keeps out of
  // reach. Platform 3 gives kCardWox.
  constexpr uint32_t kByPlatform[] = {0, kCardPumo3, kCardWoxO, kCardWox, kCardWoxMc, kCardPumo4};
  if (platform < 1 || platform > 5) {
    spadm_printf(kSpadmErr, "ERROR: Unknown QEL platform: %d\n", int(platform));
    return kSpadmRefused;
  }
  card_type = kByPlatform[platform];
  return 0;
}

// Tries the family word first: 5 and 3 name the card directly, 4 needs the product name as well,
// and anything else is left to PlatformKind.
int ControllerKind(int argc, char** argv, int words) {
  char value[40];
  uint32_t status = 0;
  const LibqelStatus rc = ReadObject(1, 2, value, sizeof value, &status);
  if (rc != kLibqelSuccess) {
    // A lone "help" must work without a reachable controller, so it is answered here instead of
    // failing.
    if (words == 1 && argc > 1 && strcasecmp(argv[1], "help") == 0) {
      spadm_general_help(false);
      return kHelpGiven;
    }
    spadm_print(kSpadmErr, rc == kLibqelControllerResetting
                               ? "The QEL is currently being reset.  Please retry again later.\n"
                               : "ERROR: Unable to communicate with QEL controller. Please make sure that a QEL\n"
                                 "controller is present in the server and appropriate software is installed.\n");
    return kSpadmRefused;
  }
  // card_type stays 0, and Dispatch then skips its support check instead of refusing every
  // command.
  if (status != 0) return 0;
  uint32_t kind = 0;
  OSCommonParseUnsigned(value, 16, &kind);
  if (kind == 5) card_type = kCardPumo4;
  else if (kind == 3) card_type = kCardPumo3;
  else if (kind == 4) {
    // Set before the name is read, so it stands if that read fails.
    card_type = kCardWoxMc;
    if (ReadObject(1, 6, value, sizeof value, &status) != kLibqelSuccess || status != 0) return 0;
    // The object may come as "name=value"; only the part after the first "=" is compared.
    const char* name = std::strchr(value, '=') ? std::strchr(value, '=') + 1 : value;
    // The order matters: "WOX" is part of "WOX/O" and "WOX/MC", so the bare name has to be tried
    // last.
    if (std::strstr(name, "PUMO III/XT")) card_type = kCardPumo3Xt;
    else if (std::strstr(name, "WOX/O")) card_type = kCardWoxO;
    else if (std::strstr(name, "WOX/MC")) card_type = kCardWoxMc;
    else if (std::strstr(name, "WOX")) card_type = kCardWox;
    else return PlatformKind();
  } else {
    return PlatformKind();
  }
  return 0;
}

int Dispatch(int count, char** words) {
  char* word = words[0];
  for (const SpadmCommand& row : spadm_cmdtable) {
    if (!row.name) break;
    if (strcasecmp(row.name, word) != 0) continue;
    // A kind of 0 means unknown and lets the command through; otherwise the row's mask must share
    // a bit with it.
    if (card_type != 0 && !(card_type & row.mask)) {
      spadm_print(kSpadmErr, "ERROR: command is not supported on the target QEL\n");
      return kSpadmRefused;
    }
    // Replaces the typed spelling with the table's, so "GETSEL" becomes "getsel" in the header and
    // for the handler. The two match apart from case, so the lengths are equal and the word is not
    // overrun.
    std::memcpy(word, row.name, std::strlen(row.name));
    std::snprintf(g_hdr_str, sizeof g_hdr_str, "%s %s:", "kovadi", word);
    // A row whose first option is empty takes no further words at all.
    if (!row.options[0].option && count > 1) {
      spadm_printf(kSpadmErr, "%s ERROR: The specified subcommand does not accept options\n", g_hdr);
      return kSpadmRefused;
    }
    return row.handler(count, words);
  }
  // Reached only when no table row matches, because it costs a request to the controller.
  if (spadm_is_target_command(word)) return spadm_passthru(count, words);
  spadm_print(kSpadmErr, "ERROR: the command that was entered is not valid\n");
  return kSpadmRefused;
}

int Finish(int result) {
  // The log closes first, so the note about a negative result can reach standard output but not
  // the log file.
  spadm_stop_log();
  spadm_close();
  if (result < 0) {
    if (g_verbo & kSpadmNote)
      spadm_printf(kSpadmNote, "%s:NOTE: converting negative return of 0x%x to 1.\n", "kovadi", unsigned(result));
    result = 1;
  }
  // The exit status keeps the low byte only: a failure must not read as success.
  if (result > 0 && (result & 0xFF) == 0) result = kSpadmRefused;
  return result;
}

void WipeSecrets(LibqelSessionInfo& info) { std::memset(info.password, 0, sizeof info.password); }

}  // namespace

int spadm_open(LibqelSessionInfo* info) {
  // Lets spadm_main open again with another session kind without leaving the first session behind.
  if (g_sessionOpen) spadm_close();
  const LibqelInterfaceRecord* lib = spadm_lib();
  if (!lib) return int(kLibqelUnknownFailure);
  // Only the remote kinds hand their record to the library, and this must happen before
  // libqelInit; a local session goes straight to it.
  if (info->sessionKind == kLibqelSessionSpcmpTcp || info->sessionKind == kLibqelSessionXmlHttps) {
    const LibqelStatus rc = lib->libqelSetSessionInfo(info);
    if (rc != kLibqelSuccess) return int(rc);
  }
  const LibqelStatus rc = lib->libqelInit();
  if (rc == kLibqelSuccess) g_sessionOpen = true;
  return int(rc);
}

int spadm_close() {
  if (const LibqelInterfaceRecord* lib = spadm_lib(); lib && g_sessionOpen) lib->libqelUninit();
  g_sessionOpen = false;
  return 0;
}

int spadm_is_target_command(const char* word) {
  std::unique_ptr<char[]> answer(new (std::nothrow) char[kSpadmAnswerSize]);
  if (!answer || !word || !*word) return 0;
  uint32_t status = 0;
  // If the list cannot be fetched, the word counts as unknown. The search is case-sensitive,
  // unlike the table lookup.
  if (spadm_send_rec_cmd("p3debug gethelp", answer.get(), &status) != 0 || status != 0) return 0;
  const size_t n = std::strlen(word);
  for (const char* at = std::strstr(answer.get(), word); at; at = std::strstr(at + 1, word)) {
    // A match needs exactly one character between the word and the line end, such as the "\r" in
    // "word\r\n". at[n] is tested first so that at[n + 1] never lies beyond the terminating null.
    if (at[n] != '\0' && at[n + 1] == '\n') return 1;
  }
  return 0;
}

int spadm_main(int argc, char** argv) {
  g_bRemote = 0;
  g_verbo = 3;
  g_tp_tout = 10;
  g_log = 0;
  g_fp = nullptr;
  g_hdr_str[0] = '\0';
  std::snprintf(g_logfile, sizeof g_logfile, "%s.log", "kovadi");
  // Answered before the library is looked up, so it works without one.
  if (argc >= 2 && strcasecmp(argv[1], "version") == 0) return spadm_version_banner();

  Options o;
  o.info.firstWord = 3;
  o.info.sessionKind = 1;
  o.info.authenticationKind = 1;
  std::snprintf(o.info.user, sizeof o.info.user, "%s", "kovadiuser");
  o.info.port = -1;
  if (!spadm_lib()) {
    spadm_print(kSpadmErr, "ERROR: Failed to initialize LIBQEL library interface\n");
    return kSpadmRefused;
  }
  // Clears the password on every way out, including failed scans and refused credentials.
  struct Wipe {
    LibqelSessionInfo& info;
    ~Wipe() { WipeSecrets(info); }
  } wipe{o.info};
  if (int rc = ScanOptions(argc, argv, o)) return Finish(rc);
  if (int rc = Credentials(o)) return Finish(rc);

  int rc = spadm_open(&o.info);
  if (rc != 0) {
    spadm_printf(kSpadmErr, "ERROR: loading transport libary (RC=%d)\n", rc);
    return Finish(rc);
  }
  card_type = 0;
  if (g_bRemote) {
    g_spadmTransportType = 0;
    const LibqelStatus type = spadm_lib()->libqelGetQelType(o.info.host, &g_spadmTransportType);
    if (type != kLibqelSuccess) {
      PrintTransportText(type);
      return Finish(kSpadmRefused);
    }
    // Type 4 is reopened over XML/HTTPS with the same record, so the password must still be in it
    // here.
    if (g_spadmTransportType == 4) {
      o.info.sessionKind = kLibqelSessionXmlHttps;
      rc = spadm_open(&o.info);
      if (rc != 0) {
        char text[256] = "";
        if (spadm_lib()->libqelGetErrorString(uint32_t(rc), text, sizeof text) == kLibqelSuccess && text[0]) {
          spadm_print(kSpadmErr, text);
          spadm_print(kSpadmErr, "\n");
        } else {
          spadm_print(kSpadmErr, "ERROR: Failed to initialize transport\n");
        }
        return Finish(kSpadmRefused);
      }
    } else if (std::strcmp(o.info.user, "root") != 0 && std::strcmp(o.info.user, "kovadiuser") != 0) {
      // The other transport types accept just two user names, "root" and "kovadiuser".
      spadm_print(kSpadmErr, "ERROR: User authentication failed\n");
      return Finish(kSpadmRefused);
    }
  }
  // The last open is done, so the password is gone before any command runs.
  WipeSecrets(o.info);
  const int first = spadm::optind;
  const int words = argc - first;
  if (words <= 0) return Finish(spadm_general_help(false));
  // Tests argv[1], not the first command word, so this form of help needs "help" ahead of any
  // option.
  if (words > 1 && strcasecmp(argv[1], "help") == 0) return Finish(spadm_help(words, argv + first));
  rc = ControllerKind(argc, argv, words);
  if (rc == kHelpGiven) return Finish(0);
  if (rc != 0) return Finish(rc);
  // Started only after the controller kind is known, so a run that fails earlier opens no log
  // file.
  rc = spadm_start_log();
  if (rc != 0) return Finish(rc);
  return Finish(Dispatch(words, argv + first));
}
