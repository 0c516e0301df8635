// Validations and special operations of the network providers.
#pragma once

#include "objmodel/objmgr_types.h"

// Declares checks and operations of the network classes: a subnet mask test, validators for new
// property values, and replacements for some get, set and invoke operations. The validators share
// the signature of the PropertyValidate slot in ProviderOps, and the others match their own slots,
// so a change to a slot's type must be made here too.
ObjMgrStatus MeNicValidateSubnetMask(const char* value);
ObjMgrStatus MeNicPropertyValidate(ProviderObject* provider, const char* className, const char* property,
                                   const char* value, const void* propertyTable);
ObjMgrStatus MeNicInvokeMethod(ProviderObject* provider, const char* path, const char* method, char* input,
                               uint32_t outLength, char* output, uint32_t* methodStatus);
ObjMgrStatus MeIPv6PropertyValidate(ProviderObject* provider, const char* className, const char* property,
                                    const char* value, const void* propertyTable);
ObjMgrStatus MeDnsPropertyValidate(ProviderObject* provider, const char* className, const char* property,
                                   const char* value, const void* propertyTable);
ObjMgrStatus MeIpmiLanPropertyValidate(ProviderObject* provider, const char* className, const char* property,
                                       const char* value, const void* propertyTable);
// Takes the buffer size as 16 bits, as the GetProperty slot does, so a caller can offer at most
// 65535 bytes.
ObjMgrStatus MeIpmiLanGetProperty(ProviderObject* provider, const char* path, const char* property, uint16_t length,
                                  char* buffer);
ObjMgrStatus MeIpmiLanSetProperty(ProviderObject* provider, const char* path, const char* property,
                                  const char* value);
