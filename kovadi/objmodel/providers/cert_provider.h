// Methods of the certificate and SSH key classes.
#pragma once

#include "objmodel/objmgr_types.h"

ObjMgrStatus MeCertInvokeMethod(ProviderObject* provider, const char* path, const char* method, char* input,
                                uint32_t outLength, char* output, uint32_t* methodStatus);
ObjMgrStatus MePKSSHInvokeMethod(ProviderObject* provider, const char* path, const char* method, char* input,
                                 uint32_t outLength, char* output, uint32_t* methodStatus);
// The value of `key` up to the end of the whole text (commas included):
// 0 found, 4 absent or empty text, 3 too long, 1 malformed.
int MePKSSHGetParameter(const char* text, const char* key, uint32_t length, char* buffer);
// Appends the readable form of a controller certificate view to `output`
// (never beyond `length`, terminator included).
void MeCertFormatView(const char* view, bool headers, char* output, uint32_t length);
