// Control data of the run: start-up and end, stop requests, clean-ups and the
// signal thread. SIGINT and SIGTERM are blocked in every thread and taken by
// one thread through a signalfd, so the stop steps run in a normal context.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "cvcmd.h"

// Optional program hooks; neither program defines them.
extern "C" int32_t CUSTOM_MODULE_ATTACH() __attribute__((weak));
extern "C" void CUSTOM_MODULE_DETACH() __attribute__((weak));

namespace {

struct CleanupPair {
  CVCmdCleanupFn fn;
  void* arg;
};

struct CVCmdControlData {
  void* exitSem = nullptr;
  void* termSem = nullptr;
  std::vector<CleanupPair> cleanups;
  void* exportContext = nullptr;
  std::mutex lock;  // guards the clean-up list
  std::atomic<int32_t> waiterCount{1};
  std::atomic<int32_t> running{0};
  std::atomic<int32_t> terminating{0};
  std::atomic<int32_t> stopping{0};  // set while a stop request runs the clean-ups
  int signalFd = -1;
  int quitPipe[2] = {-1, -1};
  std::thread signalThread;
};

CVCmdControlData gCD;

// The stop request: clean-ups once, in order, then every waiter released.
// Only the signal thread calls it. `stopping` is set before the running flag
// clears, so a waiter that finds the flag clear still waits for the clean-ups.
void RequestStop() {
  if (!gCD.running) return;
  gCD.stopping = 1;
  if (!gCD.running.exchange(0)) {
    gCD.stopping = 0;
    return;
  }
  std::vector<CleanupPair> list;
  {
    std::lock_guard<std::mutex> g(gCD.lock);
    list = gCD.cleanups;
  }
  for (const auto& c : list) c.fn(c.arg);
  gCD.stopping = 0;
  SMSemaphoreRelease(gCD.exitSem, gCD.waiterCount.exchange(1), 0);
}

// A wait returns at once only when no stop is pending or under way.
bool Stopped() { return !gCD.running && !gCD.stopping; }

void CVCmdModSignalHandler() {
  while (true) {
    pollfd fds[2] = {{gCD.signalFd, POLLIN, 0}, {gCD.quitPipe[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents) return;
    signalfd_siginfo info{};
    if (::read(gCD.signalFd, &info, sizeof info) != ssize_t(sizeof info)) continue;
    void* save = nullptr;
    SMSetExportContext(&save, gCD.exportContext);
    RequestStop();
    SMResetExportContext(save);
    if (info.ssi_signo == SIGTERM) {
      // The end of the run hands over through the termination semaphore.
      gCD.terminating = 1;
      SMSemaphoreAcquireWait(gCD.termSem, -1);
      return;
    }
  }
}

void ReleaseControlData() {
  if (gCD.signalThread.joinable()) {
    SMSemaphoreRelease(gCD.termSem, 1, 0);
    char q = 'q';
    if (::write(gCD.quitPipe[1], &q, 1) != 1) {}
    gCD.signalThread.join();
  }
  for (int* fd : {&gCD.signalFd, &gCD.quitPipe[0], &gCD.quitPipe[1]}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
  SMSemaphoreDestroy(gCD.exitSem);
  SMSemaphoreDestroy(gCD.termSem);
  gCD.exitSem = gCD.termSem = nullptr;
  std::lock_guard<std::mutex> g(gCD.lock);
  gCD.cleanups.clear();
  gCD.waiterCount = 1;
  gCD.running = 0;
}

bool StartSignalThread() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return false;
  gCD.signalFd = ::signalfd(-1, &set, SFD_CLOEXEC);
  if (gCD.signalFd < 0 || ::pipe2(gCD.quitPipe, O_CLOEXEC) != 0) return false;
  try {
    gCD.signalThread = std::thread(CVCmdModSignalHandler);
  } catch (...) {
    return false;
  }
  return true;
}

bool CdtNameLess(const CVCmdCDTEntry& a, const CVCmdCDTEntry& b) { return std::strcmp(a.cmdName, b.cmdName) < 0; }

}  // namespace

int32_t CVCmdInit() {
  gCD.running = 0;
  gCD.terminating = 0;
  gCD.stopping = 0;
  gCD.waiterCount = 1;
  gCD.cleanups.clear();
  gCD.exportContext = SMGetExportContext();
  if (!StartSignalThread()) {
    ReleaseControlData();
    return CVCMD_STATUS_CANNOT_RUN;
  }
  int32_t count = 0;
  CVCmdCDTEntry* cdt = CVCmdGetCDT(&count);
  gCD.exitSem = SMSemaphoreCreate(0, 0);
  gCD.termSem = SMSemaphoreCreate(0, 0);
  if (!cdt || count < 0 || !gCD.exitSem || !gCD.termSem || (CUSTOM_MODULE_ATTACH && CUSTOM_MODULE_ATTACH() == 0)) {
    ReleaseControlData();
    return CVCMD_STATUS_CANNOT_RUN;
  }
  std::sort(cdt, cdt + count, CdtNameLess);
  gCD.running = 1;
  return CVCMD_STATUS_SUCCESS;
}

void CVCmdExit() {
  if (CUSTOM_MODULE_DETACH) CUSTOM_MODULE_DETACH();
  if (!gCD.terminating) {
    gCD.running = 0;
    SMSemaphoreRelease(gCD.exitSem, gCD.waiterCount.exchange(1), 0);
  }
  ReleaseControlData();
}

bool CVCmdStopRequested() { return gCD.running == 0; }

void CVCmdWaitForStop() {
  if (Stopped()) return;
  ++gCD.waiterCount;
  SMSemaphoreAcquireWait(gCD.exitSem, -1);
}

void CVCmdPause(int32_t msecs) {
  if (Stopped() || msecs <= 0) return;
  ++gCD.waiterCount;
  SMSemaphoreAcquireWait(gCD.exitSem, msecs);
}

int32_t CVCmdAddCleanup(CVCmdCleanupFn fn, void* arg) {
  if (!fn || !gCD.running) return CVCMD_STATUS_CANNOT_RUN;
  std::lock_guard<std::mutex> g(gCD.lock);
  try {
    gCD.cleanups.push_back({fn, arg});
  } catch (...) {
    return CVCMD_STATUS_NO_MEMORY;
  }
  return CVCMD_STATUS_SUCCESS;
}
