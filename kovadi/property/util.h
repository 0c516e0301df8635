// Address, boolean and list utilities of the property layer.
#pragma once

#include <cstdint>

#include "property/syscore_status.h"

struct UtilStringList {
  uint32_t count;
  char** items;
};

// "%u.%u.%u.%u" with 32-bit unsigned numbers; trailing text is ignored.
// 14 for fewer than four numbers, 2 for a number above 255.
SyscoreStatus UtilParseIpAddress(const char* text, uint8_t address[4]);
// Writes "a.b.c.d" into a buffer of at least 16 bytes.
SyscoreStatus UtilFormatIpAddress(char* buffer, const uint8_t address[4]);
// 1 for exactly "0" or "1".
int UtilIsBooleanString(const char* text);
// The non-empty pieces up to the first empty one.
SyscoreStatus UtilSplitString(const char* text, char delimiter, UtilStringList* list);
void UtilFreeStringList(UtilStringList* list);
