#include "net/library_search.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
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

// The loader's cache (/etc/ld.so.cache), mapped once for several look-ups.
class LoaderCache {
 public:
  LoaderCache() {
    const int fd = open("/etc/ld.so.cache", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (fstat(fd, &st) == 0 && st.st_size > 0) {
      void* map = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      if (map != MAP_FAILED) {
        data_ = static_cast<const char*>(map);
        size_ = size_t(st.st_size);
      }
    }
    close(fd);
  }
  ~LoaderCache() {
    if (data_) munmap(const_cast<char*>(data_), size_);
  }
  LoaderCache(const LoaderCache&) = delete;
  LoaderCache& operator=(const LoaderCache&) = delete;

  // The paths the cache holds for a name (one per architecture or hardware
  // level), in the cache's order.
  std::vector<std::string> Paths(const char* name) const {
    std::vector<std::string> paths;
    // The current format: magic and version, entry count, string length,
    // flags, extension offset, reserved (48 bytes); then 24-byte entries
    // whose key and value are offsets from the start of that header. An
    // older cache has it behind its own table.
    constexpr char kMagic[] = "glibc-ld.so.cache1.1";
    constexpr size_t kHeader = 48, kEntry = 24;
    if (!data_) return paths;
    size_t at = 0;
    if (size_ >= 16 && std::memcmp(data_, "ld.so-1.7.0", 11) == 0) {
      uint32_t oldCount = 0;
      std::memcpy(&oldCount, data_ + 12, 4);
      at = (16 + size_t(oldCount) * 12 + 7) & ~size_t(7);
    }
    if (at > size_ || size_ - at < kHeader || std::memcmp(data_ + at, kMagic, sizeof kMagic - 1) != 0) return paths;
    const char* base = data_ + at;
    const size_t room = size_ - at;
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

 private:
  const char* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace

std::vector<std::string> CachedLibraryPaths(const char* name) { return LoaderCache().Paths(name); }

void* OpenFirstLibrary(const char* const* names, size_t count) {
  const std::vector<std::string> folders = SearchFolders();
  const LoaderCache cache;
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
    for (const std::string& path : cache.Paths(names[i]))
      if (void* handle = dlopen(path.c_str(), RTLD_NOW)) return handle;
  }
  // Places the two looks above do not cover (a hardware-level folder under
  // LD_LIBRARY_PATH): the loader's own search, name by name.
  for (size_t i = 0; i < count; ++i)
    if (void* handle = dlopen(names[i], RTLD_NOW)) return handle;
  return nullptr;
}
