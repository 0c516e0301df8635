// Silent peers end every exchange at its own deadline, neither before nor
// much after it (run under faketime, so the seconds pass quickly).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "legacy/sockets/csocket.h"
#include "legacy/transport/chap.h"
#include "legacy/transport/libqel_interface.h"
#include "legacy_peers.h"

using legacy_test::Peer;

namespace {

void TcpSession() {
  LibqelSessionInfo info{};
  info.sessionKind = kLibqelSessionSpcmpTcp;
  info.authenticationKind = 3;
  std::strcpy(info.host, "127.0.0.1");
  std::strcpy(info.user, "root");
  std::strcpy(info.password, "calvin");
  ASSERT_EQ(libqelSetSessionInfo(&info), 0u);
  ASSERT_EQ(libqelInit(), 0u);
}

// Seconds on the test's clock, which faketime runs ten times faster.
double SecondsSince(std::chrono::steady_clock::time_point begin) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

// A wait that ends at its deadline: not before it, and not much after.
void ExpectEndedAt(double took, double seconds) {
  EXPECT_GE(took, seconds - 0.25);
  EXPECT_LT(took, seconds * 1.2 + 0.75);
}

// A listener that never accepts: the handshake of a connect completes and
// nothing is said; with its queue full, a further connect is not answered.
struct QuietListener {
  int listener = -1, queued = -1;
  QuietListener(const char* address, uint16_t port, bool full) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, address, &a.sin_addr);
    listener = socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    EXPECT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(listen(listener, full ? 0 : 4), 0);
    if (full) {
      queued = socket(AF_INET, SOCK_STREAM, 0);
      EXPECT_EQ(connect(queued, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    }
  }
  ~QuietListener() {
    if (queued >= 0) close(queued);
    close(listener);
  }
};

uint32_t ObjectRead() {
  char out[64];
  uint32_t status = 0;
  return libqelObjectIdGet(3, 2, 5, 3, out, sizeof out, &status);
}

uint32_t Command(const char* line) {
  char out[64];
  uint32_t status = 0;
  return libqelObjectName(3, line, out, sizeof out, &status);
}

uint32_t Probe() {
  uint32_t type = 0;
  const uint32_t rc = libqelGetQelType("127.0.0.1", &type);
  EXPECT_EQ(type, kQelTypeSpcmp);
  return rc;
}

// Each silent peer ends its exchange at that exchange's own deadline: not
// before it, and not much after it.
struct SilentRow {
  const char* name;
  const char* peer;  // spcmp_controller.py's fault, or message_handler.py's
  bool tcp;          // a TCP session (else the local transport)
  uint32_t (*call)();
  uint32_t expected;
  double seconds;
};
const SilentRow kSilent[] = {
    // The CHAP challenge: 10 s.
    {"AfterAccept", "silent", true, ObjectRead, kLibqelTimeout, 10},
    // The frame's reply: 5 s.
    {"AfterTheFrame", "silent-reply", true, [] { return Command("getniccfg"); }, kLibqelTimeout, 5},
    // The probe's banner: 5 s.
    {"Probe", "silent", false, Probe, kLibqelTimeout, 5},
    // The probe's connect: 1 s.
    {"ProbeConnect", nullptr, false, Probe, kLibqelConnectFailed, 1},
    // The message handler: 5 s; after getevents, 60 s for it and every
    // later request.
    {"MessageHandler", "handler", false, [] { return Command("getniccfg"); }, kLibqelTimeout, 5},
    {"MessageHandlerLong", "handler", false,
     [] {
       const uint32_t first = Command("getevents");
       EXPECT_EQ(first, kLibqelTimeout);
       return Command("getniccfg");
     },
     kLibqelTimeout, 120},
};

class Silent : public ::testing::TestWithParam<SilentRow> {};

TEST_P(Silent, EndsAtItsDeadline) {
  const SilentRow& row = GetParam();
  std::unique_ptr<Peer> peer;
  std::unique_ptr<QuietListener> full;
  if (row.peer == nullptr)
    full = std::make_unique<QuietListener>("127.0.0.1", kSpcmpPort, true);
  else if (std::strcmp(row.peer, "handler") == 0)
    peer = std::make_unique<Peer>("message_handler.py", std::vector<std::string>{"--fault", "silent"});
  else
    peer = std::make_unique<Peer>("spcmp_controller.py", std::vector<std::string>{"--fault", row.peer});
  if (row.tcp)
    TcpSession();
  else
    ASSERT_EQ(libqelInit(), 0u);
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(row.call(), row.expected);
  ExpectEndedAt(SecondsSince(begin), row.seconds);
  if (peer && std::strcmp(row.name, "AfterTheFrame") == 0) {
    EXPECT_EQ(peer->Lines("\"event\": \"frame\"").size(), 1u);
  }
  if (peer && std::strcmp(row.name, "MessageHandlerLong") == 0) {
    EXPECT_EQ(peer->Lines("\"first\": 88").size(), 1u);
  }
  libqelUninit();
}

INSTANTIATE_TEST_SUITE_P(Deadline, Silent, ::testing::ValuesIn(kSilent),
                         [](const auto& info) { return std::string(info.param.name); });

// A download whose last block is short ends well when the controller says
// nothing to its acknowledgement for the whole 6 s.
TEST(Deadline, SilenceAfterTheLastBlockEndsADownloadWell) {
  char tmpl[] = "/tmp/legacysilentXXXXXX";
  const std::string dir = mkdtemp(tmpl);
  std::ofstream(dir + "/f") << "ten bytes!";
  Peer peer("message_handler.py", {"--files", dir, "--fault", "silent-end"});
  ASSERT_EQ(libqelSetTransport(kLibqelTransportPipe), 0u);
  ASSERT_EQ(libqelInit(), 0u);
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(libqelGetFile(3, (dir + "/got").c_str(), "f"), 0u);
  ExpectEndedAt(SecondsSince(begin), 6);
  std::ifstream got(dir + "/got");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(got), {}), "ten bytes!");
  libqelUninit();
  std::system(("rm -rf " + dir).c_str());
}

TEST(Deadline, SocketReadOfASilentPeer) {
  Peer peer("spcmp_controller.py", {"--fault", "silent"});
  CSocket socket;
  ASSERT_EQ(socket.Connect("127.0.0.1", kSpcmpPort, 1500), 0);
  char buffer[8];
  for (auto read : {&CSocket::Read, &CSocket::ReadExact}) {
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ((socket.*read)(buffer, sizeof buffer, 3000), kCSocketTimeout);
    EXPECT_GE(SecondsSince(begin), 2.75);
    EXPECT_LT(SecondsSince(begin), 5.5);
  }
}

// A temporary folder with a self-signed certificate for the XML peer.
std::string CertFolder() {
  char tmpl[] = "/tmp/legacyloginXXXXXX";
  const std::string dir = mkdtemp(tmpl);
  EXPECT_EQ(std::system(("cd " + dir +
                         " && env -u LD_PRELOAD -u FAKETIME openssl req -x509 -newkey rsa:2048 -nodes -keyout k.pem -out c.pem -days 2"
                         " -subj /CN=x >/dev/null 2>&1")
                            .c_str()),
            0);
  return dir;
}

std::vector<std::string> XmlPeerArgs(const std::string& dir, const char* fault) {
  return {"--host", "127.0.1.7", "--port", "8443", "--cert", dir + "/c.pem", "--key", dir + "/k.pem",
          "--files", dir, "--fault", fault};
}

void XmlSession() {
  LibqelSessionInfo info{};
  info.sessionKind = kLibqelSessionXmlHttps;
  std::strcpy(info.host, "127.0.1.7");
  std::strcpy(info.user, "root");
  std::strcpy(info.password, "calvin");
  info.port = 8443;
  ASSERT_EQ(libqelSetSessionInfo(&info), 0u);
}

// A login that is not yet valid is polled until it is: one dot per poll.
TEST(Deadline, XmlLoginWaitsForTheSession) {
  const std::string dir = CertFolder();
  Peer peer("xml_controller.py", XmlPeerArgs(dir, "login-wait"));
  XmlSession();
  testing::internal::CaptureStdout();
  EXPECT_EQ(libqelInit(), 0u);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(std::count(out.begin(), out.end(), '.'), 5) << out;  // four in the notice, one per poll
  EXPECT_EQ(peer.Lines("/cgi/postlogin_rr").size(), 1u);
  libqelUninit();
  std::system(("rm -rf " + dir).c_str());
}

// An answer whose body never comes ends the login at the body's 30 s; a
// connect that is never answered ends it at the connect's 3 s.
TEST(Deadline, XmlBodyAndConnect) {
  const std::string dir = CertFolder();
  for (const auto& [fault, seconds] : {std::pair{"stall-body", 30.0}, std::pair{"", 3.0}}) {
    SCOPED_TRACE(fault);
    std::unique_ptr<Peer> peer;
    std::unique_ptr<QuietListener> full;
    if (*fault != '\0')
      peer = std::make_unique<Peer>("xml_controller.py", XmlPeerArgs(dir, fault));
    else
      full = std::make_unique<QuietListener>("127.0.1.7", 8443, true);
    XmlSession();
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_NE(libqelInit(), 0u);
    ExpectEndedAt(SecondsSince(begin), seconds);
    libqelUninit();
  }
  std::system(("rm -rf " + dir).c_str());
}

// The header block of an answer has one deadline, not one per byte: the
// peer's 300 trickled bytes would otherwise hold the login for 1,500 s.
TEST(Deadline, XmlHeaderBlockTrickledByteByByte) {
  const std::string dir = CertFolder();
  Peer peer("xml_controller.py", XmlPeerArgs(dir, "trickle-headers"));
  XmlSession();
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_NE(libqelInit(), 0u);
  EXPECT_LT(SecondsSince(begin), 100.0);
  EXPECT_EQ(peer.Lines("/cgi/login_rkovadi").size(), 1u);
  libqelUninit();
  std::system(("rm -rf " + dir).c_str());
}

// A folder with the controller's objects naming the FTP server 127.0.2.2
// and its account, and a file "f" to upload.
std::string FtpFolder() {
  char tmpl[] = "/tmp/legacyftpXXXXXX";
  const std::string dir = mkdtemp(tmpl);
  std::ofstream(dir + "/objects.json") << "{\"16.2.0\": \"127.0.2.1\", \"16.6.0\": \"ftpuser\", "
                                          "\"16.7.0\": \"0\", \"16.8.0\": \"ftppass\"}";
  std::ofstream(dir + "/f") << "data";
  return dir;
}

// An FTP server that never greets ends the upload at the reply's 30 s; one
// whose connect is never answered, at the connect's 10 s; one that answers
// STOR or RETR but never opens the data connection, at the data's 30 s.
TEST(Deadline, FtpGreetingConnectAndData) {
  const std::string dir = FtpFolder();
  Peer spcmp("spcmp_controller.py", {"--objects", dir + "/objects.json"});
  TcpSession();
  enum Server { kQuiet, kFull, kNoData };
  struct Row {
    Server server;
    bool put;
    double seconds;
  };
  for (const Row& row : {Row{kQuiet, true, 30}, Row{kFull, true, 10}, Row{kNoData, true, 30}, Row{kNoData, false, 30}}) {
    SCOPED_TRACE(int(row.server) * 2 + int(row.put));
    std::unique_ptr<QuietListener> quiet;
    std::unique_ptr<Peer> ftp;
    if (row.server == kNoData)
      ftp = std::make_unique<Peer>("ftp_server.py",
                                   std::vector<std::string>{"--host", "127.0.2.2", "--root", dir, "--mode", "no-data"},
                                   "/usr/bin/python3");
    else
      quiet = std::make_unique<QuietListener>("127.0.2.2", 21, row.server == kFull);
    const auto begin = std::chrono::steady_clock::now();
    if (row.put)
      EXPECT_EQ(libqelPutFile(3, (dir + "/f").c_str(), "f"), kLibqelFilePutFailed);
    else
      EXPECT_EQ(libqelGetFile(3, (dir + "/got").c_str(), "f"), kLibqelFileGetFailed);
    ExpectEndedAt(SecondsSince(begin), row.seconds);
  }
  EXPECT_NE(access((dir + "/got").c_str(), F_OK), 0);
  libqelUninit();
  std::system(("rm -rf " + dir).c_str());
}

// Each FTP reply has one deadline: a greeting trickled without a line feed
// ends the transfer after it, not after the peer's 300 bytes (1,500 s).
TEST(Deadline, FtpReplyTrickledWithoutALineFeed) {
  const std::string dir = FtpFolder();
  Peer spcmp("spcmp_controller.py", {"--objects", dir + "/objects.json"});
  Peer ftp("ftp_server.py", {"--host", "127.0.2.2", "--root", dir, "--mode", "trickle-line"}, "/usr/bin/python3");
  TcpSession();
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(libqelPutFile(3, (dir + "/f").c_str(), "f"), kLibqelFilePutFailed);
  EXPECT_LT(SecondsSince(begin), 100.0);
  libqelUninit();
  std::system(("rm -rf " + dir).c_str());
}

}  // namespace
