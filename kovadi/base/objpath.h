// Object paths: [host/]root/<namespace>:Class.key=value,key=value
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t kObjPathMagic = 0xa2175d71u;
constexpr size_t kParsedObjectPathSize = 256;
constexpr size_t kParsedObjectPathLongSize = 1024;

struct ObjPathKey {
  const char* name;
  const char* value;
};

// A parsed path in a record of `Size` bytes: the pointers all point into the
// record's own text area.
template <size_t Size>
struct ParsedObjectPathOf {
  uint32_t magic;
  const char* host;
  const char* nameSpace;
  const char* className;
  uint16_t keyCount;
  ObjPathKey* keys;
  // The rest of the record holds the texts and the key array.
  alignas(ObjPathKey) char area[Size - 6 * sizeof(void*)];
};
using ParsedObjectPath = ParsedObjectPathOf<kParsedObjectPathSize>;
// The record of classes whose key values may be long.
using ParsedObjectPathLong = ParsedObjectPathOf<kParsedObjectPathLongSize>;
static_assert(sizeof(ParsedObjectPath) == kParsedObjectPathSize);
static_assert(sizeof(ParsedObjectPathLong) == kParsedObjectPathLongSize);

// 0, 4 malformed or bad argument, 504 record too small. `length` is the
// number of bytes of the record that may be used (at most its size).
uint32_t ObjPathParse(ParsedObjectPath* record, uint16_t length, const char* text);
// The same into the long record.
uint32_t ObjPathParseLong(ParsedObjectPathLong* record, uint16_t length, const char* text);
// 0 value copied, 4 bad argument or value does not fit, 6 key absent, or the parse result.
uint32_t ObjPathGetKeyValue(const char* text, const char* key, char* buffer, uint16_t length);
// Value of the first key equal to the name, or NULL.
const char* ObjPathFindKey(const ParsedObjectPath* record, const char* key);
