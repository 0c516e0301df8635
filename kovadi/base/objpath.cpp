// Object path parser.
#include "base/objpath.h"

#include <cstring>

#include "base/objmgr_status.h"
#include "base/strutil.h"
#include "base/trace.h"

namespace {

constexpr const char kDefaultNamespace[] = "root/cimv2";
constexpr size_t kMinRecordLength = 24;

// Bump writer over the record's text area, bounded by the usable length.
class AreaWriter {
 public:
  AreaWriter(char* begin, char* end) : next_(begin), end_(end) {}
  // Copies [text, text + n) and a terminator; NULL when it does not fit.
  const char* Copy(const char* text, size_t n) {
    // The extra byte is for the terminator, so a text of 5 characters needs 6 free bytes. A text
    // that does not fit leaves next_ where it was.
    if (next_ > end_ || size_t(end_ - next_) < n + 1) return nullptr;
    char* at = next_;
    std::memcpy(at, text, n);
    at[n] = '\0';
    next_ += n + 1;
    return at;
  }
  ObjPathKey* Keys(size_t count) {
    const uintptr_t align = alignof(ObjPathKey);
    // Rounds up to the next aligned address, since the texts copied before may end anywhere: with
    // an alignment of 8, an address ending in 0x13 becomes 0x18.
    uintptr_t at = (reinterpret_cast<uintptr_t>(next_) + align - 1) & ~(align - 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(end_);
    // Dividing the room by the key size, instead of multiplying the count, keeps a huge count from
    // overflowing the test.
    if (at > end || (end - at) / sizeof(ObjPathKey) < count) return nullptr;
    next_ = reinterpret_cast<char*>(at + count * sizeof(ObjPathKey));
    return reinterpret_cast<ObjPathKey*>(at);
  }

 private:
  char* next_;
  char* end_;
};

// Shared by both record sizes. Texts and key array are laid one after another in the record's
// area, so the parsed pointers live as long as the record and a plain byte copy of it would still
// point into the old one.
template <typename Record>
uint32_t Parse(Record* record, uint16_t length, const char* text) {
  if (record == nullptr || text == nullptr || length == 0) return OBJMGR_BAD_PARAMETER;
  if (length > sizeof(Record)) length = uint16_t(sizeof(Record));
  // Clearing before the size test leaves magic at 0 on each later failure, and ObjPathFindKey
  // refuses such a record.
  std::memset(record, 0, length);
  if (length <= kMinRecordLength || length <= offsetof(Record, area)) return OBJMGR_BUFFER_TOO_SMALL;

  char* areaBegin = record->area;
  char* areaEnd = reinterpret_cast<char*>(record) + length;
  AreaWriter writer(areaBegin, areaEnd);
  const char* empty = writer.Copy("", 0);
  if (empty == nullptr) return OBJMGR_BUFFER_TOO_SMALL;
  // One shared empty string stands in for absent parts, so after this point host, nameSpace and
  // className can be read without a null test unless a later copy fails.
  record->host = record->nameSpace = record->className = empty;

  const char* lastColon = std::strrchr(text, ':');
  const char* classPart = lastColon != nullptr ? lastColon + 1 : text;
  const char* dot = std::strchr(classPart, '.');
  if (dot == nullptr) return OBJMGR_BAD_PARAMETER;

  const char* root = nullptr;
  if (lastColon != nullptr) {
    for (const char* p = text; p + 4 <= lastColon; ++p) {
      if (std::strncmp(p, "root", 4) == 0) {
        root = p;
        break;
      }
    }
  }
  if (root != nullptr) {
    if (root != text) {
      // The count leaves out the separator before "root": in "hostA/root/cimv2:C.k=1" root is at
      // offset 6, so 5 characters are copied as the host and "root/cimv2" becomes the namespace.
      record->host = writer.Copy(text, size_t(root - text) - 1);
      if (record->host == nullptr) return OBJMGR_BUFFER_TOO_SMALL;
    }
    record->nameSpace = writer.Copy(root, size_t(lastColon - root));
  } else {
    record->nameSpace = writer.Copy(kDefaultNamespace, sizeof kDefaultNamespace - 1);
  }
  if (record->nameSpace == nullptr) return OBJMGR_BUFFER_TOO_SMALL;

  record->className = writer.Copy(classPart, size_t(dot - classPart));
  if (record->className == nullptr) return OBJMGR_BUFFER_TOO_SMALL;

  // The number of '=' is an upper bound on the pairs. The array has to be reserved before the
  // names and values are copied behind it.
  size_t equals = 0;
  for (const char* p = dot + 1; *p != '\0'; ++p) equals += (*p == '=');
  ObjPathKey* keys = writer.Keys(equals);
  if (keys == nullptr) return OBJMGR_BUFFER_TOO_SMALL;
  record->keys = equals > 0 ? keys : nullptr;

  // Pairs are read in path order; a value holding '=' leaves fewer pairs than
  // '=' characters, and the count records the pairs actually read.
  size_t count = 0;
  const char* p = dot + 1;
  while (count < equals && *p != '\0') {
    const char* eq = std::strchr(p, '=');
    if (eq == nullptr) break;
    for (const char* q = p; q < eq; ++q) {
      // A blank is refused in a key name only; values may hold blanks.
      if (*q == ' ') return OBJMGR_BAD_PARAMETER;
    }
    const char* value = eq + 1;
    const char* end = std::strchr(value, ',');
    if (end == nullptr) end = value + std::strlen(value);
    keys[count].name = writer.Copy(p, size_t(eq - p));
    keys[count].value = writer.Copy(value, size_t(end - value));
    if (keys[count].name == nullptr || keys[count].value == nullptr) return OBJMGR_BUFFER_TOO_SMALL;
    ++count;
    // After a closing comma p stands on the terminator and the loop ends, so "k=1," gives one
    // pair.
    p = *end == ',' ? end + 1 : end;
  }
  record->keyCount = uint16_t(count);
  // Set last, as the mark of a complete parse.
  record->magic = kObjPathMagic;
  return OBJMGR_OK;
}

}  // namespace

uint32_t ObjPathParse(ParsedObjectPath* record, uint16_t length, const char* text) {
  return Parse(record, length, text);
}
uint32_t ObjPathParseLong(ParsedObjectPathLong* record, uint16_t length, const char* text) {
  return Parse(record, length, text);
}

uint32_t ObjPathGetKeyValue(const char* text, const char* key, char* buffer, uint16_t length) {
  if (text == nullptr || key == nullptr || buffer == nullptr) return OBJMGR_BAD_PARAMETER;
  // The record is local, so the value is copied out before returning. Path texts and key array
  // must fit its 256 bytes, or the parse result 504 is passed on.
  ParsedObjectPath record;
  const uint32_t status = ObjPathParse(&record, sizeof record, text);
  if (status != OBJMGR_OK) return status;
  for (uint16_t i = 0; i < record.keyCount; ++i) {
    if (std::strcmp(record.keys[i].name, key) == 0) {
      const size_t n = std::strlen(record.keys[i].value);
      // The terminator needs a byte too: a value of 4 characters fits a length of 5 but not 4. The
      // buffer is not touched on this failure.
      if (n >= length) return OBJMGR_BAD_PARAMETER;
      std::memcpy(buffer, record.keys[i].value, n + 1);
      return OBJMGR_OK;
    }
  }
  return OBJMGR_NO_SUCH_PROPERTY;
}

const char* ObjPathFindKey(const ParsedObjectPath* record, const char* key) {
  if (record == nullptr || key == nullptr || record->magic != kObjPathMagic) {
    QEL_TRACE_ERROR("Invalid parameter\n");
    return nullptr;
  }
  // The first match wins when a key is repeated. The returned pointer refers to the record's own
  // text.
  for (uint16_t i = 0; i < record->keyCount; ++i) {
    if (StrEqual(record->keys[i].name, key)) return record->keys[i].value;
  }
  return nullptr;
}
