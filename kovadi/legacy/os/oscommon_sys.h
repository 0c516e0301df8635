// Operating-system services of the older stack: lazily created mutexes, the
// millisecond sleep and clock, and the one-byte frame checksum.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

void OSCommonMutexCreate(std::mutex** mutex);
void OSCommonMutexLock(std::mutex** mutex);
void OSCommonMutexUnlock(std::mutex** mutex);
void OSCommonMutexDestroy(std::mutex** mutex);

// Sleeps through kovadi's one sleep (a signal resumes it, at most 10 times).
void OSCommonSleep(uint32_t ms);

// Milliseconds since 2002-12-24 00:00:00 UTC, modulo 2^32.
uint32_t OSCommonGetTickMs();
constexpr int64_t kOSCommonEpochSeconds = 1040688000;
uint32_t OSCommonTickFrom(int64_t seconds, int64_t microseconds);

// Two's complement of the 8-bit sum, so bytes and checksum sum to 0.
uint8_t OSCommonGetChecksum(const uint8_t* data, int length);
