// Test classes: one with every validation qualifier, one whose provider
// cannot register, one whose class cannot register, one with no operations.
#include "objmodel_fixture.h"

#include <cstring>

#include "access/qelipmi_status.h"
#include "objmodel/class_pattern.h"

namespace objmodel_test {

// Stands in for the controller access layer and provides the test classes with their providers.
// The fake access functions do no work beyond recording calls and returning a settable status,
// which lets the object model start without a controller. The registry at the end ties each class
// name to functions that register its tables and its provider; the object model calls them on
// first use and then sends requests to the provider operations. Those operations write what they
// receive into ProviderLog, and two of its fields steer how GetProperty answers.
uint32_t FakeAccess::Init(QelIpmi* table, void* block) {
  ++initCalls;
  lastTable = table;
  const auto* bytes = static_cast<const uint8_t*>(block);
  blockWasZero = true;
  // Looks at each byte of the block, so a single one left unset turns the flag false for good.
  for (size_t i = 0; i < kSyscoreInitBlockSize; ++i) blockWasZero = blockWasZero && bytes[i] == 0;
  return initStatus;
}

uint32_t FakeAccess::Uninit(QelIpmi*) {
  ++uninitCalls;
  return 0;
}

namespace {
uint32_t CheckMw(QelIpmi*, uint32_t* word) {
  *word = 0;
  return 0;
}
// This and the stubs below report success and leave their buffers untouched; they are here to fill
// the operation table.
uint32_t ProcessCmd(QelIpmi*, const char*, char*, uint32_t) { return 0; }
uint32_t TransferFile(QelIpmi*, const uint8_t*, uint8_t, uint32_t) { return 0; }
uint32_t ReceiveFile(QelIpmi*, uint8_t*, uint8_t, uint32_t) { return 0; }
uint32_t SetDebug() { return 0; }
int IsOvlek(QelIpmi*) { return 0; }
}  // namespace

// The table size is given as a number of pointers, so it follows the pointer width of the build.
const SyscoreAccessOps FakeAccess::ops = {
    .tableBytes = kQelIpmiSlots * sizeof(void*),
    .init = FakeAccess::Init,
    .uninit = FakeAccess::Uninit,
    .kcsPtCheckMw = CheckMw,
    .kcsPtProcessCmd = ProcessCmd,
    .kcsPtTransferFile = TransferFile,
    .kcsPtReceiveFile = ReceiveFile,
    .kcsPtSetDebug = SetDebug,
    .isOvlekPresent = IsOvlek,
};

namespace {

// A row with a null name ends each of these tables; without it a walk would run past the array.
constexpr QualifierEntry kClassQualifiers[] = {
    {"Description", kTypeString, "A class of the tests.", 0, 1},
    {"Version", kTypeString, "1.0.00000", 1, 1},
    {nullptr, 0, nullptr, 0, 0},
};
constexpr QualifierEntry kNameQualifiers[] = {{"MaxLen", kTypeUint32, "8", 0, 0}, {nullptr, 0, nullptr, 0, 0}};
// Max is written in hex on purpose: the bound has to be parsed like a value, which makes 8192 the
// largest Port.
constexpr QualifierEntry kPortQualifiers[] = {
    {"Min", kTypeUint16, "1", 0, 0}, {"Max", kTypeUint16, "0x2000", 0, 0}, {nullptr, 0, nullptr, 0, 0}};
constexpr QualifierEntry kLevelQualifiers[] = {
    {"Min", kTypeSint8, "-5", 0, 0}, {"Max", kTypeSint8, "5", 0, 0}, {nullptr, 0, nullptr, 0, 0}};
// The upper bound does not fit a signed 32-bit number, so a signed comparison would refuse valid
// values.
constexpr QualifierEntry kBigQualifiers[] = {
    {"Min", kTypeUint32, "10", 0, 0}, {"Max", kTypeUint32, "4000000000", 0, 0}, {nullptr, 0, nullptr, 0, 0}};
// The allowed words form one comma-separated text, and a value has to match one of them whole.
constexpr QualifierEntry kModeQualifiers[] = {{"ValueMap", kTypeString, "on,off,auto", 0, 0},
                                              {nullptr, 0, nullptr, 0, 0}};

// Text, Flag, Address and Signed have no qualifiers, so what is refused for them rests on the type
// or the general length limit.
constexpr ClassPropertyEntry kBasicProperties[] = {
    {"Name", "", kTypeString, kNameQualifiers},   {"Text", "", kTypeString, nullptr},
    {"Port", "80", kTypeUint16, kPortQualifiers}, {"Level", "0", kTypeSint8, kLevelQualifiers},
    {"Big", "10", kTypeUint32, kBigQualifiers},   {"Mode", "on", kTypeString, kModeQualifiers},
    {"Flag", "0", kTypeBoolean, nullptr},         {"Address", "", kTypeIPv4, nullptr},
    {"Signed", "0", kTypeSint32, nullptr},        {nullptr, nullptr, 0, nullptr},
};

// Records the request before any return, so a test can inspect calls that end in a failure too.
ObjMgrStatus GetProperty(ProviderObject* p, const char* path, const char* property, uint16_t length, char* buffer) {
  ++ProviderLog::calls;
  ProviderLog::path = path;
  // A std::string must not be assigned from a null pointer, so a missing name is logged as empty
  // text.
  ProviderLog::property = property != nullptr ? property : "";
  ProviderLog::auth = p->authContext;
  ProviderLog::length = length;
  ProviderLog::bufferWasZero = true;
  // Has to run before the copy below writes to the buffer. With length 0 nothing is read and the
  // flag stays true.
  for (uint16_t i = 0; i < length; ++i) ProviderLog::bufferWasZero = ProviderLog::bufferWasZero && buffer[i] == 0;
  // The completion code is noted first and the status returned after it, the order in which a
  // getter meets a refusal and then reports it.
  if (ProviderLog::answer >= 0)
    QelIpmiNoteAnswer(QELIPMI_COMPLETION_CODE_BASE + uint32_t(ProviderLog::answer), QelRequestKind::kCommand);
  if (ProviderLog::getResult != OBJMGR_OK) return ProviderLog::getResult;
  // Guards the copy: length - 1 would be -1 here and become a huge size_t.
  if (length == 0) return OBJMGR_BAD_PARAMETER;
  // Copies at most length - 1 characters, so the last byte keeps the zero it was handed in with
  // and ends the text.
  std::strncpy(buffer, "value", length - 1);
  return OBJMGR_OK;
}

// The logged value is the one after validation, so "0x10" for Port shows up here as "16".
ObjMgrStatus SetProperty(ProviderObject* p, const char* path, const char* property, const char* value) {
  ++ProviderLog::calls;
  ProviderLog::path = path;
  ProviderLog::property = property;
  ProviderLog::value = value;
  ProviderLog::auth = p->authContext;
  return OBJMGR_OK;
}

ObjMgrStatus ModifyInstance(ProviderObject*, const char* path, const char* list) {
  ++ProviderLog::calls;
  ProviderLog::path = path;
  ProviderLog::list = list;
  return OBJMGR_OK;
}

// Fills the instance through the operation table, and the first step that fails ends the chain and
// gives the status.
ObjMgrStatus GetInstance(ProviderObject*, const char* path, const char*, InstanceBuffer* instance) {
  ++ProviderLog::calls;
  const ObjMgrOpsTable* ops = ObjMgrGetOpsTable();
  ObjMgrStatus status = ops->InstanceSetPath(instance, path);
  if (status == 0) status = ops->InstanceAddProperty(instance, "Name", "abc");
  if (status == 0) status = ops->InstanceAddProperty(instance, "Port", "80");
  return status;
}

ObjMgrStatus InvokeMethod(ProviderObject*, const char*, const char* method, char*, uint32_t, char*,
                          uint32_t* methodStatus) {
  ++ProviderLog::calls;
  // Shares the property field of the log, so a test reads the method name from there.
  ProviderLog::property = method;
  *methodStatus = 42;
  return OBJMGR_OK;
}

// Counts before delegating, so an attempt that fails is counted as well.
ObjMgrStatus RegisterClass(const char* name, const QualifierEntry* q, const ClassPropertyEntry* p) {
  ++ProviderLog::classRegisterCalls;
  return ClassFileRegister(name, q, p);
}

ObjMgrStatus RegisterProvider(const char* name, const ProviderOps& providerOps) {
  ++ProviderLog::providerRegisterCalls;
  return ProviderFileRegister(name, nullptr, providerOps);
}

// The null entries are deliberate: requests for them have to come back as 7.
constexpr ProviderOps kBasicOps = {
    .PropertyValidate = nullptr,
    .GetInstance = GetInstance,
    .CreateInstance = nullptr,
    .DeleteInstance = nullptr,
    .ModifyInstance = ModifyInstance,
    .EnumerateInstances = nullptr,
    .EnumerateInstanceNames = nullptr,
    .GetProperty = GetProperty,
    .SetProperty = SetProperty,
    .InvokeMethod = InvokeMethod,
};

ObjMgrStatus BasicClass() { return RegisterClass("Test_Basic", kClassQualifiers, kBasicProperties); }
ObjMgrStatus BasicClassDelete() { return ClassFileUnregister("Test_Basic"); }
ObjMgrStatus BasicProvider() { return RegisterProvider("Test_Basic", kBasicOps); }
ObjMgrStatus BasicProviderDelete() { return ProviderFileUnregister("Test_Basic"); }

ObjMgrStatus NoProviderClass() { return RegisterClass("Test_NoProvider", kClassQualifiers, kBasicProperties); }
ObjMgrStatus NoProviderClassDelete() { return ObjMgrGetOpsTable()->ClassDelete("Test_NoProvider"); }
// Also stands in the Test_ClassFails row, where its counter proves that a failed class never gets
// as far as its provider.
ObjMgrStatus FailingProvider() {
  ++ProviderLog::providerRegisterCalls;
  return OBJMGR_FAILED;
}

ObjMgrStatus FailingClass() {
  ++ProviderLog::classRegisterCalls;
  return OBJMGR_NO_MEMORY;
}

// A class without tables, like the certificate classes.
ObjMgrStatus BareClass() { return RegisterClass("Test_Bare", nullptr, nullptr); }
ObjMgrStatus BareClassDelete() { return ObjMgrGetOpsTable()->ClassDelete("Test_Bare"); }
// A value-initialized ProviderOps has null in each entry, so the class is found but serves no
// request.
ObjMgrStatus BareProvider() { return RegisterProvider("Test_Bare", ProviderOps{}); }
ObjMgrStatus BareProviderDelete() { return ObjMgrGetOpsTable()->ProviderUnregister("Test_Bare"); }

}  // namespace

// Test_NotBuilt has a name and no functions, which makes it known but not loadable.
// Test_ClassFails needs no delete function because its class never comes to exist. The row with
// the null name ends the table.
const ClassRegistryEntry kTestRegistry[] = {
    {"Test_Basic", BasicClass, BasicClassDelete, BasicProvider, BasicProviderDelete},
    {"Test_NoProvider", NoProviderClass, NoProviderClassDelete, FailingProvider, nullptr},
    {"Test_ClassFails", FailingClass, nullptr, FailingProvider, nullptr},
    {"Test_Bare", BareClass, BareClassDelete, BareProvider, BareProviderDelete},
    {"Test_NotBuilt", nullptr, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

}  // namespace objmodel_test
