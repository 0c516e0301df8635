// kovadi's whole-file saves over the shared file service (common/user_file.h):
// a private temporary file beside the target, renamed over it only when
// complete; a link named as the target is followed only as the kernel's
// protected-links rule would follow it (the file it names is rewritten and
// the link stays). A link that rule forbids, or a target that exists but is
// no regular file, is refused and nothing is written.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <string>

#include "common/user_file.h"

class CfgTempFile {
 public:
  explicit CfgTempFile(const std::string& target);
  CfgTempFile(const CfgTempFile&) = delete;
  CfgTempFile& operator=(const CfgTempFile&) = delete;

  bool ok() const { return file_.ok(); }
  std::FILE* stream() const { return file_.stream(); }
  // The file that Commit replaces: the target with its links followed.
  const std::string& target() const { return file_.target(); }
  // When a link was not followed: the message that names it; else empty.
  const std::string& refusal() const { return refusal_; }
  // Flushes, sets the mode, renames over the target. False on any failure;
  // the temporary file is removed and the target left as it was.
  bool Commit(mode_t mode) { return file_.Commit(mode); }
  // The same, keeping the mode and, where it may, the owner of `like`.
  bool Commit(const struct stat& like);
  // The same, keeping the mode and owner of the file replaced; a new file
  // gets `fresh`.
  bool CommitKeepingMode(mode_t fresh);
  // Removes the temporary file without touching the target.
  void Discard() { file_.Discard(); }

 private:
  void TraceOwner() const;

  qel::WholeFileWriter file_;
  std::string refusal_;
};

// Writes `length` bytes to `path` whole (qel::SaveWholeFile): a file
// replaced keeps its mode and owner, a new one is made 0600. On failure the
// earlier file is left as it was; *refusal (when given) receives the message
// of a link that was not followed.
using CfgSaveResult = qel::SaveResult;
CfgSaveResult CfgSaveWholeFile(const std::string& path, const void* data, size_t length,
                               std::string* refusal = nullptr);

// The file a path names once its symbolic links are followed, by the shared
// rule (qel::ResolveLinks).
inline std::string CfgResolveLinks(const std::string& path, std::string* refused = nullptr) {
  return qel::ResolveLinks(path, refused);
}

// The message for a link that is not followed.
std::string CfgLinkRefusalText(const std::string& link);

// Test seam: the rename used by Commit (nullptr restores rename(2)).
using CfgRenameFunction = qel::RenameFunction;
inline void CfgSetRenameFunction(CfgRenameFunction function) { qel::SetRenameFunction(function); }
