// Where each stand-in keeps its state, and the one rule every state folder
// is held to. A stand-in's setting names its folder (for the SNMP switches,
// a file whose folder it is); unset, a default is used. A default may lie
// where another user could have made it first (the shared /tmp, the working
// folder), so it must be the user's own: refused when it is a link, belongs
// to another user or others may write to it. A named folder must be a
// folder (a link to one is fine). Any folder that cannot be made or written
// to is refused too. The simulated controller's folder is made with mode
// 0700 when missing; another stand-in's missing default holds no state. A
// refused folder is named in one line on stderr, once per process, and
// every call that needs it fails. The files inside are opened without
// following links and read without waiting.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "common/nowait_file.h"

namespace standin {

struct StateFolder {
  const char* tag;       // names the stand-in in its messages
  const char* variable;  // the setting that names the folder
  const char* fallback;  // the default
  bool namesFile;        // the setting names a file in the folder
  bool made;             // a missing folder is made, else it holds no state
};

inline constexpr StateFolder kQelsimFolder{"qelsim", "QELSIM_STATE", "/tmp/qelsim-state", false, true};
inline constexpr StateFolder kNvmesimFolder{"nvmesim", "NVMESIM_STATE", "nvmesim", false, false};
inline constexpr StateFolder kZqinstFolder{"zqinst", "ZQINST_ROOT", "/var/lib/zqinst", false, false};
inline constexpr StateFolder kZqecflFolder{"zqecfl", "ZQECFL_STATE", "/var/lib/zqecfl/state", true, false};

// The setting's value as set, or the default (without copying it).
inline const char* SettingOf(const StateFolder& f) {
  const char* value = std::getenv(f.variable);
  return (value != nullptr && value[0] != '\0') ? value : f.fallback;
}

inline bool IsDefault(const StateFolder& f) { return std::strcmp(SettingOf(f), f.fallback) == 0; }

// The state folder itself.
inline std::string FolderOf(const StateFolder& f) {
  std::string name = SettingOf(f);
  if (!f.namesFile) return name;
  const size_t slash = name.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : name.substr(0, slash);
}

// Why the folder cannot hold the state ("" when it can); a missing folder
// is made first when `make`; else a missing default holds no state and a
// missing named folder is refused.
inline std::string FolderProblem(const std::string& dir, bool isDefault, bool make) {
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0) {
    if (errno != ENOENT || (!make && !isDefault))
      return "cannot use the state folder " + dir + ": " + std::strerror(errno);
    if (!make) return "";
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
      return "cannot create the state folder " + dir + ": " + std::strerror(errno);
    if (lstat(dir.c_str(), &st) != 0) return "cannot use the state folder " + dir + ": " + std::strerror(errno);
  }
  if (isDefault) {
    if (S_ISLNK(st.st_mode)) return "the state folder " + dir + " is a link; refused";
    if (!S_ISDIR(st.st_mode)) return "the state folder " + dir + " is not a folder; refused";
    if (st.st_uid != geteuid()) return "the state folder " + dir + " belongs to another user; refused";
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "the state folder " + dir + " is open to other users; refused";
  } else if (S_ISLNK(st.st_mode) ? stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) : !S_ISDIR(st.st_mode)) {
    return "the state folder " + dir + " is not a folder; refused";
  }
  if (faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
    return "cannot write to the state folder " + dir + ": " + std::strerror(errno);
  return "";
}

// Whether the stand-in's state folder can be used, checked once for each
// folder a process names (`again`: anew, as before a file is made there).
inline bool FolderUsable(const StateFolder& f, bool again = false) {
  struct Checked {
    std::string setting;
    bool usable = false;
  };
  static std::mutex mutex;
  static std::map<const StateFolder*, Checked> checked;
  static std::set<std::string> reported;
  const char* setting = SettingOf(f);
  std::lock_guard<std::mutex> guard(mutex);
  Checked& last = checked[&f];
  if (!again && !last.setting.empty() && last.setting == setting) return last.usable;
  const std::string dir = FolderOf(f);
  const std::string problem = FolderProblem(dir, IsDefault(f), f.made);
  last.setting = setting;
  last.usable = problem.empty();
  if (!last.usable && reported.insert(std::string(f.tag) + "\n" + dir).second)
    std::fprintf(stderr, "%s: %s\n", f.tag, problem.c_str());
  return last.usable;
}

// A regular file of a state folder, whole; false when it cannot be read.
inline bool ReadStateText(const std::string& path, std::string* text) {
  text->clear();
  const int fd = qel::OpenNoWait(path.c_str(), O_RDONLY | O_NOFOLLOW, qel::kFileRegular);
  if (fd < 0) return false;
  char chunk[65536];
  ssize_t n;
  while ((n = read(fd, chunk, sizeof chunk)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0) text->append(chunk, size_t(n));
  close(fd);
  return n == 0;
}

inline bool WriteAllText(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t w = write(fd, text.data() + done, text.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    done += size_t(w);
  }
  return true;
}

// Writes a file of a state folder (made 0600), appending or in place.
inline bool WriteStateText(const std::string& path, const std::string& text, bool append = false) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0600);
  if (fd < 0) return false;
  const bool ok = WriteAllText(fd, text);
  return close(fd) == 0 && ok;
}

// Replaces a file of a state folder whole: a new file beside it, renamed
// over it when complete.
inline bool ReplaceStateText(const std::string& path, const std::string& text) {
  std::string temp = path + ".XXXXXX";
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = WriteAllText(fd, text);
  ok = close(fd) == 0 && ok;
  if (ok && std::rename(temp.c_str(), path.c_str()) == 0) return true;
  unlink(temp.c_str());
  return false;
}

}  // namespace standin
