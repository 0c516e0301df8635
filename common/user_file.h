// Files that a user or a peer names, written through one rule: links are
// followed only as the kernel's protected-links rule would follow them, at
// every component of the path; what is written is a regular file (or a new
// one); the open never waits on a FIFO or a device. Whole files go through
// a private temporary file beside the target, renamed over it only when
// complete. Reads: common/nowait_file.h.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <string>

#include "common/nowait_file.h"

namespace qel {

// The file a path names once its symbolic links are followed (it need not
// exist yet); the path itself when it holds no link. Empty for a link loop
// and for a link that the protected-links rule forbids this process to
// follow: one in a world-writable sticky directory, owned neither by this
// user nor by the directory's owner; then *refused (when given) names it.
std::string ResolveLinks(const std::string& path, std::string* refused = nullptr);

// Opens a file for writing in place (a log, an output stream, a medium):
// `flags` holds O_WRONLY or O_RDWR and any of O_APPEND, O_CREAT, O_TRUNC,
// O_EXCL; a new file gets `mode`. The path's links are resolved by the rule
// above (with O_NOFOLLOW given, a link as the last component is refused
// even where the rule would follow it) and the result is opened with
// O_NOFOLLOW; it must be of a kind in
// `allowed`, and is truncated (O_TRUNC) only once that is known. Returns the
// descriptor (O_CLOEXEC; blocking, but a character device), or -1 with
// errno: EACCES for a link not followed (*refusedLink names it), ELOOP for
// a loop or a last component that is a link under O_NOFOLLOW, EEXIST under
// O_EXCL, EISDIR, EINVAL for a kind not allowed, else the open's.
int OpenForWriting(const char* path, int flags, mode_t mode, std::string* refusedLink = nullptr,
                   unsigned allowed = kFileRegular);

// The same as a stdio stream: truncated ("w") or appended to ("a"), nullptr
// on failure.
std::FILE* FopenForWriting(const char* path, bool append, mode_t mode, std::string* refusedLink = nullptr);

// A whole file written to a temporary file made with mkstemp beside its
// target (the target's name, `infix`, six random characters) and renamed
// over the target only when complete. A link named as the target is
// followed by the rule: the file it names is replaced and the link stays. A
// link the rule forbids, or a target that exists but is no regular file,
// is refused and nothing is written. Each temporary file is locked (flock)
// by the run that writes it: one left by a run that was killed holds no
// lock, and the next writer beside the same target removes it.
class WholeFileWriter {
 public:
  WholeFileWriter(const std::string& target, const char* infix);
  ~WholeFileWriter();
  WholeFileWriter(const WholeFileWriter&) = delete;
  WholeFileWriter& operator=(const WholeFileWriter&) = delete;

  bool ok() const { return stream_ != nullptr; }
  std::FILE* stream() const { return stream_; }
  // The file that Commit replaces: the target with its links followed.
  const std::string& target() const { return target_; }
  // The link that was not followed, or empty.
  const std::string& refusedLink() const { return refusedLink_; }
  // Why no temporary file stands (as OpenForWriting's errno), or 0.
  int error() const { return error_; }
  // After a commit that kept the mode of a file of another owner: whether
  // that owner was kept too (else the file is this user's).
  bool ownerKept() const { return ownerKept_; }
  // Flushes, sets the mode, renames over the target. False on any failure;
  // the temporary file is removed and the target left as it was.
  bool Commit(mode_t mode);
  // The same, keeping the mode and, where it may, the owner of `like`; with
  // `requireOwner` an owner that cannot be kept fails the commit.
  bool Commit(const struct stat& like, bool requireOwner = false);
  // The same, keeping the mode and owner of the file replaced; a new file
  // gets `fresh`.
  bool CommitKeepingMode(mode_t fresh, bool requireOwner = false);
  // Removes the temporary file without touching the target.
  void Discard();

 private:
  bool Commit(mode_t mode, const struct stat* like, bool requireOwner);

  std::string target_;
  std::string refusedLink_;
  std::string tempPath_;
  std::FILE* stream_ = nullptr;
  int error_ = 0;
  bool ownerKept_ = true;
};

// Writes `length` bytes to `path` whole through a WholeFileWriter: a file
// replaced keeps its mode and owner, a new one gets `fresh`. On failure the
// earlier file is left as it was; *refusedLink (when given) names a link
// that was not followed.
enum class SaveResult { kOk, kCannotCreate, kLinkRefused, kCannotWrite };
SaveResult SaveWholeFile(const std::string& path, const void* data, size_t length, const char* infix,
                         mode_t fresh = 0600, std::string* refusedLink = nullptr);

// Test seam: the rename used by every commit (nullptr restores rename(2)).
using RenameFunction = int (*)(const char* from, const char* to);
void SetRenameFunction(RenameFunction function);

}  // namespace qel
