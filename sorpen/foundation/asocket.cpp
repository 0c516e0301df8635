/*
 * Carries bytes over one TCP connection, plain or through an OpenSSL session. Public writes end in
 * plainOut, spliceOut or tlsOut, and reads go through transferIn, which serves small ones from an
 * input buffer. The connection state gates both directions: a failure or a close by the peer
 * changes it, and later calls then return at once. Each transfer registers as an Operation, so
 * close can shut the socket down, wait for running transfers to end and only then release the
 * descriptor. The TLS session is shared by reader and writer under one mutex, which is not held
 * while encrypted output is sent or more input is awaited.
 */
#include "foundation/asocket.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <openssl/err.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

#include "common/byteorder.h"
#include "foundation/error.h"
#include "foundation/peer_queue.h"
#include "foundation/sleep.h"

namespace sorpen {

namespace {

// A write to a socket the peer closed must fail with EPIPE, never end the
// process: OpenSSL writes through plain write(), so SIGPIPE is ignored.
void IgnoreSigpipeOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action{};
    sigaction(SIGPIPE, nullptr, &action);
    // Only the default action is replaced; a handler installed by the rest of the process stays in
    // force.
    if (action.sa_handler == SIG_DFL) {
      action.sa_handler = SIG_IGN;
      sigemptyset(&action.sa_mask);
      action.sa_flags = 0;
      sigaction(SIGPIPE, &action, nullptr);
    }
  });
}

}  // namespace

// Counts an operation on the handle so close() can wait for it to end.
class ASocket::Operation {
 public:
  // The descriptor is copied and the count raised under the mutex that close uses, so the
  // descriptor stays open until this object is destroyed. A socket already closed is not counted,
  // and ok() reports it.
  explicit Operation(ASocket& socket) : socket_(socket) {
    std::lock_guard<std::mutex> lock(socket_.opsMutex_);
    fd_ = socket_.handle_;
    if (fd_ >= 0) ++socket_.opsRunning_;
  }
  // An operation that was refused never raised the count, so it must not lower it.
  ~Operation() {
    if (fd_ < 0) return;
    std::lock_guard<std::mutex> lock(socket_.opsMutex_);
    if (--socket_.opsRunning_ == 0) socket_.opsDone_.notify_all();
  }
  Operation(const Operation&) = delete;
  Operation& operator=(const Operation&) = delete;
  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }

 private:
  ASocket& socket_;
  int fd_ = -1;
};

ASocket::ASocket(const std::string& host, uint16_t port) : ASocket(host, port, false) {}

ASocket::ASocket(const std::string& host, uint16_t port, bool quiet) : quiet_(quiet), host_(host) {
  IgnoreSigpipeOnce();
  connect(host, port);
}

ASocket::~ASocket() {
  // Closing comes before the session is freed, because close still uses it to tell the peer that
  // TLS ends.
  if (getHandle() >= 0) close();
  if (ssl_ != nullptr) SSL_free(ssl_);
  if (context_ != nullptr) SSL_CTX_free(context_);
}

// Takes opsMutex_, which is not recursive, so it must not be called with that mutex held. The cast
// is there because the method is const. The number returned is a snapshot; only an Operation keeps
// it from being closed.
int ASocket::getHandle() const {
  std::lock_guard<std::mutex> lock(const_cast<std::mutex&>(opsMutex_));
  return handle_;
}

void ASocket::connect(const std::string& host, uint16_t port) {
  state_ = STATE_CONNECTING;
  if (!quiet_) {
    std::printf("       connecting to %s\n", host.c_str());
    std::fflush(stdout);
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  std::string service = std::to_string(port);
  if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || found == nullptr) {
    state_ = STATE_FAILED;
    throw TextError("Cannot resolve address");
  }
  int fd = -1;
  // Addresses are tried in the order the resolver gave them until one connects. The time limit
  // applies to each address, so a host with three silent addresses can take three times as long to
  // fail.
  for (addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
    // Non-blocking for now, so that the wait for the connection can be limited by poll.
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    bool connected = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0;
    if (!connected && errno == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      int error = 0;
      socklen_t length = sizeof error;
      // A socket also turns writable when connecting has failed; SO_ERROR tells the two apart.
      connected = poll(&p, 1, kConnectTimeoutMs) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 &&
                  error == 0;
    }
    if (!connected) {
      ::close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(found);
  if (fd < 0) {
    state_ = STATE_FAILED;
    std::printf("Error: %s\n", "Unable to connect");
    std::fflush(stdout);
    throw TextError("Unable to connect");
  }
  int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  // The kernel's send and receive time-outs limit only blocking calls, so the two settings belong
  // together.
  setBlocking(fd, true);
  applyTimeouts(fd);
  {
    // The descriptor becomes visible to other methods only once it is connected and fully set up.
    std::lock_guard<std::mutex> lock(opsMutex_);
    handle_ = fd;
  }
  if (!quiet_) {
    std::printf("  Connected\n");
    std::fflush(stdout);
  }
  state_ = STATE_CONNECTED;
}

// Returns 0 only when the time is up. Everything else, including a shutdown or a failed poll,
// returns 1 so that the caller retries and meets the real condition itself. Waiting in slices lets
// it notice shut_: a limit of 600 ms is waited as about 250, 250 and 100. A limit of 0 or less
// waits without end.
int ASocket::waitReady(short events, int32_t timeoutMs) {
  const int64_t deadline = timeoutMs > 0 ? MonotonicMs() + timeoutMs : 0;
  for (;;) {
    if (shut_.load()) return 1;
    int fd = getHandle();
    if (fd < 0) return 1;
    int slice = 250;
    if (deadline != 0) {
      int64_t left = deadline - MonotonicMs();
      if (left <= 0) return 0;
      if (left < slice) slice = int(left);
    }
    pollfd p{fd, events, 0};
    int rc = poll(&p, 1, slice);
    if (rc > 0) return 1;
    if (rc < 0 && errno != EINTR) return 1;
  }
}

void ASocket::setBlocking(int fd, bool blocking) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK));
  // Remembered because EAGAIN means an expired time-out on a blocking socket, but only that it is
  // time to wait on a non-blocking one.
  blocking_ = blocking;
}

void ASocket::applyTimeouts(int fd) {
  const int32_t limits[] = {readTimeoutMs_, writeTimeoutMs_};
  const int options[] = {SO_RCVTIMEO, SO_SNDTIMEO};
  for (size_t i = 0; i < 2; ++i) {
    timeval limit{};
    // A limit of 1500 ms becomes 1 second and 500000 microseconds. A zero timeval switches the
    // time-out off, which is what 0 and negative limits ask for.
    limit.tv_sec = limits[i] > 0 ? limits[i] / 1000 : 0;
    limit.tv_usec = limits[i] > 0 ? (limits[i] % 1000) * 1000 : 0;
    setsockopt(fd, SOL_SOCKET, options[i], &limit, sizeof limit);
  }
}

void ASocket::setTimeouts(int32_t readMs, int32_t writeMs) {
  readTimeoutMs_ = readMs;
  writeTimeoutMs_ = writeMs;
  const int fd = getHandle();
  if (fd >= 0) applyTimeouts(fd);
}

// Returns the bytes delivered, possibly fewer than asked for, 0 at the end of the stream or after
// a shutdown, or -1 with errno set. The input buffer's positions are used without a lock, so only
// one thread may read at a time.
ssize_t ASocket::transferIn(uint8_t* buffer, size_t size) {
  Operation op(*this);
  if (!op.ok()) {
    errno = EBADF;
    return -1;
  }
  // Small reads go through the input buffer.
  constexpr size_t kInputBuffer = size_t(16) << 10;
  for (;;) {
    // Buffered bytes go out first even for a large read; otherwise later data would overtake them.
    if (inPos_ < inEnd_) {
      const size_t n = std::min(size, inEnd_ - inPos_);
      std::memcpy(buffer, in_.data() + inPos_, n);
      inPos_ += n;
      return ssize_t(n);
    }
    // A 4-byte read fetches up to 16384 bytes, so the small reads after it often need no system
    // call. Reads of 16384 bytes and more go straight into the caller's memory.
    const bool buffered = size < kInputBuffer;
    if (buffered && in_.size() != kInputBuffer) in_.resize(kInputBuffer);
    uint8_t* into = buffered ? in_.data() : buffer;
    const size_t room = buffered ? kInputBuffer : size;
    if (useTls_ && ssl_ != nullptr) {
      // Nothing buffered: wait for input first rather than ask OpenSSL for
      // it and be told to wait (and meet the writer in its lock).
      if (tlsDrained_) {
        tlsDrained_ = false;
        if (feedTls(op.fd(), tlsDrainedFeeds_) < 0) return shut_.load() ? 0 : -1;
      }
      int n;
      int error = SSL_ERROR_NONE;
      unsigned long reason = 0;
      uint64_t feeds;
      bool produced;
      {
        std::lock_guard<std::mutex> lock(tlsMutex_);
        const size_t before = tlsOutPending_.size();
        // SSL_get_error also looks at the thread's error queue, so an old entry would make this
        // call look failed.
        ERR_clear_error();
        n = SSL_read(ssl_, into, int(room > 0x40000000 ? 0x40000000 : room));
        if (n <= 0) {
          error = SSL_get_error(ssl_, n);
          if (error == SSL_ERROR_SSL) reason = ERR_peek_error();
        } else if (SSL_has_pending(ssl_) == 0) {
          // Taken inside tlsMutex_; code that needs both has to keep this order or risk a
          // deadlock. The feed count is read under the same lock as the raw position, so the two
          // describe one moment.
          std::lock_guard<std::mutex> raw(tlsRawMutex_);
          tlsDrained_ = tlsRaw_.size() == tlsRawPos_;
          tlsDrainedFeeds_ = tlsFeeds_;
        }
        feeds = tlsFeedsWhenStarved_;
        produced = tlsOutPending_.size() > before;
      }
      // Reading made an answer (a key update, an alert): it leaves now.
      if (produced && !sendTlsOutput(op.fd())) return shut_.load() ? 0 : -1;
      if (n > 0) {
        if (!buffered) return n;
        // The bytes went into the input buffer, so the loop turns once more and the copy at its
        // top delivers them.
        inPos_ = 0;
        inEnd_ = size_t(n);
        continue;
      }
      if (error == SSL_ERROR_WANT_READ) {
        // No complete record was at hand: more raw input is fetched with the session unlocked,
        // which lets a writer proceed meanwhile.
        if (feedTls(op.fd(), feeds) < 0) return shut_.load() ? 0 : -1;
        continue;
      }
      if (error == SSL_ERROR_ZERO_RETURN) return 0;
      // A peer that drops the connection without a TLS close counts as a close.
      if (error == SSL_ERROR_SYSCALL && (n == 0 || errno == 0)) return 0;
      // Newer OpenSSL reports a missing TLS close as a protocol error instead of a system error,
      // so it needs a test of its own to end the same way.
      if (error == SSL_ERROR_SSL && ERR_GET_REASON(reason) == SSL_R_UNEXPECTED_EOF_WHILE_READING) return 0;
      if (shut_.load()) return 0;
      // TLS errors do not set errno, and failRead prints it.
      if (error != SSL_ERROR_SYSCALL) errno = EPROTO;
      return -1;
    }
    if (shut_.load()) return 0;
    ssize_t n = recv(op.fd(), into, room, 0);
    if (n > 0 && buffered) {
      inPos_ = 0;
      inEnd_ = size_t(n);
      continue;
    }
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return shut_.load() ? 0 : -1;
    // Blocking, the socket's receive time-out has passed.
    if (blocking_.load() || waitReady(POLLIN, readTimeoutMs_) == 0) {
      errno = ETIMEDOUT;
      return -1;
    }
  }
}

// Encrypts the bytes and sends the output whenever at least sendFrom bytes are pending. With
// sendFrom at 4096 and 100000 bytes to write, the first call takes 4096 bytes and their output
// leaves at once; after that kTlsSendFrom applies. What stays below the mark is left pending for
// the caller to send. sendFrom must be above 0, as it also limits the chunk.
bool ASocket::tlsOut(int fd, const uint8_t* bytes, size_t length, size_t& sendFrom) {
  // One call encrypts at most this much, so a reader is never kept from the
  // TLS session for long.
  constexpr size_t kMostPerCall = size_t(64) << 10;
  size_t done = 0;
  while (done < length) {
    if (shut_.load()) {
      errno = EPIPE;
      return false;
    }
    const size_t chunk = std::min({length - done, kMostPerCall, sendFrom});
    int n;
    int error;
    uint64_t feeds;
    size_t pending;
    {
      std::lock_guard<std::mutex> lock(tlsMutex_);
      ERR_clear_error();
      n = SSL_write(ssl_, bytes + done, int(chunk));
      error = n > 0 ? SSL_ERROR_NONE : SSL_get_error(ssl_, n);
      feeds = tlsFeedsWhenStarved_;
      pending = tlsOutPending_.size();
    }
    if (n > 0) {
      done += size_t(n);
      if (pending >= sendFrom) {
        if (!sendTlsOutput(fd)) return false;
        sendFrom = kTlsSendFrom;
      }
      continue;
    }
    // A renegotiation: what it has to say goes out, its answer comes in.
    if (error == SSL_ERROR_WANT_READ) {
      // OpenSSL wants an interrupted write repeated with the same data. Neither done nor sendFrom
      // has changed, so the next turn offers the same chunk.
      if (!sendTlsOutput(fd) || feedTls(fd, feeds) < 0) return false;
      continue;
    }
    if (error != SSL_ERROR_SYSCALL || errno == 0) errno = EPROTO;
    return false;
  }
  return true;
}

// Works on a copy of the buffer list, because a partial send moves the start of a buffer and the
// caller's list is const. Returns only after everything is sent or an error occurs.
ssize_t ASocket::plainOut(int fd, const iovec* buffers, size_t count, int flags) {
  outBuffers_.assign(buffers, buffers + count);
  size_t next = 0;
  size_t done = 0;
  while (next < outBuffers_.size()) {
    // Empty buffers are skipped so that a list with nothing left does not end in a send of 0
    // bytes, which would count as a failure below.
    if (outBuffers_[next].iov_len == 0) {
      ++next;
      continue;
    }
    if (shut_.load()) {
      errno = EPIPE;
      return -1;
    }
    msghdr message{};
    message.msg_iov = &outBuffers_[next];
    // The kernel refuses more than IOV_MAX buffers in one call; longer lists take several turns.
    message.msg_iovlen = std::min<size_t>(outBuffers_.size() - next, IOV_MAX);
    // Only the last send may go without the flag.
    const int more = next + message.msg_iovlen < outBuffers_.size() ? MSG_MORE : flags;
    ssize_t n = sendmsg(fd, &message, MSG_NOSIGNAL | more);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Blocking, the socket's send time-out has passed.
      if (blocking_.load() || waitReady(POLLOUT, writeTimeoutMs_) == 0) {
        errno = ETIMEDOUT;
        return -1;
      }
      continue;
    }
    if (n <= 0) {
      if (n == 0) errno = EPIPE;
      return -1;
    }
    done += size_t(n);
    // Buffers sent in full are passed and the one cut short is advanced. With buffers of 100 and
    // 50 bytes and 120 sent, the second keeps its last 30.
    for (size_t left = size_t(n); left > 0;) {
      iovec& b = outBuffers_[next];
      const size_t step = std::min(left, b.iov_len);
      b.iov_base = static_cast<uint8_t*>(b.iov_base) + step;
      b.iov_len -= step;
      left -= step;
      if (b.iov_len == 0) ++next;
    }
  }
  return ssize_t(done);
}

// Sends the buffers in order and returns their total length, or -1 with errno set. Under TLS,
// small neighbours are joined so that they share records: 10 KB, 60 KB and 10 KB go to tlsOut as
// three calls, while ten buffers of 1 KB go as one. The gathering buffer is a member reused
// between calls, so writers must not overlap.
ssize_t ASocket::transferOut(const iovec* buffers, size_t count, size_t firstSend) {
  Operation op(*this);
  if (!op.ok()) {
    errno = EBADF;
    return -1;
  }
  if (!useTls_ || ssl_ == nullptr) return plainOut(op.fd(), buffers, count);
  // Buffers below one TLS record are gathered; larger ones go out in place.
  constexpr size_t kGatherBelow = size_t(16) << 10;
  constexpr size_t kGatherMost = size_t(64) << 10;
  size_t sendFrom = firstSend;
  size_t done = 0;
  tlsGather_.clear();
  for (size_t i = 0; i < count; ++i) {
    const auto* bytes = static_cast<const uint8_t*>(buffers[i].iov_base);
    const size_t length = buffers[i].iov_len;
    const bool small = length < kGatherBelow;
    // Gathered bytes precede this buffer in the stream, so they leave before a large one is
    // written or when this one would not fit.
    if (!tlsGather_.empty() && (!small || tlsGather_.size() + length > kGatherMost)) {
      if (!tlsOut(op.fd(), tlsGather_.data(), tlsGather_.size(), sendFrom)) return -1;
      tlsGather_.clear();
    }
    if (small) {
      tlsGather_.insert(tlsGather_.end(), bytes, bytes + length);
    } else if (!tlsOut(op.fd(), bytes, length, sendFrom)) {
      return -1;
    }
    done += length;
  }
  if (!tlsGather_.empty() && !tlsOut(op.fd(), tlsGather_.data(), tlsGather_.size(), sendFrom)) return -1;
  // tlsOut may have left output below its threshold, and nothing later in this call would send it.
  if (!sendTlsOutput(op.fd())) return -1;
  return ssize_t(done);
}

// Moves exactly length bytes from the pipe to the socket. The caller must have put them into the
// pipe already.
ssize_t ASocket::spliceOut(int fd, int pipeFd, size_t length, bool more) {
  size_t done = 0;
  while (done < length) {
    if (shut_.load()) {
      errno = EPIPE;
      return -1;
    }
    const ssize_t n = splice(pipeFd, nullptr, fd, nullptr, length - done, more ? SPLICE_F_MORE : 0);
    if (n > 0) {
      done += size_t(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // EAGAIN does not say which end was not ready; bytes still held in the pipe mean that the
      // socket is full and waiting makes sense.
      int held = 0;
      // The pipe is never empty here: an empty one is a fault of ours.
      if (ioctl(pipeFd, FIONREAD, &held) != 0 || held == 0) {
        errno = EIO;
        return -1;
      }
      // Blocking, the socket's send time-out has passed.
      if (blocking_.load() || waitReady(POLLOUT, writeTimeoutMs_) == 0) {
        errno = ETIMEDOUT;
        return -1;
      }
      continue;
    }
    if (n == 0) errno = EIO;
    return -1;
  }
  return ssize_t(done);
}

// Keeps the order of the pieces while mixing memory and pipes. Memory, memory, pipe, memory
// becomes one sendmsg, one splice and another sendmsg, with all but the last marked as having more
// to follow. firstSend matters only under TLS.
ssize_t ASocket::transferPieces(const OutPiece* pieces, size_t count, size_t firstSend) {
  Operation op(*this);
  if (!op.ok()) {
    errno = EBADF;
    return -1;
  }
  if (useTls_ && ssl_ != nullptr) {
    // Pipes hold bytes for plain connections only.
    pieceBuffers_.clear();
    for (size_t i = 0; i < count; ++i) {
      // The whole list is checked before anything is sent, so a refused list leaves the stream
      // intact.
      if (pieces[i].pipeFd >= 0) {
        errno = EINVAL;
        return -1;
      }
      pieceBuffers_.push_back({const_cast<uint8_t*>(pieces[i].bytes), pieces[i].length});
    }
    // transferOut takes an operation of its own.
    return transferOut(pieceBuffers_.data(), pieceBuffers_.size(), firstSend);
  }
  size_t done = 0;
  for (size_t i = 0; i < count;) {
    if (pieces[i].pipeFd >= 0) {
      if (pieces[i].length > 0 && spliceOut(op.fd(), pieces[i].pipeFd, pieces[i].length, i + 1 < count) < 0)
        return -1;
      done += pieces[i].length;
      ++i;
      continue;
    }
    pieceBuffers_.clear();
    for (; i < count && pieces[i].pipeFd < 0; ++i) {
      pieceBuffers_.push_back({const_cast<uint8_t*>(pieces[i].bytes), pieces[i].length});
      done += pieces[i].length;
    }
    if (plainOut(op.fd(), pieceBuffers_.data(), pieceBuffers_.size(), i < count ? MSG_MORE : 0) < 0) return -1;
  }
  return ssize_t(done);
}

// The writers return nothing; a caller learns of a failure from the state, which also makes later
// reads and writes return without touching the socket.
void ASocket::failWrite(int error) {
  state_ = STATE_FAILED;
  // A write after our own shutdown is expected while a session stops.
  if (!shut_.load()) std::fprintf(stderr, "Socket write failed: %s\n", std::strerror(error));
}

void ASocket::failRead(int error) {
  state_ = STATE_FAILED;
  if (!shut_.load()) std::fprintf(stderr, "Socket recv failed: %s\n", std::strerror(error));
}

void ASocket::write(const uint8_t* bytes, size_t length) {
  if (state_.load() != STATE_CONNECTED || length == 0) return;
  const iovec buffer{const_cast<uint8_t*>(bytes), length};
  if (transferOut(&buffer, 1) < 0) failWrite(errno);
}

void ASocket::writeVec(const iovec* buffers, size_t count) {
  if (state_.load() != STATE_CONNECTED || count == 0) return;
  if (transferOut(buffers, count) < 0) failWrite(errno);
}

void ASocket::writePieces(const OutPiece* pieces, size_t count) {
  if (state_.load() != STATE_CONNECTED || count == 0) return;
  if (transferPieces(pieces, count) < 0) failWrite(errno);
}

void ASocket::writePiecesAwaited(const OutPiece* pieces, size_t count) {
  if (state_.load() != STATE_CONNECTED || count == 0) return;
  // Differs from writePieces only in the first-send threshold, so on a plain connection the two do
  // the same.
  if (transferPieces(pieces, count, kFirstAwaitedBytes) < 0) failWrite(errno);
}

void ASocket::writeByte(uint32_t value) {
  uint8_t byte = uint8_t(value);
  write(&byte, 1);
}

void ASocket::writeShort(uint32_t value) {
  uint8_t bytes[2];
  // Only the low 16 bits are kept: 0x12345 goes out as 23 45.
  qel::PutBe16(bytes, uint16_t(value));
  write(bytes, sizeof bytes);
}

void ASocket::writeInt(uint32_t value) {
  uint8_t bytes[4];
  qel::PutBe32(bytes, value);
  write(bytes, sizeof bytes);
}

void ASocket::writeString(const char* text) {
  if (text != nullptr) write(reinterpret_cast<const uint8_t*>(text), std::strlen(text));
}

// A result of 0 can mean an unconnected socket, a size of 0 or the end of the stream; the state
// tells them apart. The size is capped so that the count fits the result type.
int32_t ASocket::read(uint8_t* buffer, size_t offset, size_t size) {
  if (state_.load() != STATE_CONNECTED) return 0;
  if (size == 0) return 0;
  ssize_t n = transferIn(buffer + offset, size > 0x7FFFFFFF ? 0x7FFFFFFF : size);
  if (n < 0) {
    failRead(errno);
    return -1;
  }
  if (n == 0) state_ = STATE_CLOSED_BY_PEER;
  return int32_t(n);
}

// Returns count or -1, never a part. If the stream ends early, the bytes received so far are
// already in the buffer but their number is lost. Unlike read, it reports an unconnected socket as
// -1.
int32_t ASocket::readFully(uint8_t* buffer, size_t offset, size_t count) {
  if (state_.load() != STATE_CONNECTED) return -1;
  if (count > 0x7FFFFFFF) return -1;
  size_t done = 0;
  while (done < count) {
    ssize_t n = transferIn(buffer + offset + done, count - done);
    if (n < 0) {
      failRead(errno);
      return -1;
    }
    if (n == 0) {
      state_ = STATE_CLOSED_BY_PEER;
      return -1;
    }
    done += size_t(n);
  }
  return int32_t(done);
}

int32_t ASocket::readByte(uint8_t& value) {
  uint8_t byte = 0;
  int32_t rc = readFully(&byte, 0, 1);
  // On failure the caller's value keeps what it held; readShort and readInt do the same.
  if (rc >= 0) value = byte;
  return rc;
}

int32_t ASocket::readShort(int16_t& value) {
  uint8_t bytes[2];
  if (readFully(bytes, 0, 2) < 0) return -1;
  // The cast restores the sign: FF FE reads as -2.
  value = int16_t(qel::GetBe16(bytes));
  return 2;
}

int32_t ASocket::readInt(uint32_t& value) {
  uint8_t bytes[4];
  if (readFully(bytes, 0, 4) < 0) return -1;
  value = qel::GetBe32(bytes);
  return 4;
}

// 0 means no deadline, which is how waitDelivered takes it.
int64_t ASocket::writeDeadline() const { return writeTimeoutMs_ > 0 ? MonotonicMs() + writeTimeoutMs_ : 0; }

bool ASocket::peerOnThisHost() {
  // A negative value means not asked yet. The first answer is kept, so the peer is looked up once.
  int8_t known = peerOnThisHost_.load();
  if (known < 0) {
    const int fd = getHandle();
    known = fd >= 0 && LocalPeerUnread(fd) >= 0 ? 1 : 0;
    peerOnThisHost_ = known;
  }
  return known == 1;
}

// SIOCOUTQ gives the bytes the peer has not acknowledged yet, and it is checked every millisecond.
// False means the deadline passed, the socket was shut or the queue could not be read, not that
// the data was lost.
bool ASocket::waitDelivered(int64_t deadline) {
  for (;;) {
    const int fd = getHandle();
    int queued = 0;
    if (fd < 0 || shut_.load() || ioctl(fd, SIOCOUTQ, &queued) != 0) return false;
    // Acknowledged, and read by the peer: a peer that cannot be asked
    // (-1) has not been seen to read.
    if (queued == 0 && LocalPeerUnread(fd) == 0) return true;
    if (deadline != 0 && MonotonicMs() >= deadline) return false;
    SleepMs(1);
  }
}

// Wakes transfers blocked in the kernel but keeps the descriptor open, so its number cannot be
// reused under them. The flag is set first, so a woken transfer sees an intended end and not an
// error. close still has to follow.
void ASocket::shutdownBoth() {
  std::lock_guard<std::mutex> lock(opsMutex_);
  shut_ = true;
  if (handle_ >= 0) ::shutdown(handle_, SHUT_RDWR);
}

void ASocket::close() {
  // The TLS farewell needs a working connection, so it comes before the socket shutdown and is
  // skipped once shutdownBoth has run.
  if (tlsActive_ && !shut_.load()) {
    {
      std::lock_guard<std::mutex> lock(tlsMutex_);
      // A result of 0 means our close message was produced but the peer's has not been seen; the
      // second call looks for it.
      if (SSL_shutdown(ssl_) == 0) SSL_shutdown(ssl_);
      ERR_clear_error();
    }
    const int fd = getHandle();
    if (fd >= 0) sendTlsCloseNotify(fd);
  }
  tlsActive_ = false;
  int fd;
  {
    std::unique_lock<std::mutex> lock(opsMutex_);
    if (handle_ < 0) return;
    fd = handle_;
    shut_ = true;
    ::shutdown(fd, SHUT_RDWR);
    // The wait releases the mutex, without which ending operations could not lower the count. A
    // thread that holds an Operation must not call close, since it would wait for itself.
    opsDone_.wait(lock, [this] { return opsRunning_ == 0; });
    // Cleared before the descriptor is released, so that no later call can reach a number the
    // kernel has given to something else.
    handle_ = -1;
  }
  ::close(fd);
}

}  // namespace sorpen
