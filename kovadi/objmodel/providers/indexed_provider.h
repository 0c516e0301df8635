// The indexed-table provider: classes with one instance per index, whose
// object path carries the index as its single key and whose table rows take
// the index first. A class joins by describing itself in an
// IndexedProviderSpec and registering IndexedProviderOps<spec>().
//
//   constexpr IndexedProviderSpec kUdSpec = {.key = "UserDomainId", .maxIndex = 40, .table = oemUdPropertyTable};
//   ProviderFileRegister("OEM_VORN_UserDomain", oemUdPropertyTable, IndexedProviderOps<kUdSpec>());
#pragma once

#include <cstdint>

#include "base/objpath.h"
#include "objmodel/objmgr_types.h"
#include "property/property_table.h"

struct IndexedProviderSpec {
  const char* key;            // key property, compared exactly
  uint8_t minIndex = 1;
  uint8_t maxIndex = 1;
  const IndexedPropertyTableEntry* table = nullptr;
  uint16_t valueSize = 256;   // GetInstance value buffer
  uint16_t listValueLimit = 255;  // ModifyInstance value lookup (characters + 1)
  uint16_t pathRecordSize = kParsedObjectPathSize;  // parsed path record: 256 or 1024 bytes
  ObjMgrStatus modifyStart = OBJMGR_FAILED;  // result of a ModifyInstance no row takes part in
  // Turns a failing setter's result into the provider's status (default 1).
  ObjMgrStatus (*setResult)(int rc) = nullptr;
};

// The index of an object path: exactly one key, named as the described key,
// whose leading digits give a number in range. 0 or 4 (or the parse status).
ObjMgrStatus IndexedProviderGetIndex(const IndexedProviderSpec& spec, const char* path, uint8_t* index);

ObjMgrStatus IndexedGetProperty(const IndexedProviderSpec& spec, ProviderObject* provider, const char* path,
                                const char* property, uint16_t length, char* buffer);
ObjMgrStatus IndexedSetProperty(const IndexedProviderSpec& spec, ProviderObject* provider, const char* path,
                                const char* property, const char* value);
ObjMgrStatus IndexedGetInstance(const IndexedProviderSpec& spec, ProviderObject* provider, const char* path,
                                const char* filter, InstanceBuffer* instance);
ObjMgrStatus IndexedModifyInstance(const IndexedProviderSpec& spec, ProviderObject* provider, const char* path,
                                   const char* list);

template <const IndexedProviderSpec& Spec>
struct IndexedProvider {
  static ObjMgrStatus GetProperty(ProviderObject* p, const char* path, const char* name, uint16_t n, char* b) {
    return IndexedGetProperty(Spec, p, path, name, n, b);
  }
  static ObjMgrStatus SetProperty(ProviderObject* p, const char* path, const char* name, const char* v) {
    return IndexedSetProperty(Spec, p, path, name, v);
  }
  static ObjMgrStatus GetInstance(ProviderObject* p, const char* path, const char* filter, InstanceBuffer* i) {
    return IndexedGetInstance(Spec, p, path, filter, i);
  }
  static ObjMgrStatus ModifyInstance(ProviderObject* p, const char* path, const char* list) {
    return IndexedModifyInstance(Spec, p, path, list);
  }
};

// Get, Set, GetInstance and ModifyInstance of the pattern; the caller adds
// InvokeMethod and a validator where its class has them.
template <const IndexedProviderSpec& Spec>
constexpr ProviderOps IndexedProviderOps() {
  ProviderOps ops{};
  ops.GetInstance = IndexedProvider<Spec>::GetInstance;
  ops.ModifyInstance = IndexedProvider<Spec>::ModifyInstance;
  ops.GetProperty = IndexedProvider<Spec>::GetProperty;
  ops.SetProperty = IndexedProvider<Spec>::SetProperty;
  return ops;
}
