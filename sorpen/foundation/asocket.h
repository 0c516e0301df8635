// ASocket: a TCP client connection with big-endian stream operations that
// can be switched to TLS once connected.
//
// One thread may read while another writes. The descriptor blocks and the
// deadlines are the socket's own receive and send time-outs. Under TLS,
// OpenSSL works on buffers of this class, never on the descriptor: each
// OpenSSL call runs under a lock that only covers the work in memory, and the
// socket is read and written outside it, so neither side keeps the other out
// for longer than one call, and the records of one write leave in one send.
// shutdownBoth() wakes a blocked reader or writer at once; close() waits for
// operations still running on other threads before it releases the handle.
#pragma once

#include <openssl/ssl.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/byte_queue.h"
#include "foundation/component_log.h"
#include "foundation/streams.h"

namespace sorpen {

class ASocket : public AOutputStream, public AInputStream {
 public:
  enum State : int32_t {
    STATE_CREATED = 0,
    STATE_CONNECTED = 1,
    STATE_CLOSED_BY_PEER = 3,
    STATE_CONNECTING = 4,
    STATE_FAILED = 5,
  };
  // Deadlines of connect, of each read and of each write (milliseconds).
  static constexpr int32_t kConnectTimeoutMs = 30000;
  static constexpr int32_t kDefaultIoTimeoutMs = 60000;

  // Connects at once; raises "Cannot resolve address" or "Unable to connect".
  ASocket(const std::string& host, uint16_t port);
  ASocket(const std::string& host, uint16_t port, bool quiet);
  ASocket(const ASocket&) = delete;
  ASocket& operator=(const ASocket&) = delete;
  // Frees the TLS state and closes the handle if the owner has not.
  ~ASocket() override;

  void write(const uint8_t* bytes, size_t length) override;
  void writeInt(uint32_t value) override;
  void writeString(const char* text) override;
  void flush() override {}
  void close() override;
  void writeByte(uint32_t value) override;
  void writeShort(uint32_t value) override;
  // Plain: sendmsg over all buffers. TLS: small buffers are gathered so that
  // each SSL_write gets a large one; large buffers are written in place.
  void writeVec(const iovec* buffers, size_t count) override;
  // Plain: memory pieces through sendmsg, pipe pieces spliced to the socket,
  // each marked as followed by more until the last. TLS: as writeVec (no
  // pipe pieces).
  void writePieces(const OutPiece* pieces, size_t count) override;
  // TLS: as writePieces, but the records of the first kFirstAwaitedBytes
  // leave as soon as they are encrypted. Plain: writePieces.
  void writePiecesAwaited(const OutPiece* pieces, size_t count) override;
  static constexpr size_t kFirstAwaitedBytes = size_t(32) << 10;

  int32_t read(uint8_t* buffer, size_t offset, size_t size) override;
  int32_t readInt(uint32_t& value) override;
  int32_t readShort(int16_t& value) override;
  int32_t readByte(uint8_t& value) override;
  int32_t readFully(uint8_t* buffer, size_t offset, size_t count) override;

  // Runs the TLS client handshake; 1 when TLS is active, else 0. With verify
  // the peer's certificate must chain to the default trust locations and name
  // the host; a certificate failure returns 0 and getVerifyError() tells why.
  // Any other handshake failure raises "SSL Connection error".
  int startTLS(bool verify);
  void setUseTLS(bool useTls) { useTls_ = useTls; }
  // Reads and writes go through the TLS session.
  bool usesTLS() const { return useTls_ && ssl_ != nullptr; }
  bool isTLSActive() const { return tlsActive_; }
  // Text of the certificate error recorded in this socket's last handshake.
  std::string getVerifyError() const;
  // After a handshake without verification: the result of checking the
  // peer's certificate anyway (X509_V_OK when it verifies) and its text.
  long getPeerVerifyResult() const;
  std::string getPeerVerifyErrorText() const;

  // Shuts both directions down without releasing the handle: reads and
  // writes in progress on other threads fail at once, later ones too.
  void shutdownBoth();

  // The peer is a socket of this host in this network namespace, so
  // waitDelivered() can see it read (asked once, then kept). Elsewhere
  // (another host, another namespace, a virtual machine's bridge) bytes
  // sent from a file's pages may still be those pages long after they
  // were acknowledged.
  bool peerOnThisHost();
  // The write time-out from now on (MonotonicMs()), 0 for none.
  int64_t writeDeadline() const;
  // Waits until the peer on this host has every byte written: acknowledged
  // and read (its receive queue still holds what was sent, not a copy).
  // False once the deadline (0: none) has passed, the socket was shut down,
  // or the peer cannot be asked.
  bool waitDelivered(int64_t deadline);

  // 0 waits without limit (TCP keep-alive still notices a vanished peer).
  void setTimeouts(int32_t readMs, int32_t writeMs);
  int32_t getState() const { return state_.load(); }
  int getHandle() const;
  const std::string& getHost() const { return host_; }
  AComponentLog& log() { return log_; }

 private:
  class Operation;

  void connect(const std::string& host, uint16_t port);
  void createContext(bool verify);
  // 1 ready (or shut down), 0 deadline passed.
  int waitReady(short events, int32_t timeoutMs);
  // The TLS session's own input and output, through tlsIn/tlsOutPending_.
  static int bioWrite(BIO* bio, const char* bytes, int length);
  static int bioRead(BIO* bio, char* into, int size);
  static long bioCtrl(BIO* bio, int command, long number, void* pointer);
  static BIO_METHOD* bufferMethod();
  // Reads what the socket has into the TLS input unless another thread did
  // since OpenSSL found none (feeds: tlsFeeds_ then). The end of the stream
  // is passed on to OpenSSL. 1 done, -1 error with errno set.
  int feedTls(int fd, uint64_t feeds);
  // Sends what OpenSSL has produced, in order; false with errno set.
  bool sendTlsOutput(int fd);
  // The close_notify of close(): sent only if that does not wait.
  void sendTlsCloseNotify(int fd);
  // >0 bytes, 0 end of stream, -1 error with errno set.
  ssize_t transferIn(uint8_t* buffer, size_t size);
  // Under TLS the records leave once firstSend bytes of them have gathered,
  // then once kTlsSendFrom have, and at the end.
  ssize_t transferOut(const iovec* buffers, size_t count, size_t firstSend = kTlsSendFrom);
  // flags: MSG_MORE when more bytes follow at once.
  ssize_t plainOut(int fd, const iovec* buffers, size_t count, int flags = 0);
  // Moves length bytes from a pipe that holds them to the socket.
  ssize_t spliceOut(int fd, int pipeFd, size_t length, bool more);
  ssize_t transferPieces(const OutPiece* pieces, size_t count, size_t firstSend = kTlsSendFrom);
  // Encrypts all bytes, sending the records once sendFrom bytes of them
  // have gathered (kTlsSendFrom after the first send); false with errno set.
  bool tlsOut(int fd, const uint8_t* bytes, size_t length, size_t& sendFrom);
  static constexpr size_t kTlsSendFrom = size_t(256) << 10;
  // Blocking for plain use, non-blocking under TLS.
  void setBlocking(int fd, bool blocking);
  void applyTimeouts(int fd);
  void failWrite(int error);
  void failRead(int error);
  static int verify_callback(int verdict, X509_STORE_CTX* store);

  int handle_ = -1;
  int32_t byteOrder_ = 1;
  AComponentLog log_{"ASocket"};
  std::atomic<int32_t> state_{STATE_CREATED};
  bool quiet_ = false;
  SSL* ssl_ = nullptr;
  SSL_CTX* context_ = nullptr;
  bool tlsActive_ = false;
  bool useTls_ = false;

  std::string host_;
  long verifyError_ = 0;
  int32_t readTimeoutMs_ = kDefaultIoTimeoutMs;
  int32_t writeTimeoutMs_ = kDefaultIoTimeoutMs;
  std::atomic<bool> shut_{false};
  // peerOnThisHost(): -1 not asked yet, else 0 or 1.
  std::atomic<int8_t> peerOnThisHost_{-1};
  std::atomic<bool> blocking_{false};
  // Input not yet taken (decrypted under TLS): one read of the socket or
  // one SSL_read serves several small reads, such as a packet's header and
  // its payload.
  std::vector<uint8_t> in_;
  size_t inPos_ = 0;
  size_t inEnd_ = 0;
  std::vector<iovec> outBuffers_;
  std::vector<uint8_t> tlsGather_;
  std::vector<iovec> pieceBuffers_;
  // Under tlsRawMutex_ (taken inside tlsMutex_, or alone by a feed): the
  // records received and not yet taken by OpenSSL, the end of the stream,
  // the number of feeds so far and its value when OpenSSL last found no
  // input. A feed thus never waits for OpenSSL's work.
  std::vector<uint8_t> tlsRaw_;
  size_t tlsRawPos_ = 0;
  bool tlsEof_ = false;
  uint64_t tlsFeeds_ = 0;
  uint64_t tlsFeedsWhenStarved_ = 0;
  std::mutex tlsRawMutex_;
  // Reading thread only: the last SSL_read left nothing buffered, so the
  // next one waits for input first (tlsDrainedFeeds_ feeds then).
  bool tlsDrained_ = false;
  uint64_t tlsDrainedFeeds_ = 0;
  // Under tlsMutex_: the records OpenSSL produced and nobody has sent yet.
  ByteQueue tlsOutPending_;
  // Under tlsFeedMutex_: one thread at a time reads the socket for TLS.
  std::vector<uint8_t> tlsFeedBuffer_;
  std::mutex tlsFeedMutex_;
  // Under tlsSendMutex_: one thread at a time takes the output and sends it.
  ByteQueue tlsSending_;
  std::mutex tlsSendMutex_;
  std::mutex tlsMutex_;
  std::mutex opsMutex_;
  std::condition_variable opsDone_;
  int32_t opsRunning_ = 0;
};

}  // namespace sorpen
