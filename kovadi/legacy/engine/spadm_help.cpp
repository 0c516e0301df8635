// help, usage and version of the engine, built on its command table.
#include <strings.h>

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "frontend/output.h"
#include "legacy/engine/spadm.h"

namespace {

// Prints the version banner, the command list and the help for a single command, drawing names,
// options and card limits from spadm_cmdtable. spadm_help is the entry point: it prints the
// banner, then goes to spadm_general_help when no word is given, or looks the word up and prints
// its description, card limit and usage. Words outside the listed rows may be answered by the
// controller's own help text. The global card_type filters what appears, with 0 meaning no filter,
// and table walks stop at the first row without a name.
struct KindName {
  uint32_t bit;
  const char* name;
};
constexpr KindName kKindNames[] = {
    {kCardPumo3, "PUMO 3"}, {kCardPumo4, "PUMO 4"}, {kCardWoxO, "WOX/O"}, {kCardWox, "WOX"}, {kCardWoxMc, "WOX/MC"},
};
// Keeps other mask bits out of the count and the completeness test in CardLine.
constexpr uint32_t kKindBits = kCardPumo3 | kCardPumo4 | kCardWoxO | kCardWox | kCardWoxMc;
constexpr size_t kNameColumn = 16;

// One shared bit is enough for a command to be offered.
bool Offered(uint32_t mask) { return card_type == 0 || (card_type & mask) != 0; }

// Names come out in kKindNames order whatever the mask, and bits without a name there are ignored.
std::string KindList(uint32_t mask) {
  std::string out;
  for (const KindName& k : kKindNames) {
    if (!(mask & k.bit)) continue;
    if (!out.empty()) out += ", ";
    out += k.name;
  }
  return out;
}

// Picks the shorter wording: up to two kinds are listed as "only", while a larger set is described
// by the kinds it leaves out. A row for kCardAll prints nothing.
void CardLine(const SpadmCommand& row, bool listForm) {
  if (row.mask == kCardAll) return;
  const char* lead = listForm ? "                     " : "";
  const int bits = __builtin_popcount(row.mask & kKindBits);
  const uint32_t inverted = ~row.mask & 0xFFFF;
  // Rejects masks that would print an empty list: no known kind at all, or every known kind in a
  // mask that differs from kCardAll.
  if (bits == 0 || (bits > 2 && !(inverted & kKindBits))) {
    spadm_print(kSpadmOut, "ERROR: Unknown card limitation in command table\n");
    return;
  }
  if (bits <= 2)
    spadm_printf(kSpadmOut, "%s(%s only)\n", lead, KindList(row.mask).c_str());
  else
    spadm_printf(kSpadmOut, "%s(not valid on %s)\n", lead, KindList(inverted).c_str());
}

// The comparison guards the unsigned subtraction, which would wrap for a name longer than the
// column. "help" gets 12 blanks; 16 characters or more get none.
std::string Pad(const char* name) {
  const size_t n = std::strlen(name);
  return std::string(n < kNameColumn ? kNameColumn - n : 0, ' ');
}

const SpadmCommand* FindListed(const char* word) {
  for (const SpadmCommand& row : spadm_cmdtable) {
    if (!row.name) break;
    if (row.help == kSpadmListed && strcasecmp(row.name, word) == 0) return &row;
  }
  return nullptr;
}

// Looks at unlisted rows too, so a command kept out of the general list does not reappear through
// the controller's answer.
bool IsTableName(const std::string& name) {
  for (const SpadmCommand& row : spadm_cmdtable) {
    if (!row.name) break;
    if (name == row.name) return true;
  }
  return false;
}

// The controller's commands that the table does not have.
void ControllerCommands() {
  std::unique_ptr<char[]> answer(new (std::nothrow) char[kSpadmAnswerSize]);
  if (!answer) return;
  uint32_t status = 0;
  // A failed query simply leaves these commands out; the rest of the general help still prints.
  if (spadm_send_rec_cmd("p3debug gethelp -v", answer.get(), &status) != 0 || status != 0) return;
  for (const char* line = answer.get(); *line;) {
    const char* end = std::strchr(line, '\n');
    // The length includes the newline, so the next pass starts on the following line; a last line
    // without one ends at the terminator.
    const size_t length = end ? size_t(end - line + 1) : std::strlen(line);
    std::string text(line, length);
    line += length;
    const size_t blank = text.find(' ');
    // Lines without a blank, or starting with one, have no command name in front. In "ping  test"
    // the blank is at 4, so the name is "ping" and the description starts at 6.
    if (blank == std::string::npos || blank == 0) continue;
    const std::string name = text.substr(0, blank);
    const size_t start = text.find_first_not_of(' ', blank);
    if (start == std::string::npos || IsTableName(name)) continue;
    spadm_printf(kSpadmOut, " %s%s -- %s\n", name.c_str(), Pad(name.c_str()).c_str(), text.c_str() + start);
  }
}

// The controller's own help for one of its commands.
void ControllerHelp(const char* word) {
  std::unique_ptr<char[]> answer(new (std::nothrow) char[kSpadmAnswerSize]);
  if (!answer) return;
  uint32_t status = 0;
  if (spadm_send_rec_cmd("p3debug gethelp -v -y", answer.get(), &status) != 0 || status != 0) return;
  const char* at = std::strstr(answer.get(), word);
  if (!at) return;
  // The answer is not split up; lengths measured here serve as print precisions.
  const size_t nameLength = std::strcspn(at, " \n");
  const char* description = at + nameLength;
  while (*description == ' ') ++description;
  const size_t descriptionLength = std::strcspn(description, "\n");
  spadm_printf(kSpadmOut, "%.*s -- %.*s\n", int(nameLength), at, int(descriptionLength), description);
  // The next occurrence of the word after the description is taken as the start of the usage text.
  // Without one, the output ends with the description.
  const char* usage = std::strstr(description + descriptionLength, word);
  if (!usage) return;
  spadm_print(kSpadmOut, "\nUsage:\n\n ");
  spadm_printf(kSpadmOut, "%.*s\n", int(std::strcspn(usage, "\n")), usage);
}

constexpr const char* kCommonOptions[] = {
    "\nCommand options common to all commands:\n\n",
    " -l <level>     specifies log level for debug\n",
    " -v <level>     specifies verbose level for screen output\n",
    " -L <filename>  specifies a debug logfile for output\n",
    "\nUsage of kovadi commands for remote administration :\n\n",
    " kovadi -r<QEL IP address> -u<username> -p<password> <QEL command and options>\n",
    " kovadi -r<QEL IP address> -i <QEL command and options>\n",
    "\n With the \"-i\" option, the username and password are entered interactively.\n\n",
};

}  // namespace

int spadm_version_banner() {
  spadm_printf(kSpadmOut, "\nKOVADI version %s\nCopyright (c) the KOVADI authors.\nAll rights reserved.\n\n",
               kKovadiVersion);
  return 0;
}

int spadm_version(int, char**) { return spadm_version_banner(); }

// Matches the exact case, which is why spadm_help passes the row's own name and not the typed
// word. An unknown name prints nothing and returns 0.
int spadm_usage(const char* word) {
  const SpadmCommand* row = nullptr;
  for (const SpadmCommand& r : spadm_cmdtable) {
    if (!r.name) break;
    if (std::strcmp(r.name, word) == 0) row = &r;
  }
  if (!row) return 0;
  spadm_print(kSpadmOut, "\nUsage:\n\n");
  // Built by appends: GCC 12 at -O3 warns falsely about operator+ chains.
  std::string line = "kovadi ";
  line += row->name;
  line += ' ';
  // Continuation lines start under the first option: for "help" that is 7 + 4 + 1 = 12 blanks.
  const size_t indent = line.size();
  size_t width = indent;
  bool put = false;
  for (const SpadmOption& slot : row->options) {
    if (!slot.option) break;
    if (card_type != 0 && !(card_type & slot.mask)) continue;
    std::string item;
    // An empty option string marks a bare argument, printed without brackets; a null one ends the
    // list.
    if (*slot.option) {
      item = "[";
      item += slot.option;
      item += slot.argument;
      item += "] ";
    } else {
      item = slot.argument;
    }
    width += item.size();
    if (width > 69) {
      line += '\n';
      line.append(indent, ' ');
      width = indent;
    }
    line += item;
    spadm_print(kSpadmOut, line.c_str());
    line.clear();
    put = true;
  }
  // With no option printed, line still holds the command name and has yet to go out.
  if (!put) {
    spadm_print(kSpadmOut, line.c_str());
    spadm_print(kSpadmErr, "\n");
  } else {
    spadm_print(kSpadmErr, "\n\n");
  }
  for (const SpadmOption& slot : row->options) {
    if (!slot.option) break;
    if (card_type != 0 && !(card_type & slot.mask)) continue;
    if (!*slot.description) continue;
    const char* label = *slot.option ? slot.option : slot.argument;
    if (!*label) continue;
    spadm_printf(kSpadmOut, " %s : %s\n", label, slot.description);
  }
  return 0;
}

int spadm_general_help(bool withController) {
  // Cuts the shared message prefix in place, so later messages that use g_hdr show the shortened
  // form as well.
  if (char* blank = std::strchr(g_hdr, ' ')) *blank = '\0';
  spadm_print(kSpadmOut, "\n");
  for (const SpadmCommand& row : spadm_cmdtable) {
    if (!row.name) break;
    if (row.help != kSpadmListed) continue;
    // The card filter applies only when help was typed as a command.
    if (withController && card_type != 0 && !(card_type & row.mask)) continue;
    spadm_printf(kSpadmOut, " %s%s -- %s\n", row.name, Pad(row.name).c_str(), row.description);
    CardLine(row, true);
  }
  if (withController) ControllerCommands();
  for (const char* text : kCommonOptions) spadm_print(kSpadmOut, text);
  return 0;
}

int spadm_help(int argc, char** argv) {
  spadm_version_banner();
  const bool asCommand = argc >= 1 && strcasecmp(argv[0], "help") == 0;
  if (argc < 2) return spadm_general_help(asCommand);
  const char* word = argv[1];
  if (const SpadmCommand* row = FindListed(word)) {
    // "help" itself is explained whatever the card.
    if (strcasecmp(word, "help") == 0 || Offered(row->mask)) {
      spadm_printf(kSpadmOut, "%s -- %s\n", row->name, row->description);
      CardLine(*row, false);
      spadm_usage(row->name);
      return 0;
    }
    spadm_printf(kSpadmOut, "\nSpecified subcommand \"%s\" is not supported on the \ntarget PUMO configuration\n",
                 word);
    CardLine(*row, false);
    spadm_print(kSpadmOut, "\n");
  }
  // A listed command that the card does not support also arrives here after its message, so the
  // controller may still describe it.
  if (spadm_is_target_command(word)) {
    ControllerHelp(word);
    return 0;
  }
  spadm_printf(kSpadmErr, "%s ERROR: invalid subcommand \"%s\"\n", g_hdr, word);
  return kSpadmRefused;
}
