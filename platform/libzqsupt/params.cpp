// Name=value parameters and value conversions.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "convert.h"
#include "zqsupt.h"

namespace zqsupt {

std::optional<uint64_t> ParseUnsigned(std::string_view text, uint64_t max, bool hex_allowed) {
  unsigned base = 10;
  if (hex_allowed && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  // Twenty characters is the length of the largest 64-bit value in decimal, 18446744073709551615.
  // Leading zeros count towards the limit, a removed 0x prefix does not.
  if (text.empty() || text.size() > 20) return std::nullopt;
  uint64_t v = 0;
  for (char c : text) {
    unsigned d;
    if (c >= '0' && c <= '9') d = unsigned(c - '0');
    else if (base == 16 && c >= 'a' && c <= 'f') d = unsigned(c - 'a' + 10);
    else if (base == 16 && c >= 'A' && c <= 'F') d = unsigned(c - 'A' + 10);
    else return std::nullopt;
    // The limit is tested before multiplying, so v can't wrap. With max 255 and v 25, a digit 5
    // gives (255 - 5) / 10 = 25 and passes as 255, while a digit 6 gives 24 and is refused.
    if (v > (max - d) / base) return std::nullopt;
    v = v * base + d;
  }
  return v;
}

std::optional<int64_t> ParseSigned(std::string_view text, int64_t min, int64_t max) {
  bool negative = !text.empty() && text[0] == '-';
  if (negative) text.remove_prefix(1);
  // The limit for a negative number is the magnitude of min, worked out without negating min
  // itself, which would overflow for INT64_MIN. For INT32_MIN it is 2147483647 + 1 = 2147483648.
  // Hexadecimal is accepted only without a minus sign.
  auto mag = ParseUnsigned(text, negative ? uint64_t(-(min + 1)) + 1 : uint64_t(max), !negative);
  if (!mag) return std::nullopt;
  if (!negative) return int64_t(*mag);
  // A magnitude of 2^63 does not fit int64_t, so one less is converted and negated, then the one
  // is taken off again, which reaches INT64_MIN exactly. Zero is handled apart because *mag - 1
  // would wrap; "-0" therefore gives 0.
  return *mag == 0 ? 0 : -int64_t(*mag - 1) - 1;
}

std::optional<bool> ParseBool(std::string_view text) {
  // The lengths are compared first because a string_view need not end in a NUL, and so that a mere
  // prefix such as "tr" does not match. Case is ignored.
  auto is = [&](const char* word) { return text.size() == std::strlen(word) && strncasecmp(text.data(), word, text.size()) == 0; };
  if (is("true") || is("yes") || is("1")) return true;
  if (is("false") || is("no") || is("0")) return false;
  return std::nullopt;
}

int32_t TextToType(std::string_view text, void* value, uint32_t size, int32_t type) {
  // Copies the converted value out only when the caller's buffer can hold it, else leaves the
  // buffer untouched. memcpy puts no alignment demand on value.
  auto put = [&](const void* v, uint32_t n) -> int32_t {
    if (size < n) return SM_STATUS_BUFFER_TOO_SMALL;
    std::memcpy(value, v, n);
    return SM_STATUS_SUCCESS;
  };
  switch (type) {
    case SM_TYPE_BOOLN: {
      auto b = ParseBool(text);
      if (!b) return SM_STATUS_FAILED;
      // A boolean is handed over as a 16-bit integer, so the caller's buffer needs two bytes.
      int16_t v = *b ? 1 : 0;
      return put(&v, sizeof v);
    }
    case SM_TYPE_S32: {
      auto v = ParseSigned(text, INT32_MIN, INT32_MAX);
      if (!v) return SM_STATUS_FAILED;
      int32_t x = int32_t(*v);
      return put(&x, sizeof x);
    }
    case SM_TYPE_S64: {
      auto v = ParseSigned(text, INT64_MIN, INT64_MAX);
      if (!v) return SM_STATUS_FAILED;
      int64_t x = *v;
      return put(&x, sizeof x);
    }
    case SM_TYPE_U8:
    case SM_TYPE_U8_HEX: {
      bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
      // The notation must agree with the type: "0x1F" is accepted only for SM_TYPE_U8_HEX and "31"
      // only for SM_TYPE_U8. A bare "0x" is too short to count as hexadecimal and then fails as a
      // decimal number.
      if ((type == SM_TYPE_U8_HEX) != hex) return SM_STATUS_FAILED;
      auto v = ParseUnsigned(text, 0xFF, hex);
      if (!v) return SM_STATUS_FAILED;
      uint8_t x = uint8_t(*v);
      return put(&x, sizeof x);
    }
    case SM_TYPE_U32: {
      auto v = ParseUnsigned(text, 0xFFFFFFFFu);
      if (!v) return SM_STATUS_FAILED;
      uint32_t x = uint32_t(*v);
      return put(&x, sizeof x);
    }
    default:
      return SM_STATUS_FAILED;
  }
}

}  // namespace zqsupt

using namespace zqsupt;

extern "C" {

const char* SMNVPGetUTF8ParamValueByUTF8Name(int32_t count, char** words, const char* name, int32_t) {
  if (!words || !name || count <= 0) return nullptr;
  size_t n = std::strlen(name);
  for (int32_t i = 0; i < count; ++i) {
    const char* w = words[i];
    // The '=' right after the name keeps "size" from matching "sizes=4". Reading w[n] stays inside
    // the word because n equal characters came before it. The first match wins, and the result
    // points into the caller's word, so it lives no longer than that word.
    if (w && std::strncmp(w, name, n) == 0 && w[n] == '=') return w + n + 1;
  }
  return nullptr;
}

int32_t SMNVPUTF8ToTypeValue(int32_t count, char** words, const char* name, int32_t flag, void* value,
                             uint32_t* size, int32_t type) {
  if (!value || !size) return SM_STATUS_FAILED;
  const char* text = SMNVPGetUTF8ParamValueByUTF8Name(count, words, name, flag);
  if (!text) return SM_STATUS_NOT_FOUND;
  if (type == SM_TYPE_STRING) {
    uint32_t need = uint32_t(std::strlen(text) + 1);
    // The size counts the NUL. On a short buffer the needed size is reported back, so the caller
    // can allocate and call again.
    if (*size < need) {
      *size = need;
      return SM_STATUS_BUFFER_TOO_SMALL;
    }
    std::memcpy(value, text, need);
    *size = need;
    return SM_STATUS_SUCCESS;
  }
  // The other types get the size by value, so *size keeps what the caller put there, whether or
  // not the conversion succeeds.
  return TextToType(text, value, *size, type);
}

int32_t SMNVPGetEnums32Value(int32_t count, char** words, const char* name, int32_t flag,
                             const SMEnums32Row* table, uint32_t rows, int32_t* value) {
  if (!table || !value) return SM_STATUS_FAILED;
  const char* text = SMNVPGetUTF8ParamValueByUTF8Name(count, words, name, flag);
  if (!text) return SM_STATUS_NOT_FOUND;
  // Collects the values of the listed names, combined with OR: two names with values 1 and 4 give
  // 5. The caller's value is written only after the whole list has matched, so an unknown name
  // leaves it unchanged.
  int32_t mask = 0;
  std::string_view rest(text);
  if (rest.empty()) return SM_STATUS_FAILED;
  while (true) {
    size_t comma = rest.find(',');
    // Without a comma left, the count is npos and substr takes all of the rest. A trailing comma
    // leaves an empty item, which is looked up like the others.
    std::string_view item = rest.substr(0, comma);
    bool found = false;
    for (uint32_t r = 0; r < rows && !found; ++r) {
      if (table[r].name && item.size() == std::strlen(table[r].name) &&
          strncasecmp(item.data(), table[r].name, item.size()) == 0) {
        mask |= table[r].value;
        found = true;
      }
    }
    if (!found) return SM_STATUS_FAILED;
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  *value = mask;
  return SM_STATUS_SUCCESS;
}

int32_t SMXLTUTF8ToTypeValue(const char* text, void* value, uint32_t size, int32_t type) {
  if (!text || !value) return SM_STATUS_FAILED;
  return TextToType(text, value, size, type);
}

// Type 4: a signed 64-bit value in decimal. Type 268: the value's bytes as
// upper-case hexadecimal pairs separated by blanks.
int32_t SMXLTTypeValueToUTF8(const void* value, uint32_t size, char* buf, uint32_t* length, int32_t type) {
  if (!value || !length) return SM_STATUS_FAILED;
  char text[512];
  if (type == SM_TYPE_S64) {
    if (size < 8) return SM_STATUS_FAILED;
    int64_t v;
    std::memcpy(&v, value, 8);
    std::snprintf(text, sizeof text, "%" PRId64, v);
  } else if (type == SM_TYPE_TYPED_TEXT) {
    // Each byte takes at most three characters, a blank and two digits, so 511 / 3 = 170 bytes are
    // allowed. They fill 170 * 3 - 1 = 509 characters, which leaves room for the NUL.
    if (size > (sizeof text - 1) / 3) return SM_STATUS_FAILED;
    const uint8_t* b = static_cast<const uint8_t*>(value);
    size_t pos = 0;
    // With a size of 0 the loop never runs, and this makes the result an empty text.
    text[0] = '\0';
    for (uint32_t i = 0; i < size; ++i)
      pos += size_t(std::snprintf(text + pos, sizeof text - pos, i ? " %02X" : "%02X", b[i]));
  } else {
    return SM_STATUS_FAILED;
  }
  uint32_t need = uint32_t(std::strlen(text) + 1);
  // A null buf is a way to ask for the size: for the value -5 the caller learns that 3 bytes are
  // needed, NUL included.
  if (!buf || *length < need) {
    *length = need;
    return SM_STATUS_BUFFER_TOO_SMALL;
  }
  std::memcpy(buf, text, need);
  *length = need;
  return SM_STATUS_SUCCESS;
}

}  // extern "C"
