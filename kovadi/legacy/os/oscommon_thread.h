// Thread base class of the older stack: Run is supplied by a derived class.
#pragma once

#include <pthread.h>

class OSCommonThread {
 public:
  OSCommonThread() = default;
  OSCommonThread(const OSCommonThread&) = delete;
  OSCommonThread& operator=(const OSCommonThread&) = delete;
  virtual ~OSCommonThread();
  virtual void Run() = 0;
  virtual int Start();
  virtual int Stop();

 protected:
  volatile int running_ = 0;
  volatile int done_ = 1;

 private:
  static void* Main(void* self);
  pthread_t thread_{};
  bool started_ = false;
};
