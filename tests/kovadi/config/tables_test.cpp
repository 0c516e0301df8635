// The configuration tables and their rules.
#include <gtest/gtest.h>

#include <string>

#include "config_fixture.h"
#include "frontend/subcommands/config/config_tables.h"

namespace {

// One expected stretch of the mapping table: a group, its row count and the objects at its two
// ends. The entries of kGroups are laid end to end, so their order counts as much as their
// numbers. When a group gains a row in the table, its count here must grow too, or the next group
// is looked for one row early.
struct GroupRows {
  const char* group;
  int rows;
  const char* first;
  const char* last;
};

// Rows per group with the first and last object, in table order.
constexpr GroupRows kGroups[] = {
    {"cfgActiveDirectory", 18, "cfgADEnable", "cfgADGcRootDomain"},
    {"cfgEmailAlert", 4, "cfgEmailAlertIndex", "cfgEmailAlertCustomMsg"},
    {"cfgIpmiLan", 5, "cfgIpmiLanEnable", "cfgIpmiPetCommunityName"},
    {"cfgIpmiPef", 4, "cfgIpmiPefIndex", "cfgIpmiPefAction"},
    {"cfgIpmiPet", 3, "cfgIpmiPetIndex", "cfgIpmiPetAlertEnable"},
    {"cfgIpmiPetIPv6", 3, "cfgIpmiPetIPv6Index", "cfgIpmiPetIPv6AlertEnable"},
    {"cfgIpmiSerial", 10, "cfgIpmiSerialConnectionMode", "cfgIpmiSerialInputNewLineSequence"},
    {"cfgIpmiSol", 5, "cfgIpmiSolEnable", "cfgIpmiSolSendThreshold"},
    {"cfgIPv6LanNetworking", 38, "cfgIPv6Enable", "cfgIPv6DNSServer2"},
    {"cfgIPv6URL", 1, "cfgIPv6URLString", "cfgIPv6URLString"},
    {"cfgLanNetworking", 18, "cfgNicEnable", "cfgDNSRegisterQel"},
    {"cfgLDAP", 11, "cfgLdapEnable", "cfgLdapCertValidationEnable"},
    {"cfgLdapRoleGroup", 3, "cfgLdapRoleGroupIndex", "cfgLdapRoleGroupPrivilege"},
    {"cfgLogging", 1, "cfgLoggingSELOEMEventFilterEnable", "cfgLoggingSELOEMEventFilterEnable"},
    {"cfgNetTuning", 4, "cfgNetTuningNic100MB", "cfgNetTuningNicAutoneg"},
    {"cfgOobSnmp", 2, "cfgOobSnmpAgentEnable", "cfgOobSnmpAgentCommunity"},
    {"cfgQelSecurity", 8, "cfgQelSecCsrKeySize", "cfgQelSecCsrEmailAddr"},
    {"cfgQelTuning", 25, "cfgQelTuneRemoteKovadiEnable", "cfgQelTuneVirtualConsoleAuthorizeMultipleSessions"},
    {"cfgQelVirtual", 6, "cfgVirMediaAttached", "cfgJqdriveEnable"},
    {"cfgRemoteHosts", 9, "cfgRhostsSyslogEnable", "cfgRhostsSmtpServerIpAddr"},
    {"cfgSensorRedundancy", 4, "cfgSensorRedundancyIndex", "cfgSensorRedundancyStatus"},
    {"cfgSerial", 10, "cfgSerialBaudRate", "cfgSerialSshEnable"},
    {"cfgServerInfo", 2, "cfgServerBootOnce", "cfgServerFirstBootDevice"},
    {"cfgServerPower", 38, "cfgServerPowerStatus", "cfgServerPowerPCIeAllocation"},
    {"cfgServerPowerSupply", 7, "cfgServerPowerSupplyIndex", "cfgServerPowerSupplyType"},
    {"cfgSessionManagement", 5, "cfgSsnMgtWebserverTimeout", "cfgSsnMgtConsRedirMaxSessions"},
    {"cfgSmartCard", 2, "cfgSmartCardLogonEnable", "cfgSmartCardCRLEnable"},
    {"cfgStandardSchema", 4, "cfgSSADRoleGroupIndex", "cfgSSADRoleGroupPrivilege"},
    {"cfgUserAdmin", 8, "cfgUserAdminIndex", "cfgUserAdminSolEnable"},
    {"cfgUserDomain", 2, "cfgUserDomainIndex", "cfgUserDomainName"},
    {"cfgKinletPartition", 7, "cfgKinletPartitionIndex", "cfgKinletPartitionAttachState"},
    {"cfgKinletSD", 5, "cfgKinletSDSize", "cfgKinletSDEnable"},
    {"idQelInfo", 6, "idQelType", "idQelName"},
    {"ifcQelManagedNodeOs", 2, "ifcQelMnOsHostname", "ifcQelMnOsOsName"},
};

// The start of a group is the sum of the counts before it. cfgActiveDirectory fills rows 0 to 17,
// so cfgEmailAlert must begin at row 18 and, with 4 rows, end at row 21. Objects between the two
// ends are not compared here.
TEST(ConfigTables, EveryGroupHasItsRowsInOrder) {
  size_t at = 0;
  for (const GroupRows& g : kGroups) {
    SCOPED_TRACE(g.group);
    // A wrong start ends the test at once, because the running position is then out of step and
    // later comparisons would mean nothing. The string comparison accepts a null pointer, so
    // landing on the end row gives a mismatch and not a crash.
    ASSERT_STREQ(kovadiConfigMappingTable[at].groupName, g.group);
    EXPECT_STREQ(kovadiConfigMappingTable[at].objectName, g.first);
    EXPECT_STREQ(kovadiConfigMappingTable[at + size_t(g.rows) - 1].objectName, g.last);
    EXPECT_STREQ(kovadiConfigMappingTable[at + size_t(g.rows) - 1].groupName, g.group);
    at += size_t(g.rows);
    EXPECT_NE(KovadiConfigFindGroup(g.group), nullptr);
  }
  // The counts must add up to the declared row total. The row at that position is still read: it
  // is an end mark with a null group name, which the total does not include.
  EXPECT_EQ(at, kKovadiConfigMappingRows);
  EXPECT_EQ(kovadiConfigMappingTable[at].groupName, nullptr);
}

// One lookup by group and object with its three expected answers. The mask belongs to the row and
// not to the group: cfgQelTuning appears below with 0x0001, 0x0002 and 0x0fff.
struct MappingCase {
  const char* group;
  const char* object;
  const char* className;
  const char* property;
  uint32_t mask;
};

// Rows whose class, property or mask differ from their group's usual ones,
// and odd spellings that must stay as they are.
constexpr MappingCase kRows[] = {
    {"cfgRemoteHosts", "cfgRhostsSyslogServer1", "OEM_VORN_RemoteSyslog", "Server 1", 0x0fff},
    {"cfgStandardSchema", "cfgSSADRoleGroupPrivilege", "OEM_VORN_SSAD", "RoleGroupPrivilge", 0x0fff},
    {"cfgQelTuning", "cfgQelTuneCtrlEConfigDisable", "OEM_VORN_LocalConfig", "bbb_conf_Disable", 0x0001},
    {"cfgQelTuning", "cfgQelTuneSshPort", "OEM_VORN_SSH", "PortNumber", 0x0fff},
    {"cfgQelTuning", "cfgQelTuneConRedirVideoPort", "OEM_VORN_ConsoleRedirection", "VideoPortNumber", 0x0002},
    {"cfgIPv6LanNetworking", "cfgIPv6LinkLocationPrefixLength", "OEM_VORN_IPv6LanNetworking",
     "LinkLocalPrefixLength", 0x0fff},
    {"cfgLanNetworking", "cfgDNSServer2", "OEM_VORN_DNS", "Server2", 0x0fff},
    {"cfgLanNetworking", "cfgNicSelection", "OEM_VORN_NIC", "Mode", 0x0001},
    {"cfgQelVirtual", "cfgSDWriteProtect", "OEM_VORN_VirtualMedia", "SDCardReadWriteStatus", 0x1000},
    {"cfgServerPower", "cfgServerPowerPCIeAllocation", "OEM_VORN_POWER", "PCIeAllocation", 0x0002},
    {"cfgSessionManagement", "cfgSsnMgtKovadiTimeout", "OEM_VORN_Kovadi", "IdleTimeout", 0x0001},
    {"CFGSERIAL", "cfgserialbaudrate", "OEM_VORN_Serial", "BaudRate", 0x0001},
};

// The last entry of kRows has its group in capitals and its object in small letters, and still has
// to reach the baud rate row. The misses after the loop fix what callers get for unknown names.
TEST(ConfigTables, LookupsFindRowsInAnyCase) {
  for (const MappingCase& c : kRows) {
    SCOPED_TRACE(c.object);
    EXPECT_STREQ(KovadiConfigMappingObjectClass(c.group, c.object), c.className);
    EXPECT_STREQ(KovadiConfigMappingProperty(c.group, c.object), c.property);
    EXPECT_EQ(KovadiConfigMappingMask(c.group, c.object), c.mask);
  }
  // A miss looks different for each kind of answer: 0xffff for a mask, null for a string, 0 for
  // flags. A missing mask has all 16 bits set, so a caller that only tests a bit would take it for
  // a match and has to compare the whole value first.
  EXPECT_EQ(KovadiConfigMappingMask("cfgSerial", "cfgNoSuch"), 0xffffu);
  EXPECT_EQ(KovadiConfigMappingObjectClass("cfgNoSuch", "cfgSerialBaudRate"), nullptr);
  EXPECT_EQ(KovadiConfigGroupControllerMask("cfgNoSuch"), 0xffffu);
  EXPECT_EQ(KovadiConfigGroupFlags("cfgNoSuch"), 0u);
}

TEST(ConfigTables, GroupLookupsAndExactOnes) {
  // Two numbers share the flags word: 0x0fff in the upper 16 bits and 16 in the lower, together
  // 0x0fff0010.
  EXPECT_EQ(KovadiConfigGroupFlags("CFGUSERADMIN"), (0x0fffu << 16) | 16);
  EXPECT_EQ(KovadiConfigGroupControllerMask("cfgLogging"), 0x8003u);
  EXPECT_STREQ(KovadiConfigGroupIndexObject("cfgipmipet"), "EventIndex");
  EXPECT_STREQ(KovadiConfigGroupIndexProperty("cfgIpmiPef"), "FilterIndex");
  EXPECT_STREQ(KovadiConfigGroupEmptyValue("cfgIpmiPet"), "0.0.0.0");
  EXPECT_STREQ(KovadiConfigGroupEmptyValue("cfgUserAdmin"), "");
  // cfgSerial is a known group without an index object, so null here does not mean that the group
  // is unknown.
  EXPECT_EQ(KovadiConfigGroupIndexObject("cfgSerial"), nullptr);
  // Exact spelling only.
  EXPECT_STREQ(KovadiConfigMappingClass("cfgUserAdmin"), "OEM_VORN_User");
  EXPECT_EQ(KovadiConfigMappingClass("cfguseradmin"), nullptr);
  // The reverse lookup goes from group and property back to the object. The two misses after it
  // change the case of one argument at a time, which shows that both are compared exactly.
  EXPECT_STREQ(KovadiConfigMappingObject("cfgUserAdmin", "UserID"), "cfgUserAdminIndex");
  EXPECT_EQ(KovadiConfigMappingObject("cfgUserAdmin", "userid"), nullptr);
  EXPECT_EQ(KovadiConfigMappingObject("cfgUSERADMIN", "UserID"), nullptr);
}

using config_test::ConfigTest;
using config_test::Env;

// Env::modular changes between calls without KovadiConfigResetRules, so these rules have to follow
// the controller kind as it stands at the time of the call.
TEST_F(ConfigTest, RulesFollowTheControllerKind) {
  struct Case {
    bool modular;
    const char* group;
    bool kind;
  };
  for (const Case& c : {Case{false, "cfgNetTuning", true}, Case{true, "cfgNetTuning", false},
                        Case{true, "cfgSerial", true}, Case{true, "cfgLogging", true},
                        Case{false, "cfgLogging", true}}) {
    Env::modular = c.modular;
    EXPECT_EQ(KovadiConfigGroupKindAllowed(c.group), c.kind) << c.group << " modular " << c.modular;
  }
  // The last loop case happens to leave this false already; setting it again keeps the checks
  // below independent of the order of the cases.
  Env::modular = false;
  EXPECT_TRUE(KovadiConfigObjectKindAllowed("cfgSerial", 0x0001, false));
  EXPECT_FALSE(KovadiConfigObjectKindAllowed("cfgServerPower", 0x0002, false));
  EXPECT_TRUE(KovadiConfigListingAllowed(0x0fff));
  EXPECT_FALSE(KovadiConfigListingAllowed(0x1000));
  EXPECT_FALSE(KovadiConfigListingAllowed(0x0002));
  Env::modular = true;
  EXPECT_FALSE(KovadiConfigObjectKindAllowed("cfgSerial", 0x0001, false));
  EXPECT_TRUE(KovadiConfigObjectKindAllowed("cfgQelVirtual", 0x1000, false));
  // Group, mask and controller are the same in this check and the next; only the last argument
  // differs. True admits an object that its mask alone would shut out on a modular controller.
  EXPECT_TRUE(KovadiConfigObjectKindAllowed("cfgLogging", 0x0001, true));
  EXPECT_FALSE(KovadiConfigObjectKindAllowed("cfgLogging", 0x0001, false));
  EXPECT_TRUE(KovadiConfigListingAllowed(0x0002));
  EXPECT_FALSE(KovadiConfigListingAllowed(0x0001));
}

TEST_F(ConfigTest, MiddlewareAddinAndIndexRules) {
  EXPECT_FALSE(KovadiConfigGroupMiddlewareAllowed("cfgLogging"));
  EXPECT_TRUE(KovadiConfigGroupMiddlewareAllowed("cfgSerial"));
  // Changes to the middleware and addin settings are followed by KovadiConfigResetRules before the
  // next question. Keep that order in new cases, as the rules have been asked before the change.
  Env::middleware = true;
  KovadiConfigResetRules();
  EXPECT_TRUE(KovadiConfigGroupMiddlewareAllowed("CFGLOGGING"));
  Env::addin = false;
  KovadiConfigResetRules();
  EXPECT_FALSE(KovadiConfigGroupAddinAllowed("cfgqelvirtual"));
  EXPECT_TRUE(KovadiConfigGroupAddinAllowed("cfgSerial"));
  EXPECT_EQ(KovadiConfigMaxIndex("cfgIpmiPef"), 22);
  // The limit for the same group drops from 22 to 15 with this setting, and no reset is needed in
  // between.
  Env::specific = 1;
  EXPECT_EQ(KovadiConfigMaxIndex("cfgIpmiPef"), 15);
  EXPECT_EQ(KovadiConfigMaxIndex("cfgUserDomain"), 40);
  // An index above 0 is appended as the group's index property, giving UserID=3, while index 0
  // leaves the bare class. The class is taken from the argument: cfgSerial is paired here with the
  // SSH class.
  EXPECT_EQ(KovadiConfigObjectPath("cfgUserAdmin", "OEM_VORN_User", 3), "OEM_VORN_User.UserID=3");
  EXPECT_EQ(KovadiConfigObjectPath("cfgSerial", "OEM_VORN_SSH", 0), "OEM_VORN_SSH");
}

}  // namespace
