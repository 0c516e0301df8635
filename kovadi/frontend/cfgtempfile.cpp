// Temporary file beside the target, made with mkstemp and renamed into place.
#include "frontend/cfgtempfile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace {
CfgRenameFunction g_rename = nullptr;
}

void CfgSetRenameFunction(CfgRenameFunction function) { g_rename = function; }

CfgTempFile::CfgTempFile(const std::string& target) : target_(target) {
  // The temporary name stays in the target's directory because rename cannot cross file systems.
  // mkstemp writes over the six X characters, so it gets a writable, terminated copy.
  std::string pattern = target + "_kovadi.tmpXXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());  // O_EXCL, mode 0600
  if (fd < 0) return;
  tempPath_ = name.data();
  stream_ = fdopen(fd, "w");
  // When fdopen fails the descriptor still belongs to this constructor, which must close it and
  // remove the file itself.
  if (stream_ == nullptr) {
    close(fd);
    unlink(tempPath_.c_str());
    tempPath_.clear();
  }
}

CfgTempFile::~CfgTempFile() { Discard(); }

void CfgTempFile::Discard() {
  if (stream_ != nullptr) {
    std::fclose(stream_);
    stream_ = nullptr;
  }
  if (!tempPath_.empty()) {
    unlink(tempPath_.c_str());
    tempPath_.clear();
  }
}

bool CfgTempFile::Commit(mode_t mode) {
  if (stream_ == nullptr) return false;
  // fsync sees only what has left the stdio buffer, so the flush comes first.
  bool ok = std::fflush(stream_) == 0 && fchmod(fileno(stream_), mode) == 0 && fsync(fileno(stream_)) == 0;
  // fclose stands before ok so that an earlier failure cannot skip it.
  ok = (std::fclose(stream_) == 0) && ok;
  stream_ = nullptr;
  if (ok) {
    const int renamed = g_rename != nullptr ? g_rename(tempPath_.c_str(), target_.c_str())
                                            : rename(tempPath_.c_str(), target_.c_str());
    if (renamed == 0) {
      // An emptied path keeps the destructor from unlinking anything after a successful rename.
      tempPath_.clear();
      return true;
    }
  }
  Discard();
  return false;
}
