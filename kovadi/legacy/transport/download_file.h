// A file downloaded from a controller: written to a private temporary file
// (mode 0600) beside its final name and renamed over it only when whole,
// so a failed transfer leaves what was there before.
#pragma once

#include <cstddef>
#include <string>

class DownloadFile {
 public:
  DownloadFile() = default;
  DownloadFile(const DownloadFile&) = delete;
  DownloadFile& operator=(const DownloadFile&) = delete;
  ~DownloadFile();  // removes the temporary file unless committed

  bool Open(const char* path);
  bool Write(const void* data, size_t length);
  // Flushes, closes and renames; false (and the temporary file removed) on failure.
  bool Commit();
  int Error() const { return error_; }
  int Descriptor() const { return fd_; }

 private:
  void Discard();
  std::string final_;
  std::string temp_;
  int fd_ = -1;
  int error_ = 0;
};
