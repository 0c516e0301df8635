// The object manager record, classes, qualifiers, properties and providers.
#include "objmodel/objmgr.h"

#include <cstring>

#include "objmodel/class_registry.h"
#include "objmodel/instance.h"
#include "objmodel/memmgr.h"
#include "base/sys.h"
#include "base/trace.h"

namespace {

// A catalogue of classes, their properties and qualifiers, and the providers that serve them is
// kept in linked lists that start from one record, pObjMgr. ObjMgrInit builds that record and
// needs a running memory manager, because its first step adds a pool. A class has to exist before
// properties, qualifiers or a provider can be attached to it. Classes need not be created up
// front: when ObjMgrGetProviderObject or ObjMgrGetClassProperty misses one, ObjMgrLoadClass runs
// the functions of its registry row and the lookup is repeated. Names and qualifier values are
// copied into the arena and stay there until the manager stops.
struct ObjMgr {
  // Written last in ObjMgrInit and cleared in ObjMgrUninit, so a matching value marks a record
  // that is completely set up.
  uint32_t magic;
  uint16_t maxClasses;
  uint16_t maxProperties;
  uint16_t maxQualifiers;
  uint16_t maxProviders;
  uint16_t maxSessions;
  uint8_t nameLimit;
  // Belongs to this record: ObjMgrUninit and AbandonStart destroy it before they free the record
  // that holds the pointer.
  MemArena* arena;
  ListNode* classes;
  // Kept in registration order, which ObjMgrProviderIndex and ObjMgrProviderAt count along.
  ListNode* providers;
  uint64_t reserved[4];  // keeps the record's pool size apart from every other kind
};
// MemMgrAlloc chooses a pool by payload size alone, so with equal sizes this record and another
// kind would draw on each other's slots.
static_assert(sizeof(ObjMgr) != sizeof(ListNode) && sizeof(ObjMgr) != sizeof(ClassRecord) &&
              sizeof(ObjMgr) != sizeof(PropertyRecord) && sizeof(ObjMgr) != sizeof(QualifierRecord) &&
              sizeof(ObjMgr) != sizeof(ProviderObject));

ObjMgr* pObjMgr = nullptr;
// Walks over the registry stop at the row whose className is null. The pointer itself is never
// null, since ObjMgrSetClassRegistry puts the default table in place of null.
const ClassRegistryEntry* g_registry = classRegistryTable;

bool Started() { return pObjMgr != nullptr && pObjMgr->magic == kObjMgrMagic; }

// A start-up that failed half-way gives back what it took, so nothing dangles
// once the memory manager stops.
ObjMgrStatus AbandonStart() {
  // The record is missing when its own pool or slot could not be had, and its arena is null when
  // only that failed; MemArenaDestroy accepts null. Pools added so far stay with the memory
  // manager until MemMgrUninit.
  if (pObjMgr != nullptr) {
    MemArenaDestroy(pObjMgr->arena);
    MemMgrFree(pObjMgr);
    pObjMgr = nullptr;
  }
  return OBJMGR_NO_MEMORY;
}
// Strictly shorter, which leaves one byte for the NUL in a buffer of kObjMgrNameLimit characters.
// The name must not be null.
bool NameFits(const char* name) { return std::strlen(name) < kObjMgrNameLimit; }

ObjMgrStatus NoMemory() {
  QEL_TRACE_ASSERT();
  return OBJMGR_NO_MEMORY;
}

template <typename Record>
Record* AppendRecord(ListNode** list) {
  return static_cast<Record*>(ListAppendNew(list, sizeof(Record)));
}

// Removes the last node of a list (an addition that failed half-way).
void RemoveLast(ListNode** list) {
  if (list == nullptr || *list == nullptr) return;
  // New records are appended at the end, so the node to take back is found by walking to the tail.
  ListNode* node = *list;
  while (node->next != nullptr) node = node->next;
  ListRemove(list, node);
}

PropertyRecord* FindProperty(const ClassRecord* cls, const char* property) {
  // The names compared here are not null, because ObjMgrClassAddProperty takes a record out again
  // when its name could not be copied. With two properties of one name the earlier one is
  // returned.
  for (ListNode* n = cls->properties; n != nullptr; n = n->next) {
    auto* record = static_cast<PropertyRecord*>(n->payload);
    if (std::strcmp(record->name, property) == 0) return record;
  }
  return nullptr;
}

// Adds a qualifier record with name and value in the arena to a list.
ObjMgrStatus AddQualifierTo(ListNode** list, const char* name, PropertyTypeCode type, const char* value,
                            uint32_t flag1, uint32_t flag2) {
  // The record joins the list before its texts are copied, so a failure below has to unlink it
  // again or searches would meet a null name.
  auto* record = AppendRecord<QualifierRecord>(list);
  if (record == nullptr) return NoMemory();
  MemArena* arena = pObjMgr->arena;
  record->name = MemArenaCopyText(arena, name);
  // The value stays null when the name already failed, so the single test below covers both
  // copies. Arena bytes of a name copied before the value failed are not returned.
  record->value = record->name != nullptr ? MemArenaCopyText(arena, value) : nullptr;
  if (record->value == nullptr) {
    RemoveLast(list);
    return NoMemory();
  }
  record->type = type;
  record->flag1 = flag1;
  record->flag2 = flag2;
  return OBJMGR_OK;
}

}  // namespace

const ClassRegistryEntry* ObjMgrGetClassRegistry() { return g_registry; }
void ObjMgrSetClassRegistry(const ClassRegistryEntry* registry) {
  // Null brings the default table back, which lets a caller undo an earlier replacement. Classes
  // already loaded stay as they are.
  g_registry = registry != nullptr ? registry : classRegistryTable;
}

bool ObjMgrIsStarted() { return Started(); }

ObjMgrStatus ObjMgrInit() {
  const uint32_t start = SysGetTickMs();
  // A repeated start changes nothing and counts as success.
  if (Started()) return OBJMGR_OK;
  // The record gets a one-slot pool of its own before the others, since it carries the counts from
  // which most of those are sized.
  if (MemMgrAddPool(sizeof(ObjMgr), 1) != 0 ||
      (pObjMgr = static_cast<ObjMgr*>(MemMgrAlloc(sizeof(ObjMgr)))) == nullptr) {
    QEL_TRACE_ASSERT();
    return AbandonStart();
  }
  pObjMgr->maxClasses = kObjMgrMaxClasses;
  pObjMgr->maxProperties = kObjMgrMaxProperties;
  pObjMgr->maxQualifiers = kObjMgrMaxQualifiers;
  pObjMgr->maxProviders = kObjMgrMaxProviders;
  pObjMgr->maxSessions = kObjMgrMaxSessions;
  pObjMgr->nameLimit = kObjMgrNameLimit;
  struct PoolRow {
    uint32_t size;
    uint32_t count;
  };
  // One row for each kind of record. The ListNode pool comes on top, because a list entry takes a
  // node besides its payload.
  const PoolRow pools[] = {
      {sizeof(ListNode), kObjMgrListNodes},          {sizeof(ClassRecord), pObjMgr->maxClasses},
      {sizeof(PropertyRecord), pObjMgr->maxProperties}, {sizeof(ProviderObject), pObjMgr->maxProviders},
      {sizeof(MapSession), pObjMgr->maxSessions},    {sizeof(QualifierRecord), pObjMgr->maxQualifiers},
  };
  for (const PoolRow& row : pools) {
    if (MemMgrAddPool(row.size, row.count) != 0) QEL_TRACE_ASSERT();
  }
  pObjMgr->arena = MemArenaCreate(kObjMgrArenaSize);
  if (pObjMgr->arena == nullptr) return AbandonStart();
  // Set only now, so Started() stays false for a record that still lacks its arena.
  pObjMgr->magic = kObjMgrMagic;
  QEL_TRACE_DEBUG("Objmgr Init time: %u msec\n", unsigned(SysElapsedMs(start)));
  return OBJMGR_OK;
}

ObjMgrStatus ObjMgrUninit() {
  if (pObjMgr == nullptr) return OBJMGR_OK;
  // A record without its magic is left alone instead of being taken apart through pointers that
  // may mean nothing.
  if (pObjMgr->magic != kObjMgrMagic) return OBJMGR_BAD_RECORD;
  // Runs while the record is still valid: ObjMgrProviderUnregister works only when Started()
  // holds, so an unregister function that calls it still finds its provider.
  OemClassesUnregisterAll();
  MemArenaDestroy(pObjMgr->arena);
  pObjMgr->magic = 0;
  MemMgrFree(pObjMgr);
  pObjMgr = nullptr;
  return OBJMGR_OK;
}

void OemClassesUnregisterAll() {
  // The registry does not say which classes were loaded, so the unregister functions also run for
  // classes that never were.
  for (const ClassRegistryEntry* row = g_registry; row->className != nullptr; ++row) {
    if (row->classUnregister != nullptr) row->classUnregister();
  }
}

ClassRecord* ObjMgrFindClass(const char* className) {
  // A manager that is not started reads as "no such class", which is why several callers need no
  // check of their own before they touch pObjMgr.
  if (!Started() || className == nullptr || className[0] == '\0') return nullptr;
  for (ListNode* n = pObjMgr->classes; n != nullptr; n = n->next) {
    auto* cls = static_cast<ClassRecord*>(n->payload);
    if (std::strcmp(cls->name, className) == 0) return cls;
  }
  return nullptr;
}

ObjMgrStatus ObjMgrClassCreate(const char* className, const char* parentName) {
  if (!Started()) return OBJMGR_BAD_RECORD;
  if (className == nullptr || className[0] == '\0' || !NameFits(className)) return OBJMGR_BAD_PARAMETER;
  if (ObjMgrFindClass(className) != nullptr) return OBJMGR_EXISTS;
  ClassRecord* parent = nullptr;
  // A null or empty parent name makes a class without a parent. Otherwise the parent must have
  // been created earlier; an unknown one gives OBJMGR_FAILED.
  if (parentName != nullptr && parentName[0] != '\0') {
    if (std::strlen(parentName) >= pObjMgr->nameLimit) return OBJMGR_BAD_PARAMETER;
    parent = ObjMgrFindClass(parentName);
    if (parent == nullptr) return OBJMGR_FAILED;
  }
  auto* cls = AppendRecord<ClassRecord>(&pObjMgr->classes);
  if (cls == nullptr) return NoMemory();
  // The record keeps its own copy, so the caller's string may go away after the call.
  cls->name = MemArenaCopyText(pObjMgr->arena, className);
  if (cls->name == nullptr) {
    RemoveLast(&pObjMgr->classes);
    return NoMemory();
  }
  cls->parent = parent;
  return OBJMGR_OK;
}

ObjMgrStatus ObjMgrClassDelete(const char* className) {
  // A missing name and an unknown class are told apart: the first gives OBJMGR_NO_SUCH_CLASS, the
  // second OBJMGR_FAILED.
  if (className == nullptr || className[0] == '\0') return OBJMGR_NO_SUCH_CLASS;
  ClassRecord* cls = ObjMgrFindClass(className);
  if (cls == nullptr) return OBJMGR_FAILED;
  // The lookup returns the payload, but ListRemove takes a node, so the node is searched for by
  // its payload.
  ListRemove(&pObjMgr->classes, ListFindPayload(pObjMgr->classes, cls));
  return OBJMGR_OK;
}

ObjMgrStatus ObjMgrClassAddQualifier(const char* className, const char* name, PropertyTypeCode type,
                                     const char* value, uint32_t flag1, uint32_t flag2) {
  // The two limits differ at the edge: a name must be shorter than its limit, while a value may be
  // exactly kClassQualifierValueMax characters long.
  if (className == nullptr || name == nullptr || value == nullptr || !NameFits(name) ||
      std::strlen(value) > kClassQualifierValueMax)
    return OBJMGR_BAD_PARAMETER;
  ClassRecord* cls = ObjMgrFindClass(className);
  if (cls == nullptr) return OBJMGR_NO_SUCH_CLASS;
  const ObjMgrStatus status = AddQualifierTo(&cls->qualifiers, name, type, value, flag1, flag2);
  // Counted only after success, so the count matches the records that were really added to the
  // list.
  if (status == OBJMGR_OK) ++cls->qualifierCount;
  return status;
}

ObjMgrStatus ObjMgrClassAddProperty(const char* className, const char* property, PropertyTypeCode type) {
  if (className == nullptr || property == nullptr || !NameFits(property)) return OBJMGR_BAD_PARAMETER;
  ClassRecord* cls = ObjMgrFindClass(className);
  if (cls == nullptr) return OBJMGR_NO_SUCH_CLASS;
  // Existing names are not checked: adding a property twice appends a second record, and lookups
  // keep finding the first.
  auto* record = AppendRecord<PropertyRecord>(&cls->properties);
  if (record == nullptr) return NoMemory();
  record->name = MemArenaCopyText(pObjMgr->arena, property);
  if (record->name == nullptr) {
    RemoveLast(&cls->properties);
    return NoMemory();
  }
  record->type = type;
  ++cls->propertyCount;
  return OBJMGR_OK;
}

ObjMgrStatus ObjMgrPropertyAddQualifier(const char* className, const char* property, const char* name,
                                        PropertyTypeCode type, const char* value, uint32_t flag1, uint32_t flag2) {
  if (className == nullptr || property == nullptr || name == nullptr || value == nullptr || !NameFits(name) ||
      std::strlen(value) > kPropertyQualifierValueMax)
    return OBJMGR_BAD_PARAMETER;
  ClassRecord* cls = ObjMgrFindClass(className);
  // A class that is not there gives OBJMGR_BAD_PARAMETER here, not OBJMGR_NO_SUCH_CLASS as in
  // ObjMgrClassAddQualifier; an unknown property gives the same status.
  if (cls == nullptr) return OBJMGR_BAD_PARAMETER;
  PropertyRecord* record = FindProperty(cls, property);
  if (record == nullptr) return OBJMGR_BAD_PARAMETER;
  return AddQualifierTo(&record->qualifiers, name, type, value, flag1, flag2);
}

ObjMgrStatus ObjMgrClassLoadTables(const char* className, const QualifierEntry* qualifiers,
                                   const ClassPropertyEntry* properties) {
  // Both tables end at an entry with a null name. The property table may be empty, but at least
  // one class qualifier is required.
  if (qualifiers == nullptr || properties == nullptr || qualifiers[0].name == nullptr) return OBJMGR_BAD_PARAMETER;
  const auto failed = [](ObjMgrStatus status) {
    QEL_TRACE_ASSERT();
    return status;
  };
  // The first failure ends the load with its status, and entries added before it remain in the
  // class.
  for (const QualifierEntry* q = qualifiers; q->name != nullptr; ++q) {
    const ObjMgrStatus status = ObjMgrClassAddQualifier(className, q->name, q->type, q->value, q->flag1, q->flag2);
    if (status != OBJMGR_OK) return failed(status);
  }
  for (const ClassPropertyEntry* p = properties; p->name != nullptr; ++p) {
    // The property goes in before its qualifiers, because ObjMgrPropertyAddQualifier looks it up
    // by name. A property may come without a qualifier table.
    ObjMgrStatus status = ObjMgrClassAddProperty(className, p->name, p->type);
    if (status != OBJMGR_OK) return failed(status);
    for (const QualifierEntry* q = p->qualifiers; q != nullptr && q->name != nullptr; ++q) {
      status = ObjMgrPropertyAddQualifier(className, p->name, q->name, q->type, q->value, q->flag1, q->flag2);
      if (status != OBJMGR_OK) return failed(status);
    }
  }
  return OBJMGR_OK;
}

ObjMgrStatus ObjMgrClassCheckName(const char* className, const char* name) {
  // The name is only measured, not looked up among the properties; one that is too long also
  // answers OBJMGR_NO_SUCH_CLASS.
  if (className == nullptr || name == nullptr || !NameFits(name) || ObjMgrFindClass(className) == nullptr)
    return OBJMGR_NO_SUCH_CLASS;
  return OBJMGR_OK;
}

ObjMgrStatus ObjMgrProviderRegister(const char* className, const ProviderObject* object) {
  if (className == nullptr || className[0] == '\0' || !NameFits(className) || ObjMgrFindClass(className) == nullptr)
    return OBJMGR_NO_SUCH_CLASS;
  if (object == nullptr) return OBJMGR_FAILED;
  // A class name has at most one provider in this list, so a second registration is refused and
  // the first stays in force.
  for (ListNode* n = pObjMgr->providers; n != nullptr; n = n->next) {
    if (std::strcmp(static_cast<ProviderObject*>(n->payload)->className, className) == 0)
      return OBJMGR_PROVIDER_REGISTERED;
  }
  auto* slot = AppendRecord<ProviderObject>(&pObjMgr->providers);
  if (slot == nullptr) return NoMemory();
  *slot = *object;
  // The copied object may carry some other name, so the field is cleared and refilled with the
  // registered one. The memcpy leaves out the NUL, which the cleared bytes supply.
  std::memset(slot->className, 0, sizeof slot->className);
  std::memcpy(slot->className, className, std::strlen(className));
  return OBJMGR_OK;
}

ObjMgrStatus ObjMgrProviderUnregister(const char* className) {
  if (className == nullptr || className[0] == '\0') return OBJMGR_NO_SUCH_CLASS;
  if (!Started()) return OBJMGR_PROVIDER_NOT_REGISTERED;
  for (ListNode* n = pObjMgr->providers; n != nullptr; n = n->next) {
    if (std::strcmp(static_cast<ProviderObject*>(n->payload)->className, className) != 0) continue;
    // The search ends with this removal, so the removed node is not followed any further.
    if (ListRemove(&pObjMgr->providers, n) != 0) QEL_TRACE_ASSERT();
    return OBJMGR_OK;
  }
  return OBJMGR_PROVIDER_NOT_REGISTERED;
}

ObjMgrStatus ObjMgrLoadClass(const char* className) {
  if (className == nullptr) return OBJMGR_NO_SUCH_PROPERTY;
  for (const ClassRegistryEntry* row = g_registry; row->className != nullptr; ++row) {
    // The first row that matches decides; later rows of the same name are not tried.
    if (!StrEqual(row->className, className)) continue;
    // A row without its functions is no class at all.
    if (row->classRegister == nullptr || row->providerRegister == nullptr) return OBJMGR_NO_SUCH_PROPERTY;
    // The class comes first, since ObjMgrProviderRegister refuses a class name it cannot find.
    const ObjMgrStatus status = row->classRegister();
    if (status != OBJMGR_OK) return status;
    return row->providerRegister();
  }
  return OBJMGR_NO_SUCH_PROPERTY;
}

ProviderObject* ObjMgrGetProviderObject(const char* className, uint8_t mask) {
  if (!Started() || className == nullptr) return nullptr;
  QEL_TRACE_DEBUG("Looking up provider of class %s\n", className);
  ClassRecord* cls = ObjMgrFindClass(className);
  if (cls == nullptr) {
    if (ObjMgrLoadClass(className) != OBJMGR_OK) return nullptr;
    // The register functions report only a status, so the record has to be looked up again. The
    // registry matched with StrEqual but this lookup uses strcmp, so it may still find nothing.
    cls = ObjMgrFindClass(className);
    if (cls == nullptr) return nullptr;
    QEL_TRACE_DEBUG("Loaded class %s\n", className);
  }
  for (ListNode* n = pObjMgr->providers; n != nullptr; n = n->next) {
    auto* provider = static_cast<ProviderObject*>(n->payload);
    // One shared bit is enough: flags 0x02 pass a mask of 0x03, flags 0x04 do not. A mask of 0
    // selects no provider.
    if ((provider->flags & mask) != 0 && std::strcmp(provider->className, cls->name) == 0) return provider;
  }
  return nullptr;
}

PropertyRecord* ObjMgrGetClassProperty(const char* className, const char* property) {
  if (className == nullptr || property == nullptr) return nullptr;
  ClassRecord* cls = ObjMgrFindClass(className);
  // Unknown classes are loaded on demand here too, so asking for a property can add a class and
  // its provider.
  if (cls == nullptr) {
    if (ObjMgrLoadClass(className) != OBJMGR_OK) return nullptr;
    cls = ObjMgrFindClass(className);
    if (cls == nullptr) return nullptr;
  }
  return FindProperty(cls, property);
}

QualifierRecord* ObjMgrGetPropertyQualifier(const char* className, const char* property, const char* qualifier) {
  if (className == nullptr || property == nullptr || qualifier == nullptr) return nullptr;
  QEL_TRACE_DEBUG("Qualifier %s of %s.%s\n", qualifier, className, property);
  PropertyRecord* record = ObjMgrGetClassProperty(className, property);
  if (record == nullptr) return nullptr;
  for (ListNode* n = record->qualifiers; n != nullptr; n = n->next) {
    auto* q = static_cast<QualifierRecord*>(n->payload);
    if (std::strcmp(q->name, qualifier) == 0) return q;
  }
  return nullptr;
}

uint32_t ObjMgrProviderIndex(const ProviderObject* provider) {
  if (!Started() || provider == nullptr) return 0;
  // Counting starts at 1 so that 0 can mean "none". With A, B and C registered, B has index 2;
  // once A is unregistered, B has index 1, so an index should not be kept across changes.
  uint32_t index = 1;
  for (ListNode* n = pObjMgr->providers; n != nullptr; n = n->next, ++index) {
    if (n->payload == provider) return index;
  }
  return 0;
}

ProviderObject* ObjMgrProviderAt(uint32_t index) {
  if (!Started() || index == 0) return nullptr;
  uint32_t at = 1;
  for (ListNode* n = pObjMgr->providers; n != nullptr; n = n->next, ++at) {
    if (at == index) return static_cast<ProviderObject*>(n->payload);
  }
  return nullptr;
}

uint32_t ObjMgrArenaUsed() { return Started() ? MemArenaUsed(pObjMgr->arena) : 0; }

namespace {
// Fills the last table entry, so calling it does nothing and reports success instead of jumping
// through null.
ObjMgrStatus ReservedOperation() { return OBJMGR_OK; }

constexpr ObjMgrOpsTable objMgrOpsTable = {
    .ProviderRegister = ObjMgrProviderRegister,
    .ProviderUnregister = ObjMgrProviderUnregister,
    .ClassCreate = ObjMgrClassCreate,
    .ClassDelete = ObjMgrClassDelete,
    .ClassAddProperty = ObjMgrClassAddProperty,
    .ClassAddQualifier = ObjMgrClassAddQualifier,
    .PropertyAddQualifier = ObjMgrPropertyAddQualifier,
    .ClassLoadTables = ObjMgrClassLoadTables,
    .ClassCheckName = ObjMgrClassCheckName,
    .InstanceInit = InstanceInit,
    .InstanceSetPath = InstanceSetPath,
    .InstanceAddProperty = InstanceAddProperty,
    .InstanceListInit = InstanceListInit,
    .InstanceListAppend = InstanceListAppend,
    .NameListInit = NameListInit,
    .Reserved = ReservedOperation,
};
// Breaks the build when an entry is added or removed without this count being changed as well.
static_assert(sizeof(ObjMgrOpsTable) == 16 * sizeof(void (*)()));
}  // namespace

const ObjMgrOpsTable* ObjMgrGetOpsTable() { return &objMgrOpsTable; }
