/*
 * Runs the generic provider operations over a small table of scripted getters and setters, then
 * checks port and timeout values before they would be stored. The fixture ties the table, the base
 * operations and an access context to one provider object, and the tests change the context's
 * privileges between calls. Getters and setters return fixed statuses, which shows how
 * property-layer codes become object-model codes, while g_stored shows which value arrived. The
 * port tests install their own global port table and must remove it again; a separate test pins
 * the real table row by row.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "objmodel/instance.h"
#include "objmodel/providers/provider_base.h"
#include "property/consred.h"
#include "property/service_ports.h"

namespace {

// Keeps its value from test to test, so a check on it has to follow a write in the same test.
std::string g_stored;
// snprintf is negative only on an encoding error, so the comparison gives 0, the success status,
// even when the text is cut.
int GetFixed(char* buffer, uint16_t length) { return std::snprintf(buffer, length, "v1") < 0; }
int GetFails(char*, uint16_t) { return 11; }
int SetStore(const char* value) {
  g_stored = value;
  return 0;
}
int SetFails(const char*) { return 2; }
int SetNoCard(const char*) { return 26; }

// The order matters. Enabled stands before IPv4Enabled, whose name contains it, and WriteOnly
// stands after rows that can be read. A null function marks a direction the property lacks, and
// the row of nulls ends the table.
const PropertyTableEntry kTable[] = {
    {"Enabled", GetFixed, SetStore},     {"IPv4Enabled", GetFixed, SetStore}, {"ReadOnly", GetFixed, nullptr},
    {"WriteOnly", nullptr, SetStore},    {"Broken", GetFails, SetFails},      {"KeyEnabled", GetFixed, SetNoCard},
    {"Other", GetFixed, SetNoCard},      {nullptr, nullptr, nullptr},
};

class ProviderTest : public ::testing::Test {
 protected:
  ProviderTest() {
    std::snprintf(provider.className, sizeof provider.className, "OEM_VORN_Test");
    provider.propertyTable = kTable;
    provider.flags = kProviderFlags;
    provider.ops = kMeBaseOps;
    // Holds a pointer to the fixture's member, so a change to auth.privileges takes effect at the
    // next call.
    provider.authContext = &auth;
  }
  ObjMgrStatus Get(const char* property) {
    char buf[32] = {};
    return MeGetProperty(&provider, "OEM_VORN_Test", property, sizeof buf, buf);
  }
  ObjMgrStatus Set(const char* property, const char* value = "1") {
    return MeSetProperty(&provider, "OEM_VORN_Test", property, value);
  }
  AuthContext auth{0xFFFFFFFF, 0, 1};
  ProviderObject provider{};
};

TEST_F(ProviderTest, PropertyRows) {
  EXPECT_EQ(Get("Enabled"), OBJMGR_OK);
  // An unknown name is reported differently by direction: no such property on a read, plain
  // failure on a write.
  EXPECT_EQ(Get("Missing"), OBJMGR_NO_SUCH_PROPERTY);
  EXPECT_EQ(Set("Missing"), OBJMGR_FAILED);
  EXPECT_EQ(Get("WriteOnly"), OBJMGR_NOT_SUPPORTED);
  EXPECT_EQ(Set("ReadOnly"), OBJMGR_NOT_SUPPORTED);
  // The getter's 11 and the setter's 2 both become the general failure, so the caller does not see
  // the original code.
  EXPECT_EQ(Get("Broken"), OBJMGR_FAILED);
  EXPECT_EQ(Set("Broken"), OBJMGR_FAILED);
  EXPECT_EQ(Set("KeyEnabled"), OBJMGR_NO_STORAGE_CARD);
  EXPECT_EQ(Set("Other"), OBJMGR_FAILED);  // only KeyEnabled passes 26 through
  ASSERT_EQ(Set("Enabled", "0"), OBJMGR_OK);
  EXPECT_EQ(g_stored, "0");
  char buf[8];
  // A length of zero leaves no room even for a terminator and is refused as a bad parameter,
  // whereas a missing provider is a general failure.
  EXPECT_EQ(MeGetProperty(&provider, "p", "Enabled", 0, buf), OBJMGR_BAD_PARAMETER);
  EXPECT_EQ(MeGetProperty(nullptr, "p", "Enabled", 8, buf), OBJMGR_FAILED);
}

TEST_F(ProviderTest, PrivilegesGuardEveryOperation) {
  // Bit 0x1 allows get and enumerate; bit 0x2 allows set, create and delete. Create and enumerate
  // are not supported even with the right bit, so the change from access denied to not supported
  // shows that privileges are tested first. The create column also covers delete, and enumerate
  // covers both enumerations.
  struct Case {
    uint32_t privileges;
    ObjMgrStatus get, set, create, enumerate;
  } cases[] = {
      {0x1, OBJMGR_OK, OBJMGR_ACCESS_DENIED, OBJMGR_ACCESS_DENIED, OBJMGR_NOT_SUPPORTED},
      {0x2, OBJMGR_ACCESS_DENIED, OBJMGR_OK, OBJMGR_NOT_SUPPORTED, OBJMGR_ACCESS_DENIED},
      {0x0, OBJMGR_ACCESS_DENIED, OBJMGR_ACCESS_DENIED, OBJMGR_ACCESS_DENIED, OBJMGR_ACCESS_DENIED},
      {0x3, OBJMGR_OK, OBJMGR_OK, OBJMGR_NOT_SUPPORTED, OBJMGR_NOT_SUPPORTED},
  };
  for (const Case& c : cases) {
    auth.privileges = c.privileges;
    EXPECT_EQ(Get("Enabled"), c.get) << c.privileges;
    EXPECT_EQ(Set("Enabled"), c.set) << c.privileges;
    EXPECT_EQ(MeCreateInstance(&provider, "p"), c.create) << c.privileges;
    EXPECT_EQ(MeDeleteInstance(&provider, "p"), c.create) << c.privileges;
    EXPECT_EQ(MeEnumerateInstances(&provider, "c", 0, nullptr), c.enumerate) << c.privileges;
    EXPECT_EQ(MeEnumerateInstanceNames(&provider, "c", nullptr), c.enumerate) << c.privileges;
  }
  provider.authContext = nullptr;  // no context: no test
  EXPECT_EQ(Get("Enabled"), OBJMGR_OK);
  EXPECT_EQ(Set("Enabled"), OBJMGR_OK);
  EXPECT_EQ(MeCreateInstance(&provider, "p"), OBJMGR_NOT_SUPPORTED);
}

TEST_F(ProviderTest, GetInstanceStopsAtAWriteOnlyRow) {
  alignas(8) char storage[1024];
  InstanceBuffer* instance = InstanceInit(storage, sizeof storage);
  ASSERT_NE(instance, nullptr);
  // A null property name asks for the whole table. The first three rows can be read, then
  // WriteOnly has no getter and its status ends the call.
  EXPECT_EQ(MeGetInstance(&provider, "p", nullptr, instance), OBJMGR_NOT_SUPPORTED);
  // Prepared again before each call, so that values from the previous one cannot satisfy the
  // check.
  instance = InstanceInit(storage, sizeof storage);
  EXPECT_EQ(MeGetInstance(&provider, "p", "ReadOnly", instance), OBJMGR_OK);
  EXPECT_STREQ(InstanceGetPropertyValue(instance, "ReadOnly"), "v1");
  instance = InstanceInit(storage, sizeof storage);
  // A name that matches no row is a failure, not an empty instance.
  EXPECT_EQ(MeGetInstance(&provider, "p", "Nothing", instance), OBJMGR_FAILED);
}

TEST_F(ProviderTest, ModifyInstanceMatchesRowNamesBySubstring) {
  // The first row's name, Enabled, also occurs inside IPv4Enabled, so this text meets that row
  // first and comes back as a bad parameter, although IPv4Enabled has a row and a setter of its
  // own.
  EXPECT_EQ(MeModifyInstance(&provider, "p", "IPv4Enabled=1"), OBJMGR_BAD_PARAMETER);
  EXPECT_EQ(MeModifyInstance(&provider, "p", "Enabled=0"), OBJMGR_OK);
  EXPECT_EQ(g_stored, "0");
  EXPECT_EQ(MeModifyInstance(&provider, "p", "Unknown=1"), OBJMGR_FAILED);
  EXPECT_EQ(MeModifyInstance(&provider, "p", nullptr), OBJMGR_BAD_PARAMETER);
}

TEST_F(ProviderTest, ConsoleMethodsNeedTheWriteRight) {
  // 99 is a value the call must overwrite: the status is set to 0 even when access is denied.
  uint32_t status = 99;
  char input[] = "1";
  auth.privileges = 0x1;
  EXPECT_EQ(MeInvokeMethod(&provider, "p", "Local_vKVM_disable", input, 0, nullptr, &status), OBJMGR_ACCESS_DENIED);
  EXPECT_EQ(status, 0u);
  // With both rights the remaining answers depend on the arguments: an unknown method is not
  // supported, and a null status pointer is a bad parameter even for a known method.
  auth.privileges = 0x3;
  EXPECT_EQ(MeInvokeMethod(&provider, "p", "Unknown", input, 0, nullptr, &status), OBJMGR_NOT_SUPPORTED);
  EXPECT_EQ(MeInvokeMethod(&provider, "p", "Post_vKVM_disable", input, 0, nullptr, nullptr), OBJMGR_BAD_PARAMETER);
  EXPECT_EQ(MeInvokeMethod(&provider, "p", "Post_vKVM_disable", input, 0, nullptr, &status), OBJMGR_OK);
}

// Port getters of a test controller.
const char* g_ssh = "22";
int SshPort(char* b, uint16_t n) { return std::snprintf(b, n, "%s", g_ssh) < 0; }
int HttpPort(char* b, uint16_t n) { return std::snprintf(b, n, "80") < 0; }
int PortFails(char*, uint16_t) { return 11; }

class PortValidation : public ::testing::Test {
 protected:
  // The table is global, so TearDown has to clear it or later tests would read these ports.
  void SetUp() override { MeSetServicePortTable(kPorts); }
  void TearDown() override { MeSetServicePortTable(nullptr); }
  static ObjMgrStatus V(const char* cls, const char* prop, const char* value) {
    return MeCommonPropertyValidate(nullptr, cls, prop, value, nullptr);
  }
  // The failing getter comes first on purpose: a clash with a later row can only be found if a
  // failed read is skipped and does not end the search.
  static constexpr ServicePortEntry kPorts[] = {
      {"OEM_VORN_Telnet", "PortNumber", PortFails},
      {"OEM_VORN_Webserver", "HttpPortNumber", HttpPort},
      {"OEM_VORN_SSH", "PortNumber", SshPort},
      {nullptr, nullptr, nullptr},
  };
};

// Each port the clash check reads comes from its own getter: a row that took
// its neighbour's would compare a port with itself or miss one.
TEST(ServicePortTable, EachRowReadsItsOwnPort) {
  const ServicePortEntry want[] = {
      {"OEM_VORN_Webserver", "HttpPortNumber", WebServerGetHttpPortNumber},
      {"OEM_VORN_Webserver", "HttpsPortNumber", WebServerGetHttpsPortNumber},
      {"OEM_VORN_Telnet", "PortNumber", TelnetGetPortNumber},
      {"OEM_VORN_ConsoleRedirection", "KMPortNumber", ConsredGetKMPortNumber},
      {"OEM_VORN_ConsoleRedirection", "VideoPortNumber", ConsredGetVideoPortNumber},
      {"OEM_VORN_SSH", "PortNumber", SshGetPortNumber},
      {"OEM_VORN_VirtualMedia", "PortNumber", VirtMedGetPortNumber},
      {"OEM_VORN_VirtualMedia", "SslPortNumber", VirtMedGetSslPortNumber},
  };
  // Rows are compared by position, so reordering the real table breaks this test even if each row
  // stays correct.
  for (size_t i = 0; i < std::size(want); ++i) {
    EXPECT_STREQ(servicePortTable[i].className, want[i].className) << i;
    EXPECT_STREQ(servicePortTable[i].property, want[i].property) << i;
    // Compares function addresses without calling them, so no controller is needed.
    EXPECT_EQ(servicePortTable[i].getter, want[i].getter) << want[i].className << "." << want[i].property;
  }
  // The end row must follow directly: a row added to the table has to be added here as well.
  EXPECT_EQ(servicePortTable[std::size(want)].className, nullptr);
}

TEST_F(PortValidation, ClashesAreFoundByNumber) {
  // Values are compared as numbers, not as text: 0x16 is 22, and 022 is read as decimal 22, since
  // octal would give 18 and clash with nothing. A port is not compared with its own row, so
  // setting 80 or 22 again is accepted. The range is 1 to 65535, which puts 0 and 65536 just
  // outside.
  struct Case {
    const char* cls;
    const char* prop;
    const char* value;
    ObjMgrStatus expected;
  } cases[] = {
      {"OEM_VORN_Webserver", "HttpsPortNumber", "22", OBJMGR_EXISTS},    // the SSH port, past a failing read
      {"OEM_VORN_Webserver", "HttpsPortNumber", "0x16", OBJMGR_EXISTS},  // 22 again
      {"OEM_VORN_Webserver", "HttpsPortNumber", "022", OBJMGR_EXISTS},
      {"OEM_VORN_Webserver", "HttpsPortNumber", "443", OBJMGR_OK},
      {"OEM_VORN_Webserver", "HttpPortNumber", "80", OBJMGR_OK},  // its own current port
      {"OEM_VORN_SSH", "PortNumber", "22", OBJMGR_OK},
      {"OEM_VORN_SSH", "PortNumber", "80", OBJMGR_EXISTS},
      {"OEM_VORN_Webserver", "HttpsPortNumber", "0", OBJMGR_BAD_PARAMETER},
      {"OEM_VORN_Webserver", "HttpsPortNumber", "65536", OBJMGR_BAD_PARAMETER},
      {"OEM_VORN_Webserver", "HttpsPortNumber", "abc", OBJMGR_BAD_PARAMETER},
  };
  for (const Case& c : cases) EXPECT_EQ(V(c.cls, c.prop, c.value), c.expected) << c.cls << " " << c.value;
}

TEST_F(PortValidation, IdleTimeouts) {
  // The rule depends on the class: SSH accepts 0 or 60 and refuses 30 and 59, while the web server
  // refuses 0 and accepts 30. Text that is not a number is a bad parameter.
  struct Case {
    const char* cls;
    const char* value;
    ObjMgrStatus expected;
  } cases[] = {
      {"OEM_VORN_SSH", "30", OBJMGR_BAD_PARAMETER}, {"OEM_VORN_SSH", "0", OBJMGR_OK},
      {"OEM_VORN_SSH", "60", OBJMGR_OK},            {"OEM_VORN_SSH", "59", OBJMGR_BAD_PARAMETER},
      {"OEM_VORN_Webserver", "0", OBJMGR_BAD_PARAMETER}, {"OEM_VORN_Webserver", "30", OBJMGR_OK},
      {"OEM_VORN_Kovadi", "0", OBJMGR_BAD_PARAMETER},    {"OEM_VORN_SSH", "x", OBJMGR_BAD_PARAMETER},
  };
  for (const Case& c : cases) EXPECT_EQ(V(c.cls, "IdleTimeout", c.value), c.expected) << c.cls << " " << c.value;
  // A property without a rule passes with any text, so this check alone does not vouch for its
  // value.
  EXPECT_EQ(V("OEM_VORN_SSH", "Banner", "anything"), OBJMGR_OK);
  // A null class name is answered with a status and must not be compared as text.
  EXPECT_EQ(V(nullptr, "IdleTimeout", "0"), OBJMGR_BAD_PARAMETER);
}

}  // namespace
