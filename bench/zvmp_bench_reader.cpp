// The controller's half of a sorpen session, written for speed: accepts the
// client, runs the ZPCP set-up (TLS when asked), logs it in, offers one
// floppy, takes its map request and reads the whole medium with read
// requests of a given size, several in flight, then releases the medium.
//
//   zvmp_bench_reader --blocks N [--request-blocks R | --whole] [--depth D]
//                     [--max-blocks M] [--tls CERT KEY] [--verify]
//
// Prints "port=P" once listening on 127.0.0.1, "mapped" once the medium is
// mapped, then waits for a line on standard input before reading. At the end
// prints one line: seconds bytes cpu-seconds [sha256 with --verify].
// Every response is checked for its place in the medium and every status
// must be 0. Exit 0 on success, 1 on any failure (with a message).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/byteorder.h"

namespace {

// Types with the top bit set are the ones this program sends; the others come from the client.
constexpr uint16_t kLogin = 0x0100, kGetVDiskInfo = 0x0200, kMapRequest2 = 0x0211, kReleaseAck = 0x0220,
                   kReadResponse = 0x0300, kHeartbeat = 0x0400, kClientStatus = 0x0410, kLoginResponse = 0x8100,
                   kVDiskInfo = 0x8200, kRelease = 0x8240, kReadRequest = 0x8300;
constexpr uint8_t kKindFloppy = 4;
// Magic (4 bytes), total length including this header (4), type (2) and disk (2), the numbers
// big-endian.
constexpr size_t kHeader = 12;
constexpr size_t kSessionRequest = 53;
constexpr uint32_t kBlock = 512;

struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// An empty cert means a plain connection. requestBlocks has no effect when whole is set, and
// maxBlocks limits one response, not one request.
struct Options {
  uint64_t blocks = 0;
  uint32_t requestBlocks = 128;
  bool whole = false;
  uint32_t depth = 1;
  uint32_t maxBlocks = 63;
  std::string cert, key;
  bool verify = false;
};

double Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// User plus system time of the whole process since it started; Run uses only the difference of two
// readings.
double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

std::vector<uint8_t> Packet(uint16_t type, uint16_t disk, const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> out(kHeader + payload.size());
  std::memcpy(out.data(), "ZVMP", 4);
  qel::PutBe32(&out[4], uint32_t(out.size()));
  qel::PutBe16(&out[8], type);
  qel::PutBe16(&out[10], disk);
  std::copy(payload.begin(), payload.end(), out.begin() + kHeader);
  return out;
}

// The third field carries the most blocks one response may hold; ReadMedium rejects a response
// above it.
std::vector<uint8_t> ReadRequest(uint16_t disk, uint32_t start, uint32_t count, uint32_t most) {
  std::vector<uint8_t> body(12);
  qel::PutBe32(&body[0], start);
  qel::PutBe32(&body[4], count);
  qel::PutBe32(&body[8], most);
  return Packet(kReadRequest, disk, body);
}

// One accepted connection, plain or TLS, with a receive buffer.
class Connection {
 public:
  // Takes ownership of fd. The 4 MiB buffer never grows, so a caller of need must ask for less
  // than that; Next caps its packets at 1 MiB.
  explicit Connection(int fd) : fd_(fd), buffer_(size_t(4) << 20) {}
  ~Connection() {
    if (ssl_ != nullptr) SSL_free(ssl_);
    if (context_ != nullptr) SSL_CTX_free(context_);
    ::close(fd_);
  }

  // Call this only while the receive buffer is empty: bytes already taken by a plain recv would
  // never reach the TLS library.
  void startTls(const std::string& cert, const std::string& key) {
    context_ = SSL_CTX_new(TLS_server_method());
    if (context_ == nullptr || SSL_CTX_use_certificate_chain_file(context_, cert.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(context_, key.c_str(), SSL_FILETYPE_PEM) != 1)
      throw Failure("cannot load the TLS certificate");
    // Lets OpenSSL take more than one TLS record per socket read. It is set before SSL_new because
    // the connection copies its settings from the context.
    SSL_CTX_set_read_ahead(context_, 1);
    ssl_ = SSL_new(context_);
    SSL_set_fd(ssl_, fd_);
    if (SSL_accept(ssl_) != 1) throw Failure("TLS handshake failed");
  }

  // Loops because a write may take only part of the data. MSG_NOSIGNAL turns a closed plain
  // connection into an error return instead of a SIGPIPE that would end the process.
  void send(const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ssl_ != nullptr ? SSL_write(ssl_, bytes.data() + done, int(bytes.size() - done))
                                        : ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0) throw Failure("write to the client failed");
      done += size_t(n);
    }
  }

  // At least n bytes buffered from the read position.
  void need(size_t n) {
    while (end_ - pos_ < n) {
      // Moves the unread bytes to the front only when under 64 KiB is free at the end, which keeps
      // copying rare. With pos_ 4149000 and end_ 4150000, 44304 bytes are free, so 1000 bytes move
      // and end_ becomes 1000.
      if (pos_ > 0 && buffer_.size() - end_ < (size_t(64) << 10)) {
        std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
        end_ -= pos_;
        pos_ = 0;
      }
      // An empty buffer restarts at the front without any copying.
      if (pos_ == end_) pos_ = end_ = 0;
      const size_t room = buffer_.size() - end_;
      const ssize_t got = ssl_ != nullptr ? SSL_read(ssl_, buffer_.data() + end_, int(room))
                                          : ::recv(fd_, buffer_.data() + end_, room, 0);
      if (got <= 0) throw Failure("the client closed the connection");
      end_ += size_t(got);
    }
  }
  // The pointer holds only until the next need or refill, which may move the data.
  const uint8_t* at() const { return buffer_.data() + pos_; }
  size_t buffered() const { return end_ - pos_; }
  // Unchecked: the caller must first have made sure that n bytes are buffered.
  void consume(size_t n) { pos_ += n; }
  // Waits for at least one new byte and takes whatever else the read delivers.
  void refill() { need(buffered() + 1); }

 private:
  int fd_;
  SSL_CTX* context_ = nullptr;
  SSL* ssl_ = nullptr;
  std::vector<uint8_t> buffer_;
  size_t pos_ = 0, end_ = 0;
};

struct Message {
  uint16_t type;
  uint16_t disk;
  std::vector<uint8_t> payload;
};

// The next packet that is not a heartbeat (set-up phase only).
Message Next(Connection& c) {
  for (;;) {
    c.need(kHeader);
    if (std::memcmp(c.at(), "ZVMP", 4) != 0) throw Failure("bad magic");
    const uint32_t total = qel::GetBe32(c.at() + 4);
    // The lower bound keeps the payload range below from running backwards; the upper one keeps a
    // packet well inside the receive buffer.
    if (total < kHeader || total > (1u << 20)) throw Failure("bad packet length");
    c.need(total);
    // Copies the payload out, so the message stays valid after later reads reuse the buffer.
    Message m{qel::GetBe16(c.at() + 8), qel::GetBe16(c.at() + 10),
              std::vector<uint8_t>(c.at() + kHeader, c.at() + total)};
    c.consume(total);
    if (m.type != kHeartbeat) return m;
  }
}

// Holds the client to the fixed set-up order; only heartbeats may come in between.
Message Expect(Connection& c, uint16_t type) {
  Message m = Next(c);
  if (m.type != type) throw Failure("unexpected packet type " + std::to_string(m.type));
  return m;
}

// Reads the whole medium; the data's digest when hashing.
struct Reading {
  uint64_t bytes = 0;
  std::string digest;
};

// Alternates between two states: with skip above 0 it eats medium data, otherwise it parses the
// next packet header. Data is hashed straight from the receive buffer and never copied out, so a
// response need not be buffered whole.
Reading ReadMedium(Connection& c, uint16_t disk, const Options& o) {
  EVP_MD_CTX* sha = EVP_MD_CTX_new();
  EVP_DigestInit_ex(sha, EVP_sha256(), nullptr);
  const uint64_t request = o.whole ? o.blocks : o.requestBlocks;
  uint64_t asked = 0, expected = 0;
  uint32_t inFlight = 0;
  std::vector<uint8_t> burst;
  // Tops the requests in flight up to the depth and sends the new ones in one write. With 300
  // blocks, 128 per request and depth 2, it first asks for 0+128 and 128+128, then for 256+44 once
  // a status arrives.
  auto ask = [&] {
    burst.clear();
    while (inFlight < o.depth && asked < o.blocks) {
      const uint64_t count = std::min(request, o.blocks - asked);
      std::vector<uint8_t> r = ReadRequest(disk, uint32_t(asked), uint32_t(count), o.maxBlocks);
      burst.insert(burst.end(), r.begin(), r.end());
      asked += count;
      ++inFlight;
    }
    if (!burst.empty()) c.send(burst);
  };
  // Must come before the loop, which would end at once with nothing in flight.
  ask();
  uint64_t skip = 0;
  Reading result;
  while (inFlight > 0) {
    if (skip > 0) {
      if (c.buffered() == 0) c.refill();
      const size_t n = size_t(std::min<uint64_t>(skip, c.buffered()));
      if (o.verify) EVP_DigestUpdate(sha, c.at(), n);
      c.consume(n);
      skip -= n;
      result.bytes += n;
      continue;
    }
    c.need(kHeader);
    if (std::memcmp(c.at(), "ZVMP", 4) != 0) throw Failure("bad magic");
    const uint32_t total = qel::GetBe32(c.at() + 4);
    const uint16_t type = qel::GetBe16(c.at() + 8);
    if (type == kReadResponse) {
      c.need(kHeader + 8);
      const uint32_t start = qel::GetBe32(c.at() + 12);
      const uint32_t count = qel::GetBe32(c.at() + 16);
      // Responses must follow each other without gap or overlap. The length is the 12-byte header,
      // 8 bytes of position and the data: 63 blocks give 20 + 32256 = 32276. The 64-bit product
      // cannot wrap for a large --max-blocks.
      if (start != expected || count == 0 || count > o.maxBlocks || total != 20 + uint64_t(count) * kBlock)
        throw Failure("response out of place at block " + std::to_string(start));
      expected += count;
      c.consume(kHeader + 8);
      skip = uint64_t(count) * kBlock;
    } else if (type == kClientStatus) {
      c.need(kHeader + 4);
      if (total != 16 || qel::GetBe32(c.at() + 12) != 0) throw Failure("read failed");
      c.consume(16);
      // A status, not the last data block, completes a request, so only here does a slot free up
      // for the next one.
      --inFlight;
      ask();
    } else if (type == kHeartbeat && total == kHeader) {
      c.consume(kHeader);
    } else {
      throw Failure("unexpected packet type " + std::to_string(type));
    }
  }
  // The loop ends on statuses alone, so this catches a client that reported success but sent fewer
  // blocks.
  if (expected != o.blocks) throw Failure("read " + std::to_string(expected) + " blocks");
  if (o.verify) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    EVP_DigestFinal_ex(sha, digest, &length);
    for (unsigned i = 0; i < length; ++i) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02x", digest[i]);
      result.digest += hex;
    }
  }
  EVP_MD_CTX_free(sha);
  return result;
}

Options Parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Advances i past the value, so the option loop does not take it for an option. For --tls it
    // runs twice, certificate first.
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) throw Failure("missing value of " + a);
      return argv[++i];
    };
    if (a == "--blocks") o.blocks = std::strtoull(value(), nullptr, 10);
    else if (a == "--request-blocks") o.requestBlocks = uint32_t(std::strtoul(value(), nullptr, 10));
    else if (a == "--whole") o.whole = true;
    else if (a == "--depth") o.depth = uint32_t(std::strtoul(value(), nullptr, 10));
    else if (a == "--max-blocks") o.maxBlocks = uint32_t(std::strtoul(value(), nullptr, 10));
    else if (a == "--verify") o.verify = true;
    else if (a == "--tls") {
      o.cert = value();
      o.key = value();
    } else {
      throw Failure("unknown argument " + a);
    }
  }
  // Text without leading digits converts to 0 and is refused here as well. Block numbers travel as
  // 32-bit fields, hence the upper limit.
  if (o.blocks == 0 || o.blocks > 0xFFFFFFFFu || o.requestBlocks == 0 || o.depth == 0 || o.maxBlocks == 0)
    throw Failure("--blocks, --request-blocks, --depth and --max-blocks must be positive (blocks below 2^32)");
  return o;
}

// The port stays 0 in the bind address, so the kernel picks a free one and getsockname reads it
// back for printing.
int Listen() {
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(s, 1) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &length) != 0)
    throw Failure("cannot listen");
  std::printf("port=%u\n", unsigned(ntohs(a.sin_port)));
  // Standard output is block-buffered on a pipe, so without the flush a waiting parent process
  // would not see the port.
  std::fflush(stdout);
  return s;
}

int Run(int argc, char** argv) {
  const Options o = Parse(argc, argv);
  const int listener = Listen();
  const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  ::close(listener);
  if (fd < 0) throw Failure("accept failed");
  int on = 1;
  // Sends small read requests at once instead of holding them back until earlier data is
  // acknowledged.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  Connection c(fd);
  // ZPCP: the SessionRequest, then a SessionSetup offering one connection type.
  c.need(kSessionRequest);
  if (std::memcmp(c.at(), "ZPCP", 4) != 0) throw Failure("bad session request");
  c.consume(kSessionRequest);
  // 53 bytes: a 10-byte header, 11 bytes with the connection type at offset 14 and the length 32
  // at offset 20, then the 32 bytes it counts.
  std::vector<uint8_t> setup(10 + 11 + 32);
  std::memcpy(setup.data(), "ZPCP", 4);
  qel::PutBe32(&setup[4], uint32_t(setup.size()));
  qel::PutBe16(&setup[8], 0x8100);
  qel::PutBe32(&setup[14], o.cert.empty() ? 1 : 4);
  setup[20] = 32;
  for (size_t i = 0; i < 32; ++i) setup[21 + i] = uint8_t(i);
  c.send(setup);
  // The setup packet goes out in plain; the handshake comes after it, and all later packets use
  // TLS.
  if (!o.cert.empty()) c.startTls(o.cert, o.key);

  Expect(c, kLogin);
  c.send(Packet(kLoginResponse, 0, {0, 0, 'o', 'k'}));
  Expect(c, kGetVDiskInfo);
  c.send(Packet(kVDiskInfo, 0, {0, 1, kKindFloppy, 0, 0, 0}));
  const Message map = Expect(c, kMapRequest2);
  // The size test comes first because the two reads after it index into the payload. The block
  // count must match since ReadMedium asks for exactly --blocks.
  if (map.payload.size() != 14 || qel::GetBe32(&map.payload[0]) != kBlock || qel::GetBe32(&map.payload[4]) != o.blocks)
    throw Failure("the medium is not mapped as " + std::to_string(o.blocks) + " blocks of 512 bytes");
  std::printf("mapped\n");
  std::fflush(stdout);
  char line[16];
  // Lets whoever started the program choose when the timed part begins; end of input counts as a
  // failure.
  if (std::fgets(line, sizeof line, stdin) == nullptr) throw Failure("no go line");

  const double began = Now();
  // Both clocks bracket ReadMedium alone, leaving out set-up, the wait and the release.
  const double cpu = CpuSeconds();
  const Reading r = ReadMedium(c, map.disk, o);
  const double seconds = Now() - began;
  const double used = CpuSeconds() - cpu;
  std::printf("%.6f %llu %.6f %s\n", seconds, static_cast<unsigned long long>(r.bytes), used,
              o.verify ? r.digest.c_str() : "-");
  // The result is out before the release, so it is not lost if the client fails to acknowledge
  // that.
  std::fflush(stdout);

  c.send(Packet(kRelease, map.disk, {}));
  Expect(c, kReleaseAck);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const Failure& e) {
    std::fprintf(stderr, "zvmp_bench_reader: %s\n", e.what());
    return 1;
  }
}
