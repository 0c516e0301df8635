/*
 * Carries HTTP requests over TLS on non-blocking sockets, with waits bounded by monotonic
 * deadlines. SSLSocketConnect opens the TCP connection through SocketConnect, makes an SSL object
 * from the shared context and runs the handshake. A request is then built up as text in the
 * socket's requestHeaders, first by SSLSocketStartRequest and then by SSLSocketAddHeader, and
 * SSLSocketWrite sends it with the body. For the answer, SSLSocketReadHeaders stops right after
 * the blank line, so SSLSocketRead can go on with the body. SSLSocketClose ends the life of the
 * SSL object, the descriptor and both structs, but not of the context.
 */
#include "net/ssl_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "base/trace.h"
#include "net/xml_http.h"

// Written by the verification callback and left in place when the connect fails, so the X509 error
// code can still be read after the SSL object is freed.
int g_sslVerifyError = 0;
bool g_sslVerifyErrorSeen = false;

namespace {

// Upper limit for the headers, their closing blank line and the body together.
constexpr size_t kWriteBufferSize = 131072;

// Reads the flags first so that the descriptor's other flags survive the change.
bool SetNonBlocking(int fd, bool on) {
  int flags = fcntl(fd, F_GETFL, 0);
  if (flags < 0) return false;
  flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
  return fcntl(fd, F_SETFL, flags) == 0;
}

// Every request goes out in one write, so Nagle's algorithm has nothing to
// merge and would only hold a write back until the peer acknowledges.
void SetNoDelay(int fd) {
  int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// Acknowledges what arrives at once instead of after the delayed-ACK timer:
// a peer that writes an answer's header and body apart, with Nagle on, holds
// the body back until the header is acknowledged. The kernel leaves this
// mode again as it sees fit, so it is set before every wait for data. Not a
// TCP socket (a test's socket pair): nothing happens.
void SetQuickAck(int fd) {
  int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
}

// The buffer has the size of an IPv6 address, which also holds the four bytes of an IPv4 one. A
// bracketed form such as "[::1]" does not count as a literal.
bool IsIpLiteral(const char* host) {
  unsigned char buf[sizeof(in6_addr)];
  return inet_pton(AF_INET, host, buf) == 1 || inet_pton(AF_INET6, host, buf) == 1;
}

}  // namespace

// The monotonic clock keeps deadlines steady when the system time is changed. For example, 2 s and
// 345678901 ns give 2345.
int64_t SocketNowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Returns poll's result: positive when ready, 0 at the deadline, negative on error. The time left
// is worked out again after a signal, so interruptions cannot stretch the wait. A deadline already
// past still polls once with 0 ms, which reports data that is waiting. Ready can also mean an
// error or hang-up, so callers must check the following operation.
int SocketWaitFd(int fd, short events, int64_t deadlineMs) {
  for (;;) {
    int64_t left = deadlineMs - SocketNowMs();
    if (left < 0) left = 0;
    if (events & POLLIN) SetQuickAck(fd);
    pollfd p{fd, events, 0};
    int rc = poll(&p, 1, int(left));
    if (rc < 0 && errno == EINTR) {
      QEL_TRACE_DEBUG("EINTR\n");
      continue;
    }
    return rc;
  }
}

// Has to be called between SSL_new and SSL_connect, because the handshake uses these settings. An
// address is matched against the certificate's IP entries and gets no SNI, which carries DNS names
// only.
void SslBindPeerName(SSL* ssl, const char* host) {
  if (!pSslExtras) return;
  if (IsIpLiteral(host)) {
    if (pSslExtras->SSL_get0_param && pSslExtras->X509_VERIFY_PARAM_set1_ip_asc)
      pSslExtras->X509_VERIFY_PARAM_set1_ip_asc(pSslExtras->SSL_get0_param(ssl), host);
    return;
  }
  if (pSslExtras->SSL_set1_host) pSslExtras->SSL_set1_host(ssl, host);
  if (pSslExtras->SSL_ctrl)
    pSslExtras->SSL_ctrl(ssl, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name, const_cast<char*>(host));
}

namespace {

// The system's reason on standard error, after what standard output holds.
void ReportConnectError() {
  // fflush may change errno, which perror reads afterwards.
  const int saved = errno;
  std::fflush(stdout);
  errno = saved;
  std::perror("connect failed");
}

}  // namespace

// Tries the resolved addresses in order and returns the first that connects, still non-blocking
// and owned by the caller. The time-out counts per address: with 5000 ms and three silent
// addresses the call can take about 15 seconds, name resolution not included.
PlainSocket* SocketConnect(const char* host, uint16_t port, uint32_t timeoutMs, bool quiet) {
  char portText[8];
  std::snprintf(portText, sizeof portText, "%u", unsigned(port));
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  if (getaddrinfo(host, portText, &hints, &list) != 0 || !list) {
    QEL_TRACE_ERROR("Error: getaddrinfo returned NULL ....\n");
    if (list) freeaddrinfo(list);
    return nullptr;
  }
  // Frees the address list on the way out, whether or not a connection was made.
  std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> guard(list, freeaddrinfo);

  for (addrinfo* ai = list; ai; ai = ai->ai_next) {
    int fd = socket(ai->ai_family, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) {
      QEL_TRACE_ERROR("Failed to create socket\n");
      continue;
    }
    SetNoDelay(fd);
    SetNonBlocking(fd, true);
    // EINPROGRESS is the normal answer of a non-blocking connect; other errors are final for this
    // address.
    if (connect(fd, ai->ai_addr, ai->ai_addrlen) != 0 && errno != EINPROGRESS) {
      QEL_TRACE_ERROR("connect failed\n");
      if (!quiet) ReportConnectError();
      close(fd);
      continue;
    }
    // Wait for the connection itself; a time-out or a refused connection
    // moves on to the next address instead of handing a dead socket on.
    int ready = SocketWaitFd(fd, POLLOUT, SocketNowMs() + timeoutMs);
    // A failed connect also makes the descriptor writable, so only SO_ERROR tells success from
    // refusal.
    int soError = 0;
    socklen_t len = sizeof soError;
    if (ready <= 0 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) != 0 || soError != 0) {
      QEL_TRACE_ERROR("connect failed\n");
      if (!quiet && ready > 0 && soError != 0) {
        // The reason came through getsockopt and not errno, so it is put there for perror. A
        // time-out has no such reason and prints nothing on standard error.
        errno = soError;
        ReportConnectError();
      }
      close(fd);
      continue;
    }
    auto* s = new PlainSocket;
    s->fd = fd;
    s->port = port;
    return s;
  }
  return nullptr;
}

// The -1 makes a second call do nothing; otherwise it could close an unrelated descriptor that had
// since received the same number.
void SocketClose(int* fd) {
  if (fd && *fd != -1) {
    close(*fd);
    *fd = -1;
  }
}

int SSLSocketVerifyCallback(int preverifyOk, X509_STORE_CTX* store) {
  if (preverifyOk == 0) {
    g_sslVerifyError = pSsl->X509_STORE_CTX_get_error(store);
    g_sslVerifyErrorSeen = true;
    xmlHttpCertErrorState(0, -1);
    QEL_TRACE_DEBUG("SslSocket.c: SSL Verification callback, error %d\n", g_sslVerifyError);
  }
  // Handing the verdict back unchanged leaves the decision to OpenSSL: 0 stops the handshake, so
  // the callback only records.
  return preverifyOk;
}

// On success the caller owns the result and releases it with SSLSocketClose; on failure everything
// made so far is undone and null returned. The time-out covers the TCP connection only.
SslSocket* SSLSocketConnect(const char* host, uint16_t port, uint32_t timeoutMs) {
  if (!host) {
    QEL_TRACE_ERROR("Invalid IP Address\n");
    return nullptr;
  }
  if (std::strlen(host) > 256) {
    QEL_TRACE_ERROR("IP Address specified is too long\n");
    return nullptr;
  }
  if (!pSsl) {
    QEL_TRACE_ERROR("SSL Library not loaded!\n");
    return nullptr;
  }
  pSsl->SSL_library_init();
  PlainSocket* plain = SocketConnect(host, port, timeoutMs);
  if (!plain) {
    QEL_TRACE_ERROR("SocketConnect failed\n");
    return nullptr;
  }
  // Shared clean-up for the failures after the TCP connection. The context is left alone, since
  // other connects use it. A null reason means the caller has already traced one.
  auto fail = [&](SSL* ssl, const char* why) -> SslSocket* {
    if (why) QEL_TRACE_ERROR("%s\n", why);
    if (ssl) pSsl->SSL_free(ssl);
    SocketClose(&plain->fd);
    delete plain;
    return nullptr;
  };

  // One context with the trust store for the whole run; the SSL object
  // takes the verification mode set here when it is made.
  SSL_CTX* ctx = SslClientContext();
  if (!ctx) return fail(nullptr, "Failed to initialize SSL context");
  bool verify = xmlHttpIgnoreCertErrors(1, 0) != 1;
  // Both branches set the mode, because the shared context still holds what the previous connect
  // chose.
  if (verify)
    pSsl->SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, SSLSocketVerifyCallback);
  else
    pSsl->SSL_CTX_set_verify(ctx, SSL_VERIFY_NONE, nullptr);
  pSsl->SSL_CTX_set_verify_depth(ctx, 10);

  SSL* ssl = pSsl->SSL_new(ctx);
  if (!ssl) return fail(nullptr, "Failed to create new SSL object");
  // BIO_NOCLOSE leaves the descriptor to SocketClose; otherwise SSL_free would close it too.
  BIO* bio = pSsl->BIO_new_socket(plain->fd, BIO_NOCLOSE);
  if (!bio) return fail(ssl, "Failed to create new SSL BIO object");
  // One BIO serves both directions, and the SSL object owns it from here on, so SSL_free releases
  // it.
  pSsl->SSL_set_bio(ssl, bio, bio);
  if (verify) SslBindPeerName(ssl, host);

  int err = 0;
  // The handshake gets a deadline of its own, counted from this point. On a non-blocking
  // descriptor SSL_connect can stop halfway to wait for the peer, hence the callable rather than a
  // single call.
  int rc = RunTls(ssl, plain->fd, SocketNowMs() + kSslHandshakeTimeoutMs, &err, [&] { return pSsl->SSL_connect(ssl); });
  if (rc <= 0) {
    QEL_TRACE_ERROR("SslSocket.c : Failed SSL connect operation\n");
    return fail(ssl, nullptr);
  }
  auto* s = new SslSocket{};
  s->bio = bio;
  s->context = ctx;
  s->ssl = ssl;
  s->port = port;
  std::snprintf(s->host, sizeof s->host, "%s", host);
  s->socket = plain;
  QEL_TRACE_DEBUG("socket connected successfully\n");
  return s;
}

// Must be called before SslLibUnload, because SSL_free comes from the library. The pointer is
// invalid afterwards.
void SSLSocketClose(SslSocket* s) {
  if (!s || !pSsl) return;
  // The context is the run's shared one (SslClientContext).
  if (s->ssl) pSsl->SSL_free(s->ssl);
  s->ssl = nullptr;
  s->context = nullptr;
  s->bio = nullptr;
  if (s->socket) {
    SocketClose(&s->socket->fd);
    delete s->socket;
    s->socket = nullptr;
  }
  delete s;
}

// Starts the header text over with the request line, User-Agent and Host. GET, /a, HTTP/1.1, ::1
// and 443 give "GET /a HTTP/1.1" and "Host: [::1]:443". With an empty path a single space
// separates method and version. The closing blank line is not added here; SSLSocketWrite supplies
// it.
int HttpStartRequest(char* headers, size_t size, const char* method, const char* path, const char* version,
                     const char* host, int port) {
  if (!headers || !method || !path || !version || !host) return 0;
  if (std::strlen(method) + std::strlen(path) + std::strlen(version) + 3 > size) {
    QEL_TRACE_ERROR("HTTP Header start strings too long, %s %s %s\n", method, path, version);
    return 0;
  }
  // A literal IPv6 address is bracketed in the Host line.
  bool v6 = std::strchr(host, ':') != nullptr;
  int n = std::snprintf(headers, size, "%s %s%s%s\r\nUser-Agent: libqel\r\nHost: %s%s%s:%d\r\n", method, path,
                        *path ? " " : "", version, v6 ? "[" : "", host, v6 ? "]" : "", port);
  // A result of size or more means the text was cut; it is emptied so that no partial request line
  // stays behind.
  if (n < 0 || size_t(n) >= size) {
    headers[0] = '\0';
    QEL_TRACE_ERROR("Header string too long\n");
    return 0;
  }
  return 1;
}

// The header must bring its own line ending, as none is added. If it does not fit, the text stays
// as it was.
int HttpAddHeader(char* headers, size_t size, const char* header) {
  if (!headers || !header || size < 2) return 0;
  size_t usable = size - 2;
  size_t used = std::strlen(headers);
  // Testing used first keeps the unsigned subtraction from wrapping. With size 10 and 3 characters
  // used, usable is 8, so 4 more characters and the terminator fit, leaving two bytes free.
  if (used > usable || usable - used < std::strlen(header) + 1) {
    QEL_TRACE_ERROR("Header string too long\n");
    return 0;
  }
  std::strcat(headers, header);
  return 1;
}

int SSLSocketStartRequest(SslSocket* s, const char* method, const char* path, const char* version) {
  if (!s) return 0;
  return HttpStartRequest(s->requestHeaders, sizeof s->requestHeaders, method, path, version, s->host, int(s->port));
}

int SSLSocketAddHeader(SslSocket* s, const char* header) {
  if (!s) return 0;
  return HttpAddHeader(s->requestHeaders, sizeof s->requestHeaders, header);
}

// Sends headers, blank line and body in one SSL_write. The result on success is the body's length,
// without the header bytes.
size_t SSLSocketWrite(SslSocket* s, const void* body, size_t length) {
  if (!s) {
    QEL_TRACE_ERROR("SSLSocketWrite::Invalid Parameter\n");
    return 0;
  }
  if (!pSsl || !s->ssl) {
    QEL_TRACE_ERROR("Invalid SSL object!\n");
    return 0;
  }
  std::vector<char> out;
  size_t headerLen = std::strlen(s->requestHeaders);
  // With empty header text only the body goes out, without a blank line.
  if (headerLen) {
    out.assign(s->requestHeaders, s->requestHeaders + headerLen);
    out.push_back('\r');
    out.push_back('\n');
  }
  if (out.size() + length > kWriteBufferSize) {
    QEL_TRACE_ERROR("buffer length too large (%d), MAX = %d bytes\n",
               int(out.size() + length), int(kWriteBufferSize));
    return 0;
  }
  if (length) out.insert(out.end(), static_cast<const char*>(body), static_cast<const char*>(body) + length);
  int err = 0;
  // The buffer stays unchanged during this call, as OpenSSL expects the same data when an
  // unfinished SSL_write is repeated.
  int rc = RunTls(s->ssl, s->socket->fd, SocketNowMs() + kSslWriteTimeoutMs, &err,
                  [&] { return pSsl->SSL_write(s->ssl, out.data(), int(out.size())); });
  if (err == SSL_ERROR_NONE && size_t(rc) == out.size()) return length;
  if (err == SSL_ERROR_SYSCALL && rc <= 0) {
    QEL_TRACE_ERROR("Looks like the SSL connection was closed by the other side\n");
    return 0;
  }
  QEL_TRACE_ERROR("SSL_write failed, rc = %d, error = %d, %lu\n", rc,
             err, pSsl->ERR_get_error());
  return 0;
}

// Tries to fill the whole length and returns the bytes obtained. Time-out, close and error all
// give a shorter count, so callers compare it with what they asked for; the rest of the buffer is
// zero.
size_t SSLSocketRead(SslSocket* s, void* buffer, size_t length, uint32_t timeoutMs) {
  if (!s || !buffer || length == 0) {
    QEL_TRACE_ERROR("SSLSocketRead::Invalid parameter\n");
    return 0;
  }
  std::memset(buffer, 0, length);
  if (!pSsl) return 0;
  if (!s->ssl) {
    QEL_TRACE_ERROR("Invalid SSL Object\n");
    return 0;
  }
  // Every read has its deadline: data buffered inside the TLS layer is taken
  // at once, otherwise the descriptor is waited on for the time left.
  int64_t deadline = SocketNowMs() + timeoutMs;
  size_t total = 0;
  auto* out = static_cast<char*>(buffer);
  while (total < length) {
    // Data already decrypted no longer shows on the descriptor, so polling for it could wait out
    // the deadline in vain.
    bool buffered = pSslExtras && pSslExtras->SSL_pending && pSslExtras->SSL_pending(s->ssl) > 0;
    if (!buffered) {
      int ready = SocketWaitFd(s->socket->fd, POLLIN, deadline);
      // Only a time-out ends here; after a poll error SSL_read is still tried and its result
      // decides.
      if (ready == 0) {
        QEL_TRACE_DEBUG("timeout\n");
        return total;
      }
    }
    // SSL_read takes an int, so larger requests are split at its maximum.
    int want = int(length - total > 0x7fffffff ? 0x7fffffff : length - total);
    int rc = pSsl->SSL_read(s->ssl, out + total, want);
    int err = rc > 0 ? SSL_ERROR_NONE : pSsl->SSL_get_error(s->ssl, rc);
    if (err == SSL_ERROR_NONE) {
      total += size_t(rc);
      if (total < length)
        QEL_TRACE_DEBUG("read %d bytes, reading next set...totalbytes = %d\n", rc, int(total));
      continue;
    }
    // Typically only part of a TLS record has arrived; the loop waits again under the same
    // deadline.
    if (err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE) continue;
    if (err == SSL_ERROR_ZERO_RETURN) {
      QEL_TRACE_DEBUG("read completed successfully\n");
      return total;
    }
    QEL_TRACE_ERROR("SSL_read failed, rc = %d, error = %d\n", rc, err);
    return total;
  }
  return total;
}

// Reads single bytes so that nothing of the body is consumed. On success the buffer holds the
// header block including its blank line.
bool SSLSocketReadHeaders(SslSocket* s, char* buffer, size_t capacity) {
  if (!s || !buffer || capacity == 0) return false;
  std::memset(buffer, 0, capacity);
  size_t n = 0;
  // Each byte may take the read time-out, but the whole block has one
  // deadline too, so a peer trickling bytes cannot hold the run for hours.
  const int64_t deadline = SocketNowMs() + kSslHeaderBlockTimeoutMs;
  // The last byte stays zero from the memset and ends the string: a capacity of 8 takes at most 7
  // characters.
  while (n + 1 < capacity) {
    char c = 0;
    int64_t left = deadline - SocketNowMs();
    // With 3200 ms left the byte may take 3200, with 20000 left only 5000. Once the deadline has
    // passed the wait is 0, which takes only what is already there.
    uint32_t wait = left <= 0 ? 0 : uint32_t(left < 5000 ? left : 5000);
    if (SSLSocketRead(s, &c, 1, wait) != 1) {
      QEL_TRACE_ERROR("Failed to read data for HTTP headers (possible timeout or server closed socket)\n");
      return false;
    }
    buffer[n++] = c;
    if (n >= 4 && std::memcmp(buffer + n - 4, "\r\n\r\n", 4) == 0) {
      QEL_TRACE_DEBUG("Found header termination sequence!\n");
      return true;
    }
  }
  QEL_TRACE_ERROR("Buffer overflow!\n");
  return false;
}
