// The web login's signal handler, its folder's paths and its child.
#include "weblogin/login_signals.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace morbay {
namespace {

constexpr int kStops[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr size_t kStopCount = sizeof kStops / sizeof kStops[0];
constexpr size_t kMaxFiles = 12;
constexpr size_t kMaxPath = 96;

struct sigaction g_previous[kStopCount];
struct sigaction g_ours;
volatile sig_atomic_t g_installed[kStopCount] = {};
volatile sig_atomic_t g_child = 0;
volatile sig_atomic_t g_fileCount = 0;  // 0: no folder to remove
char g_folder[kMaxPath];
char g_files[kMaxFiles][kMaxPath];

sigset_t StopSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kStops) sigaddset(&set, s);
  return set;
}

size_t IndexOf(int number) {
  for (size_t i = 0; i < kStopCount; ++i)
    if (kStops[i] == number) return i;
  return kStopCount;
}

void EndLogin(int number) {
  const int saved = errno;
  const pid_t child = g_child;
  if (child > 0) {
    // Nothing the child still does is wanted: it must not write there again.
    kill(child, SIGKILL);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    g_child = 0;
  }
  const sig_atomic_t files = g_fileCount;
  g_fileCount = 0;
  if (files > 0) {
    for (sig_atomic_t i = 0; i < files; ++i) unlink(g_files[i]);
    rmdir(g_folder);
  }
  // The action of before the login, now.
  const size_t index = IndexOf(number);
  if (index < kStopCount) {
    sigaction(number, &g_previous[index], nullptr);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, number);
    sigprocmask(SIG_UNBLOCK, &one, nullptr);
    raise(number);
    // An action of the caller's that let the run go on: the guard again.
    sigaction(number, &g_ours, nullptr);
  }
  errno = saved;
}

}  // namespace

LoginSignals::LoginSignals() {
  g_ours = {};
  g_ours.sa_handler = EndLogin;
  g_ours.sa_mask = StopSet();
  g_ours.sa_flags = 0;
  for (size_t i = 0; i < kStopCount; ++i) {
    if (sigaction(kStops[i], nullptr, &g_previous[i]) != 0) continue;
    // A signal ignored from the start stays ignored.
    if (!(g_previous[i].sa_flags & SA_SIGINFO) && g_previous[i].sa_handler == SIG_IGN) continue;
    if (sigaction(kStops[i], &g_ours, nullptr) == 0) g_installed[i] = 1;
  }
}

LoginSignals::~LoginSignals() {
  for (size_t i = 0; i < kStopCount; ++i) {
    if (!g_installed[i]) continue;
    sigaction(kStops[i], &g_previous[i], nullptr);
    g_installed[i] = 0;
  }
}

void RememberLoginFolder(const std::string& folder, const char* const* files, size_t count) {
  g_fileCount = 0;
  if (folder.size() + 1 >= kMaxPath) return;
  std::memcpy(g_folder, folder.c_str(), folder.size() + 1);
  size_t kept = 0;
  for (size_t i = 0; i < count && kept < kMaxFiles; ++i) {
    const std::string path = folder + "/" + files[i];
    if (path.size() + 1 >= kMaxPath) continue;
    std::memcpy(g_files[kept++], path.c_str(), path.size() + 1);
  }
  // The handler reads the paths only once they are whole.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_fileCount = sig_atomic_t(kept);
}

void ForgetLoginFolder() { g_fileCount = 0; }

pid_t ForkLoginChild() {
  const sigset_t stops = StopSet();
  sigset_t old;
  pthread_sigmask(SIG_BLOCK, &stops, &old);
  const pid_t pid = fork();
  if (pid == 0) {
    for (size_t i = 0; i < kStopCount; ++i)
      if (g_installed[i]) sigaction(kStops[i], &g_previous[i], nullptr);
    g_child = 0;
    g_fileCount = 0;
  } else if (pid > 0) {
    g_child = pid;
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return pid;
}

int WaitLoginChild(pid_t pid) {
  // Waited for without reaping it, so that its number is not taken by
  // another process while a signal may still end it.
  siginfo_t info;
  while (waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT) != 0) {
    if (errno != EINTR) return -1;
  }
  const sigset_t stops = StopSet();
  sigset_t old;
  pthread_sigmask(SIG_BLOCK, &stops, &old);
  int status = 0;
  pid_t reaped;
  while ((reaped = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  if (g_child == pid) g_child = 0;
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return reaped == pid ? status : -1;
}

}  // namespace morbay
