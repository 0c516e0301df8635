// File transfer on the SPCMP-over-TCP transport: an FTP client in active
// mode against the server the controller names (its network base + 1).
#include "legacy/transport/ftp_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/nowait_file.h"
#include "legacy/os/oscommon_number.h"
#include "legacy/os/oscommon_trace.h"
#include "legacy/transport/download_file.h"
#include "legacy/transport/libqel_interface.h"
#include "net/ssl_socket.h"

// Puts the calling function's name before the message; __VA_OPT__ drops the comma when there are
// no further arguments.
#define FTP_ERROR(fmt, ...) LEGACY_TRACE_ERROR(kTraceUnknown, "%s: " fmt "\n\n", __func__ __VA_OPT__(, ) __VA_ARGS__)

namespace {

constexpr int kFtpPort = 21;
constexpr int kConnectTimeoutMs = 10000;
constexpr int kReplyTimeoutMs = 30000;
constexpr int kDataTimeoutMs = 30000;
constexpr size_t kPiece = 4096;
// Bounds the lines of one reply, so a server that keeps sending continuation lines cannot hold the
// caller.
constexpr int kReplyLinesLimit = 256;

// Waits for the descriptor; false on time-out or failure.
bool WaitFor(int fd, short events, int timeoutMs) {
  pollfd p{fd, events, 0};
  for (;;) {
    int rc = poll(&p, 1, timeoutMs);
    if (rc < 0 && errno == EINTR) continue;
    // Positive also when poll reports just an error or hang-up, so true means "try now", not
    // "connected": callers learn of a failure from the send, recv or SO_ERROR that follows.
    return rc > 0;
  }
}

// Sends the whole block, going on after a partial send. The time-out applies to each wait, so a
// slow peer that keeps taking bytes is not cut off.
bool SendAll(int fd, const void* data, size_t length) {
  const auto* p = static_cast<const char*>(data);
  while (length > 0) {
    if (!WaitFor(fd, POLLOUT, kDataTimeoutMs)) return false;
    // MSG_NOSIGNAL makes a connection closed by the peer an EPIPE error here instead of a SIGPIPE
    // for the process.
    ssize_t n = send(fd, p, length, MSG_NOSIGNAL);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    p += n;
    length -= size_t(n);
  }
  return true;
}

// A value holding a line end would start another command: refused.
bool SendLine(int fd, const char* format, const char* value) {
  if (std::strpbrk(value, "\r\n")) return false;
  char line[600];
  int n = std::snprintf(line, sizeof line, format, value);
  // A line that does not fit is refused, not sent cut short, since it would lose its line end and
  // run into the next command. "STOR %s\r\n" thus takes names of up to 592 bytes.
  if (n < 0 || size_t(n) >= sizeof line) return false;
  return SendAll(fd, line, size_t(n));
}

// Reads one object of group 16 as text. The call can succeed while the controller reports an
// error, so both results must be zero.
bool ReadObject(uint32_t zubType, uint32_t object, char* out, uint32_t size) {
  uint32_t status = 0;
  std::memset(out, 0, size);
  return libqelObjectIdGet(zubType, 16, object, 0, out, size, &status) == kLibqelSuccess && status == 0;
}

// In network byte order, so the result can be compared directly with another sin_addr.
in_addr_t PeerAddress(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return INADDR_NONE;
  return a.sin_addr.s_addr;
}

// Sets the descriptor to -1, which makes a second call harmless: the transfers close the data
// socket early and ftpCleanup goes over the same fields again.
void CloseFd(int* fd) {
  if (*fd >= 0) {
    shutdown(*fd, SHUT_RDWR);
    close(*fd);
  }
  *fd = -1;
}

// Passive mode for a server that refuses PORT: the data connection goes
// only to the control connection's own peer.
int PassiveConnect(FtpSession* session) {
  char text[512];
  if (!SendAll(session->controlSocket, "PASV\r\n", 6)) return -1;
  if (sockGetReply(session->controlSocket, text, sizeof text) != 227) return -1;
  const char* open = std::strchr(text, '(');
  unsigned v[6];
  if (!open || std::sscanf(open + 1, "%u,%u,%u,%u,%u,%u", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) != 6) return -1;
  for (unsigned x : v)
    if (x > 255) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl((v[0] << 24) | (v[1] << 16) | (v[2] << 8) | v[3]);
  a.sin_port = htons(uint16_t((v[4] << 8) | v[5]));
  if (a.sin_addr.s_addr != PeerAddress(session->controlSocket)) {
    FTP_ERROR("PASV reply names another host, refused");
    return -1;
  }
  // Non-blocking so that the connect ends within kConnectTimeoutMs, not after the system's own,
  // longer time-out.
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS) {
    close(fd);
    return -1;
  }
  int err = 0;
  socklen_t len = sizeof err;
  // Writable tells just that the attempt is over; SO_ERROR tells whether it succeeded.
  if (!WaitFor(fd, POLLOUT, kConnectTimeoutMs) || getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err) {
    close(fd);
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // An open data socket is also the sign by which AcceptData knows that there is nothing to
  // accept.
  session->dataSocket = fd;
  return 0;
}

// The server's data connection, accepted within the time-out from the
// control connection's peer alone.
bool AcceptData(FtpSession* session) {
  if (session->dataSocket >= 0) return true;
  if (!WaitFor(session->listenSocket, POLLIN, kDataTimeoutMs)) {
    FTP_ERROR("no data connection from the server");
    return false;
  }
  sockaddr_in from{};
  socklen_t len = sizeof from;
  int fd = accept4(session->listenSocket, reinterpret_cast<sockaddr*>(&from), &len, SOCK_CLOEXEC);
  // One data connection is taken per session, so the listener goes at once, whether the accept
  // worked or not.
  CloseFd(&session->listenSocket);
  if (fd < 0) return false;
  if (from.sin_family != AF_INET || from.sin_addr.s_addr != PeerAddress(session->controlSocket)) {
    FTP_ERROR("data connection from another host, refused");
    close(fd);
    return false;
  }
  session->dataSocket = fd;
  return true;
}

}  // namespace

// Reads a byte at a time because nothing is kept between calls: bytes read past the line feed
// would be lost to the next reply. A carriage return stays in the buffer, so "220 ok\r\n" returns
// 7, and an empty line returns 0, which is no error.
int sockReadln(int socket, char* buffer, size_t size, int64_t deadlineMs) {
  if (size == 0) return -1;
  size_t used = 0;
  for (;;) {
    if (SocketWaitFd(socket, POLLIN, deadlineMs) <= 0) {
      FTP_ERROR("no whole reply line in time");
      return -1;
    }
    char c;
    ssize_t n = recv(socket, &c, 1, 0);
    if (n < 0 && errno == EINTR) continue;
    // The connection's end in the middle of a line is a failure, even when some bytes have
    // arrived.
    if (n <= 0) return -1;
    if (c == '\n') break;
    // A line longer than the buffer is refused at once, not read on.
    if (used + 1 >= size) {
      buffer[used] = '\0';
      FTP_ERROR("buffer overflow");
      return -1;
    }
    buffer[used++] = c;
  }
  buffer[used] = '\0';
  return int(used);
}

// Returns the reply's three-digit code. Failures come back as codes too, so callers just compare
// with the one they expect: 421 when no memory or no whole reply could be had, 500 when a line
// does not start with a code. A size of 0 selects a 4096-byte line buffer, for callers that pass
// no text.
int sockGetReply(int socket, char* text, size_t size) {
  if (size == 0) size = 4096;
  char* line = static_cast<char*>(std::calloc(size, 1));
  if (!line) return 421;
  // The whole reply, continuation lines included, has one deadline.
  const int64_t deadline = SocketNowMs() + kReplyTimeoutMs;
  int code = 0;
  for (int lines = 0; code == 0 && lines < kReplyLinesLimit; ++lines) {
    if (sockReadln(socket, line, size, deadline) < 0) {
      if (text) text[0] = '\0';
      std::free(line);
      return 421;
    }
    uint32_t value = 0;
    const char* end = nullptr;
    // The number must end right after three characters: "220 ready" passes, "2200 ready" does not.
    if (!OSCommonParseUnsigned(line, 10, &value, &end) || end != line + 3) {
      std::free(line);
      return 500;
    }
    code = int(value);
    if (line[3] == '-') {
      // A reply opened by "230-" runs until a line that starts with "230 ", the same code and a
      // space. Lines between them may hold anything, other numbers included, and are dropped.
      char closing[5];
      std::snprintf(closing, sizeof closing, "%.3s ", line);
      int more = 0;
      do {
        if (++more > kReplyLinesLimit || sockReadln(socket, line, size, deadline) < 0) {
          if (text) text[0] = '\0';
          std::free(line);
          return 421;
        }
      } while (std::strncmp(line, closing, 4) != 0);
    }
  }
  // For a reply of several lines the caller gets the closing line.
  if (text) std::snprintf(text, size, "%s", line);
  std::free(line);
  return code;
}

// Fills the session from the controller: user, password and the server's address. localPath is
// given for an upload and null for a download. What is already open when a step fails stays in the
// session, so the caller must run ftpCleanup after a failure too.
int ftpPrep(uint32_t zubType, const char* localPath, FtpSession* session) {
  if ((zubType & 0xFF) != 3 || !session) {
    FTP_ERROR("ZUBtype=%d is not supported", int(zubType & 0x0F));
    return -1;
  }
  *session = FtpSession{};
  if (localPath) {
    session->localFile = qel::OpenNoWait(localPath, O_RDONLY, qel::kFileRegular);
    if (session->localFile < 0) {
      FTP_ERROR("bad input file");
      return -1;
    }
  }
  char type[64];
  if (!ReadObject(zubType, 6, session->userId, sizeof session->userId)) {
    FTP_ERROR("get FTP userID failed, rc=%d", -1);
    return -1;
  }
  if (!ReadObject(zubType, 7, type, sizeof type)) {
    FTP_ERROR("get FTP password type failed, rc=%d", -1);
    return -1;
  }
  if (!ReadObject(zubType, 8, session->password, sizeof session->password)) {
    FTP_ERROR("get FTP password failed, rc=%d", -1);
    return -1;
  }
  char base[16];
  uint32_t status = 0;
  std::memset(base, 0, sizeof base);
  // Called directly and not through ReadObject, because the result and the status are needed for
  // the return value.
  LibqelStatus rc = libqelObjectIdGet(zubType, 16, 2, 0, base, sizeof base, &status);
  char* dot = rc == kLibqelSuccess && status == 0 ? std::strrchr(base, '.') : nullptr;
  if (!dot) {
    FTP_ERROR("no configured IP address");
    return rc != kLibqelSuccess ? int(rc) : status ? int(status) : -1;
  }
  uint32_t last = 0;
  // The server's last number is one higher, so 253 is the highest that still gives a host address,
  // 254.
  if (!OSCommonParseWhole(dot + 1, 10, &last) || last < 1 || last > 253) {
    FTP_ERROR("bad configured IP address (%s)", base);
    return -1;
  }
  *dot = '\0';
  std::snprintf(session->address, sizeof session->address, "%.11s.%u", base, last + 1);
  return 0;
}

// Connects, logs in and selects binary mode; 0 means ready for a transfer. A failure leaves the
// control socket open for ftpCleanup to close.
int ftpLogin(FtpSession* session) {
  session->controlSocket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (session->controlSocket < 0) return errno ? errno : 1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(kFtpPort);
  if (inet_pton(AF_INET, session->address, &a.sin_addr) != 1) return 1;
  if (connect(session->controlSocket, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS)
    return 1;
  int err = 0;
  socklen_t len = sizeof err;
  if (!WaitFor(session->controlSocket, POLLOUT, kConnectTimeoutMs) ||
      getsockopt(session->controlSocket, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err)
    return 1;
  // Back to blocking mode once connected; later waits go through poll before each call.
  fcntl(session->controlSocket, F_SETFL, fcntl(session->controlSocket, F_GETFL) & ~O_NONBLOCK);
  struct Step {
    const char* format;
    const char* value;
    int expected;
    const char* what;
  };
  // The server speaks first. Its greeting must be taken before USER is sent, or each later reply
  // would be matched to the wrong command.
  int code = sockGetReply(session->controlSocket, nullptr, 0);
  if (code != 220) {
    FTP_ERROR("error -- expected %d, got %d", 220, code);
    return 1;
  }
  // USER must be answered by 331, a request for the password; a server that logs the user in at
  // once with 230 counts as a failure.
  const Step steps[] = {{"USER %s\r\n", session->userId, 331, "send(USER) failed"},
                        {"PASS %s\r\n", session->password, 230, "send(PASS) failed"}};
  for (const Step& s : steps) {
    if (!SendLine(session->controlSocket, s.format, s.value)) {
      FTP_ERROR("%s", s.what);
      return 1;
    }
    code = sockGetReply(session->controlSocket, nullptr, 0);
    if (code != s.expected) {
      FTP_ERROR("error -- expected %d, got %d", s.expected, code);
      return 1;
    }
  }
  // Binary transfers: a server's default ASCII type would rewrite line ends.
  if (!SendAll(session->controlSocket, "TYPE I\r\n", 8)) {
    FTP_ERROR("send(TYPE) failed");
    return 1;
  }
  code = sockGetReply(session->controlSocket, nullptr, 0);
  if (code != 200) {
    FTP_ERROR("error -- expected %d, got %d", 200, code);
    return 1;
  }
  return 0;
}

void FtpPortCommand(uint32_t address, uint16_t port, char (&line)[kFtpPortCommandSize]) {
  std::snprintf(line, sizeof line, "PORT %u,%u,%u,%u,%u,%u\r\n", (address >> 24) & 0xFF, (address >> 16) & 0xFF,
                (address >> 8) & 0xFF, address & 0xFF, unsigned(port >> 8), unsigned(port & 0xFF));
}

// Prepares the data connection: a listener that the server is told to connect to or, when it
// refuses PORT, a passive connection already made. Either way the session owns the returned
// descriptor.
int ftpOpenDataConn(FtpSession* session) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    FTP_ERROR("socket() returned %d, errno=%d", fd, errno);
    return -1;
  }
  sockaddr_in any{};
  any.sin_family = AF_INET;
  sockaddr_in local{};
  socklen_t len = sizeof local;
  // Port 0 lets the system pick a free port, which getsockname then tells.
  if (bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) {
    FTP_ERROR("bind() error, errno=%d", errno);
    close(fd);
    return -1;
  }
  sockaddr_in control{};
  socklen_t controlLen = sizeof control;
  // The address announced is the local end of the control connection, one the server already talks
  // to. Listening must start before PORT is sent, as the server may connect from then on.
  if (getsockname(session->controlSocket, reinterpret_cast<sockaddr*>(&control), &controlLen) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) != 0 || listen(fd, 1) != 0) {
    FTP_ERROR("listen() error, errno=%d", errno);
    close(fd);
    return -1;
  }
  char line[kFtpPortCommandSize];
  FtpPortCommand(ntohl(control.sin_addr.s_addr), ntohs(local.sin_port), line);
  if (!SendAll(session->controlSocket, line, std::strlen(line))) {
    FTP_ERROR("send() returned errno = %d", errno);
    close(fd);
    return -1;
  }
  const int code = sockGetReply(session->controlSocket, nullptr, 0);
  if (code >= 200 && code <= 299) {
    session->listenSocket = fd;
    return fd;
  }
  close(fd);
  // Only a 5xx answer leads to passive mode, and the listener is closed by then. The 500 that
  // sockGetReply gives for a malformed reply counts as one; its 421 for a lost connection does
  // not.
  if (code >= 500 && code <= 599 && PassiveConnect(session) == 0) return session->dataSocket;
  FTP_ERROR("sockGetReply() returned value = %d", code);
  return -1;
}

int ftpLogoff(FtpSession* session) {
  if (!SendAll(session->controlSocket, "QUIT\r\n", 6)) {
    FTP_ERROR("send() error");
    return 1;
  }
  const int code = sockGetReply(session->controlSocket, nullptr, 0);
  if (code != 221) {
    FTP_ERROR("error -- expected %d, got %d", 221, code);
    return 1;
  }
  return 0;
}

// Works on a session in any state, since unused descriptors are -1. Returns 1 always, so the value
// says nothing about the transfer.
int ftpCleanup(FtpSession* session) {
  // Saved first, because the closing calls below may change errno.
  const int error = errno;
  CloseFd(&session->dataSocket);
  CloseFd(&session->listenSocket);
  CloseFd(&session->controlSocket);
  if (session->localFile >= 0) close(session->localFile);
  session->localFile = -1;
  std::memset(session->password, 0, sizeof session->password);
  if (error) FTP_ERROR("errno=%d", error);
  return 1;
}

namespace {

// The data endpoint must be settled before the command, which makes the server open or use it at
// once.
bool StartTransfer(FtpSession* session, const char* verb, const char* remoteName) {
  if (ftpLogin(session) != 0 || ftpOpenDataConn(session) < 0) return false;
  if (!SendLine(session->controlSocket, verb, remoteName)) {
    FTP_ERROR("send() returned errno = %d", errno);
    return false;
  }
  const int code = sockGetReply(session->controlSocket, nullptr, 0);
  // 150 announces a new data connection, 125 one that is already open.
  if (code != 150 && code != 125) {
    FTP_ERROR("error -- expected %d, got %d", 150, code);
    return false;
  }
  // A server that connected before this point is waiting in the listener's queue.
  return AcceptData(session);
}

// Call it after the data socket is closed. Without 226 the server has not confirmed the transfer,
// and a failed logoff fails it as well.
bool FinishTransfer(FtpSession* session) {
  const int code = sockGetReply(session->controlSocket, nullptr, 0);
  if (code != 226) {
    FTP_ERROR("sockGetReply() error=%d", code);
    return false;
  }
  return ftpLogoff(session) == 0;
}

}  // namespace

LibqelStatus pumoOsTcpPutFile(uint32_t zubType, const char* localPath, const char* remoteName) {
  FtpSession session;
  bool ok = localPath && remoteName && ftpPrep(zubType, localPath, &session) == 0 &&
            StartTransfer(&session, "STOR %s\r\n", remoteName);
  if (ok) {
    // Lets close wait up to 120 seconds for data not yet delivered.
    linger l{1, 120};
    setsockopt(session.dataSocket, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    char piece[kPiece];
    for (;;) {
      ssize_t n = read(session.localFile, piece, sizeof piece);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        FTP_ERROR("read() error, errno=%d", errno);
        ok = false;
        break;
      }
      if (n == 0) break;
      if (!SendAll(session.dataSocket, piece, size_t(n))) {
        FTP_ERROR("send() error, errno=%d", errno);
        ok = false;
        break;
      }
    }
    // The end of the data connection marks the end of the file, so it must be closed before the
    // 226 is awaited, or both sides would wait for each other.
    CloseFd(&session.dataSocket);
    close(session.localFile);
    session.localFile = -1;
    ok = ok && FinishTransfer(&session);
  }
  // ftpCleanup reports any errno it finds; a value left by a step that was overcome must not show
  // up after a success.
  if (ok) errno = 0;
  ftpCleanup(&session);
  return ok ? kLibqelSuccess : kLibqelFilePutFailed;
}

LibqelStatus pumoOsTcpGetFile(uint32_t zubType, const char* localPath, const char* remoteName) {
  FtpSession session;
  DownloadFile file;
  bool ok = localPath && remoteName && ftpPrep(zubType, nullptr, &session) == 0;
  // Opened before the login, so a local name that cannot be written costs no connection.
  if (ok && !file.Open(localPath)) {
    FTP_ERROR("open() error, errno=%d", file.Error());
    ok = false;
  }
  ok = ok && StartTransfer(&session, "RETR %s\r\n", remoteName);
  if (ok) {
    char piece[kPiece];
    uint64_t total = 0;
    for (;;) {
      // The data socket is blocking, so without this wait a silent server would hold recv for
      // good.
      if (!WaitFor(session.dataSocket, POLLIN, kDataTimeoutMs)) {
        FTP_ERROR("recv() error, errno=%d", ETIMEDOUT);
        ok = false;
        break;
      }
      ssize_t n = recv(session.dataSocket, piece, sizeof piece, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        FTP_ERROR("recv() error, errno=%d", errno);
        ok = false;
        break;
      }
      if (n == 0) break;
      total += uint64_t(n);
      // Checked before the write: exactly 268435456 bytes are accepted, one more ends the
      // download.
      if (total > kFtpDownloadLimit) {
        FTP_ERROR("file larger than %d MiB, refused", int(kFtpDownloadLimit >> 20));
        ok = false;
        break;
      }
      if (!file.Write(piece, size_t(n))) {
        FTP_ERROR("write() error, errno=%d", file.Error());
        ok = false;
        break;
      }
    }
    CloseFd(&session.dataSocket);
    // Commit comes last because a closed data connection looks the same for a whole file and a
    // broken one; the 226 tells them apart. Otherwise the temporary file is dropped with file.
    ok = ok && FinishTransfer(&session) && file.Commit();
  }
  if (ok) errno = 0;
  ftpCleanup(&session);
  return ok ? kLibqelSuccess : kLibqelFileGetFailed;
}

// Fills the getFile slot in the transport table's row for SPCMP over TCP.
LibqelStatus spcmpTcpGetFile(uint32_t zubType, const char* localPath, const char* remoteName) {
  return pumoOsTcpGetFile(zubType, localPath, remoteName);
}

LibqelStatus spcmpTcpPutFile(uint32_t zubType, const char* localPath, const char* remoteName) {
  return pumoOsTcpPutFile(zubType, localPath, remoteName);
}
