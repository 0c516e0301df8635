// Help printers of kinletsd, kinletpartition and the deprecated vmkey.
#include <string>

#include "frontend/output.h"
#include "frontend/subcommands.h"
#include "frontend/subcommands/kinlet_common.h"

namespace {
// Builds a run of n dashes and prints it with tail in the same call, so the caller picks how many
// newlines follow. n must not be negative: the cast to size_t would turn it into a huge length.
// The temporary string lives until KovadiPrint returns, which keeps c_str() valid.
void Rule(int n, const char* tail) { KovadiPrint("%s%s", std::string(size_t(n), '-').c_str(), tail); }
// Takes the array by reference so that N is deduced from it; the tables need no count and no
// closing null entry. The text goes through "%s", so a percent sign in a help line would be
// printed as it stands.
template <size_t N>
void Lines(const char* const (&lines)[N]) {
  for (const char* line : lines) KovadiPrint("%s", line);
}
}  // namespace

int KovadiKinletsdHelp(KovadiContext*) {
  // The summary comes from KinletCommandDescription by command name, so the name given here has to
  // be one which that function knows.
  KovadiPrint("\nkinletsd -- %s\n", KinletCommandDescription("kinletsd"));
  KovadiPrint("Usage:\n");
  KovadiPrint("kovadi kinletsd < initialize | status >\n");
  Rule(53, "\n");
  static constexpr const char* kOptions[] = {
      "Valid Options:\n",
      "initialize- Removes all partitions on the Kinlet SD card and initializes it.\n",
      "status    - Provides status of the last operation performed on Kinlet SD card\n",
  };
  Lines(kOptions);
  Rule(79, "\n");
  static constexpr const char* kExamples[] = {
      "Usage Examples: \n",   "- Initialize the Kinlet SD card: \n", "  kovadi kinletsd initialize \n",
      "- Get the status of the Kinlet SD card: \n", "  kovadi kinletsd status \n",
  };
  Lines(kExamples);
  Rule(79, "\n");
  return 0;
}

// Prints in a fixed order: summary, usage, options, examples, with rules between them. It returns
// 0 and does not touch the context.
int KovadiKinletpartitionHelp(KovadiContext*) {
  KovadiPrint("\nkinletpartition -- %s\n", KinletCommandDescription("kinletpartition"));
  KovadiPrint("Usage:\n");
  KovadiPrint("kovadi kinletpartition <create | delete | status | list> <options>\n");
  Rule(79, "\n\n");
  // Commas separate the entries, so a description that runs over two entries, such as the one for
  // -o, goes out in two print calls. Dropping a comma would join two entries into one.
  static constexpr const char* kOptions[] = {
      "Valid Options:\n",
      "-i <index>: Index of partition, integer from 1 to 16\n",
      "Create Only Options:\n",
      "-o <label>:  Label that is shown when the partition is mounted on the OS. It  ",
      "             must be a string up to 6 alphanumeric characters.",
      "-e <type> :  Emulation type. Must be either \"floppy\" ,\"cddvd\" or \"hdd\".\n",
      "-s <size> :  Partition size in MB.\n",
      "-f <type> :  Format type for the partition based on the type of file system:",
      "             Valid options : raw, ext2, ext3, fat16, fat32\n",
      "-t <type> :  Create a partition of type:",
      "    empty :  Create an empty partition\n",
      "Status Only Options:\n",
      "-a        :  Display status of operations on all existing partitions.\n\n",
  };
  Lines(kOptions);
  Rule(79, "\n");
  // The create example has to obey the option text above: Drive1 has exactly the 6 characters
  // allowed for a label, and "-s 20" matches the 20MB in its heading.
  static constexpr const char* kExamples[] = {
      "Usage Examples:\n",
      "- Create a 20MB empty partition:\n",
      "  kovadi kinletpartition create -i 1 -o Drive1 -e hdd -t empty -f fat16 -s 20\n",
      "- Delete a partition:\n",
      "  kovadi kinletpartition delete -i 1\n",
      "- Get the status of operation on partition 1: \n",
      "  kovadi kinletpartition status -i 1 \n",
      "- Get the status of all existing partitions:\n",
      "  kovadi kinletpartition status -a \n",
      "- List all existing partitions and its properties:\n",
      "  kovadi kinletpartition list \n",
  };
  Lines(kExamples);
  Rule(79, "\n\n");
  return 0;
}

int KovadiVmkeyHelp(KovadiContext*) {
  // The second entry spans two source literals with no comma between them, which the language
  // joins into one string; the table therefore has five entries.
  static constexpr const char* kLines[] = {
      "ATTENTION: vmkey is a deprecated command!",
      "While execution of this command will still be successful we strongly encourage \n you to use the new "
      "functionality.",
      "\n",
      "The functionality of this command is now covered by kinletsd.",
      "Please type \"kovadi help kinletsd\" to learn more.",
  };
  Lines(kLines);
  return 0;
}
