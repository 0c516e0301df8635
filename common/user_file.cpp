#include "common/user_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace qel {
namespace {

RenameFunction g_rename = nullptr;

constexpr size_t kTempSuffixLength = 6;  // mkstemp's XXXXXX
constexpr int kMaxLinkHops = 40;         // as the kernel's own limit
constexpr int kCreateAttempts = 8;

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsTempSuffix(const char* s) {
  size_t n = 0;
  for (; s[n] != '\0'; ++n)
    if (!((s[n] >= 'A' && s[n] <= 'Z') || (s[n] >= 'a' && s[n] <= 'z') || (s[n] >= '0' && s[n] <= '9')))
      return false;
  return n == kTempSuffixLength;
}

// Removes one temporary file when it is ours and no live run holds its lock.
void RemoveIfStale(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat held {}, named {};
  if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == geteuid() &&
      flock(fd, LOCK_EX | LOCK_NB) == 0 && lstat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
      named.st_ino == held.st_ino)
    unlink(path.c_str());
  close(fd);
}

// Temporary files of this target left by runs that are gone.
void RemoveStaleTempFiles(const std::string& target, const std::string& infix) {
  const std::string dir = DirectoryOf(target);
  const std::string prefix = BaseOf(target) + infix;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return;
  std::vector<std::string> stale;
  while (const dirent* e = readdir(d)) {
    if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0 && IsTempSuffix(e->d_name + prefix.size()))
      stale.push_back(dir + "/" + e->d_name);
  }
  closedir(d);
  for (const std::string& path : stale) RemoveIfStale(path);
}

// A new temporary file beside the target, locked; -1 on failure.
int CreateLocked(const std::string& target, const std::string& infix, std::string* path) {
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    std::string pattern = target + infix + std::string(kTempSuffixLength, 'X');
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkostemp(name.data(), O_CLOEXEC);  // O_EXCL, mode 0600
    if (fd < 0) return -1;
    struct stat st {};
    // Another run may have taken it for stale before the lock: then it is gone.
    if (flock(fd, LOCK_EX) == 0 && fstat(fd, &st) == 0 && st.st_nlink > 0) {
      *path = name.data();
      return fd;
    }
    close(fd);
  }
  return -1;
}

// The kernel's protected-links rule: a link in a world-writable sticky
// directory is followed only by its owner, or when the directory's owner
// owns it too. The rule holds here whether or not the kernel enforces it.
bool MayFollow(const std::string& directory, const struct stat& link) {
  if (link.st_uid == geteuid()) return true;
  struct stat dir {};
  if (stat(directory.empty() ? "." : directory.c_str(), &dir) != 0) return false;
  if ((dir.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH)) return true;
  return dir.st_uid == link.st_uid;
}

std::string Join(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  return directory == "/" ? "/" + name : directory + "/" + name;
}

// The components of a path, last first.
std::vector<std::string> ComponentsReversed(const std::string& path) {
  std::vector<std::string> parts;
  for (size_t at = 0; at <= path.size();) {
    const size_t slash = std::min(path.find('/', at), path.size());
    if (slash > at) parts.push_back(path.substr(at, slash - at));
    at = slash + 1;
  }
  return {parts.rbegin(), parts.rend()};
}

// errno for a kind of file that is not wanted.
int KindError(const struct stat& st) { return S_ISDIR(st.st_mode) ? EISDIR : EINVAL; }

}  // namespace

void SetRenameFunction(RenameFunction function) { g_rename = function; }

// Walks the path a component at a time, as the kernel does, so that a link
// anywhere in it (a directory too) is followed only where the rule allows.
std::string ResolveLinks(const std::string& given, std::string* refused) {
  if (given.empty()) return given;
  std::string done = given[0] == '/' ? "/" : "";  // resolved so far: no link in it
  std::vector<std::string> todo = ComponentsReversed(given);
  int hops = 0;
  while (!todo.empty()) {
    const std::string name = todo.back();
    todo.pop_back();
    if (name == ".") continue;
    const std::string next = Join(done, name);
    struct stat st {};
    if (name == ".." || lstat(next.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      done = next;
      continue;
    }
    if (!MayFollow(done, st)) {
      if (refused != nullptr) *refused = next;
      return std::string();
    }
    if (++hops > kMaxLinkHops) return std::string();
    std::vector<char> buffer(PATH_MAX);
    const ssize_t n = readlink(next.c_str(), buffer.data(), buffer.size());
    if (n <= 0 || size_t(n) >= buffer.size()) return std::string();
    const std::string link(buffer.data(), size_t(n));
    if (link[0] == '/') done.assign(1, '/');
    for (const std::string& part : ComponentsReversed(link)) todo.push_back(part);
  }
  if (hops == 0) return given;  // no link: the path as it was given
  return done.empty() ? "." : done;
}

int OpenForWriting(const char* path, int flags, mode_t mode, std::string* refusedLink, unsigned allowed) {
  if (path == nullptr || *path == '\0') {
    errno = ENOENT;
    return -1;
  }
  const bool exclusive = (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL);
  // With O_EXCL or O_NOFOLLOW the last component is taken as it stands:
  // only the links of the folders above it are followed.
  const bool asItStands = exclusive || (flags & O_NOFOLLOW) != 0;
  std::string given = path;
  while (given.size() > 1 && given.back() == '/') given.pop_back();
  const size_t slash = given.rfind('/');
  const std::string folder = !asItStands || slash == std::string::npos ? "" : slash == 0 ? "/" : given.substr(0, slash);
  std::string refused;
  std::string target = asItStands ? given.substr(slash == std::string::npos ? 0 : slash + 1) : given;
  const std::string resolved = ResolveLinks(asItStands ? folder : given, &refused);
  if (resolved.empty() && !(asItStands && folder.empty())) {
    if (refusedLink != nullptr) *refusedLink = refused;
    errno = refused.empty() ? ELOOP : EACCES;
    return -1;
  }
  if (!asItStands) target = resolved;
  else if (!folder.empty()) target = Join(resolved, target);
  struct stat st {};
  if (asItStands && lstat(target.c_str(), &st) == 0) {
    // O_EXCL makes a new file: whatever stands there, a link too, is in the way.
    if (exclusive) {
      errno = EEXIST;
      return -1;
    }
    if (S_ISLNK(st.st_mode)) {
      errno = ELOOP;
      return -1;
    }
  }
  // What is there already is looked at before it is opened: a device is
  // never opened at all unless it is wanted.
  if (lstat(target.c_str(), &st) == 0 && (FileKindOf(st.st_mode) & allowed) == 0) {
    errno = KindError(st);
    return -1;
  }
  // O_NOFOLLOW: a link put there since the walk is not followed. O_NONBLOCK:
  // a FIFO put there opens at once (or fails with ENXIO), never waits.
  const int fd = ::open(target.c_str(), (flags & ~O_TRUNC) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  int error = KeepIfAllowed(fd, allowed, &st);
  if (error == 0 && (flags & O_TRUNC) != 0 && S_ISREG(st.st_mode) && ftruncate(fd, 0) != 0) error = errno;
  if (error != 0) {
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

std::FILE* FopenForWriting(const char* path, bool append, mode_t mode, std::string* refusedLink) {
  const int fd = OpenForWriting(path, O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC), mode, refusedLink);
  if (fd < 0) return nullptr;
  std::FILE* f = fdopen(fd, append ? "a" : "w");
  if (f == nullptr) {
    const int error = errno;
    ::close(fd);
    errno = error;
  }
  return f;
}

WholeFileWriter::WholeFileWriter(const std::string& target, const char* infix) {
  target_ = ResolveLinks(target, &refusedLink_);
  if (target_.empty()) {
    error_ = target.empty() ? ENOENT : refusedLink_.empty() ? ELOOP : EACCES;
    return;
  }
  // Only a regular file is replaced: never a device, FIFO or directory.
  struct stat st {};
  if (lstat(target_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    error_ = KindError(st);
    return;
  }
  RemoveStaleTempFiles(target_, infix);
  const int fd = CreateLocked(target_, infix, &tempPath_);
  if (fd < 0) {
    error_ = errno;
    return;
  }
  stream_ = fdopen(fd, "w");
  if (stream_ == nullptr) {
    error_ = errno;
    unlink(tempPath_.c_str());
    tempPath_.clear();
    close(fd);
  }
}

WholeFileWriter::~WholeFileWriter() { Discard(); }

void WholeFileWriter::Discard() {
  // Unlinked while still locked, so that no other run takes the name for stale.
  if (!tempPath_.empty()) {
    unlink(tempPath_.c_str());
    tempPath_.clear();
  }
  if (stream_ != nullptr) {
    std::fclose(stream_);
    stream_ = nullptr;
  }
}

bool WholeFileWriter::Commit(mode_t mode) { return Commit(mode, nullptr, false); }

bool WholeFileWriter::Commit(const struct stat& like, bool requireOwner) {
  return Commit(like.st_mode & 07777, &like, requireOwner);
}

bool WholeFileWriter::CommitKeepingMode(mode_t fresh, bool requireOwner) {
  struct stat st {};
  if (!target_.empty() && lstat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return Commit(st, requireOwner);
  return Commit(fresh);
}

bool WholeFileWriter::Commit(mode_t mode, const struct stat* like, bool requireOwner) {
  if (stream_ == nullptr) return false;
  const int fd = fileno(stream_);
  bool ok = std::fflush(stream_) == 0;
  // The owner is kept where this process may give it (else the file is
  // this user's); the mode follows, as a change of owner clears set-id bits.
  ownerKept_ = true;
  if (ok && like != nullptr && (like->st_uid != geteuid() || like->st_gid != getegid())) {
    ownerKept_ = fchown(fd, like->st_uid, like->st_gid) == 0;
    if (!ownerKept_ && requireOwner) ok = false;
  }
  ok = ok && fchmod(fd, mode) == 0 && fsync(fd) == 0;
  if (ok) {
    const int renamed = g_rename != nullptr ? g_rename(tempPath_.c_str(), target_.c_str())
                                            : rename(tempPath_.c_str(), target_.c_str());
    if (renamed == 0) {
      tempPath_.clear();  // the name is the target's now; its data is on disk
      std::fclose(stream_);
      stream_ = nullptr;
      return true;
    }
  }
  const int error = errno;
  Discard();
  errno = error;
  return false;
}

SaveResult SaveWholeFile(const std::string& path, const void* data, size_t length, const char* infix, mode_t fresh,
                         std::string* refusedLink) {
  WholeFileWriter temp(path, infix);
  if (!temp.ok()) {
    if (temp.refusedLink().empty()) return SaveResult::kCannotCreate;
    if (refusedLink != nullptr) *refusedLink = temp.refusedLink();
    return SaveResult::kLinkRefused;
  }
  if (length > 0 && std::fwrite(data, 1, length, temp.stream()) != length) return SaveResult::kCannotWrite;
  return temp.CommitKeepingMode(fresh) ? SaveResult::kOk : SaveResult::kCannotWrite;
}

}  // namespace qel
