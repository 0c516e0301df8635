// The event-filter provider's display-index mapping and the alert
// providers' validators and methods, for their own tests.
#pragma once

#include <cstdint>

#include "objmodel/objmgr_types.h"

extern uint32_t bPefMappingTableInitialized;
extern uint32_t pefMappingTable[64];
extern uint32_t pefMaxIndex;
extern uint32_t pefMaxIpmiIndex;

ObjMgrStatus PefInitMappingTable();
// The IPMI filter index of display index d, or 0.
uint8_t PefMapIndex(uint32_t display);

ObjMgrStatus MeAlertPropertyValidate(ProviderObject* provider, const char* className, const char* property,
                                     const char* value, const void* table);
ObjMgrStatus MePetPropertyValidate(ProviderObject* provider, const char* className, const char* property,
                                   const char* value, const void* table);
ObjMgrStatus MePefGetProperty(ProviderObject* provider, const char* path, const char* property, uint16_t length,
                              char* buffer);
ObjMgrStatus MePefSetProperty(ProviderObject* provider, const char* path, const char* property, const char* value);
ObjMgrStatus MeSnmpInvokeMethod(ProviderObject* provider, const char* path, const char* method, char* input,
                                uint32_t outLength, char* output, uint32_t* methodStatus);
