// The one sleep of the program: every wait for time goes through here, so a
// test can speed it up with libfaketime.
#pragma once

#include <cstdint>

namespace sorpen {

void SleepMs(uint32_t ms);

}  // namespace sorpen
