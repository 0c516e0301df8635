/*
 * Wraps nanosleep and the monotonic clock in milliseconds.
 */
#include "foundation/sleep.h"

#include <cerrno>
#include <ctime>

namespace sorpen {

void SleepMs(uint32_t ms) {
  timespec left{time_t(ms / 1000), long(ms % 1000) * 1000000L};
  // nanosleep writes the unslept time back to left, so a signal neither shortens nor restarts the
  // sleep.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

int64_t MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace sorpen
