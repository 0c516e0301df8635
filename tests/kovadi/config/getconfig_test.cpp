// getconfig on the test classes: forms, messages, exit codes and the file writer.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config_fixture.h"
#include "frontend/subcommands/config/config_common.h"

namespace {

using config_test::ConfigTest;
using config_test::Env;
using config_test::ReadFileText;
using config_test::Result;
using config_test::Store;

// Runs getconfig in its forms (one object, one group, a user by name, the list of groups, a file)
// and checks exit code, output and the saved text. Tests first describe the controller through the
// static Store and Env: values, failing reads, classes not built or not served, and the controller
// kind. The file tests follow one rule from several sides: a failed read leaves an earlier file
// untouched, while objects the controller lacks are left out and the rest is saved. The last
// groups of tests also call the reader functions directly, with the output captured around the
// calls.
struct ExitCase {
  std::vector<std::string> args;
  int rc;
  const char* err;  // on standard error, or nullptr for none
  const char* out;  // on standard output, or nullptr for none
  bool modular = false;
};
// Has to share ExitCase's namespace for GoogleTest to find it; a failure then shows the command
// line.
void PrintTo(const ExitCase& c, std::ostream* os) { config_test::PrintArgs(c.args, os); }

class GetconfigExit : public ConfigTest, public testing::WithParamInterface<ExitCase> {};

TEST_P(GetconfigExit, CodeAndMessage) {
  const ExitCase& c = GetParam();
  // Set for the whole table although just the cfgSmartCard rows read this class. It must come
  // before the run, as the class is asked for its answer during the command.
  Store::unbuilt = {"OEM_VORN_SmartCard"};
  const Result r = RunCase(c);
  EXPECT_EQ(r.rc, c.rc);
  const std::string err = c.err != nullptr ? std::string("ERROR: ") + c.err + "\n" : "";
  EXPECT_EQ(r.err, err);
  // Standard output is compared only when the row gives a text, so a row that demands silence has
  // to say "".
  if (c.out != nullptr) {
    EXPECT_EQ(r.out, c.out);
  }
}

// Shared by the rows on both sides of the range. 65536 and 70000 do not fit in 16 bits, so they
// also show that an index is judged by its full value. "x1" is no number and gets the syntax
// message instead.
const char kRange16[] = "Invalid index value. Only index values 1 - 16 are permitted.";
// Some neighbouring mistakes differ in code or stream, and scripts may depend on it. -i on a group
// without indexes gives 6 together with -o but 2 without it, and an unknown object is reported on
// standard output while standard error stays empty. A group of the wrong controller kind can end
// in 11 without a word, as cfgNetTuning does, or be treated as unknown with 4, as cfgLogging is.
// -i alone is accepted and prints nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, GetconfigExit,
    testing::Values(
        ExitCase{{"getconfig"}, 2, "The syntax of the command specified is not correct.", ""},
        ExitCase{{"getconfig", "-x"}, 2, "The syntax of the command specified is not correct.", ""},
        ExitCase{{"getconfig", "-g", "cfgNoSuch"}, 4, "Invalid group name specified.", ""},
        ExitCase{{"getconfig", "-g", "cfgSerial", "-o", "cfgNoSuch"}, 5, nullptr, "Invalid object name specified.\n"},
        ExitCase{{"getconfig", "-g", "cfgSerial", "-o", "cfgSerialBaudRate", "-i", "1"}, 6,
                 "The specified group is not indexed and does not support -i.", ""},
        ExitCase{{"getconfig", "-g", "cfgSerial", "-i", "1"}, 2,
                 "The specified group is not indexed and does not support -i.", ""},
        ExitCase{{"getconfig", "-g", "cfgUserAdmin"}, 2, "The indexed group specified requires -i <index>.", ""},
        ExitCase{{"getconfig", "-g", "cfgUserAdmin", "-i", "17"}, 2, kRange16, ""},
        ExitCase{{"getconfig", "-g", "cfgUserAdmin", "-i", "0"}, 2, kRange16, ""},
        ExitCase{{"getconfig", "-g", "cfgUserAdmin", "-i", "70000"}, 2, kRange16, ""},
        ExitCase{{"getconfig", "-g", "cfgUserAdmin", "-i", "65536"}, 2, kRange16, ""},
        ExitCase{{"getconfig", "-g", "cfgUserAdmin", "-i", "x1"}, 2,
                 "The syntax of the command specified is not correct.", ""},
        ExitCase{{"getconfig", "-u", "nosuch"}, 8, "The specified user does not exist.", ""},
        ExitCase{{"getconfig", "-u", "root", "-v"}, 2,
                 "Invalid syntax. The -u option is not valid with any other options.", ""},
        ExitCase{{"getconfig", "-h", "-g", "cfgSerial"}, 2,
                 "Invalid syntax. The -h option is not valid with any other options.", ""},
        ExitCase{{"getconfig", "-f", "x.cfg", "-i", "2"}, 2,
                 "Invalid syntax. The -f is not valid with the option specified.", ""},
        ExitCase{{"getconfig", "-o", "cfgSerialBaudRate"}, 2, "The -o option requires that -g also be specified.", ""},
        ExitCase{{"getconfig", "-i", "3"}, 0, nullptr, ""},
        ExitCase{{"getconfig", "-g", "cfgNetTuning"}, 11, nullptr, "", true},
        ExitCase{{"getconfig", "-g", "cfgLogging"}, 4, "Invalid group name specified.", ""},
        ExitCase{{"getconfig", "-g", "cfgQelTuning", "-o", "cfgQelTuneConRedirVideoPort"}, 11,
                 "The specified option is not supported with the interface being used.", ""},
        // A class that is not built yet answers with an error, never a value.
        ExitCase{{"getconfig", "-g", "cfgSmartCard", "-o", "cfgSmartCardLogonEnable"}, 1,
                 "Failed to get object value.", ""},
        ExitCase{{"getconfig", "-g", "cfgSmartCard"}, 1, "Failed to get object value.", ""}));

// This form prints the bare value and a newline, without the object's name, so a script can take
// the output as it is.
TEST_F(ConfigTest, ObjectFormPrintsTheValueInAnyCase) {
  Put("OEM_VORN_SSH", "PortNumber", "2222");
  Result r = Run({"getconfig", "-g", "CFGQELTUNING", "-o", "cfgqeltunesshport"});
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.out, "2222\n");
  Put("OEM_VORN_User.UserID=3", "UserName", "alice");
  r = Run({"getconfig", "-g", "cfgUserAdmin", "-o", "cfgUserAdminUserName", "-i", "3"});
  EXPECT_EQ(r.out, "alice\n");
}

// On each failure standard output stays empty, so an error cannot be mistaken for a value.
// OBJMGR_SD_MESSAGE_PRINTED gives 1000 with no text from the command.
TEST_F(ConfigTest, ObjectReadStatusesMapToCodes) {
  struct Case {
    ObjMgrStatus status;
    int rc;
    const char* err;
  };
  for (const Case& c : {Case{OBJMGR_ACCESS_DENIED, 9, "ERROR: Insufficient user privileges to perform operation.\n"},
                        Case{OBJMGR_NOT_SUPPORTED, 11,
                             "ERROR: The specified option is not supported with the interface being used.\n"},
                        Case{OBJMGR_SD_MESSAGE_PRINTED, 1000, ""},
                        Case{OBJMGR_FAILED, 1, "ERROR: Failed to get object value.\n"}}) {
    // The key is the same in each round, so the assignment replaces the previous status and no
    // clearing is needed.
    Store::getFails[Store::Key("OEM_VORN_SSH", "PortNumber")] = c.status;
    const Result r = Run({"getconfig", "-g", "cfgQelTuning", "-o", "cfgQelTuneSshPort"});
    EXPECT_EQ(r.rc, c.rc) << c.status;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
}

// Whole listings are compared, which also fixes the order of the lines. An object with an empty
// value is still listed, with nothing after the equals sign.
TEST_F(ConfigTest, GroupListingMarksReadOnlyWriteOnlyAndValueTexts) {
  Put("OEM_VORN_Serial", "BaudRate", "57600");
  Put("OEM_VORN_Serial", "Enabled", "1");
  Result r = Run({"getconfig", "-g", "cfgserial", "-v"});
  EXPECT_EQ(r.rc, 0);
  // -v adds the meaning in brackets where the object has one for that value. The history size is
  // read-only, so its line starts with "# ". The Telnet and SSH lines show that one group can draw
  // on several classes.
  EXPECT_EQ(r.out,
            "cfgSerialBaudRate=57600 (57600 bps)\n"
            "cfgSerialConsoleEnable=1 (TRUE)\n"
            "cfgSerialConsoleQuitKey=\n"
            "cfgSerialConsoleIdleTimeout=\n"
            "cfgSerialConsoleNoAuth=\n"
            "cfgSerialConsoleCommand=\n"
            "# cfgSerialHistorySize=0\n"
            "cfgSerialCom2RedirEnable=\n"
            "cfgSerialTelnetEnable=0 (FALSE)\n"
            "cfgSerialSshEnable=0 (FALSE)\n");
  Put("OEM_VORN_User.UserID=2", "UserName", "bob");
  r = Run({"getconfig", "-g", "cfgUserAdmin", "-i", "2"});
  EXPECT_EQ(r.rc, 0);
  // The password is never shown: its line carries a fixed placeholder behind "# ", so config
  // passes over it when it reads a file. Without -v the enable line has no bracketed text.
  EXPECT_EQ(r.out,
            "# cfgUserAdminIndex=2\n"
            "cfgUserAdminUserName=bob\n"
            "# cfgUserAdminPassword=******** (Write-Only)\n"
            "cfgUserAdminEnable=0\n"
            "cfgUserAdminPrivilege=\n"
            "cfgUserAdminIpmiLanPrivilege=\n"
            "cfgUserAdminIpmiSerialPrivilege=\n"
            "cfgUserAdminSolEnable=\n");
  // The same user found by name.
  EXPECT_EQ(Run({"getconfig", "-u", "bob"}).out, r.out);
}

// Being absent from a listing and being unreadable are separate things: cfgVirMediaKeyEnable is
// left out of its group's listing yet answers when asked for by name.
TEST_F(ConfigTest, ListingSkipsRowsOfOtherKindsAndByNameRows) {
  Result r = Run({"getconfig", "-g", "cfgQelVirtual"});
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.out.find("cfgVirMediaKeyEnable"), std::string::npos);
  EXPECT_EQ(r.out.find("cfgSDWriteProtect"), std::string::npos);
  EXPECT_NE(r.out.find("cfgJqdriveEnable="), std::string::npos);
  // Never listed, but read by name.
  Put("OEM_VORN_VirtualMedia", "KeyEnabled", "1");
  EXPECT_EQ(Run({"getconfig", "-g", "cfgQelVirtual", "-o", "cfgVirMediaKeyEnable"}).out, "1\n");
  r = Run({"getconfig", "-g", "cfgQelTuning"});
  EXPECT_EQ(r.out.find("cfgQelTuneConRedirVideoPort"), std::string::npos);
  EXPECT_NE(r.out.find("cfgQelTuneCtrlEConfigDisable="), std::string::npos);
  // The controller kind swaps the two rows: the video port appears and the Ctrl-E object
  // disappears. Both directions are checked, so a filter that merely lists everything would fail.
  Env::modular = true;
  r = Run({"getconfig", "-g", "cfgQelTuning"});
  EXPECT_NE(r.out.find("cfgQelTuneConRedirVideoPort="), std::string::npos);
  EXPECT_EQ(r.out.find("cfgQelTuneCtrlEConfigDisable"), std::string::npos);
  // Without the add-in the whole cfgQelVirtual group is treated as an unknown name, hence 4 rather
  // than the 11 used for unsupported options. The controller is still modular at this point.
  Env::addin = false;
  r = Run({"getconfig", "-g", "cfgQelVirtual"});
  EXPECT_EQ(r.rc, 4);
}

// The address and its prefix length are two properties but one line. The prefix is appended just
// when there is a real address: "2001:db8::2" with 64 becomes "2001:db8::2/64", while "::" and an
// empty entry get no suffix, even where a length of 64 is stored.
TEST_F(ConfigTest, Ipv6AddressesCarryTheirPrefixLength) {
  const char* cls = "OEM_VORN_IPv6LanNetworking";
  Put(cls, "ExtendedAddress2", "2001:db8::2");
  Put(cls, "ExtAddr2PrefixLength", "64");
  Put(cls, "ExtendedAddress3", "::");
  Put(cls, "ExtAddr3PrefixLength", "0");
  // An empty entry shows as none, not as its prefix length alone.
  Put(cls, "ExtendedAddress4", "");
  Put(cls, "ExtAddr4PrefixLength", "64");
  Put(cls, "LinkLocalAddress", "fe80::1");
  Put(cls, "LinkLocalPrefixLength", "10");
  const Result r = Run({"getconfig", "-g", "cfgIPv6LanNetworking"});
  EXPECT_EQ(r.rc, 0);
  // Searching for four neighbouring lines at once proves that nothing stands between them, such as
  // a prefix line of its own.
  EXPECT_NE(r.out.find("\ncfgIPv6Address2=2001:db8::2/64\ncfgIPv6Address3=::\ncfgIPv6Address4=\ncfgIPv6Address5="),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\ncfgIPv6LinkLocalAddress=fe80::1/10\n"), std::string::npos);
  EXPECT_EQ(r.out.find("cfgIPv6PrefixLength2"), std::string::npos);
  EXPECT_EQ(r.out.find("cfgIPv6LinkLocationPrefixLength"), std::string::npos);
  // The first address keeps its prefix length as a separate line. The newline in front and the
  // equals sign behind stop a numbered name from matching.
  EXPECT_NE(r.out.find("\ncfgIPv6PrefixLength="), std::string::npos);
}

TEST_F(ConfigTest, GroupListFollowsKindAndMiddleware) {
  Result r = Run({"getconfig", "-h"});
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.out.find("cfgLogging\n"), std::string::npos);
  EXPECT_NE(r.out.find("\ncfgNetTuning\n"), std::string::npos);
  // rfind with position 0 can match only at the start, so this tests how the list begins.
  EXPECT_TRUE(r.out.rfind("cfgActiveDirectory\ncfgEmailAlert\n", 0) == 0);
  // Both switches are turned on together, so the checks below show their joint effect and not
  // which of them brings a group in or takes it out.
  Env::modular = true;
  Env::middleware = true;
  r = Run({"getconfig", "-h"});
  EXPECT_NE(r.out.find("\ncfgLogging\n"), std::string::npos);
  EXPECT_EQ(r.out.find("cfgNetTuning"), std::string::npos);
  EXPECT_EQ(r.out.find("cfgIpmiSerial"), std::string::npos);
}

// Unused entries are kept out of the file: a user counts as used when it has a name, an alert when
// its index is filled. Users 2 and 5 and alert 3 therefore get sections, and user 3 and alert 1 do
// not.
TEST_F(ConfigTest, FileHoldsNamedUsersAndUsedAlertsWithMode0600) {
  const std::string path = dir + "/a.cfg";
  Put("OEM_VORN_User.UserID=2", "UserName", "root");
  Put("OEM_VORN_User.UserID=5", "UserName", "eve");
  for (int i = 1; i <= 4; ++i) Put("OEM_VORN_Alert.AlertID=" + std::to_string(i), "AlertID", "");
  Put("OEM_VORN_Alert.AlertID=3", "AlertID", "3");
  Put("OEM_VORN_Alert.AlertID=3", "EmailAddress", "ops@example.com");
  // Values config -f takes back (the test classes answer "0" otherwise).
  Put("OEM_VORN_Serial", "BaudRate", "9600");
  Put("OEM_VORN_SSH", "PortNumber", "22");
  const Result r = Run({"getconfig", "-f", path});
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("QEL configuration saved to file successfully\n"), std::string::npos);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The mask removes the file type bits that stat also reports. What remains must be read and
  // write for the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string text = ReadFileText(path);
  // The user index is read-only and stands behind "# ", whereas the alert index is written as a
  // plain line because config sets it when it applies the file.
  EXPECT_NE(text.find("[cfgUserAdmin]\n# cfgUserAdminIndex=2\ncfgUserAdminUserName=root\n"), std::string::npos);
  EXPECT_NE(text.find("cfgUserAdminUserName=eve\n"), std::string::npos);
  EXPECT_EQ(text.find("cfgUserAdminIndex=3\n"), std::string::npos);
  EXPECT_NE(text.find("[cfgEmailAlert]\ncfgEmailAlertIndex=3\n"), std::string::npos);
  EXPECT_EQ(text.find("cfgEmailAlertIndex=1\n"), std::string::npos);
  EXPECT_EQ(text.find("cfgVirMediaKeyEnable"), std::string::npos);
  EXPECT_NE(text.find("# cfgUserAdminPassword=******** (Write-Only)\n"), std::string::npos);
}

TEST_F(ConfigTest, FileWithFilterHoldsOnlyThatGroup) {
  const std::string path = dir + "/s.cfg";
  Put("OEM_VORN_Serial", "BaudRate", "9600");
  ASSERT_EQ(Run({"getconfig", "-f", path, "-g", "CFGSERIAL"}).rc, 0);
  const std::string text = ReadFileText(path);
  // The header uses the table's spelling and not the capitals typed on the command line.
  EXPECT_TRUE(text.rfind("[cfgSerial]\ncfgSerialBaudRate=9600\n", 0) == 0) << text;
  // The search starts at the second character, past the first header's bracket, so any further
  // section would be found.
  EXPECT_EQ(text.find("[", 1), std::string::npos);
  EXPECT_EQ(Run({"getconfig", "-f", path, "-g", "cfgNoSuch"}).rc, 4);
}

// Two separate rules are tested. The directory and redundancy groups are dropped only for the name
// Tovik with version 02.10, while the filter limit follows the name alone: 9 for Tovik with either
// version, 22 for Tovik6.
TEST_F(ConfigTest, FileOnTovik0210LeavesOutTheDirectoryAndRedundancyGroupsAndLaterFilters) {
  const std::string path = dir + "/t.cfg";
  struct Case {
    const char* name;
    const char* version;
    bool leftOut;  // the directory and redundancy groups
    int lastFilter;
  };
  const Case cases[] = {{"Tovik", "02.10", true, 9}, {"Tovik", "02.11", false, 9}, {"Tovik6", "02.10", false, 22}};
  for (const Case& c : cases) {
    Put("OEM_VORN_QEL", "Name", c.name);
    Put("OEM_VORN_QEL", "FirmwareVersion", c.version);
    // Fills all 22 filters, so that a file ending at 9 shows the limit at work and not entries
    // that happened to be missing.
    for (int i = 1; i <= 22; ++i)
      Put("OEM_VORN_PEF.FilterIndex=" + std::to_string(i), "FilterIndex", std::to_string(i));
    const Result r = Run({"getconfig", "-f", path});
    ASSERT_EQ(r.rc, 0) << r.err;
    const std::string text = ReadFileText(path);
    for (const char* group : {"[cfgLDAP]\n", "[cfgLdapRoleGroup]\n", "[cfgSensorRedundancy]\n"})
      EXPECT_EQ(text.find(group) == std::string::npos, c.leftOut) << c.name << " " << c.version << " " << group;
    const std::string last = "cfgIpmiPefIndex=" + std::to_string(c.lastFilter) + "\n";
    const std::string next = "cfgIpmiPefIndex=" + std::to_string(c.lastFilter + 1) + "\n";
    EXPECT_NE(text.find(last), std::string::npos) << c.name << " " << c.version;
    EXPECT_EQ(text.find(next), std::string::npos) << c.name << " " << c.version;
  }
}

// The earlier content serves as a marker. If the writer cut or replaced the target before all
// reads had succeeded, "old" would be gone after the failure.
TEST_F(ConfigTest, FailedReadIsNeverSavedSuccessfully) {
  const std::string path = dir + "/f.cfg";
  config_test::WriteFileText(path, "old\n");
  // One PEF index fails; later indexes read fine.
  Store::getFails[Store::Key("OEM_VORN_PEF.FilterIndex=4", "FilterName")] = OBJMGR_FAILED;
  Result r = Run({"getconfig", "-f", path});
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.out.find("saved to file successfully"), std::string::npos);
  EXPECT_NE(r.err.find("Failed to get object value."), std::string::npos);
  EXPECT_EQ(ReadFileText(path), "old\n");
  // A class that is not built yet fails the whole file the same way.
  Store::getFails.clear();
  // The previous failure was cleared first, so the unbuilt class is the sole cause of this second
  // failure.
  Store::unbuilt = {"OEM_VORN_SmartCard"};
  r = Run({"getconfig", "-f", path});
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(ReadFileText(path), "old\n");
}

// A value that config would refuse must not be saved, or the file could not be applied again. Such
// an object is named on standard error and dropped, and the run still ends with 0 because the
// other lines were written.
TEST_F(ConfigTest, FileLeavesOutValuesConfigWouldRefuse) {
  const std::string path = dir + "/r.cfg";
  // A read that failed quietly: values the object model refuses to set.
  Put("OEM_VORN_Serial", "BaudRate", "0");
  Put("OEM_VORN_Serial", "Enabled", "");
  Result r = Run({"getconfig", "-f", path, "-g", "cfgSerial"});
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.err,
            "ERROR: Object cfgSerialBaudRate of group cfgSerial has no valid value and was left out of the file.\n"
            "ERROR: Object cfgSerialConsoleEnable of group cfgSerial has no valid value and was left out of the file.\n");
  EXPECT_NE(r.out.find("QEL configuration saved to file successfully\n"), std::string::npos);
  const std::string text = ReadFileText(path);
  EXPECT_EQ(text.find("cfgSerialBaudRate"), std::string::npos) << text;
  EXPECT_EQ(text.find("cfgSerialConsoleEnable="), std::string::npos) << text;
  // A read-only object keeps its line even with the value "0": config passes over such lines, so
  // the value needs no check.
  EXPECT_NE(text.find("\n# cfgSerialHistorySize=0\n"), std::string::npos) << text;
  // Closes the loop: what getconfig has saved must pass config's own check without a message.
  r = Run({"config", "-f", path, "-c"});
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // With every value left out there is nothing to save: the earlier file stays.
  for (int i = 1; i <= 4; ++i) {
    // Blanking both properties at each of the four indexes leaves the group without a single
    // writable line, which turns the warnings into a failure with code 1.
    const std::string trap = "OEM_VORN_PET.EventIndex=" + std::to_string(i);
    for (const char* property : {"DestinationAddress", "Enabled"}) Put(trap, property, "");
  }
  r = Run({"getconfig", "-f", path, "-g", "cfgIpmiPet"});
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.out.find("saved to file successfully"), std::string::npos);
  std::string err;
  // The messages come index by index, with the objects in table order inside each, so the expected
  // text is built by the same nesting. That gives eight lines before the final error.
  for (int i = 1; i <= 4; ++i)
    for (const char* object : {"cfgIpmiPetAlertDestIpAddr", "cfgIpmiPetAlertEnable"})
      err += std::string("ERROR: Object ") + object + " of group cfgIpmiPet at index " + std::to_string(i) +
             " has no valid value and was left out of the file.\n";
  EXPECT_EQ(r.err, err + "ERROR: Failed to get object value.\n");
  EXPECT_EQ(ReadFileText(path), text);
}

// Tests the rule behind the unused entries directly: blank means empty, but a failed read does
// not, so the writer goes on to meet the error instead of silently dropping an entry. Index 0 is
// not called empty either.
TEST_F(ConfigTest, UnreadableIndexIsNotTakenForFree) {
  for (int i = 1; i <= 4; ++i) Put("OEM_VORN_Alert.AlertID=" + std::to_string(i), "AlertID", "");
  Store::getFails[Store::Key("OEM_VORN_Alert.AlertID=2", "AlertID")] = OBJMGR_FAILED;
  EXPECT_FALSE(KovadiGetConfigIsEmptyGroup(&context, "cfgEmailAlert", 2));
  EXPECT_TRUE(KovadiGetConfigIsEmptyGroup(&context, "cfgEmailAlert", 1));
  EXPECT_FALSE(KovadiGetConfigIsEmptyGroup(&context, "cfgEmailAlert", 0));
  // Free entries of other groups are still written.
  Put("OEM_VORN_PEF.FilterIndex=1", "FilterIndex", "0");
  EXPECT_FALSE(KovadiGetConfigIsEmptyGroup(&context, "cfgIpmiPef", 1));
}

// The writer does not create missing directories, and the message names the full path it was
// given.
TEST_F(ConfigTest, UnwritableFileFails) {
  const Result r = Run({"getconfig", "-f", dir + "/nodir/a.cfg"});
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.err, "ERROR: Unable to open file " + dir + "/nodir/a.cfg for writing\n");
}

}  // namespace

namespace {

// The last argument selects the labelled form used for display, in place of the "name=value"
// lines. These calls print straight to standard output, so the capture has to surround them.
TEST_F(ConfigTest, LabelledIpv6LinesForTheNetworkDisplay) {
  const char* cls = "OEM_VORN_IPv6LanNetworking";
  Put(cls, "Enabled", "1");
  Put(cls, "ExtendedAddress2", "2001:db8::2");
  Put(cls, "ExtAddr2PrefixLength", "64");
  Put(cls, "ExtendedAddress3", "::");
  Put(cls, "ExtendedAddress4", "");
  Put(cls, "ExtAddr4PrefixLength", "64");
  testing::internal::CaptureStdout();
  // This object also brings the heading and the blank line before it, so it has to be asked for
  // first for the lines to read as one block.
  EXPECT_EQ(KovadiGetconfigObject(&context, "cfgIPv6LanNetworking", "cfgIPv6Enable", 0, 1), 0);
  EXPECT_EQ(KovadiGetconfigObject(&context, "cfgIPv6LanNetworking", "cfgIPv6Address2", 0, 1), 0);
  EXPECT_EQ(KovadiGetconfigObject(&context, "cfgIPv6LanNetworking", "cfgIPv6Address3", 0, 1), 0);
  EXPECT_EQ(KovadiGetconfigObject(&context, "cfgIPv6LanNetworking", "cfgIPv6Address4", 0, 1), 0);
  // An object without a label returns 0 and prints nothing, which is why the expected text ends
  // with address 4.
  EXPECT_EQ(KovadiGetconfigObject(&context, "cfgIPv6LanNetworking", "cfgIPv6DNSServer1", 0, 1), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\nIPv6 settings:\n"
            "IPv6 Enabled       = 1\n"
            "IP Address 2       = 2001:db8::2/64\n"
            "IP Address 3       = ::\n"
            "IP Address 4       = \n");
  // Returns 1 for "::" and 0 for a real address. An unknown group also gives 0, with an error
  // printed, so 0 by itself does not prove that an address is set.
  EXPECT_EQ(KovadiGetconfigIsUnspecified(&context, "cfgIPv6LanNetworking", "cfgIPv6Address3", 0), 1);
  EXPECT_EQ(KovadiGetconfigIsUnspecified(&context, "cfgIPv6LanNetworking", "cfgIPv6Address2", 0), 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(KovadiGetconfigIsUnspecified(&context, "cfgNoSuch", "cfgIPv6Address2", 0), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR: Invalid group name specified.\n");
}

}  // namespace

namespace {

using config_test::WriteFileText;

// Returns to the start of the line, overwrites it with blanks and returns again, so the next text
// on a terminal begins on an empty line.
const char kErase[] = "\r                                                                               \r";

std::string NotServed(const char* group) {
  return std::string("ERROR: Group ") + group + " is not served by this controller and was left out of the file.\n";
}

// A group the controller serves nothing of is named once and leaves no
// section behind; the rest of the file is saved.
TEST_F(ConfigTest, FileLeavesOutGroupsTheControllerDoesNotServe) {
  const std::string path = dir + "/u.cfg";
  // cfgSerial draws on the first three of these classes, so all three have to be missing before
  // the group counts as not served.
  Store::unserved = {"OEM_VORN_Serial", "OEM_VORN_Telnet", "OEM_VORN_SSH", "OEM_VORN_Alert"};
  const Result r = Run({"getconfig", "-f", path});
  EXPECT_EQ(r.rc, 0) << r.err;
  // One message for each group, in the order of the group list. cfgEmailAlert has four indexes but
  // is still named once.
  EXPECT_EQ(r.err, NotServed("cfgEmailAlert") + NotServed("cfgSerial"));
  EXPECT_NE(r.out.find("QEL configuration saved to file successfully\n"), std::string::npos);
  const std::string text = ReadFileText(path);
  EXPECT_EQ(text.find("[cfgSerial]"), std::string::npos) << text;
  EXPECT_EQ(text.find("[cfgEmailAlert]"), std::string::npos) << text;
  EXPECT_NE(text.find("\n[cfgIpmiLan]\n"), std::string::npos) << text;
  // Objects of those classes in served groups are left out without a word.
  EXPECT_EQ(text.find("SshEnable"), std::string::npos) << text;
}

// When nothing at all can be saved, leaving a group out is no longer a success: the run ends with
// 11 and the earlier file stays.
TEST_F(ConfigTest, FileOfOnlyUnservedGroupsIsNotSaved) {
  const std::string path = dir + "/u.cfg";
  WriteFileText(path, "old\n");
  Store::unserved = {"OEM_VORN_Serial", "OEM_VORN_Telnet", "OEM_VORN_SSH"};
  Result r = Run({"getconfig", "-f", path, "-g", "cfgSerial"});
  EXPECT_EQ(r.rc, 11);
  EXPECT_EQ(r.err, NotServed("cfgSerial"));
  // The output is the group's name between two erasures and nothing more, so no success line was
  // printed.
  EXPECT_EQ(r.out, kErase + std::string("[cfgSerial]") + kErase);
  EXPECT_EQ(ReadFileText(path), "old\n");
  // One object served is a section saved.
  Store::unserved.erase("OEM_VORN_SSH");
  r = Run({"getconfig", "-f", path, "-g", "cfgSerial"});
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // One served class is enough for a section, and the objects missing from it are not reported.
  // The expected text also fixes the blank line that ends a section.
  EXPECT_EQ(ReadFileText(path), "[cfgSerial]\ncfgSerialSshEnable=0\n\n");
}

TEST_F(ConfigTest, IndexesTheControllerDoesNotServeAreNamedWithTheGroup) {
  const std::string path = dir + "/a.cfg";
  // The entry's own index still reads, but none of its other objects does, so entry 2 would leave
  // a section holding an index alone. It is dropped instead, and the message speaks of the group
  // as served in part.
  for (const char* property : {"Enabled", "EmailAddress", "CustomMessage"})
    Store::getFails[Store::Key("OEM_VORN_Alert.AlertID=2", property)] = OBJMGR_NOT_SUPPORTED;
  const Result r = Run({"getconfig", "-f", path, "-g", "cfgEmailAlert"});
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.err,
            "ERROR: Group cfgEmailAlert is served only in part by this controller; the rest was left out of the file.\n");
  const std::string text = ReadFileText(path);
  for (const char* index : {"1", "3", "4"})
    EXPECT_NE(text.find(std::string("[cfgEmailAlert]\ncfgEmailAlertIndex=") + index + "\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("cfgEmailAlertIndex=2"), std::string::npos) << text;
}

// The group reader says so when nothing of a group is served, and lists the
// rest of a group without the objects it lacks.
TEST_F(ConfigTest, GroupReaderNamesAGroupTheControllerDoesNotServe) {
  struct Case {
    std::vector<std::string> args;
    std::set<std::string> unserved;
    int rc;
    const char* out;
    const char* err;
  };
  const char kNotSupported[] = "ERROR: The specified option is not supported with the interface being used.\n";
  // The first two rows differ by one class: with Telnet served, the group lists its single line
  // and ends with 0. In the last row some lines are printed and the code is still 11, so output
  // alone does not mean success.
  const std::vector<Case> cases = {
      {{"getconfig", "-g", "cfgSerial"}, {"OEM_VORN_Serial", "OEM_VORN_Telnet", "OEM_VORN_SSH"}, 11, "",
       kNotSupported},
      {{"getconfig", "-g", "cfgSerial"}, {"OEM_VORN_Serial", "OEM_VORN_SSH"}, 0, "cfgSerialTelnetEnable=0\n", ""},
      // The index and the write-only line come from kovadi, not the controller.
      {{"getconfig", "-g", "cfgUserAdmin", "-i", "2"}, {"OEM_VORN_User"}, 11,
       "# cfgUserAdminIndex=2\n# cfgUserAdminPassword=******** (Write-Only)\n", kNotSupported},
  };
  for (const Case& c : cases) {
    // Replaces the whole set, so classes from the previous row are served again.
    Store::unserved = c.unserved;
    const Result r = Run(c.args);
    EXPECT_EQ(r.rc, c.rc) << c.args[2];
    EXPECT_EQ(r.out, c.out) << c.args[2];
    EXPECT_EQ(r.err, c.err) << c.args[2];
  }
}

// User 1 is the null user: a controller that refuses its name leaves it out
// of the file; any other user whose name cannot be read fails the file.
TEST_F(ConfigTest, UnreadableNullUserIsLeftOutOfTheFile) {
  const std::string path = dir + "/n.cfg";
  // Gives the file one user to save; otherwise leaving out user 1 would end with nothing to write.
  Put("OEM_VORN_User.UserID=3", "UserName", "root");
  struct Case {
    int user;
    int rc;
  };
  for (const Case& c : {Case{1, 0}, Case{2, 1}}) {
    // Removes the failure of user 1 before user 2 is tried, so that each round has one cause.
    Store::getFails.clear();
    Store::getFails[Store::Key("OEM_VORN_User.UserID=" + std::to_string(c.user), "UserName")] = OBJMGR_BAD_PARAMETER;
    const Result r = Run({"getconfig", "-f", path, "-g", "cfgUserAdmin"});
    EXPECT_EQ(r.rc, c.rc) << c.user << r.err;
    if (c.rc == 0) {
      EXPECT_EQ(r.err, "");
      // The file begins with user 3: the refused user 1 leaves no section and no message, and the
      // unnamed user 2 is skipped as unused.
      EXPECT_EQ(ReadFileText(path).rfind("[cfgUserAdmin]\n# cfgUserAdminIndex=3\ncfgUserAdminUserName=root\n", 0), 0u)
          << ReadFileText(path);
    } else {
      EXPECT_EQ(r.err, "ERROR: Failed to get object value.\n");
    }
  }
}

// Entries past the ones the controller has are not saved; the group reader
// still names such an index.
TEST_F(ConfigTest, FileHoldsTheEntriesTheControllerHas) {
  const std::string path = dir + "/p.cfg";
  // Indexes 16 to 22 answer that the property does not exist, which for the file means the end of
  // the controller's list and not a failure. The file stops at 15 without a message.
  for (int i = 16; i <= 22; ++i)
    Store::getFails[Store::Key("OEM_VORN_PEF.FilterIndex=" + std::to_string(i), "FilterIndex")] =
        OBJMGR_NO_SUCH_PROPERTY;
  Result r = Run({"getconfig", "-f", path, "-g", "cfgIpmiPef"});
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string text = ReadFileText(path);
  EXPECT_NE(text.find("# cfgIpmiPefIndex=15\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("# cfgIpmiPefIndex=16\n"), std::string::npos) << text;
  // Asked for by number, the same entry is an error with 8, because here the caller named an index
  // the controller does not have.
  r = Run({"getconfig", "-g", "cfgIpmiPef", "-i", "16"});
  EXPECT_EQ(r.rc, 8);
  EXPECT_EQ(r.err, "ERROR: The specified object at index 16 does not exist.\n");
}

// A failure while a file is written replaces the progress text: the
// output does not stop on a group's name.
TEST_F(ConfigTest, FailedFileEndsWithoutTheProgressText) {
  Store::getFails[Store::Key("OEM_VORN_Serial", "BaudRate")] = OBJMGR_FAILED;
  const Result r = Run({"getconfig", "-f", dir + "/e.cfg", "-g", "cfgSerial"});
  EXPECT_EQ(r.rc, 1);
  // The name is erased before the error is reported, so a terminal shows the message on a clean
  // line. The same text is expected when a group is not served.
  EXPECT_EQ(r.out, kErase + std::string("[cfgSerial]") + kErase);
  EXPECT_EQ(r.err, "ERROR: Failed to get object value.\n");
}

}  // namespace
