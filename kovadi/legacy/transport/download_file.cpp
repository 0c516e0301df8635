/*
 * Feeds downloaded bytes to a whole-file writer that exists from a successful Open until Commit,
 * so Write and Commit fail outside that span.
 */
#include "legacy/transport/download_file.h"

#include <cerrno>
#include <cstdio>

#include "common/user_file.h"

// Defined here, where WholeFileWriter is a complete type, as the unique_ptr needs for deleting it.
DownloadFile::DownloadFile() = default;
DownloadFile::~DownloadFile() = default;

bool DownloadFile::Open(const char* path) {
  file_.reset();
  refusedLink_.clear();
  error_ = 0;
  if (!path || !*path) {
    error_ = EINVAL;
    return false;
  }
  file_ = std::make_unique<qel::WholeFileWriter>(path, "_kovadi.tmp");
  if (file_->ok()) return true;
  // The error and the link are copied out before the writer that holds them is destroyed.
  error_ = file_->error();
  refusedLink_ = file_->refusedLink();
  file_.reset();
  return false;
}

bool DownloadFile::Write(const void* data, size_t length) {
  if (!file_ || !file_->ok()) return false;
  if (length > 0 && std::fwrite(data, 1, length, file_->stream()) != length) {
    error_ = errno != 0 ? errno : EIO;
    return false;
  }
  return true;
}

bool DownloadFile::Commit() {
  if (!file_ || !file_->ok()) return false;
  // Cleared so that an older errno is not reported as the cause; a failure that sets none becomes
  // EIO.
  errno = 0;
  const bool done = file_->Commit(0600);
  if (!done) error_ = errno != 0 ? errno : EIO;
  file_.reset();
  return done;
}
