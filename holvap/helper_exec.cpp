/*
 * Runs a child program without a shell and waits for it to end, giving back one int. That is the
 * child's exit status, 127 when it was refused or not started, or 128 when it ended without
 * exiting, such as by a signal. RunProgram and RunLocalScript both go through Spawn; the second
 * first resolves the name and checks the file.
 */
#include "holvap/helper_exec.h"

#include <limits.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace holvap {
namespace {

constexpr int kNotStarted = 127;

int Spawn(const std::string& file, const std::vector<std::string>& argv, bool searchPath) {
  if (argv.empty()) return kNotStarted;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // Buffered text has to go out before the fork, or it would appear after the child's own output.
  fflush(stdout);
  fflush(stderr);
  pid_t pid = fork();
  if (pid < 0) return kNotStarted;
  if (pid == 0) {
    if (searchPath) {
      execvp(file.c_str(), args.data());
    } else {
      execv(file.c_str(), args.data());
    }
    // Reached only when exec failed; _exit skips the exit handlers copied from the parent.
    _exit(kNotStarted);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return kNotStarted;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return kNotStarted + 1;
}

}  // namespace

int RunProgram(const std::vector<std::string>& argv) {
  return argv.empty() ? kNotStarted : Spawn(argv[0], argv, true);
}

int RunLocalScript(const std::string& name, const std::vector<std::string>& args) {
  std::unique_ptr<char, decltype(&free)> resolved(realpath(name.c_str(), nullptr), &free);
  if (!resolved) return kNotStarted;
  struct stat st {};
  if (stat(resolved.get(), &st) != 0 || !S_ISREG(st.st_mode)) return kNotStarted;
  if (st.st_uid != 0 && st.st_uid != geteuid()) return kNotStarted;
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return kNotStarted;
  std::vector<std::string> argv{resolved.get()};
  argv.insert(argv.end(), args.begin(), args.end());
  return Spawn(resolved.get(), argv, false);
}

}  // namespace holvap
