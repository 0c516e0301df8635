/*
 * Checks the ZVMP messages byte for byte, with no socket involved. For messages the client sends,
 * ClientCases builds each one, Wire joins its header and payload, and the result must equal a hex
 * string that Hex turned into bytes. For controller messages Parse goes the other way: it cuts the
 * bytes into header and payload, hands both to the message, and the tests read the fields back
 * through getters. The remaining tests sit on the edges: payloads one byte short, lists cut off
 * part-way, and messages that refuse to be written.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/error.h"
#include "packets/client_messages.h"
#include "packets/controller_messages.h"

namespace sorpen {
namespace {

using Bytes = std::vector<uint8_t>;

// Drops the spaces first, so golden strings can be grouped freely, then takes two digits per byte:
// "0102 03" gives 01 02 03. An odd digit at the end is ignored without an error.
Bytes Hex(const std::string& text) {
  Bytes out;
  std::string digits;
  for (char c : text)
    if (c != ' ') digits += c;
  for (size_t i = 0; i + 1 < digits.size(); i += 2) out.push_back(uint8_t(std::stoul(digits.substr(i, 2), nullptr, 16)));
  return out;
}

// Joins header and payload in sending order and also checks that getLength() agrees with the bytes
// really produced, so each golden row tests the length too.
Bytes Wire(const ZVMPPacket& p) {
  Bytes out = p.getHeader();
  Bytes payload = p.getPayload();
  out.insert(out.end(), payload.begin(), payload.end());
  EXPECT_EQ(out.size(), p.getLength());
  return out;
}

// Counts bytes, not digits: Zeros(4) is eight '0' characters.
std::string Zeros(size_t n) { return std::string(2 * n, '0'); }

std::string Repeat(const std::string& s, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

struct ClientCase {
  const char* what;
  std::function<std::unique_ptr<ZVMPPacket>()> build;
  std::string golden;  // hex
  const char* name;
};

// Each golden string starts with a 12-byte header: four fixed bytes, the total length, a type and
// a 16-bit word. The length counts the header as well: the read response has 12 bytes of payload,
// so it says 0x18 = 24.
std::vector<ClientCase> ClientCases() {
  const std::string zvmp = "5A564D50";
  Bytes auth10 = Hex("0102030405060708090A");
  Bytes auth40(40);
  for (size_t i = 0; i < 40; ++i) auth40[i] = uint8_t(0x80 + i);
  std::string auth40Hex;
  // Only the first 32 of the 40 bytes (80 to 9F) go into the expected hex, because the login
  // message must cut longer auth data off there.
  for (size_t i = 0; i < 32; ++i) {
    char b[3];
    snprintf(b, sizeof b, "%02X", unsigned(0x80 + i));
    auth40Hex += b;
  }
  return {
      {"get vdisk info", [] { return std::make_unique<GetVDiskInfo>(); }, zvmp + "0000000C 0200 FFFF", "Get VDisk Info"},
      {"heartbeat", [] { return std::make_unique<Heartbeat>(); }, zvmp + "0000000C 0400 0000", "Heartbeat"},
      {"release ack for disk 1", [] { return std::make_unique<VDiskRelease>(1); }, zvmp + "0000000C 0220 0001",
       "Disk Release"},
      {"client status",
       [] { return std::make_unique<ClientStatusMessage>(2, ClientStatusMessage::STATUS_REFUSED); },
       zvmp + "00000010 0410 0002 00000007", "Client Status"},
      {"read response",
       [] {
         // Four data bytes go with a block count of 2: the message must carry both as given,
         // without deriving one from the other.
         Bytes data = Hex("AABBCCDD");
         return std::make_unique<ReadResponse>(3, 0x01020304, 2, data);
       },
       zvmp + "00000018 0300 0003 01020304 00000002 AABBCCDD", "Read Response"},
      {"map request 2 of 200 blocks",
       [] {
         // The capacity 200 (C8) is expected twice: in the 32-bit field and in the single byte
         // after the read-only byte, where it takes the place of the 255 set here.
         auto p = std::make_unique<VDiskRequest2>(2);
         p->setBlockSize(512);
         p->setCapacity(200);
         p->setReadOnly(true);
         p->setFlagByte(255);
         p->setGeometry(0x0102, 2, 18);
         return p;
       },
       zvmp + "0000001A 0211 0002 00000200 000000C8 01 C8 0102 02 12", "Map Request"},
      {"map request 2 of 2880 blocks",
       [] {
         // 2880 (0xB40) does not fit into one byte, so the byte that held C8 in the row above must
         // be FF here, although setFlagByte is not called.
         auto p = std::make_unique<VDiskRequest2>(0);
         p->setBlockSize(512);
         p->setCapacity(2880);
         p->setGeometry(80, 2, 18);
         return p;
       },
       zvmp + "0000001A 0211 0000 00000200 00000B40 00 FF 0050 02 12", "Map Request"},
      {"map request of a CD",
       [] {
         // The 0014 in front of the table of contents is its length, 20 bytes; with 12 bytes of
         // header and 12 of fixed fields that makes 44, the 0x2C of the header.
         auto p = std::make_unique<VDiskRequest>(0);
         p->setBlockSize(2048);
         p->setCapacity(0x1234);
         p->setReadOnly(true);
         Bytes toc = Hex("0012 01 01 00 14 01 00 00000000 00 14 AA 00 00001234");
         p->setTableOfContents(toc);
         return p;
       },
       zvmp + "0000002C 0210 0000 00000800 00001234 01 FF 0014" + "0012 01 01 00 14 01 00 00000000 00 14 AA 00 00001234",
       "Map Request"},
      {"login with two-character name and 10 bytes of auth",
       [auth10] {
         // Short values are padded with zeros to fixed widths: 2 + 94 bytes for the name, 10 + 22
         // for the auth data. The total stays 12 + 1 + 96 + 32 + 12 = 153, or 0x99.
         auto p = std::make_unique<LoginMessage>();
         p->setCredentials("ab", auth10.data(), auth10.size());
         return p;
       },
       zvmp + "00000099 0100 0000" + "00" + "6162" + Zeros(94) + "0102030405060708090A" + Zeros(22) + Zeros(8) +
           Zeros(4),
       "Login Request"},
      {"login with 40 bytes of auth",
       [auth40] {
         auto p = std::make_unique<LoginMessage>();
         p->setCredentials("", auth40.data(), auth40.size());
         return p;
       },
       zvmp + "00000099 0100 0000" + "00" + Zeros(96) + auth40Hex + Zeros(12), "Login Request"},
      {"login with a 95-byte name",
       [] {
         // 95 is the longest name accepted, as one zero byte must remain in the 96-byte field. A
         // null pointer with length 0 counts as auth data that was set, and goes out as 32 zeros.
         auto p = std::make_unique<LoginMessage>();
         p->setCredentials(std::string(95, 'x'), nullptr, 0);
         return p;
       },
       zvmp + "00000099 0100 0000" + "00" + Repeat("78", 95) + "00" + Zeros(32) + Zeros(12),
       "Login Request"},
  };
}

TEST(ZVMPPacket, ClientMessagesMatchTheirGoldenBytes) {
  for (const ClientCase& c : ClientCases()) {
    SCOPED_TRACE(c.what);
    auto p = c.build();
    EXPECT_EQ(Wire(*p), Hex(c.golden));
    EXPECT_STREQ(p->getName(), c.name);
  }
}

// setCredentials takes the long name without complaint and getLength still gives 153; the refusal
// comes from getPayload. The second half never calls setCredentials, which must raise, unlike
// setting empty auth data.
TEST(ZVMPPacket, LoginRefusesLongNamesAndUnsetAuthData) {
  LoginMessage tooLong;
  tooLong.setCredentials(std::string(96, 'x'), nullptr, 0);
  EXPECT_EQ(tooLong.getLength(), 153u);
  try {
    tooLong.getPayload();
    ADD_FAILURE();
  } catch (const TextError& e) {
    EXPECT_STREQ(e.what(), "Invalid username specified for login request.");
  }
  LoginMessage noAuth;
  try {
    noAuth.getPayload();
    ADD_FAILURE();
  } catch (const TextError& e) {
    EXPECT_STREQ(e.what(), "Invalid auth data length in login request.");
  }
}

// Controller messages: parse golden bytes (header and payload) and check the fields.
template <typename T>
std::unique_ptr<T> Parse(const std::string& hex) {
  // These bytes are gone once Parse returns, so a message must keep its own copy of whatever its
  // getters give out later. The hex must hold at least 12 bytes, or first(12) is undefined.
  Bytes all = Hex(hex);
  auto p = std::make_unique<T>();
  std::span<const uint8_t> bytes(all);
  p->parse(bytes.first(12), bytes.subspan(12), uint32_t(all.size()));
  return p;
}

TEST(ZVMPPacket, ControllerMessagesParseTheirGoldenBytes) {
  auto login = Parse<LoginResponse>("5A564D50 00000012 8100 0000 08 03 6F6B6179");
  EXPECT_EQ(login->getStatus(), 8);
  EXPECT_EQ(login->getDetail(), 3);
  EXPECT_EQ(login->getText(), "okay");
  EXPECT_STREQ(login->getName(), "Login Response");

  // Two bytes of count, then four per entry: 03010203 is kind 3, state 1, word 0203.
  auto info = Parse<VDiskInfo>("5A564D50 0000001A 8200 0000 0003 02000000 03010203 04020000");
  ASSERT_EQ(info->getEntries().size(), 3u);
  EXPECT_EQ(info->getEntries()[0].kind, 2);
  EXPECT_EQ(info->getEntries()[1].kind, 3);
  EXPECT_EQ(info->getEntries()[1].state, 1);
  EXPECT_EQ(info->getEntries()[1].word, 0x0203);
  EXPECT_EQ(info->getEntries()[2].kind, 4);
  EXPECT_EQ(info->getEntries()[2].state, 2);

  auto release = Parse<VDiskRelease>("5A564D50 0000000C 8240 0001");
  EXPECT_EQ(release->getType(), 0x8240);
  EXPECT_EQ(release->getVDiskId(), 1);
  EXPECT_STREQ(release->getName(), "Disk Release");

  auto read = Parse<ReadRequest>("5A564D50 00000018 8300 0002 00000010 00000005 00000040");
  EXPECT_EQ(read->getVDiskId(), 2);
  EXPECT_EQ(read->getStartBlock(), 16u);
  EXPECT_EQ(read->getBlockCount(), 5u);
  EXPECT_EQ(read->getMaxBlocks(), 64u);

  auto write = Parse<VDiskWrite>("5A564D50 00000018 8310 0001 00000007 00000001 DEADBEEF");
  EXPECT_EQ(write->getVDiskId(), 1);
  EXPECT_EQ(write->getStartBlock(), 7u);
  EXPECT_EQ(write->getBlockCount(), 1u);
  EXPECT_EQ(write->getData(), Hex("DEADBEEF"));

  auto status = Parse<DeviceStatus>("5A564D50 00000010 8410 0003 00000008");
  EXPECT_EQ(status->getVDiskId(), 3);
  EXPECT_EQ(status->getStatus(), 8u);
}

// The number of entries is the smaller of the announced count and the whole entries present, while
// getCount keeps the announced value. In the first row 10 bytes follow the count: two entries of
// 4, and 2 bytes left over that must not become a third.
TEST(ZVMPPacket, VDiskInfoStopsAtTheLastWholeEntry) {
  struct Case {
    const char* what;
    const char* hex;
    uint16_t count;
    size_t entries;
  };
  const Case cases[] = {
      {"count 3, two entries and 2 stray bytes", "5A564D50 00000018 8200 0000 0003 02000000 04000000 0400", 3, 2},
      {"count 3, two entries and 3 stray bytes", "5A564D50 00000019 8200 0000 0003 02000000 04000000 040000", 3, 2},
      {"count 3, three whole entries", "5A564D50 0000001A 8200 0000 0003 02000000 04000000 04000000", 3, 3},
      {"count 1, two entries", "5A564D50 00000016 8200 0000 0001 02000000 04000000", 1, 1},
      {"count 0", "5A564D50 0000000E 8200 0000 0000", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto info = Parse<VDiskInfo>(c.hex);
    EXPECT_EQ(info->getCount(), c.count);
    EXPECT_EQ(info->getEntries().size(), c.entries);
  }
}

TEST(ZVMPPacket, PayloadsOfExactlyTheFixedLayoutParse) {
  auto login = Parse<LoginResponse>("5A564D50 0000000E 8100 0000 01 02");
  EXPECT_EQ(login->getStatus(), 1);
  EXPECT_EQ(login->getDetail(), 2);
  EXPECT_EQ(login->getText(), "");
  EXPECT_EQ(Parse<DeviceStatus>("5A564D50 00000010 8410 0001 00000009")->getStatus(), 9u);
  EXPECT_EQ(Parse<ReadRequest>("5A564D50 00000018 8300 0000 00000001 00000002 00000003")->getMaxBlocks(), 3u);
}

TEST(ZVMPPacket, VDiskWriteOfTwentyBytesCarriesNoData) {
  auto write = Parse<VDiskWrite>("5A564D50 00000014 8310 0000 00000000 00000000");
  EXPECT_TRUE(write->getData().empty());
}

// The first five rows are one byte below the smallest payload their message accepts, and their
// length fields are truthful, so the shortness alone must raise.
TEST(ZVMPPacket, ShortPayloadsAreRefusedWithoutReadingPastThem) {
  struct Case {
    const char* what;
    std::function<void()> parse;
  };
  const std::vector<Case> cases = {
      {"read request of 11 bytes", [] { Parse<ReadRequest>("5A564D50 00000017 8300 0000 0000000000000000000000"); }},
      {"write of 7 bytes", [] { Parse<VDiskWrite>("5A564D50 00000013 8310 0000 00000000000000"); }},
      {"device status of 3 bytes", [] { Parse<DeviceStatus>("5A564D50 0000000F 8410 0000 000000"); }},
      {"login response of 1 byte", [] { Parse<LoginResponse>("5A564D50 0000000D 8100 0000 00"); }},
      {"vdisk info of 1 byte", [] { Parse<VDiskInfo>("5A564D50 0000000D 8200 0000 00"); }},
      {"header shorter than 12", [] {
         // Calls parse directly, since the helper above cannot cut 12 header bytes out of 9.
         Bytes h = Hex("5A564D50 0000000C 82");
         VDiskRelease r;
         r.parse(h, {}, 12);
       }},
      {"header of 11 bytes", [] {
         Bytes h = Hex("5A564D50 0000000C 8240 00");
         VDiskRelease r;
         r.parse(h, {}, 12);
       }},
      {"total length that disagrees with the payload", [] {
         // The 12 payload bytes would be enough for a read request; what must raise is the
         // announced total of 32 against the 24 bytes present.
         Bytes all = Hex("5A564D50 00000020 8300 0000 00000000 00000000 00000000");
         ReadRequest r;
         std::span<const uint8_t> b(all);
         r.parse(b.first(12), b.subspan(12), 0x20);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_THROW(c.parse(), TextError);
  }
}

TEST(ZVMPPacket, MessagesTheClientNeverSendsRaise) {
  VDiskWrite write;
  EXPECT_THROW(write.getPayload(), TextError);
  DeviceStatus status;
  EXPECT_THROW(status.getLength(), TextError);
}

}  // namespace
}  // namespace sorpen
