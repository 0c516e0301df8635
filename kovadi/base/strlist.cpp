// IPv4 text, comma lists of tokens and key=value pairs, display time.
#include <cstdio>
#include <cstring>

#include "base/strutil.h"
#include "base/trace.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// An empty text passes, so a caller that needs digits has to check the length as well.
bool AllDigits(const char* text) {
  for (; *text != '\0'; ++text)
    if (!IsDigit(*text)) return false;
  return true;
}

// Reads the decimal digits at the start of [p, end).
uint32_t ReadDecimalPart(const char* p, const char* end) {
  // Nothing guards against overflow here; both callers limit a part to three characters, which
  // keeps the value at 999 or less.
  uint32_t v = 0;
  for (; p < end && IsDigit(*p); ++p) v = v * 10 + uint32_t(*p - '0');
  return v;
}

// The length type is a parameter so that the 16-bit and 32-bit entry points share one body. Pairs
// are checked only up to the match: a malformed pair before the key gives kStrMalformed, one after
// it goes unnoticed.
template <typename Length>
uint32_t GetKeyValue(const char* list, const char* key, Length length, char* buffer) {
  // This clearing also supplies the terminator, because the copy below moves only the value's
  // characters. On every failure with a buffer given, the buffer is left empty.
  if (buffer != nullptr && length > 0) std::memset(buffer, 0, length);
  if (list == nullptr || key == nullptr || buffer == nullptr || list[0] == '\0') return kStrKeyAbsent;
  const size_t keyLength = std::strlen(key);
  const char* pair = list;
  while (true) {
    // The key runs to the first '='; a ',' or the end before it is malformed.
    const char* eq = pair;
    while (*eq != '\0' && *eq != ',' && *eq != '=') ++eq;
    if (*eq != '=') return kStrMalformed;
    const char* value = eq + 1;
    const char* end = value;
    while (*end != '\0' && *end != ',') {
      if (*end == '=') return kStrMalformed;
      ++end;
    }
    // Comparing lengths first keeps the key "ab" from matching a pair named "abc".
    if (size_t(eq - pair) == keyLength && std::strncmp(pair, key, keyLength) == 0) {
      const size_t valueLength = size_t(end - value);
      // For "a=1,b=22" and key "b" the length must be at least 3; with 2 the result is kStrTooLong
      // and nothing is copied.
      if (valueLength + 1 > size_t(length)) return kStrTooLong;
      std::memcpy(buffer, value, valueLength);
      return kStrOk;
    }
    if (*end == '\0') return kStrKeyAbsent;
    pair = end + 1;
    // A comma at the end of the list is accepted and does not count as a malformed empty pair.
    if (*pair == '\0') return kStrKeyAbsent;
  }
}

}  // namespace

int StrIsIPv4(const char* text) {
  if (text == nullptr) return 0;
  const size_t length = std::strlen(text);
  if (length < 7 || length > 15) return 0;
  if (!StrContainsOnly(text, "0123456789.")) return 0;
  int parts = 0;
  const char* p = text;
  while (true) {
    const char* end = p;
    // Digits only: the "0x" skip of StrContainsOnly must not let "0x1" pass as a part.
    while (IsDigit(*end)) ++end;
    const size_t partLength = size_t(end - p);
    // An empty part fails here, which covers doubled dots and a dot at either end.
    if (partLength < 1 || partLength > 3 || ReadDecimalPart(p, end) > 255) return 0;
    ++parts;
    if (*end == '\0') break;
    if (*end != '.') return 0;
    p = end + 1;
  }
  return parts == 4 ? 1 : 0;
}

int StrToIPv4Bytes(const char* text, uint8_t* out, uint32_t count) {
  if (text == nullptr || out == nullptr || count != 4) {
    QEL_TRACE_ASSERT();
    return 0;
  }
  const char* p = text;
  // Bytes are stored in text order as the parts are read, so a failure at a later part leaves the
  // earlier bytes already written.
  for (uint32_t i = 0; i < 4; ++i) {
    const char* end = std::strchr(p, '.');
    if (end == nullptr) {
      if (i != 3) return 0;
      end = p + std::strlen(p);
    } else if (i == 3) {
      return 0;  // a fifth part
    }
    const size_t partLength = size_t(end - p);
    if (partLength < 1 || partLength > 3) return 0;
    out[i] = uint8_t(ReadDecimalPart(p, end));
    p = end + 1;
  }
  return 1;
}

uint32_t StrGetToken(const char* text, uint16_t index, uint8_t length, char* buffer) {
  if (text == nullptr || buffer == nullptr) return kStrNullText;
  std::memset(buffer, 0, length);
  const char* p = text;
  // Steps over one comma per index. For "a," index 1 reaches the end and gives kStrEndOfList,
  // while index 2 finds no comma and gives kStrNoSuchToken.
  for (uint16_t i = 0; i < index; ++i) {
    p = std::strchr(p, ',');
    if (p == nullptr) return kStrNoSuchToken;
    ++p;
  }
  if (*p == '\0') return kStrEndOfList;
  // An empty token is a success with an empty buffer.
  if (*p == ',' || *p == '=') return kStrOk;
  if (length < 2) return kStrTooLong;
  size_t n = 0;
  while (p[n] != '\0' && p[n] != ',' && p[n] != '=') ++n;
  // A token ends at ',' or '=', so index 1 of "a=1,b=2" yields "b". Unlike the key lookup, a token
  // that is too long is still copied, cut to the room before the terminator.
  const size_t room = size_t(length) - 1;
  std::memcpy(buffer, p, n < room ? n : room);
  return n <= room ? kStrOk : kStrTooLong;
}

uint32_t StrGetKeyValue(const char* list, const char* key, uint16_t length, char* buffer) {
  return GetKeyValue(list, key, length, buffer);
}

uint32_t StrGetKeyValue2(const char* list, const char* key, uint32_t length, char* buffer) {
  return GetKeyValue(list, key, length, buffer);
}

int StrToDisplayTime(const char* stamp, char* buffer, uint32_t length) {
  if (stamp == nullptr || buffer == nullptr) {
    QEL_TRACE_ERROR("StrToDisplayTime: Invalid parameters\n");
    return 0;
  }
  // The result has 19 characters and a terminator.
  if (length < 20) {
    QEL_TRACE_ERROR("destination buffer too small\n");
    return 0;
  }
  std::memset(buffer, 0, length);
  if (std::strlen(stamp) != 14 || !AllDigits(stamp)) {
    QEL_TRACE_ERROR("time string is in unexpected format. Should be YYYYMMDDHHMMSS. [%s]\n", stamp);
    return 0;
  }
  // Only the digit count is checked, not the calendar: "12345678901234" becomes "56/78/1234
  // 90:12:34".
  std::snprintf(buffer, length, "%.2s/%.2s/%.4s %.2s:%.2s:%.2s", stamp + 4, stamp + 6, stamp, stamp + 8,
                stamp + 10, stamp + 12);
  return 1;
}
