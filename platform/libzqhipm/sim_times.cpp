/*
 * Adds up how long the process spends in timed sections and appends one line with the totals to
 * the file named by QELSIM_TIMES as it ends. StateLock enters a section before it waits for the
 * lock, so waiting counts as well. Enter and leave must pair up on the same thread.
 */
#include "sim_times.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace qelsim {
namespace {

constexpr const char* kTimesVariable = "QELSIM_TIMES";

int64_t NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

bool Enabled() {
  // Settled at the first call; setting the variable later does not switch timing on.
  static const bool enabled = [] {
    const char* path = std::getenv(kTimesVariable);
    return path != nullptr && path[0] != '\0';
  }();
  return enabled;
}

std::atomic<uint64_t> g_sections{0};
std::atomic<uint64_t> g_ns{0};
// Kept per thread, so sections of different threads are timed separately and their times added.
thread_local int64_t t_entered = 0;
thread_local int t_depth = 0;

// Writes the process's line as it ends; plain system calls only, since
// thread-local state may already be gone then.
struct Report {
  ~Report() {
    if (!Enabled() || g_sections.load() == 0) return;
    const char* path = std::getenv(kTimesVariable);
    if (path == nullptr) return;
    int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    char line[96];
    int n = std::snprintf(line, sizeof line, "sections=%llu ns=%llu pid=%d\n",
                          static_cast<unsigned long long>(g_sections.load()),
                          static_cast<unsigned long long>(g_ns.load()), int(getpid()));
    if (n > 0 && write(fd, line, size_t(n)) < 0) {
      // Nothing to do: the figure is only for benchmarks.
    }
    close(fd);
  }
};
Report g_report;

}  // namespace

void SimTimesEnter() {
  if (Enabled() && t_depth++ == 0) t_entered = NowNs();
}

void SimTimesLeave() {
  // Only the outermost leave counts: with two nested enters, the first leave lowers the depth to 1
  // and returns.
  if (!Enabled() || t_depth == 0 || --t_depth > 0 || t_entered == 0) return;
  g_ns += uint64_t(NowNs() - t_entered);
  ++g_sections;
  t_entered = 0;
}

}  // namespace qelsim
