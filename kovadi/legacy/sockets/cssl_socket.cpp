/*
 * Runs HTTP requests over TLS on top of the TCP socket, calling libssl through the pSsl table,
 * which must be loaded first. Connect opens TCP, performs the handshake and stores the host name
 * that StartRequest and Reconnect use later. StartRequest and AddHeader fill a header buffer,
 * Write sends it ahead of the body, and ReadHeaders and Read take the answer. When a transfer
 * finds the connection dropped, it still reports 0 but may reconnect, so the caller has to repeat
 * the request.
 */
#include "legacy/sockets/cssl_socket.h"

#include <poll.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <new>

#include "legacy/os/oscommon_trace.h"
#include "net/ssl_socket.h"

CSSLSocket sslSocket;

namespace {
// The socket whose handshake runs (one thread, one handshake at a time).
CSSLSocket* g_handshaking = nullptr;
// The callback is static and is not handed the socket, so its findings travel through these
// globals. Connect clears them before the handshake and copies them into the socket afterwards.
int g_verifyError = 0;
bool g_verifyFailed = false;
}  // namespace

const char* const kLegacySslLibraryNames[] = {
    "libssl.so.4",     "libssl.so.0.9.7", "libssl.so.2",     "libssl.so.0.9.8b", "libssl.so.0.9.8",
    "libssl.so.0.9.8e", "libssl.so.1.0.0", "libssl.so.3",     "libssl.so",
};
const size_t kLegacySslLibraryNameCount = std::size(kLegacySslLibraryNames);

int OpenSslInterfaceLoad() { return SslLibLoadFrom(kLegacySslLibraryNames, kLegacySslLibraryNameCount); }
int OpenSslInterfaceUnload() { return SslLibUnload(); }

CSSLSocket::CSSLSocket() { port_ = 443; }

CSSLSocket::~CSSLSocket() { CSSLSocket::Close(); }

int CSSLSocket::VerifyCallback(int preverifyOk, X509_STORE_CTX* store) {
  if (preverifyOk) return 1;
  // Keeps the first problem only; later ones in the same handshake do not replace it.
  if (!g_verifyFailed) g_verifyError = pSsl->X509_STORE_CTX_get_error(store);
  g_verifyFailed = true;
  // Without the verify-peer flag the problem is recorded and the handshake goes on.
  return g_handshaking && g_handshaking->VerifyPeer() ? 0 : 1;
}

const char* CSSLSocket::CertificateProblem() const {
  if (!verifyFailed_ || !pSsl) return nullptr;
  return pSsl->X509_verify_cert_error_string(verifyError_);
}

// SSL_free also releases the BIO, which SSL_set_bio handed over to it, so bio_ is only cleared.
// Freeing it separately would free it twice.
void CSSLSocket::FreeTls() {
  if (pSsl && ssl_) pSsl->SSL_free(ssl_);
  ssl_ = nullptr;
  bio_ = nullptr;
}

int CSSLSocket::Connect(const char* host, int port, uint32_t timeoutMs) {
  if (!pSsl) {
    LEGACY_TRACE_ERROR(kTraceSslSocket, "SSL Library not loaded!\n");
    return 542;
  }
  if (!host) return kCSocketFailed;
  FreeTls();
  if (!context_) pSsl->SSL_library_init();
  // The run's shared context, whose trust store is loaded once.
  context_ = SslClientContext();
  if (!context_) {
    LEGACY_TRACE_ERROR(kTraceSslSocket, "Failed to create SSL context!\n");
    LEGACY_TRACE_ERROR(kTraceSslSocket, "Failed to initialize SSL context!\n");
    return 542;
  }
  int rc = CSocket::Connect(host, port, timeoutMs);
  if (rc != 0) return rc;

  // An SSL object takes its verify settings from the context when it is created, so these come
  // before SSL_new. SSL_VERIFY_PEER is set even when verifyPeer_ is off, because VerifyCallback
  // makes that decision.
  pSsl->SSL_CTX_set_verify(context_, SSL_VERIFY_PEER, VerifyCallback);
  pSsl->SSL_CTX_set_verify_depth(context_, 10);
  verifyFailed_ = false;
  verifyError_ = 0;

  auto fail = [&](int code, const char* why) {
    LEGACY_TRACE_ERROR(kTraceSslSocket, "%s\n", why);
    FreeTls();
    CSocket::Close();
    return code;
  };
  ssl_ = pSsl->SSL_new(context_);
  if (!ssl_) return fail(547, "Failed to create new SSL object");
  // BIO_NOCLOSE leaves the descriptor to CSocket::Close, which would otherwise close it a second
  // time.
  bio_ = pSsl->BIO_new_socket(fd_, BIO_NOCLOSE);
  if (!bio_) return fail(546, "Failed to create new SSL BIO object");
  pSsl->SSL_set_bio(ssl_, bio_, bio_);
  SslBindPeerName(ssl_, host);

  g_handshaking = this;
  g_verifyFailed = false;
  g_verifyError = 0;
  int err = 0;
  // The handshake has its own time limit; timeoutMs covers the TCP connect alone.
  rc = RunTls(ssl_, fd_, SocketNowMs() + kSslHandshakeTimeoutMs, &err, [&] { return pSsl->SSL_connect(ssl_); });
  g_handshaking = nullptr;
  // Copied before the result is checked, so CertificateProblem can also explain a refused
  // handshake.
  verifyFailed_ = g_verifyFailed;
  verifyError_ = g_verifyError;
  if (rc <= 0) return fail(547, "Failed SSL connect operation");
  std::snprintf(host_, sizeof host_, "%s", host);
  return 0;
}

int CSSLSocket::Reconnect() {
  // Connect prints its host argument into host_, so passing host_ itself would make source and
  // target overlap.
  char host[sizeof host_];
  std::memcpy(host, host_, sizeof host);
  const int port = port_;
  Close();
  return Connect(host, port, kCSSLReconnectTimeoutMs);
}

// Returns the bytes collected so far when the time runs out or the connection ends: 30 of 100
// returns 30, with the rest of the buffer zero. Errors have no code of their own; with nothing
// read the result is 0.
int CSSLSocket::Read(void* buffer, size_t length, uint32_t timeoutMs) {
  if (!pSsl) {
    LEGACY_TRACE_ERROR(kTraceSslSocket, "SSL Library not loaded!\n");
    return 0;
  }
  if (!ssl_ || !buffer || length == 0) return 0;
  std::memset(buffer, 0, length);
  auto* out = static_cast<char*>(buffer);
  const int64_t deadline = SocketNowMs() + timeoutMs;
  size_t total = 0;
  while (total < length) {
    // Bytes libssl has already decrypted are invisible to poll. Waiting on the descriptor while
    // they are pending could use up the whole time-out.
    bool buffered = pSslExtras && pSslExtras->SSL_pending && pSslExtras->SSL_pending(ssl_) > 0;
    if (!buffered && SocketWaitFd(fd_, POLLIN, deadline) <= 0) break;
    int want = length - total > 0x7fffffff ? 0x7fffffff : int(length - total);
    int rc = pSsl->SSL_read(ssl_, out + total, want);
    int err = rc > 0 ? SSL_ERROR_NONE : pSsl->SSL_get_error(ssl_, rc);
    if (err == SSL_ERROR_NONE) {
      total += size_t(rc);
      continue;
    }
    if (err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE) continue;
    // The peer closed: the next request finds a fresh connection.
    if (err == SSL_ERROR_SYSCALL && total == 0 && pSsl->ERR_get_error() == 0) Reconnect();
    break;
  }
  return int(total);
}

int CSSLSocket::Write(const void* body, size_t length) {
  if (!pSsl || !ssl_) {
    LEGACY_TRACE_ERROR(kTraceSslSocket, "Invalid SSL object!\n");
    return 0;
  }
  // Headers and body are joined so that one SSL_write carries both. Write does not clear headers_,
  // so the text goes ahead of each body for as long as it is there.
  std::unique_ptr<char[]> out(new (std::nothrow) char[kCSSLSendBufferSize]);
  if (!out) {
    LEGACY_TRACE_ERROR(kTraceSslSocket, "Failed to allocate memory!\n");
    return 0;
  }
  size_t used = 0;
  if (headers_[0]) {
    size_t h = std::strlen(headers_);
    std::memcpy(out.get(), headers_, h);
    out[h] = '\r';
    out[h + 1] = '\n';
    used = h + 2;
  }
  // used is at most 511 + 2 = 513, so the subtraction cannot wrap, and a huge length cannot
  // overflow a sum. Behind full headers a body may have 15871 bytes.
  if (length > kCSSLSendBufferSize - used || (length && !body)) {
    LEGACY_TRACE_ERROR(kTraceSslSocket, "buffer length too large (%d), MAX = %d bytes\n", int(used + length),
                       int(kCSSLSendBufferSize));
    return 0;
  }
  if (length) std::memcpy(out.get() + used, body, length);
  used += length;
  int err = 0;
  // A repeated SSL_write must get the same buffer and length as the first try, so both stay fixed
  // here.
  int rc = RunTls(ssl_, fd_, SocketNowMs() + kSslWriteTimeoutMs, &err,
                  [&] { return pSsl->SSL_write(ssl_, out.get(), int(used)); });
  // The header bytes are left out of the result: 100 header bytes, the line end and a body of 50
  // send 152 and return 50.
  if (err == SSL_ERROR_NONE && size_t(rc) == used) return int(length);
  if (err == SSL_ERROR_SYSCALL && rc <= 0) Reconnect();
  return 0;
}

int CSSLSocket::Close() {
  if (pSsl) FreeTls();
  // The context stays with the library (SslClientContext); only this
  // socket's hold on it ends.
  context_ = nullptr;
  return CSocket::Close();
}

int CSSLSocket::StartRequest(const char* method, const char* path, const char* version) {
  return HttpStartRequest(headers_, sizeof headers_, method, path, version, host_, port_);
}

int CSSLSocket::AddHeader(const char* text) {
  if (!text) {
    LEGACY_TRACE_ERROR(kTraceSslSocket, "Invalid parameters\n");
    return 0;
  }
  return HttpAddHeader(headers_, sizeof headers_, text);
}

// Reads byte by byte so that it stops right behind the blank line and leaves the body for Read.
// Returns 1 with the whole block in the buffer. The last byte of the buffer stays zero, so size 8
// takes at most 7 bytes.
int CSSLSocket::ReadHeaders(char* buffer, size_t size) {
  if (!buffer || size == 0) return 0;
  std::memset(buffer, 0, size);
  // One deadline for the whole block: a peer trickling bytes cannot hold the run.
  const int64_t deadline = SocketNowMs() + kSslHeaderBlockTimeoutMs;
  for (size_t n = 0; n + 1 < size;) {
    const int64_t left = deadline - SocketNowMs();
    if (left <= 0 || Read(buffer + n, 1, uint32_t(left)) != 1) {
      LEGACY_TRACE_ERROR(kTraceSslSocket, "HTTP headers not read whole (deadline passed or connection closed)\n");
      return 0;
    }
    ++n;
    // The n >= 4 test keeps the comparison from starting before the buffer.
    if (n >= 4 && std::memcmp(buffer + n - 4, "\r\n\r\n", 4) == 0) return 1;
  }
  LEGACY_TRACE_ERROR(kTraceSslSocket, "Buffer overflow!\n");
  return 0;
}

namespace {
int StoreName(char* field, size_t size, const char* name) {
  // A 256-byte field takes up to 255 characters. A refused name leaves the earlier one in place.
  if (!name || std::strlen(name) >= size) {
    LEGACY_TRACE_ERROR(kTraceSslSocket, "Invalid filename\n");
    return 0;
  }
  std::memcpy(field, name, std::strlen(name) + 1);
  return 1;
}
}  // namespace

int CSSLSocket::SetCertificateFile(const char* name) {
  return StoreName(certificateFile_, sizeof certificateFile_, name);
}
int CSSLSocket::SetKeyFile(const char* name) { return StoreName(keyFile_, sizeof keyFile_, name); }
