// The indexed-table provider's operations.
#include "objmodel/providers/indexed_provider.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "access/qelipmi_status.h"
#include "base/objpath.h"
#include "base/strutil.h"
#include "base/trace.h"
#include "objmodel/objmgr.h"

namespace {

// Value lookups longer than this go through the long-list reader.
constexpr size_t kShortValueLookup = 255;

// Exact, case-sensitive search. The table ends at the row whose name is null, and a null table
// finds nothing instead of being read.
const IndexedPropertyTableEntry* FindRow(const IndexedPropertyTableEntry* table, const char* name) {
  for (const IndexedPropertyTableEntry* row = table; row != nullptr && row->name != nullptr; ++row)
    if (std::strcmp(row->name, name) == 0) return row;
  return nullptr;
}

bool Allowed(const ProviderObject* provider, uint32_t bit) { return (provider->authContext->privileges & bit) != 0; }

// Leading decimal digits; false when there are none or the number is beyond 32 bits.
bool LeadingNumber(const char* text, uint64_t* value) {
  // Text after the digits is ignored, so "12abc" gives 12. The sum is 64 bits wide and is tested
  // after each digit, so "4294967296" is refused at its last digit, long before the sum could
  // wrap.
  uint64_t v = 0;
  size_t i = 0;
  for (; text[i] >= '0' && text[i] <= '9'; ++i) {
    v = v * 10 + uint64_t(text[i] - '0');
    if (v > 0xFFFFFFFFull) return false;
  }
  *value = v;
  return i > 0;
}

}  // namespace

// IndexedGetProperty and IndexedSetProperty both pass through here before they call a row
// function, so the rows receive an index within minIndex to maxIndex. The index is written on
// success alone.
ObjMgrStatus IndexedProviderGetIndex(const IndexedProviderSpec& spec, const char* path, uint8_t* index) {
  if (path == nullptr || index == nullptr) {
    QEL_TRACE_ASSERT();
    return OBJMGR_BAD_PARAMETER;
  }
  // The key's value, copied out of a record of the described size.
  std::string key;
  std::string keyName;
  uint16_t keyCount = 0;
  // Serves both record types. The name and value are copied into the outer strings because the
  // record is gone once its branch ends, and keys[0] is read only after a successful parse that
  // found at least one key.
  const auto parse = [&](auto& record, auto parser) {
    const uint32_t status = parser(&record, sizeof record, path);
    if (status == 0 && record.keyCount >= 1) {
      keyName = record.keys[0].name;
      key = record.keys[0].value;
    }
    keyCount = record.keyCount;
    return status;
  };
  uint32_t status = 0;
  // The long record is put on the heap, the short one on the stack. Both branches leave their
  // result in the same three variables, so the checks below apply to either.
  if (spec.pathRecordSize >= kParsedObjectPathLongSize) {
    auto record = std::make_unique<ParsedObjectPathLong>();
    status = parse(*record, ObjPathParseLong);
  } else {
    ParsedObjectPath record{};
    status = parse(record, [](ParsedObjectPath* r, uint16_t n, const char* t) { return ObjPathParse(r, n, t); });
  }
  if (status != 0) {
    QEL_TRACE_DEBUG("Unable to initialize Object Path: status = %d\n", int(status));
    return status;
  }
  // A path with no key is refused here as well as one with several.
  if (keyCount != 1) {
    QEL_TRACE_DEBUG("Invalid number of keys specified in Object Path: %s\n", path);
    return OBJMGR_BAD_PARAMETER;
  }
  if (keyName != spec.key) {
    QEL_TRACE_DEBUG("Invalid Object Path: %s\n", path);
    return OBJMGR_BAD_PARAMETER;
  }
  uint64_t value = 0;
  // The range is tested on the wide number, before it is narrowed to a byte. With maxIndex 40,
  // "296" is refused here, although its low byte alone would be 40.
  if (!LeadingNumber(key.c_str(), &value) || value < spec.minIndex || value > spec.maxIndex) {
    QEL_TRACE_DEBUG("%s out of range: %s\n", spec.key, path);
    return OBJMGR_BAD_PARAMETER;
  }
  *index = uint8_t(value);
  return OBJMGR_OK;
}

// The checks run from arguments to read privilege to path, so no getter runs for a caller without
// the right or for an index out of range.
ObjMgrStatus IndexedGetProperty(const IndexedProviderSpec& spec, ProviderObject* provider, const char* path,
                                const char* property, uint16_t length, char* buffer) {
  if (provider == nullptr || provider->authContext == nullptr || path == nullptr || property == nullptr ||
      buffer == nullptr || length == 0) {
    QEL_TRACE_ASSERT();
    return OBJMGR_BAD_PARAMETER;
  }
  if (!Allowed(provider, kPrivRead)) return OBJMGR_ACCESS_DENIED;
  uint8_t index = 0;
  const ObjMgrStatus status = IndexedProviderGetIndex(spec, path, &index);
  if (status != OBJMGR_OK) {
    QEL_TRACE_DEBUG("ERROR: Invalid object path: %s\n", path);
    return status;
  }
  // A row that is absent or has no getter leaves the emptied buffer; a
  // getter that fails is no value: a failure, or not served when this
  // controller does not implement its request.
  const IndexedPropertyTableEntry* row = FindRow(spec.table, property);
  // Must come before the getter: the refusal asked about after a failure then belongs to this
  // getter's request and not to an earlier one.
  QelIpmiClearLastAnswer();
  if (row != nullptr && row->getter != nullptr && row->getter(index, buffer, length) != 0) {
    QEL_TRACE_DEBUG("getter of %s failed at index %u\n", property, unsigned(index));
    return QelIpmiLastRefusedAsUnimplemented() ? OBJMGR_NOT_SUPPORTED : OBJMGR_FAILED;
  }
  return OBJMGR_OK;
}

ObjMgrStatus IndexedSetProperty(const IndexedProviderSpec& spec, ProviderObject* provider, const char* path,
                                const char* property, const char* value) {
  if (provider == nullptr || provider->authContext == nullptr || path == nullptr || property == nullptr ||
      value == nullptr) {
    QEL_TRACE_ASSERT();
    return OBJMGR_BAD_PARAMETER;
  }
  if (!Allowed(provider, kPrivWrite)) return OBJMGR_ACCESS_DENIED;
  uint8_t index = 0;
  const ObjMgrStatus status = IndexedProviderGetIndex(spec, path, &index);
  if (status != OBJMGR_OK) {
    QEL_TRACE_DEBUG("ERROR: Invalid object path: %s\n", path);
    return status;
  }
  const IndexedPropertyTableEntry* row = FindRow(spec.table, property);
  // Unlike a read, a write to an unknown or read-only property is an error.
  if (row == nullptr || row->setter == nullptr) return OBJMGR_FAILED;
  const int rc = row->setter(index, value);
  if (rc == 0) return OBJMGR_OK;
  // The setter's own code reaches the caller only through the class's setResult; without one, each
  // failure becomes OBJMGR_FAILED.
  return spec.setResult != nullptr ? spec.setResult(rc) : OBJMGR_FAILED;
}

// Adds the key first and then the table's readable rows in table order. The first failure ends the
// run, and the properties added before it stay in the instance.
ObjMgrStatus IndexedGetInstance(const IndexedProviderSpec& spec, ProviderObject* provider, const char* path,
                                const char* filter, InstanceBuffer* instance) {
  if (provider == nullptr || provider->authContext == nullptr || path == nullptr || instance == nullptr) {
    QEL_TRACE_ASSERT();
    return OBJMGR_BAD_PARAMETER;
  }
  if (!Allowed(provider, kPrivRead)) return OBJMGR_ACCESS_DENIED;
  const ObjMgrOpsTable* ops = ObjMgrGetOpsTable();
  if (ops == nullptr || ops->InstanceAddProperty == nullptr) {
    QEL_TRACE_ASSERT();
    return OBJMGR_BAD_PARAMETER;
  }
  uint8_t index = 0;
  ObjMgrStatus status = IndexedProviderGetIndex(spec, path, &index);
  if (status != OBJMGR_OK) {
    QEL_TRACE_DEBUG("Invalid Object Path: %s\n", path);
    return status;
  }
  // The key is written from the parsed number, not from the path text, so a path value of "07" is
  // reported as "7". It is added whatever the filter says.
  const std::string key = std::to_string(int(index));
  if ((status = ops->InstanceAddProperty(instance, spec.key, key.c_str())) != OBJMGR_OK) return status;
  std::vector<char> value(spec.valueSize, '\0');
  for (const IndexedPropertyTableEntry* row = spec.table; row->name != nullptr; ++row) {
    if (row->getter == nullptr) continue;
    // The filter is looked for inside the row name, so a fragment selects each row whose name
    // contains it, and an empty filter selects them all.
    if (filter != nullptr && std::strstr(row->name, filter) == nullptr) continue;
    std::fill(value.begin(), value.end(), '\0');
    // Going through the provider's own table of operations lets a class that installs a different
    // GetProperty have it used here too. The value buffer is cleared first so that no text of the
    // previous row shows through.
    status = provider->ops.GetProperty(provider, path, row->name, uint16_t(value.size()), value.data());
    if (status != OBJMGR_OK) return status;
    if ((status = ops->InstanceAddProperty(instance, row->name, value.data())) != OBJMGR_OK) return status;
  }
  return OBJMGR_OK;
}

// A row takes part when the list holds a pair whose key is exactly its name
// (a longer name that merely contains it does not select it).
ObjMgrStatus IndexedModifyInstance(const IndexedProviderSpec& spec, ProviderObject* provider, const char* path,
                                   const char* list) {
  if (provider == nullptr || provider->authContext == nullptr || path == nullptr) {
    QEL_TRACE_ASSERT();
    return OBJMGR_FAILED;
  }
  if (!Allowed(provider, kPrivWrite)) return OBJMGR_ACCESS_DENIED;
  if (spec.table == nullptr || spec.table->name == nullptr) return OBJMGR_FAILED;
  if (list == nullptr) return OBJMGR_BAD_PARAMETER;
  ObjMgrStatus result = spec.modifyStart;
  std::vector<char> value(spec.listValueLimit, '\0');
  for (const IndexedPropertyTableEntry* row = spec.table; row->name != nullptr; ++row) {
    // A cheap first test that skips rows whose name occurs nowhere in the list. A hit may still be
    // part of a longer name, which the key lookup below sorts out.
    if (std::strstr(list, row->name) == nullptr) continue;
    std::fill(value.begin(), value.end(), '\0');
    // The default limit of 255 is not above kShortValueLookup and takes the short reader; a limit
    // of 256 or more takes the long one.
    const uint32_t found = value.size() > kShortValueLookup
                               ? StrGetKeyValue2(list, row->name, uint32_t(value.size()), value.data())
                               : StrGetKeyValue(list, row->name, uint16_t(value.size()), value.data());
    // An absent key just leaves the row out, while another lookup failure ends the whole call.
    if (found == kStrKeyAbsent) continue;
    if (found != kStrOk) return OBJMGR_BAD_PARAMETER;
    if (provider->ops.SetProperty == nullptr) {
      QEL_TRACE_ASSERT();
      return OBJMGR_NOT_SUPPORTED;
    }
    // Rows are applied in table order, whatever the order in the list. There is no rollback: when
    // one row fails, the rows set before it keep their new values.
    result = provider->ops.SetProperty(provider, path, row->name, value.data());
    if (result != OBJMGR_OK) return result;
  }
  return result;
}
