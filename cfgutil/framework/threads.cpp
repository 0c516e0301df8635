// Worker threads and iteration for command bodies.
#include <climits>

#include "cvcmd.h"

namespace {

// Runs on the worker thread and drops the result of body. It lowers running first and releases the
// semaphore after, so a waiter woken by the release finds the new count.
int32_t CVCmdNThreadRunner(void* arg) {
  auto* e = static_cast<CVCmdNThreadEntry*>(arg);
  e->body(e->arg, e->index, e->count);
  CVCmdNThreadControl* ntc = e->pControl;
  // Blocks until CVCmdStartThreads lets go of the mutex, by which time the exit semaphore is
  // stored; a body that returns at once would otherwise read a null.
  SMMutexLock(ntc->mutex, -1);
  --ntc->running;
  void* evt = ntc->pThreadCtrlExitEvt;
  SMMutexUnLock(ntc->mutex);
  SMSemaphoreRelease(evt, 1, 0);
  return 0;
}

constexpr const char* kLimitsMsg = "Parameter %s exceeds limits min: %d max: %d\n";

// The s32 parameter, or def when absent or invalid.
int32_t S32Param(int32_t count, char** params, const char* name, int32_t def) {
  int32_t v = 0;
  return CVCmdGetParam(count, params, name, CVCMD_TYPE_S32, &v) == 0 ? v : def;
}

}  // namespace

// Returns a control block that the caller must hand to CVCmdStopThreads, or null with the reason
// in status. A thread that fails to start is reported and left out of running, but the call still
// succeeds and the other threads still see the full count.
CVCmdNThreadControl* CVCmdStartThreads(CVCmdContext* ctx, CVCmdBodyFn body, void* arg, int32_t* status,
                                       int32_t count) {
  int32_t dummy;
  if (!status) status = &dummy;
  if (!body || count < 0) {
    *status = CVCMD_STATUS_CANNOT_RUN;
    return nullptr;
  }
  auto* ntc = static_cast<CVCmdNThreadControl*>(SMAllocMem(sizeof(CVCmdNThreadControl)));
  auto* entries = static_cast<CVCmdNThreadEntry*>(SMAllocMem(uint32_t(sizeof(CVCmdNThreadEntry) * size_t(count))));
  if (!ntc || !entries) {
    SMFreeMem(ntc);
    SMFreeMem(entries);
    *status = CVCMD_STATUS_NO_MEMORY;
    return nullptr;
  }
  *ntc = CVCmdNThreadControl{ctx, SMMutexCreate(0), nullptr, 0, count, entries};
  if (!ntc->mutex) {
    SMFreeMem(entries);
    SMFreeMem(ntc);
    *status = CVCMD_STATUS_CANNOT_RUN;
    return nullptr;
  }
  SMMutexLock(ntc->mutex, -1);
  for (int32_t i = 0; i < count; ++i) {
    // Filled before the start, because the runner reads body, arg and index from it.
    entries[i] = CVCmdNThreadEntry{ntc, body, arg, 0, i, count};
    entries[i].thread = SMThreadStart(CVCmdNThreadRunner, &entries[i]);
    if (entries[i].thread) ++ntc->running;
    else CVCmdPrintErrorf(ctx, "Failed to create thread index: %d\n", i);
  }
  ntc->pThreadCtrlExitEvt = SMSemaphoreCreate(0, 0);
  SMMutexUnLock(ntc->mutex);
  if (!ntc->pThreadCtrlExitEvt) {
    CVCmdPrintErrorf(ctx, "SMSemaphoreCreate failed on pNTC->pThreadCtrlExitEvt\n");
    CVCmdStopThreads(ntc);
    *status = CVCMD_STATUS_CANNOT_RUN;
    return nullptr;
  }
  *status = CVCMD_STATUS_SUCCESS;
  return ntc;
}

CVCmdNThreadControl* CVCmdStartThreadsByParam(CVCmdContext* ctx, int32_t paramCount, char** params,
                                              CVCmdBodyFn body, void* arg, int32_t* status, int32_t min,
                                              int32_t max, int32_t def) {
  int32_t dummy;
  if (!status) status = &dummy;
  if (!ctx || !body) {
    *status = CVCMD_STATUS_CANNOT_RUN;
    return nullptr;
  }
  int32_t count = S32Param(paramCount, params, "numthreads", def);
  // A negative value asks for max threads: with min 1 and max 8, -1 becomes 8 while 9 is refused.
  // A max of 0 or less sets no upper limit.
  if (count < 0) count = max;
  if (count < min || (max > 0 && count > max)) {
    CVCmdPrintErrorf(ctx, kLimitsMsg, "numthreads", min, max);
    *status = CVCMD_STATUS_INVALID;
    return nullptr;
  }
  return CVCmdStartThreads(ctx, body, arg, status, count);
}

// Returns once running is 0, or when the semaphore wait gives a nonzero result and a stop was
// requested. Without a stop request it goes round again. Nothing is freed here.
void CVCmdWaitThreads(CVCmdNThreadControl* ntc, int32_t msecs) {
  if (!ntc) return;
  while (true) {
    SMMutexLock(ntc->mutex, -1);
    int32_t running = ntc->running;
    SMMutexUnLock(ntc->mutex);
    if (running == 0) return;
    if (SMSemaphoreAcquireWait(ntc->pThreadCtrlExitEvt, msecs) != 0 && CVCmdStopRequested()) return;
    SMThreadYield();
  }
}

// Waits for the threads before destroying what they use, then frees ntc itself, so the pointer
// must not be used again.
void CVCmdStopThreads(CVCmdNThreadControl* ntc) {
  if (!ntc) return;
  // Joined outside the mutex: a finishing thread takes it once more.
  for (int32_t i = 0; i < ntc->threadCount; ++i) {
    if (ntc->entries[i].thread) SMThreadStop(ntc->entries[i].thread);
    ntc->entries[i] = CVCmdNThreadEntry{};
  }
  SMMutexLock(ntc->mutex, -1);
  ntc->running = ntc->threadCount = 0;
  SMSemaphoreDestroy(ntc->pThreadCtrlExitEvt);
  ntc->pThreadCtrlExitEvt = nullptr;
  SMMutexUnLock(ntc->mutex);
  SMMutexDestroy(ntc->mutex);
  SMFreeMem(ntc->entries);
  SMFreeMem(ntc);
}

// Calls body with index 0, 1, 2 for a count of 3. A negative count runs until a stop request or a
// result other than success, which is then returned; a stop request alone leaves the last result,
// success.
int32_t CVCmdIterate(CVCmdContext*, CVCmdBodyFn body, void* arg, int32_t* status, int32_t count, int32_t pauseMsecs) {
  int32_t result = CVCMD_STATUS_SUCCESS;
  if (!body) {
    result = CVCMD_STATUS_INVALID;
  } else {
    for (int32_t index = 0;;) {
      if (CVCmdStopRequested() || (count >= 0 && index >= count)) break;
      result = body(arg, index, count < 0 ? INT32_MAX : count);
      if (result != CVCMD_STATUS_SUCCESS) break;
      SMThreadYield();
      CVCmdPause(pauseMsecs);
      // Wraps to 0 early enough that index stays below the INT32_MAX that body is given in an
      // endless run.
      index = index == INT32_MAX - 1 ? 0 : index + 1;
    }
  }
  if (status) *status = result;
  return result;
}

int32_t CVCmdIterateByParam(CVCmdContext* ctx, int32_t paramCount, char** params, CVCmdBodyFn body, void* arg,
                            int32_t* status, int32_t min, int32_t max, int32_t def) {
  int32_t dummy;
  if (!status) status = &dummy;
  if (!ctx || !body) return *status = CVCMD_STATUS_INVALID;
  int32_t count = S32Param(paramCount, params, "numiterate", def);
  // Negative counts mean endless and skip the limits: with min 1 and max 10, -1 runs on while 0
  // and 11 are refused.
  if (count >= 0 && (count < min || (max > 0 && count > max))) {
    CVCmdPrintErrorf(ctx, kLimitsMsg, "numiterate", min, max);
    return *status = CVCMD_STATUS_INVALID;
  }
  return CVCmdIterate(ctx, body, arg, status, count, S32Param(paramCount, params, "pausemsecs", 0));
}
