// An owned file descriptor.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "common/user_file.h"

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
// One opened for writing is reached only through links the shared rule
// follows; a new one is private.
inline FileHandle OpenImageFile(const std::string& path, int flags) {
  constexpr unsigned kImageKinds = qel::kFileRegular | qel::kFileBlock;
  if ((flags & O_ACCMODE) == O_RDONLY) return FileHandle(qel::OpenNoWait(path.c_str(), flags, kImageKinds));
  return FileHandle(qel::OpenForWriting(path.c_str(), flags, 0600, nullptr, kImageKinds));
}

}  // namespace morbay
