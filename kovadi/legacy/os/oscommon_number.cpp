/*
 * Turns text into 32-bit numbers digit by digit, in a 64-bit total so that overflow can be seen
 * and clamped.
 */
#include "legacy/os/oscommon_number.h"

#include <cctype>

namespace {
int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  // Above every usable base, so any other character ends the digit loop.
  return 99;
}
}  // namespace

bool OSCommonParseUnsigned(const char* text, int base, uint32_t* value, const char** end) {
  if (!text || !value) return false;
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // Without a hex digit behind it the prefix is not taken: "0xg" reads as 0 and stops at the x.
  if ((base == 0 || base == 16) && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && DigitValue(p[2]) < 16) {
    p += 2;
    base = 16;
  } else if (base == 0) {
    base = p[0] == '0' ? 8 : 10;
  }
  uint64_t total = 0;
  bool any = false;
  bool saturated = false;
  for (; DigitValue(*p) < base; ++p) {
    any = true;
    total = total * uint64_t(base) + uint64_t(DigitValue(*p));
    if (total > 0xFFFFFFFFull) {
      saturated = true;
      total = 0xFFFFFFFFull;
    }
  }
  if (end) *end = any ? p : text;
  if (!any) return false;
  uint32_t v = uint32_t(total);
  // Saturation wins over the sign, while "-1" wraps to 0xFFFFFFFF.
  if (saturated) v = 0xFFFFFFFFu;
  else if (negative) v = uint32_t(0u - v);
  *value = v;
  return true;
}

bool OSCommonParseWhole(const char* text, int base, uint32_t* value) {
  const char* end = nullptr;
  uint32_t v = 0;
  // Trailing blanks fail too: "12 " is refused.
  if (!OSCommonParseUnsigned(text, base, &v, &end) || *end != '\0') return false;
  *value = v;
  return true;
}
