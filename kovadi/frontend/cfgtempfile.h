// A file rewritten through a private temporary file in the same directory,
// renamed over the target only when complete. A target that is a symbolic
// link is followed: the file it names is rewritten and the link stays.
#pragma once

#include <sys/stat.h>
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
  // The file that Commit replaces: the target with its links followed.
  const std::string& target() const { return target_; }
  // Flushes, sets the mode, renames over the target. False on any failure;
  // the temporary file is removed and the target left as it was.
  bool Commit(mode_t mode);
  // The same, keeping the mode and, where it may, the owner of `like`.
  bool Commit(const struct stat& like);
  // Removes the temporary file without touching the target.
  void Discard();

 private:
  bool Commit(mode_t mode, const struct stat* like);

  std::string target_;
  std::string tempPath_;
  std::FILE* stream_ = nullptr;
};

// The file a path names once its symbolic links are followed (it need not
// exist yet); the path itself when it is no link; empty for a link loop.
std::string CfgResolveLinks(const std::string& path);

// Test seam: the rename used by Commit (nullptr restores rename(2)).
using CfgRenameFunction = int (*)(const char* from, const char* to);
void CfgSetRenameFunction(CfgRenameFunction function);
