// Operating-system services.
#include "base/sys.h"

#include <fcntl.h>
#include <sys/times.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

namespace {
// Both hooks stay null in normal use. Setting one replaces the operating-system call completely,
// so with a tick hook neither times nor sysconf runs.
SysSleepHook g_sleepHook = nullptr;
SysTickHook g_tickHook = nullptr;
constexpr int kSleepResumptions = 10;
}  // namespace

int FileExists(const char* path) {
  if (path == nullptr) return 0;
  // Opened without waiting: a FIFO without a writer answers at once.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return 0;
  close(fd);
  return 1;
}

void SysSetTickHook(SysTickHook hook) { g_tickHook = hook; }

uint32_t SysGetTickMs() {
  if (g_tickHook != nullptr) return g_tickHook();
  struct tms unused;
  const uint64_t ticks = uint64_t(times(&unused));
  long perSecond = sysconf(_SC_CLK_TCK);
  if (perSecond <= 0) perSecond = 100;
  // The product is formed in 64 bits before the division, so no fraction is lost early: 12345
  // ticks at 100 per second give 123450 ms. The cast keeps the low 32 bits, so the tick wraps
  // after about 49.7 days.
  return uint32_t(ticks * 1000u / uint64_t(perSecond));
}

uint32_t SysElapsedMs(uint32_t earlier) {
  const uint32_t now = SysGetTickMs();
  if (now < earlier) return now - earlier - 1u;
  return now - earlier;
}

void SysSetSleepHook(SysSleepHook hook) { g_sleepHook = hook; }

void SysSleepMs(uint32_t ms) {
  if (g_sleepHook != nullptr) {
    g_sleepHook(ms);
    return;
  }
  struct timespec want;
  want.tv_sec = time_t(ms / 1000u);
  want.tv_nsec = long(ms % 1000u) * 1000000L;
  struct timespec left {};
  for (int attempt = 0; attempt <= kSleepResumptions; ++attempt) {
    if (nanosleep(&want, &left) == 0 || errno != EINTR) return;
    // An interrupted nanosleep stores the unslept time in left. Without this copy, each signal
    // would start the full wait again.
    want = left;
  }
}

int SysIsRoot() { return geteuid() == 0 ? 1 : 0; }
