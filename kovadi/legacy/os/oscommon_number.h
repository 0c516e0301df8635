// Text to number for the older stack, read like the 32-bit C library's
// strtoul: leading blanks, an optional sign, an optional "0x" in base 16,
// digits up to the first other character; a value beyond 32 bits saturates.
#pragma once

#include <cstdint>

// Base 0 picks 16 for "0x", 8 for a leading "0", else 10. False when no
// digit was read. `end`, when given, receives the first unread character.
bool OSCommonParseUnsigned(const char* text, int base, uint32_t* value, const char** end = nullptr);
// As above, and the whole text (after blanks) must be digits.
bool OSCommonParseWhole(const char* text, int base, uint32_t* value);
