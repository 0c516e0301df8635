// A file rewritten through a private temporary file in the same directory,
// renamed over the target only when complete. A target that is a symbolic
// link is followed, as the kernel's protected-links rule would follow it:
// the file it names is rewritten and the link stays. A link that rule
// forbids, or a target that exists but is no regular file, is refused and
// nothing is written.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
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
  // When a link was not followed: the message that names it; else empty.
  const std::string& refusal() const { return refusal_; }
  // Flushes, sets the mode, renames over the target. False on any failure;
  // the temporary file is removed and the target left as it was.
  bool Commit(mode_t mode);
  // The same, keeping the mode and, where it may, the owner of `like`.
  bool Commit(const struct stat& like);
  // The same, keeping the mode and owner of the file replaced; a new file
  // gets `fresh`.
  bool CommitKeepingMode(mode_t fresh);
  // Removes the temporary file without touching the target.
  void Discard();

 private:
  bool Commit(mode_t mode, const struct stat* like);

  std::string target_;
  std::string refusal_;
  std::string tempPath_;
  std::FILE* stream_ = nullptr;
};

// Writes `length` bytes to `path` whole through a CfgTempFile: a file
// replaced keeps its mode and owner, a new one is made 0600. On failure the
// earlier file is left as it was; *refusal (when given) receives the message
// of a link that was not followed.
enum class CfgSaveResult { kOk, kCannotCreate, kLinkRefused, kCannotWrite };
CfgSaveResult CfgSaveWholeFile(const std::string& path, const void* data, size_t length,
                               std::string* refusal = nullptr);

// The file a path names once its symbolic links are followed (it need not
// exist yet); the path itself when it is no link. Empty for a link loop and
// for a link that the protected-links rule forbids this process to follow:
// one in a world-writable sticky directory, owned neither by this user nor
// by the directory's owner; then *refused (when given) names that link.
std::string CfgResolveLinks(const std::string& path, std::string* refused = nullptr);

// The message for a link that is not followed.
std::string CfgLinkRefusalText(const std::string& link);

// Test seam: the rename used by Commit (nullptr restores rename(2)).
using CfgRenameFunction = int (*)(const char* from, const char* to);
void CfgSetRenameFunction(CfgRenameFunction function);
