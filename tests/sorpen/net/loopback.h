// A one-connection TCP server on 127.0.0.1 for socket tests: the handler
// runs on its own thread with the accepted descriptor.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <poll.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <thread>

namespace sorpen_test {

// A loopback port the kernel gave out that refuses connections: bound, never
// listening, and held until the object goes, so no other program can take it.
class RefusingPort {
 public:
  RefusingPort() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&a), len) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      throw std::runtime_error("bind failed");
    port_ = ntohs(a.sin_port);
  }
  ~RefusingPort() { close(fd_); }
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

class LoopbackServer {
 public:
  explicit LoopbackServer(std::function<void(int)> handler) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&a), len) != 0 || listen(listener_, 4) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      throw std::runtime_error("listen failed");
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this, handler] {
      // A connection already pending when the server stops is still served.
      for (;;) {
        pollfd p{listener_, POLLIN, 0};
        if (poll(&p, 1, 100) == 1) {
          int fd = accept(listener_, nullptr, nullptr);
          if (fd >= 0) {
            handler(fd);
            close(fd);
          }
          return;
        }
        if (stop_) return;
      }
    });
  }
  ~LoopbackServer() {
    stop_ = true;
    thread_.join();
    close(listener_);
  }
  uint16_t port() const { return port_; }

 private:
  std::atomic<bool> stop_{false};
  int listener_ = -1;
  uint16_t port_ = 0;
  std::thread thread_;
};

// Reads exactly n bytes (fewer when the stream ends).
inline std::string ReadN(int fd, size_t n) {
  std::string out;
  char buf[4096];
  while (out.size() < n) {
    ssize_t r = recv(fd, buf, std::min(sizeof buf, n - out.size()), 0);
    if (r <= 0) break;
    out.append(buf, size_t(r));
  }
  return out;
}

}  // namespace sorpen_test
