// The one sleep and the one clock of the program: every wait for time goes
// through here, so a test can speed it up with libfaketime.
#pragma once

#include <cstdint>

namespace sorpen {

void SleepMs(uint32_t ms);
// Milliseconds of the monotonic clock, for deadlines.
int64_t MonotonicMs();

}  // namespace sorpen
