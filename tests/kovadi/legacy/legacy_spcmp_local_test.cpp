// The local transport through the message-handler socket peer (own mount
// namespace: the socket path is fixed).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include <unistd.h>

#include "legacy/msghandler/qelaccess.h"
#include "legacy/transport/libqel_interface.h"
#include "legacy_peers.h"
#include "base/sys.h"

using legacy_test::Peer;

namespace {

// Peer can be neither copied nor moved. Returning the temporary directly builds it in the caller's
// variable, so it must not go through a named local here.
Peer Service(std::vector<std::string> args = {}) { return Peer("message_handler.py", std::move(args)); }

// Gives two lower-case digits per byte, the form in which the journal shows payloads. The loop
// variable is unsigned because a negative char would widen to ffffff.. and be cut to "ff" by the
// three-byte buffer.
std::string Hex(const std::string& text) {
  std::string out;
  char b[3];
  for (unsigned char c : text) {
    std::snprintf(b, sizeof b, "%02x", c);
    out += b;
  }
  return out;
}

class SpcmpLocal : public ::testing::Test {
 protected:
  // libqelInit succeeds with no service running; each test starts its own peer afterwards.
  void SetUp() override { ASSERT_EQ(libqelInit(), 0u); }
  void TearDown() override { libqelUninit(); }
};

TEST_F(SpcmpLocal, ObjectReadAndCommand) {
  Peer peer = Service();
  char out[64];
  // Starts at a value the test does not expect, so that a 0 afterwards proves the call wrote it.
  uint32_t status = 5;
  ASSERT_EQ(libqelObjectIdGet(3, 2, 5, 3, out, sizeof out, &status), 0u);
  EXPECT_EQ(status, 0u);
  EXPECT_STREQ(out, "indexed-value");
  ASSERT_EQ(libqelObjectName(3, "nosuch", out, sizeof out, &status), 0u);
  // An unknown name is not a failed call: the transport returns 0 and the refusal comes back in
  // status.
  EXPECT_EQ(status, 1u);
  auto frames = peer.Lines("\"event\": \"frame\"");
  ASSERT_EQ(frames.size(), 2u);
  // The first byte, 0x82, is group 2 with the top bit set, and 05 is the object.
  EXPECT_NE(frames[0].find("\"payload\": \"82030500\""), std::string::npos);
  // The comma is part of the search so that a longer number starting with the same digit does not
  // match.
  EXPECT_NE(frames[0].find("\"seq\": 0,"), std::string::npos);
  EXPECT_NE(frames[1].find("\"seq\": 1,"), std::string::npos);
  EXPECT_EQ(peer.WaitLines("\"event\": \"close\"", 2).size(), 2u);  // each request says goodbye
}

TEST_F(SpcmpLocal, ObjectWriteGoesAsSetoidText) {
  Peer peer = Service();
  uint32_t status = 5;
  ASSERT_EQ(libqelObjectIdSet(3, 17, 2, 0, "my host", &status), 0u);
  ASSERT_EQ(libqelObjectIdSet(3, 4, 1, 3, "v", &status), 0u);
  EXPECT_EQ(status, 0u);
  // The write travels as a command line ending in a zero byte, hence the "00" after the hex. Index
  // 0 leaves the -i option out, while index 3 in the next check adds "-i 3".
  EXPECT_EQ(peer.Lines(Hex("setoid -G 17 -O 2 \"my host\"") + "00").size(), 1u);
  EXPECT_EQ(peer.Lines(Hex("setoid -G 4 -O 1 -i 3 \"v\"") + "00").size(), 1u);
  char out[64];
  // Reads back through the other request form, which shows that the peer took the value without
  // its quotes.
  ASSERT_EQ(libqelObjectIdGet(3, 17, 2, 0, out, sizeof out, &status), 0u);
  EXPECT_STREQ(out, "my host");
  EXPECT_EQ(libqelObjectIdSet(3, 4, 1, 17, "v", &status), kLibqelInvalidParameter);
  EXPECT_EQ(libqelObjectIdSet(3, 4, 1, 0, std::string(600, 'x').c_str(), &status), kLibqelInvalidParameter);
  // Index 16 is the last; a line of 511 characters is the longest sent.
  ASSERT_EQ(libqelObjectIdSet(3, 4, 1, 16, "w", &status), 0u);
  EXPECT_EQ(peer.Lines(Hex("setoid -G 4 -O 1 -i 16 \"w\"") + "00").size(), 1u);
  // The text before the value, up to and including the opening quote, is 18 characters. With 492
  // for the value and 1 for the closing quote the line is 511; one more "y" makes 512 and is
  // refused below.
  const std::string longest(492, 'y');
  ASSERT_EQ(libqelObjectIdSet(3, 4, 1, 0, longest.c_str(), &status), 0u);
  EXPECT_EQ(peer.Lines(Hex("setoid -G 4 -O 1 \"" + longest + "\"") + "00").size(), 1u);
  EXPECT_EQ(libqelObjectIdSet(3, 4, 1, 0, (longest + "y").c_str(), &status), kLibqelInvalidParameter);
  // Reads address group 0x7F, object and index 0xFF at most.
  for (auto [group, object, index] : {std::tuple{0x80u, 0u, 0u}, std::tuple{0u, 0x100u, 0u}, std::tuple{0u, 0u, 0x100u}})
    EXPECT_EQ(libqelObjectIdGet(3, group, object, index, out, sizeof out, &status), kLibqelInvalidParameter);
  // At the limits themselves the parameters must be accepted; what the peer then answers is left
  // open.
  EXPECT_NE(libqelObjectIdGet(3, 0x7F, 0xFF, 0xFF, out, sizeof out, &status), kLibqelInvalidParameter);
}

TEST_F(SpcmpLocal, GeteventsSetsTheLongCommandFlag) {
  Peer peer = Service();
  char out[64];
  uint32_t status = 5;
  ASSERT_EQ(libqelObjectName(3, "getevents", out, sizeof out, &status), 0u);
  ASSERT_EQ(libqelObjectName(3, "getniccfg", out, sizeof out, &status), 0u);
  auto frames = peer.Lines("\"event\": \"frame\"");
  ASSERT_EQ(frames.size(), 2u);
  // Both commands go through the same call and differ only in name; the first bytes differ in bit
  // 0x08 alone, which is the flag.
  EXPECT_NE(frames[0].find("\"first\": 88"), std::string::npos);  // 0x58
  EXPECT_NE(frames[1].find("\"first\": 80"), std::string::npos);  // 0x50
}

struct FaultRow {
  const char* fault;
  LibqelStatus expected;
};
// Damage to the frame's form shares one code, while a wrong sequence number or message type has
// its own, so callers can tell a stray reply from a broken one.
constexpr FaultRow kFaults[] = {
    {"status-resetting", kLibqelControllerResetting},
    {"status-other", kLibqelReadFailed},
    {"bad-signature", kLibqelInvalidResponse},
    {"oversized", kLibqelBufferTooSmall},
    {"nine-byte-reply", kLibqelInvalidResponse},
    {"short-frame", kLibqelInvalidResponse},
    {"bad-checksum", kLibqelInvalidResponse},
    {"length-mismatch", kLibqelInvalidResponse},
    {"wrong-seq", kLibqelInvalidMessageId},
    {"wrong-type", kLibqelInvalidMessageType},
    {"reset-mid-frame", kLibqelReadFailed},
};

class SpcmpLocalFault : public ::testing::TestWithParam<FaultRow> {
 protected:
  void SetUp() override { ASSERT_EQ(libqelInit(), 0u); }
  void TearDown() override { libqelUninit(); }
};

TEST_P(SpcmpLocalFault, FailsWithItsCode) {
  Peer peer = Service({"--fault", GetParam().fault});
  char out[1024];
  uint32_t status = 0;
  EXPECT_EQ(libqelObjectName(3, "getniccfg", out, sizeof out, &status), GetParam().expected);
  // One frame means the request was not sent again after the failure.
  EXPECT_EQ(peer.Lines("\"event\": \"frame\"").size(), 1u);
}

// The suffix turns dashes into underscores because gtest allows only letters, digits and
// underscores in test names.
INSTANTIATE_TEST_SUITE_P(Table, SpcmpLocalFault, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return legacy_test::FaultName(info.param.fault); });

// Kept at namespace scope because the sleep hook is a lambda without captures.
std::vector<uint32_t> g_sleeps;

TEST(QelAccessService, NotRunning) {
  SysSetSleepHook([](uint32_t ms) { g_sleeps.push_back(ms); });
  QelAccess handle;
  // With no time to wait, the connection is tried without sleeping and gives -1. With 1000 ms it
  // sleeps once for the whole 1000 and then gives -2, so the two codes tell "not there" from
  // "still not there".
  EXPECT_EQ(QelAccessConnect(&handle, 0), -1);
  EXPECT_TRUE(g_sleeps.empty());
  EXPECT_EQ(QelAccessConnect(&handle, 1000), -2);
  EXPECT_EQ(g_sleeps, std::vector<uint32_t>{1000});
  EXPECT_EQ(handle.pipe, nullptr);
  ASSERT_EQ(libqelInit(), 0u);
  char out[16];
  uint32_t status = 0;
  EXPECT_EQ(libqelObjectName(3, "getniccfg", out, sizeof out, &status), kLibqelConnectFailed);
  libqelUninit();
  // The hook is global, so it is taken out again before other tests run.
  SysSetSleepHook(nullptr);
}

TEST(QelAccessService, EnvelopesDirectly) {
  Peer peer = Service({"--fault", "oversized"});
  QelAccess* handle = nullptr;
  // QelAccessOpen hands out a handle that QelAccessClose ends; QelAccessConnect fills the caller's
  // own object, which QelAccessDisconnect ends.
  ASSERT_EQ(QelAccessOpen(&handle, 0), 0);
  const uint8_t frame[] = {0x50, 0x06, 0x00, 0x00, 0x00, 0xAA};
  EXPECT_EQ(QelAccessWrite(handle, frame, sizeof frame), int(sizeof frame));
  char buffer[1024];
  QelAccessReadInfo info;
  // The return value 0 alone does not tell why there is no data; info.problem gives the reason.
  EXPECT_EQ(QelAccessRead(handle, buffer, sizeof buffer, 2000, &info), 0);
  EXPECT_EQ(info.problem, QelAccessProblem::Oversized);
  EXPECT_EQ(QelAccessRead(nullptr, buffer, sizeof buffer, 10), -3);
  EXPECT_EQ(QelAccessWrite(handle, nullptr, 4), 0);
  EXPECT_EQ(QelAccessClose(handle), 0);
  EXPECT_EQ(QelAccessClose(nullptr), -3);
  EXPECT_EQ(QelAccessOpen(nullptr, 0), -3);
  QelAccess empty;
  // A handle that was never connected gives -1, unlike the -3 for a null pointer.
  EXPECT_EQ(QelAccessDisconnect(&empty), -1);
}

// The envelope's length may fill the buffer but not pass it.
TEST(QelAccessService, EnvelopeLengthAtTheBufferSizeAndOnePast) {
  const uint8_t frame[] = {0x50, 0x06, 0x00, 0x00, 0x00, 0xAA};
  struct Case {
    const char* fault;
    size_t size;
    QelAccessProblem problem;
  } cases[] = {{"oversized", 2048, QelAccessProblem::None}, {"oversized", 2047, QelAccessProblem::Oversized}};
  // The same fault is run against two buffer sizes: 2048 takes the announced length and 2047 does
  // not, so the bound is inclusive. Each pass has its own peer, which is gone before the next one
  // starts at the same fixed socket path.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fault << " " << c.size);
    Peer peer = Service({"--fault", c.fault});
    QelAccess* handle = nullptr;
    ASSERT_EQ(QelAccessOpen(&handle, 0), 0);
    ASSERT_EQ(QelAccessWrite(handle, frame, sizeof frame), int(sizeof frame));
    std::vector<char> buffer(c.size);
    QelAccessReadInfo info;
    // The oversized envelope brings no data: a taken one waits briefly for it.
    QelAccessRead(handle, buffer.data(), buffer.size(), 100, &info);
    EXPECT_EQ(info.problem, c.problem);
    EXPECT_EQ(QelAccessClose(handle), 0);
  }
}

TEST(QelAccessService, StatusEnvelopeCarriesTheServiceStatus) {
  Peer peer = Service({"--fault", "status-resetting"});
  QelAccess handle;
  ASSERT_EQ(QelAccessConnect(&handle, 0), 0);
  const uint8_t frame[] = {0x50, 0x06, 0x00, 0x00, 0x00, 0xAA};
  ASSERT_EQ(QelAccessWrite(&handle, frame, sizeof frame), int(sizeof frame));
  char buffer[64];
  QelAccessReadInfo info;
  // The service's own status becomes the return value and is repeated in info.status; isStatus
  // marks that it came from the service.
  EXPECT_EQ(QelAccessRead(&handle, buffer, sizeof buffer, 2000, &info), -10);
  EXPECT_TRUE(info.isStatus);
  EXPECT_EQ(info.status, -10);
  EXPECT_EQ(QelAccessDisconnect(&handle), 0);
}

}  // namespace

namespace {

TEST(OSCommonPipes, ServerAndClient) {
  OSCommonServerPipe server;
  // A name of 63 characters and a table for no clients are both refused as bad arguments, before a
  // server exists.
  EXPECT_EQ(server.CreateServer(std::string(63, 'n').c_str(), 1), -3);
  EXPECT_EQ(server.CreateServer("Svc", 0), -3);
  ASSERT_EQ(server.CreateServer("TestService", 1), 0);
  EXPECT_EQ(access("/var/run/qelsvc/.TestService", F_OK), 0);
  // Nobody has connected yet, and a wait of 0 returns at once with null.
  EXPECT_EQ(server.AcceptClient(0), nullptr);

  OSCommonPipe client;
  EXPECT_EQ(client.Create(std::string(64, 'n').c_str()), -3);
  // The name is well formed but has no server, so the code is -1 and not the -3 of a bad argument.
  EXPECT_EQ(client.Create("NoSuchService"), -1);
  ASSERT_EQ(client.Create("TestService"), 0);
  OSCommonPipe* accepted = server.AcceptClient(1000);
  ASSERT_NE(accepted, nullptr);
  OSCommonPipe second;
  // Connecting succeeds although the server has room for one client only; the limit shows when the
  // server tries to accept.
  ASSERT_EQ(second.Create("TestService"), 0);
  EXPECT_EQ(server.AcceptClient(1000), nullptr);  // the table is full
  // The accepted client has written nothing yet. Once it sends "abcd" the same call returns it.
  EXPECT_EQ(server.GetReadyClient(), nullptr);

  EXPECT_EQ(client.Write("abcd", 4), 4);
  EXPECT_EQ(server.GetReadyClient(), accepted);
  char buffer[8] = {};
  EXPECT_EQ(accepted->Read(buffer, 4, 1000), 4);
  EXPECT_STREQ(buffer, "abcd");
  EXPECT_EQ(accepted->Read(nullptr, 4, 1000), -3);
  EXPECT_EQ(accepted->Read(buffer, 4, 50), -2);  // nothing comes
  // Part of a message and then a close is a failure at once.
  EXPECT_EQ(client.Write("xy", 2), 2);
  client.Close();
  // Two of the four bytes arrived before the close, so the read gives -1 without using up its 5000
  // ms. It also consumes those two bytes, which is why the next read sees only the close.
  EXPECT_EQ(accepted->Read(buffer, 4, 5000), -1);
  // A close before anything gives 0 after the empty wake-ups.
  EXPECT_EQ(accepted->Read(buffer, 4, 5000), 0);
  EXPECT_EQ(client.Write("x", 1), -3);

  EXPECT_EQ(server.RemoveClient(nullptr), -3);
  EXPECT_EQ(server.AddClient(nullptr), -3);
  // The accepted pointer is not used after this call.
  EXPECT_EQ(server.RemoveClient(accepted), 0);
  OSCommonPipe stranger;
  // A valid pipe that is not in the table gives -1; only null gives -3.
  EXPECT_EQ(server.RemoveClient(&stranger), -1);
  EXPECT_EQ(server.Close(), 0);
  // Closing the server removes both the socket file and the directory that held it.
  EXPECT_NE(access("/var/run/qelsvc/.TestService", F_OK), 0);
  EXPECT_NE(access("/var/run/qelsvc", F_OK), 0);
}

}  // namespace
