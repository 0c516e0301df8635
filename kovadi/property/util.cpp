// Address, boolean and list utilities.
#include "property/util.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/trace.h"
#include "property/accessor.h"

// All four numbers are read and range-checked before the first byte of address is written, so a
// failed call leaves the caller's array as it was.
SyscoreStatus UtilParseIpAddress(const char* text, uint8_t address[4]) {
  if (text == nullptr || address == nullptr) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  uint32_t parts[4] = {};
  const char* p = text;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      if (*p != '.') return SYSCORE_FAIL(SYSCORE_CONVERSION_FAILED);
      ++p;
    }
    // Each number is read like "%u": blanks, a sign and digits.
    const char* start = p;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    if (*p == '+' || *p == '-') ++p;
    if (*p < '0' || *p > '9') return SYSCORE_FAIL(SYSCORE_CONVERSION_FAILED);
    while (*p >= '0' && *p <= '9') ++p;
    // The copy takes at most 31 characters, and the zero-filled array supplies the terminator that
    // the scan needs.
    char number[32] = {};
    const size_t n = size_t(p - start) < sizeof number - 1 ? size_t(p - start) : sizeof number - 1;
    std::memcpy(number, start, n);
    if (SyscoreScanUnsigned(number, &parts[i]) != SYSCORE_SUCCESS) return SYSCORE_FAIL(SYSCORE_CONVERSION_FAILED);
  }
  // The range test waits until all four numbers are read, so "300.1.2" fails for its missing
  // number and not for the 300.
  for (uint32_t part : parts) {
    if (part > 255) {
      QEL_TRACE_ERROR("Invalid IP address specified: %s\n", text);
      return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
    }
  }
  for (int i = 0; i < 4; ++i) address[i] = uint8_t(parts[i]);
  return SYSCORE_SUCCESS;
}

SyscoreStatus UtilFormatIpAddress(char* buffer, const uint8_t address[4]) {
  if (buffer == nullptr || address == nullptr) return SYSCORE_FAIL(SYSCORE_CONVERSION_FAILED);
  const int n = std::snprintf(buffer, 16, "%u.%u.%u.%u", address[0], address[1], address[2], address[3]);
  if (n < 0 || n >= 16) return SYSCORE_FAIL(SYSCORE_CONVERSION_FAILED);
  return SYSCORE_SUCCESS;
}

int UtilIsBooleanString(const char* text) {
  return text != nullptr && (std::strcmp(text, "0") == 0 || std::strcmp(text, "1") == 0) ? 1 : 0;
}

SyscoreStatus UtilSplitString(const char* text, char delimiter, UtilStringList* list) {
  if (text == nullptr || list == nullptr || delimiter == '\0') return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  list->count = 0;
  list->items = nullptr;
  uint32_t count = 0;
  // This first pass only counts. With ',' the text "a,b,,c" gives 2, because the empty piece ends
  // the walk, and "a," gives 1.
  for (const char* p = text; *p != '\0';) {
    const char* end = std::strchr(p, delimiter);
    const size_t n = end != nullptr ? size_t(end - p) : std::strlen(p);
    if (n == 0) break;
    ++count;
    if (end == nullptr) break;
    p = end + 1;
  }
  // At least one slot is allocated, so an empty text yields a non-null array with count 0.
  list->items = static_cast<char**>(std::calloc(count == 0 ? 1 : count, sizeof(char*)));
  if (list->items == nullptr) return SYSCORE_FAIL(SYSCORE_NO_MEMORY);
  // The count is set before the pieces are copied, while the unfilled slots are still null. If a
  // later allocation fails, the caller can and must release the partial list with
  // UtilFreeStringList.
  list->count = count;
  const char* p = text;
  for (uint32_t i = 0; i < count; ++i) {
    const char* end = std::strchr(p, delimiter);
    const size_t n = end != nullptr ? size_t(end - p) : std::strlen(p);
    list->items[i] = static_cast<char*>(std::calloc(n + 1, 1));
    if (list->items[i] == nullptr) return SYSCORE_FAIL(SYSCORE_NO_MEMORY);
    std::memcpy(list->items[i], p, n);
    p = end != nullptr ? end + 1 : p + n;
  }
  return SYSCORE_SUCCESS;
}

// Clearing both members makes a second call on the same list harmless.
void UtilFreeStringList(UtilStringList* list) {
  if (list == nullptr || list->items == nullptr) return;
  for (uint32_t i = 0; i < list->count; ++i) std::free(list->items[i]);
  std::free(list->items);
  list->items = nullptr;
  list->count = 0;
}
