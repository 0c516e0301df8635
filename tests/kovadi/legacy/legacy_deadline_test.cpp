// Silent peers end every exchange at its deadline (run under faketime, so
// the seconds pass quickly).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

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

// A login that is not yet valid is polled until it is: one dot per poll.
TEST(Deadline, XmlLoginWaitsForTheSession) {
  char tmpl[] = "/tmp/legacyloginXXXXXX";
  const std::string dir = mkdtemp(tmpl);
  ASSERT_EQ(std::system(("cd " + dir +
                         " && env -u LD_PRELOAD -u FAKETIME openssl req -x509 -newkey rsa:2048 -nodes -keyout k.pem -out c.pem -days 2"
                         " -subj /CN=x >/dev/null 2>&1")
                            .c_str()),
            0);
  Peer peer("xml_controller.py", {"--host", "127.0.1.7", "--port", "8443", "--cert", dir + "/c.pem", "--key",
                                  dir + "/k.pem", "--files", dir, "--fault", "login-wait"});
  LibqelSessionInfo info{};
  info.sessionKind = kLibqelSessionXmlHttps;
  std::strcpy(info.host, "127.0.1.7");
  std::strcpy(info.user, "root");
  std::strcpy(info.password, "calvin");
  info.port = 8443;
  ASSERT_EQ(libqelSetSessionInfo(&info), 0u);
  testing::internal::CaptureStdout();
  EXPECT_EQ(libqelInit(), 0u);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(std::count(out.begin(), out.end(), '.'), 5) << out;  // four in the notice, one per poll
  EXPECT_EQ(peer.Lines("/cgi/postlogin_rr").size(), 1u);
  libqelUninit();
  std::system(("rm -rf " + dir).c_str());
}

}  // namespace
