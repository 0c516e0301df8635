#include "net/library_search.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// The folders the loader searches for this program, in its order
// (LD_LIBRARY_PATH, RUNPATH, the system folders).
std::vector<std::string> SearchFolders() {
  std::vector<std::string> folders;
  void* self = dlopen(nullptr, RTLD_LAZY);
  if (!self) return folders;
  Dl_serinfo size{};
  if (dlinfo(self, RTLD_DI_SERINFOSIZE, &size) == 0 && size.dls_size >= sizeof(Dl_serinfo)) {
    std::unique_ptr<std::max_align_t[]> storage(new std::max_align_t[size.dls_size / sizeof(std::max_align_t) + 1]);
    auto* info = reinterpret_cast<Dl_serinfo*>(storage.get());
    *info = size;
    if (dlinfo(self, RTLD_DI_SERINFOSIZE, info) == 0 && dlinfo(self, RTLD_DI_SERINFO, info) == 0)
      for (unsigned i = 0; i < info->dls_cnt; ++i) folders.emplace_back(info->dls_serpath[i].dls_name);
  }
  dlclose(self);
  return folders;
}

// The loader's cache (/etc/ld.so.cache), read once for several look-ups;
// empty when it cannot be read.
std::string ReadLoaderCache() {
  std::ifstream file("/etc/ld.so.cache", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The paths the cache holds for a name (one per architecture or hardware
// level), in the cache's order.
std::vector<std::string> PathsIn(const std::string& cache, const char* name) {
  std::vector<std::string> paths;
  // The current format: magic and version, entry count, string length,
  // flags, extension offset, reserved (48 bytes); then 24-byte entries
  // whose key and value are offsets from the start of that header. An
  // older cache has it behind its own table.
  constexpr char kMagic[] = "glibc-ld.so.cache1.1";
  constexpr size_t kHeader = 48, kEntry = 24;
  const char* data = cache.data();
  const size_t size = cache.size();
  size_t at = 0;
  if (size >= 16 && std::memcmp(data, "ld.so-1.7.0", 11) == 0) {
    uint32_t oldCount = 0;
    std::memcpy(&oldCount, data + 12, 4);
    at = (16 + size_t(oldCount) * 12 + 7) & ~size_t(7);
  }
  if (at > size || size - at < kHeader || std::memcmp(data + at, kMagic, sizeof kMagic - 1) != 0) return paths;
  const char* base = data + at;
  const size_t room = size - at;
  uint32_t count = 0;
  std::memcpy(&count, base + 20, 4);
  const size_t nameLength = std::strlen(name);
  for (size_t i = 0; i < count && kHeader + (i + 1) * kEntry <= room; ++i) {
    uint32_t key = 0, value = 0;
    std::memcpy(&key, base + kHeader + i * kEntry + 4, 4);
    std::memcpy(&value, base + kHeader + i * kEntry + 8, 4);
    if (key >= room || value >= room || room - key <= nameLength) continue;
    if (std::memcmp(base + key, name, nameLength + 1) != 0) continue;
    const void* end = std::memchr(base + value, '\0', room - value);
    if (end) paths.emplace_back(base + value, static_cast<const char*>(end));
  }
  return paths;
}

}  // namespace

std::vector<std::string> CachedLibraryPaths(const char* name) { return PathsIn(ReadLoaderCache(), name); }

void* OpenFirstLibrary(const char* const* names, size_t count) {
  const std::vector<std::string> folders = SearchFolders();
  const std::string cache = ReadLoaderCache();
  for (size_t i = 0; i < count; ++i) {
    if (std::strchr(names[i], '/')) {
      if (void* handle = dlopen(names[i], RTLD_NOW)) return handle;
      continue;
    }
    for (const std::string& folder : folders) {
      const std::string path = folder + "/" + names[i];
      if (access(path.c_str(), F_OK) != 0) continue;
      if (void* handle = dlopen(path.c_str(), RTLD_NOW)) return handle;
    }
    for (const std::string& path : PathsIn(cache, names[i]))
      if (void* handle = dlopen(path.c_str(), RTLD_NOW)) return handle;
  }
  // Places the two looks above do not cover (a hardware-level folder under
  // LD_LIBRARY_PATH): the loader's own search, name by name.
  for (size_t i = 0; i < count; ++i)
    if (void* handle = dlopen(names[i], RTLD_NOW)) return handle;
  return nullptr;
}
