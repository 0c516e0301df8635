// Memory, UTF-8 texts, growable strings and bounded formatting.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zqsupt.h"

extern "C" {

// A zero size is raised to one byte, because malloc(0) may return null and a caller would take
// that for a failure.
void* SMAllocMem(uint32_t size) { return std::malloc(size ? size : 1); }
// When this returns null the old block is still valid and still the caller's to free, so the
// result must not overwrite the only pointer to it.
void* SMReAllocMem(void* p, uint32_t size) { return std::realloc(p, size ? size : 1); }
void SMFreeMem(void* p) { std::free(p); }
void SMFreeGeneric(void* p) { std::free(p); }

char* SMUTF8Strdup(const char* text) {
  if (!text) return nullptr;
  size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(std::malloc(n));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}

// "a,b,c" becomes "a\0b\0c\0\0": every item NUL-ended, an empty item last.
char* SMUTF8ConvertXSVToYSV(const char* text, const char* separator, int32_t, int32_t, int32_t) {
  if (!text || !separator || std::strlen(separator) != 1) return nullptr;
  size_t n = std::strlen(text);
  // Two bytes beyond the text: one ends the last item, the other is the empty item that ends the
  // list. An empty text gives just those two NULs.
  char* list = static_cast<char*>(std::malloc(n + 2));
  if (!list) return nullptr;
  for (size_t i = 0; i < n; ++i) list[i] = text[i] == separator[0] ? '\0' : text[i];
  list[n] = '\0';
  list[n + 1] = '\0';
  return list;
}

char* SMSSUTF8StrAlloc(SMSSUTF8Str* s, uint32_t capacity) {
  if (!s) return nullptr;
  s->pStr = static_cast<char*>(std::calloc(capacity ? capacity : 1, 1));
  s->capacity = s->pStr ? (capacity ? capacity : 1) : 0;
  s->length = 0;
  return s->pStr;
}

// Appends bytes of text (up to its NUL) and a NUL; the length counts the NUL.
int32_t SMSSUTF8StrNCatUTF8Str(SMSSUTF8Str* s, const char* text, uint32_t bytes) {
  if (!s || !text) return 0;
  size_t n = strnlen(text, bytes);
  size_t need = size_t(s->length) + n + 1;
  if (need > 0xFFFFFFFFu) return 0;
  if (need > s->capacity) {
    // Doubling keeps repeated appends cheap: from an empty string, a need of 40 bytes goes through
    // 16 and 32 to 64.
    size_t cap = s->capacity ? s->capacity : 16;
    while (cap < need) cap *= 2;
    // The result goes to its own variable first, so a failed realloc leaves the string with its
    // old buffer, capacity and length.
    char* grown = static_cast<char*>(std::realloc(s->pStr, cap));
    if (!grown) return 0;
    s->pStr = grown;
    s->capacity = uint32_t(cap);
  }
  std::memcpy(s->pStr + s->length, text, n);
  s->pStr[s->length + n] = '\0';
  s->length = uint32_t(need);
  return 1;
}

void SMSSUTF8StrFree(SMSSUTF8Str* s) {
  if (!s) return;
  std::free(s->pStr);
  // With the fields cleared, a second free does nothing and a later append starts again from an
  // empty string.
  s->pStr = nullptr;
  s->capacity = 0;
  s->length = 0;
}

int32_t SMvsnprintf(char* buf, uint32_t size, const char* format, va_list ap) {
  if (!buf || !size || !format) return -1;
  int n = std::vsnprintf(buf, size, format, ap);
  // vsnprintf returns the length the full text needs, without the NUL, so a result equal to size
  // is already cut. Eight characters into a size of 8 give -1, with the first seven left in buf.
  return n < 0 || uint32_t(n) >= size ? -1 : n;
}

int32_t SMsnprintf(char* buf, uint32_t size, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  int32_t n = SMvsnprintf(buf, size, format, ap);
  va_end(ap);
  return n;
}

// The length, or -1 with an empty buffer when the text does not fit.
int sprintf_s(char* buf, size_t size, const char* format, ...) {
  if (!buf || !size || !format) return -1;
  va_list ap;
  va_start(ap, format);
  int n = std::vsnprintf(buf, size, format, ap);
  va_end(ap);
  if (n < 0 || size_t(n) >= size) {
    buf[0] = '\0';
    return -1;
  }
  return n;
}

}  // extern "C"
