// A file rewritten through a private temporary file in the same directory,
// renamed over the target only when complete.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>

class CfgTempFile {
 public:
  explicit CfgTempFile(const std::string& target);
  ~CfgTempFile();
  CfgTempFile(const CfgTempFile&) = delete;
  CfgTempFile& operator=(const CfgTempFile&) = delete;

  bool ok() const { return stream_ != nullptr; }
  std::FILE* stream() const { return stream_; }
  // Flushes, sets the mode, renames over the target. False on any failure;
  // the temporary file is removed and the target left as it was.
  bool Commit(mode_t mode);
  // Removes the temporary file without touching the target.
  void Discard();

 private:
  std::string target_;
  std::string tempPath_;
  std::FILE* stream_ = nullptr;
};

// Test seam: the rename used by Commit (nullptr restores rename(2)).
using CfgRenameFunction = int (*)(const char* from, const char* to);
void CfgSetRenameFunction(CfgRenameFunction function);
