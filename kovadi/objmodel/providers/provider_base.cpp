/*
 * Implements the default provider operations by walking a property table that ends with a row
 * whose name is null. A request passes argument tests, then the privilege test, then the row
 * lookup, and last the row's getter or setter. Whole-instance reads and changes repeat this per
 * row through the provider's own slots, so a class that replaces GetProperty or SetProperty
 * changes them too. Creation, deletion and enumeration are refused with a code that depends on the
 * caller's privileges, and two console-redirection methods can be invoked.
 */
#include "objmodel/providers/provider_base.h"

#include <cstring>

#include "objmodel/instance.h"
#include "base/trace.h"
#include "property/consred.h"

namespace {

constexpr int kStorageCardAbsent = 26;  // the storage card is absent
constexpr uint16_t kInstanceValueSize = 255;

// The table pointer is untyped in the provider, so this is correct only for classes registered
// with PropertyTableEntry rows.
const PropertyTableEntry* Table(const ProviderObject* provider) {
  return static_cast<const PropertyTableEntry*>(provider->propertyTable);
}

// A NULL context skips the test (after the assertion line, where the base
// operation writes one).
bool Allowed(const ProviderObject* provider, uint32_t bit, bool assertOnNull = true) {
  if (!provider->authContext) {
    if (assertOnNull) QEL_TRACE_ASSERT();
    return true;
  }
  // One common bit is enough, so callers pass a single privilege per call.
  return (provider->authContext->privileges & bit) != 0;
}

// The name must match exactly, including case. The table itself must not be null; an empty table
// is just its end row and yields nullptr.
const PropertyTableEntry* FindRow(const PropertyTableEntry* table, const char* property) {
  for (const PropertyTableEntry* row = table; row->name; ++row)
    if (std::strcmp(row->name, property) == 0) return row;
  return nullptr;
}

// Create, delete and the enumerations are not supported by table providers.
ObjMgrStatus NotSupported(ProviderObject* provider, uint32_t bit) {
  if (!provider) return OBJMGR_BAD_PARAMETER;
  if (!provider->authContext) return OBJMGR_NOT_SUPPORTED;
  // A caller without the right sees a denial and does not learn that the operation is unsupported.
  return (provider->authContext->privileges & bit) ? OBJMGR_NOT_SUPPORTED : OBJMGR_ACCESS_DENIED;
}

}  // namespace

// Separates three outcomes for a name: no row, a row that cannot be read because it has no getter,
// and a getter that failed. The getter's own code is reduced to OBJMGR_FAILED.
ObjMgrStatus MeGetProperty(ProviderObject* provider, const char* path, const char* property, uint16_t length,
                           char* buffer) {
  if (!path || !property || !buffer || length == 0) return OBJMGR_BAD_PARAMETER;
  if (!provider || !provider->propertyTable) {
    QEL_TRACE_ASSERT();
    return OBJMGR_FAILED;
  }
  if (!Allowed(provider, kPrivRead, false)) return OBJMGR_ACCESS_DENIED;
  const PropertyTableEntry* table = Table(provider);
  // The name of the first row is null when the table is empty, and a null argument for %s is
  // undefined, hence the replacement.
  QEL_TRACE_DEBUG("szObjectPath: %s, szName: %s, ClassName: %s, PropertyName: %s\n\n", path, property,
                  provider->className, table->name ? table->name : "");
  const PropertyTableEntry* row = FindRow(table, property);
  if (!row) return OBJMGR_NO_SUCH_PROPERTY;
  if (!row->getter) return OBJMGR_NOT_SUPPORTED;
  return row->getter(buffer, length) == 0 ? OBJMGR_OK : OBJMGR_FAILED;
}

// An unknown name gives OBJMGR_FAILED here, while the read operation answers
// OBJMGR_NO_SUCH_PROPERTY. A row without a setter is read-only and gives OBJMGR_NOT_SUPPORTED.
ObjMgrStatus MeSetProperty(ProviderObject* provider, const char* path, const char* property, const char* value) {
  if (!path || !property || !value) return OBJMGR_BAD_PARAMETER;
  if (!provider || !provider->propertyTable) {
    QEL_TRACE_ASSERT();
    return OBJMGR_FAILED;
  }
  if (!Allowed(provider, kPrivWrite)) return OBJMGR_ACCESS_DENIED;
  const PropertyTableEntry* row = FindRow(Table(provider), property);
  if (!row) return OBJMGR_FAILED;
  if (!row->setter) return OBJMGR_NOT_SUPPORTED;
  int rc = row->setter(value);
  if (rc == 0) return OBJMGR_OK;
  // The absent-card code is passed on for KeyEnabled alone; from another property's setter the
  // same 26 is an ordinary failure.
  if (rc == kStorageCardAbsent && std::strcmp(row->name, "KeyEnabled") == 0) return OBJMGR_NO_STORAGE_CARD;
  return OBJMGR_FAILED;
}

// Reads the selected rows one after the other and adds each to the instance. The first error stops
// the walk and leaves the earlier properties in place.
ObjMgrStatus MeGetInstance(ProviderObject* provider, const char* path, const char* filter, InstanceBuffer* instance) {
  if (!provider || !provider->propertyTable) {
    QEL_TRACE_ASSERT();
    return OBJMGR_FAILED;
  }
  if (!Allowed(provider, kPrivRead)) return OBJMGR_ACCESS_DENIED;
  // Stays OBJMGR_FAILED when no row is selected, so an empty table or a filter naming no property
  // is an error, not an empty instance.
  ObjMgrStatus status = OBJMGR_FAILED;
  char value[kInstanceValueSize] = {};
  for (const PropertyTableEntry* row = Table(provider); row->name; ++row) {
    // The filter is a text that lists names: a row is taken when its name occurs somewhere in it.
    if (filter && !std::strstr(filter, row->name)) continue;
    status = provider->ops.GetProperty(provider, path, row->name, kInstanceValueSize, value);
    if (status != OBJMGR_OK) return status;
    status = InstanceAddProperty(instance, row->name, value);
    if (status != OBJMGR_OK) return status;
  }
  return status;
}

// Applies the changes in table order, whatever the order in the list. There is no rollback: if the
// second of three setters fails, the first change stays and the third is not tried.
ObjMgrStatus MeModifyInstance(ProviderObject* provider, const char* path, const char* list) {
  if (!provider || !provider->propertyTable) {
    QEL_TRACE_ASSERT();
    return OBJMGR_FAILED;
  }
  if (!Allowed(provider, kPrivWrite)) return OBJMGR_ACCESS_DENIED;
  const PropertyTableEntry* table = Table(provider);
  if (!table->name) return OBJMGR_FAILED;
  if (!list) return OBJMGR_BAD_PARAMETER;
  ObjMgrStatus status = OBJMGR_FAILED;
  for (const PropertyTableEntry* row = table; row->name; ++row) {
    if (!std::strstr(list, row->name)) continue;
    char value[kInstanceValueSize] = {};
    // The value is copied into a fresh zeroed buffer for each row, so nothing of the previous
    // property's value can remain in it.
    if (StrGetKeyValue(list, row->name, kInstanceValueSize, value) != kStrOk) return OBJMGR_BAD_PARAMETER;
    // The slot is tested only once there is a value to write; a class may leave it null.
    if (!provider->ops.SetProperty) {
      QEL_TRACE_ASSERT();
      return OBJMGR_NOT_SUPPORTED;
    }
    status = provider->ops.SetProperty(provider, path, row->name, value);
    if (status != OBJMGR_OK) return status;
  }
  // Still OBJMGR_FAILED if the list named no property of the table.
  return status;
}

ObjMgrStatus MeCreateInstance(ProviderObject* provider, const char*) { return NotSupported(provider, kPrivWrite); }
ObjMgrStatus MeDeleteInstance(ProviderObject* provider, const char*) { return NotSupported(provider, kPrivWrite); }
ObjMgrStatus MeEnumerateInstances(ProviderObject* provider, const char*, uint32_t, InstanceListBuffer*) {
  return NotSupported(provider, kPrivRead);
}
ObjMgrStatus MeEnumerateInstanceNames(ProviderObject* provider, const char*, NameListBuffer*) {
  return NotSupported(provider, kPrivRead);
}

// Reports on two levels: the return value says whether the method was found and permitted, and
// methodStatus carries what it returned. The latter is cleared first, so it is defined on the
// later error paths too.
ObjMgrStatus MeInvokeMethod(ProviderObject* provider, const char*, const char* method, char* input, uint32_t,
                            char*, uint32_t* methodStatus) {
  if (!methodStatus) return OBJMGR_BAD_PARAMETER;
  *methodStatus = 0;
  if (!provider || !method) return OBJMGR_BAD_PARAMETER;
  if (!Allowed(provider, kPrivRead)) return OBJMGR_ACCESS_DENIED;
  struct Method {
    const char* name;
    PropertySetter function;
  };
  static constexpr Method kMethods[] = {
      {"Post_vKVM_disable", ConsredSetPostDisable},
      {"Local_vKVM_disable", ConsredSetLocalDisable},
  };
  // The read right alone gets a caller as far as this lookup, so an unknown method is answered
  // with OBJMGR_NOT_SUPPORTED even without the write right. A null input is passed to the setter
  // as an empty text.
  for (const Method& m : kMethods) {
    if (std::strcmp(method, m.name) != 0) continue;
    // Both change console-redirection settings: they need the write right.
    if (!Allowed(provider, kPrivWrite, false)) return OBJMGR_ACCESS_DENIED;
    *methodStatus = uint32_t(m.function(input ? input : ""));
    // Returned even if the setter failed; callers have to look at methodStatus as well.
    return OBJMGR_OK;
  }
  return OBJMGR_NOT_SUPPORTED;
}
