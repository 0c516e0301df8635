// TLS client socket: timed connect, TLS session over the run-time libssl,
// and the HTTP framing that writes one request in one TLS write.
#pragma once

#include <poll.h>

#include <cstddef>
#include <cstdint>

#include "net/ssl_lib.h"

struct PlainSocket {
  int fd = -1;
  int port = 0;
};

struct SslSocket {
  BIO* bio;
  SSL_CTX* context;
  SSL* ssl;
  uint16_t port;
  char host[257];
  char requestHeaders[512];
  PlainSocket* socket;
};

// Verification record, process-wide.
extern int g_sslVerifyError;
extern bool g_sslVerifyErrorSeen;

// A refused connect is also reported on standard error unless `quiet`.
PlainSocket* SocketConnect(const char* host, uint16_t port, uint32_t timeoutMs, bool quiet = false);
void SocketClose(int* fd);

SslSocket* SSLSocketConnect(const char* host, uint16_t port, uint32_t timeoutMs);
void SSLSocketClose(SslSocket* s);
// Request line and the two fixed header lines into a header buffer; 0 when
// they do not fit. Appending a header keeps 2 bytes of the buffer free.
int HttpStartRequest(char* headers, size_t size, const char* method, const char* path, const char* version,
                     const char* host, int port);
int HttpAddHeader(char* headers, size_t size, const char* header);
int SSLSocketStartRequest(SslSocket* s, const char* method, const char* path, const char* version);
int SSLSocketAddHeader(SslSocket* s, const char* header);
size_t SSLSocketWrite(SslSocket* s, const void* body, size_t length);
size_t SSLSocketRead(SslSocket* s, void* buffer, size_t length, uint32_t timeoutMs);
bool SSLSocketReadHeaders(SslSocket* s, char* buffer, size_t capacity);
int SSLSocketVerifyCallback(int preverifyOk, X509_STORE_CTX* store);

// Monotonic milliseconds, the clock of every deadline here.
int64_t SocketNowMs();
// Waits until fd is ready for the events or the deadline passes; EINTR is
// retried. >0 ready, 0 time-out, <0 error. A wait for data first asks the
// kernel to acknowledge arriving data at once (TCP_QUICKACK).
int SocketWaitFd(int fd, short events, int64_t deadlineMs);
// Host-name or address check and SNI, so a verified certificate also names the peer.
void SslBindPeerName(SSL* ssl, const char* host);

// Runs one TLS call on the non-blocking socket until it completes, fails or
// the deadline passes. Returns the call's result; *err gets SSL_get_error
// (SSL_ERROR_WANT_READ after a time-out).
template <typename Call>
int RunTls(SSL* ssl, int fd, int64_t deadlineMs, int* err, Call call) {
  for (;;) {
    int rc = call();
    *err = rc > 0 ? SSL_ERROR_NONE : pSsl->SSL_get_error(ssl, rc);
    if (*err == SSL_ERROR_WANT_READ || *err == SSL_ERROR_WANT_WRITE) {
      short ev = *err == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT;
      if (SocketWaitFd(fd, ev, deadlineMs) <= 0) {
        *err = SSL_ERROR_WANT_READ;
        return -1;
      }
      continue;
    }
    return rc;
  }
}

// Time allowed for the TLS handshake and for each write.
constexpr uint32_t kSslHandshakeTimeoutMs = 5000;
constexpr uint32_t kSslWriteTimeoutMs = 5000;
// Time allowed for a whole answer header block.
constexpr uint32_t kSslHeaderBlockTimeoutMs = 30000;
