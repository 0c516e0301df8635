// Operating-system services of kovadi: file test, tick, sleep, root check.
#pragma once

#include <cstdint>

// 1 when the file can be opened for reading, else 0.
int FileExists(const char* path);
// Millisecond tick derived from the system clock-tick count.
uint32_t SysGetTickMs();
// Milliseconds since an earlier tick (one less when the tick wrapped).
uint32_t SysElapsedMs(uint32_t earlier);
// Sleeps the given time; a signal only shortens it after ten resumptions.
void SysSleepMs(uint32_t ms);
// 1 when the effective user is root.
int SysIsRoot();

// Test seam: replaces the one sleep of kovadi (nullptr restores nanosleep).
using SysSleepHook = void (*)(uint32_t ms);
void SysSetSleepHook(SysSleepHook hook);
// Test seam: replaces the tick source (nullptr restores the clock-tick count).
using SysTickHook = uint32_t (*)();
void SysSetTickHook(SysTickHook hook);
