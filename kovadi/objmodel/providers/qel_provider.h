// The controller class's own provider operations, and the host class's
// method operation.
#pragma once

#include "objmodel/objmgr_types.h"

ObjMgrStatus MeQelGetProperty(ProviderObject* provider, const char* path, const char* property, uint16_t length,
                              char* buffer);
ObjMgrStatus MeQelInvokeMethod(ProviderObject* provider, const char* path, const char* method, char* input,
                               uint32_t outLength, char* output, uint32_t* methodStatus);
ObjMgrStatus MeSystemInvokeMethod(ProviderObject* provider, const char* path, const char* method, char* input,
                                  uint32_t outLength, char* output, uint32_t* methodStatus);
ObjMgrStatus MeSerialPropertyValidate(ProviderObject* provider, const char* className, const char* property,
                                      const char* value, const void* propertyTable);

// The calendar text of a UTC time ("Thu Jan  1 00:00:00 1970") without its
// newline; false when it does not fit `length` with the newline.
bool MeQelCalendarText(uint32_t seconds, char* buffer, uint32_t length);
