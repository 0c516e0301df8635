// Starts wget for the web login: an argument vector, a fixed environment, no shell.
#include "weblogin/wget_runner.h"

#include <sys/wait.h>
#include <unistd.h>

#include "weblogin/login_signals.h"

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
  // A signal that ends the login ends the child too (weblogin/login_signals.h).
  const pid_t pid = ForkLoginChild();
  if (pid < 0) return -1;
  if (pid == 0) {
    ::execve(program.c_str(), argv.data(), const_cast<char* const*>(kEnvironment));
    ::_exit(127);
  }
  const int status = WaitLoginChild(pid);
  return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace morbay
