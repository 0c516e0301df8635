// Monitor: a mutex with a condition variable; MonitorLock: its scoped lock.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "foundation/component_log.h"

namespace sorpen {

class Monitor;

class MonitorLock {
 public:
  explicit MonitorLock(Monitor& monitor);
  MonitorLock(MonitorLock&& other) noexcept;
  MonitorLock(const MonitorLock&) = delete;
  MonitorLock& operator=(const MonitorLock&) = delete;
  MonitorLock& operator=(MonitorLock&&) = delete;
  virtual ~MonitorLock();

  // Releases early; the destruction then does nothing.
  void unlock();
  bool isReleased() const { return !lock_.owns_lock(); }

 private:
  friend class Monitor;
  Monitor* monitor_;
  std::unique_lock<std::mutex> lock_;
};

class Monitor {
 public:
  Monitor();
  Monitor(const Monitor&) = delete;
  Monitor& operator=(const Monitor&) = delete;
  virtual ~Monitor() = default;

  [[nodiscard]] MonitorLock lock() { return MonitorLock(*this); }
  // Waits on the condition; the caller's lock must hold the mutex.
  void wait(MonitorLock& lock);
  // As wait, but gives up after ms milliseconds; false on time-out.
  bool waitFor(MonitorLock& lock, uint32_t ms);
  void notify() { condition_.notify_one(); }
  void notifyAll() { condition_.notify_all(); }

  uint32_t id() const { return id_; }
  AComponentLog& log() { return log_; }

 private:
  friend class MonitorLock;
  std::mutex mutex_;
  std::condition_variable condition_;
  uint32_t id_;
  AComponentLog log_;
};

}  // namespace sorpen
