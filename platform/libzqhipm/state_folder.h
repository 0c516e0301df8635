// The simulated controller's state folder, as the stand-ins that keep their
// state there find it: QELSIM_STATE, or /tmp/qelsim-state. The default lies
// in a folder every user may write to, so it is kept private to its user:
// made with mode 0700 when missing, and refused when it is a link, belongs
// to another user or others may write to it. Any state folder that cannot be
// made or written to is refused too. A refused folder is named in one line
// on stderr, once per process, and every call that needs it fails.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

namespace qelsim {

constexpr const char* kStateVariable = "QELSIM_STATE";
constexpr const char* kDefaultState = "/tmp/qelsim-state";

// The state folder as set, without copying it.
inline const char* StateFolderName() {
  const char* value = std::getenv(kStateVariable);
  return (value != nullptr && value[0] != '\0') ? value : kDefaultState;
}

// Why the folder cannot hold the state ("" when it can); a missing folder
// is made first.
inline std::string StateFolderProblem(const std::string& dir, bool isDefault) {
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0) {
    if (errno != ENOENT) return "cannot use the state folder " + dir + ": " + std::strerror(errno);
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

// Whether the state folder can be used, checked once for each folder a
// process names (`again`: anew, as when the folder was removed meanwhile).
inline bool StateFolderUsable(bool again = false) {
  static std::mutex mutex;
  static std::string checked;
  static bool usable = false;
  static std::set<std::string> reported;
  const char* name = StateFolderName();
  std::lock_guard<std::mutex> guard(mutex);
  if (!again && checked == name) return usable;
  const std::string problem = StateFolderProblem(name, std::strcmp(name, kDefaultState) == 0);
  checked = name;
  usable = problem.empty();
  if (!usable && reported.insert(name).second) std::fprintf(stderr, "qelsim: %s\n", problem.c_str());
  return usable;
}

}  // namespace qelsim
