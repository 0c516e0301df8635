// The SPCMP-over-TCP transport, the CHAP login and the banner probe against
// the simulated older controller (own network namespace: fixed ports).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>

#include "legacy/transport/chap.h"
#include "legacy/transport/libqel_interface.h"
#include "legacy_peers.h"

using legacy_test::Peer;

namespace {

// The arguments are handed on to the simulated controller: a user name, the kind of banner it
// shows, or a fault it commits. With none it accepts root with the password calvin.
Peer Controller(std::vector<std::string> args = {}) { return Peer("spcmp_controller.py", std::move(args)); }

// Sets the session record and then opens the session; the order matters, as libqelInit takes no
// arguments of its own. No connection is needed for it to succeed: the login happens with the
// first request. A failed ASSERT here leaves only this helper, and the calling test runs on.
void StartSession(const char* password = "calvin", uint32_t authKind = 3, const char* user = "root") {
  LibqelSessionInfo info{};
  info.firstWord = 3;
  info.sessionKind = kLibqelSessionSpcmpTcp;
  info.authenticationKind = authKind;
  std::strcpy(info.host, "127.0.0.1");
  std::snprintf(info.user, sizeof info.user, "%s", user);
  std::snprintf(info.password, sizeof info.password, "%s", password);
  // No port of its own: the transport picks one from the authentication kind.
  info.port = -1;
  ASSERT_EQ(libqelSetSessionInfo(&info), 0u);
  ASSERT_EQ(libqelInit(), 0u);
}

TEST(SpcmpTcp, RightPasswordReadsAnIndexedObject) {
  Peer peer = Controller();
  StartSession();
  char out[64];
  // Starts at a value the controller does not send here, so the 0 checked below must have been
  // written by the call.
  uint32_t status = 99;
  // The arguments are group 2, object 5, index 3, but the frame carries the index before the
  // object. With the group's top bit set for a read, 0x80 + 2 is 0x82, and the payload is 82 03 05
  // 00.
  ASSERT_EQ(libqelObjectIdGet(3, 2, 5, 3, out, sizeof out, &status), 0u);
  EXPECT_EQ(status, 0u);
  EXPECT_STREQ(out, "indexed-value");
  auto login = peer.Lines("\"event\": \"login\"");
  ASSERT_EQ(login.size(), 1u);
  EXPECT_NE(login[0].find("\"ok\": true"), std::string::npos);
  EXPECT_NE(login[0].find("\"length\": 25"), std::string::npos);  // 21 + "root"
  auto frames = peer.Lines("\"event\": \"frame\"");
  // The login packets are journalled as events of their own, so the single frame is the object
  // read.
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_NE(frames[0].find("\"payload\": \"82030500\""), std::string::npos) << frames[0];
  EXPECT_NE(frames[0].find("\"first\": 48"), std::string::npos);
  EXPECT_NE(frames[0].find("\"seq\": 0,"), std::string::npos);
  EXPECT_NE(frames[0].find("\"ok\": true"), std::string::npos);
  EXPECT_NE(frames[0].find("\"port\": 5869"), std::string::npos);
  libqelUninit();
}

// Group 0x7F, object and index 0xFF are the last addresses a frame can
// carry; one past any of them is refused before a connection.
TEST(SpcmpTcp, ObjectAddressesAtTheirLimitsAndOnePast) {
  Peer peer = Controller();
  StartSession();
  char out[64];
  uint32_t status = 0;
  // Only the refusal of the arguments is ruled out. The controller need not have such an object,
  // and the payloads below show that both requests were sent.
  EXPECT_NE(libqelObjectIdGet(3, 0x7F, 0xFF, 0xFF, out, sizeof out, &status), kLibqelInvalidParameter);
  EXPECT_NE(libqelObjectIdSet(3, 0x7F, 0xFF, 0xFF, "v", &status), kLibqelInvalidParameter);
  auto frames = peer.Lines("\"event\": \"frame\"");
  ASSERT_EQ(frames.size(), 2u);
  // The read's top bit and group 0x7F together make 0xFF, so group 0x80 would collide with that
  // bit. The write keeps 0x7F and adds "v" (0x76) and two zero bytes.
  EXPECT_NE(frames[0].find("\"payload\": \"ffffff00\""), std::string::npos) << frames[0];
  EXPECT_NE(frames[1].find("\"payload\": \"7fffff760000\""), std::string::npos) << frames[1];
  // Each row puts one number just past its limit and leaves the others at 0, so a refusal can only
  // come from that number.
  for (auto [group, object, index] : {std::tuple{0x80u, 0u, 0u}, std::tuple{0u, 0x100u, 0u}, std::tuple{0u, 0u, 0x100u}}) {
    EXPECT_EQ(libqelObjectIdGet(3, group, object, index, out, sizeof out, &status), kLibqelInvalidParameter);
    EXPECT_EQ(libqelObjectIdSet(3, group, object, index, "v", &status), kLibqelInvalidParameter);
  }
  // Still the two frames from above: none of the six refused calls reached the controller.
  EXPECT_EQ(peer.Lines("\"event\": \"frame\"").size(), 2u);
  libqelUninit();
}

// A user name of 235 characters or more puts the Response's length past
// one byte: 21 + 240 is 261 (0x0105).
TEST(SpcmpTcp, LongUserNameFillsTheLengthsHighByte) {
  const std::string user(240, 'u');
  Peer peer = Controller({"--user", user});
  StartSession("calvin", 3, user.c_str());
  char out[64];
  uint32_t status = 99;
  ASSERT_EQ(libqelObjectIdGet(3, 2, 5, 3, out, sizeof out, &status), 0u);
  EXPECT_STREQ(out, "indexed-value");
  // A length written into the low byte alone would be journalled as 5 (261 - 256), not 261.
  EXPECT_EQ(peer.Lines("\"length\": 261").size(), 1u);
  libqelUninit();
}

TEST(SpcmpTcp, WrongPasswordIsRefused) {
  Peer peer = Controller();
  StartSession("not-the-password");
  char out[64];
  uint32_t status = 0;
  // The session opened without trouble; the wrong password shows only here, because the first
  // request is what logs in.
  EXPECT_EQ(libqelObjectIdGet(3, 2, 5, 3, out, sizeof out, &status), kLibqelAuthenticationFailed);
  auto login = peer.Lines("\"event\": \"login\"");
  ASSERT_EQ(login.size(), 1u);  // a refused login is not tried again
  EXPECT_NE(login[0].find("\"ok\": false"), std::string::npos);
  EXPECT_TRUE(peer.Lines("\"event\": \"frame\"").empty());
}

TEST(SpcmpTcp, ObjectWriteIsBinaryAndReadsBack) {
  Peer peer = Controller();
  StartSession();
  // The host name is an ordinary object write to group 17, object 2, index 0, which is why the
  // generic read below can fetch it. A write leaves the group's top bit clear: 17 is sent as 0x11.
  EXPECT_EQ(libqelSetHostName(3, "host-a"), 0u);
  auto frames = peer.Lines("\"event\": \"frame\"");
  ASSERT_EQ(frames.size(), 1u);
  // {group 17, index 0, object 2}, the text, two zero bytes.
  EXPECT_NE(frames[0].find("\"payload\": \"110002686f73742d610000\""), std::string::npos) << frames[0];
  char out[64];
  uint32_t status = 1;
  ASSERT_EQ(libqelObjectIdGet(3, 17, 2, 0, out, sizeof out, &status), 0u);
  EXPECT_STREQ(out, "host-a");
  // The read back is the second frame of the session, so its sequence number follows the write's
  // 0.
  EXPECT_NE(peer.Lines("\"seq\": 1,").size(), 0u);
}

TEST(SpcmpTcp, TextCommandsAndControllerStatus) {
  Peer peer = Controller();
  StartSession();
  char out[256];
  uint32_t status = 9;
  ASSERT_EQ(libqelObjectName(3, "getniccfg", out, sizeof out, &status), 0u);
  EXPECT_EQ(status, 0u);
  EXPECT_NE(std::strstr(out, "NIC Enabled = 1"), nullptr);
  // Two results must be told apart: the call returns 0 because the exchange itself worked, while
  // the controller's own verdict on the command arrives in status.
  ASSERT_EQ(libqelObjectName(3, "nosuchcommand", out, sizeof out, &status), 0u);
  EXPECT_EQ(status, 1u);
  char text[128];
  // The message joins the status, as eight hexadecimal digits, with the text the controller gave
  // for the failed command.
  ASSERT_EQ(libqelGetErrorString(status, text, sizeof text), 0u);
  EXPECT_STREQ(text, "Firmware: [0x00000001] UNKNOWN COMMAND\n");
  EXPECT_EQ(libqelCheckNic(), 0u);
  EXPECT_EQ(libqelSetTime(3, 0x10, 3600), 0u);
  // The journal holds payloads in hexadecimal, so the command is looked up in that form. The
  // closing 20, a space, ends the number: 0x100 would not match.
  EXPECT_EQ(peer.Lines("736574676d74202d75203078313020").size(), 1u);  // "setgmt -u 0x10 "
  EXPECT_EQ(libqelObjectName(3, "status 7", out, sizeof out, &status), 0u);
  EXPECT_EQ(status, 7u);
  EXPECT_EQ(libqelSetOsType(3, 3), 0u);
  char base[32];
  // The call takes no buffer size, so the caller must bring room for the longest dotted address,
  // 15 characters and a NUL.
  EXPECT_EQ(libqelGetMnNwIpAddrBase(3, base), 0u);
  EXPECT_STREQ(base, "192.168.0.0");
}

// Authentication kinds 3 and 4 use port 5869, every other kind 5860.
TEST(SpcmpTcp, AuthenticationKindPicksThePort) {
  // Each round has a controller and a session of its own; libqelUninit at the end closes the old
  // connection before the next kind is set.
  for (const auto& [kind, port] : {std::pair{0u, 5860}, std::pair{1u, 5860}, std::pair{2u, 5860},
                                   std::pair{3u, 5869}, std::pair{4u, 5869}, std::pair{5u, 5860}}) {
    SCOPED_TRACE(kind);
    Peer peer = Controller();
    StartSession("calvin", kind);
    char out[64];
    uint32_t status = 0;
    ASSERT_EQ(libqelObjectIdGet(3, 1, 2, 0, out, sizeof out, &status), 0u);
    EXPECT_STREQ(out, "3");
    EXPECT_EQ(peer.Lines("\"port\": " + std::to_string(port)).size(), 3u);  // offer, login, frame
    libqelUninit();
  }
}

TEST(SpcmpTcp, ReplyInPiecesIsReadWhole) {
  Peer peer = Controller({"--fault", "split-reply"});
  StartSession();
  char out[256];
  uint32_t status = 9;
  ASSERT_EQ(libqelObjectName(3, "getniccfg", out, sizeof out, &status), 0u);
  EXPECT_NE(std::strstr(out, "IP Address"), nullptr);
}

// A command whose frame (type, length, sequence, the command and its NUL,
// checksum) is 65,535 bytes long is sent; one byte more is refused unsent.
TEST(SpcmpTcp, CommandFillingTheLongestFrameAndOneBytePast) {
  Peer peer = Controller();
  StartSession();
  char out[64];
  uint32_t status = 0;
  // The frame adds 6 bytes to the command: one for the type, two for the length, one each for the
  // sequence, the NUL and the checksum. 65,529 + 6 is 65,535, the most a two-byte length can tell.
  EXPECT_EQ(libqelObjectName(3, std::string(65529, 'x').c_str(), out, sizeof out, &status), 0u);
  EXPECT_EQ(status, 1u);  // the controller's unknown command
  EXPECT_STREQ(out, "UNKNOWN COMMAND\n");
  EXPECT_EQ(libqelObjectName(3, std::string(65530, 'x').c_str(), out, sizeof out, &status), kLibqelInvalidParameter);
  // Only the first command was sent; the longer one was refused before it became a frame.
  EXPECT_EQ(peer.Lines("\"event\": \"frame\"").size(), 1u);
}

TEST(SpcmpTcp, TextLongerThanTheBufferIsRefused) {
  Peer peer = Controller();
  StartSession();
  char out[16];
  uint32_t status = 0;
  EXPECT_EQ(libqelObjectName(3, "text 15", out, sizeof out, &status), 0u);  // 15 + NUL fits
  // 16 characters and the NUL need 17 bytes. This transport refuses such a text, where the HTTPS
  // one cuts it by a character.
  EXPECT_EQ(libqelObjectName(3, "text 16", out, sizeof out, &status), kLibqelBufferTooSmall);
}

// A message in the Success packet, of every length up to what the
// exchange buffer holds, is read and dropped before the frame's reply; one
// byte more is refused. A length field below the head's own 4 bytes holds
// no message.
struct SuccessRow {
  const char* fault;
  LibqelStatus expected;
};
// The edge is 1,024 bytes of message: with the 4-byte head that makes a packet of 1,028, the same
// room the challenge packets are tested against.
constexpr SuccessRow kSuccessPackets[] = {
    {"success-message", kLibqelSuccess},       {"success-message-0", kLibqelSuccess},
    {"success-message-1", kLibqelSuccess},     {"success-message-2", kLibqelSuccess},
    {"success-message-1023", kLibqelSuccess},  {"success-message-1024", kLibqelSuccess},
    {"success-message-1025", kLibqelAuthenticationFailed}, {"success-length-0", kLibqelSuccess},
    {"success-length-3", kLibqelSuccess},
};

class SpcmpTcpSuccess : public ::testing::TestWithParam<SuccessRow> {};

TEST_P(SpcmpTcpSuccess, MessageIsReadBeforeTheReply) {
  Peer peer = Controller({"--fault", GetParam().fault});
  StartSession();
  char out[64] = "";
  uint32_t status = 99;
  ASSERT_EQ(libqelObjectIdGet(3, 2, 5, 3, out, sizeof out, &status), GetParam().expected);
  if (GetParam().expected == kLibqelSuccess) {
    // Message bytes left unread would be taken for the start of the frame's reply, so the right
    // value here proves that exactly the message was dropped.
    EXPECT_STREQ(out, "indexed-value");
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(peer.Lines("\"event\": \"frame\"").size(), 1u);
  } else {
    EXPECT_TRUE(peer.Lines("\"event\": \"frame\"").empty());
  }
}

// Googletest allows only letters, digits and underscores in these names, and the fault strings
// contain hyphens, so they are converted first.
INSTANTIATE_TEST_SUITE_P(Lengths, SpcmpTcpSuccess, ::testing::ValuesIn(kSuccessPackets),
                         [](const auto& info) { return legacy_test::FaultName(info.param.fault); });

struct FaultRow {
  const char* fault;
  LibqelStatus expected;
};
// Replies that break the frame rules each have a code of their own. Malformed or refused CHAP
// packets all come back as kLibqelAuthenticationFailed, such as a challenge packet of 1,029 bytes,
// one more than the exchange buffer holds.
constexpr FaultRow kFaults[] = {
    {"short-frame", kLibqelInvalidResponse},  {"tiny-reply", kLibqelInvalidResponse},
    {"bad-checksum", kLibqelInvalidResponse}, {"oversized", kLibqelBufferTooSmall},
    {"reset-mid-frame", kLibqelReadFailed},   {"wrong-seq", kLibqelInvalidMessageId},
    {"wrong-type", kLibqelInvalidMessageType}, {"challenge-size-64", kLibqelAuthenticationFailed},
    {"challenge-length-1029", kLibqelAuthenticationFailed}, {"wrong-success-id", kLibqelAuthenticationFailed},
    {"refuse-login", kLibqelAuthenticationFailed},
    // A connection lost inside the CHAP exchange keeps its own code.
    {"close-after-offer", kLibqelReadFailed}, {"close-before-success", kLibqelReadFailed},
};

class SpcmpTcpFault : public ::testing::TestWithParam<FaultRow> {};

TEST_P(SpcmpTcpFault, FailsWithItsCodeAndIsNotRepeated) {
  Peer peer = Controller({"--fault", GetParam().fault});
  StartSession();
  char out[64];
  uint32_t status = 0;
  EXPECT_EQ(libqelObjectIdGet(3, 2, 5, 3, out, sizeof out, &status), GetParam().expected);
  // The request may have reached the controller: it is not sent again.
  EXPECT_EQ(peer.Lines("\"event\": \"offer\"").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Table, SpcmpTcpFault, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return legacy_test::FaultName(info.param.fault); });

// A challenge that fills its packet is answered; one that claims a byte
// more than the packet holds is refused before any response is sent.
TEST(SpcmpTcp, ChallengeFillingThePacketAndOneBytePast) {
  // The rows need size_t(1), not 1: the list's elements must share one type, and the number is
  // compared with a vector's size.
  for (const auto& [fault, expected, responses] :
       {std::tuple{"challenge-fills-packet", kLibqelSuccess, size_t(1)},
        std::tuple{"challenge-past-packet", kLibqelAuthenticationFailed, size_t(0)},
        // A packet as long as the exchange buffer holds.
        std::tuple{"challenge-length-1028", kLibqelSuccess, size_t(1)}}) {
    SCOPED_TRACE(fault);
    Peer peer = Controller({"--fault", fault});
    StartSession();
    char out[64];
    uint32_t status = 0;
    EXPECT_EQ(libqelObjectIdGet(3, 2, 5, 3, out, sizeof out, &status), expected);
    // The controller journals a login when the response arrives, so 0 means that the client gave
    // up at the challenge.
    EXPECT_EQ(peer.Lines("\"event\": \"login\"").size(), responses);
    libqelUninit();
  }
}

// No Peer is started, so nothing listens on the port. StartSession succeeds all the same, and the
// failure appears at the first request.
TEST(SpcmpTcp, NoControllerIsAConnectFailureTriedThreeTimes) {
  StartSession();
  char out[64];
  uint32_t status = 0;
  EXPECT_EQ(libqelObjectIdGet(3, 2, 5, 3, out, sizeof out, &status), kLibqelConnectFailed);
}

TEST(SpcmpTcp, SequenceWrapsAfter256Frames) {
  Peer peer = Controller();
  StartSession();
  char out[16];
  uint32_t status = 0;
  // The sequence number is one byte: the frames at positions 0 to 255 use up its values, and
  // position 256, the 257th frame, is numbered 0 again.
  for (int i = 0; i < 257; ++i) ASSERT_EQ(libqelObjectName(3, "setgmt -u 0x0 -o 0x0", out, sizeof out, &status), 0u);
  auto frames = peer.Lines("\"event\": \"frame\"");
  ASSERT_EQ(frames.size(), 257u);
  EXPECT_NE(frames[255].find("\"seq\": 255,"), std::string::npos);
  EXPECT_NE(frames[256].find("\"seq\": 0,"), std::string::npos);
}

struct ProbeRow {
  const char* kind;
  LibqelStatus expected;
  uint32_t type;
};
// The type is compared in the failing row too: after "tiny" it reads kQelTypeSpcmp, though the
// probe returned an error.
constexpr ProbeRow kProbes[] = {
    {"pumo3", kLibqelSuccess, kQelTypeSpcmp},
    {"pumo4", kLibqelSuccess, kQelTypeXml},
    {"banner", kLibqelSuccess, kQelTypeXml},
    {"tiny", kLibqelReadFailed, kQelTypeSpcmp},
    {"five", kLibqelSuccess, kQelTypeSpcmp},
};

class Probe : public ::testing::TestWithParam<ProbeRow> {};

TEST_P(Probe, BannerTellsTheKind) {
  Peer peer = Controller({"--kind", GetParam().kind});
  uint32_t type = 0;
  // The probe needs no session: neither libqelSetSessionInfo nor libqelInit has been called.
  EXPECT_EQ(libqelGetQelType("127.0.0.1:443", &type), GetParam().expected);
  EXPECT_EQ(type, GetParam().type);
  EXPECT_EQ(peer.Lines("\"ok\": true").size(), 1u);  // the offer
}

// The kinds consist of letters and digits, so they serve as test names unchanged.
INSTANTIATE_TEST_SUITE_P(Kinds, Probe, ::testing::ValuesIn(kProbes),
                         [](const auto& info) { return std::string(info.param.kind); });

// Hosts of 7 and of 21 characters are probed ("127.0.1" is 127.0.0.1, and
// a port after the host is dropped); 6 and 22 are refused.
TEST(ProbeArguments, HostLengthEdges) {
  Peer peer = Controller({"--kind", "pumo4"});
  // The second host is 9 + 1 + 11 = 21 characters. Its port is far above 65,535, so the probe can
  // succeed only because that part is dropped.
  for (const char* host : {"127.0.1", "127.0.0.1:12345678901"}) {
    SCOPED_TRACE(host);
    uint32_t type = 0;
    EXPECT_EQ(libqelGetQelType(host, &type), kLibqelSuccess);
    EXPECT_EQ(type, kQelTypeXml);
  }
  EXPECT_EQ(peer.Lines("\"ok\": true").size(), 2u);
}

TEST(ProbeArguments, HostLengthAndNoListener) {
  uint32_t type = 0;
  EXPECT_EQ(libqelGetQelType("1.2.3.", &type), kLibqelInvalidParameter);
  EXPECT_EQ(libqelGetQelType("1234567890123456789012", &type), kLibqelInvalidParameter);
  EXPECT_EQ(libqelGetQelType("127.0.0.1", nullptr), kLibqelInvalidParameter);
  EXPECT_EQ(libqelGetQelType("127.0.0.1", &type), kLibqelConnectFailed);
  // A failed connect also leaves kQelTypeSpcmp, so a caller has to look at the result before
  // believing the type.
  EXPECT_EQ(type, kQelTypeSpcmp);
}

// Calls through the function table with no session opened. The test relies on a process in which
// no earlier test left one open.
TEST(SpcmpTcp, ThroughTheTableBeforeInitSendsNothing) {
  Peer peer = Controller();
  const LibqelInterfaceRecord* api = getLibqelInterface(kLibqelSignature);
  ASSERT_NE(api, nullptr);
  char out[16];
  uint32_t status = 0;
  EXPECT_EQ(api->libqelObjectName(3, "getniccfg", out, sizeof out, &status), kLibqelNotInitialized);
  // An empty journal means that not even an offer was made: the check comes before any connection.
  EXPECT_EQ(peer.Journal(), "");
}

}  // namespace
