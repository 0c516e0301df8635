// Records of the object manager and the shapes of class and provider tables.
#pragma once

#include <cstdint>

#include "base/objmgr_status.h"
#include "base/strutil.h"
#include "objmodel/list.h"
#include "property/property_table.h"

constexpr uint32_t kObjMgrMagic = 0x67826438u;
constexpr uint32_t kMapSessionMagic = 0x67826438u;
constexpr uint32_t kObjMgrNameLimit = 64;        // names are shorter than this
constexpr uint32_t kClassQualifierValueMax = 1024;
constexpr uint32_t kPropertyQualifierValueMax = 511;
constexpr uint8_t kProviderFlags = 0x0e;
constexpr uint8_t kProviderSelectMask = 0x02;

// Privilege bits of an AuthContext.
constexpr uint32_t kPrivRead = 0x1;
constexpr uint32_t kPrivWrite = 0x2;

struct AuthContext {
  uint32_t privileges;
  uint32_t sessionId;
  uint32_t interface;  // 1 for the local command line
};

struct ClassRecord {
  const char* name;
  ClassRecord* parent;
  ListNode* properties;
  ListNode* qualifiers;
  uint32_t propertyCount;
  uint32_t qualifierCount;
};

struct PropertyRecord {
  const char* name;
  PropertyTypeCode type;
  ListNode* qualifiers;
};

struct QualifierRecord {
  const char* name;
  PropertyTypeCode type;
  const char* value;
  uint32_t flag1;
  uint32_t flag2;
};

// Class tables of a class file.
struct QualifierEntry {
  const char* name;
  PropertyTypeCode type;
  const char* value;
  uint32_t flag1;
  uint32_t flag2;
};

struct ClassPropertyEntry {
  const char* name;
  const char* defaultValue;
  PropertyTypeCode type;
  const QualifierEntry* qualifiers;
};

struct ProviderObject;
struct InstanceBuffer;
struct InstanceListBuffer;
struct NameListBuffer;

// The ten provider operations; NULL means not supported.
struct ProviderOps {
  ObjMgrStatus (*PropertyValidate)(ProviderObject* provider, const char* className, const char* property,
                                   const char* value, const void* propertyTable);
  ObjMgrStatus (*GetInstance)(ProviderObject* provider, const char* path, const char* filter,
                              InstanceBuffer* instance);
  ObjMgrStatus (*CreateInstance)(ProviderObject* provider, const char* path);
  ObjMgrStatus (*DeleteInstance)(ProviderObject* provider, const char* path);
  ObjMgrStatus (*ModifyInstance)(ProviderObject* provider, const char* path, const char* list);
  ObjMgrStatus (*EnumerateInstances)(ProviderObject* provider, const char* className, uint32_t flags,
                                     InstanceListBuffer* list);
  ObjMgrStatus (*EnumerateInstanceNames)(ProviderObject* provider, const char* className, NameListBuffer* list);
  ObjMgrStatus (*GetProperty)(ProviderObject* provider, const char* path, const char* property, uint16_t length,
                              char* buffer);
  ObjMgrStatus (*SetProperty)(ProviderObject* provider, const char* path, const char* property, const char* value);
  ObjMgrStatus (*InvokeMethod)(ProviderObject* provider, const char* path, const char* method, char* input,
                               uint32_t outLength, char* output, uint32_t* methodStatus);
};

struct ProviderObject {
  char className[kObjMgrNameLimit];  // written at registration
  const void* propertyTable;         // PropertyTableEntry rows or another accessor form
  AuthContext* authContext;          // set before every operation call
  uint8_t flags;
  ProviderOps ops;
};

struct MapSession {
  uint32_t magic;
  AuthContext* authContext;
};

using ClassRegisterFunction = ObjMgrStatus (*)();

struct ClassRegistryEntry {
  const char* className;
  ClassRegisterFunction classRegister;
  ClassRegisterFunction classUnregister;
  ClassRegisterFunction providerRegister;
  ClassRegisterFunction providerUnregister;
};

// The record kinds draw on pools by size: only a list node and a session
// handle may share one, or the pools would not hold the capacities above.
static_assert(sizeof(ListNode) == sizeof(MapSession));
static_assert(sizeof(ClassRecord) != sizeof(ListNode) && sizeof(ClassRecord) != sizeof(PropertyRecord) &&
              sizeof(ClassRecord) != sizeof(QualifierRecord) && sizeof(ClassRecord) != sizeof(ProviderObject));
static_assert(sizeof(PropertyRecord) != sizeof(ListNode) && sizeof(PropertyRecord) != sizeof(QualifierRecord) &&
              sizeof(PropertyRecord) != sizeof(ProviderObject));
static_assert(sizeof(QualifierRecord) != sizeof(ListNode) && sizeof(QualifierRecord) != sizeof(ProviderObject));
static_assert(sizeof(ProviderObject) != sizeof(ListNode));
