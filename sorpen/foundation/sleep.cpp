#include "foundation/sleep.h"

#include <cerrno>
#include <ctime>

namespace sorpen {

void SleepMs(uint32_t ms) {
  timespec left{time_t(ms / 1000), long(ms % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace sorpen
