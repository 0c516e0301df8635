/*
 * Runs the client side of the ZPCP handshake against a separate peer process and checks which
 * socket, key or error comes out. A test starts the peer with flags that shape its reply, points a
 * ProtocolZPCP at the peer's port and calls getSocket, which does the whole exchange. What the
 * client sent is read back from the peer's journal, and what it accepted from the object's getters
 * and an echo over the returned socket. Certificates, keys and journal share one temporary
 * directory per test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "foundation/error.h"
#include "session/protocol_zpcp.h"
#include "test_support.h"

namespace sorpen {
namespace {

using sorpen_test::Peer;
using sorpen_test::TempDir;
using sorpen_test::ZvmpPeer;

// The value of a "name": "text" field of the peer's JSON journal.
std::string JournalField(const std::string& journal, const std::string& event, const std::string& name) {
  // Only the first object with this event is looked at, from the last brace before the match to
  // the next one after it, so objects must be flat. A missing event or field gives an empty
  // string, which then fails the caller's comparison.
  size_t line = journal.find("\"event\": \"" + event + "\"");
  if (line == std::string::npos) return {};
  size_t start = journal.rfind('{', line);
  size_t end = journal.find('}', line);
  std::string object = journal.substr(start, end - start);
  size_t at = object.find("\"" + name + "\": ");
  if (at == std::string::npos) return {};
  // Skips two quotes, a colon and a space besides the name. A quoted value is returned without its
  // quotes, a bare number up to the next comma or the end of the object.
  at += name.size() + 4;
  if (object[at] == '"') return object.substr(at + 1, object.find('"', at + 1) - at - 1);
  return object.substr(at, object.find_first_of(",}", at) - at);
}

std::string ToHex(const uint8_t* p, size_t n) {
  std::string out;
  char b[3];
  for (size_t i = 0; i < n; ++i) {
    // Two lower-case digits per byte, so 0x0a gives "0a" and the result can be compared with the
    // key text as it stands.
    snprintf(b, sizeof b, "%02x", p[i]);
    out += b;
  }
  return out;
}

class ZpcpTest : public testing::Test {
 protected:
  void SetUp() override {
    sorpen_test::MakeCertificates(dir.path());
    // The environment belongs to the process and one test sets this variable; without the reset a
    // later test would inherit a path into another test's directory.
    unsetenv("SSL_CERT_FILE");
  }
  // The certificate name picks both the .pem and the .key file. The caller's flags go behind the
  // zpcp word, after the shared ones.
  std::unique_ptr<Peer> StartPeer(std::vector<std::string> args, const std::string& cert = "server") {
    std::vector<std::string> all{"--journal", journal(), "zpcp", "--cert", dir.file(cert + ".pem"), "--key",
                                 dir.file(cert + ".key")};
    all.insert(all.end(), args.begin(), args.end());
    return std::make_unique<Peer>(ZvmpPeer(all));
  }
  std::string journal() const { return dir.file("journal.txt"); }
  // The connection answers through the peer's echo.
  static void ExpectEcho(ASocket& s) {
    // A failed ASSERT here leaves only this helper, not the calling test.
    s.writeString("ping");
    uint8_t back[4] = {};
    ASSERT_EQ(s.readFully(back, 0, 4), 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back), 4), "ping");
  }
  TempDir dir;
};

// The caps text is a bit mask: 1 offers a plain connection, 4 a TLS one, so "5" offers both.
struct AcceptedCase {
  const char* caps;
  bool secondPort;
  bool tls;
};

TEST_F(ZpcpTest, EachOfferedConnectionTypeGivesAWorkingConnection) {
  // Both offered: TLS is chosen.
  const AcceptedCase cases[] = {{"1", false, false}, {"5", false, true}, {"4", false, true}, {"4", true, true},
                                {"1", true, false}};
  // Has to be set before getSocket, so that the server certificate verifies and the output stays
  // free of an alert.
  setenv("SSL_CERT_FILE", dir.file("ca.pem").c_str(), 1);
  for (const AcceptedCase& c : cases) {
    SCOPED_TRACE(std::string("caps ") + c.caps + (c.secondPort ? " with a second port" : ""));
    std::vector<std::string> args{"--caps", c.caps};
    if (c.secondPort) args.push_back("--second-port");
    auto peer = StartPeer(args);
    ProtocolZPCP zpcp("127.0.0.1", peer->port("zpcp"));
    zpcp.setSocketQuiet(true);
    testing::internal::CaptureStdout();
    std::unique_ptr<ASocket> s = zpcp.getSocket(2);
    // Fetched before the first ASSERT, since an early return would leave the capture running and
    // the next one could not start.
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->isTLSActive(), c.tls);
    // This is the chosen type and not the offered mask: caps "5" ends as 4.
    EXPECT_EQ(zpcp.getConnectionTypes(), c.tls ? 4u : 1u);
    // Only the second connection speaks; the CA is trusted, so no alert.
    EXPECT_EQ(out.find("connecting to 127.0.0.1") != std::string::npos, c.secondPort) << out;
    EXPECT_EQ(out.find("Security Alert"), std::string::npos) << out;
    ExpectEcho(*s);
    s->close();
    EXPECT_EQ(peer->wait(10), 0);
  }
}

TEST_F(ZpcpTest, SessionRequestCarriesTheTableFieldsAndAFreshKey) {
  auto peer = StartPeer({"--caps", "1"});
  ProtocolZPCP zpcp("127.0.0.1", peer->port("zpcp"));
  zpcp.setSocketQuiet(true);
  // Taken before getSocket, because a key in the reply would overwrite it.
  const std::string ownKey = ToHex(zpcp.getKey(), zpcp.getKeyLength());
  auto s = zpcp.getSocket(0x1102);  // only the low byte travels
  ASSERT_NE(s, nullptr);
  s->close();
  // The peer has to finish before its journal is read, or the request might not be in it yet.
  peer->wait(10);
  std::string j = sorpen_test::ReadFile(journal());
  EXPECT_EQ(JournalField(j, "zpcp_request", "magic"), "ZPCP");
  // 21 bytes ahead of the key plus the 32 of the key.
  EXPECT_EQ(JournalField(j, "zpcp_request", "total"), "53");
  // 256 is 0x0100; the reply's type, 0x8100, is the same number with the top bit set.
  EXPECT_EQ(JournalField(j, "zpcp_request", "type"), "256");
  EXPECT_EQ(JournalField(j, "zpcp_request", "reserved"), "0");
  EXPECT_EQ(JournalField(j, "zpcp_request", "requested"), "2");
  EXPECT_EQ(JournalField(j, "zpcp_request", "byte_a"), "0");
  EXPECT_EQ(JournalField(j, "zpcp_request", "byte_b"), "0");
  EXPECT_EQ(JournalField(j, "zpcp_request", "reserved2"), "0");
  // The client offers both types, 1 and 4, whatever the peer supports.
  EXPECT_EQ(JournalField(j, "zpcp_request", "types"), "5");
  EXPECT_EQ(JournalField(j, "zpcp_request", "key_length"), "32");
  const std::string sentKey = JournalField(j, "zpcp_request", "key");
  EXPECT_EQ(sentKey.size(), 64u);
  EXPECT_NE(sentKey, std::string(64, '0'));
  // No key in the reply: the object's own key stays, not the one sent.
  EXPECT_NE(sentKey, ownKey);
  EXPECT_EQ(ToHex(zpcp.getKey(), zpcp.getKeyLength()), ownKey);
}

TEST_F(ZpcpTest, TheControllersKeyReplacesTheOwnOne) {
  const std::string key16 = "00112233445566778899aabbccddeeff";
  const std::string key32 = key16 + key16;
  // Each key ends the reply exactly; 255 bytes make the longest reply, 276 in all.
  const std::string key255(510, 'a');
  // Hex text is twice as long as the key, so these are keys of 16, 32 and 255 bytes. The getters
  // must report the new length as well as the new bytes.
  for (const std::string& key : {key16, key32, key255}) {
    SCOPED_TRACE(key.size() / 2);
    auto peer = StartPeer({"--caps", "1", "--reply-key", key});
    ProtocolZPCP zpcp("127.0.0.1", peer->port("zpcp"));
    zpcp.setSocketQuiet(true);
    auto s = zpcp.getSocket(2);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(ToHex(zpcp.getKey(), zpcp.getKeyLength()), key);
    s->close();
  }
}

TEST_F(ZpcpTest, NothingUsableOfferedGivesNoConnection) {
  // "0" offers nothing and "2" sets a bit that is neither plain nor TLS. Both end in a null
  // socket, not in an exception.
  for (const char* caps : {"0", "2"}) {
    SCOPED_TRACE(caps);
    auto peer = StartPeer({"--caps", caps});
    ProtocolZPCP zpcp("127.0.0.1", peer->port("zpcp"));
    zpcp.setSocketQuiet(true);
    EXPECT_EQ(zpcp.getSocket(2), nullptr);
  }
}

TEST_F(ZpcpTest, MalformedRepliesRaiseTheirTexts) {
  struct Case {
    std::vector<std::string> args;
    const char* text;
  };
  // The total of 20 is one below the 21 bytes that stand before the key, and 277 is one above 21 +
  // 255. The key length rows claim more key bytes than were sent.
  const Case cases[] = {
      {{"--caps", "1", "--bad-magic"}, "Protocol error, bad packet signature."},
      {{"--caps", "1", "--bad-type"}, "Protocol error, expecting packet of with type id 0x8100."},
      {{"--caps", "1", "--total", "20"}, "Protocol error, bad packet length."},
      {{"--caps", "1", "--total", "100000"}, "Protocol error, bad packet length."},
      {{"--caps", "1", "--reply-key", "0011", "--key-length", "200"}, "Protocol error, bad key length."},
      // One byte longer than what the reply carries.
      {{"--caps", "1", "--reply-key", "0011", "--key-length", "3"}, "Protocol error, bad key length."},
      {{"--caps", "1", "--reply-key", "", "--key-length", "1"}, "Protocol error, bad key length."},
      // One past the longest reply (a 255-byte key).
      {{"--caps", "1", "--reply-key", std::string(510, 'a'), "--total", "277"}, "Protocol error, bad packet length."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto peer = StartPeer(c.args);
    ProtocolZPCP zpcp("127.0.0.1", peer->port("zpcp"));
    zpcp.setSocketQuiet(true);
    try {
      zpcp.getSocket(2);
      // Reached only if getSocket returned. The failure is not fatal, so the remaining rows still
      // run.
      ADD_FAILURE() << "no error raised";
    } catch (const TextError& e) {
      EXPECT_STREQ(e.what(), c.text);
    }
  }
}

TEST_F(ZpcpTest, UntrustedCertificateWarnsAndStopsOnlyWithStopFlag) {
  for (bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "with -S" : "without -S");
    // The "self" certificate is self-signed, so verification fails in both rounds and the flag
    // alone decides what follows.
    auto peer = StartPeer({"--caps", "4"}, "self");
    ProtocolZPCP zpcp("127.0.0.1", peer->port("zpcp"));
    zpcp.setSocketQuiet(true);
    zpcp.setStopOnCertError(stop);
    testing::internal::CaptureStdout();
    // Socket and error text live outside the try block, so the capture can be ended on both paths
    // before anything is checked.
    std::unique_ptr<ASocket> s;
    std::string raised;
    try {
      s = zpcp.getSocket(2);
    } catch (const TextError& e) {
      raised = e.what();
    }
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Security Alert: Certificate is invalid - self-signed certificate\n"), std::string::npos)
        << out;
    if (stop) {
      EXPECT_EQ(raised, "SSL Connection error");
    } else {
      // Without the flag the alert is only a warning: the TLS connection must still carry data.
      ASSERT_NE(s, nullptr);
      ExpectEcho(*s);
      s->close();
    }
  }
}

}  // namespace
}  // namespace sorpen
