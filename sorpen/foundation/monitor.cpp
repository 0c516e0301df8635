/*
 * Implements a mutex and condition variable pair whose waits use the unique_lock inside the
 * caller's MonitorLock, releasing it while asleep and holding it again on return.
 */
#include "foundation/monitor.h"

#include <atomic>
#include <chrono>

namespace sorpen {

namespace {
// Each monitor gets the next number; the first one is 1.
std::atomic<uint32_t> NextMonitorId{1};
}  // namespace

Monitor::Monitor() : id_(NextMonitorId.fetch_add(1)), log_("Monitor") {}

// Can return without a notify, so the awaited condition needs a recheck after it.
void Monitor::wait(MonitorLock& lock) { condition_.wait(lock.lock_); }

bool Monitor::waitFor(MonitorLock& lock, uint32_t ms) {
  // True can also mean a spurious wake-up; it does not prove that notify was called.
  return condition_.wait_for(lock.lock_, std::chrono::milliseconds(ms)) == std::cv_status::no_timeout;
}

MonitorLock::MonitorLock(Monitor& monitor) : monitor_(&monitor), lock_(monitor.mutex_) {}

MonitorLock::MonitorLock(MonitorLock&& other) noexcept
    : monitor_(other.monitor_), lock_(std::move(other.lock_)) {}

MonitorLock::~MonitorLock() = default;

void MonitorLock::unlock() {
  if (lock_.owns_lock()) lock_.unlock();
}

}  // namespace sorpen
