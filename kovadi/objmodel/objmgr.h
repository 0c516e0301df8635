// Object manager: classes, properties, qualifiers and providers in fixed pools.
#pragma once

#include <cstdint>

#include "objmodel/objmgr_types.h"

// Pool sizes of the object manager.
constexpr uint16_t kObjMgrMaxClasses = 64;
// Shared by all classes together; it is not a limit for each class.
constexpr uint16_t kObjMgrMaxProperties = 600;
// Qualifiers of classes and of properties come out of this same pool.
constexpr uint16_t kObjMgrMaxQualifiers = 600;
constexpr uint16_t kObjMgrMaxProviders = 64;
constexpr uint16_t kObjMgrMaxSessions = 8;
// One node for each possible list entry: 64 classes, 600 properties, and 664 for 600 qualifiers
// plus 64 providers, 1328 in all. Raising one of those limits calls for raising this sum too;
// sessions are not part of it.
constexpr uint32_t kObjMgrListNodes = 64 + 600 + 664;
// Includes the 16-byte arena header, which leaves 32752 bytes for names and values with their
// NULs.
constexpr uint32_t kObjMgrArenaSize = 32768;

// The operations class files and provider files use.
struct ObjMgrOpsTable {
  // The entries keep the order in which objMgrOpsTable names them, because C++ wants designated
  // initializers in declaration order.
  ObjMgrStatus (*ProviderRegister)(const char* className, const ProviderObject* object);
  ObjMgrStatus (*ProviderUnregister)(const char* className);
  ObjMgrStatus (*ClassCreate)(const char* className, const char* parentName);
  ObjMgrStatus (*ClassDelete)(const char* className);
  ObjMgrStatus (*ClassAddProperty)(const char* className, const char* property, PropertyTypeCode type);
  ObjMgrStatus (*ClassAddQualifier)(const char* className, const char* name, PropertyTypeCode type,
                                    const char* value, uint32_t flag1, uint32_t flag2);
  ObjMgrStatus (*PropertyAddQualifier)(const char* className, const char* property, const char* name,
                                       PropertyTypeCode type, const char* value, uint32_t flag1, uint32_t flag2);
  // The class has to exist already; this entry only fills it from the two tables.
  ObjMgrStatus (*ClassLoadTables)(const char* className, const QualifierEntry* qualifiers,
                                  const ClassPropertyEntry* properties);
  ObjMgrStatus (*ClassCheckName)(const char* className, const char* name);
  InstanceBuffer* (*InstanceInit)(void* buffer, uint32_t length);
  ObjMgrStatus (*InstanceSetPath)(InstanceBuffer* instance, const char* path);
  ObjMgrStatus (*InstanceAddProperty)(InstanceBuffer* instance, const char* name, const char* value);
  InstanceListBuffer* (*InstanceListInit)(void* buffer, uint32_t length);
  ObjMgrStatus (*InstanceListAppend)(InstanceListBuffer* list, InstanceBuffer* instance);
  NameListBuffer* (*NameListInit)(void* buffer, uint32_t length);
  // Does nothing and returns OBJMGR_OK; it brings the table to the 16 pointers that objmgr.cpp
  // asserts.
  ObjMgrStatus (*Reserved)();
};

// MemMgrInit has to come first. Calling this again while the manager is started returns OBJMGR_OK.
ObjMgrStatus ObjMgrInit();
// Belongs before MemMgrUninit, because the manager's record lives in a pool that MemMgrUninit
// frees.
ObjMgrStatus ObjMgrUninit();
const ObjMgrOpsTable* ObjMgrGetOpsTable();

// The record stays owned by the manager; callers must not free it. This lookup does not load a
// missing class.
ClassRecord* ObjMgrFindClass(const char* className);
ObjMgrStatus ObjMgrClassCreate(const char* className, const char* parentName);
ObjMgrStatus ObjMgrClassDelete(const char* className);
ObjMgrStatus ObjMgrClassAddQualifier(const char* className, const char* name, PropertyTypeCode type,
                                     const char* value, uint32_t flag1, uint32_t flag2);
ObjMgrStatus ObjMgrClassAddProperty(const char* className, const char* property, PropertyTypeCode type);
ObjMgrStatus ObjMgrPropertyAddQualifier(const char* className, const char* property, const char* name,
                                        PropertyTypeCode type, const char* value, uint32_t flag1, uint32_t flag2);
ObjMgrStatus ObjMgrClassLoadTables(const char* className, const QualifierEntry* qualifiers,
                                   const ClassPropertyEntry* properties);
ObjMgrStatus ObjMgrClassCheckName(const char* className, const char* name);
ObjMgrStatus ObjMgrProviderRegister(const char* className, const ProviderObject* object);
ObjMgrStatus ObjMgrProviderUnregister(const char* className);
ObjMgrStatus ObjMgrLoadClass(const char* className);
// Returns the manager's own copy, not the object passed to ObjMgrProviderRegister. The pointer is
// good until that provider is unregistered.
ProviderObject* ObjMgrGetProviderObject(const char* className, uint8_t mask);
PropertyRecord* ObjMgrGetClassProperty(const char* className, const char* property);
QualifierRecord* ObjMgrGetPropertyQualifier(const char* className, const char* property, const char* qualifier);
void OemClassesUnregisterAll();

// 1-based position of a provider in registration order (0 for none), and back.
uint32_t ObjMgrProviderIndex(const ProviderObject* provider);
// Null for 0 and for an index past the last provider.
ProviderObject* ObjMgrProviderAt(uint32_t index);
// Bytes of names and values held in the arena.
uint32_t ObjMgrArenaUsed();
bool ObjMgrIsStarted();

// The class registry in use (the 53 classes by default; tests install their own).
const ClassRegistryEntry* ObjMgrGetClassRegistry();
// The table is not copied, so it must outlive its use here, and it must end with a row whose
// className is null.
void ObjMgrSetClassRegistry(const ClassRegistryEntry* registry);
