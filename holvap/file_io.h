// File descriptors: ownership and full reads.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace holvap {

class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) { Reset(); fd_ = other.Release(); }
    return *this;
  }
  explicit operator bool() const { return fd_ >= 0; }
  int get() const { return fd_; }
  int Release() { int fd = fd_; fd_ = -1; return fd; }
  void Reset() { if (fd_ >= 0) close(fd_); fd_ = -1; }

 private:
  int fd_;
};

// Reads up to count bytes, retrying interrupted and partial reads; returns
// what was read (less only at the end of the file), or -1 on an error.
inline ssize_t ReadFull(int fd, uint8_t* out, size_t count) {
  size_t got = 0;
  while (got < count) {
    ssize_t n = read(fd, out + got, count - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    got += size_t(n);
  }
  return ssize_t(got);
}

}  // namespace holvap
