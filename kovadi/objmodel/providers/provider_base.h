// Base provider operations: privilege checks, then the property table's
// getter or setter. Classes with special needs replace some slots.
#pragma once

#include "objmodel/objmgr_types.h"

ObjMgrStatus MeGetInstance(ProviderObject* provider, const char* path, const char* filter, InstanceBuffer* instance);
ObjMgrStatus MeCreateInstance(ProviderObject* provider, const char* path);
ObjMgrStatus MeDeleteInstance(ProviderObject* provider, const char* path);
ObjMgrStatus MeModifyInstance(ProviderObject* provider, const char* path, const char* list);
ObjMgrStatus MeEnumerateInstances(ProviderObject* provider, const char* className, uint32_t flags,
                                  InstanceListBuffer* list);
ObjMgrStatus MeEnumerateInstanceNames(ProviderObject* provider, const char* className, NameListBuffer* list);
ObjMgrStatus MeGetProperty(ProviderObject* provider, const char* path, const char* property, uint16_t length,
                           char* buffer);
ObjMgrStatus MeSetProperty(ProviderObject* provider, const char* path, const char* property, const char* value);
ObjMgrStatus MeInvokeMethod(ProviderObject* provider, const char* path, const char* method, char* input,
                            uint32_t outLength, char* output, uint32_t* methodStatus);
ObjMgrStatus MeCommonPropertyValidate(ProviderObject* provider, const char* className, const char* property,
                                      const char* value, const void* propertyTable);

// The base operations in their slots, with no PropertyValidate.
constexpr ProviderOps kMeBaseOps = {
    .PropertyValidate = nullptr,
    .GetInstance = MeGetInstance,
    .CreateInstance = MeCreateInstance,
    .DeleteInstance = MeDeleteInstance,
    .ModifyInstance = MeModifyInstance,
    .EnumerateInstances = MeEnumerateInstances,
    .EnumerateInstanceNames = MeEnumerateInstanceNames,
    .GetProperty = MeGetProperty,
    .SetProperty = MeSetProperty,
    .InvokeMethod = MeInvokeMethod,
};

// A service port another class must not use twice.
struct ServicePortEntry {
  const char* className;
  const char* property;
  PropertyGetter getter;
};
extern const ServicePortEntry servicePortTable[9];

// Test seam: the port table the validator walks (nullptr restores the real one).
void MeSetServicePortTable(const ServicePortEntry* table);
