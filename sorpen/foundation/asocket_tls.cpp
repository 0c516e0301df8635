// The TLS half of ASocket: context, handshake, certificate checks and the
// "sslError.log" report.
#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "common/user_file.h"
#include "foundation/asocket.h"
#include "foundation/error.h"

namespace sorpen {

namespace {

// The suites the controller speaks; current TLS libraries offer none of them,
// so the library's defaults stay when the list matches nothing.
constexpr const char* kControllerCiphers =
    "EDH-DSS-CBC-SHA:EDH-DSS-DES-CBC3-SHA:EXP-EDH-DSS-DES-CBC-SHA:RC4-MD5:RC4-SHA:DES-CBC-SHA:DES-CBC3-SHA:EXP-RC4-MD5";
constexpr const char* kSslErrorLog = "sslError.log";

// Callback for ERR_print_errors_cb, whose user pointer is the address of the descriptor. Returning
// 0 after a failed write stops the printing there.
int AppendToFd(const char* text, size_t length, void* user) {
  int fd = *static_cast<int*>(user);
  ssize_t n = ::write(fd, text, length);
  return n < 0 ? 0 : 1;
}

// Appends the library's error queue to "sslError.log" in the working
// directory; never follows a link planted there.
void AppendSslErrorLog() {
  int fd = qel::OpenForWriting(kSslErrorLog, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW, 0600);
  // Without a log file the queue is still emptied, so these errors cannot surface in a later
  // report.
  if (fd < 0) {
    ERR_clear_error();
    return;
  }
  ERR_print_errors_cb(AppendToFd, &fd);
  ::close(fd);
}

// Peeks rather than takes, so the entry stays queued for AppendSslErrorLog(). Call it before that
// function, which removes the entries it prints. An empty queue gives an empty string.
std::string FirstSslErrorText() {
  unsigned long code = ERR_peek_error();
  if (code == 0) return {};
  char text[1024];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

void PrintSslError(const char* text, const std::string& libraryText) {
  if (!libraryText.empty())
    std::printf("%s - %s\n", text, libraryText.c_str());
  else
    std::printf("%s\n", text);
}

bool IsIpLiteral(const std::string& host) {
  uint8_t address[16];
  return inet_pton(AF_INET, host.c_str(), address) == 1 || inet_pton(AF_INET6, host.c_str(), address) == 1;
}

// OpenSSL refuses reads and writes on a BIO that is not marked as initialised. The socket pointer
// is attached later, by startTLS().
int BioCreate(BIO* bio) {
  BIO_set_init(bio, 1);
  return 1;
}

}  // namespace

// OpenSSL's input and output: the buffers of the ASocket in the BIO's data.
BIO_METHOD* ASocket::bufferMethod() {
  // Built once, on first use, and shared by all sockets; the per-socket part is the BIO's data
  // pointer. A failed allocation stays null, which startTLS() tests for.
  static BIO_METHOD* method = [] {
    BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "sorpen socket buffers");
    if (m != nullptr) {
      BIO_meth_set_write(m, &ASocket::bioWrite);
      BIO_meth_set_read(m, &ASocket::bioRead);
      BIO_meth_set_ctrl(m, &ASocket::bioCtrl);
      BIO_meth_set_create(m, &BioCreate);
    }
    return m;
  }();
  return method;
}

// Accepts all bytes and never asks for a retry, since it only queues them; sendTlsOutput() does
// the sending. The thread calling OpenSSL must hold tlsMutex_, which guards the queue.
int ASocket::bioWrite(BIO* bio, const char* bytes, int length) {
  auto* self = static_cast<ASocket*>(BIO_get_data(bio));
  BIO_clear_retry_flags(bio);
  if (length <= 0) return 0;
  self->tlsOutPending_.append(bytes, size_t(length));
  return length;
}

int ASocket::bioRead(BIO* bio, char* into, int size) {
  auto* self = static_cast<ASocket*>(BIO_get_data(bio));
  BIO_clear_retry_flags(bio);
  std::lock_guard<std::mutex> raw(self->tlsRawMutex_);
  const size_t have = self->tlsRaw_.size() - self->tlsRawPos_;
  if (have == 0) {
    if (self->tlsEof_) return 0;
    // Noted under the same lock as the emptiness check. If a feed lands afterwards, the counts
    // differ and feedTls() returns without receiving. For example, starved at 3 and fed to 4 by
    // another thread, feedTls(fd, 3) returns 1 at once, and OpenSSL simply tries again.
    self->tlsFeedsWhenStarved_ = self->tlsFeeds_;
    BIO_set_retry_read(bio);
    return -1;
  }
  // A short read is normal: with 5 bytes held and size 3, this call takes 3 and the next takes 2,
  // after which the buffer is reset.
  const size_t n = std::min(have, size_t(size > 0 ? size : 0));
  std::memcpy(into, self->tlsRaw_.data() + self->tlsRawPos_, n);
  self->tlsRawPos_ += n;
  if (self->tlsRawPos_ == self->tlsRaw_.size()) {
    self->tlsRaw_.clear();
    self->tlsRawPos_ = 0;
  }
  return int(n);
}

long ASocket::bioCtrl(BIO* bio, int command, long, void*) {
  auto* self = static_cast<ASocket*>(BIO_get_data(bio));
  std::lock_guard<std::mutex> raw(self->tlsRawMutex_);
  const size_t have = self->tlsRaw_.size() - self->tlsRawPos_;
  switch (command) {
    // OpenSSL flushes during the handshake and takes a result of 0 or less as failure, so this
    // must be 1 although nothing is sent here.
    case BIO_CTRL_FLUSH: return 1;
    case BIO_CTRL_PENDING: return long(have);
    case BIO_CTRL_WPENDING: return long(self->tlsOutPending_.size());
    case BIO_CTRL_EOF: return self->tlsEof_ && have == 0 ? 1 : 0;
    default: return 0;
  }
}

int ASocket::feedTls(int fd, uint64_t feeds) {
  constexpr size_t kFeedBytes = size_t(64) << 10;
  // Held across recv() so that two readers cannot append their chunks out of stream order.
  // tlsRawMutex_ is taken only briefly before and after, so OpenSSL can go on using the input
  // while this thread blocks.
  std::lock_guard<std::mutex> feed(tlsFeedMutex_);
  {
    std::lock_guard<std::mutex> raw(tlsRawMutex_);
    if (tlsFeeds_ != feeds || tlsEof_) return 1;
  }
  if (tlsFeedBuffer_.size() != kFeedBytes) tlsFeedBuffer_.resize(kFeedBytes);
  ssize_t n;
  for (;;) {
    // A local shutdown is treated like the peer's end of stream: n is 0, tlsEof_ is set, and
    // bioRead() reports the end once the remaining bytes are taken.
    if (shut_.load()) {
      n = 0;
      break;
    }
    n = recv(fd, tlsFeedBuffer_.data(), kFeedBytes, 0);
    if (n >= 0) break;
    if (errno == EINTR) continue;
    // Blocking, the socket's receive time-out has passed.
    if (errno == EAGAIN || errno == EWOULDBLOCK) errno = ETIMEDOUT;
    return -1;
  }
  std::lock_guard<std::mutex> raw(tlsRawMutex_);
  if (n == 0) tlsEof_ = true;
  tlsRaw_.insert(tlsRaw_.end(), tlsFeedBuffer_.data(), tlsFeedBuffer_.data() + n);
  ++tlsFeeds_;
  return 1;
}

bool ASocket::sendTlsOutput(int fd) {
  // Held over the whole loop, because records must reach the peer in the order OpenSSL made them.
  // Lock order is tlsSendMutex_, then tlsMutex_.
  std::lock_guard<std::mutex> send(tlsSendMutex_);
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(tlsMutex_);
      if (tlsOutPending_.empty()) return true;
      // The swap leaves OpenSSL an empty queue to fill while the send runs without tlsMutex_. The
      // loop then looks again for records added meanwhile.
      tlsSending_.swap(tlsOutPending_);
    }
    const iovec buffer{tlsSending_.data(), tlsSending_.size()};
    const ssize_t n = plainOut(fd, &buffer, 1);
    // Cleared on failure too, so the next swap cannot put old bytes back into tlsOutPending_.
    tlsSending_.clear();
    if (n < 0) return false;
  }
}

void ASocket::sendTlsCloseNotify(int fd) {
  std::unique_lock<std::mutex> send(tlsSendMutex_, std::try_to_lock);
  if (!send.owns_lock()) return;  // a write is stuck: the close goes without it
  {
    std::lock_guard<std::mutex> lock(tlsMutex_);
    tlsSending_.swap(tlsOutPending_);
    tlsOutPending_.clear();
  }
  if (!tlsSending_.empty() && ::send(fd, tlsSending_.data(), tlsSending_.size(), MSG_DONTWAIT | MSG_NOSIGNAL) < 0) {
    // The peer is gone or not reading: it learns of the close from TCP.
  }
  tlsSending_.clear();
}

// Finds the socket through the app data set in startTLS(). The verdict is returned unchanged, so a
// rejected certificate ends the handshake, and the recorded code lets startTLS() tell that case
// from other failures.
int ASocket::verify_callback(int verdict, X509_STORE_CTX* store) {
  if (verdict == 0) {
    SSL* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    auto* self = ssl != nullptr ? static_cast<ASocket*>(SSL_get_app_data(ssl)) : nullptr;
    if (self != nullptr) self->verifyError_ = X509_STORE_CTX_get_error(store);
  }
  return verdict;
}

void ASocket::createContext(bool verify) {
  static std::once_flag once;
  std::call_once(once, [] { OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr); });
  // An SSL object holds its own reference to its context, so a session from an earlier handshake
  // stays valid until startTLS() frees it.
  if (context_ != nullptr) SSL_CTX_free(context_);
  context_ = SSL_CTX_new(TLS_client_method());
  if (context_ == nullptr) {
    std::string first = FirstSslErrorText();
    AppendSslErrorLog();
    PrintSslError("Can't get SSL context", first);
    throw TextError("Can't get SSL context");
  }
  if (SSL_CTX_set_cipher_list(context_, kControllerCiphers) != 1) ERR_clear_error();
  // The library's interoperability workarounds, by name; a TLS close is
  // still required, so a truncated stream is noticed.
  SSL_CTX_set_options(context_, SSL_OP_ALL);
  SSL_CTX_clear_options(context_, SSL_OP_IGNORE_UNEXPECTED_EOF);
  // SSL_write may then report fewer bytes than it was given, and a retry may pass the same data at
  // another address.
  SSL_CTX_set_mode(context_, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  // Whatever has arrived is taken in one read, not one read per record part.
  SSL_CTX_set_read_ahead(context_, 1);
  // The trust locations are loaded in both cases, so a handshake made
  // without verification can still report how the certificate fares.
  if (SSL_CTX_set_default_verify_paths(context_) != 1) ERR_clear_error();
  if (verify)
    SSL_CTX_set_verify(context_, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, &ASocket::verify_callback);
  else
    SSL_CTX_set_verify(context_, SSL_VERIFY_NONE, nullptr);
}

int ASocket::startTLS(bool verify) {
  createContext(verify);
  if (ssl_ != nullptr) SSL_free(ssl_);
  ssl_ = SSL_new(context_);
  if (ssl_ == nullptr) {
    AppendSslErrorLog();
    throw TextError("SSL Connection error");
  }
  SSL_set_app_data(ssl_, this);
  {
    // Input left over from plain reading moves to the TLS side: with inPos_ 10 and inEnd_ 25, 15
    // bytes become the first TLS input. tlsFeeds_ is not reset, as it is only compared for
    // equality.
    std::lock_guard<std::mutex> lock(tlsMutex_);
    std::lock_guard<std::mutex> raw(tlsRawMutex_);
    // Bytes already read past the plain exchange begin the TLS stream.
    tlsRaw_.assign(in_.begin() + ptrdiff_t(inPos_), in_.begin() + ptrdiff_t(inEnd_));
    tlsRawPos_ = 0;
    inPos_ = inEnd_ = 0;
    tlsEof_ = false;
    tlsDrained_ = false;
    tlsOutPending_.clear();
  }
  if (!quiet_) std::printf("SSL Initialized\n");
  tlsActive_ = false;
  verifyError_ = 0;  // recorded per handshake
  bool failed = false;
  int fd = getHandle();
  // The body runs at most once. A negative handle skips it, and the method returns 0 without
  // raising.
  while (fd >= 0) {
    SSL_clear(ssl_);
    BIO* buffers = bufferMethod() != nullptr ? BIO_new(bufferMethod()) : nullptr;
    if (buffers == nullptr) {
      failed = true;
      break;
    }
    BIO_set_data(buffers, this);
    // Passing one BIO for both directions hands over a single reference, which SSL_free()
    // releases.
    SSL_set_bio(ssl_, buffers, buffers);
    // The server name extension does not carry IP addresses, so a literal is only matched against
    // the certificate's address entries.
    if (IsIpLiteral(host_)) {
      X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_), host_.c_str());
    } else {
      SSL_set_tlsext_host_name(ssl_, host_.c_str());
      SSL_set1_host(ssl_, host_.c_str());
    }
    if (!quiet_) std::printf("SSL Start handshake\n");
    int rc;
    for (;;) {
      int error;
      uint64_t feeds;
      {
        std::lock_guard<std::mutex> lock(tlsMutex_);
        // SSL_get_error() also looks at the thread's error queue, so stale entries could distort
        // its answer.
        ERR_clear_error();
        rc = SSL_connect(ssl_);
        error = rc == 1 ? SSL_ERROR_NONE : SSL_get_error(ssl_, rc);
        feeds = tlsFeedsWhenStarved_;
      }
      // Sent before the result is examined: the peer answers only once it has our records, and a
      // failed handshake may have produced an alert that should still leave.
      if (!sendTlsOutput(fd)) {
        rc = -1;
        break;
      }
      if (rc == 1 || error != SSL_ERROR_WANT_READ) break;
      // On a receive error or time-out rc is still not 1, so the code below handles it as a failed
      // handshake.
      if (feedTls(fd, feeds) < 0) break;
    }
    if (rc == 1) {
      tlsActive_ = true;
    } else if (verifyError_ != 0) {
      // A rejected certificate is neither logged nor raised. Freeing the session makes usesTLS()
      // false, while verifyError_ remains for getVerifyError().
      ERR_clear_error();
      SSL_free(ssl_);
      ssl_ = nullptr;
    } else {
      failed = true;
    }
    break;
  }
  if (fd < 0 && !quiet_) std::printf("SSL connection error, TCP Socket closed.\n");
  if (failed) {
    AppendSslErrorLog();
    throw TextError("SSL Connection error");
  }
  if (!quiet_) {
    std::printf("SSL Handshake Completed\n");
    std::fflush(stdout);
  }
  return tlsActive_ ? 1 : 0;
}

std::string ASocket::getVerifyError() const { return X509_verify_cert_error_string(verifyError_); }

long ASocket::getPeerVerifyResult() const {
  // Without an active session nothing was checked, so a stored 0, which equals X509_V_OK, must not
  // be returned as success.
  if (ssl_ == nullptr || !tlsActive_) return verifyError_ != 0 ? verifyError_ : X509_V_ERR_UNSPECIFIED;
  // SSL_get_verify_result() gives X509_V_OK when the peer sent no certificate, hence this test
  // first. The get0 call adds no reference, so nothing needs freeing.
  if (SSL_get0_peer_certificate(ssl_) == nullptr) return X509_V_ERR_UNSPECIFIED;
  return SSL_get_verify_result(ssl_);
}

std::string ASocket::getPeerVerifyErrorText() const { return X509_verify_cert_error_string(getPeerVerifyResult()); }

}  // namespace sorpen
