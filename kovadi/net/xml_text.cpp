// Text routines on the XML answers: tag extraction, escaping, unescaping.
#include <cstring>

#include "base/trace.h"
#include "net/xml_http.h"

namespace {

// These routines cut an element's text out of an XML answer and translate five reserved characters
// to and from their entities. Extraction leaves entities as they stand, so plain text needs the
// restore step afterwards. Both directions read the same table, so a new row takes effect in both.
struct Entity {
  char ch;
  const char* text;
};
constexpr Entity kEntities[] = {
    {'"', "&quot;"}, {'&', "&amp;"}, {'\'', "&apos;"}, {'<', "&lt;"}, {'>', "&gt;"},
};

}  // namespace

int xmlHttpExtractTag(const char* text, char* dest, size_t capacity, const char* openTag, const char* closeTag) {
  if (!text || !dest || !openTag || !closeTag || capacity == 0) return 1;
  const char* start = std::strstr(text, openTag);
  if (!start) {
    QEL_TRACE_DEBUG("Failed to find XML start tag: %s\n", openTag);
    return 1;
  }
  start += std::strlen(openTag);
  const char* end = std::strstr(start, closeTag);
  if (!end) {
    QEL_TRACE_DEBUG("Failed to find XML end tag: %s\n", closeTag);
    return 1;
  }
  size_t len = size_t(end - start);
  // The extra byte is for the terminator: "<a>ok</a>" gives length 2 and needs capacity 3. On
  // failure dest is left untouched.
  if (capacity < len + 1) {
    QEL_TRACE_ERROR("buffer for XML data is too small!\n");
    return 1;
  }
  std::memset(dest, 0, capacity);
  std::memcpy(dest, start, len);
  return 0;
}

void xmlHttpConvertSpecialCharacters(const char* text, char* dest, size_t capacity) {
  if (!text || !dest || capacity < std::strlen(text)) {
    QEL_TRACE_ERROR("xmlHttpConvertSpecialCharacters: Invalid parameters\n");
    return;
  }
  std::memset(dest, 0, capacity);
  size_t used = 0;
  for (const char* p = text; *p; ++p) {
    // Seven bytes hold the longest entity, six characters, plus the terminator left by the memset.
    // Plain characters must pass this check too.
    if (capacity - used < 7) {
      QEL_TRACE_ERROR("Not enough room in outBuffer for special character conversion!\n");
      return;
    }
    const char* entity = nullptr;
    for (const Entity& e : kEntities)
      if (e.ch == *p) entity = e.text;
    if (entity) {
      size_t n = std::strlen(entity);
      std::memcpy(dest + used, entity, n);
      used += n;
    } else {
      dest[used++] = *p;
    }
  }
}

// Works in one pass, so "&amp;lt;" becomes "&lt;" and not "<". The result is never longer than
// text, so strlen(text) + 1 bytes suffice for dest.
void xmlHttpRestoreSpecialCharacters(const char* text, char* dest) {
  if (!text || !dest) return;
  size_t out = 0;
  for (const char* p = text; *p;) {
    bool replaced = false;
    if (*p == '&') {
      for (const Entity& e : kEntities) {
        size_t n = std::strlen(e.text);
        if (std::strncmp(p, e.text, n) == 0) {
          dest[out++] = e.ch;
          p += n;
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) dest[out++] = *p++;
  }
  dest[out] = '\0';
}
