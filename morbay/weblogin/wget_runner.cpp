#include "weblogin/wget_runner.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace morbay {
namespace {

constexpr const char* kSearchPath[] = {"/sbin", "/usr/sbin", "/bin", "/usr/bin"};
constexpr const char* kEnvironment[] = {"PATH=/sbin:/usr/sbin:/bin:/usr/bin", "IFS= \t\n", nullptr};

std::string FindWget() {
  for (const char* dir : kSearchPath) {
    std::string path = std::string(dir) + "/wget";
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return {};
}

}  // namespace

std::vector<std::string> WgetCommonOptions() {
  return {"--read-timeout=120", "--tries=2", "-q", "--no-verbose"};
}

int RunWget(const std::vector<std::string>& arguments) {
  const std::string program = FindWget();
  if (program.empty()) return -1;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>("wget"));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    ::execve(program.c_str(), argv.data(), const_cast<char* const*>(kEnvironment));
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace morbay
