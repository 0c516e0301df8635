// Owns one file descriptor.
#pragma once

#include <unistd.h>

namespace holvap {

// Closes its descriptor when destroyed. -1 marks an empty owner, while 0 is a valid descriptor. A
// move empties the source, so the two objects do not both close it.
class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    // Without this test, self-assignment would close the descriptor.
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

}  // namespace holvap
