// E-mail alert properties of the alert numbers 1 to 4.
#pragma once

#include <cstdint>

#include "property/property_table.h"

// Declares text accessors addressed by alert number and the table that binds them to names; the ID
// has no setter, and its getter needs a buffer of at least two bytes.
int AlertGetAlertID(uint8_t index, char* buffer);
int AlertGetEnabled(uint8_t index, char* buffer, uint16_t length);
int AlertSetEnabled(uint8_t index, const char* value);
int AlertGetEmailAddress(uint8_t index, char* buffer, uint16_t length);
int AlertSetEmailAddress(uint8_t index, const char* value);
int AlertGetCustomMessage(uint8_t index, char* buffer, uint16_t length);
int AlertSetCustomMessage(uint8_t index, const char* value);

extern const IndexedPropertyTableEntry meAlertPropertyTable[5];
