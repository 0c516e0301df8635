/*
 * Keeps one TCP descriptor and puts a time limit on each transfer over it. Connect drops the old
 * connection before it opens the next. Reads wait against one fixed deadline, while a write is
 * limited by its number of attempts. A failed transfer leaves the descriptor open, so the caller
 * decides when to close.
 */
#include "legacy/sockets/csocket.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "net/ssl_socket.h"

uint32_t CSocketConnectWaitMs(uint32_t timeoutMs) {
  // 2500 becomes 2000 and 1999 becomes 1000, while 999 stays as it is.
  if (timeoutMs > 1000) return timeoutMs / 1000 * 1000;
  return timeoutMs;
}

CSocket::~CSocket() { CSocket::Close(); }

int CSocket::Connect(const char* host, int port, uint32_t timeoutMs) {
  if (!host || port <= 0 || port > 65535) return kCSocketFailed;
  CSocket::Close();
  PlainSocket* plain = SocketConnect(host, uint16_t(port), CSocketConnectWaitMs(timeoutMs));
  if (!plain) return kCSocketFailed;
  fd_ = plain->fd;
  // The descriptor now belongs to this object, so plain must not refer to it when it is deleted.
  plain->fd = -1;
  delete plain;
  port_ = port;
  return 0;
}

int CSocket::Read(void* buffer, size_t length, uint32_t timeoutMs) {
  if (fd_ < 0 || !buffer || length == 0) return kCSocketFailed;
  const int64_t deadline = SocketNowMs() + timeoutMs;
  for (;;) {
    int ready = SocketWaitFd(fd_, POLLIN, deadline);
    if (ready < 0) return kCSocketFailed;
    if (ready == 0) return kCSocketTimeout;
    // MSG_DONTWAIT keeps a false wake-up from blocking past the deadline; EAGAIN then leads back
    // to the wait.
    ssize_t n = recv(fd_, buffer, length, MSG_DONTWAIT);
    if (n >= 0) return int(n);
    if (errno != EINTR && errno != EAGAIN) return kCSocketFailed;
  }
}

int CSocket::ReadExact(void* buffer, size_t length, uint32_t timeoutMs) {
  if (fd_ < 0 || !buffer || length == 0) return kCSocketFailed;
  auto* out = static_cast<uint8_t*>(buffer);
  const int64_t deadline = SocketNowMs() + timeoutMs;
  size_t got = 0;
  while (got < length) {
    int64_t left = deadline - SocketNowMs();
    int n = Read(out + got, length - got, left > 0 ? uint32_t(left) : 0);
    // Bytes that already arrived stay in the buffer but are not counted: 4 of 10 and then a close
    // returns 0.
    if (n <= 0) return n;
    got += size_t(n);
  }
  return int(length);
}

int CSocket::Write(const void* buffer, size_t length) {
  if (fd_ < 0 || !buffer) return kCSocketFailed;
  const auto* in = static_cast<const uint8_t*>(buffer);
  size_t sent = 0;
  for (int attempt = 0; attempt < kCSocketWriteAttempts && sent < length; ++attempt) {
    // A wait that runs out is no failure; it just uses up one of the attempts.
    if (SocketWaitFd(fd_, POLLOUT, SocketNowMs() + 1000) < 0) return kCSocketFailed;
    // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE that would end the
    // process.
    ssize_t n = send(fd_, in + sent, length - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno != EINTR && errno != EAGAIN) return kCSocketFailed;
    if (n > 0) sent += size_t(n);
  }
  return sent == length ? int(length) : kCSocketTimeout;
}

int CSocket::Close() {
  if (fd_ != -1) close(fd_);
  fd_ = -1;
  return 0;
}
