// Instance buffer, instance list and name list: byte layouts of 32-bit words.
#include "objmodel/instance.h"

#include <cstring>

#include "common/byteorder.h"
#include "objmodel/objmgr.h"
#include "base/trace.h"

namespace {

// Instance header words.
constexpr uint32_t kOwner = 0, kPath = 4, kCount = 8, kTable = 12, kMagic = 16, kEnd = 20, kFree = 24;
// Instance list header words.
constexpr uint32_t kListCount = 0, kListFree = 4, kListLeft = 8, kListTable = 12, kListMagic = 16, kListEnd = 20,
                   kListData = 24;
// Name list header words.
constexpr uint32_t kNameCount = 0, kNameFree = 4, kNameMagic = 8, kNameEnd = 12, kNameData = 16;

uint8_t* Bytes(InstanceBuffer* p) { return reinterpret_cast<uint8_t*>(p); }
const uint8_t* Bytes(const InstanceBuffer* p) { return reinterpret_cast<const uint8_t*>(p); }
// Offsets here need not be multiples of 4, since a path of any length comes before the entry
// table. Words are therefore read and written through the byte-order helpers and not through a
// uint32_t pointer.
uint32_t Word(const uint8_t* base, uint32_t at) { return qel::GetLe32(base + at); }
void SetWord(uint8_t* base, uint32_t at, uint32_t value) { qel::PutLe32(base + at, value); }

// Only the magic word is checked, not the offsets. It lies at bytes 16 to 19, so a non-null
// pointer must have at least 20 readable bytes behind it.
bool Valid(const InstanceBuffer* instance) {
  return instance != nullptr && Word(Bytes(instance), kMagic) == kInstanceMagic;
}

}  // namespace

// Erases the caller's buffer and turns it into an empty instance; the result is the same address,
// and the caller still owns the memory.
InstanceBuffer* InstanceInit(void* buffer, uint32_t length) {
  if (buffer == nullptr || length < kInstanceHeaderSize) return nullptr;
  auto* b = static_cast<uint8_t*>(buffer);
  std::memset(b, 0, length);
  SetWord(b, kPath, kInstanceHeaderSize);
  // An empty path still takes one byte for its terminator at offset 28, so the table and the free
  // space begin at 29.
  SetWord(b, kTable, kInstanceHeaderSize + 1);
  SetWord(b, kFree, kInstanceHeaderSize + 1);
  SetWord(b, kMagic, kInstanceMagic);
  SetWord(b, kEnd, length);
  return static_cast<InstanceBuffer*>(buffer);
}

bool InstanceIsValid(const InstanceBuffer* instance) { return Valid(instance); }
// This is the whole length given to InstanceInit, not the bytes in use. InstanceListAppend relies
// on it as the space the instance takes in a list.
uint32_t InstanceGetLength(const InstanceBuffer* instance) { return Valid(instance) ? Word(Bytes(instance), kEnd) : 0; }

// Must come before the properties: the new path overwrites the area behind the header and the
// count goes back to 0, which drops all entries. With the path "root", the table and the free
// space start at 28 + 4 + 1 = 33.
ObjMgrStatus InstanceSetPath(InstanceBuffer* instance, const char* path) {
  if (!Valid(instance) || path == nullptr || path[0] == '\0') return OBJMGR_BAD_PARAMETER;
  uint8_t* b = Bytes(instance);
  const uint32_t end = Word(b, kEnd);
  const size_t n = std::strlen(path);
  if (n + 1 >= end - kInstanceHeaderSize) return OBJMGR_BUFFER_TOO_SMALL;
  std::memcpy(b + kInstanceHeaderSize, path, n + 1);
  const uint32_t behind = kInstanceHeaderSize + uint32_t(n) + 1;
  SetWord(b, kCount, 0);
  SetWord(b, kTable, behind);
  SetWord(b, kFree, behind);
  return OBJMGR_OK;
}

// Adds a slot to the table and puts the entry and its texts at the end. Names are not checked for
// duplicates. Since existing data moves up by 4 bytes, text pointers obtained earlier go stale,
// and name and value must not point into this instance.
ObjMgrStatus InstanceAddProperty(InstanceBuffer* instance, const char* name, const char* value) {
  if (!Valid(instance) || name == nullptr || value == nullptr) return OBJMGR_BAD_PARAMETER;
  uint8_t* b = Bytes(instance);
  const uint32_t end = Word(b, kEnd), freeAt = Word(b, kFree), table = Word(b, kTable), count = Word(b, kCount);
  const uint64_t nameLength = std::strlen(name), valueLength = std::strlen(value);
  // The 22 bytes are 4 for the slot, 16 for the entry and 2 terminators. The sum is done in 64
  // bits so that long texts cannot wrap it, and at least one byte of the buffer always stays
  // unused.
  if (uint64_t(freeAt) + nameLength + valueLength + 22 >= end) return OBJMGR_BUFFER_TOO_SMALL;
  // Make room for one more table slot: the entries move up by 4 bytes.
  const uint32_t entriesAt = table + 4 * count;
  std::memmove(b + entriesAt + 4, b + entriesAt, freeAt - entriesAt);
  // The entries have already moved, so each slot is corrected first and then used to find the
  // entry's new place, where the name and value offsets also grow by 4. For example, an entry at
  // 34 with texts at 50 and 52 becomes 38, 54 and 56.
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t entry = Word(b, table + 4 * i) + 4;
    SetWord(b, table + 4 * i, entry);
    SetWord(b, entry, Word(b, entry) + 4);
    SetWord(b, entry + 4, Word(b, entry + 4) + 4);
  }
  // The old end of data has moved up by 4 as well, so the new entry starts there.
  const uint32_t entry = freeAt + 4;
  const uint32_t nameAt = entry + kInstanceEntrySize;
  const uint32_t valueAt = nameAt + uint32_t(nameLength) + 1;
  SetWord(b, entriesAt, entry);
  SetWord(b, entry, nameAt);
  SetWord(b, entry + 4, valueAt);
  // Cleared explicitly because InstanceSetPath does not erase old bytes when it resets the buffer.
  SetWord(b, entry + 8, 0);
  SetWord(b, entry + 12, 0);
  std::memcpy(b + nameAt, name, nameLength + 1);
  std::memcpy(b + valueAt, value, valueLength + 1);
  SetWord(b, kCount, count + 1);
  SetWord(b, kFree, valueAt + uint32_t(valueLength) + 1);
  return OBJMGR_OK;
}

uint32_t InstanceGetCount(const InstanceBuffer* instance) { return Valid(instance) ? Word(Bytes(instance), kCount) : 0; }

// Either output may be null if the caller does not need it. The texts are not copied: they point
// into the instance and stay usable until it is changed. On failure the outputs are left
// untouched.
ObjMgrStatus InstanceGetEntry(const InstanceBuffer* instance, uint32_t n, const char** name, const char** value) {
  if (!Valid(instance) || n >= Word(Bytes(instance), kCount)) return OBJMGR_BAD_PARAMETER;
  const uint8_t* b = Bytes(instance);
  const uint32_t entry = Word(b, Word(b, kTable) + 4 * n);
  if (name != nullptr) *name = reinterpret_cast<const char*>(b + Word(b, entry));
  if (value != nullptr) *value = reinterpret_cast<const char*>(b + Word(b, entry + 4));
  return OBJMGR_OK;
}

const char* InstanceGetPath(const InstanceBuffer* instance) {
  return Valid(instance) ? reinterpret_cast<const char*>(Bytes(instance) + Word(Bytes(instance), kPath)) : nullptr;
}

// Searches in the order the properties were added, so the first of two equal names wins. An
// invalid instance counts as empty and gives nullptr, the same as an unknown name.
const char* InstanceGetPropertyValue(const InstanceBuffer* instance, const char* name) {
  if (instance == nullptr || name == nullptr) {
    QEL_TRACE_ASSERT();
    return nullptr;
  }
  const uint32_t count = InstanceGetCount(instance);
  for (uint32_t i = 0; i < count; ++i) {
    const char* entryName = nullptr;
    const char* entryValue = nullptr;
    InstanceGetEntry(instance, i, &entryName, &entryValue);
    if (StrEqual(entryName, name)) return entryValue;
  }
  return nullptr;
}

ProviderObject* InstanceGetOwner(const InstanceBuffer* instance) {
  return Valid(instance) ? ObjMgrProviderAt(Word(Bytes(instance), kOwner)) : nullptr;
}

// The provider is stored as an index, which fits a 32-bit header word on every platform;
// InstanceGetOwner turns it back into a pointer.
void InstanceSetOwner(InstanceBuffer* instance, const ProviderObject* provider) {
  if (Valid(instance)) SetWord(Bytes(instance), kOwner, ObjMgrProviderIndex(provider));
}

namespace {
uint8_t* ListBytes(InstanceListBuffer* p) { return reinterpret_cast<uint8_t*>(p); }
const uint8_t* ListBytes(const InstanceListBuffer* p) { return reinterpret_cast<const uint8_t*>(p); }
}  // namespace

bool InstanceListIsValid(const InstanceListBuffer* list) {
  return list != nullptr && Word(ListBytes(list), kListMagic) == kListBufferMagic;
}

InstanceListBuffer* InstanceListInit(void* buffer, uint32_t length) {
  if (buffer == nullptr || length < kInstanceListHeaderSize) return nullptr;
  auto* b = static_cast<uint8_t*>(buffer);
  std::memset(b, 0, length);
  SetWord(b, kListTable, kInstanceListHeaderSize);
  SetWord(b, kListData, kInstanceListHeaderSize);
  SetWord(b, kListFree, kInstanceListHeaderSize);
  SetWord(b, kListLeft, length - kInstanceListHeaderSize);
  SetWord(b, kListMagic, kListBufferMagic);
  SetWord(b, kListEnd, length);
  return static_cast<InstanceListBuffer*>(buffer);
}

// Build the next instance at the returned address with a length of at most bytesLeft - 4, because
// InstanceListAppend needs 4 bytes for its table slot.
void* InstanceListFreeSpace(InstanceListBuffer* list, uint32_t* bytesLeft) {
  if (!InstanceListIsValid(list)) return nullptr;
  uint8_t* b = ListBytes(list);
  if (bytesLeft != nullptr) *bytesLeft = Word(b, kListLeft);
  return b + Word(b, kListFree);
}

// Takes over an instance already built in the free space, so no second buffer is needed. It then
// sits 4 bytes higher, so the pointer passed in and earlier ones from InstanceListGetInstance are
// stale; fetch them again.
ObjMgrStatus InstanceListAppend(InstanceListBuffer* list, InstanceBuffer* instance) {
  if (!InstanceListIsValid(list) || !Valid(instance)) return OBJMGR_BAD_PARAMETER;
  uint8_t* b = ListBytes(list);
  const uint32_t freeAt = Word(b, kListFree), end = Word(b, kListEnd), table = Word(b, kListTable),
                 count = Word(b, kListCount);
  const uint32_t size = InstanceGetLength(instance);
  // The instance must have been built in the list's free space.
  if (Bytes(instance) != b + freeAt || uint64_t(freeAt) + size + 4 > end) return OBJMGR_BAD_PARAMETER;
  const uint32_t dataAt = table + 4 * count;
  // Moves the earlier instances and the new one together. Offsets inside an instance count from
  // its own start, so only the list's slots need correcting. With two 100-byte instances in a
  // 1000-byte list, the slots hold 36 and 136, and the free space starts at 236 with 764 bytes
  // left.
  std::memmove(b + dataAt + 4, b + dataAt, freeAt + size - dataAt);
  for (uint32_t i = 0; i < count; ++i) SetWord(b, table + 4 * i, Word(b, table + 4 * i) + 4);
  SetWord(b, dataAt, freeAt + 4);
  SetWord(b, kListData, table + 4 * (count + 1));
  SetWord(b, kListCount, count + 1);
  SetWord(b, kListFree, freeAt + 4 + size);
  SetWord(b, kListLeft, end - (freeAt + 4 + size));
  return OBJMGR_OK;
}

uint32_t InstanceListGetCount(const InstanceListBuffer* list) {
  return InstanceListIsValid(list) ? Word(ListBytes(list), kListCount) : 0;
}

// An invalid list has a count of 0, so every index on it gives nullptr.
InstanceBuffer* InstanceListGetInstance(InstanceListBuffer* list, uint32_t n) {
  if (n >= InstanceListGetCount(list)) return nullptr;
  uint8_t* b = ListBytes(list);
  return reinterpret_cast<InstanceBuffer*>(b + Word(b, Word(b, kListTable) + 4 * n));
}

NameListBuffer* NameListInit(void* buffer, uint32_t length) {
  if (buffer == nullptr || length < kNameListHeaderSize) return nullptr;
  auto* b = static_cast<uint8_t*>(buffer);
  std::memset(b, 0, length);
  SetWord(b, kNameCount, 0);
  SetWord(b, kNameFree, kNameListHeaderSize);
  SetWord(b, kNameMagic, kListBufferMagic);
  SetWord(b, kNameEnd, length);
  SetWord(b, kNameData, kNameListHeaderSize);
  return static_cast<NameListBuffer*>(buffer);
}

// Name lists share the magic value of instance lists but keep it at offset 8, not 16, so the two
// checks read different words.
bool NameListIsValid(const NameListBuffer* list) {
  return list != nullptr && Word(reinterpret_cast<const uint8_t*>(list), kNameMagic) == kListBufferMagic;
}
