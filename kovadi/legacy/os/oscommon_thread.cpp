#include "legacy/os/oscommon_thread.h"

#include "legacy/os/oscommon_sys.h"

OSCommonThread::~OSCommonThread() {
  // The derived part is gone here: a derived class stops its thread in its own destructor.
  Stop();
  if (started_) pthread_join(thread_, nullptr);
}

void* OSCommonThread::Main(void* self) {
  static_cast<OSCommonThread*>(self)->Run();
  return nullptr;
}

int OSCommonThread::Start() {
  running_ = 1;
  if (pthread_create(&thread_, nullptr, Main, this) != 0) {
    running_ = 0;
    return -1;
  }
  started_ = true;
  return 0;
}

int OSCommonThread::Stop() {
  running_ = 0;
  while (!done_) OSCommonSleep(100);
  return 0;
}
