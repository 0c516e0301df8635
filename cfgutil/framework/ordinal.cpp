// The INI ordinal index allocator: numbers 0 to 63 for the keys
// "prefix.<number>" of an index section.
#include <cstring>
#include <memory>

#include "cvcmd.h"

namespace {

// Finds the number for an INI entry by marking those its section already uses and returning the
// lowest unmarked one. The marks are cleared once per process, so numbers seen in earlier calls
// stay taken. A returned number is not marked, and a repeated call can return it again until its
// key is in the INI.
uint8_t gINIAliasOrdinalMap[CVCMD_ORDINAL_MAX];
bool gInitFlag = false;

constexpr uint32_t kKeyListSize = 8451;
constexpr uint32_t kValueSize = 8193;

struct MemFree {
  void operator()(void* p) const { SMFreeMem(p); }
};

}  // namespace

int32_t CVCmdLoadINIAliasOrdinalMap(CVCmdContext* ctx, const char* entryName, uint32_t flags, const char* iniPath,
                                    const char* section) {
  if (!gInitFlag) {
    std::memset(gINIAliasOrdinalMap, 0, sizeof gINIAliasOrdinalMap);
    gInitFlag = true;
  }
  if (!ctx || !entryName || !iniPath) return -1;
  std::unique_ptr<char, MemFree> keys(static_cast<char*>(SMAllocMem(kKeyListSize)));
  std::unique_ptr<char, MemFree> value(static_cast<char*>(SMAllocMem(kValueSize)));
  if (!keys || !value) return -1;
  uint32_t size = kKeyListSize;
  if (SMReadINIPathFileValue(section, nullptr, SM_INI_TYPE_UTF8, keys.get(), &size, nullptr, 0, iniPath, 1) != 0) {
    // A failed read counts as an empty section; two NULs form an empty list.
    keys.get()[0] = keys.get()[1] = '\0';
  }
  for (const char* key = keys.get(); *key; key += std::strlen(key) + 1) {
    const char* dot = std::strrchr(key, '.');
    const char* number = dot ? dot + 1 : key;
    uint8_t n = 0;
    int32_t ordinal = -1;
    if (SMXLTUTF8ToTypeValue(number, &n, 1, SM_TYPE_U8_HEX) == 0 || SMXLTUTF8ToTypeValue(number, &n, 1, SM_TYPE_U8) == 0) {
      // This check must come before n is used as an index into the map.
      if (n >= CVCMD_ORDINAL_MAX) {
        CVCmdPrintErrorf(ctx, "Alias ordinal read: %u is out of bounds, max: %u\n", unsigned(n), unsigned(CVCMD_ORDINAL_MAX));
        return -1;
      }
      gINIAliasOrdinalMap[n] = 1;
      ordinal = n;
    }
    // The size is passed by address, so it is set to the full buffer again for each key.
    uint32_t vsize = kValueSize;
    if (SMReadINIPathFileValue(section, key, SM_INI_TYPE_UTF8, value.get(), &vsize, nullptr, 0, iniPath, 1) == 0 &&
        std::strcmp(value.get(), entryName) == 0) {
      // A key without a number cannot be reused for the update.
      if (flags & CVCMD_ORDINAL_UPDATE && ordinal >= 0) return ordinal;
      if (flags & CVCMD_ORDINAL_UPDATE) continue;
      // Without the update flag, an entry that already exists is an error, -2, distinct from -1.
      CVCmdPrintErrorf(ctx, "Error! Duplicate alias name (%s) found\n", entryName);
      return -2;
    }
  }
  // With 0, 1 and 3 marked the result is 2; with the whole map marked it is -1.
  for (int32_t i = 0; i < CVCMD_ORDINAL_MAX; ++i)
    if (!gINIAliasOrdinalMap[i]) return i;
  return -1;
}
