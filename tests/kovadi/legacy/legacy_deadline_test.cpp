// Silent peers end every exchange at its deadline (run under faketime, so
// the seconds pass quickly).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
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

TEST(Deadline, ControllerSilentAfterAccept) {
  Peer peer("spcmp_controller.py", {"--fault", "silent"});
  TcpSession();
  char out[64];
  uint32_t status = 0;
  EXPECT_EQ(libqelObjectIdGet(3, 2, 5, 3, out, sizeof out, &status), kLibqelTimeout);
}

TEST(Deadline, ControllerSilentAfterTheFrame) {
  Peer peer("spcmp_controller.py", {"--fault", "silent-reply"});
  TcpSession();
  char out[64];
  uint32_t status = 0;
  EXPECT_EQ(libqelObjectName(3, "getniccfg", out, sizeof out, &status), kLibqelTimeout);
  EXPECT_EQ(peer.Lines("\"event\": \"frame\"").size(), 1u);
}

TEST(Deadline, ProbeOfASilentListener) {
  Peer peer("spcmp_controller.py", {"--fault", "silent"});
  uint32_t type = 0;
  EXPECT_EQ(libqelGetQelType("127.0.0.1", &type), kLibqelTimeout);
  EXPECT_EQ(type, kQelTypeSpcmp);
}

TEST(Deadline, MessageHandlerSilent) {
  Peer peer("message_handler.py", {"--fault", "silent"});
  ASSERT_EQ(libqelInit(), 0u);
  char out[64];
  uint32_t status = 0;
  EXPECT_EQ(libqelObjectName(3, "getniccfg", out, sizeof out, &status), kLibqelTimeout);
  // After getevents every later request waits the long time-out, and still ends.
  EXPECT_EQ(libqelObjectName(3, "getevents", out, sizeof out, &status), kLibqelTimeout);
  EXPECT_EQ(peer.Lines("\"first\": 88").size(), 1u);
}

TEST(Deadline, SocketReadOfASilentPeer) {
  Peer peer("spcmp_controller.py", {"--fault", "silent"});
  CSocket socket;
  ASSERT_EQ(socket.Connect("127.0.0.1", kSpcmpPort, 1500), 0);
  char buffer[8];
  EXPECT_EQ(socket.Read(buffer, sizeof buffer, 3000), kCSocketTimeout);
  EXPECT_EQ(socket.ReadExact(buffer, sizeof buffer, 3000), kCSocketTimeout);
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

// Seconds on the test's clock, which faketime runs fifty times faster.
double SecondsSince(std::chrono::steady_clock::time_point begin) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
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

// Each FTP reply has one deadline: a greeting trickled without a line feed
// ends the transfer after it, not after the peer's 300 bytes (1,500 s).
TEST(Deadline, FtpReplyTrickledWithoutALineFeed) {
  char tmpl[] = "/tmp/legacyftpXXXXXX";
  const std::string dir = mkdtemp(tmpl);
  {
    std::ofstream(dir + "/objects.json") << "{\"16.2.0\": \"127.0.2.1\", \"16.6.0\": \"ftpuser\", "
                                            "\"16.7.0\": \"0\", \"16.8.0\": \"ftppass\"}";
    std::ofstream(dir + "/f") << "data";
  }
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
