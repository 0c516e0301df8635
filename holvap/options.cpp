/*
 * Turns the command line into global flags and values by means of one option table, and prints the
 * help texts. ParseCommandLine clears the run state, then for each argument takes the first row
 * that Matches accepts and hands it to Apply, which sets the flag and stores a file name. The
 * first unknown, repeated or overlong argument ends the parse with false. The help texts come from
 * row lists of their own, so a new option has to be added there as well to be shown.
 */
#include "holvap/options.h"

#include <strings.h>

#include <array>
#include <string>
#include <string_view>

#include "holvap/output.h"
#include "holvap/state.h"

namespace holvap {
namespace {

// A kFlag name must equal the whole argument; a kValue name ends in "=" and only has to begin it.
enum class OptionKind { kFlag, kValue };
enum class Target { kNone, kInput, kLogFile };

// Apply reads and writes through flag without a test, so a row must not leave it null;
// alsoExcludes may be null.
struct OptionRow {
  std::string_view shortName;
  std::string_view longName;  // empty when the option has one name
  OptionKind kind;
  uint32_t* flag;
  uint32_t* alsoExcludes;  // a flag whose being set also makes this a duplicate
  Target target;
  std::string_view duplicateMessage;
};

constexpr std::array<OptionRow, 16> kOptions = {{
    {"-f", "-force", OptionKind::kFlag, &gForceFlag, nullptr, Target::kNone, "Error: Duplicate Force Update Option"},
    {"-h", "-help", OptionKind::kFlag, &gHelpFlag, nullptr, Target::kNone, "Error: Duplicate help Option"},
    {"-i=", "-input=", OptionKind::kValue, &gInputFlag, nullptr, Target::kInput,
     "Error: Duplicate Input Data File Option"},
    {"-l=", "-logfile=", OptionKind::kValue, &gLogFileFlag, nullptr, Target::kLogFile,
     "Error: Duplicate Log File Option"},
    {"-q", "-quiet", OptionKind::kFlag, &gQuietModeFlag, nullptr, Target::kNone, "Error: Duplicate quiet Option"},
    {"-r", "-revision", OptionKind::kFlag, &gRevisionFlag, nullptr, Target::kNone,
     "Error: Duplicate revision Option"},
    {"-version", "", OptionKind::kFlag, &gVersionFlag, nullptr, Target::kNone, "Error: Duplicate version Option"},
    {"-nopresconfig", "", OptionKind::kFlag, &gNoPresConfigFlag, nullptr, Target::kNone,
     "Error: Duplicate no preserve config Option"},
    {"-advhelp", "", OptionKind::kFlag, &gAdvHelpFlag, nullptr, Target::kNone,
     "Error: Duplicate advanced help Option"},
    {"-vorndebug", "", OptionKind::kFlag, &gVornDebugONFlag, nullptr, Target::kNone,
     "Error: Duplicate vorn debug Option"},
    {"-prompt", "", OptionKind::kFlag, &gPromptFlag, nullptr, Target::kNone, "Error: Duplicate Prompt Option"},
    {"-sysid=", "", OptionKind::kValue, &gSysIdFlag, nullptr, Target::kNone, "Error: Duplicate System ID Option"},
    {"-xml", "", OptionKind::kFlag, &gXMLOptionFlag, &gNoXMLOptionFlag, Target::kNone, "Error: Duplicate XML Option"},
    {"-noxml", "", OptionKind::kFlag, &gNoXMLOptionFlag, &gXMLOptionFlag, Target::kNone,
     "Error: Duplicate XML Option"},
    {"-tloop", "", OptionKind::kFlag, &gLoopFlag, nullptr, Target::kNone, "Error: Duplicate loop for ever Option"},
    {"-upuboot", "", OptionKind::kFlag, &gUpUbootFlag, nullptr, Target::kNone,
     "Error: Duplicate update uboot  Option"},
}};

bool EqualNoCase(std::string_view a, std::string_view b) {
  // The sizes are compared first, which keeps strncasecmp inside both views; they need not end in
  // a zero byte.
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The value after the option's name, when the argument is this option.
bool Matches(const OptionRow& row, std::string_view arg, std::string_view* value) {
  // Case is ignored in the name but kept in the value: "-LogFile=Run.txt" matches "-logfile=" and
  // yields "Run.txt". A bare "-i=" matches too, with an empty value.
  for (std::string_view name : {row.shortName, row.longName}) {
    // An empty name has to be skipped: as a prefix it would match any argument, so "-sysid=" would
    // swallow options that belong to later rows.
    if (name.empty()) continue;
    if (row.kind == OptionKind::kFlag) {
      if (EqualNoCase(arg, name)) return true;
    } else if (arg.size() >= name.size() && EqualNoCase(arg.substr(0, name.size()), name)) {
      *value = arg.substr(name.size());
      return true;
    }
  }
  return false;
}

bool Apply(const OptionRow& row, std::string_view value) {
  // The second test makes -xml and -noxml exclude each other: after -xml, the argument -noxml
  // finds gXMLOptionFlag set and is refused as a duplicate.
  if (*row.flag || (row.alsoExcludes && *row.alsoExcludes)) {
    PrintConsole(row.duplicateMessage);
    PrintConsole("\n");
    return false;
  }
  *row.flag = 1;
  if (row.alsoExcludes) *row.alsoExcludes = 0;
  switch (row.target) {
    case Target::kInput:
      // A name of exactly the maximum length is still accepted. A longer one fails without a
      // message here; the caller prints the general one.
      if (value.size() > kInputDataFileNameMax) return false;
      gInputDataFileName = value;
      break;
    case Target::kLogFile:
      if (value.size() > kLogFileNameMax) return false;
      gLogFileName = value;
      break;
    case Target::kNone:
      break;
  }
  return true;
}

// Help frame: rule lines of 87 hyphens, rows of 88 bytes.
const std::string kRule = std::string(87, '-') + "\n";

std::string Row(std::string_view option, std::string_view description) {
  // The precision bounds the read, since a string_view need not be zero-terminated, and the width
  // pads. The sum is 4 + 22 + 1 + 8 + 52 and the newline, 88 bytes. A longer text is not cut but
  // widens its row.
  return Format("    %-22.*s|        %-52.*s\n", int(option.size()), option.data(), int(description.size()),
                description.data());
}

struct HelpRow {
  std::string_view option;
  std::string_view description;
};

constexpr std::array<HelpRow, 8> kHelpRows = {{
    {"-f,-force", "ForceFlash"},
    {"-h,-help", "Show command line options with descriptions."},
    {"-i, -input=argument", "Argument is the name of alternate data file to use."},
    {"-l, -logfile=argument", "Log all messages to file specified by argument."},
    {"-q, -quiet", "Quiet mode. No Prompts. Display error messages ONLY."},
    {"-r, -revision", "Display firmware and data file revisions then exit."},
    {"-version", "Display version of this flash program."},
    {"-nopresconfig", "This Option doesn't preserve config data in Flash"},
}};

constexpr std::array<HelpRow, 6> kAdvancedHelpRows = {{
    {"-advhelp", "Display advanced options help."},
    {"-vorndebug", "Enable extra Vorn debug messages."},
    {"-prompt", "Prompt user before flashing each device."},
    {"-sysid=argument", "Use specified system ID. Argument is a hex number."},
    {"-xml", "Produce inventory output in XML format."},
    {"-tloop", "Loop flashing forever."},
}};

std::string Heading(std::string_view option) {
  return Row(option, "                 Description");
}

// Console and log get the same table except for the heading and the row of the input option.
std::string HelpTable(bool forLog) {
  std::string t = "\n" + kRule + Heading(forLog ? "Option" : "Option 1") + kRule;
  for (const HelpRow& row : kHelpRows) {
    std::string_view option = row.option;
    // This compares with the exact text in kHelpRows, so a change to that row has to be made here
    // too.
    if (forLog && option == "-i, -input=argument") option = "-i=argument";
    t += Row(option, row.description) + kRule;
  }
  return t;
}

}  // namespace

bool ParseCommandLine(int argc, const char* const* argv) {
  // Flags left from an earlier parse would make a first use look like a duplicate.
  ResetRunState();
  // Starts at 1 because argv[0] is the program's name. Without further arguments the parse
  // succeeds with the state as reset.
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    const OptionRow* found = nullptr;
    std::string_view value;
    for (const OptionRow& row : kOptions) {
      if (Matches(row, arg, &value)) {
        found = &row;
        break;
      }
    }
    // Flags set by earlier arguments stay set after a failure, so the state is usable only when
    // true is returned.
    if (!found || !Apply(*found, value)) return false;
  }
  return true;
}

void PrintHelp() {
  PrintConsole(HelpTable(false));
  PrintLog(HelpTable(true));
}

void PrintAdvancedHelp() {
  std::string t = "\n" + kRule + Heading("Option") + kRule;
  for (const HelpRow& row : kAdvancedHelpRows) t += Row(row.option, row.description) + kRule;
  // This row is written out because it contains tabs, which Row's padding would count as one
  // column each.
  t += "    -upuboot              |        Update Uboot \t\t                                  \n";
  t += kRule;
  PrintConsole(t);
  PrintLog(t);
}

}  // namespace holvap
