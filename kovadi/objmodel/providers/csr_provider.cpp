// OEM_VORN_CSR: the request subject over the settings record, with the
// generate, status and download methods; OEM_VORN_CSRData and
// OEM_VORN_KMS_Profile: indexed tables over the controller's command lines.
#include "objmodel/providers/csr_provider.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "base/strutil.h"
#include "base/trace.h"
#include "objmodel/class_pattern.h"
#include "objmodel/classes/class_tables.h"
#include "objmodel/providers/indexed_provider.h"
#include "objmodel/providers/provider_base.h"
#include "property/csr.h"
#include "property/fwcli.h"

namespace {

// Validates property values and runs methods for three classes: the single request subject and two
// tables indexed 1 to 2. Each validator first checks its pointers and class name, then judges the
// value by property name and refuses names it does not know. The request's methods call the
// controller and put its answer in the method status, whereas the methods of the two tables only
// check their arguments and the write right. The operation sets near the end tie these functions
// to the generic or indexed operations, and the register functions publish them under the class
// names.
constexpr uint32_t kStatusBuffer = 32;

// An object without an authContext passes; otherwise bit 0x2 of its privileges is required, for
// status queries and downloads too.
bool MayWrite(const ProviderObject* provider) {
  return provider->authContext == nullptr || (provider->authContext->privileges & 0x2) != 0;
}

// Compares exactly, case included. Neither pointer may be null, so callers check first.
bool Is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

bool OneOf(const char* name, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (Is(name, n)) return true;
  return false;
}

// The common first step of the validators; they may compare property and value only after it
// returned OBJMGR_OK. A null pointer gives OBJMGR_FAILED, but a wrong class name gives
// OBJMGR_BAD_PARAMETER.
ObjMgrStatus ValidateStart(const char* className, const char* property, const char* value, const char* expected) {
  if (className == nullptr || property == nullptr || value == nullptr) {
    QEL_TRACE_ASSERT();
    return OBJMGR_FAILED;
  }
  return Is(className, expected) ? OBJMGR_OK : OBJMGR_BAD_PARAMETER;
}

// Both bounds are inclusive: with 2 and 2, "US" passes while "U" and "USA" fail.
bool Letters(const char* value, size_t min, size_t max) {
  const size_t n = std::strlen(value);
  return n >= min && n <= max && StrIsAlpha(value);
}

// Setter 0 gives 0, 2 gives 4, any other code is passed on.
ObjMgrStatus SetterResult(int rc) { return rc == 2 ? OBJMGR_BAD_PARAMETER : ObjMgrStatus(rc); }

// Two records, with indexes 1 and 2. The table must be the one that is registered for the class
// below.
constexpr IndexedProviderSpec kCsrDataSpec = {
    .key = "cfgQelSecCsrIndex", .minIndex = 1, .maxIndex = 2, .table = oemCsrDataPropertyTable,
    .setResult = SetterResult};
constexpr IndexedProviderSpec kKmsSpec = {
    .key = "KmsProfileIndex", .minIndex = 1, .maxIndex = 2, .table = oemKMSProfileTable, .setResult = SetterResult};

// Checks a call without asking anything of the controller: a null provider or method is traced and
// refused, then the write right decides. The method name itself is not compared.
ObjMgrStatus NoWork(ProviderObject* provider, const char* method, const char* trace) {
  if (provider == nullptr || method == nullptr) {
    QEL_TRACE_DEBUG("%s\n", trace);
    return OBJMGR_BAD_PARAMETER;
  }
  return MayWrite(provider) ? OBJMGR_OK : OBJMGR_ACCESS_DENIED;
}

bool InRange(const char* value, int32_t min, int32_t max) {
  // The sign is refused as text before conversion, so "-5" fails whatever the range. Both limits
  // belong to the range: for 1 to 65535, "65535" passes, "0" and "65536" do not.
  if (std::strchr(value, '-') != nullptr || !StrIsDecimal(value)) return false;
  const int32_t n = StrToSint32(value);
  return n >= min && n <= max;
}

}  // namespace

// OBJMGR_OK means that the method was known and its call was made; the controller's answer is in
// methodStatus. The status is cleared once the pointers and the write right are checked, so it
// reads 0 when a method is then refused.
ObjMgrStatus MeCsrInvokeMethod(ProviderObject* provider, const char*, const char* method, char*, uint32_t outLength,
                               char* output, uint32_t* methodStatus) {
  if (provider == nullptr || method == nullptr || methodStatus == nullptr) {
    QEL_TRACE_ASSERT();
    return OBJMGR_BAD_PARAMETER;
  }
  if (!MayWrite(provider)) return OBJMGR_ACCESS_DENIED;
  *methodStatus = 0;
  if (Is(method, "Generate")) {
    *methodStatus = uint32_t(CsrGenerate());
    return OBJMGR_OK;
  }
  if (Is(method, "GetStatus")) {
    // The number needs at most 10 digits and a terminator, which the minimum of 32 bytes covers.
    if (output == nullptr || outLength < kStatusBuffer) return OBJMGR_BAD_PARAMETER;
    // Starts at 0 because the number is printed whatever CsrGetStatus returns; read methodStatus
    // before relying on the text.
    uint32_t status = 0;
    *methodStatus = uint32_t(CsrGetStatus(&status));
    std::snprintf(output, outLength, "%u", status);
    return OBJMGR_OK;
  }
  if (Is(method, "GetStatusMessage")) {
    if (output == nullptr || outLength < kCsrMessageMinimum) return OBJMGR_BAD_PARAMETER;
    *methodStatus = uint32_t(CsrGetStatusMessage(output, outLength));
    return OBJMGR_OK;
  }
  if (Is(method, "Download")) {
    if (output == nullptr || outLength < kStatusBuffer) return OBJMGR_BAD_PARAMETER;
    // CsrDownload gets a local copy of the length, so a value it stores there does not reach the
    // caller.
    uint32_t length = outLength;
    *methodStatus = uint32_t(CsrDownload(output, &length));
    return OBJMGR_OK;
  }
  return OBJMGR_NOT_SUPPORTED;
}

// An empty country code or email is accepted; otherwise the country code must be exactly two
// letters. The provider and table arguments are not used.
ObjMgrStatus MeCsrPropertyValidate(ProviderObject*, const char* className, const char* property, const char* value,
                                   const void*) {
  if (const ObjMgrStatus s = ValidateStart(className, property, value, "OEM_VORN_CSR"); s != OBJMGR_OK) return s;
  if (Is(property, "CountryCode")) {
    if (value[0] == '\0' || Letters(value, 2, 2)) return OBJMGR_OK;
    QEL_TRACE_DEBUG("Invalid Country Code = %s\n", value);
    return OBJMGR_BAD_PARAMETER;
  }
  if (Is(property, "Email")) {
    if (value[0] == '\0') return OBJMGR_OK;
    // A value without an at sign is refused without a trace; one that has it must still pass the
    // full address check, which does trace.
    if (std::strchr(value, '@') == nullptr) return OBJMGR_BAD_PARAMETER;
    if (!StrIsEmailAddress(value)) {
      QEL_TRACE_DEBUG("Email ID = %s\n", value);
      return OBJMGR_BAD_PARAMETER;
    }
    return OBJMGR_OK;
  }
  // For these properties just the name is checked here and the value passes unchanged.
  if (OneOf(property, {"KeySize", "CommonName", "OrgName", "OrgUnit", "Locality", "StateName"})) return OBJMGR_OK;
  return OBJMGR_BAD_PARAMETER;
}

// Looser than the rules of the request class: the country code may be one or two letters, and a
// non-empty email needs only an at sign.
ObjMgrStatus MeCsrDataPropertyValidate(ProviderObject*, const char* className, const char* property,
                                       const char* value, const void*) {
  if (const ObjMgrStatus s = ValidateStart(className, property, value, "OEM_VORN_CSRData"); s != OBJMGR_OK)
    return s;
  if (Is(property, "cfgQelSecCsrCountryCode"))
    return value[0] == '\0' || Letters(value, 1, 2) ? OBJMGR_OK : OBJMGR_BAD_PARAMETER;
  if (Is(property, "cfgQelSecCsrEmail"))
    return value[0] == '\0' || std::strchr(value, '@') != nullptr ? OBJMGR_OK : OBJMGR_BAD_PARAMETER;
  if (OneOf(property, {"cfgQelSecCsrKeySize", "cfgQelSecCsrCommonName", "cfgQelSecCsrOrgName", "cfgQelSecCsrOrgUnit",
                       "cfgQelSecCsrLocality", "cfgQelSecCsrStateName"}))
    return OBJMGR_OK;
  return OBJMGR_BAD_PARAMETER;
}

// The result starts as OBJMGR_OK from the common check and is lowered only by a failed rule, so
// KmsProfileIPAddress passes with any value. When the common check fails, the function returns
// before the closing trace.
ObjMgrStatus MeKmsProfilePropertyValidate(ProviderObject*, const char* className, const char* property,
                                          const char* value, const void*) {
  ObjMgrStatus result = ValidateStart(className, property, value, "OEM_VORN_KMS_Profile");
  if (result != OBJMGR_OK) return result;
  if (Is(property, "KmsProfilePortNumber")) {
    result = InRange(value, 1, 65535) ? OBJMGR_OK : OBJMGR_BAD_PARAMETER;
  } else if (Is(property, "KmsProfileTimeout")) {
    // Both ends are allowed: "15" and "600" pass, "14" and "601" do not.
    result = InRange(value, 15, 600) ? OBJMGR_OK : OBJMGR_BAD_PARAMETER;
  } else if (Is(property, "KmsProfileDevGroup")) {
    // Unlike the optional fields of the request subject, the group may not be empty.
    if (value[0] == '\0' || !StrIsIdentifier(value)) {
      QEL_TRACE_DEBUG("DEV Group Invalid = %s\n", value);
      result = OBJMGR_BAD_PARAMETER;
    }
  } else if (!Is(property, "KmsProfileIPAddress")) {
    result = OBJMGR_BAD_PARAMETER;
  }
  QEL_TRACE_DEBUG("Function Return Value = %d\n", int(result));
  return result;
}

ObjMgrStatus MeCsrDataInvokeMethod(ProviderObject* provider, const char*, const char* method, char*, uint32_t, char*,
                                   uint32_t* methodStatus) {
  QEL_TRACE_DEBUG("In CSRDATAINVOKEMETHOD %s\n", method != nullptr ? method : "(null)");
  // Folds a null methodStatus into a null provider so that the one check in NoWork refuses both.
  // Only the local pointer changes.
  if (methodStatus == nullptr) provider = nullptr;
  return NoWork(provider, method, "Invalid Parameters for csrGenerate");
}

// Also requires an input string, though its content is not read.
ObjMgrStatus MeKmsProfileInvokeMethod(ProviderObject* provider, const char*, const char* method, char* input,
                                      uint32_t, char*, uint32_t* methodStatus) {
  if (input == nullptr || methodStatus == nullptr) provider = nullptr;
  return NoWork(provider, method, "Invalid Parameters for TestConnectivity");
}

namespace {

// A single-instance set: no enumeration, create or delete is assigned, so those entries stay
// empty.
constexpr ProviderOps kCsrOps = [] {
  ProviderOps ops{};
  ops.PropertyValidate = MeCsrPropertyValidate;
  ops.GetInstance = MeGetInstance;
  ops.ModifyInstance = MeModifyInstance;
  ops.GetProperty = MeGetProperty;
  ops.SetProperty = MeSetProperty;
  ops.InvokeMethod = MeCsrInvokeMethod;
  return ops;
}();

// Starts from the indexed operations for this record layout and then sets the validator and method
// entry. The spec is a template argument, so it must remain a compile-time constant.
constexpr ProviderOps kCsrDataOps = [] {
  ProviderOps ops = IndexedProviderOps<kCsrDataSpec>();
  ops.PropertyValidate = MeCsrDataPropertyValidate;
  ops.InvokeMethod = MeCsrDataInvokeMethod;
  return ops;
}();

// Takes the indexed set but clears reading and changing a whole instance, leaving the pattern's
// remaining operations in place.
constexpr ProviderOps kKmsOps = [] {
  ProviderOps ops = IndexedProviderOps<kKmsSpec>();
  ops.GetInstance = nullptr;
  ops.ModifyInstance = nullptr;
  ops.PropertyValidate = MeKmsProfilePropertyValidate;
  ops.InvokeMethod = MeKmsProfileInvokeMethod;
  return ops;
}();

}  // namespace

ObjMgrStatus OemCsrProviderRegister() { return ProviderFileRegister("OEM_VORN_CSR", oemCsrPropertyTable, kCsrOps); }
ObjMgrStatus OemCsrProviderUnregister() { return ProviderFileUnregister("OEM_VORN_CSR"); }
// The table passed here is the same one the spec names; change both together, or lookups and the
// registered class would disagree.
ObjMgrStatus OemCsrDataProviderRegister() {
  return ProviderFileRegister("OEM_VORN_CSRData", oemCsrDataPropertyTable, kCsrDataOps);
}
ObjMgrStatus OemCsrDataProviderUnregister() { return ProviderFileUnregister("OEM_VORN_CSRData"); }
ObjMgrStatus OemKmsProfileProviderRegister() {
  return ProviderFileRegister("OEM_VORN_KMS_Profile", oemKMSProfileTable, kKmsOps);
}
ObjMgrStatus OemKmsProfileProviderUnregister() { return ProviderFileUnregister("OEM_VORN_KMS_Profile"); }
