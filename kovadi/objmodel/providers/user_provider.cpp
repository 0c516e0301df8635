// The user provider: walks the user table itself and keeps the account
// rules (no enabling without a name and a password, unique names, never
// removing the last named user).
#include "objmodel/providers/user_provider.h"

#include <cstring>
#include <string>

#include "base/objpath.h"
#include "base/strutil.h"
#include "base/trace.h"
#include "objmodel/class_pattern.h"
#include "objmodel/classes/user_classes.h"
#include "objmodel/objmgr.h"
#include "objmodel/providers/provider_base.h"
#include "property/directory.h"
#include "objmodel/providers/indexed_provider.h"
#include "property/users.h"

namespace {

// Serves reads, changes, creation and deletion of the local user slots 1 to 16, and binds the
// operations of the user, user-domain and smart-card classes for registration. An operation on a
// slot checks its arguments and the caller's privileges, takes the slot number from the UserID key
// of the path, then reaches the controller through a property table row or direct UserSet calls.
// No account data is cached here, so the rules read the names afresh. Modifying goes through the
// provider's SetProperty slot, and clearing a name turns into a removal. Changes of several steps
// are not rolled back on failure.
constexpr uint32_t kPrivUserChange = 0x4;
constexpr uint8_t kFirstUser = 1;
constexpr uint8_t kLastUser = 16;
// Name arrays must have exactly this size: ReadName takes its array by reference, so the size is
// part of the parameter type.
constexpr uint16_t kNameBuffer = 255;
constexpr uint16_t kValueBuffer = 256;
constexpr size_t kCreateNameLimit = 31;

// Property and instance reads and property writes find their slot through this description.
// CreateInstance and DeleteInstance parse the key in KeyIndex instead, against the same two
// constants.
constexpr IndexedProviderSpec kUserKey = {.key = "UserID", .minIndex = kFirstUser, .maxIndex = kLastUser,
                                          .table = meUserPropertyTable};

// Compares whole names, case included. An unknown property gives nullptr, which callers must test
// before they use the row.
const IndexedPropertyTableEntry* FindRow(const char* name) {
  // The table carries no length: a row with a null name ends it, here and in the other loops over
  // it.
  for (const IndexedPropertyTableEntry* row = meUserPropertyTable; row->name != nullptr; ++row)
    if (std::strcmp(row->name, name) == 0) return row;
  return nullptr;
}

// The user's name; false when it cannot be read.
bool ReadName(uint8_t index, char (&name)[kNameBuffer]) {
  // Cleared first, so that a slot for which nothing is written reads as blank and not as leftover
  // stack bytes.
  std::memset(name, 0, sizeof name);
  return UserGetUserName(index, name, sizeof name) == 0;
}

// Users 2 to 16 that bear a name, up to the first that cannot be read.
unsigned NamedUsers() {
  unsigned count = 0;
  char name[kNameBuffer];
  // Slot 1 is left out because it is the null user and must not satisfy the last-user rule. With
  // names in slots 2, 3 and 5 and every slot readable, the result is 3.
  for (uint8_t i = 2; i <= kLastUser; ++i) {
    if (!ReadName(i, name)) break;
    if (name[0] != '\0') ++count;
  }
  QEL_TRACE_DEBUG("Number of valid users: %u\n", count);
  return count;
}

// One setter call in the clearing of an account. ResetAccount and MeUserDeleteInstance each run
// their own table of these; the name serves only the error trace of ResetAccount.
struct ResetStep {
  const char* name;
  int (*set)(uint8_t, const char*);
  const char* value;
};

// Clears an account in this order; steps already done stay done.
ObjMgrStatus ResetAccount(uint8_t index) {
  // The account is disabled first: an enabled slot without name and
  // password would take anonymous logins.
  static constexpr ResetStep kSteps[] = {
      {"UserSetEnabled", UserSetEnabled, "0"},
      {"UserSetQelPrivilege", UserSetQelPrivilege, "0"}, {"UserSetLanPrivilege", UserSetLanPrivilege, "15"},
      {"UserSetSerialPrivilege", UserSetSerialPrivilege, "15"}, {"UserSolEnable", UserSolEnable, "0"},
      {"UserSetName", UserSetName, ""},                  {"UserSetPassword", UserSetPassword, ""},
  };
  // The first setter that returns non-zero ends the run. If UserSetLanPrivilege fails, the account
  // is already disabled with QEL privilege 0, but still has its name and password.
  for (const ResetStep& step : kSteps) {
    const int rc = step.set(index, step.value);
    if (rc != 0) {
      QEL_TRACE_ERROR("%s() failed, rc = 0x%08x\n", step.name, unsigned(rc));
      return OBJMGR_FAILED;
    }
  }
  return OBJMGR_OK;
}

// Clearing the name removes the account, never the last named one.
ObjMgrStatus RemoveAccount(uint8_t index) {
  char name[kNameBuffer];
  if (!ReadName(index, name)) {
    QEL_TRACE_DEBUG("Unable to get user name for index %u\n", unsigned(index));
    return OBJMGR_FAILED;
  }
  // A blank slot counts as already removed, so clearing a name twice succeeds.
  if (name[0] == '\0') return OBJMGR_OK;
  // By now a slot from 2 to 16 is known to bear a name, so when all names can be read, a count of
  // one can only mean this slot.
  if (NamedUsers() == 1) {
    QEL_TRACE_DEBUG("Removal of last user is not allowed\n");
    return OBJMGR_NOT_SUPPORTED;
  }
  return ResetAccount(index);
}

// The user index of the path key of CreateInstance and DeleteInstance.
ObjMgrStatus KeyIndex(const char* path, uint8_t* index) {
  char text[8] = {};
  const uint32_t status = ObjPathGetKeyValue(path, "UserID", text, sizeof text);
  // The path parser's own status goes back to the caller unchanged.
  if (status != 0) return status;
  // At most three digits are converted, so the number cannot overflow: "16" passes and "0016" is
  // refused for its length.
  if (std::strlen(text) > 3 || !StrIsDecimal(text)) return OBJMGR_BAD_PARAMETER;
  const uint32_t value = StrToUint32(text);
  // Must come before the narrowing to uint8_t, which would turn 257 into the valid index 1.
  if (value < kFirstUser || value > kLastUser) return OBJMGR_BAD_PARAMETER;
  *index = uint8_t(value);
  return OBJMGR_OK;
}

// Reads authContext without a test, so callers must first rule out a null provider and a null
// context.
bool ChangeAllowed(const ProviderObject* provider) { return (provider->authContext->privileges & kPrivUserChange) != 0; }

// Neither this set nor the password set holds a space, so text with one is refused. The password
// set is this one plus the five characters of kNameForbidden.
constexpr char kNameCharacters[] =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789~`!#$^&*()_-+={}[]|:;'<>?,%";
constexpr char kNameForbidden[] = "/\\.@\"";
constexpr char kPasswordCharacters[] =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789~`!#$^&*()_-+={}[]|:;'<>?,%/\\.@\"";

}  // namespace

ObjMgrStatus MeUserGetId(const char* path, uint8_t* index) { return IndexedProviderGetIndex(kUserKey, path, index); }

// Compares case-sensitively and includes the slot being renamed, so writing a user's present name
// again yields OBJMGR_EXISTS.
ObjMgrStatus MeUserNameInUse(const char* name) {
  char stored[kNameBuffer];
  for (uint8_t i = kFirstUser; i <= kLastUser; ++i) {
    // User 1 is the null user: its name is fixed and empty, and controllers
    // may refuse to read it.
    if (!ReadName(i, stored)) {
      if (i == kFirstUser) continue;
      // The unreadable name might be the very duplicate looked for, so the scan gives up instead
      // of calling the name free.
      return OBJMGR_FAILED;
    }
    if (std::strcmp(stored, name) == 0) return OBJMGR_EXISTS;
  }
  return OBJMGR_NO_SUCH_PROPERTY;
}

// The privilege is tested before the path is parsed. An unknown property gives
// OBJMGR_BAD_PARAMETER, a known one without a getter OBJMGR_NOT_SUPPORTED.
ObjMgrStatus MeUserGetProperty(ProviderObject* provider, const char* path, const char* property, uint16_t length,
                               char* buffer) {
  if (provider == nullptr) {
    QEL_TRACE_ASSERT();
    return OBJMGR_BAD_PARAMETER;
  }
  if (provider->authContext == nullptr || property == nullptr || buffer == nullptr) return OBJMGR_BAD_PARAMETER;
  if ((provider->authContext->privileges & kPrivRead) == 0) return OBJMGR_ACCESS_DENIED;
  uint8_t index = 0;
  const ObjMgrStatus status = MeUserGetId(path, &index);
  if (status != OBJMGR_OK) return status;
  const IndexedPropertyTableEntry* row = FindRow(property);
  if (row == nullptr) return OBJMGR_BAD_PARAMETER;
  if (row->getter == nullptr) return OBJMGR_NOT_SUPPORTED;
  return row->getter(index, buffer, length) == 0 ? OBJMGR_OK : OBJMGR_BAD_PARAMETER;
}

// Applies the account rules before the row's setter runs: enabling needs a name and a password, a
// new name must be free, and a property other than UserName needs a slot that already bears a
// name. Setting up a blank slot therefore starts with its name.
ObjMgrStatus MeUserSetProperty(ProviderObject* provider, const char* path, const char* property, const char* value) {
  if (provider == nullptr) {
    QEL_TRACE_ASSERT();
    return OBJMGR_BAD_PARAMETER;
  }
  if (provider->authContext == nullptr || path == nullptr || property == nullptr || value == nullptr)
    return OBJMGR_BAD_PARAMETER;
  if (!ChangeAllowed(provider)) return OBJMGR_ACCESS_DENIED;
  uint8_t index = 0;
  ObjMgrStatus status = MeUserGetId(path, &index);
  if (status != OBJMGR_OK) return status;
  const IndexedPropertyTableEntry* row = FindRow(property);
  if (row == nullptr || row->setter == nullptr) return OBJMGR_BAD_PARAMETER;
  const bool naming = std::strcmp(property, "UserName") == 0;
  char name[kNameBuffer];
  // Only switching on is tested here. Switching off skips the password test but still meets the
  // name test further down.
  if (std::strcmp(property, "Enabled") == 0 && StrToBoolean(value) != 0) {
    if (!ReadName(index, name)) {
      QEL_TRACE_ERROR("Unable to get the username, index = %d\n", int(index));
      return OBJMGR_FAILED;
    }
    if (name[0] == '\0') {
      QEL_TRACE_ERROR("User name is blank, so we do not allow the user to be enabled\n");
      return OBJMGR_NOT_SUPPORTED;
    }
    // Tries an empty password. Zero means that it was accepted, so the account has none.
    if (UserValidate(index, name, "") == 0) {
      QEL_TRACE_ERROR("Password is blank, so we do not allow the user to be enabled\n");
      return OBJMGR_NOT_SUPPORTED;
    }
  }
  if (naming && value[0] != '\0') {
    status = MeUserNameInUse(value);
    // The result left over is OBJMGR_NO_SUCH_PROPERTY, which here means that the name is free.
    if (status == OBJMGR_FAILED || status == OBJMGR_EXISTS) return status;
  }
  // On a blank slot this turns away even a request to disable it.
  if (!naming) {
    if (!ReadName(index, name)) return OBJMGR_FAILED;
    if (name[0] == '\0') {
      QEL_TRACE_ERROR("User name is blank, so other property sets not allowed\n");
      return OBJMGR_NOT_SUPPORTED;
    }
  }
  // An empty name must not reach the row's setter: RemoveAccount applies the last-user rule and
  // clears the privileges, serial-over-LAN access and password as well.
  if (naming && value[0] == '\0') return RemoveAccount(index);
  return row->setter(index, value) == 0 ? OBJMGR_OK : OBJMGR_BAD_PARAMETER;
}

// Fills a blank slot from the keys of the path: UserID picks the slot, UserName is required, the
// password and privileges are optional. Nothing here enables the account; that takes a later write
// of Enabled, which tests for a name and a password. A failure part-way leaves the name and the
// earlier settings in place.
ObjMgrStatus MeUserCreateInstance(ProviderObject* provider, const char* path) {
  if (provider == nullptr || provider->authContext == nullptr) {
    QEL_TRACE_ASSERT();
    return OBJMGR_BAD_PARAMETER;
  }
  if (!ChangeAllowed(provider)) return OBJMGR_ACCESS_DENIED;
  uint8_t index = 0;
  ObjMgrStatus status = KeyIndex(path, &index);
  if (status != OBJMGR_OK) return status;
  char name[kNameBuffer];
  // Creation does not overwrite: a slot that has a name, or whose name cannot be read, is refused.
  if (!ReadName(index, name) || name[0] != '\0') return OBJMGR_BAD_PARAMETER;
  // Room for 32 characters and the terminator, one more than allowed, so that a name of 32
  // characters can be told from one of 31 and refused.
  char wanted[kCreateNameLimit + 2] = {};
  status = ObjPathGetKeyValue(path, "UserName", wanted, sizeof wanted);
  if (status != 0) return status;
  if (std::strlen(wanted) > kCreateNameLimit) return OBJMGR_BAD_PARAMETER;
  // This also refuses an empty UserName: the slot was just found blank, so the scan meets an equal
  // empty name unless an unreadable one stops it first.
  status = MeUserNameInUse(wanted);
  if (status == OBJMGR_FAILED || status == OBJMGR_EXISTS) return status;
  if (UserSetName(index, wanted) != 0) {
    QEL_TRACE_ASSERT();
    return OBJMGR_FAILED;
  }
  struct Step {
    const char* key;
    int (*set)(uint8_t, const char*);
  };
  static constexpr Step kSteps[] = {{"Password", UserSetPassword},
                                    {"QelPrivilege", UserSetQelPrivilege},
                                    {"LanPrivilege", UserSetLanPrivilege},
                                    {"SerialPrivilege", UserSetSerialPrivilege}};
  for (const Step& step : kSteps) {
    char value[kValueBuffer] = {};
    // A key that cannot be read from the path is passed over, and no setter runs for it.
    if (ObjPathGetKeyValue(path, step.key, value, sizeof value) != 0) continue;
    const int rc = step.set(index, value);
    std::memset(value, 0, sizeof value);
    if (rc != 0) {
      QEL_TRACE_ASSERT();
      return OBJMGR_FAILED;
    }
  }
  return OBJMGR_OK;
}

// Deleting an account follows the removal rule of clearing its name: never
// the last named user, and its serial-over-LAN access goes too.
ObjMgrStatus MeUserDeleteInstance(ProviderObject* provider, const char* path) {
  if (provider == nullptr || provider->authContext == nullptr) {
    QEL_TRACE_ASSERT();
    return OBJMGR_BAD_PARAMETER;
  }
  if (!ChangeAllowed(provider)) return OBJMGR_ACCESS_DENIED;
  uint8_t index = 0;
  ObjMgrStatus status = KeyIndex(path, &index);
  if (status != OBJMGR_OK) return status;
  char name[kNameBuffer];
  if (!ReadName(index, name)) {
    QEL_TRACE_ASSERT();
    return OBJMGR_BAD_PARAMETER;
  }
  // Deleting a blank slot is an error, whereas RemoveAccount returns OBJMGR_OK for the same state.
  if (name[0] == '\0') return OBJMGR_BAD_PARAMETER;
  if (NamedUsers() == 1) {
    QEL_TRACE_DEBUG("Removal of last user is not allowed\n");
    return OBJMGR_NOT_SUPPORTED;
  }
  // Disabling comes first for the reason given in ResetAccount. The order and the LAN and serial
  // values differ from that table, so the two are not interchangeable: here the name goes second,
  // and a failure after it leaves a disabled slot without a name.
  static constexpr ResetStep kSteps[] = {
      {"UserSetEnabled", UserSetEnabled, "0"},   {"UserSetName", UserSetName, ""},          {"UserSetQelPrivilege", UserSetQelPrivilege, "0x00000000"},
      {"UserSetLanPrivilege", UserSetLanPrivilege, "0"}, {"UserSetSerialPrivilege", UserSetSerialPrivilege, "0"},
      {"UserSolEnable", UserSolEnable, "0"},     {"UserSetPassword", UserSetPassword, ""},
  };
  for (const ResetStep& step : kSteps) {
    if (step.set(index, step.value) != 0) {
      QEL_TRACE_ASSERT();
      return OBJMGR_FAILED;
    }
  }
  return OBJMGR_OK;
}

// Rows take part in table order when the list names them exactly.
ObjMgrStatus MeUserModifyInstance(ProviderObject* provider, const char* path, const char* list) {
  if (provider == nullptr || provider->authContext == nullptr) {
    QEL_TRACE_ASSERT();
    return OBJMGR_FAILED;
  }
  if (!ChangeAllowed(provider)) return OBJMGR_ACCESS_DENIED;
  if (list == nullptr) return OBJMGR_FAILED;
  // Stays a failure until a row is applied, so a list that names no known property is reported as
  // failed.
  ObjMgrStatus result = OBJMGR_FAILED;
  for (const IndexedPropertyTableEntry* row = meUserPropertyTable; row->name != nullptr; ++row) {
    // A cheap first test. It also hits when the name is just part of a longer word, which the key
    // lookup below has to settle.
    if (std::strstr(list, row->name) == nullptr) continue;
    char value[kValueBuffer] = {};
    const uint32_t found = StrGetKeyValue(list, row->name, kNameBuffer, value);
    if (found == kStrKeyAbsent) continue;
    if (found != kStrOk) return OBJMGR_BAD_PARAMETER;
    if (provider->ops.SetProperty == nullptr) return OBJMGR_NOT_SUPPORTED;
    // With kUserOps this slot is MeUserSetProperty, so each value meets the account rules. Values
    // set before a failing one stay set.
    result = provider->ops.SetProperty(provider, path, row->name, value);
    std::memset(value, 0, sizeof value);
    if (result != OBJMGR_OK) return result;
  }
  return result;
}

// UserID is added from the parsed index, ahead of the table rows. The first read or add that fails
// ends the walk with its status.
ObjMgrStatus MeUserGetInstance(ProviderObject* provider, const char* path, const char* filter,
                               InstanceBuffer* instance) {
  if (provider == nullptr || instance == nullptr || provider->authContext == nullptr) {
    QEL_TRACE_ASSERT();
    return OBJMGR_BAD_PARAMETER;
  }
  if ((provider->authContext->privileges & kPrivRead) == 0) return OBJMGR_ACCESS_DENIED;
  const ObjMgrOpsTable* ops = ObjMgrGetOpsTable();
  uint8_t index = 0;
  ObjMgrStatus status = MeUserGetId(path, &index);
  if (status != OBJMGR_OK) return status;
  if (ops == nullptr || ops->InstanceAddProperty == nullptr) return OBJMGR_BAD_PARAMETER;
  const std::string key = std::to_string(unsigned(index));
  if ((status = ops->InstanceAddProperty(instance, "UserID", key.c_str())) != OBJMGR_OK) return status;
  for (const IndexedPropertyTableEntry* row = meUserPropertyTable; row->name != nullptr; ++row) {
    if (row->getter == nullptr) continue;
    // A null filter takes every row with a getter. Otherwise the filter is searched as plain text,
    // so a row is included wherever its name occurs, even inside a longer one.
    if (filter != nullptr && std::strstr(filter, row->name) == nullptr) continue;
    char value[kValueBuffer] = {};
    if ((status = MeUserGetProperty(provider, path, row->name, sizeof value, value)) != OBJMGR_OK) return status;
    if ((status = ops->InstanceAddProperty(instance, row->name, value)) != OBJMGR_OK) return status;
  }
  return OBJMGR_OK;
}

// Judges the text alone and does not ask the controller. Whether a name is taken or an account may
// be enabled is decided in MeUserSetProperty. Properties without a branch of their own pass.
ObjMgrStatus MeUserPropertyValidate(ProviderObject*, const char* className, const char* property, const char* value,
                                    const void*) {
  if (className == nullptr || property == nullptr || value == nullptr) {
    QEL_TRACE_ASSERT();
    return OBJMGR_BAD_PARAMETER;
  }
  if (std::strcmp(className, "OEM_VORN_User") != 0) {
    QEL_TRACE_DEBUG("Invalid classname\n");
    return OBJMGR_BAD_PARAMETER;
  }
  if (std::strcmp(property, "UserName") == 0) {
    // An empty name is valid because it is how a removal is requested.
    if (value[0] == '\0') return OBJMGR_OK;
    return StrContainsNone(value, kNameForbidden) && StrContainsOnly(value, kNameCharacters) ? OBJMGR_OK
                                                                                           : OBJMGR_BAD_PARAMETER;
  }
  if (std::strcmp(property, "Password") == 0) {
    if (value[0] == '\0') {
      QEL_TRACE_DEBUG("Blank passwords are not allowed for user configuration\n");
      return OBJMGR_BAD_PARAMETER;
    }
    return StrContainsOnly(value, kPasswordCharacters) ? OBJMGR_OK : OBJMGR_BAD_PARAMETER;
  }
  if (std::strcmp(property, "QelPrivilege") == 0) {
    // The cast folds both bounds into one comparison: -1 becomes 4294967295 and is refused like
    // 512, while 0 to 511 pass.
    if (uint32_t(StrToSint32(value)) > 511) {
      QEL_TRACE_DEBUG("Out of bounds condition\n");
      return OBJMGR_BAD_PARAMETER;
    }
  }
  return OBJMGR_OK;
}

// --- Registration of the user, user-domain and smart-card providers ----------


namespace {

// The two enumeration slots hold small functions that refuse, so they can be called and are not
// null.
constexpr ProviderOps kUserOps = {
    .PropertyValidate = MeUserPropertyValidate,
    .GetInstance = MeUserGetInstance,
    .CreateInstance = MeUserCreateInstance,
    .DeleteInstance = MeUserDeleteInstance,
    .ModifyInstance = MeUserModifyInstance,
    .EnumerateInstances = [](ProviderObject*, const char*, uint32_t, InstanceListBuffer*) { return OBJMGR_NOT_SUPPORTED; },
    .EnumerateInstanceNames = [](ProviderObject*, const char*, NameListBuffer*) { return OBJMGR_NOT_SUPPORTED; },
    .GetProperty = MeUserGetProperty,
    .SetProperty = MeUserSetProperty,
    .InvokeMethod = MeInvokeMethod,
};

constexpr IndexedProviderSpec kUserDomainSpec = {.key = "UserDomainId", .minIndex = 1, .maxIndex = 40,
                                                 .table = oemUdPropertyTable};
// Starts from the generic indexed-table operations and replaces just the method call. The spec has
// to be constexpr because it is a template argument.
constexpr ProviderOps kUserDomainOps = [] {
  ProviderOps ops = IndexedProviderOps<kUserDomainSpec>();
  ops.InvokeMethod = MeInvokeMethod;
  return ops;
}();

// Null slots mark what this class does not provide: validation, creation, deletion and
// enumeration.
constexpr ProviderOps kSmartCardOps = {
    .PropertyValidate = nullptr,
    .GetInstance = MeGetInstance,
    .CreateInstance = nullptr,
    .DeleteInstance = nullptr,
    .ModifyInstance = MeModifyInstance,
    .EnumerateInstances = nullptr,
    .EnumerateInstanceNames = nullptr,
    .GetProperty = MeGetProperty,
    .SetProperty = MeSetProperty,
    .InvokeMethod = MeInvokeMethod,
};

}  // namespace

// No table is handed over, since the user operations walk meUserPropertyTable themselves.
// MeUserPropertyValidate compares against this same class name, so the two must change together.
ObjMgrStatus OemUserProviderRegister() { return ProviderFileRegister("OEM_VORN_User", nullptr, kUserOps); }
ObjMgrStatus OemUserProviderUnregister() { return ProviderFileUnregister("OEM_VORN_User"); }
ObjMgrStatus OemUserDomainProviderRegister() {
  return ProviderFileRegister("OEM_VORN_UserDomain", oemUdPropertyTable, kUserDomainOps);
}
ObjMgrStatus OemUserDomainProviderUnregister() { return ProviderFileUnregister("OEM_VORN_UserDomain"); }
ObjMgrStatus OemSmartCardProviderRegister() {
  return ProviderFileRegister("OEM_VORN_SmartCard", oemSmartCardPropertyTable, kSmartCardOps);
}
ObjMgrStatus OemSmartCardProviderUnregister() { return ProviderFileUnregister("OEM_VORN_SmartCard"); }
