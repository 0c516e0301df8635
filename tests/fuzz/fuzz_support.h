// What the fuzz targets share: the input as a file the readers can open by
// path, and a cursor that hands the input out as a byte stream.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace qelfuzz {

// An anonymous in-memory file, rewritten with each input; readers open it
// through /proc/self/fd like any other path.
class MemFile {
 public:
  MemFile() : fd_(memfd_create("fuzz-input", 0)) {
    if (fd_ < 0) std::abort();
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  ~MemFile() { close(fd_); }
  MemFile(const MemFile&) = delete;
  MemFile& operator=(const MemFile&) = delete;

  const std::string& Set(const uint8_t* data, size_t size) {
    if (ftruncate(fd_, 0) != 0) std::abort();
    size_t done = 0;
    while (done < size) {
      ssize_t n = pwrite(fd_, data + done, size - done, off_t(done));
      if (n <= 0) std::abort();
      done += size_t(n);
    }
    return path_;
  }
  const std::string& path() const { return path_; }

 private:
  int fd_;
  std::string path_;
};

// The input consumed front to back.
class Cursor {
 public:
  Cursor(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  size_t left() const { return size_ - pos_; }
  // Up to n bytes; fewer at the end.
  size_t Take(uint8_t* out, size_t n) {
    if (n > left()) n = left();
    if (n) std::memcpy(out, data_ + pos_, n);
    pos_ += n;
    return n;
  }
  bool TakeExact(uint8_t* out, size_t n) {
    if (n > left()) return false;
    Take(out, n);
    return true;
  }
  uint8_t Byte() {
    uint8_t b = 0;
    Take(&b, 1);
    return b;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

}  // namespace qelfuzz
