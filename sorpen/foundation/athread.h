// AThread: a joinable POSIX thread around a run() of the derived class, with
// a stop flag that run() polls.
#pragma once

#include <pthread.h>

#include <atomic>

namespace sorpen {

class AThread {
 public:
  AThread();
  AThread(const AThread&) = delete;
  AThread& operator=(const AThread&) = delete;
  // Owners join before destruction; a thread still running is joined here.
  virtual ~AThread();

  // Creates the thread; returns the platform's result (0 on success). A
  // thread that was started and joined may be started again.
  virtual int start();
  virtual void run() = 0;
  // Sets the stop flag only; it neither signals nor waits.
  virtual void stop();

  // Waits for the thread when it was started; a thread never waits for
  // itself, and a second join returns at once.
  void join();
  bool isStarted() const { return started_.load(); }
  bool isStopRequested() const { return stop_.load(); }
  // True when called on this object's own thread.
  bool isCurrentThread() const;

 protected:
  std::atomic<bool> stop_{false};

 private:
  static void* entryPoint(void* self);

  pthread_t handle_{};
  pthread_attr_t attributes_{};
  std::atomic<bool> started_{false};
  std::atomic<bool> joinable_{false};
};

}  // namespace sorpen
