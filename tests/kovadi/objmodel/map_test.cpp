// Sessions, the API table, dispatch to providers and validation of values.
#include "objmodel/map.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "objmodel_fixture.h"

namespace {

using objmodel_test::FakeAccess;
using objmodel_test::ObjModelTest;
using objmodel_test::ProviderLog;

// Drives the session calls, the API table and the request functions against the fixture's test
// provider. A request names its class in the path, the class and its provider are registered from
// the test registry on first use, and the provider records what reaches it in the static
// ProviderLog. The tests then compare the returned status with that record, which shows whether a
// bad argument was stopped before the provider. ProviderLog is shared and cleared in SetUp, so a
// test that counts calls twice has to reset it in between. MapLifecycle leaves the start to the
// test body, so that a start can be made to fail.
struct SetCase {
  const char* property;
  std::string value;
  // 0 for an accepted value, 4 for one that breaks the type or a qualifier, 6 for a property the
  // class does not have.
  ObjMgrStatus status;
  // Null marks a row that has to be refused first; the test then expects no provider call at all.
  const char* handed;  // what the provider receives, when it is called
};
// GoogleTest picks this up by argument-dependent lookup when it prints a row. The cut at 20
// characters keeps the 1,025-character value out of the test output.
void PrintTo(const SetCase& c, std::ostream* os) { *os << c.property << "=" << c.value.substr(0, 20); }

// Each row runs SetUp again, so the call count starts at 0 and the expected 0 or 1 is exact.
class ValidationTable : public ObjModelTest, public testing::WithParamInterface<SetCase> {};

TEST_P(ValidationTable, SetPropertyValidatesAndRewrites) {
  const SetCase& c = GetParam();
  // The class is registered as Test_Basic: the lookup takes the part before the dot, while the
  // provider still gets the path with its key.
  EXPECT_EQ(ObjMgrSetProperty(session, "Test_Basic.Id=1", c.property, c.value.c_str()), c.status);
  if (c.handed != nullptr) {
    EXPECT_EQ(ProviderLog::calls, 1);
    EXPECT_EQ(ProviderLog::value, c.handed);
    EXPECT_EQ(ProviderLog::path, "Test_Basic.Id=1");
  } else {
    EXPECT_EQ(ProviderLog::calls, 0);
  }
}

// Numbers reach the provider in decimal: "0x10" becomes "16", and "010" becomes "10", not the
// octal 8. Port ends at 0x2000, so 8192 passes and 8193 fails. Big takes 3999999999, beyond the
// signed 32-bit range, so its bounds need an unsigned comparison. Name is a string, so "0x10"
// stays as written, and its MaxLen of 8 stops nine characters. Mode must equal a whole ValueMap
// entry, case included: "of" is only the start of "off".
INSTANTIATE_TEST_SUITE_P(
    Cases, ValidationTable,
    testing::Values(SetCase{"Port", "0x10", 0, "16"}, SetCase{"Port", "010", 0, "10"},
                    SetCase{"Port", "0x2000", 0, "8192"}, SetCase{"Port", "8193", 4, nullptr},
                    SetCase{"Port", "0", 4, nullptr}, SetCase{"Port", "65536", 4, nullptr},
                    SetCase{"Port", "abc", 4, nullptr}, SetCase{"Level", "-5", 0, "-5"},
                    SetCase{"Level", "-6", 4, nullptr}, SetCase{"Level", "0x05", 0, "5"},
                    SetCase{"Level", "6", 4, nullptr}, SetCase{"Big", "3999999999", 0, "3999999999"},
                    SetCase{"Big", "4000000001", 4, nullptr}, SetCase{"Big", "9", 4, nullptr},
                    SetCase{"Signed", "-7", 0, "-7"}, SetCase{"Name", "0x10", 0, "0x10"},
                    SetCase{"Name", "12345678", 0, "12345678"}, SetCase{"Name", "123456789", 4, nullptr},
                    SetCase{"Text", std::string(1025, 't'), 4, nullptr}, SetCase{"Mode", "auto", 0, "auto"},
                    SetCase{"Mode", "Auto", 4, nullptr}, SetCase{"Mode", "of", 4, nullptr},
                    SetCase{"Flag", "1", 0, "1"}, SetCase{"Flag", "true", 4, nullptr},
                    SetCase{"Address", "10.0.0.1", 0, "10.0.0.1"}, SetCase{"Address", "10.0.0.256", 4, nullptr},
                    SetCase{"Missing", "1", 6, nullptr}));

// Counterpart of the 1,025-character row in the table above: 1,024 is the last length that
// SetProperty hands on. Comparing the whole text would reveal a copy cut short on the way.
TEST_F(ObjModelTest, LongestStringReachesTheProviderWhole) {
  const std::string value(1024, 't');
  ASSERT_EQ(ObjMgrSetProperty(session, "Test_Basic", "Text", value.c_str()), 0u);
  EXPECT_EQ(ProviderLog::value, value);
  // Validation alone takes a string without MaxLen up to 1,025 characters.
  EXPECT_EQ(ObjMgrValidateProperty("Test_Basic", "Text", std::string(1025, 't').c_str()), 0u);
  // The limit here lies one character above that of SetProperty, so the two functions cannot be
  // tested with the same lengths.
  EXPECT_EQ(ObjMgrValidateProperty("Test_Basic", "Text", std::string(1026, 't').c_str()), 4u);
}

TEST_F(ObjModelTest, SetPropertyArgumentChecks) {
  EXPECT_EQ(ObjMgrSetProperty(session, "Test_Basic", "Text", nullptr), 4u);
  EXPECT_EQ(ObjMgrSetProperty(session, nullptr, "Text", "x"), 4u);
  EXPECT_EQ(ObjMgrSetProperty(nullptr, "Test_Basic", "Text", "x"), 4u);
  // Test_Bare registers with no operations, so the class resolves but has nothing to call. That
  // gives 7, apart from the 5 for a class without a provider.
  EXPECT_EQ(ObjMgrSetProperty(session, "Test_Bare", "Text", "x"), 7u);
  // A class part of 64 characters is refused with 5, the status an unknown class gets, and not
  // with 4 like the bad pointers above.
  EXPECT_EQ(ObjMgrSetProperty(session, (std::string(64, 'C') + ".a=1").c_str(), "Text", "x"), 5u);
  EXPECT_EQ(ProviderLog::calls, 0);
}

TEST_F(ObjModelTest, ModifyInstanceValidatesEveryPair) {
  // A name without "=" is accepted as long as the property exists.
  EXPECT_EQ(ObjMgrModifyInstance(session, "Test_Basic.Id=1", "Port=80,Name"), 0u);
  EXPECT_EQ(ProviderLog::list, "Port=80,Name");  // the whole list, as given
  // The accepted request counted one call; without this reset the zero expected further down could
  // not hold.
  ProviderLog::Reset();
  // Level ends at 5. The valid Port in front of it is not applied on its own: one bad pair stops
  // the whole request.
  EXPECT_EQ(ObjMgrModifyInstance(session, "Test_Basic.Id=1", "Port=80,Level=9"), 4u);
  EXPECT_EQ(ObjMgrModifyInstance(session, "Test_Basic.Id=1", "Port=80,Nope=1"), 6u);
  // One over-long value refuses the request: the pairs behind it are not handed on unchecked.
  const std::string list = "Text=" + std::string(1025, 'v') + ",Port=99999";
  EXPECT_EQ(ObjMgrModifyInstance(session, "Test_Basic.Id=1", list.c_str()), 4u);
  // The same rule for a key that is too long: the status is 4, not the 6 of a well-formed but
  // unknown name.
  const std::string longKey = std::string(70, 'k') + "=1,Port=99999";
  EXPECT_EQ(ObjMgrModifyInstance(session, "Test_Basic.Id=1", longKey.c_str()), 4u);
  EXPECT_EQ(ProviderLog::calls, 0);
  EXPECT_EQ(ObjMgrModifyInstance(session, "Test_Basic.Id=1", nullptr), 4u);
  EXPECT_EQ(ObjMgrModifyInstance(session, "Test_Bare.Id=1", "Port=1"), 7u);
}

TEST_F(ObjModelTest, GetPropertyZeroesTheBufferAndPassesTheContext) {
  char buffer[12];
  // The fill makes the later check meaningful: zeros seen by the provider can only come from
  // ObjMgrGetProperty itself.
  std::memset(buffer, 'X', sizeof buffer);
  EXPECT_EQ(ObjMgrGetProperty(session, "Test_Basic", "Name", sizeof buffer, buffer), 0u);
  EXPECT_TRUE(ProviderLog::bufferWasZero);
  EXPECT_STREQ(buffer, "value");
  // A new session starts with the address of the global context, and the provider object carries
  // that pointer during the call.
  EXPECT_EQ(ProviderLog::auth, &qelAuthContext);
  AuthContext local = {0xFFFFFFFFu, 0, 1};
  // The provider sees this very address, not a copy, so a context has to outlive the requests made
  // with it.
  ASSERT_EQ(MapSetAuthContext(session, &local), 0u);
  EXPECT_EQ(ObjMgrGetProperty(session, "Test_Basic", "Name", sizeof buffer, buffer), 0u);
  EXPECT_EQ(ProviderLog::auth, &local);
  // Null is a valid setting that reaches the provider as null; it does not bring the global
  // context back.
  ASSERT_EQ(MapSetAuthContext(session, nullptr), 0u);
  EXPECT_EQ(ObjMgrGetProperty(session, "Test_Basic", "Name", sizeof buffer, buffer), 0u);
  EXPECT_EQ(ProviderLog::auth, nullptr);
  EXPECT_EQ(ObjMgrGetProperty(session, "Test_Basic", "Name", 0, buffer), 4u);  // from the provider
  EXPECT_EQ(ProviderLog::length, 0);
  // This has to be stopped before the provider, whose zero check would read through the null
  // pointer.
  EXPECT_EQ(ObjMgrGetProperty(session, "Test_Basic", "Name", 8, nullptr), 4u);
  EXPECT_EQ(ObjMgrGetProperty(session, nullptr, "Name", 8, buffer), 4u);
}

TEST_F(ObjModelTest, GetInstanceAndInvokeMethod) {
  alignas(4) unsigned char raw[256];
  InstanceBuffer* instance = InstanceInit(raw, sizeof raw);
  ASSERT_NE(instance, nullptr);
  ASSERT_EQ(ObjMgrGetInstance(session, "Test_Basic.Id=2", nullptr, instance), 0u);
  EXPECT_STREQ(InstanceGetPath(instance), "Test_Basic.Id=2");
  EXPECT_STREQ(InstanceGetPropertyValue(instance, "Port"), "80");
  // The test provider fills in just the path and two properties, so the owner is set by the object
  // model.
  ASSERT_NE(InstanceGetOwner(instance), nullptr);
  EXPECT_STREQ(InstanceGetOwner(instance)->className, "Test_Basic");
  // Zeroed memory is not enough: a buffer that never went through InstanceInit is refused.
  unsigned char notInit[64] = {};
  EXPECT_EQ(ObjMgrGetInstance(session, "Test_Basic", nullptr, reinterpret_cast<InstanceBuffer*>(notInit)), 4u);
  EXPECT_EQ(ObjMgrGetInstance(session, "Test_Bare", nullptr, instance), 7u);

  char input[32] = "a=1";
  char output[32] = {};
  // The method's own result travels apart from the status of the call: the provider writes 42 here
  // while the call returns 0.
  uint32_t methodStatus = 0;
  EXPECT_EQ(ObjMgrInvokeMethod(session, "Test_Basic", "Run", input, sizeof output, output, &methodStatus), 0u);
  EXPECT_EQ(methodStatus, 42u);
  EXPECT_EQ(ProviderLog::property, "Run");
  // The operations left null in kBasicOps answer 7, one request after the other.
  EXPECT_EQ(ObjMgrCreateInstance(session, "Test_Basic.Id=3"), 7u);
  EXPECT_EQ(ObjMgrDeleteInstance(session, "Test_Basic.Id=3"), 7u);
  alignas(4) unsigned char listRaw[64];
  EXPECT_EQ(ObjMgrEnumerateInstances(session, "Test_Basic", 0, InstanceListInit(listRaw, sizeof listRaw)), 7u);
  EXPECT_EQ(ObjMgrEnumerateInstanceNames(session, "Test_Basic", NameListInit(listRaw, sizeof listRaw)), 7u);
  // The same class and operation as the line above, yet 4 instead of 7: the list pointer is
  // checked before the missing operation.
  EXPECT_EQ(ObjMgrEnumerateInstanceNames(session, "Test_Basic", nullptr), 4u);
}

TEST_F(ObjModelTest, SessionsCloseOnce) {
  MapSession* other = nullptr;
  ASSERT_EQ(MapOpenSession(&other), 0u);
  EXPECT_EQ(other->authContext, &qelAuthContext);
  EXPECT_EQ(MapCloseSession(other), 0u);
  EXPECT_EQ(MapCloseSession(other), 4u);
  EXPECT_EQ(MapSetAuthContext(other, nullptr), 4u);
  EXPECT_EQ(MapOpenSession(nullptr), 4u);
  EXPECT_EQ(MapInit(), 0u);  // a second start does nothing
  // The single call is the one from SetUp; neither the extra session nor the second MapInit
  // reached the access layer.
  EXPECT_EQ(FakeAccess::initCalls, 1);
}

TEST_F(ObjModelTest, ApiTableInOrder) {
  // Every slot: one that took its neighbour's function (two of a signature
  // sit side by side) shows here.
  MapApi* api = MapGetApiTable();
  EXPECT_EQ(api->interfaceMode, 2u);
  EXPECT_EQ(api->ops.OpenSession, &MapOpenSession);
  EXPECT_EQ(api->ops.CloseSession, &MapCloseSession);
  EXPECT_EQ(api->ops.GetInstance, &ObjMgrGetInstance);
  EXPECT_EQ(api->ops.CreateInstance, &ObjMgrCreateInstance);
  EXPECT_EQ(api->ops.DeleteInstance, &ObjMgrDeleteInstance);
  EXPECT_EQ(api->ops.ModifyInstance, &ObjMgrModifyInstance);
  EXPECT_EQ(api->ops.EnumerateInstances, &ObjMgrEnumerateInstances);
  EXPECT_EQ(api->ops.EnumerateInstanceNames, &ObjMgrEnumerateInstanceNames);
  EXPECT_EQ(api->ops.GetProperty, &ObjMgrGetProperty);
  EXPECT_EQ(api->ops.SetProperty, &ObjMgrSetProperty);
  EXPECT_EQ(api->ops.InvokeMethod, &ObjMgrInvokeMethod);
  EXPECT_EQ(api->ops.Reserved(), 4u);
  EXPECT_EQ(api->ops.GetPropertyQualifier, &ObjMgrGetPropertyQualifier);
  EXPECT_EQ(api->ops.GetClassProperty, &ObjMgrGetClassProperty);
  EXPECT_EQ(api->ops.InstanceInit, &InstanceInit);
  EXPECT_EQ(api->ops.InstanceListInit, &InstanceListInit);
  EXPECT_EQ(api->ops.NameListInit, &NameListInit);
  EXPECT_EQ(api->ops.ValidateProperty, &ObjMgrValidateProperty);
  EXPECT_EQ(api->ops.InstanceGetPropertyValue, &InstanceGetPropertyValue);
  EXPECT_EQ(api->ops.SetAuthContext, &MapSetAuthContext);
}

// Installs the same hooks as ObjModelTest but neither starts the map nor opens a session.
class MapLifecycle : public testing::Test {
 protected:
  void SetUp() override {
    FakeAccess::Reset();
    SysSetSleepHook([](uint32_t) {});
    SyscoreSetAccessOps(&FakeAccess::ops);
    ObjMgrSetClassRegistry(objmodel_test::kTestRegistry);
  }
  void TearDown() override {
    // The stop comes first because it still calls FakeAccess::Uninit; after that the hooks are
    // taken out so that no later test inherits them.
    MapUninit();
    ObjMgrSetClassRegistry(nullptr);
    SyscoreSetAccessOps(nullptr);
    SysSetSleepHook(nullptr);
  }
};

TEST_F(MapLifecycle, StartStopAndFailedStarts) {
  EXPECT_EQ(MapUninit(), 0u);  // before any start
  FakeAccess::initStatus = 6;
  EXPECT_EQ(MapInit(), 20u);  // controller absent, translated by the property layer
  EXPECT_FALSE(MapIsInitialized());
  EXPECT_EQ(g_pQelIpmi, nullptr);
  MapSession* session = nullptr;
  // Opening a session starts a stopped map by itself. The fake still refuses, and the caller sees
  // 1 here, not the 20 that MapInit returned.
  EXPECT_EQ(MapOpenSession(&session), 1u);
  FakeAccess::initStatus = 0;
  ASSERT_EQ(MapInit(), 0u);
  EXPECT_TRUE(FakeAccess::blockWasZero);
  EXPECT_EQ(FakeAccess::lastTable, g_pQelIpmi);
  EXPECT_TRUE(ObjMgrIsStarted());
  // This stop adds the third Uninit call to the two from the failed starts. The MapUninit at the
  // top, with nothing started, adds none.
  EXPECT_EQ(MapUninit(), 0u);
  EXPECT_FALSE(ObjMgrIsStarted());
  EXPECT_EQ(g_pQelIpmi, nullptr);
  // Each failed start (MapInit and the one inside MapOpenSession) gave its table back.
  EXPECT_EQ(FakeAccess::uninitCalls, 3);
  ASSERT_EQ(MapInit(), 0u);  // and starts again
}

}  // namespace
