// Providers of the request subject classes (OEM_VORN_CSR, OEM_VORN_CSRData)
// and of the key-management-server profiles (OEM_VORN_KMS_Profile).
#pragma once

#include "objmodel/objmgr_types.h"

// Declares the method handlers and property validators for the certificate request and key-server
// profile classes, in the signatures that a provider's operation table expects. A handler returns
// whether the call was accepted and takes a separate methodStatus pointer, which may not be null.
ObjMgrStatus MeCsrInvokeMethod(ProviderObject* provider, const char* path, const char* method, char* input,
                               uint32_t outLength, char* output, uint32_t* methodStatus);
ObjMgrStatus MeCsrDataInvokeMethod(ProviderObject* provider, const char* path, const char* method, char* input,
                                   uint32_t outLength, char* output, uint32_t* methodStatus);
ObjMgrStatus MeKmsProfileInvokeMethod(ProviderObject* provider, const char* path, const char* method, char* input,
                                      uint32_t outLength, char* output, uint32_t* methodStatus);
// Validators only judge a value and store nothing. A null class name, property or value gives
// OBJMGR_FAILED, and a class name other than the validator's own gives OBJMGR_BAD_PARAMETER.
ObjMgrStatus MeCsrPropertyValidate(ProviderObject* provider, const char* className, const char* property,
                                   const char* value, const void* table);
ObjMgrStatus MeCsrDataPropertyValidate(ProviderObject* provider, const char* className, const char* property,
                                       const char* value, const void* table);
ObjMgrStatus MeKmsProfilePropertyValidate(ProviderObject* provider, const char* className, const char* property,
                                          const char* value, const void* table);
