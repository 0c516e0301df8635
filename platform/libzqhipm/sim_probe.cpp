#include "sim_probe.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace qelsim {
namespace {

constexpr uint8_t kCmdGetChannelCipherSuites = 0x54;
constexpr uint8_t kNetFnApp = 0x06;
constexpr uint8_t kThisChannel = 0x0E;
constexpr uint8_t kListBySuite = 0x80;
constexpr unsigned kMaxListIndex = 0x3F;
constexpr size_t kRecordBytesPerAnswer = 16;
// RMCP header (4), IPMI 1.5 session header without authentication (10).
constexpr size_t kHeaderBytes = 14;
// rqAddr, netFn/LUN, checksum, rsAddr, rqSeq/LUN, command, completion code,
// channel: then the records, then the checksum.
constexpr size_t kAnswerRecordsAt = kHeaderBytes + 8;

uint8_t Checksum(const uint8_t* bytes, size_t n) {
  uint8_t sum = 0;
  for (size_t i = 0; i < n; ++i) sum = uint8_t(sum + bytes[i]);
  return uint8_t(-sum);
}

std::vector<uint8_t> Request(uint8_t sequence, uint8_t listIndex) {
  const uint8_t head[] = {0x20, uint8_t(kNetFnApp << 2)};
  const uint8_t body[] = {0x81, uint8_t(sequence << 2), kCmdGetChannelCipherSuites, kThisChannel, 0x00,
                          uint8_t(kListBySuite | listIndex)};
  std::vector<uint8_t> packet = {0x06, 0x00, 0xFF, 0x07,  // RMCP, IPMI class, no acknowledge
                                 0x00,                    // authentication type none
                                 0, 0, 0, 0, 0, 0, 0, 0,  // session sequence and id: outside a session
                                 uint8_t(sizeof head + 1 + sizeof body + 1)};
  packet.insert(packet.end(), head, head + sizeof head);
  packet.push_back(Checksum(head, sizeof head));
  packet.insert(packet.end(), body, body + sizeof body);
  packet.push_back(Checksum(body, sizeof body));
  return packet;
}

class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() {
    if (fd_ >= 0) close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

bool CipherSuiteAnswer(const uint8_t* p, size_t n, uint8_t sequence, std::vector<uint8_t>* records) {
  if (n < kAnswerRecordsAt + 1 || p[0] != 0x06 || p[3] != 0x07 || p[4] != 0x00) return false;
  if (size_t(p[13]) + kHeaderBytes != n) return false;
  const uint8_t* m = p + kHeaderBytes;
  if ((m[1] >> 2) != kNetFnApp + 1 || (m[4] >> 2) != sequence || m[5] != kCmdGetChannelCipherSuites || m[6] != 0)
    return false;
  records->assign(p + kAnswerRecordsAt, p + n - 1);
  return true;
}

bool SplitHostPort(const std::string& text, std::string* host, std::string* port) {
  *port = "623";
  if (!text.empty() && text[0] == '[') {
    const size_t close = text.find(']');
    if (close == std::string::npos) return false;
    *host = text.substr(1, close - 1);
    if (close + 1 == text.size()) return !host->empty();
    if (text[close + 1] != ':') return false;
    *port = text.substr(close + 2);
  } else if (const size_t colon = text.find(':');
             colon != std::string::npos && text.find(':', colon + 1) == std::string::npos) {
    *host = text.substr(0, colon);
    *port = text.substr(colon + 1);
  } else {
    *host = text;
  }
  return !host->empty() && !port->empty();
}

std::vector<uint8_t> CipherSuiteIds(const std::vector<uint8_t>& records) {
  std::vector<uint8_t> ids;
  for (size_t i = 0; i < records.size(); ++i) {
    if (records[i] == 0xC0 && i + 1 < records.size()) {
      ids.push_back(records[++i]);
    } else if (records[i] == 0xC1 && i + 4 < records.size()) {
      ids.push_back(records[i + 1]);
      i += 4;
    }
  }
  return ids;
}

ProbeResult ProbeController(const std::string& hostPort, unsigned answerWaitMs,
                            std::chrono::steady_clock::time_point deadline) {
  using Clock = std::chrono::steady_clock;
  ProbeResult result;
  std::string host, port;
  if (!SplitHostPort(hostPort, &host, &port)) return result;
  addrinfo hints{};
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0 || found == nullptr) return result;
  Socket s(socket(found->ai_family, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  // A network without a route fails here already.
  const bool connected = s.fd() >= 0 && connect(s.fd(), found->ai_addr, found->ai_addrlen) == 0;
  if (!connected) result.error = s.fd() >= 0 ? errno : 0;
  freeaddrinfo(found);
  if (!connected) return result;
  std::vector<uint8_t> records;
  for (unsigned index = 0; index <= kMaxListIndex; ++index) {
    const uint8_t sequence = uint8_t(index % 63 + 1);  // six bits, 0 not used
    const std::vector<uint8_t> packet = Request(sequence, uint8_t(index));
    if (send(s.fd(), packet.data(), packet.size(), 0) < 0) {
      result.error = errno;
      return result;
    }
    const auto answerBy = std::min(deadline, Clock::now() + std::chrono::milliseconds(answerWaitMs));
    std::vector<uint8_t> part;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(answerBy - Clock::now());
      pollfd pfd{s.fd(), POLLIN, 0};
      if (left.count() <= 0 || poll(&pfd, 1, int(left.count())) <= 0) return result;
      uint8_t answer[256];
      const ssize_t n = recv(s.fd(), answer, sizeof answer, 0);
      if (n < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        result.error = errno;
        return result;
      }
      if (CipherSuiteAnswer(answer, size_t(n), sequence, &part)) break;  // anything else is not ours
    }
    records.insert(records.end(), part.begin(), part.end());
    if (part.size() < kRecordBytesPerAnswer) {
      result.answered = true;
      result.cipherSuites = CipherSuiteIds(records);
      return result;
    }
  }
  return result;
}

}  // namespace qelsim
