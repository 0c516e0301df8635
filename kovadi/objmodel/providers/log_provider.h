// Providers of the log classes: OEM_VORN_MessageLog (the logs "SEL",
// "QELLOG" and "TRACELOG": record count and Clear) and OEM_VORN_LogRecord
// (one record by LogName and RecordNum).
#pragma once

#include "objmodel/objmgr_types.h"

ObjMgrStatus MeMessageLogGetInstance(ProviderObject* provider, const char* path, const char* filter,
                                     InstanceBuffer* instance);
ObjMgrStatus MeMessageLogGetProperty(ProviderObject* provider, const char* path, const char* property,
                                     uint16_t length, char* buffer);
ObjMgrStatus MeMessageLogInvokeMethod(ProviderObject* provider, const char* path, const char* method, char* input,
                                      uint32_t outLength, char* output, uint32_t* methodStatus);
ObjMgrStatus MeLogRecordGetInstance(ProviderObject* provider, const char* path, const char* filter,
                                    InstanceBuffer* instance);
