/*
 * Runs a virtual run() on a POSIX thread, with joinable_ deciding whether a start is refused and
 * whether a join has anything to wait for.
 */
#include "foundation/athread.h"

#include <cerrno>

namespace sorpen {

AThread::AThread() { pthread_attr_init(&attributes_); }

AThread::~AThread() {
  join();
  pthread_attr_destroy(&attributes_);
}

void* AThread::entryPoint(void* self) {
  static_cast<AThread*>(self)->run();
  return nullptr;
}

int AThread::start() {
  if (joinable_.load()) return EBUSY;
  stop_ = false;
  pthread_attr_setdetachstate(&attributes_, PTHREAD_CREATE_JOINABLE);
  int rc = pthread_create(&handle_, &attributes_, &AThread::entryPoint, this);
  if (rc == 0) {
    joinable_ = true;
    started_ = true;
  }
  return rc;
}

void AThread::stop() { stop_ = true; }

bool AThread::isCurrentThread() const {
  return joinable_.load() && pthread_equal(handle_, pthread_self());
}

void AThread::join() {
  if (!joinable_.load() || isCurrentThread()) return;
  // The exchange lets one of several concurrent callers through to pthread_join, since joining the
  // same thread twice is undefined; the others return without waiting.
  if (joinable_.exchange(false)) pthread_join(handle_, nullptr);
}

}  // namespace sorpen
