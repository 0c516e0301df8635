// Providers of the directory-service classes: the generic operations for
// Active Directory and LDAP, the indexed-table pattern for both kinds of role
// group, and the server-address validation of Active Directory.
#include "objmodel/providers/directory_provider.h"

#include <cstring>

#include "base/strutil.h"
#include "base/trace.h"
#include "objmodel/class_pattern.h"
#include "objmodel/classes/directory_classes.h"
#include "objmodel/providers/indexed_provider.h"
#include "objmodel/providers/ipv6_check.h"
#include "objmodel/providers/provider_base.h"
#include "property/activedirectory.h"
#include "property/directory.h"

namespace {

// Assembles and registers the operation sets of four directory classes. The two single-instance
// classes trim the framework's base set, while the two role-group classes get the indexed set for
// records 1 to 5, each shaped by its own constant spec. Only the Active Directory validator looks
// at values, and only for the six server properties named here; the others pass unchecked.
constexpr const char* kAdServerProperties[] = {"DomainController1", "DomainController2", "DomainController3",
                                               "GlobalCatalog1",    "GlobalCatalog2",    "GlobalCatalog3"};

// Matches the whole name, case included; property must not be null.
bool IsServerProperty(const char* property) {
  for (const char* name : kAdServerProperties)
    if (std::strcmp(name, property) == 0) return true;
  return false;
}

// An empty value is accepted, so a server can be left unset. A single character is refused before
// the format checks, and anything longer must be an IPv4 address, a usable IPv6 address or a
// domain name.
ObjMgrStatus ServerValue(const char* value) {
  const size_t n = std::strlen(value);
  if (n == 0) return OBJMGR_OK;
  if (n == 1) {
    QEL_TRACE_DEBUG("Less than minimum size\n");
    return OBJMGR_BAD_PARAMETER;
  }
  if (StrIsIPv4(value) || MeIPv6IsUsableAddress(value) || StrIsDomainName(value)) return OBJMGR_OK;
  QEL_TRACE_DEBUG("Invalid IP / Domain Name\n");
  return OBJMGR_BAD_PARAMETER;
}

// Any failing setter of a role group gives 1.
ObjMgrStatus FailedSetter(int) { return OBJMGR_FAILED; }

// Sets no buffer sizes, so the defaults of the indexed pattern apply, unlike the LDAP spec below.
constexpr IndexedProviderSpec kSsadSpec = {
    .key = "RoleGroupId", .minIndex = 1, .maxIndex = 5, .table = oemSsadPropertyTable, .setResult = FailedSetter};
// Long DNs: a 1024-byte path record and list lookup; the value buffer holds
// a DN of the class's longest 1024 characters with its terminator.
constexpr IndexedProviderSpec kLdapRoleSpec = {.key = "LDAPRoleGroupId",
                                               .minIndex = 1,
                                               .maxIndex = 5,
                                               .table = oemLDAPRoleGroupPropertyTable,
                                               .valueSize = 1025,
                                               .listValueLimit = 1024,
                                               .pathRecordSize = kParsedObjectPathLongSize,
                                               .setResult = FailedSetter};

// The spec is passed by reference as a template argument, so each one gets its own set of indexed
// functions. It must therefore be a constant with static storage, not a run-time value.
template <const IndexedProviderSpec& Spec>
constexpr ProviderOps RoleOps(decltype(ProviderOps::PropertyValidate) validate) {
  ProviderOps ops = IndexedProviderOps<Spec>();
  ops.PropertyValidate = validate;
  ops.InvokeMethod = MeInvokeMethod;
  return ops;
}

// The framework's operations without create, delete and enumeration.
constexpr ProviderOps GenericOps(decltype(ProviderOps::PropertyValidate) validate) {
  ProviderOps ops = kMeBaseOps;
  ops.PropertyValidate = validate;
  // Cleared after copying the base set; the copy is local, so other classes built on kMeBaseOps
  // keep these operations.
  ops.CreateInstance = ops.DeleteInstance = nullptr;
  ops.EnumerateInstances = nullptr;
  ops.EnumerateInstanceNames = nullptr;
  return ops;
}

}  // namespace

// Null arguments give OBJMGR_FAILED and another class gives OBJMGR_BAD_PARAMETER. Properties
// outside the server list return OBJMGR_OK without a check, so a new address property must be
// added to that list to be validated. All paths reach the closing trace.
ObjMgrStatus MeADPropertyValidate(ProviderObject*, const char* className, const char* property, const char* value,
                                  const void*) {
  ObjMgrStatus result = OBJMGR_OK;
  if (className == nullptr || property == nullptr || value == nullptr) {
    QEL_TRACE_ASSERT();
    result = OBJMGR_FAILED;
  } else if (std::strcmp(className, "OEM_VORN_ActiveDirectory") != 0) {
    QEL_TRACE_ASSERT();
    result = OBJMGR_BAD_PARAMETER;
  } else if (!IsServerProperty(property)) {
    QEL_TRACE_DEBUG("No Validation\n");
  } else {
    result = ServerValue(value);
  }
  QEL_TRACE_DEBUG("Function Return Value = %d\n", int(result));
  return result;
}

// Accepts everything and reads none of its arguments, so null pointers do no harm here.
ObjMgrStatus MeLdapRolePropValidate(ProviderObject*, const char*, const char*, const char*, const void*) {
  return OBJMGR_OK;
}

ObjMgrStatus OemActiveDirectoryProviderRegister() {
  return ProviderFileRegister("OEM_VORN_ActiveDirectory", oemAdPropertyTable, GenericOps(MeADPropertyValidate));
}
ObjMgrStatus OemActiveDirectoryProviderUnregister() { return ProviderFileUnregister("OEM_VORN_ActiveDirectory"); }
// Registers without a validator; the LDAP role class below passes one that accepts every value.
ObjMgrStatus OemSsadProviderRegister() {
  return ProviderFileRegister("OEM_VORN_SSAD", oemSsadPropertyTable, RoleOps<kSsadSpec>(nullptr));
}
ObjMgrStatus OemSsadProviderUnregister() { return ProviderFileUnregister("OEM_VORN_SSAD"); }
ObjMgrStatus OemLdapProviderRegister() {
  return ProviderFileRegister("OEM_VORN_LDAP", oemLDAPPropertyTable, GenericOps(nullptr));
}
ObjMgrStatus OemLdapProviderUnregister() { return ProviderFileUnregister("OEM_VORN_LDAP"); }
// Uses the same table as kLdapRoleSpec; the two must stay equal so that the indexed functions work
// on the registered properties.
ObjMgrStatus OemLdapRoleProviderRegister() {
  return ProviderFileRegister("OEM_VORN_LDAP_ROLE", oemLDAPRoleGroupPropertyTable,
                              RoleOps<kLdapRoleSpec>(MeLdapRolePropValidate));
}
ObjMgrStatus OemLdapRoleProviderUnregister() { return ProviderFileUnregister("OEM_VORN_LDAP_ROLE"); }
