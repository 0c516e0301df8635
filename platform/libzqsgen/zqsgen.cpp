// The data manager's object calls over the stand-in's state file.
#include "zqsgen.h"

#include <cstdlib>
#include <cstring>

#include "common/byteorder.h"
#include "datamgr_state.h"

using namespace zqinst;

extern "C" {

// The state is loaded on each call, so a changed file counts at once; an unreadable one means not
// ready.
int32_t SMILIsDataManagerReady(void) {
  auto s = LoadDataManager();
  return s && s->ready ? 1 : 0;
}

// The list starts with its count: children 7 and 9 give {2, 7, 9}. No match gives null, not an
// empty list. The caller releases it with SMILFreeGeneric.
uint32_t* SMILListChildOIDByType(const uint32_t* oid, uint32_t type) {
  auto s = LoadDataManager();
  if (!oid || !s) return nullptr;
  std::vector<uint32_t> children;
  for (const auto& o : s->objects)
    if (o.parent == *oid && o.type == type) children.push_back(o.oid);
  if (children.empty()) return nullptr;
  auto* list = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * (children.size() + 1)));
  if (!list) return nullptr;
  list[0] = uint32_t(children.size());
  std::memcpy(list + 1, children.data(), sizeof(uint32_t) * children.size());
  return list;
}

void* SMILGetObjByOID(const uint32_t* oid) {
  auto s = LoadDataManager();
  if (!oid || !s) return nullptr;
  for (const auto& o : s->objects) {
    if (o.oid != *oid) continue;
    std::vector<uint8_t> rec = EncodeObject(o);
    // The vector dies on return, so the caller gets a malloc copy, which free can release.
    void* copy = std::malloc(rec.size());
    if (copy) std::memcpy(copy, rec.data(), rec.size());
    return copy;
  }
  return nullptr;
}

char* SMILDOGetByOffsetUTF8Str(const void* object, uint32_t offset) {
  if (!object) return nullptr;
  const auto* rec = static_cast<const uint8_t*>(object);
  // The record's own first word bounds the read, so `object` must be a record such as
  // SMILGetObjByOID returns.
  uint32_t size = qel::GetLe32(rec);
  if (offset >= size) return nullptr;
  size_t n = strnlen(reinterpret_cast<const char*>(rec + offset), size - offset);
  // No zero byte before the record's end means no string. For a 35-byte connector named "A1",
  // offset 32 gives n = 2, and 34 < 35 passes.
  if (offset + n >= size) return nullptr;
  char* text = static_cast<char*>(std::malloc(n + 1));
  if (text) std::memcpy(text, rec + offset, n + 1);
  return text;
}

void SMILFreeGeneric(void* p) { std::free(p); }

}  // extern "C"
