// Command line, help layout, XML records and version decisions of holvap.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "holvap/options.h"
#include "holvap/state.h"
#include "holvap/versions.h"
#include "holvap/xml_records.h"

namespace holvap {
namespace {

// Calls holvap's functions directly and compares what they return, print or leave in the
// process-wide g variables. Parser tests go through Parse, which adds the program name and
// captures standard output; the help tests capture the same stream and split it into lines.
// Version tests first write both versions into the globals with Load, because ImageIsNewer and
// UpdateConfirmed take no arguments. The image minor is BCD for the first of these and decimal for
// the second, so a case can't move from one table to the other unchanged.
struct ParseCase {
  std::vector<std::string> args;
  bool valid;
  std::string output;
};

bool Parse(const std::vector<std::string>& args, std::string* output) {
  // Slot 0 stands for the program name, so the first option sits at index 1 as it would in main.
  // The other pointers borrow from args, which outlives the call.
  std::vector<const char*> argv{"holvap"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  testing::internal::CaptureStdout();
  bool ok = ParseCommandLine(int(argv.size()), argv.data());
  *output = testing::internal::GetCapturedStdout();
  return ok;
}

TEST(HolvapOptions, ParseTable) {
  // One character over each limit: the last row of the table accepts 31 and 511 characters, so 32
  // and 512 are the shortest values refused.
  const std::string longLog = "-l=" + std::string(32, 'x');
  const std::string longInput = "-i=" + std::string(512, 'y');
  // Names match in either case and both spellings count as one option, so -i followed by -INPUT is
  // a duplicate. Duplicates print a message, while unknown options, a missing value and overlong
  // values are refused in silence. The -bogus row has a duplicate after the unknown option and
  // still expects no output, so parsing must end at the first error.
  const std::vector<ParseCase> cases = {
      {{"-noxml", "-f", "-i=/var/tmp/fw/firmimg.ujt"}, true, ""},
      {{"-noxml", "-xml"}, false, "Error: Duplicate XML Option\n"},
      {{"-xml", "-noxml"}, false, "Error: Duplicate XML Option\n"},
      {{"-XML", "-xml"}, false, "Error: Duplicate XML Option\n"},
      {{"-input"}, false, ""},
      {{"-fx"}, false, ""},
      {{"-i=a.ujt", "-INPUT=b.ujt"}, false, "Error: Duplicate Input Data File Option\n"},
      {{"-sysid=1", "-SYSID="}, false, "Error: Duplicate System ID Option\n"},
      {{"-upuboot", "-UpUboot"}, false, "Error: Duplicate update uboot  Option\n"},
      {{"-l=a", "-logfile=b"}, false, "Error: Duplicate Log File Option\n"},
      {{"-bogus", "-xml", "-xml"}, false, ""},
      {{longLog}, false, ""},
      {{longInput}, false, ""},
      {{"-l=" + std::string(31, 'x'), "-i=" + std::string(511, 'y')}, true, ""},
  };
  for (const ParseCase& c : cases) {
    std::string out;
    std::string joined;
    // Cutting each argument to 20 characters keeps the failure text short for the 512-character
    // row.
    for (const std::string& a : c.args) joined += a.substr(0, 20) + " ";
    EXPECT_EQ(Parse(c.args, &out), c.valid) << joined;
    EXPECT_EQ(out, c.output) << joined;
  }
}

TEST(HolvapOptions, ValuesAndCase) {
  std::string out;
  // The system id is not checked for being a number: zz parses.
  ASSERT_TRUE(Parse({"-I=/img/a.ujt", "-LOGFILE=run.log", "-sysid=zz", "-NoXml", "-Tloop"}, &out));
  EXPECT_EQ(gInputDataFileName, "/img/a.ujt");
  EXPECT_EQ(gLogFileName, "run.log");
  EXPECT_EQ(gLogFileFlag, 1u);
  EXPECT_EQ(gNoXMLOptionFlag, 1u);
  EXPECT_EQ(gLoopFlag, 1u);
  ASSERT_TRUE(Parse({"-input="}, &out));
  EXPECT_EQ(gInputDataFileName, "");
  // Each parse starts from the defaults, so the empty name set by the call before does not
  // survive.
  ASSERT_TRUE(Parse({}, &out));
  EXPECT_EQ(gInputDataFileName, "firmimg.ujt");
}

// Puts back the newline that getline drops, so sizes below include it. A last line without a
// newline gets one too, and an empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line + "\n");
  return lines;
}

TEST(HolvapOptions, HelpTableLayout) {
  testing::internal::CaptureStdout();
  PrintHelp();
  const std::string help = testing::internal::GetCapturedStdout();
  const std::vector<std::string> lines = Lines(help);
  ASSERT_EQ(lines.front(), "\n");
  const std::string rule = std::string(87, '-') + "\n";
  EXPECT_EQ(lines[2], "    Option 1              |                         Description                        \n");
  EXPECT_EQ(lines[4], "    -f,-force             |        ForceFlash                                          \n");
  // After the leading blank line, rules stand at odd indexes and rows at even ones. A row has 87
  // characters and a newline, the same width as a rule.
  for (size_t i = 1; i < lines.size(); ++i) {
    if (i % 2 == 1) {
      EXPECT_EQ(lines[i], rule) << i;
    } else {
      EXPECT_EQ(lines[i].size(), 88u) << lines[i];
    }
  }
  // A blank line, the opening rule, then nine rows each followed by a rule: 20 lines.
  EXPECT_EQ(lines.size(), 1u + 1u + 2u * 9u);
  // The parser accepts -noxml, but the ordinary help must not mention it.
  EXPECT_EQ(help.find("noxml"), std::string::npos);
}

TEST(HolvapOptions, AdvancedHelpLastRow) {
  testing::internal::CaptureStdout();
  PrintAdvancedHelp();
  const std::vector<std::string> lines = Lines(testing::internal::GetCapturedStdout());
  // Guards the index 2 and the size() - 2 used below.
  ASSERT_GE(lines.size(), 3u);
  const std::string& upuboot = lines[lines.size() - 2];
  // This row is padded three characters less than the 88 of a full row, newline included.
  EXPECT_EQ(upuboot.size(), 85u);
  EXPECT_EQ(upuboot.substr(0, 47), "    -upuboot              |        Update Uboot");
  EXPECT_EQ(lines[2], "    Option                |                         Description                        \n");
  EXPECT_EQ(lines.back(), std::string(87, '-') + "\n");
}

TEST(HolvapXml, ExecutionRecords) {
  // The id and the text are separate arguments, so the caller has to pair them; here both use the
  // same index, 0 and later 15.
  EXPECT_EQ(FormatExecutionRecord(true, 0, gXMLErrorMessages[0], "1.45"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<SVMExecution lang=\"en\">\n"
            "<Device componentID=\"15051\" display=\"Tovik\">\n"
            "\t<Application componentType=\"FRMW\" version=\"1.45\" display=\"Tovik\">\n"
            "<Package version=\"4.01\"/>\n"
            "\t<SPStatus result=\"true\">\n"
            "\t<Message id=\"0\">Update Successful</Message>\n"
            "</SPStatus>\n"
            "</Application>\n"
            "</Device>\n"
            "<RebootRequired>0</RebootRequired>\n"
            "</SVMExecution>\n");
  const std::string incompatible = FormatExecutionRecord(false, 15, gXMLErrorMessages[15], "2.01");
  EXPECT_NE(incompatible.find("\t<SPStatus result=\"false\">\n\t<Message id=\"15\">The hardware configuration "
                              "requires a current version of Tovik6 firmware. Firmware update is aborted "
                              "!</Message>\n"),
            std::string::npos);
}

TEST(HolvapXml, InventoryRecords) {
  // An empty version still gives a complete record. A missing device is another record altogether,
  // with a status and no Device element.
  EXPECT_EQ(FormatInventoryRecord(""),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<SVMInventory lang=\"en\">\n"
            "<Device componentID=\"15051\" display=\"Tovik\">\n"
            "\t<Application componentType=\"FRMW\" version=\"\" display=\"Tovik\"/>\n"
            "\t</Device>\n"
            "</SVMInventory>\n");
  EXPECT_EQ(FormatDeviceNotFoundRecord(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<SVMInventory lang=\"en\">\n"
            "\t<SPStatus result=\"false\">\n"
            "\t\t<Message>Device Not Found.</Message>\n"
            "\t</SPStatus>\n"
            "</SVMInventory>\n");
}

// The running version, its minor in BCD: 1.45 is {1, 0x45, build}.
struct Firmware {
  uint8_t major, bcdMinor, build;
};
// The image's version. Load copies the minor as it is, so each table must supply the form its
// check expects.
struct Image {
  uint8_t major, minor, build;
  bool buildKnown;
};

// The reset has to stay ahead of the assignments, or it could undo them.
void Load(Firmware f, Image i) {
  ResetRunState();
  gFlashMajorFirmwareRevision = f.major;
  gFlashMinorFirmwareRevision = f.bcdMinor;
  gFlashBuildNum = f.build;
  gImageMajorFirmwareRevision = i.major;
  gImageMinorFirmwareRevision = i.minor;
  gImageBuildNum = i.build;
  gImageBuildKnown = i.buildKnown;
}

TEST(HolvapVersions, BcdAndVersionText) {
  EXPECT_EQ(ToBcd(10), 0x10);
  EXPECT_EQ(ToBcd(45), 0x45);
  EXPECT_EQ(ToBcd(9), 0x09);
  EXPECT_EQ(FormatFlashVersion(1, 0x45), "1.45");
  // The major prints in hex without a leading zero, the minor as two digits.
  EXPECT_EQ(FormatFlashVersion(0x1A, 0x05), "1a.05");
}

TEST(HolvapVersions, NewerComparesBcdMinor) {
  struct Case {
    Firmware running;
    Image image;  // minor already in BCD
    bool newer;
  };
  // Major decides first, then minor, then build, and an equal version is not newer. A decimal 46
  // would be 0x2E and rank below a running 0x45, hence the BCD. The last row needs an unsigned
  // comparison: as a signed byte, 0x80 would be below 0x7F.
  const Case cases[] = {
      {{1, 0x09, 5}, {1, ToBcd(10), 0, true}, true},
      {{1, 0x45, 7}, {1, 0x45, 7, true}, false},
      {{1, 0x45, 7}, {1, 0x45, 8, true}, true},
      {{1, 0x45, 7}, {1, 0x45, 6, true}, false},
      {{1, 0x45, 0}, {1, 0x44, 99, true}, false},
      {{1, 0x45, 99}, {1, 0x46, 0, true}, true},
      {{2, 0x00, 0}, {1, 0x99, 99, true}, false},
      {{1, 0x99, 0}, {2, 0x00, 0, true}, true},
      {{0x7F, 0, 0}, {0x80, 0, 0, true}, true},
  };
  for (const Case& c : cases) {
    Load(c.running, c.image);
    // The minor prints as a plain number here, so BCD 0x45 shows as 69.
    EXPECT_EQ(ImageIsNewer(), c.newer) << int(c.running.major) << "." << int(c.running.bcdMinor);
  }
}

TEST(HolvapVersions, ModelAndGeneration) {
  ResetRunState();
  gFlashGeneration = gImageGeneration = 6;
  // The model number is reduced to a bit position in the mask: 33 (0x21) selects bit 1, while 3
  // selects bit 3.
  gFlashModelNumber = 33;
  gImageModelSupported = 1u << 1;
  EXPECT_TRUE(ImageFitsController());
  gImageModelSupported = 1u << 3;
  EXPECT_FALSE(ImageFitsController());
  gFlashModelNumber = 3;
  EXPECT_TRUE(ImageFitsController());
  // The mask still matches model 3 here; the generation alone, 5 against 6, refuses the image.
  gImageGeneration = 5;
  EXPECT_FALSE(ImageFitsController());
}

TEST(HolvapVersions, UpdateConfirmedOnlyOnEqualVersion) {
  struct Case {
    Firmware running;
    Image image;  // minor decimal, as the check after flashing reads it
    bool confirmed;
  };
  // Decimal 46 has to match the running 0x46 although its own byte is 0x2E, so the check must
  // bring both to one form. A running build of 3 against 2 is not confirmed even though it is
  // higher, but an image without a known build leaves the build out of the comparison.
  const Case cases[] = {
      {{1, 0x46, 2}, {1, 46, 2, true}, true},
      {{1, 0x45, 2}, {1, 46, 2, true}, false},  // old minor kept: not updated
      {{2, 0x46, 2}, {1, 46, 2, true}, false},
      {{1, 0x46, 3}, {1, 46, 2, true}, false},
      {{1, 0x46, 3}, {1, 46, 0, false}, true},  // no build in the image
  };
  for (const Case& c : cases) {
    Load(c.running, c.image);
    EXPECT_EQ(UpdateConfirmed(), c.confirmed) << int(c.running.major) << "." << int(c.running.bcdMinor);
  }
}

}  // namespace
}  // namespace holvap
