// Comparisons, character-set checks, typed value checks and number conversions.
#include "base/strutil.h"

#include <cerrno>
#include <cstring>

#include "base/trace.h"

namespace {

constexpr const char kDigits[] = "0123456789";
constexpr const char kHexDigits[] = "0123456789abcdefABCDEF";
constexpr const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr const char kAlphaNumeric[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr const char kIdentifier[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
constexpr const char kHostName[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-.";
// Ten characters hold both "4294967295" and "0xFFFFFFFF".
constexpr uint32_t kMaxNumberText = 10;

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Gives -1 for anything that is no digit of the base, including the terminator, which is what ends
// the reading loops below.
int DigitValue(char c, unsigned base) {
  int v = -1;
  if (c >= '0' && c <= '9') v = c - '0';
  else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
  return (v >= 0 && unsigned(v) < base) ? v : -1;
}

// The flag is separate because 0xFFFFFFFF is also a valid value and cannot by itself signal an
// overflow.
struct Reading {
  uint32_t value = 0;
  bool overflow = false;
};

// strtoul of a 32-bit C library: blanks, a sign, "0x" for base 16, digits up to
// the first non-digit; beyond 32 bits gives 0xFFFFFFFF; '-' negates mod 2^32.
Reading ReadUnsigned(const char* p, unsigned base) {
  Reading r;
  while (IsSpace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = (*p++ == '-');
  // The prefix is skipped only when a hexadecimal digit follows; otherwise the reading stops after
  // the '0', so "0xg" gives 0.
  if (base == 16 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && DigitValue(p[2], 16) >= 0) p += 2;
  uint64_t value = 0;
  for (int d; (d = DigitValue(*p, base)) >= 0; ++p) {
    // The value is at most 0xFFFFFFFF before each step, so the 64-bit product cannot wrap.
    // Clamping it again below keeps that true for any number of digits.
    value = value * base + unsigned(d);
    if (value > 0xFFFFFFFFull) {
      r.overflow = true;
      value = 0xFFFFFFFFull;
    }
  }
  // Overflow takes precedence over the sign. Without it "-1" becomes 0xFFFFFFFF, which the signed
  // type checks turn back into -1.
  r.value = r.overflow ? 0xFFFFFFFFu : (negative ? uint32_t(0u - uint32_t(value)) : uint32_t(value));
  return r;
}

// strtol (base 10) of a 32-bit C library, saturating at the 32-bit limits.
int32_t ReadSigned(const char* p, bool* overflow) {
  while (IsSpace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = (*p++ == '-');
  // The negative side reaches one further: 2147483648 is allowed after '-', while without it the
  // limit is 2147483647.
  const uint64_t limit = negative ? 0x80000000ull : 0x7FFFFFFFull;
  uint64_t value = 0;
  for (int d; (d = DigitValue(*p, 10)) >= 0; ++p) {
    value = value * 10 + unsigned(d);
    if (value > limit) {
      *overflow = true;
      value = limit;
    }
  }
  // The lowest value is returned directly, since its magnitude has no positive int32_t to negate.
  if (negative) return value == 0x80000000ull ? INT32_MIN : -int32_t(value);
  return int32_t(value);
}

// Only a lower-case 'x' counts as the prefix. The test of the first character also protects the
// second read on an empty text.
bool StartsWith0x(const char* text) { return text[0] == '0' && text[1] == 'x'; }

// The number reading of the type check: hexadecimal after "0x", else decimal.
Reading ReadTypedNumber(const char* text) {
  return StartsWith0x(text) ? ReadUnsigned(text + 2, 16) : ReadUnsigned(text, 10);
}

// One loop serves both questions: with wantAll each character must be in the set, without it none
// may be. A leading "0x" is skipped and not tested, and an empty text gives 0 in both modes.
int ContainsCheck(const char* text, const char* set, bool wantAll) {
  if (text == nullptr || set == nullptr || text[0] == '\0') return 0;
  if (StartsWith0x(text)) text += 2;
  // A text that was just "0x" has nothing left to test and passes; StrIsHex refuses that case
  // itself.
  if (*text == '\0') return 1;
  if (wantAll && set[0] == '\0') return 0;
  for (; *text != '\0'; ++text) {
    const bool inSet = std::strchr(set, *text) != nullptr;
    if (inSet != wantAll) return 0;
  }
  return 1;
}

}  // namespace

uint32_t StrLength(const char* text) { return text == nullptr ? 0 : uint32_t(std::strlen(text)); }

int StrEqual(const char* a, const char* b) {
  // A null pointer equals nothing, not even another null pointer.
  if (a == nullptr || b == nullptr) {
    QEL_TRACE_ASSERT();
    return 0;
  }
  return std::strcmp(a, b) == 0 ? 1 : 0;
}

int StrEqualNoCase(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) {
    QEL_TRACE_ASSERT();
    return 0;
  }
  // Stops at the first difference or at the end of a. The comparison after the loop then decides:
  // "ab" against "ABC" ends on a terminator and 'C', so the result is 0. Only ASCII letters are
  // folded.
  for (; *a != '\0' && AsciiLower(*a) == AsciiLower(*b); ++a, ++b) {
  }
  return AsciiLower(*a) == AsciiLower(*b) ? 1 : 0;
}

int StrIsEmpty(const char* text) {
  if (text == nullptr) {
    QEL_TRACE_ASSERT();
    // Null is not reported as empty, although StrLength gives 0 for it.
    return 0;
  }
  return text[0] == '\0' ? 1 : 0;
}

int StrContains(const char* text, const char* pattern) {
  if (text == nullptr || pattern == nullptr) {
    QEL_TRACE_ASSERT();
    return 0;
  }
  return std::strstr(text, pattern) != nullptr ? 1 : 0;
}

int StrToUpper(char* text) {
  if (text == nullptr) {
    QEL_TRACE_ASSERT();
    return 0;
  }
  for (; *text != '\0'; ++text) {
    // Changes the caller's text in place; bytes outside 'a' to 'z' stay as they are.
    if (*text >= 'a' && *text <= 'z') *text = char(*text - 'a' + 'A');
  }
  return 1;
}

int StrIsBoolean(const char* text) {
  if (text == nullptr) {
    QEL_TRACE_ASSERT();
    return 0;
  }
  // Only the digits count; words such as "true" are refused.
  return (StrEqualNoCase(text, "1") || StrEqualNoCase(text, "0")) ? 1 : 0;
}

uint32_t StrToBoolean(const char* text) {
  if (text == nullptr) {
    QEL_TRACE_ASSERT();
    return 0;
  }
  if (!StrIsBoolean(text)) QEL_TRACE_ASSERT();
  return ReadUnsigned(text, 10).value;
}

int StrContainsOnly(const char* text, const char* set) { return ContainsCheck(text, set, true); }
int StrContainsNone(const char* text, const char* set) { return ContainsCheck(text, set, false); }

int StrIsDecimal(const char* text) {
  if (text == nullptr || text[0] == '\0') return 0;
  // One minus sign is allowed, a plus sign is not. A lone "-" leaves an empty text, which
  // StrContainsOnly refuses.
  if (text[0] == '-') ++text;
  return StrContainsOnly(text, kDigits);
}

int StrIsHex(const char* text) {
  // At least one character must follow the prefix, because StrContainsOnly would accept a bare
  // "0x".
  if (text == nullptr || !StartsWith0x(text) || text[2] == '\0') return 0;
  return StrContainsOnly(text, kHexDigits);
}

int StrIsAlpha(const char* text) { return StrContainsOnly(text, kLetters); }
int StrIsAlphaNumeric(const char* text) { return StrContainsOnly(text, kAlphaNumeric); }
int StrIsIdentifier(const char* text) { return StrContainsOnly(text, kIdentifier); }

int StrIsHostName(const char* text) {
  if (!StrContainsOnly(text, kHostName)) return 0;
  // A name must begin with a letter or digit, so "-host" fails. strchr would also find the
  // terminator of an empty text, but the line above has refused that already.
  return std::strchr(kAlphaNumeric, text[0]) != nullptr ? 1 : 0;
}

int StrIsType(const char* text, PropertyTypeCode code) {
  switch (code) {
    case kTypeString:
      // Any text is a string, a null pointer included.
      return 1;
    case kTypeUint8:
    case kTypeSint8:
    case kTypeUint16:
    case kTypeSint16:
    case kTypeUint32:
    case kTypeSint32: {
      if (text == nullptr || text[0] == '\0') return 0;
      if (std::strlen(text) > kMaxNumberText) {
        QEL_TRACE_DEBUG("Value is too long for datatype\n");
        return 0;
      }
      if (!StrIsDecimal(text) && !StrIsHex(text)) return 0;
      // Both views come from the same 32 bits. "-1" reads as 4294967295, so it fails as uint8 but
      // passes as sint8, where it is -1; "0xFF" reads as 255 and does the reverse.
      const uint32_t value = ReadTypedNumber(text).value;
      const int32_t asSigned = int32_t(value);
      switch (code) {
        case kTypeUint8: return value <= 255 ? 1 : 0;
        case kTypeSint8: return (asSigned >= -128 && asSigned <= 127) ? 1 : 0;
        case kTypeUint16: return value <= 65535 ? 1 : 0;
        case kTypeSint16: return (asSigned >= -32768 && asSigned <= 32767) ? 1 : 0;
        default: return 1;
      }
    }
    case kTypeBoolean:
      if (text != nullptr && (std::strcmp(text, "1") == 0 || std::strcmp(text, "0") == 0)) {
        QEL_TRACE_DEBUG(" A VALID BOOLEAN VALUE\n");
        return 1;
      }
      QEL_TRACE_DEBUG(" AN  INVALID BOOLEAN VALUE\n");
      return 0;
    case kTypeIPv4:
      return StrIsIPv4(text);
    default:
      return 0;
  }
}

int StrIsUint8(const char* text) { return StrIsType(text, kTypeUint8); }
int StrIsUint16(const char* text) { return StrIsType(text, kTypeUint16); }
int StrIsUint32(const char* text) { return StrIsType(text, kTypeUint32); }

namespace {
// The shared reading of the unsigned conversions; ERANGE on overflow.
uint32_t ConvertUnsigned(const char* text) {
  // The prefix is cut off here because base 10 would stop at the 'x': "0x1F" gives 31.
  const Reading r = StrIsHex(text) ? ReadUnsigned(text + 2, 16) : ReadUnsigned(text, 10);
  // errno is set on overflow but not cleared otherwise, so a caller that relies on it has to zero
  // it before the call.
  if (r.overflow) errno = ERANGE;
  return r.value;
}
}  // namespace

uint32_t StrToUint32(const char* text) {
  if (text == nullptr) {
    QEL_TRACE_ASSERT();
    return 0;
  }
  if (!StrIsUint32(text)) QEL_TRACE_ASSERT();
  return ConvertUnsigned(text);
}

uint16_t StrToUint16(const char* text) {
  if (text == nullptr) {
    QEL_TRACE_ASSERT();
    return 0;
  }
  if (!StrIsUint16(text)) QEL_TRACE_ASSERT();
  // The cast keeps the low 16 bits; the type check above is what tells whether the value fits.
  return uint16_t(ConvertUnsigned(text));
}

uint8_t StrToUint8(const char* text) {
  if (text == nullptr) {
    QEL_TRACE_ASSERT();
    return 0;
  }
  if (!StrIsUint8(text)) QEL_TRACE_ASSERT();
  return uint8_t(ConvertUnsigned(text));
}

int32_t StrToSint32(const char* text) {
  if (text == nullptr) {
    QEL_TRACE_ASSERT();
    return 0;
  }
  if (!StrIsType(text, kTypeSint32)) QEL_TRACE_ASSERT();
  // Hexadecimal text is taken as a bit pattern, so "0xFFFFFFFF" gives -1, whereas decimal text
  // saturates at the signed limits.
  if (StrIsHex(text)) return int32_t(ConvertUnsigned(text));
  bool overflow = false;
  const int32_t value = ReadSigned(text, &overflow);
  if (overflow) errno = ERANGE;
  return value;
}
