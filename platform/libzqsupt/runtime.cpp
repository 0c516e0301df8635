// Threads, mutexes, counting semaphores, library loading, export context and
// reference ticks.
#include <dlfcn.h>
#include <sched.h>

#include <chrono>
#include <cstring>
#include <string>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "settings.h"
#include "zqsupt.h"

namespace {

// The count is read and changed only with m held, and cv wakes waiters after it has grown.
struct Semaphore {
  std::mutex m;
  std::condition_variable cv;
  int64_t count = 0;
};

struct Thread {
  std::thread t;
};

// Only its address is used, as a non-null context value.
int ExportToken;

}  // namespace

extern "C" {

// A stopped thread is joined: bodies end by watching for a stop request.
uintptr_t SMThreadStart(SMThreadFn fn, void* arg) {
  if (!fn) return 0;
  auto* th = new (std::nothrow) Thread;
  if (!th) return 0;
  // std::thread throws when the system can't start a thread. The exception is turned into a 0
  // handle here so that it does not leave a C function.
  try {
    th->t = std::thread([fn, arg] { fn(arg); });
  } catch (...) {
    delete th;
    return 0;
  }
  return reinterpret_cast<uintptr_t>(th);
}

void SMThreadStop(uintptr_t thread) {
  auto* th = reinterpret_cast<Thread*>(thread);
  if (!th) return;
  // This blocks until the body returns, so a thread must not stop itself. The handle is deleted
  // afterwards and must not be used again.
  if (th->t.joinable()) th->t.join();
  delete th;
}

void SMThreadYield(void) { sched_yield(); }

// A timed mutex, because SMMutexLock takes a time limit. It is not recursive: a thread must not
// lock it again while holding it, and the thread that locked it must unlock it.
void* SMMutexCreate(int32_t) { return new (std::nothrow) std::timed_mutex; }

int32_t SMMutexLock(void* mutex, int32_t msecs) {
  auto* m = static_cast<std::timed_mutex*>(mutex);
  if (!m) return SM_STATUS_FAILED;
  // A negative time waits without limit, while 0 makes a single attempt without waiting.
  if (msecs < 0) {
    m->lock();
    return SM_STATUS_SUCCESS;
  }
  return m->try_lock_for(std::chrono::milliseconds(msecs)) ? SM_STATUS_SUCCESS : SM_STATUS_FAILED;
}

int32_t SMMutexUnLock(void* mutex) {
  if (!mutex) return SM_STATUS_FAILED;
  static_cast<std::timed_mutex*>(mutex)->unlock();
  return SM_STATUS_SUCCESS;
}

void SMMutexDestroy(void* mutex) { delete static_cast<std::timed_mutex*>(mutex); }

void* SMSemaphoreCreate(int32_t initial, int32_t) {
  auto* s = new (std::nothrow) Semaphore;
  if (s) s->count = initial > 0 ? initial : 0;
  return s;
}

int32_t SMSemaphoreAcquireWait(void* sem, int32_t msecs) {
  auto* s = static_cast<Semaphore*>(sem);
  if (!s) return SM_STATUS_FAILED;
  std::unique_lock<std::mutex> lock(s->m);
  // The wait tests the count under the lock, so a release that came before the wait is not missed
  // and a spurious wakeup does not pass as a release.
  auto ready = [s] { return s->count > 0; };
  if (msecs < 0) {
    s->cv.wait(lock, ready);
  } else {
    // Microseconds keep short waits from vanishing when scaled: 5 ms at a scale of 10 becomes 500
    // microseconds, where whole milliseconds would give 0. TimeScale never returns 0, so the
    // division is defined.
    auto wait = std::chrono::microseconds(int64_t(msecs) * 1000 / zqsupt::TimeScale());
    if (!s->cv.wait_for(lock, wait, ready)) return SM_STATUS_FAILED;
  }
  // The lock is still held here, so two waiters can't both take the last unit.
  --s->count;
  return SM_STATUS_SUCCESS;
}

int32_t SMSemaphoreRelease(void* sem, int32_t count, int32_t) {
  auto* s = static_cast<Semaphore*>(sem);
  if (!s || count <= 0) return SM_STATUS_FAILED;
  {
    std::lock_guard<std::mutex> lock(s->m);
    s->count += count;
  }
  // One release may add several units, so all waiters are woken; each tests the count again, and
  // those that find it at 0 go back to waiting.
  s->cv.notify_all();
  return SM_STATUS_SUCCESS;
}

void SMSemaphoreDestroy(void* sem) { delete static_cast<Semaphore*>(sem); }

void* SMGetExportContext(void) { return &ExportToken; }
void SMSetExportContext(void** save, void* context) {
  if (save) *save = context;
}
void SMResetExportContext(void*) {}

// A bare name is looked for beside this library first (its own lib folder,
// which a sanitizer's dlopen wrapper would otherwise hide), then as usual.
void* SMLibLoad(const char* path) {
  if (!path) return nullptr;
  if (!std::strchr(path, '/')) {
    Dl_info self{};
    // dladdr on a function of this library yields the path the library was loaded from, whose
    // folder is then tried.
    if (dladdr(reinterpret_cast<void*>(&SMLibLoad), &self) && self.dli_fname) {
      std::string dir = self.dli_fname;
      size_t slash = dir.rfind('/');
      if (slash != std::string::npos) {
        std::string beside = dir.substr(0, slash + 1) + path;
        if (void* lib = dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL)) return lib;
      }
    }
  }
  return dlopen(path, RTLD_NOW | RTLD_LOCAL);
}
void* SMLibLinkToExportFN(void* lib, const char* name) { return lib && name ? dlsym(lib, name) : nullptr; }
void SMLibUnLinkFromExportFN(void*, const char*) {}
void SMLibUnLoad(void* lib) {
  if (lib) dlclose(lib);
}

int64_t SMRefTicksGet(void) {
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  // The steady clock does not jump when the system time is set. Scaling makes ticks coarser: at a
  // scale of 10 they advance in steps of 10. Only differences between ticks carry meaning.
  return std::chrono::duration_cast<std::chrono::milliseconds>(now).count() * zqsupt::TimeScale();
}

int32_t SMRefTicksDiffCheckTimer(int64_t start, int64_t now, int64_t timer, int64_t* diff) {
  int64_t d = now - start;
  if (diff) *diff = d;
  // The timer has run out once the difference reaches it, so 100 ticks against a timer of 100 give
  // 1. A negative timer never runs out.
  return timer >= 0 && d >= timer ? 1 : 0;
}

}  // extern "C"
