/*
 * Opens the TCP connection to the media service and wraps it as a byte stream, either raw or
 * through OpenSSL. ConnectTcp is the common first step: ConnectTlsStream calls it itself, while
 * MakePlainStream takes a descriptor that is already connected. Both streams loop until the
 * requested byte count has moved, and both own their socket. Reads are bounded by a poll before
 * the receive call, writes by the send timeout that ConnectTcp leaves on the socket. Shutdown acts
 * on the socket alone, which makes a read waiting in poll return.
 */
#include "iusb/media_stream.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "readers/file_handle.h"

namespace morbay {
namespace {

constexpr int kConnectTimeoutMs = 15000;
constexpr int kSendTimeoutSeconds = 30;

// Poll also reports a hang-up or a socket error as a positive result, so true means only that a
// receive call will not wait; that call then finds the end or the error. A negative timeout waits
// without limit.
bool WaitReadable(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  for (;;) {
    int r = ::poll(&p, 1, timeoutMs);
    if (r > 0) return true;
    if (r == 0) return false;
    if (errno != EINTR) return false;
  }
}

// A connect that gives up after a deadline instead of the system's minutes.
bool ConnectWithDeadline(int fd, const sockaddr* address, socklen_t length) {
  const int flags = ::fcntl(fd, F_GETFL);
  ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  // On a non-blocking socket connect normally returns at once with EINPROGRESS, and the wait moves
  // to the poll below.
  int r = ::connect(fd, address, length);
  if (r != 0 && errno == EINPROGRESS) {
    pollfd p{fd, POLLOUT, 0};
    // Stays ETIMEDOUT if the poll does not report the socket, so the caller prints a meaningful
    // errno.
    int error = ETIMEDOUT;
    // A socket turns writable when the connect ends, whether it worked or not; SO_ERROR tells
    // which.
    if (::poll(&p, 1, kConnectTimeoutMs) == 1) {
      socklen_t len = sizeof error;
      ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len);
    }
    errno = error;
    r = error == 0 ? 0 : -1;
  }
  ::fcntl(fd, F_SETFL, flags);
  return r == 0;
}

// Takes over the descriptor and closes it when the stream is destroyed.
class PlainStream : public MediaStream {
 public:
  explicit PlainStream(int fd) : fd_(fd) {}
  // The timeout applies to each wait, not to the whole read: 8 bytes that arrive as 5 and then 3
  // may take up to two timeouts. After a false result the caller cannot tell how many bytes were
  // already consumed, so the stream position is lost.
  bool ReadExact(uint8_t* buffer, size_t length, int timeoutMs) override {
    size_t done = 0;
    while (done < length) {
      if (!WaitReadable(fd_.get(), timeoutMs)) return false;
      ssize_t got = ::recv(fd_.get(), buffer + done, length - done, 0);
      if (got < 0 && errno == EINTR) continue;
      // Zero means that the peer closed its side; with bytes still owed, that is a failure too.
      if (got <= 0) return false;
      done += size_t(got);
    }
    return true;
  }
  bool WriteAll(const uint8_t* buffer, size_t length) override {
    size_t done = 0;
    while (done < length) {
      // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a
      // SIGPIPE, which would by default end the process.
      ssize_t put = ::send(fd_.get(), buffer + done, length - done, MSG_NOSIGNAL);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return false;
      done += size_t(put);
    }
    return true;
  }
  void Shutdown() override { ::shutdown(fd_.get(), SHUT_RDWR); }

 private:
  FileHandle fd_;
};

// Sets O_NONBLOCK on a descriptor for its lifetime.
class NonBlocking {
 public:
  explicit NonBlocking(int fd) : fd_(fd), flags_(::fcntl(fd, F_GETFL)) {
    if (flags_ >= 0) ::fcntl(fd_, F_SETFL, flags_ | O_NONBLOCK);
  }
  ~NonBlocking() {
    if (flags_ >= 0) ::fcntl(fd_, F_SETFL, flags_);
  }
  NonBlocking(const NonBlocking&) = delete;
  NonBlocking& operator=(const NonBlocking&) = delete;

 private:
  int fd_;
  int flags_;
};

struct SslCtxFree {
  void operator()(SSL_CTX* c) const { SSL_CTX_free(c); }
};
struct SslFree {
  void operator()(SSL* s) const { SSL_free(s); }
};

// Members are destroyed in reverse order: the socket is closed, then the SSL object is freed, then
// its context. SSL_set_fd does not pass ownership to the SSL object, so fd_ is the one that closes
// the socket.
class TlsStream : public MediaStream {
 public:
  TlsStream(std::unique_ptr<SSL_CTX, SslCtxFree> ctx, std::unique_ptr<SSL, SslFree> ssl, FileHandle fd)
      : ctx_(std::move(ctx)), ssl_(std::move(ssl)), fd_(std::move(fd)) {}
  bool ReadExact(uint8_t* buffer, size_t length, int timeoutMs) override {
    // Non-blocking while reading, so a record that arrives only in part
    // sends the read back to the deadline instead of blocking in SSL_read.
    NonBlocking nonBlocking(fd_.get());
    size_t done = 0;
    while (done < length) {
      // OpenSSL may hold decrypted bytes that poll cannot see. If a 100-byte record is read as 32
      // and then 68 bytes, the 68 are pending in memory, and polling first would wait for data
      // that has already come.
      if (SSL_pending(ssl_.get()) == 0 && !WaitReadable(fd_.get(), timeoutMs)) return false;
      size_t got = 0;
      int r = SSL_read_ex(ssl_.get(), buffer + done, length - done, &got);
      if (r <= 0) {
        int e = SSL_get_error(ssl_.get(), r);
        // The record is not complete yet; going round again puts the wait, with its timeout, back
        // in poll.
        if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) continue;
        return false;
      }
      done += got;
    }
    return true;
  }
  bool WriteAll(const uint8_t* buffer, size_t length) override {
    size_t done = 0;
    while (done < length) {
      size_t put = 0;
      // Partial writes are not enabled, so a success means that the whole remaining buffer was
      // accepted and the loop normally runs once.
      if (SSL_write_ex(ssl_.get(), buffer + done, length - done, &put) <= 0) return false;
      done += put;
    }
    return true;
  }
  // Only the socket is shut down here: the SSL object belongs to the
  // thread that reads, and is freed after it has ended.
  void Shutdown() override { ::shutdown(fd_.get(), SHUT_RDWR); }

 private:
  std::unique_ptr<SSL_CTX, SslCtxFree> ctx_;
  std::unique_ptr<SSL, SslFree> ssl_;
  FileHandle fd_;
};

}  // namespace

// Each address gets its own connect deadline, so a name with several dead addresses can take a
// multiple of it. The descriptor returned is in blocking mode and belongs to the caller.
int ConnectTcp(const std::string& address, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // The port is already a number, so no service name has to be looked up.
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* results = nullptr;
  const std::string service = std::to_string(port);
  if (int r = ::getaddrinfo(address.c_str(), service.c_str(), &hints, &results); r != 0) {
    std::printf("Couldn't resolve server name %s: %s\n", address.c_str(), gai_strerror(r));
    return -1;
  }
  int connected = -1;
  for (addrinfo* ai = results; ai && connected < 0; ai = ai->ai_next) {
    int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) {
      std::printf("Server socket failure %d\n", errno);
      continue;
    }
    if (!ConnectWithDeadline(fd, ai->ai_addr, ai->ai_addrlen)) {
      std::printf("Client connect failure %d\n", errno);
      ::close(fd);
      continue;
    }
    connected = fd;
  }
  if (!results) std::printf("No addresses to bind to.\n");
  ::freeaddrinfo(results);
  if (connected >= 0) {
    // Bounds each blocking send, so a peer that stops reading makes WriteAll fail instead of
    // hanging it.
    timeval tv{kSendTimeoutSeconds, 0};
    ::setsockopt(connected, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    // Turns off Nagle's algorithm, so a small reply is not held back until earlier data is
    // acknowledged.
    int one = 1;
    ::setsockopt(connected, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  std::fflush(stdout);
  return connected;
}

std::unique_ptr<MediaStream> MakePlainStream(int fd) { return std::make_unique<PlainStream>(fd); }

// Each early return frees what was built so far, because the context, the socket and the SSL
// object all have owners from the moment they exist.
std::unique_ptr<MediaStream> ConnectTlsStream(const std::string& address, int port, const TlsVerify& verify) {
  std::unique_ptr<SSL_CTX, SslCtxFree> ctx(SSL_CTX_new(TLS_client_method()));
  if (!ctx) return nullptr;
  if (verify.enabled) {
    // Loaded before connecting, so an unreadable CA file fails without any network traffic.
    if (SSL_CTX_load_verify_locations(ctx.get(), verify.caFile.c_str(), nullptr) != 1) return nullptr;
    SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
  } else {
    SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_NONE, nullptr);
  }
  // Keeps a blocking call going when a record without application data arrives, such as a session
  // ticket.
  SSL_CTX_set_mode(ctx.get(), SSL_MODE_AUTO_RETRY);
  FileHandle fd(ConnectTcp(address, port));
  if (!fd.valid()) {
    std::printf("Error Connecting to the ssl socket \n");
    return nullptr;
  }
  std::unique_ptr<SSL, SslFree> ssl(SSL_new(ctx.get()));
  if (!ssl || SSL_set_fd(ssl.get(), fd.get()) != 1) return nullptr;
  if (verify.enabled) {
    // Both names must be set before the handshake: the first tells the server which certificate to
    // present, the second is matched against it. They come from verify.host, so address may be a
    // plain IP number.
    SSL_set_tlsext_host_name(ssl.get(), verify.host.c_str());
    SSL_set1_host(ssl.get(), verify.host.c_str());
  }
  // The handshake has the same deadline as every other read.
  timeval tv{kSendTimeoutSeconds, 0};
  ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  if (SSL_connect(ssl.get()) != 1) {
    std::printf("Error Connecting to the ssl socket \n");
    std::fflush(stdout);
    // The error queue belongs to the thread; leftovers could mislead a later SSL_get_error on it.
    ERR_clear_error();
    return nullptr;
  }
  // A zero time removes the receive timeout; from here on ReadExact's poll sets the limit.
  timeval none{0, 0};
  ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &none, sizeof none);
  return std::make_unique<TlsStream>(std::move(ctx), std::move(ssl), std::move(fd));
}

}  // namespace morbay
