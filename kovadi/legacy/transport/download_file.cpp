#include "legacy/transport/download_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

DownloadFile::~DownloadFile() { Discard(); }

void DownloadFile::Discard() {
  if (fd_ != -1) close(fd_);
  fd_ = -1;
  if (!temp_.empty()) unlink(temp_.c_str());
  temp_.clear();
}

bool DownloadFile::Open(const char* path) {
  Discard();
  error_ = 0;
  if (!path || !*path) {
    error_ = EINVAL;
    return false;
  }
  final_ = path;
  // A name that is a directory can never take the file.
  struct stat st {};
  if (stat(path, &st) == 0 && S_ISDIR(st.st_mode)) {
    error_ = EISDIR;
    return false;
  }
  // The rename replaces a regular file or a link, never a device or FIFO.
  if (lstat(path, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
    error_ = EINVAL;
    return false;
  }
  std::string tmpl = final_ + ".XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  fd_ = mkstemp(name.data());
  if (fd_ == -1) {
    error_ = errno;
    return false;
  }
  temp_ = name.data();
  fchmod(fd_, 0600);
  return true;
}

bool DownloadFile::Write(const void* data, size_t length) {
  const auto* p = static_cast<const char*>(data);
  while (length > 0) {
    ssize_t n = write(fd_, p, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = n < 0 ? errno : EIO;
      return false;
    }
    p += n;
    length -= size_t(n);
  }
  return true;
}

bool DownloadFile::Commit() {
  if (fd_ == -1) return false;
  if (fsync(fd_) != 0 || close(fd_) != 0) {
    error_ = errno;
    fd_ = -1;
    Discard();
    return false;
  }
  fd_ = -1;
  if (rename(temp_.c_str(), final_.c_str()) != 0) {
    error_ = errno;
    Discard();
    return false;
  }
  temp_.clear();
  return true;
}
