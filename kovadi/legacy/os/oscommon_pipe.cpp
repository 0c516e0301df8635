/*
 * Carries bytes over a Unix-domain stream socket with deadlines on both directions. Create builds
 * the socket path from the service name and connects; Read and Write then loop over poll until the
 * full length has moved, time runs out or the socket fails. They need an open descriptor and
 * return -3 without one. The object owns that descriptor until Close or its destructor releases
 * it.
 */
#include "legacy/os/oscommon_pipe.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "legacy/os/oscommon_sys.h"
#include "legacy/os/oscommon_trace.h"

bool OSCommonPipePath(const char* name, char* out, size_t size) {
  int n = std::snprintf(out, size, "%s/.%s", kOSCommonPipeDirectory, name);
  // snprintf returns the length it wanted, so a path that was cut short is reported as failure.
  return n >= 0 && size_t(n) < size;
}

OSCommonPipe::~OSCommonPipe() { OSCommonPipe::Close(); }

int OSCommonPipe::Create(const char* name) {
  if (!name || std::strlen(name) >= kOSCommonPipeNameMax) return -3;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (!OSCommonPipePath(name, addr.sun_path, sizeof addr.sun_path)) return -3;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    LEGACY_TRACE_ERROR(kTraceOsCommon, "%s: Unable to create socket\n", "OSCommonPipe::Create");
    return -1;
  }
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    LEGACY_TRACE_ERROR(kTraceOsCommon, "Failed to connect to server\n");
    close(fd);
    return -1;
  }
  fd_ = fd;
  return 0;
}

int OSCommonPipe::Close() {
  if (fd_ >= 0) close(fd_);
  // Lets the destructor run after an explicit Close without closing the descriptor number twice.
  fd_ = -1;
  return -1;
}

int OSCommonPipe::Read(void* buffer, size_t length, uint32_t timeoutMs) {
  if (fd_ < 0 || !buffer || length == 0) {
    LEGACY_TRACE_ERROR(kTraceOsCommon,
                       "Invalid parameters passed into Read!, fd = %d, pBuff = 0x%08lx, length = %d, timeout = %d\n",
                       fd_, static_cast<unsigned long>(reinterpret_cast<uintptr_t>(buffer)), int(length),
                       int(timeoutMs));
    return -3;
  }
  auto* out = static_cast<uint8_t*>(buffer);
  size_t got = 0;
  int emptyWakeups = 0;
  const uint32_t start = OSCommonGetTickMs();
  while (got < length) {
    // Unsigned subtraction survives a wrap of the tick counter: from 0xFFFFFF00 to 0x100 gives 512
    // ms.
    const uint32_t elapsed = OSCommonGetTickMs() - start;
    // A timeout of 0 returns here before any data is looked at.
    if (elapsed >= timeoutMs) return -2;
    pollfd p{fd_, POLLIN, 0};
    int ready = poll(&p, 1, int(timeoutMs - elapsed));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (ready == 0) continue;  // the next turn sees the time-out
    ssize_t n = recv(fd_, out + got, length - got, 0);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return -1;
    }
    if (n == 0) {
      // The peer closed: part of a message is a failure, nothing at all ends
      // the read after the empty wake-ups.
      if (got > 0) return -1;
      // A closed peer keeps poll ready at once, so this count ends the loop well before a long
      // timeout would.
      if (++emptyWakeups >= kOSCommonPipeEmptyWakeups) return 0;
      continue;
    }
    got += size_t(n);
  }
  return int(got);
}

int OSCommonPipe::Write(const void* buffer, size_t length) {
  if (fd_ < 0 || !buffer || length == 0) {
    LEGACY_TRACE_ERROR(kTraceOsCommon, "Invalid parameters passed into Write!, fd = %d, pBuff = 0x%08lx, length = %d\n",
                       fd_, static_cast<unsigned long>(reinterpret_cast<uintptr_t>(buffer)), int(length));
    return -3;
  }
  auto* in = static_cast<const uint8_t*>(buffer);
  size_t sent = 0;
  const uint32_t start = OSCommonGetTickMs();
  while (sent < length) {
    const uint32_t elapsed = OSCommonGetTickMs() - start;
    if (elapsed >= kOSCommonPipeWriteTimeoutMs) return -2;
    pollfd p{fd_, POLLOUT, 0};
    int ready = poll(&p, 1, int(kOSCommonPipeWriteTimeoutMs - elapsed));
    if (ready < 0 && errno != EINTR) return -1;
    // Covers both an expired poll and an interrupted one; the next turn checks the deadline again.
    if (ready <= 0) continue;
    // MSG_NOSIGNAL turns a vanished peer into an error code instead of SIGPIPE, and MSG_DONTWAIT
    // keeps a full socket buffer from blocking past the deadline.
    ssize_t n = send(fd_, in + sent, length - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return -1;
    }
    sent += size_t(n);
  }
  return int(length);
}
