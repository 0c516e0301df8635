// Firmware command-line properties: the lines each row sends, the quoting
// rules, the reply handling and the device-group retry.
#include "property/fwcli.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "access/identity.h"
#include "fake_access.h"

namespace {

// Compares names exactly and stops at the row with a null name, so a table without that end row
// must not be passed. Returns null when no row matches.
const IndexedPropertyTableEntry* Row(const IndexedPropertyTableEntry* table, const char* name) {
  for (; table->name != nullptr; ++table)
    if (std::strcmp(table->name, name) == 0) return table;
  return nullptr;
}

// One setter call: index and value go in, reply is what the scripted middleware answers, and sent
// is the whole command line expected.
struct SetCase {
  const IndexedPropertyTableEntry* table;
  const char* property;
  uint8_t index;
  const char* value;
  const char* reply;
  int result;
  const char* sent;  // "" when nothing is sent
};

TEST_F(SyscoreTest, SettersSendTheirLines) {
  ASSERT_EQ(SyscoreInit(), 0u);
  // Empty values differ by row: the KMS address sends "" to the controller, while the CSR common
  // name reports success and sends nothing. A value containing a quote is refused with 2, since it
  // would end the quoted argument early and let the rest pass as further options. Any reply
  // without the error word counts as success, even "whatever".
  const SetCase cases[] = {
      {oemKMSProfileTable, "KmsProfileTimeout", 2, "30", "ok\r\n", 0,
       "kovadi config -g cfgKMSProfile -i 2 -o cfgKMSProfileTimeout \"30\""},
      {oemKMSProfileTable, "KmsProfileIPAddress", 1, "", "ok\r\n", 0,
       "kovadi config -g cfgKMSProfile -i 1 -o cfgKMSProfileIPAddress \"\""},
      {oemKMSProfileTable, "KmsProfileDevGroup", 1, "g1", "x ERROR: no\r\n", 2,
       "kovadi config -g cfgKMSProfile -i 1 -o cfgKMSProfileDeviceGroup \"g1\""},
      {oemCsrDataPropertyTable, "cfgQelSecCsrCommonName", 1, "", "ok\r\n", 0, ""},
      {oemCsrDataPropertyTable, "cfgQelSecCsrOrgName", 2, "Acme Inc", "whatever\r\n", 0,
       "kovadi config -g cfgQelSecurityData -i 2 -o cfgQelSecCsrOrganizationName \"Acme Inc\""},
      {oemCsrDataPropertyTable, "cfgQelSecCsrEmail", 1, "a\" -o x \"b", "ok\r\n", 2, ""},
      {oemCsrDataPropertyTable, "cfgQelSecCsrKeySize", 44, "2048", "ok\r\n", 0,
       "kovadi config -g cfgQelSecurityData -i 44 -o cfgQelSecCsrKeySize \"2048\""},
  };
  for (const SetCase& c : cases) {
    SCOPED_TRACE(c.property);
    // Cleared for each row, so the size check below counts just this row's commands.
    ScriptedAccess::commands.clear();
    ScriptedAccess::reply = c.reply;
    const IndexedPropertyTableEntry* row = Row(c.table, c.property);
    // The row is dereferenced next, so a misspelt name has to end the test here.
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row->setter, nullptr);
    EXPECT_EQ(row->setter(c.index, c.value), c.result);
    if (c.sent[0] == '\0') {
      EXPECT_TRUE(ScriptedAccess::commands.empty());
    } else {
      ASSERT_EQ(ScriptedAccess::commands.size(), 1u);
      EXPECT_EQ(ScriptedAccess::commands[0], c.sent);
    }
  }
  // The event-log options go unquoted; a failed pass-through gives 11.
  EXPECT_EQ(oemSELLoggingPropertyTable[1].setter("1"), 0);
  // These rows take no index, so the line has no -i part.
  EXPECT_EQ(ScriptedAccess::lastCommand, "kovadi config -g cfgLogging -o cfgLoggingSELCircularLogging 1");
  ScriptedAccess::commandStatus = 11;
  // The reply is still the "ok" of the last case, so 11 can only come from the command status.
  EXPECT_EQ(oemSELLoggingPropertyTable[0].setter("0"), 11);
  // A value too long for the 512-byte line is refused before it is sent.
  ScriptedAccess::commandStatus = 0;
  ScriptedAccess::commands.clear();
  // 600 characters exceed the 512-byte line on their own, before the group and object names are
  // added.
  const std::string huge(600, 'a');
  EXPECT_EQ(Row(oemKMSProfileTable, "KmsProfileIPAddress")->setter(1, huge.c_str()), 2);
  EXPECT_TRUE(ScriptedAccess::commands.empty());
}

// Getters share one path: send a getconfig line, reject a failed status or an error text, drop the
// line ending, then copy the value if it fits.
TEST_F(SyscoreTest, GettersReadTheReply) {
  ASSERT_EQ(SyscoreInit(), 0u);
  char buffer[16];
  ScriptedAccess::reply = "1\r\n";
  EXPECT_EQ(SELLoggingGetEventFilter(buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "1");
  EXPECT_EQ(ScriptedAccess::lastCommand, "kovadi getconfig -g cfgLogging -o cfgLoggingSELOEMEventFilterEnable");
  // The property name and the object name sent may differ: cfgQelSecCsrLocality is asked for as
  // cfgQelSecCsrLocalityName.
  EXPECT_EQ(Row(oemCsrDataPropertyTable, "cfgQelSecCsrLocality")->getter(2, buffer, sizeof buffer), 0);
  EXPECT_EQ(ScriptedAccess::lastCommand,
            "kovadi getconfig -g cfgQelSecurityData -i 2 -o cfgQelSecCsrLocalityName");
  // An error text of the middleware is no value.
  ScriptedAccess::reply = "ERROR: Invalid group\r\n";
  // A known text in the buffer shows that neither refusal below writes to it.
  std::strcpy(buffer, "keep");
  EXPECT_EQ(SELLoggingGetCircularLogging(buffer, sizeof buffer), 2);
  EXPECT_STREQ(buffer, "keep");
  // A value longer than the caller's buffer is refused.
  ScriptedAccess::reply = std::string(40, 'v') + "\r\n";
  // Forty characters plus a terminator do not fit in 16 bytes.
  EXPECT_EQ(SELLoggingGetCircularLogging(buffer, sizeof buffer), 2);
  EXPECT_STREQ(buffer, "keep");
  // Index rows answer without a command.
  ScriptedAccess::commands.clear();
  // The index rows write the number they were given, so they work even if the controller cannot be
  // reached.
  EXPECT_EQ(CsrDataGetIndex(2, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "2");
  EXPECT_EQ(KMSProfileGetIndex(1, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "1");
  EXPECT_TRUE(ScriptedAccess::commands.empty());
  ScriptedAccess::commandStatus = 11;
  // The 40-character reply is still set and would give 2 on its own, so 11 shows that the command
  // status is tested before the text.
  EXPECT_EQ(SELLoggingGetEventFilter(buffer, sizeof buffer), 11);
}

TEST_F(SyscoreTest, DeviceGroupRetriesUnderTheKindsName) {
  ASSERT_EQ(SyscoreInit(), 0u);
  char buffer[32];
  // The first reply says the object name is unknown, which triggers a second command under another
  // name. The second reply supplies the value.
  ScriptedAccess::replies = {"ERROR: Invalid object name specified.\r\n", "grp_a\r\n"};
  EXPECT_EQ(KMSProfileGetDevGroup(2, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "grp_a");
  ASSERT_EQ(ScriptedAccess::commands.size(), 2u);
  EXPECT_EQ(ScriptedAccess::commands[0], "kovadi getconfig -g cfgKMSProfile -i 2 -o cfgKMSProfileDeviceGroup");
  // The second name depends on the controller type: type 1 uses cfgDevGroup, others the longer
  // name. Asking getQelType here keeps the test valid for whichever type is reported.
  const std::string second = getQelType() == 1 ? "cfgDevGroup" : "cfgKMSProfileDevGroup";
  EXPECT_EQ(ScriptedAccess::commands[1], "kovadi getconfig -g cfgKMSProfile -i 2 -o " + second);
  // A reply that names no invalid object is taken as it is.
  ScriptedAccess::commands.clear();
  ScriptedAccess::reply = "grp_b\r\n";
  // The queue was used up by the two commands above, so this one gets reply and needs no retry.
  EXPECT_EQ(KMSProfileGetDevGroup(1, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "grp_b");
  EXPECT_EQ(ScriptedAccess::commands.size(), 1u);
}

}  // namespace
