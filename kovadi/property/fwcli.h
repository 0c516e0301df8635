// Settings without a record of their own, read and written as command lines
// of the controller's command interpreter: the event-log options, the
// subject data of the two CSR slots and the key-management-server profiles.
#pragma once

#include <cstdint>

#include "property/property_table.h"

extern const PropertyTableEntry oemSELLoggingPropertyTable[3];
extern const IndexedPropertyTableEntry oemCsrDataPropertyTable[10];
extern const IndexedPropertyTableEntry oemKMSProfileTable[6];

int SELLoggingGetEventFilter(char* buffer, uint16_t length);
int SELLoggingSetEventFilter(const char* value);
int SELLoggingGetCircularLogging(char* buffer, uint16_t length);
int SELLoggingSetCircularLogging(const char* value);

int CsrDataGetIndex(uint8_t index, char* buffer, uint16_t length);
int KMSProfileGetIndex(uint8_t index, char* buffer, uint16_t length);
int KMSProfileGetDevGroup(uint8_t index, char* buffer, uint16_t length);
