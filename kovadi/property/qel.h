// Controller information and time properties of the controller class.
#pragma once

#include <cstdint>

#include "property/property_table.h"

// Declares the text interface to the controller's own properties: getters fill a caller's buffer
// of the given length, setters take a string, and each reports through an int result. Nine
// properties have a getter only, six have both.
int QelGetName(char* buffer, uint16_t length);
int QelGetDescription(char* buffer, uint16_t length);
int QelGetProductInfo(char* buffer, uint16_t length);
int QelGetHardwareVersion(char* buffer, uint16_t length);
int QelGetFirmwareVersion(char* buffer, uint16_t length);
int QelGetBuildVersion(char* buffer, uint16_t length);
int QelGetFirmwareUpdated(char* buffer, uint16_t length);
int QelGetQelTime(char* buffer, uint16_t length);
int QelGetQelType(char* buffer, uint16_t length);
int QelGetTftpEnabled(char* buffer, uint16_t length);
int QelSetTftpEnabled(const char* value);
int QelGetTftpIpAddress(char* buffer, uint16_t length);
int QelSetTftpIpAddress(const char* value);
int QelGetTftpPath(char* buffer, uint16_t length);
int QelSetTftpPath(const char* value);
int QelGetTimezoneOffset(char* buffer, uint16_t length);
int QelSetTimezoneOffset(const char* value);
int QelGetDaylightOffset(char* buffer, uint16_t length);
int QelSetDaylightOffset(const char* value);
int QelGetAsrEnabled(char* buffer, uint16_t length);
int QelSetAsrEnabled(const char* value);

// Fifteen getters are declared above, so 16 entries leave one for an all-null closing row such as
// oemKovadiPropertyTable has.
extern const PropertyTableEntry oemQelPropertyTable[16];
