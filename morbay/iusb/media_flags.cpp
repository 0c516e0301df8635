/*
 * Holds the shared flags and an eventfd, created on first use, through which a redirection thread
 * wakes the main thread; it is non-blocking, so draining it when empty returns at once.
 */
#include "iusb/media_flags.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace morbay {

MediaFlags g_mediaFlags;

int MainWakeFd() {
  static const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  return fd;
}

void WakeMain() {
  const uint64_t one = 1;
  [[maybe_unused]] ssize_t r = ::write(MainWakeFd(), &one, sizeof one);
}

void DrainMainWake() {
  uint64_t value;
  [[maybe_unused]] ssize_t r = ::read(MainWakeFd(), &value, sizeof value);
}

}  // namespace morbay
