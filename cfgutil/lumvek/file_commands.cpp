// prepfileaccess and deviceevt: commands on the service's files.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "common/user_file.h"
#include "lumvek.h"

namespace {

// Runs two commands that work on files on disk. One scans a single directory level, picks files by
// name or extension and reads an INI key from each through PrepareFile, counting as it goes and
// stopping on a rights or general failure. The other appends one event line to an existing log
// file while holding a file lock. Both answer a help request first, then validate parameters, and
// only then touch the file system. The directory handle and the descriptor sit in guards, so early
// returns release them too.
constexpr size_t kMaxFullName = 255;

constexpr CVCmdParamDesc kPrepParams[] = {
    {"dirpath", CVCMD_TYPE_STRING, 0, "(required) absolute path of directory that contains files"},
    {"fileext", CVCMD_TYPE_STRING, 0, "(optional) extension of files to prepare"},
    {"filename", CVCMD_TYPE_STRING, 0, "(optional) name of specific file to prepare"},
};
constexpr CVCmdDescriptor kPrepDesc = {
    "Prepare files in specified directory for access",
    "The files in the specified directory are prepared for proper access by\n"
    "Corvane components.  If a file extension is specified, files with\n"
    "with that extension are prepared.  If a file name is specified, that specific\n"
    "file is prepared.  Both file extension and file name can be specified.  If\n"
    "both are specifed, the union of the files is prepared.  If no file extension\n"
    "or file name is specified, all files in the directory are prepared.",
    kPrepParams, 3};

constexpr CVCmdParamDesc kDeviceEvtParams[] = {
    {"evtdata", CVCMD_TYPE_STRING, 0, "Event data"},
};
constexpr CVCmdDescriptor kDeviceEvtDesc = {"Handles device event", "None.", kDeviceEvtParams, 1};

struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};

// Owns one descriptor. A negative one, from a failed open, may be held and is not closed. Copying
// is deleted because two owners would close the same number twice.
class FdGuard {
 public:
  explicit FdGuard(int fd) : fd_(fd) {}
  ~FdGuard() { if (fd_ >= 0) ::close(fd_); }
  FdGuard(const FdGuard&) = delete;
  FdGuard& operator=(const FdGuard&) = delete;
  int get() const { return fd_; }
 private:
  int fd_;
};

// Reading the file's "prepfileaccess" key lets the support library prepare it.
int32_t PrepareFile(const std::string& full) {
  // Only the returned status is passed on; the value read is dropped.
  uint32_t value = 0, def = 0, size = sizeof value;
  return SMReadINIPathFileValue("LUMVEK", "prepfileaccess", SM_INI_TYPE_U32, &value, &size, &def, sizeof def,
                                full.c_str(), 1);
}

// Compares what follows the last dot, case-sensitively, so ext is given without its dot:
// "a.tar.gz" matches "gz" but neither "tar.gz" nor ".gz".
bool HasExtension(const std::string& full, const char* ext) {
  size_t dot = full.rfind('.');
  return dot != std::string::npos && full.compare(dot + 1, std::string::npos, ext) == 0;
}

}  // namespace

int32_t CmdPrepFileAccess(CVCmdContext* ctx, int32_t count, char** params) {
  if (CVCmdPrintHelpIfRequested(ctx, &kPrepDesc)) return 0;
  if (!CVCmdValidateParams(ctx, count, params, &kPrepDesc)) return CVCMD_STATUS_INVALID;
  const char* dirpath = CVCmdGetText(count, params, "dirpath");
  const char* fileext = CVCmdGetText(count, params, "fileext");
  const char* filename = CVCmdGetText(count, params, "filename");
  if (!dirpath || !*dirpath) {
    CVCmdPrintErrorf(ctx, "Error! dirpath value not specified\n");
    return CVCMD_STATUS_INVALID;
  }
  // Absent and empty are different: a null fileext means no filter, an empty one is an error. The
  // same holds for filename below.
  if (fileext && !*fileext) {
    CVCmdPrintErrorf(ctx, "Error! fileext value not specified\n");
    return CVCMD_STATUS_INVALID;
  }
  if (filename && !*filename) {
    CVCmdPrintErrorf(ctx, "Error! filename value not specified\n");
    return CVCMD_STATUS_INVALID;
  }
  std::unique_ptr<DIR, DirCloser> dir(opendir(dirpath));
  if (!dir) {
    // errno has to be tested before another library call can change it.
    if (errno == ENOENT || errno == ENOTDIR) {
      CVCmdPrintErrorf(ctx, "Error! Directory not found\n");
      return SM_STATUS_NOT_FOUND;
    }
    if (errno == EACCES) {
      CVCmdPrintErrorf(ctx, "Error! Directory access denied\n");
      return SM_STATUS_NO_RIGHTS;
    }
    CVCmdPrintErrorf(ctx, "Error! Failed to open directory\n");
    return CVCMD_STATUS_CANNOT_RUN;
  }
  std::string base = dirpath;
  // dirpath was checked to be non-empty, which back() requires. "/var/x" becomes "/var/x/", while
  // "/" stays as it is.
  if (base.back() != '/') base += '/';

  uint32_t prepared = 0;
  // Returns nonzero only for the two statuses that end the run. Other statuses add to the count,
  // and a path longer than 255 bytes is passed over uncounted.
  auto prepare = [&](const std::string& full) -> int32_t {
    if (full.size() > kMaxFullName) return 0;
    int32_t s = PrepareFile(full);
    if (s == SM_STATUS_NO_RIGHTS) {
      CVCmdPrintErrorf(ctx, "Error! User has insufficient rights\n");
      return s;
    }
    if (s == SM_STATUS_FAILED) {
      CVCmdPrintErrorf(ctx, "Error! Failed to complete command\n");
      return s;
    }
    ++prepared;
    return 0;
  };
  if (filename) {
    int32_t s = prepare(base + filename);
    if (s != 0) return s;
  }
  // A filename alone needs no scan. With an extension as well, the scan adds the matching files to
  // the named one; with neither, it takes each regular file.
  if (!filename || fileext) {
    while (dirent* e = readdir(dir.get())) {
      std::string full = base + e->d_name;
      struct stat st {};
      // lstat does not follow links, so symbolic links drop out here along with subdirectories,
      // "." and "..".
      if (lstat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      // The named file was handled before the loop. Without this test, filename=a.txt with
      // fileext=txt would count a.txt twice.
      if (filename && std::strcmp(e->d_name, filename) == 0) continue;
      if (fileext && !HasExtension(full, fileext)) continue;
      int32_t s = prepare(full);
      if (s != 0) return s;
    }
  }
  CVCmdPrintf(ctx, "%u file%s processed\n", prepared, prepared == 1 ? "" : "s");
  return 0;
}

int32_t CmdDeviceEvt(CVCmdContext* ctx, int32_t count, char** params) {
  if (CVCmdPrintHelpIfRequested(ctx, &kDeviceEvtDesc)) return 0;
  if (!CVCmdValidateParams(ctx, count, params, &kDeviceEvtDesc)) return CVCMD_STATUS_INVALID;
  const char* evtdata = CVCmdGetText(count, params, "evtdata");
  size_t len = evtdata ? std::strlen(evtdata) : 0;
  if (len < 1 || len > 254) return CVCMD_STATUS_INVALID;
  char folder[256];
  uint32_t size = sizeof folder;
  int32_t s = SMGetPathByProductIDandType(kCorvaneProduct, SM_PATH_TYPE_LOG, folder, &size);
  if (s != 0) return s;
  std::string path = std::string(folder) + "/log/" + "deviceadd.evt";
  if (path.size() > 274) return CVCMD_STATUS_CANNOT_RUN;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return SM_STATUS_NOT_FOUND;
  // Opened without O_CREAT: the file must exist already, and be a regular one.
  FdGuard fd(qel::OpenForWriting(path.c_str(), O_RDWR | O_APPEND, 0600));
  if (fd.get() < 0) return 9;
  // The offset is still 0 after opening, so length 0 locks the file from its start to beyond its
  // end. The call waits while another process holds the lock.
  if (lockf(fd.get(), F_LOCK, 0) != 0) return 8;
  // Text and newline are joined first so that one write appends the whole line; a short write is
  // reported as failure.
  std::string line = std::string(evtdata) + "\n";
  bool written = ::write(fd.get(), line.data(), line.size()) == ssize_t(line.size());
  lockf(fd.get(), F_ULOCK, 0);
  return written ? 0 : 9;
}
