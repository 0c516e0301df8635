/*
 * Supplies mutexes reached through a pointer that may still be null, a sleep, a wrapping
 * millisecond clock and a frame checksum. Locking creates the mutex at its first use, and
 * destroying it resets the pointer, so a later lock creates a new one.
 */
#include "legacy/os/oscommon_sys.h"

#include <sys/time.h>

#include <new>

#include "legacy/os/oscommon_trace.h"
#include "base/sys.h"

void OSCommonMutexCreate(std::mutex** mutex) {
  if (!mutex) return;
  *mutex = new (std::nothrow) std::mutex;
  if (!*mutex) LEGACY_TRACE_ERROR(kTraceOsCommon, "Failed to allocate memory for mutex object\n");
}

void OSCommonMutexLock(std::mutex** mutex) {
  if (!mutex) return;
  if (!*mutex) OSCommonMutexCreate(mutex);
  if (*mutex) (*mutex)->lock();
}

void OSCommonMutexUnlock(std::mutex** mutex) {
  if (mutex && *mutex) (*mutex)->unlock();
}

void OSCommonMutexDestroy(std::mutex** mutex) {
  if (!mutex) return;
  delete *mutex;
  *mutex = nullptr;
}

void OSCommonSleep(uint32_t ms) { SysSleepMs(ms); }

uint32_t OSCommonTickFrom(int64_t seconds, int64_t microseconds) {
  // 2 s and 345678 us after the epoch give 2345. A time before the epoch wraps: one second earlier
  // gives 4294966296.
  const uint64_t ms = uint64_t(seconds - kOSCommonEpochSeconds) * 1000u + uint64_t(microseconds / 1000);
  return uint32_t(ms);
}

uint32_t OSCommonGetTickMs() {
  timeval now{};
  gettimeofday(&now, nullptr);
  return OSCommonTickFrom(now.tv_sec, now.tv_usec);
}

uint8_t OSCommonGetChecksum(const uint8_t* data, int length) {
  if (!data || length <= 0) {
    LEGACY_TRACE_ERROR(kTraceOsCommon, "OSCommonGetChecksum: Invalid parameters!\n");
    return 0;
  }
  uint8_t sum = 0;
  for (int i = 0; i < length; ++i) sum = uint8_t(sum + data[i]);
  // Bytes 0xF0 and 0x20 sum to 0x10 in eight bits, so the checksum is 0xF0.
  return uint8_t(0u - sum);
}
