#include "legacy/os/oscommon_shell.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

extern char** environ;

namespace {

// Starts the program with the parent's environment (searched on PATH when
// path is null); the child exits with 127 when it cannot start. Without wait
// 0; with wait the raw wait status, -1 when waiting fails, 0 when interrupted.
int Spawn(const char* path, const char* const* argv, int wait) {
  // What was printed comes before what the program prints.
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (path)
      execve(path, const_cast<char* const*>(argv), environ);
    else
      execvp(argv[0], const_cast<char* const*>(argv));
    _exit(127);
  }
  if (!wait) return 0;
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return errno == EINTR ? 0 : -1;
  return status;
}

int RunShutdown(const char* mode) {
  const char* argv[] = {"shutdown", mode, "now", nullptr};
  return Spawn(nullptr, argv, 1) == 0 ? 0 : -1;
}

}  // namespace

int OSCommonRunShellCommand(const char* commandLine, int wait) {
  if (!commandLine) return -1;
  const char* argv[] = {"sh", "-c", commandLine, nullptr};
  return Spawn("/bin/sh", argv, wait);
}

int OSCommonReboot() { return RunShutdown("-r"); }
int OSCommonPowerOff() { return RunShutdown("-h"); }
