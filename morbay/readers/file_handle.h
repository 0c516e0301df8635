// An owned file descriptor.
#pragma once

#include <unistd.h>

#include <string>
#include <utility>

#include "common/nowait_file.h"

namespace morbay {

class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(int fd) : fd_(fd) {}
  FileHandle(FileHandle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileHandle& operator=(FileHandle&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() { Reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  void Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// Opens an image: a regular file or a block device read like one. The open
// never waits, so a FIFO or a device that does not answer is refused at once.
inline FileHandle OpenImageFile(const std::string& path, int flags) {
  return FileHandle(qel::OpenNoWait(path.c_str(), flags, qel::kFileRegular | qel::kFileBlock));
}

}  // namespace morbay
