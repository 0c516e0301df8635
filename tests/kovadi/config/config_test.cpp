// config on the test classes: one object, validation, dependencies, statuses
// and configuration files.
#include <gtest/gtest.h>

#include <cstring>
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
using config_test::WriteFileText;

// Runs config command lines against the in-memory classes and checks the exit code, the output and
// the ordered list of writes in Store::sets. One table covers commands that name a single object
// and another covers configuration files, while the plain tests cover privileges, dependencies,
// failing writes, the round trip with getconfig and the search for an index. The static Store is
// the state they share: a test puts values or failing statuses into it first, then runs the
// command, then compares what was written. Values put there by the test itself do not count as
// writes, so the list holds just what the command did.
struct SetCase {
  std::vector<std::string> args;
  int rc;
  const char* err;  // standard error without "ERROR: ", or nullptr for none
  // Compared as a whole, so "" demands that nothing reaches standard output; the silent refusals
  // in the table rely on this.
  const char* out;
  const char* stored;  // "path#property=value" that must be the only write, or nullptr for none
  bool modular = false;
};
// GoogleTest finds this through the argument's namespace, so it has to stay beside SetCase.
// Without it a failing case would be shown as raw bytes instead of its command line.
void PrintTo(const SetCase& c, std::ostream* os) { config_test::PrintArgs(c.args, os); }

// ConfigTest itself takes no parameter, so the same fixture serves the plain TEST_F tests; the
// second base adds GetParam for the table.
class ConfigSet : public ConfigTest, public testing::WithParamInterface<SetCase> {};

// RunCase sets the controller kind before the command runs, because the same line can succeed on
// one kind and be refused on the other: cfgSerialBaudRate 9600 ends in 11 when modular is true.
TEST_P(ConfigSet, CodeMessageAndWrite) {
  const SetCase& c = GetParam();
  const Result r = RunCase(c);
  EXPECT_EQ(r.rc, c.rc);
  // The prefix and the final newline are added here so that rows hold the bare message. The whole
  // stream is compared, so a second message after the expected one fails the case.
  EXPECT_EQ(r.err, c.err != nullptr ? std::string("ERROR: ") + c.err + "\n" : "");
  EXPECT_EQ(r.out, c.out);
  // Comparing the whole list catches an extra write as well as a missing one. A row with nullptr
  // demands an empty list, which is how the -c rows prove that checking a value leaves the store
  // alone.
  EXPECT_EQ(Store::sets, c.stored != nullptr ? std::vector<std::string>{c.stored} : std::vector<std::string>{});
}

const char kSyntax[] = "The syntax of the command specified is not correct.";
// The same bad value ends differently by form: 1234 as a baud rate gives 5 and no text with -c,
// but 2 and a message when it is to be written. Names match in any case, and the write goes to the
// class and property behind the object, so CFGSERIALBAUDRATE lands in OEM_VORN_Serial#BaudRate.
// The cfgSensorRedundancyPolicy row expects the success text with no property write recorded. Rows
// that combine options pin which option's message wins: -g with -f is reported as a misuse of -g.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigSet,
    testing::Values(
        SetCase{{"config", "-g", "cfgSerial", "-o", "cfgSerialBaudRate", "-c", "57600"}, 0, nullptr,
                "Object value is valid\n", nullptr},
        SetCase{{"config", "-g", "cfgserial", "-o", "CFGSERIALBAUDRATE", "57600"}, 0, nullptr,
                "Object value modified successfully\n", "OEM_VORN_Serial#BaudRate=57600"},
        SetCase{{"config", "-g", "cfgSerial", "-o", "cfgSerialBaudRate", "-c", "1234"}, 5, nullptr, "", nullptr},
        SetCase{{"config", "-g", "cfgSerial", "-o", "cfgSerialBaudRate", "1234"}, 2,
                "The specified object value is not valid.", "", nullptr},
        SetCase{{"config", "-g", "cfgQelTuning", "-o", "cfgQelTuneTimezoneOffset", "-360"}, 0, nullptr,
                "Object value modified successfully\n", "OEM_VORN_QEL#TimezoneOffset=-360"},
        SetCase{{"config", "-g", "cfgQelTuning", "-o", "cfgQelTuneLocalServerVideo", "0"}, 0, nullptr,
                "If the local server video is turned ON it will take 15 seconds to turn OFF\n",
                "OEM_VORN_ConsoleRedirection#LocalServerVideo=0"},
        SetCase{{"config", "-g", "cfgUserAdmin", "-o", "cfgUserAdminUserName", "-i", "1", "anyname"}, 12,
                "Modifying the user configuration at index 1 is not allowed.", "", nullptr},
        SetCase{{"config", "-g", "cfgUserAdmin", "-o", "cfgUserAdminUserName", "-i", "3", "carol"}, 0, nullptr,
                "Object value modified successfully\n", "OEM_VORN_User.UserID=3#UserName=carol"},
        // The argument after -i keeps its sign and is no valid index.
        SetCase{{"config", "-g", "cfgUserAdmin", "-o", "cfgUserAdminUserName", "-i", "-3", "x"}, 2,
                "Invalid index value. Only index values 1 - 16 are permitted.", "", nullptr},
        SetCase{{"config", "-g", "cfgUserAdmin", "-o", "cfgUserAdminUserName", "x"}, 2,
                "The indexed group specified requires -i <index>.", "", nullptr},
        SetCase{{"config", "-g", "cfgSerial", "-o", "cfgSerialBaudRate", "-i", "2", "9600"}, 2,
                "The specified group is not indexed and does not support -i.", "", nullptr},
        SetCase{{"config", "-g", "cfgSerial", "-o", "cfgSerialHistorySize", "5"}, 2,
                "The specified object is READ ONLY and cannot be modified.", "", nullptr},
        SetCase{{"config", "-g", "cfgEmailAlert", "-o", "cfgEmailAlertAddress", "-i", "1", "@x"}, 2,
                "The Destination Email Address is invalid.", "", nullptr},
        SetCase{{"config", "-g", "cfgIpmiPef", "-o", "cfgIpmiPefAction", "-i", "21", "1"}, 1000,
                "The specified object is READ ONLY for this index and cannot be modified", "", nullptr},
        SetCase{{"config", "-g", "cfgSensorRedundancy", "-o", "cfgSensorRedundancyPolicy", "-i", "1", "2"}, 0,
                nullptr, "Object value modified successfully\n", nullptr},
        SetCase{{"config", "-g", "cfgNoSuch", "-o", "x", "1"}, 4, "Invalid group name specified.", "", nullptr},
        SetCase{{"config", "-g", "cfgSerial", "-o", "cfgNoSuch", "1"}, 5, "Invalid object name specified.", "",
                nullptr},
        SetCase{{"config", "-g", "cfgSerial", "-o", "cfgSerialBaudRate", "9600"}, 11,
                "This option is not supported on this type of PUMO.", "", nullptr, true},
        SetCase{{"config"}, 2, "No options were specified. The subcommand requires options to be used.", "",
                nullptr},
        SetCase{{"config", "-o", "cfgX", "1"}, 2, nullptr, "", nullptr},
        SetCase{{"config", "-q"}, 2, kSyntax, "", nullptr},
        SetCase{{"config", "-g", "cfgSerial", "-f", "a.cfg"}, 2,
                "Invalid syntax. The -g option is only valid with -o, -i, and -c.", "", nullptr},
        SetCase{{"config", "-g", "cfgSerial", "9600"}, 2,
                "Invalid syntax. The -g option requires -o to also be specified.", "", nullptr},
        SetCase{{"config", "-g", "cfgSerial", "-o", "cfgSerialBaudRate"}, 2,
                "Invalid syntax. An object value must be specified.", "", nullptr},
        SetCase{{"config", "-g", "cfgSerial", "-p"}, 2,
                "Invalid syntax. The -g option is only valid with -o, -i, and -c.", "", nullptr},
        SetCase{{"config", "-f", "a.cfg", "-o", "x"}, 2, "Invalid syntax. The -f option is only valid with -p and -c.",
                "", nullptr},
        SetCase{{"config", "-f", "a.cfg", "-i", "1"}, 2, "Invalid syntax. The -f option is only valid with -p and -c.",
                "", nullptr},
        // A negative value of up to 254 digits goes on to the object; a longer one is refused silently.
        SetCase{{"config", "-g", "cfgQelTuning", "-o", "cfgQelTuneTimezoneOffset", "-c", "-" + std::string(254, '1')},
                5, nullptr, "", nullptr},
        SetCase{{"config", "-g", "cfgQelTuning", "-o", "cfgQelTuneTimezoneOffset", "-c", "-" + std::string(255, '1')},
                2, nullptr, "", nullptr},
        SetCase{{"config", "-c"}, 2, "Invalid syntax. The -c option is only valid with -f or -g.", "", nullptr},
        SetCase{{"config", "-p"}, 2, "Invalid syntax. The -p option is only valid with -f.", "", nullptr},
        SetCase{{"config", "-i", "2"}, 2, "Invalid syntax. The -i option is only valid with -g and -o.", "",
                nullptr}));

// The command is valid apart from the caller's rights, since 9600 is an accepted baud rate, so
// code 9 can come only from the missing write privilege.
TEST_F(ConfigTest, NoWritePrivilegeIsRefused) {
  context.privileges = kPrivRead;
  const Result r = Run({"config", "-g", "cfgSerial", "-o", "cfgSerialBaudRate", "9600"});
  EXPECT_EQ(r.rc, 9);
  EXPECT_EQ(r.err, "ERROR: Insufficient user privileges to perform operation.\n");
  EXPECT_TRUE(Store::sets.empty());
}

// The four runs before the failing read share one write list, which is compared once after them.
// It holds two entries, so the two refused runs are shown to have written nothing.
TEST_F(ConfigTest, DependenciesRefuseOrFailBeforeAnyWrite) {
  Put("OEM_VORN_NIC", "DhcpEnabled", "1");
  Result r = Run({"config", "-g", "cfgLanNetworking", "-o", "cfgNicIpAddress", "10.0.0.9"});
  EXPECT_EQ(r.rc, 12);
  EXPECT_EQ(r.err, "ERROR: The requested object is not allowed to be configured if DHCP \nis enabled.\n");
  // Turning DHCP off on the NIC reverses the rules: the static address becomes writable, while
  // taking the DNS servers from DHCP is now refused. Setting that object to 0 still works, so the
  // dependency applies to the value 1 and not to the object as a whole.
  Put("OEM_VORN_NIC", "DhcpEnabled", "0");
  r = Run({"config", "-g", "cfgLanNetworking", "-o", "cfgDNSServersFromDHCP", "1"});
  EXPECT_EQ(r.rc, 12);
  EXPECT_NE(r.err.find("DHCP is required to be enabled on the NIC"), std::string::npos);
  EXPECT_EQ(Run({"config", "-g", "cfgLanNetworking", "-o", "cfgDNSServersFromDHCP", "0"}).rc, 0);
  EXPECT_EQ(Run({"config", "-g", "cfgLanNetworking", "-o", "cfgNicIpAddress", "10.0.0.9"}).rc, 0);
  EXPECT_EQ(Store::sets, (std::vector<std::string>{"OEM_VORN_DNS#DhcpEnabled=0", "OEM_VORN_NIC#IpAddress=10.0.0.9"}));
  // Here the dependency cannot be read at all. The command must not take that for "off" and go on:
  // it ends with 1 rather than the 12 of a refusal, and the list still has its two earlier
  // entries.
  Store::getFails[Store::Key("OEM_VORN_DNS", "DomainNameDhcp")] = OBJMGR_FAILED;
  r = Run({"config", "-g", "cfgLanNetworking", "-o", "cfgDNSDomainName", "example.com"});
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(r.err.find("Local Configuration using KOVADI is disabled."), std::string::npos);
  EXPECT_EQ(Store::sets.size(), 2u);
}

// One status can map to different codes and texts, depending on the object and on whether an index
// was given. OBJMGR_EXISTS speaks of user names for cfgUserAdminUserName and of values elsewhere,
// and OBJMGR_FAILED gives 1000 for the first boot device but 1 for SSH. A new mapping needs a row
// for the general case and one for the exception.
TEST_F(ConfigTest, SetStatusesMapToCodesAndMessages) {
  struct Case {
    const char* group;
    const char* object;
    // nullptr for a group without indexes, where passing -i would be refused before the write is
    // tried.
    const char* index;
    // The property whose write returns the status. It must be the one the object really maps to;
    // with another key the write would succeed and the row would fail on its exit code.
    const char* key;
    ObjMgrStatus status;
    int rc;
    const char* err;
    const char* out;
  };
  const Case cases[] = {
      {"cfgSerial", "cfgSerialConsoleQuitKey", nullptr, "OEM_VORN_Serial#EscapeKey", OBJMGR_ACCESS_DENIED, 9,
       "ERROR: Insufficient user privileges to perform operation.\n", ""},
      {"cfgUserAdmin", "cfgUserAdminPrivilege", "3", "OEM_VORN_User.UserID=3#QelPrivilege", OBJMGR_NO_SUCH_PROPERTY, 8,
       "ERROR: The specified object at index 3 does not exist.\n", ""},
      {"cfgSerial", "cfgSerialConsoleQuitKey", nullptr, "OEM_VORN_Serial#EscapeKey", OBJMGR_NO_SUCH_PROPERTY, 8,
       "ERROR: The specified object is not recognized by Tovik.\n", ""},
      {"cfgUserAdmin", "cfgUserAdminUserName", "3", "OEM_VORN_User.UserID=3#UserName", OBJMGR_EXISTS, 14,
       "ERROR: The specified user already exists. Duplicate user names are not allowed.\n", ""},
      {"cfgSerial", "cfgSerialConsoleQuitKey", nullptr, "OEM_VORN_Serial#EscapeKey", OBJMGR_EXISTS, 14,
       "ERROR: Another object exists with the specified value. Duplicate values are\nnot allowed for the requested "
       "object.\n",
       ""},
      {"cfgUserAdmin", "cfgUserAdminPrivilege", "3", "OEM_VORN_User.UserID=3#QelPrivilege", OBJMGR_NOT_SUPPORTED, 12,
       "ERROR: The specified value is not allowed to be configured if the user name \nor password is blank.\n", ""},
      {"cfgQelVirtual", "cfgVirMediaKeyEnable", nullptr, "OEM_VORN_VirtualMedia#KeyEnabled", OBJMGR_NO_STORAGE_CARD,
       8, "ERROR: Unable to perform the requested operation. Make sure SD card is inserted.\n", ""},
      {"cfgQelVirtual", "cfgVirMediaAttached", nullptr, "OEM_VORN_VirtualMedia#Attached", OBJMGR_VMEDIA_LOCK_FAILED,
       18, "ERROR: Resource currently in use by another process. Please retry again later.\n", ""},
      {"cfgServerInfo", "cfgServerFirstBootDevice", nullptr, "OEM_VORN_ServerInfo#ServerBootDevice", OBJMGR_FAILED,
       1000, "ERROR: Failed to set the object value.\n", ""},
      {"cfgSerial", "cfgSerialSshEnable", nullptr, "OEM_VORN_SSH#Enabled", OBJMGR_FAILED, 1,
       "ERROR: Failed to set the object value. \nPossible reason may be that Local Configuration using KOVADI is "
       "disabled.\n",
       "The specified object value cannot be configured if local configuration is disabled or smart card logon is "
       "enabled. If smart card logon is enabled, serial, SSH, telnet and IPMIoverLAN is disabled by force and "
       "cannot be enabled.\n"},
      {"cfgSerial", "cfgSerialConsoleQuitKey", nullptr, "OEM_VORN_Serial#EscapeKey", OBJMGR_SD_MESSAGE_PRINTED, 1000,
       "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // Drops the status of the previous row, so that one property alone fails in each run.
    Store::setFails.clear();
    Store::setFails[c.key] = c.status;
    std::vector<std::string> args = {"config", "-g", c.group, "-o", c.object};
    if (c.index != nullptr) args.insert(args.end(), {"-i", c.index});
    // The same value serves all rows, so an object added to the table has to accept "1". A value
    // refused by validation would never reach the write whose status is being tested.
    args.push_back("1");
    const Result r = Run(args);
    EXPECT_EQ(r.rc, c.rc);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, c.out);
  }
}

// Values a controller would report, so that every default validates.
void SeedValidValues(ConfigTest* t, const std::string& longValue) {
  (void)t;
  // The test classes may answer "0" for a property nobody set, and getconfig leaves a baud rate of
  // "0" out of the file as not valid. Seeding a real rate keeps the line in the round trip.
  Store::values[Store::Key("OEM_VORN_Serial", "BaudRate")] = "115200";
  Store::values[Store::Key("OEM_VORN_SSH", "PortNumber")] = "22";
  // "::" is the unspecified IPv6 address: it parses as an address yet stands for none, so these
  // entries validate without naming a host.
  for (int n = 2; n <= 15; ++n)
    Store::values[Store::Key("OEM_VORN_IPv6LanNetworking", "ExtendedAddress" + std::to_string(n))] = "::";
  Store::values[Store::Key("OEM_VORN_IPv6LanNetworking", "LinkLocalAddress")] = "::";
  // A user without a name gets no section in the file, so this name is what brings cfgUserAdmin
  // into the round trip.
  Store::values[Store::Key("OEM_VORN_User.UserID=2", "UserName")] = "root";
  Store::values[Store::Key("OEM_VORN_LDAP", "SearchFilter")] = longValue;
}

TEST_F(ConfigTest, FileRoundTripKeepsEveryValue) {
  // The opening part has 20 characters and the closing bracket one more, hence 1024 - 21 = 1003
  // fillers for a value of exactly 1024. The assertion below guards that sum if the text is
  // edited.
  const std::string longValue = "(&(objectClass=user)" + std::string(1024 - 21, 'x') + ")";
  ASSERT_EQ(longValue.size(), 1024u);
  SeedValidValues(this, longValue);
  const std::string a = dir + "/a.cfg", b = dir + "/b.cfg";
  Result r = Run({"getconfig", "-f", a});
  ASSERT_EQ(r.rc, 0) << r.err;
  // The newline right after the value matters: a value that was cut short or wrapped over two
  // lines would not match.
  ASSERT_NE(ReadFileText(a).find("cfgLdapSearchFilter=" + longValue + "\n"), std::string::npos);
  // The check runs before the file is applied, while the write list is still empty, so a write
  // made by -c cannot hide among the real ones.
  r = Run({"config", "-f", a, "-c"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(r.out.find("QEL configuration file is valid\n"), std::string::npos);
  EXPECT_TRUE(Store::sets.empty());
  // The controller forgets the value; applying the file brings it back whole.
  Put("OEM_VORN_LDAP", "SearchFilter", "");
  r = Run({"config", "-f", a});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(r.out.find("QEL configuration from file completed successfully\n"), std::string::npos);
  EXPECT_EQ(Get("OEM_VORN_LDAP", "SearchFilter"), longValue);
  EXPECT_EQ(Get("OEM_VORN_User.UserID=2", "UserName"), "root");
  ASSERT_EQ(Run({"getconfig", "-f", b}).rc, 0);
  // Saving again after applying must give the same bytes. This catches a value changed on its way
  // through config, and it also means the writer may not put anything that varies from run to run
  // into the file.
  EXPECT_EQ(ReadFileText(a), ReadFileText(b));
  for (const std::string& s : Store::sets) {
    EXPECT_EQ(s.find("#UserID="), std::string::npos) << s;   // read-only lines are passed over
    EXPECT_EQ(s.find("#Password="), std::string::npos) << s;  // placeholders are dropped
  }
}

// The expected writes are given for failing rows too. A file refused during validation expects an
// empty list, whereas one that fails while being applied lists the writes made up to that point.
struct FileCase {
  const char* name;
  std::string text;
  std::vector<std::string> extra;  // options after the file
  int rc;
  const char* err;  // part of standard error, or "" for none
  std::vector<std::string> sets;
  const char* out = "QEL configuration from file completed successfully\n";  // ends standard output, when rc is 0
};
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

class ConfigFile : public ConfigTest, public testing::WithParamInterface<FileCase> {};

// Each row starts with DHCP on and with three alert entries taken and one free. The rows depend on
// this layout, so changing it changes which entry a section is matched to.
TEST_P(ConfigFile, AppliesOrRefusesWhole) {
  const FileCase& c = GetParam();
  // Makes the static address refusable. The DHCP row needs it to show that such a line is skipped
  // without a message while the VLAN line after it is still written.
  Put("OEM_VORN_NIC", "DhcpEnabled", "1");
  for (int i = 1; i <= 4; ++i) Put("OEM_VORN_Alert.AlertID=" + std::to_string(i), "AlertID", std::to_string(i));
  // Entry 4 becomes the only free one. A file section for alert 2 matches entry 2, while one for
  // alert 9 matches none and therefore takes entry 4.
  Put("OEM_VORN_Alert.AlertID=4", "AlertID", "");
  const std::string path = dir + "/c.cfg";
  WriteFileText(path, c.text);
  std::vector<std::string> args = {"config", "-f", path};
  args.insert(args.end(), c.extra.begin(), c.extra.end());
  const Result r = Run(args);
  EXPECT_EQ(r.rc, c.rc);
  // An empty text has to be compared for equality, because searching for "" succeeds in any string
  // and would let unexpected errors pass.
  if (c.err[0] == '\0')
    EXPECT_EQ(r.err, "");
  else
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  EXPECT_EQ(Store::sets, c.sets);
  if (c.rc == 0) {
    // Only the end of the output is compared. The length is tested first because the subtraction
    // is unsigned: with a shorter output it would wrap to a huge position and compare would throw.
    EXPECT_TRUE(r.out.size() >= std::strlen(c.out) && r.out.compare(r.out.size() - std::strlen(c.out), std::string::npos, c.out) == 0) << r.out;
  } else {
    EXPECT_EQ(r.out.find("successfully"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigFile,
    testing::Values(
        FileCase{"UserAtIndexOneIsPassedOver",
                 "[cfgUserAdmin]\ncfgUserAdminIndex=1\ncfgUserAdminUserName=x\n[cfgSerial]\ncfgSerialBaudRate=9600\n",
                 {}, 0, "", {"OEM_VORN_Serial#BaudRate=9600"}},
        FileCase{"UserSectionFindsItsIndex",
                 "[cfguseradmin]\n# cfgUserAdminIndex=5\ncfgUserAdminUserName=eve\n"
                 "# cfgUserAdminPassword=******** (Write-Only)\n",
                 {}, 0, "", {"OEM_VORN_User.UserID=5#UserName=eve"}},
        FileCase{"AlertGoesToTheMatchingEntry", "[cfgEmailAlert]\ncfgEmailAlertIndex=2\ncfgEmailAlertEnable=1\n", {},
                 0, "", {"OEM_VORN_Alert.AlertID=2#AlertID=2", "OEM_VORN_Alert.AlertID=2#Enabled=1"}},
        FileCase{"NewAlertTakesTheFreeEntry", "[cfgEmailAlert]\ncfgEmailAlertIndex=9\ncfgEmailAlertEnable=1\n", {}, 0,
                 "", {"OEM_VORN_Alert.AlertID=4#AlertID=9", "OEM_VORN_Alert.AlertID=4#Enabled=1"}},
        FileCase{"SectionWithoutItsIndex", "[cfgSerial]\ncfgSerialBaudRate=9600\n\n[cfgEmailAlert]\ncfgEmailAlertEnable=1\n",
                 {}, 1, "Object AlertID in cfgEmailAlert group must be specified. Line: [4]", {}},
        FileCase{"UnknownObjectStopsBeforeAnyWrite",
                 "[cfgSerial]\ncfgSerialBaudRate=9600\ncfgNoSuch=1\n", {}, 5,
                 "Invalid value in config file. \nGroup: cfgSerial, Object: cfgNoSuch, Value: \"1\", Line [3]", {}},
        FileCase{"BadValueIsReportedWithoutItsSecret",
                 "[cfgUserAdmin]\ncfgUserAdminIndex=2\ncfgUserAdminPassword=averyveryverylongsecret1\n", {}, 5,
                 "Object: cfgUserAdminPassword, Value: \"********\", Line [3]", {}},
        FileCase{"OverlongLineStopsBeforeAnyWrite",
                 "[cfgSerial]\ncfgSerialBaudRate=9600\ncfgSerialConsoleCommand=" + std::string(1025, 'c') + "\n",
                 {}, 5, "Line [3]", {}},
        FileCase{"DhcpRefusalIsQuietInAFile",
                 "[cfgLanNetworking]\ncfgNicIpAddress=10.1.1.1\ncfgNicVLanID=7\n# cfgNicMacAddress=00:11\n", {}, 0, "",
                 {"OEM_VORN_NIC#VLanId=7"}},
        FileCase{"CheckOnlyWritesNothing", "[cfgSerial]\ncfgSerialBaudRate=9600\n", {"-c"}, 0, "", {}, "QEL configuration file is valid\n"},
        // Both sections find the one free entry while validating; the second finds none when applied.
        FileCase{"NoFreeIndex",
                 "[cfgEmailAlert]\ncfgEmailAlertIndex=9\ncfgEmailAlertEnable=1\n[cfgEmailAlert]\n"
                 "cfgEmailAlertIndex=8\ncfgEmailAlertEnable=1\n",
                 {}, 13, "No indexes are available to configure additional groups.",
                 {"OEM_VORN_Alert.AlertID=4#AlertID=9", "OEM_VORN_Alert.AlertID=4#Enabled=1"}}));

// A missing file has its own code, 17, separate from the codes for bad content.
TEST_F(ConfigTest, MissingFileAndPasswordStripping) {
  Result r = Run({"config", "-f", dir + "/none.cfg"});
  EXPECT_EQ(r.rc, 17);
  EXPECT_EQ(r.err, "ERROR: Unable to open file.\n");
  const std::string path = dir + "/p.cfg";
  // The unknown object makes the run fail on purpose: the password line must be gone from the file
  // even though nothing was applied, and the other lines must stay as they were.
  WriteFileText(path, "[cfgLDAP]\ncfgLdapBindPassword=topsecret\ncfgNoSuch=1\n");
  r = Run({"config", "-f", path, "-p"});
  EXPECT_EQ(r.rc, 5);
  EXPECT_EQ(ReadFileText(path), "[cfgLDAP]\ncfgNoSuch=1\n");
}

// Calls the search directly. With no entry matching "7" it falls back to the first free one, and
// an entry whose index cannot be read counts neither as a match nor as free. Otherwise a failed
// read could lead to overwriting an alert in use.
TEST_F(ConfigTest, UnreadableIndexIsNeverChosen) {
  for (int i = 1; i <= 4; ++i) Put("OEM_VORN_Alert.AlertID=" + std::to_string(i), "AlertID", "");
  Store::getFails[Store::Key("OEM_VORN_Alert.AlertID=1", "AlertID")] = OBJMGR_FAILED;
  Store::getFails[Store::Key("OEM_VORN_Alert.AlertID=2", "AlertID")] = OBJMGR_FAILED;
  EXPECT_EQ(KovadiConfigFindIndex(&context, "cfgEmailAlert", "cfgEmailAlertIndex", "7"), 3);
  Store::getFails[Store::Key("OEM_VORN_Alert.AlertID=3", "AlertID")] = OBJMGR_FAILED;
  Store::getFails[Store::Key("OEM_VORN_Alert.AlertID=4", "AlertID")] = OBJMGR_FAILED;
  // 0xffff is the answer for "no index". Callers have to test for it before using the result as an
  // index.
  EXPECT_EQ(KovadiConfigFindIndex(&context, "cfgEmailAlert", "cfgEmailAlertIndex", "7"), 0xffff);
  // User 1 is never searched.
  EXPECT_EQ(KovadiConfigFindIndex(&context, "cfgUserAdmin", "cfgUserAdminIndex", "1"), 0xffff);
  EXPECT_EQ(KovadiConfigFindIndex(&context, "cfgUserAdmin", "cfgUserAdminIndex", "16"), 16);
}

}  // namespace
