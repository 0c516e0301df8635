// Requests from sessions to providers: the common checks, validation of new
// values against type codes and qualifiers, the per-operation steps, and a
// change the controller refused for privilege reported as refused for it.
#include <cstdio>
#include <cstring>

#include "access/qelipmi_status.h"
#include "objmodel/map.h"
#include "objmodel/objmgr.h"
#include "base/trace.h"

namespace {

// A session's request is carried to the provider of the class named in its path. The session is
// checked, the class name is cut from the path, the provider is looked up together with the
// operation wanted, and the session's authContext is put into the provider before the call. That
// field lives in the shared provider object, so it has to be written again for each request.
// Operations that change something run through Changing, and new values pass
// ObjMgrValidateProperty before a provider is asked to store them.
constexpr uint32_t kKeyBuffer = 64;
constexpr uint32_t kValueBuffer = kMapMaxValue + 1;
constexpr uint32_t kValueMapToken = 255;
// Applies only to strings whose property has no MaxLen qualifier.
constexpr uint32_t kDefaultStringMax = 1025;

bool ValidSession(const MapSession* session) { return session != nullptr && session->magic == kMapSessionMagic; }

// The class part of an object path: the text before its first '.'.
struct ClassName {
  char text[kObjMgrNameLimit] = {};
  bool ok = false;
  // "Cls.Key=1" has its dot at 3 and gives "Cls"; a path without a dot is taken whole. The path
  // must not be null. The longest name accepted is one character below kObjMgrNameLimit, and text
  // starts out zeroed, so the NUL is already in place.
  explicit ClassName(const char* path) {
    const char* dot = std::strchr(path, '.');
    const size_t n = dot != nullptr ? size_t(dot - path) : std::strlen(path);
    if (n >= sizeof text) {
      QEL_TRACE_ASSERT();
      return;
    }
    std::memcpy(text, path, n);
    ok = true;
  }
};

// Common steps: session, class, provider with its operation, access context.
template <typename Op>
ObjMgrStatus FindProvider(const char* className, Op ProviderOps::*op, ProviderObject** out) {
  // This lookup may load the class first, so a class nobody has used yet is still found here.
  ProviderObject* provider = ObjMgrGetProviderObject(className, kProviderSelectMask);
  if (provider == nullptr) return OBJMGR_NO_SUCH_CLASS;
  // A provider leaves an operation null when it does not offer it, and the member pointer names
  // the one to test. The out parameter is set only on success.
  if (provider->ops.*op == nullptr) return OBJMGR_NOT_SUPPORTED;
  *out = provider;
  return OBJMGR_OK;
}

template <typename Op>
ObjMgrStatus Prepare(MapSession* session, const char* path, Op ProviderOps::*op, ClassName* name,
                     ProviderObject** out) {
  // Comes before the name is cut, since ClassName searches the path without a null check of its
  // own.
  if (!ValidSession(session) || path == nullptr) return OBJMGR_BAD_PARAMETER;
  *name = ClassName(path);
  if (!name->ok) return OBJMGR_NO_SUCH_CLASS;
  return FindProvider(name->text, op, out);
}

bool IsUnsignedType(PropertyTypeCode type) { return type == kTypeUint8 || type == kTypeUint16 || type == kTypeUint32; }
bool IsSignedType(PropertyTypeCode type) { return type == kTypeSint8 || type == kTypeSint16 || type == kTypeSint32; }

// -1, 0 or 1 as the value compares with the bound, by the property's type.
int CompareNumber(PropertyTypeCode type, const char* value, const char* bound) {
  // Numbers are compared by value, since as text "9" would sort behind "10". The unsigned branch
  // keeps values above 2147483647 apart from negative ones, and comparing instead of subtracting
  // cannot overflow.
  if (IsUnsignedType(type)) {
    const uint32_t a = StrToUint32(value), b = StrToUint32(bound);
    return a < b ? -1 : (a > b ? 1 : 0);
  }
  const int32_t a = StrToSint32(value), b = StrToSint32(bound);
  return a < b ? -1 : (a > b ? 1 : 0);
}

// Runs a provider's change; one that failed after the controller refused a
// request for privilege is refused for privilege, never an invalid value.
template <typename Run>
ObjMgrStatus Changing(Run run) {
  // The mark outlives a single call, so it is cleared first; otherwise a refusal from an earlier
  // request would colour this result.
  QelIpmiClearRefusedForPrivilege();
  const ObjMgrStatus result = run();
  // Success stands even when a request was refused along the way. With the mark set,
  // OBJMGR_BAD_PARAMETER turns into OBJMGR_ACCESS_DENIED; without it, the provider's result passes
  // unchanged.
  if (result == OBJMGR_OK || result == OBJMGR_ACCESS_DENIED || !QelIpmiRefusedForPrivilege()) return result;
  QEL_TRACE_DEBUG("the controller refused a request for privilege\n");
  return OBJMGR_ACCESS_DENIED;
}

bool InValueMap(const char* values, const char* value) {
  char token[kValueMapToken];
  for (uint16_t i = 0; StrGetToken(values, i, sizeof token, token) == 0; ++i) {
    // Compared as whole text, so "01" does not match an entry "1".
    if (std::strcmp(token, value) == 0) return true;
  }
  return false;
}

}  // namespace

// The checks run from general to specific: known property, fitting type, the provider's own
// validator, then the length, range and value list from the qualifiers. The first one that fails
// decides the status.
ObjMgrStatus ObjMgrValidateProperty(const char* className, const char* property, const char* value) {
  if (className == nullptr || property == nullptr || value == nullptr) return OBJMGR_BAD_PARAMETER;
  const PropertyRecord* record = ObjMgrGetClassProperty(className, property);
  if (record == nullptr) return OBJMGR_NO_SUCH_PROPERTY;
  // The type comes first because the range checks below convert the text to a number and rely on
  // its form.
  if (!StrIsType(value, record->type)) return OBJMGR_BAD_PARAMETER;
  ProviderObject* provider = ObjMgrGetProviderObject(className, kProviderSelectMask);
  if (provider == nullptr) return OBJMGR_NO_SUCH_CLASS;
  if (provider->ops.PropertyValidate != nullptr) {
    // Wrapped in Changing so that a validator failing over a refused request reports the missing
    // privilege and not a bad value.
    const ObjMgrStatus status = Changing(
        [&] { return provider->ops.PropertyValidate(provider, className, property, value, provider->propertyTable); });
    if (status != OBJMGR_OK) return status;
  }
  const size_t length = std::strlen(value);
  // MaxLen holds for a property of any type and replaces the default limit, whether lower or
  // higher. The length excludes the NUL: with MaxLen "16", 16 characters pass and 17 are refused.
  if (const QualifierRecord* maxLen = ObjMgrGetPropertyQualifier(className, property, "MaxLen")) {
    if (length > StrToUint32(maxLen->value)) return OBJMGR_BAD_PARAMETER;
  } else if (record->type == kTypeString && length > kDefaultStringMax) {
    return OBJMGR_BAD_PARAMETER;
  }
  // Both bounds are optional and inclusive: with Min "1" and Max "10", 1 and 10 pass while 0 and
  // 11 are refused.
  if (IsUnsignedType(record->type) || IsSignedType(record->type)) {
    if (const QualifierRecord* min = ObjMgrGetPropertyQualifier(className, property, "Min")) {
      if (CompareNumber(record->type, value, min->value) < 0) return OBJMGR_BAD_PARAMETER;
    }
    if (const QualifierRecord* max = ObjMgrGetPropertyQualifier(className, property, "Max")) {
      if (CompareNumber(record->type, value, max->value) > 0) return OBJMGR_BAD_PARAMETER;
    }
  }
  // The text is matched as the caller wrote it, because ObjMgrSetProperty turns numbers into
  // decimal only after this check.
  if (const QualifierRecord* valueMap = ObjMgrGetPropertyQualifier(className, property, "ValueMap")) {
    if (!InValueMap(valueMap->value, value)) return OBJMGR_BAD_PARAMETER;
  }
  return OBJMGR_OK;
}

ObjMgrStatus ObjMgrGetInstance(MapSession* session, const char* path, const char* filter, InstanceBuffer* instance) {
  if (!ValidSession(session) || path == nullptr || !InstanceIsValid(instance)) return OBJMGR_BAD_PARAMETER;
  // The length comes from the instance itself, so it is read before InstanceInit starts the same
  // buffer over. This happens ahead of the class lookup, so the instance is started over even when
  // the class turns out to be unknown.
  const uint32_t length = InstanceGetLength(instance);
  if (InstanceInit(instance, length) == nullptr) return OBJMGR_BAD_PARAMETER;
  ClassName name(path);
  ProviderObject* provider = nullptr;
  if (!name.ok) return OBJMGR_NO_SUCH_CLASS;
  ObjMgrStatus status = FindProvider(name.text, &ProviderOps::GetInstance, &provider);
  if (status != OBJMGR_OK) return status;
  InstanceSetOwner(instance, provider);
  provider->authContext = session->authContext;
  // Reads go straight to the provider; the privilege mapping in Changing is kept for changes.
  return provider->ops.GetInstance(provider, path, filter, instance);
}

ObjMgrStatus ObjMgrCreateInstance(MapSession* session, const char* path) {
  // An empty name only gives Prepare an object to fill in.
  ClassName name("");
  ProviderObject* provider = nullptr;
  const ObjMgrStatus status = Prepare(session, path, &ProviderOps::CreateInstance, &name, &provider);
  if (status != OBJMGR_OK) return status;
  provider->authContext = session->authContext;
  return Changing([&] { return provider->ops.CreateInstance(provider, path); });
}

ObjMgrStatus ObjMgrDeleteInstance(MapSession* session, const char* path) {
  ClassName name("");
  ProviderObject* provider = nullptr;
  const ObjMgrStatus status = Prepare(session, path, &ProviderOps::DeleteInstance, &name, &provider);
  if (status != OBJMGR_OK) return status;
  provider->authContext = session->authContext;
  // The provider gets the whole path, not just the class part, since what follows the dot was not
  // examined here.
  return Changing([&] { return provider->ops.DeleteInstance(provider, path); });
}

ObjMgrStatus ObjMgrModifyInstance(MapSession* session, const char* path, const char* list) {
  ClassName name("");
  ProviderObject* provider = nullptr;
  ObjMgrStatus status = Prepare(session, path, &ProviderOps::ModifyInstance, &name, &provider);
  if (status != OBJMGR_OK) return status;
  // Tested after Prepare, so an unknown class or an unsupported operation is reported ahead of a
  // missing list.
  if (list == nullptr) return OBJMGR_BAD_PARAMETER;
  // Every pair is validated before the provider sees the list. A key or value
  // too long for its buffer refuses the whole request: stopping there would
  // hand the pairs behind it to the provider unchecked.
  char key[kKeyBuffer];
  char value[kValueBuffer];
  // Set before the loop because the validators called in it run on this provider.
  provider->authContext = session->authContext;
  for (uint16_t i = 0;; ++i) {
    const uint32_t tokenStatus = StrGetToken(list, i, sizeof key, key);
    if (tokenStatus == kStrTooLong) return OBJMGR_BAD_PARAMETER;
    if (tokenStatus != kStrOk) break;
    const uint32_t valueStatus = StrGetKeyValue(list, key, sizeof value, value);
    if (valueStatus == kStrTooLong) return OBJMGR_BAD_PARAMETER;
    if (valueStatus != kStrOk) break;
    status = ObjMgrValidateProperty(name.text, key, value);
    // The first refused pair ends the request before ModifyInstance is called, so none of the
    // pairs has been handed over for storing.
    if (status != OBJMGR_OK) return status;
  }
  // Validators have run on the same provider object since the first assignment, so the session's
  // context is put in place again for the change itself.
  provider->authContext = session->authContext;
  // The list goes on as received; numbers in it are not rewritten in decimal as ObjMgrSetProperty
  // does.
  return Changing([&] { return provider->ops.ModifyInstance(provider, path, list); });
}

ObjMgrStatus ObjMgrEnumerateInstances(MapSession* session, const char* className, uint32_t flags,
                                      InstanceListBuffer* list) {
  if (!ValidSession(session) || className == nullptr || !InstanceListIsValid(list)) return OBJMGR_BAD_PARAMETER;
  // A name with a dot is cut for the lookup only; the provider still receives the original text.
  ClassName name(className);
  ProviderObject* provider = nullptr;
  if (!name.ok) return OBJMGR_NO_SUCH_CLASS;
  const ObjMgrStatus status = FindProvider(name.text, &ProviderOps::EnumerateInstances, &provider);
  if (status != OBJMGR_OK) return status;
  provider->authContext = session->authContext;
  return provider->ops.EnumerateInstances(provider, className, flags, list);
}

ObjMgrStatus ObjMgrEnumerateInstanceNames(MapSession* session, const char* className, NameListBuffer* list) {
  // The list buffer is checked before the lookup, so a bad buffer does not cause a class to be
  // loaded.
  if (!ValidSession(session) || className == nullptr || !NameListIsValid(list)) return OBJMGR_BAD_PARAMETER;
  ClassName name(className);
  ProviderObject* provider = nullptr;
  if (!name.ok) return OBJMGR_NO_SUCH_CLASS;
  const ObjMgrStatus status = FindProvider(name.text, &ProviderOps::EnumerateInstanceNames, &provider);
  if (status != OBJMGR_OK) return status;
  provider->authContext = session->authContext;
  return provider->ops.EnumerateInstanceNames(provider, className, list);
}

ObjMgrStatus ObjMgrGetProperty(MapSession* session, const char* path, const char* property, uint16_t length,
                               char* buffer) {
  // A null buffer is accepted only together with a length of 0.
  if (buffer == nullptr && length > 0) return OBJMGR_BAD_PARAMETER;
  ClassName name("");
  ProviderObject* provider = nullptr;
  const ObjMgrStatus status = Prepare(session, path, &ProviderOps::GetProperty, &name, &provider);
  if (status != OBJMGR_OK) return status;
  // Cleared before the call, so a getter that fails without writing leaves an empty text.
  if (length > 0) std::memset(buffer, 0, length);
  provider->authContext = session->authContext;
  // Placed right before the call so that the test below judges only what this getter asked of the
  // controller.
  QelIpmiClearLastAnswer();
  const ObjMgrStatus result = provider->ops.GetProperty(provider, path, property, length, buffer);
  // A getter that failed because the controller does not implement its
  // request reads as a property this interface does not serve.
  if ((result == OBJMGR_FAILED || result == OBJMGR_BAD_PARAMETER) && QelIpmiLastRefusedAsUnimplemented()) {
    QEL_TRACE_DEBUG("%s of %s: the controller does not implement the request\n", property, path);
    return OBJMGR_NOT_SUPPORTED;
  }
  return result;
}

ObjMgrStatus ObjMgrSetProperty(MapSession* session, const char* path, const char* property, const char* value) {
  ClassName name("");
  ProviderObject* provider = nullptr;
  ObjMgrStatus status = Prepare(session, path, &ProviderOps::SetProperty, &name, &provider);
  if (status != OBJMGR_OK) return status;
  if (value == nullptr || std::strlen(value) > kMapMaxValue) return OBJMGR_BAD_PARAMETER;
  // Validators that look at the caller's rights see this session's.
  provider->authContext = session->authContext;
  // Also covers a null or unknown property name, so neither reaches the provider.
  status = ObjMgrValidateProperty(name.text, property, value);
  if (status != OBJMGR_OK) return status;
  // Validation reports only a status, so the record is fetched again for the type that picks the
  // conversion.
  const PropertyRecord* record = ObjMgrGetClassProperty(name.text, property);
  if (record == nullptr) return OBJMGR_NO_SUCH_PROPERTY;
  // Numbers reach the provider in plain decimal ("0x1F" as "31", "010" as "10").
  char converted[16];
  const char* handed = value;
  if (IsUnsignedType(record->type)) {
    // Sixteen bytes are enough: 4294967295 needs 10 digits and -2147483648 needs 11 characters,
    // plus the NUL.
    std::snprintf(converted, sizeof converted, "%u", unsigned(StrToUint32(value)));
    handed = converted;
  } else if (IsSignedType(record->type)) {
    std::snprintf(converted, sizeof converted, "%d", int(StrToSint32(value)));
    handed = converted;
  }
  if (handed != value && std::strcmp(handed, value) != 0)
    QEL_TRACE_DEBUG("Property value converted %s->%s\n", value, handed);
  provider->authContext = session->authContext;
  // The lambda refers to locals such as converted, which works because Changing runs it before
  // returning. A provider that wants to keep the text has to copy it.
  return Changing([&] { return provider->ops.SetProperty(provider, path, property, handed); });
}

ObjMgrStatus ObjMgrInvokeMethod(MapSession* session, const char* path, const char* method, char* input,
                                uint32_t outLength, char* output, uint32_t* methodStatus) {
  ClassName name("");
  ProviderObject* provider = nullptr;
  const ObjMgrStatus status = Prepare(session, path, &ProviderOps::InvokeMethod, &name, &provider);
  if (status != OBJMGR_OK) return status;
  // Method name, input and output buffer reach the provider as given. Nothing here writes
  // methodStatus, so a request that fails in Prepare leaves it untouched.
  provider->authContext = session->authContext;
  return Changing(
      [&] { return provider->ops.InvokeMethod(provider, path, method, input, outLength, output, methodStatus); });
}
