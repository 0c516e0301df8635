// A file downloaded from a controller: written whole through the shared file
// service (a private temporary file beside its final name, mode 0600, renamed
// over it only when whole), so a failed transfer leaves what was there
// before. Links in the name are followed only as the protected-links rule
// allows; only a regular file (or a new one) is replaced.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace qel {
class WholeFileWriter;
}

class DownloadFile {
 public:
  DownloadFile();
  DownloadFile(const DownloadFile&) = delete;
  DownloadFile& operator=(const DownloadFile&) = delete;
  ~DownloadFile();  // removes the temporary file unless committed

  bool Open(const char* path);
  bool Write(const void* data, size_t length);
  // Flushes, closes and renames; false (and the temporary file removed) on failure.
  bool Commit();
  int Error() const { return error_; }
  // After a failed Open: the link that was not followed, or empty.
  const std::string& RefusedLink() const { return refusedLink_; }

 private:
  std::unique_ptr<qel::WholeFileWriter> file_;
  std::string refusedLink_;
  int error_ = 0;
};
