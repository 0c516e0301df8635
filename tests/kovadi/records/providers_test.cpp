// The controller, host and service classes through the object model, over
// the real controller-access layer and the stand-in: validation, privileges,
// method inputs and buffers, and the kind-dependent class tables.
#include <cstring>
#include <string>

#include "model_fixture.h"
#include "objmodel/classes/class_tables.h"
#include "objmodel/providers/qel_provider.h"

namespace {

class ClassTest : public ModelTest {
 protected:
  ObjMgrStatus Invoke(const char* path, const char* method, const char* input, uint32_t length = 300,
                      std::string* output = nullptr, uint32_t* methodStatus = nullptr) {
    std::string in = input ? input : "";
    std::string out(length + 1, '\0');
    uint32_t ms = 0;
    const ObjMgrStatus status =
        ObjMgrInvokeMethod(session_, path, method, input ? in.data() : nullptr, length, out.data(), &ms);
    if (output) *output = out.c_str();
    if (methodStatus) *methodStatus = ms;
    return status;
  }
};

TEST_F(ClassTest, SerialEscapeKeyAndIdleTimeoutValidation) {
  struct Case {
    const char* property;
    const char* value;
    ObjMgrStatus expected;
  } cases[] = {
      {"EscapeKey", "^]", 0}, {"EscapeKey", "^a", 0},   {"EscapeKey", "^_", 0}, {"EscapeKey", "^-", 4},
      {"EscapeKey", "^1", 4}, {"EscapeKey", "~.", 4},   {"EscapeKey", "^ab", 4}, {"EscapeKey", "", 4},
      {"EscapeKey", "<CR>~.", 4}, {"IdleTimeout", "30", 4}, {"IdleTimeout", "0", 0}, {"IdleTimeout", "60", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ObjMgrValidateProperty("OEM_VORN_Serial", c.property, c.value), c.expected) << c.value;
}

TEST_F(ClassTest, ReadOnlyAndRangeRefusals) {
  struct Case {
    const char* path;
    const char* property;
    const char* value;
    ObjMgrStatus expected;
  } cases[] = {
      {"OEM_VORN_SSH", "ActiveSessions", "1", 7},
      {"OEM_VORN_Telnet", "ActiveSessions", "1", 7},
      {"OEM_VORN_Webserver", "ActiveSessions", "1", 7},
      {"OEM_VORN_ConsoleRedirection", "ActiveSessions", "1", 7},
      {"OEM_VORN_QEL", "QelType", "8", 4},
      {"OEM_VORN_QEL", "QelType", "5", 7},
      {"OEM_VORN_QEL", "TimezoneOffset", "781", 4},
      {"OEM_VORN_QEL", "DaylightOffset", "61", 4},
      {"OEM_VORN_BMC", "MaxSessions", "5", 4},
      {"OEM_VORN_BMC", "MaxSessions", "3", 7},
      {"OEM_VORN_ConsoleRedirection", "KMPortNumber", "1023", 4},
      {"OEM_VORN_ConsoleRedirection", "AccessPrivilege", "3", 4},
      {"OEM_VORN_Webserver", "IdleTimeout", "0", 4},
      {"OEM_VORN_SMCLP", "IdleTimeout", "5", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ObjMgrSetProperty(session_, c.path, c.property, c.value), c.expected) << c.path << " " << c.property;
}

TEST_F(ClassTest, GettersThroughTheProviders) {
  ObjMgrStatus status = 0;
  EXPECT_EQ(Get("OEM_VORN_Serial", "MaxSessions", &status), "");
  EXPECT_EQ(status, 1u);
  EXPECT_EQ(Get("OEM_VORN_SMCLP", "IdleTimeout", &status), "");
  EXPECT_EQ(status, 0u);
  EXPECT_EQ(Get("OEM_VORN_Webserver", "HttpsPortNumber", &status), "443");
  EXPECT_EQ(Get("OEM_VORN_LocalConfig", "local_cfg_disable", &status), "0");
  EXPECT_EQ(Get("OEM_VORN_QEL", "HardwareVersion", &status), "A00");
  EXPECT_EQ(Get("OEM_VORN_QEL", "Description", &status, 256), "");
  EXPECT_EQ(status, 1u);  // the getter needs more than 256 bytes
  EXPECT_EQ(Get("OEM_VORN_QEL", "Description", &status, 257), "Simulated Qel controller");
  EXPECT_EQ(status, 0u);
  EXPECT_EQ(Get("OEM_VORN_System", "HostName", &status), "");
  EXPECT_EQ(status, 1u);  // the getter needs more than 256 bytes
  EXPECT_EQ(Get("OEM_VORN_System", "HostName", &status, 257), "standin-host.example");
  EXPECT_EQ(Get("OEM_VORN_System", "PowerStatus", &status, 32), "ON");
  EXPECT_EQ(Get("OEM_VORN_SSH", "NoSuch", &status), "");
  EXPECT_EQ(status, 6u);
}

TEST_F(ClassTest, MethodPrivileges) {
  uint32_t methodStatus = 0;
  Privileges(0x7F);
  EXPECT_EQ(Invoke("OEM_VORN_QEL", "TestTrap", "Index=1"), 2u);
  Privileges(0x80);
  EXPECT_EQ(Invoke("OEM_VORN_QEL", "TestTrap", "Index=1", 300, nullptr, &methodStatus), 0u);
  EXPECT_EQ(methodStatus, 0u);  // the controller was asked for the alert
  EXPECT_EQ(Invoke("OEM_VORN_QEL", "TestTrap", nullptr), 7u);
  // An index beyond a byte names no alert (it is not cut to 1).
  EXPECT_EQ(Invoke("OEM_VORN_QEL", "TestEmail", "Index=257"), 4u);
  Privileges(0xFF);
  EXPECT_EQ(Invoke("OEM_VORN_QEL", "CloseSsn", "All=1"), 2u);
  Privileges(0x1FF);
  EXPECT_EQ(Invoke("OEM_VORN_QEL", "CloseSsn", nullptr), 4u);
  EXPECT_EQ(Invoke("OEM_VORN_QEL", "CloseSsn", "Nothing=1"), 4u);
  Privileges(0x4);
  EXPECT_EQ(Invoke("OEM_VORN_QEL", "ResetConfiguration", nullptr), 0u);
  EXPECT_EQ(Invoke("OEM_VORN_QEL", "Reset", nullptr), 2u);
  EXPECT_EQ(Invoke("OEM_VORN_QEL", "NoSuchMethod", nullptr), 7u);
}

TEST_F(ClassTest, MethodInputsAndBuffers) {
  std::string out;
  EXPECT_EQ(Invoke("OEM_VORN_QEL", "GetFirmwareUpdateStatus", nullptr, 255), 7u);
  EXPECT_EQ(Invoke("OEM_VORN_QEL", "GetFirmwareUpdateStatus", nullptr, 256, &out), 0u);
  EXPECT_EQ(out, "Status=7,PercentComplete=0");  // no update in progress
  EXPECT_EQ(Invoke("OEM_VORN_QEL", "GetQelTime", nullptr, 254), 7u);
  EXPECT_EQ(Invoke("OEM_VORN_QEL", "GetQelTime", "Format=UTC", 255, &out), 0u);
  EXPECT_EQ(out, "Thu Jan  1 00:00:00 2026");
  EXPECT_EQ(Invoke("OEM_VORN_QEL", "GetQelTime", "Format=local", 255, &out), 7u);
  EXPECT_EQ(out, "Thu Jan  1 00:00:00 2026");
  // The serial-over-LAN class answers the controller's methods.
  EXPECT_EQ(Invoke("OEM_VORN_SOL", "GetQelTime", "Format=YYYYMMDDHHMMSS", 255, &out), 0u);
  EXPECT_EQ(out, "20260101000000.000000");
  // Addresses of the caller's buffers: none or zero is refused.
  EXPECT_EQ(Invoke("OEM_VORN_QEL", "GetSessionInfo", "SessionArray=0,NumSessions=4"), 4u);
  EXPECT_EQ(Invoke("OEM_VORN_QEL", "GetSessionInfo", "NumSessions=4"), 4u);
  EXPECT_EQ(Invoke("OEM_VORN_QEL", "GetCoredump", "Buffer=abc,Length=10"), 4u);
  EXPECT_EQ(Invoke("OEM_VORN_QEL", "DeleteCoredump", "x=1"), 4u);
  EXPECT_EQ(Invoke("OEM_VORN_QEL", "CancelFirmwareUpdate", "ReasonCode=x"), 4u);
  // TFTP update without a stored server address.
  EXPECT_EQ(Invoke("OEM_VORN_QEL", "UpdateFirmwareFromTFTP", "SourcePath=/fw.bin"), 4u);
}

TEST_F(ClassTest, HostMethods) {
  uint32_t methodStatus = 7;
  Privileges(0x0F);
  EXPECT_EQ(Invoke("OEM_VORN_System", "Reset", nullptr), 2u);
  Privileges(0x10);
  EXPECT_EQ(Invoke("OEM_VORN_System", "Reset", "x", 300, nullptr, &methodStatus), 0u);
  EXPECT_EQ(methodStatus, 0u);
  EXPECT_EQ(Invoke("OEM_VORN_System", "Reset", "PowerCycle=1"), 0u);
  EXPECT_EQ(Invoke("OEM_VORN_System", "Stop", nullptr), 0u);
  // A refused power action is a failed request.
  Fault("00/02 1 cc 0xd5");
  EXPECT_EQ(Invoke("OEM_VORN_System", "Start", nullptr), 1u);
  EXPECT_EQ(Invoke("OEM_VORN_System", "Halt", nullptr), 7u);
  std::string journal;
  qelsim::ReadTextFile(qelsim::StatePath("journal"), &journal);
  EXPECT_EQ(journal, "chassis power-cycle\nchassis power-down\n");
}

TEST_F(ClassTest, ControllerActionsThroughTheProvider) {
  uint32_t methodStatus = 7;
  std::string out;
  auto journal = [] {
    std::string text;
    qelsim::ReadTextFile(qelsim::StatePath("journal"), &text);
    return text;
  };
  EXPECT_EQ(Invoke("OEM_VORN_QEL", "Reset", nullptr, 300, nullptr, &methodStatus), 0u);
  EXPECT_EQ(methodStatus, 0u);
  EXPECT_EQ(Invoke("OEM_VORN_QEL", "ResetConfiguration", nullptr, 300, nullptr, &methodStatus), 0u);
  EXPECT_EQ(Invoke("OEM_VORN_QEL", "TestEmail", "Index=2", 300, nullptr, &methodStatus), 0u);
  EXPECT_EQ(methodStatus, 0u);
  EXPECT_EQ(Invoke("OEM_VORN_QEL", "CloseSsn", "SessionID=2", 300, nullptr, &methodStatus), 0u);
  EXPECT_EQ(methodStatus, 0u);
  EXPECT_EQ(journal(), "action hard-reset index 0\naction config-reset index 0\naction test-email index 2\n"
                       "session-close id 2\n");
  // The session list through the caller's array, its address as text.
  std::vector<char> sessions(32 * 246);
  const std::string input = "SessionArray=" + std::to_string(reinterpret_cast<uintptr_t>(sessions.data())) +
                            ",NumSessions=32,UserName=*";
  EXPECT_EQ(Invoke("OEM_VORN_QEL", "GetSessionInfo", input.c_str(), 300, &out, &methodStatus), 0u);
  EXPECT_EQ(out, "NumSessions=1");
  EXPECT_STREQ(sessions.data(), "root");
  std::vector<char> dump(65536);
  const std::string coredump =
      "Buffer=" + std::to_string(reinterpret_cast<uintptr_t>(dump.data())) + ",Length=65536";
  EXPECT_EQ(Invoke("OEM_VORN_QEL", "GetCoredump", coredump.c_str(), 300, nullptr, &methodStatus), 0u);
  EXPECT_EQ(methodStatus, 0u);
  EXPECT_STREQ(dump.data(), "core: stand-in controller core dump\n");
  // A refused action is never reported as done.
  qelsim::StorePut("actions.refuse", std::vector<uint8_t>{0xD5});
  EXPECT_EQ(Invoke("OEM_VORN_QEL", "Reset", nullptr, 300, nullptr, &methodStatus), 0u);
  EXPECT_EQ(methodStatus, 11u);
  EXPECT_EQ(Invoke("OEM_VORN_QEL", "ResetConfiguration", nullptr, 300, nullptr, &methodStatus), 0u);
  EXPECT_EQ(methodStatus, 11u);
  EXPECT_EQ(Invoke("OEM_VORN_QEL", "CloseSsn", "SessionID=9", 300, nullptr, &methodStatus), 0u);
  EXPECT_EQ(methodStatus, 0xCCu);  // no such session: the controller's answer
}

TEST_F(ClassTest, ConsoleMethodsOnEveryBaseInvokeClass) {
  qelsim::StorePut("extcfg.30.0", std::vector<uint8_t>{0, 0});
  uint32_t methodStatus = 9;
  for (const char* path : {"OEM_VORN_Telnet", "OEM_VORN_ConsoleRedirection", "OEM_VORN_SMCLP"}) {
    EXPECT_EQ(Invoke(path, "Post_vKVM_disable", "1", 300, nullptr, &methodStatus), 0u) << path;
    EXPECT_EQ(methodStatus, 0u) << path;
  }
  ObjMgrStatus status = 0;
  EXPECT_EQ(Get("OEM_VORN_ConsoleRedirection", "Post_Disable", &status), "1");
  EXPECT_EQ(Get("OEM_VORN_ConsoleRedirection", "Local_disable", &status), "0");
}

TEST(ClassTables, TelnetAndSshIdleDefaultsFollowTheKind) {
  auto idle = [](const ClassPropertyEntry* table) {
    for (; table->name != nullptr; ++table)
      if (std::strcmp(table->name, "IdleTimeout") == 0) return std::string(table->defaultValue);
    return std::string("missing");
  };
  const uint16_t saved = ovlekPresent;
  ovlekPresent = kQelKindModular;
  EXPECT_EQ(idle(OemTelnetClassPropertyTable()), "0");
  EXPECT_EQ(idle(OemSshClassPropertyTable()), "60");
  ovlekPresent = kQelKindMonolithic;
  EXPECT_EQ(idle(OemTelnetClassPropertyTable()), "1800");
  EXPECT_EQ(idle(OemSshClassPropertyTable()), "1800");
  ovlekPresent = saved;
}

}  // namespace

// The calendar text of the controller clock, past 2038 on every word size.
TEST(QelCalendar, TextOfEveryClockValue) {
  struct Row {
    uint32_t seconds;
    const char* text;
  };
  static constexpr Row kRows[] = {
      {0u, "Thu Jan  1 00:00:00 1970"},          {951782400u, "Tue Feb 29 00:00:00 2000"},
      {2147483647u, "Tue Jan 19 03:14:07 2038"}, {2147483648u, "Tue Jan 19 03:14:08 2038"},
      {4107456000u, "Sun Feb 28 00:00:00 2100"}, {4107542400u, "Mon Mar  1 00:00:00 2100"},
      {4294967295u, "Sun Feb  7 06:28:15 2106"},
  };
  for (const Row& row : kRows) {
    char text[64];
    ASSERT_TRUE(MeQelCalendarText(row.seconds, text, sizeof text)) << row.seconds;
    EXPECT_STREQ(text, row.text) << row.seconds;
  }
  char small[24];
  EXPECT_FALSE(MeQelCalendarText(0u, small, sizeof small));
}

namespace {

// A read the controller refuses as one it does not implement is a property
// this interface does not serve (7); any other refusal is a failure.
TEST_F(ClassTest, RefusalsOfWhatTheControllerLacksAreNotSupported) {
  struct Case {
    const char* path;
    const char* property;
    const char* fault;
    ObjMgrStatus status;
  };
  static constexpr const char* kLanParam = "ZQHIPMGetLANConfigurationParameter 1 cc ";
  static constexpr const char* kExtCfg = "ZQHIPMGetQELExtendedConfigParameter 1 cc ";
  const std::vector<Case> cases = {
      // A configuration parameter: invalid command, parameter not
      // supported and invalid data field; the codes beside them fail.
      {"OEM_VORN_NIC", "IpAddress", "0xc1", 7}, {"OEM_VORN_NIC", "IpAddress", "0x80", 7},
      {"OEM_VORN_NIC", "IpAddress", "0xcc", 7}, {"OEM_VORN_NIC", "IpAddress", "0x81", 1},
      {"OEM_VORN_NIC", "IpAddress", "0x7f", 1}, {"OEM_VORN_NIC", "IpAddress", "0xcb", 1},
      {"OEM_VORN_NIC", "IpAddress", "0xcd", 1}, {"OEM_VORN_NIC", "IpAddress", "0xc0", 1},
      {"OEM_VORN_NIC", "IpAddress", "0xc2", 1},
      // Any other request: invalid command alone.
      {"OEM_VORN_SSH", "PortNumber", "0xc1", 7}, {"OEM_VORN_SSH", "PortNumber", "0x80", 1},
      {"OEM_VORN_SSH", "PortNumber", "0xcc", 1}, {"OEM_VORN_SSH", "PortNumber", "0xc2", 1},
      // The indexed providers: a failed getter is no value.
      {"OEM_VORN_Alert.AlertID=2", "EmailAddress", "0xc1", 7},
      {"OEM_VORN_Alert.AlertID=2", "EmailAddress", "0xc0", 1},
  };
  for (const Case& c : cases) {
    const std::string rule = std::string(std::strncmp(c.path, "OEM_VORN_NIC", 12) == 0 ? kLanParam : kExtCfg) + c.fault;
    Fault(rule);
    ObjMgrStatus status = 99;
    const std::string value = Get(c.path, c.property, &status);
    EXPECT_EQ(status, c.status) << rule << " " << c.path << " " << c.property;
    if (c.status != 0) {
      EXPECT_EQ(value, "") << rule;
    }
    qelsim::StateRemove("faults");
  }
  // Raw requests: the boot options are configuration parameters, the
  // controller's own LOM status request is not.
  const std::vector<Case> raw = {
      {"OEM_VORN_ServerInfo", "ServerBootOnce", "00/09 1 cc 0xcc", 7},
      {"OEM_VORN_ServerInfo", "ServerBootOnce", "00/09 1 cc 0x80", 7},
      {"OEM_VORN_ServerInfo", "ServerBootOnce", "00/09 1 cc 0xc9", 1},
      {"OEM_VORN_NIC", "ActiveLOM", "30/c1 1 cc 0xc1", 7},
      {"OEM_VORN_NIC", "ActiveLOM", "30/c1 1 cc 0xcc", 1},
      // The boot device's SD-card question: the card's own codes (below
      // 0x80) and a controller without the card's requests leave the boot
      // flags to answer; any other refusal fails.
      {"OEM_VORN_ServerInfo", "ServerBootDevice", "30/a4/15 1 cc 0x7e", 0},
      {"OEM_VORN_ServerInfo", "ServerBootDevice", "30/a4/15 1 cc 0x80", 1},
      {"OEM_VORN_ServerInfo", "ServerBootDevice", "30/a4/15 1 cc 0xc1", 0},
      {"OEM_VORN_ServerInfo", "ServerBootDevice", "30/a4/15 1 cc 0xff", 1},
  };
  for (const Case& c : raw) {
    Fault(c.fault);
    ObjMgrStatus status = 99;
    Get(c.path, c.property, &status);
    EXPECT_EQ(status, c.status) << c.fault;
    qelsim::StateRemove("faults");
  }
}

// Each read is judged by its own requests: a refusal of an earlier read does
// not make a later failure without a request "not supported".
TEST_F(ClassTest, EarlierRefusalDoesNotMarkALaterFailure) {
  ObjMgrStatus status = 99;
  EXPECT_EQ(Get("OEM_VORN_QEL", "Description", &status, 257), "Simulated Qel controller");
  Fault("ZQHIPMGetQELExtendedConfigParameter 1 cc 0xc1");
  Get("OEM_VORN_SSH", "PortNumber", &status);
  ASSERT_EQ(status, 7u);
  // The controller information is cached: too small a buffer fails at once.
  EXPECT_EQ(Get("OEM_VORN_QEL", "Description", &status, 256), "");
  EXPECT_EQ(status, 1u);
}

}  // namespace
