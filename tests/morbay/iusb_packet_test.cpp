// IUSB layouts: the authentication packet, the acknowledgement, the
// response header.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "common/byteorder.h"
#include "iusb/iusb_packet.h"

namespace morbay {
namespace {

// Of the 19 characters passed in, the first 16 are kept: they fill bytes 63 to 78, byte 79 is zero
// and XYZ is dropped. Byte 41 holds 0xF2, a value that ParseAck refuses in an acknowledgement.
TEST(MorbayIusb, AuthenticationPacket) {
  const AuthPacket p = BuildAuthPacket("0123456789abcdefXYZ");
  EXPECT_EQ(std::string(p.begin(), p.begin() + 8), "IUSB    ");
  EXPECT_EQ(qel::GetLe32(&p[12]), 129u);
  EXPECT_EQ(p[41], 0xF2);
  EXPECT_EQ(std::string(p.begin() + 63, p.begin() + 79), "0123456789abcdef");
  EXPECT_EQ(p[79], 0);
  EXPECT_EQ(p[11], 0) << "no checksum in the authentication packet";
}

TEST(MorbayIusb, AcknowledgementAddressStaysInsideThePacket) {
  // The address starts at byte 63, right after the status at 62, so a 70-byte packet has room for
  // 70 - 63 = 7 characters of it.
  std::vector<uint8_t> ack(70, 'A');
  ack[41] = 0xF1;
  ack[62] = 2;
  Ack a = ParseAck(ack);
  EXPECT_EQ(a.status, 2);
  EXPECT_EQ(a.holder, "AAAAAAA") << "an unterminated address ends with the packet";
  ack[41] = 0xF2;
  EXPECT_EQ(ParseAck(ack).status, -1);
  // Bytes 0 to 61 exist, so there is no status at 62. Filling with 0xF1 makes byte 41 match, which
  // leaves the length as the only ground for refusal.
  EXPECT_EQ(ParseAck(std::vector<uint8_t>(62, 0xF1)).status, -1) << "too short for a status";
  // Just long enough for the status: no address follows it.
  std::vector<uint8_t> bare(63, 0);
  bare[41] = 0xF1;
  bare[62] = 2;
  a = ParseAck(bare);
  EXPECT_EQ(a.status, 2);
  EXPECT_EQ(a.holder, "");
}

// A stream that hands out its bytes and records the deadline of each read.
class BytesStream : public MediaStream {
 public:
  explicit BytesStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  bool ReadExact(uint8_t* buffer, size_t length, int timeoutMs) override {
    // Recorded before the length check, so a read that fails counts too.
    timeouts.push_back(timeoutMs);
    // A read that cannot be met in full takes nothing, so left() still counts the bytes of a cut
    // packet. at_ never passes the size, so the subtraction cannot wrap.
    if (bytes_.size() - at_ < length) return false;
    std::copy_n(bytes_.begin() + long(at_), length, buffer);
    at_ += length;
    return true;
  }
  bool WriteAll(const uint8_t*, size_t) override { return true; }
  void Shutdown() override {}
  size_t left() const { return bytes_.size() - at_; }
  std::vector<int> timeouts;

 private:
  std::vector<uint8_t> bytes_;
  size_t at_ = 0;
};

// A packet with the signature, the data length field and data bytes 1, 2, 3 ...
std::vector<uint8_t> IusbPacket(uint32_t declared, size_t carried) {
  // declared goes into the length field while carried sets how many data bytes really follow;
  // different values give a packet that is cut short or claims too much.
  std::vector<uint8_t> p(32 + carried);
  std::copy_n("IUSB    ", 8, p.begin());
  qel::PutLe32(&p[12], declared);
  for (size_t i = 0; i < carried; ++i) p[32 + i] = uint8_t(i + 1);
  return p;
}

TEST(MorbayIusb, ReceivePacketTakesExactlyWhatFitsTheBuffer) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    size_t buffer;
    ReceiveStatus status;
    size_t length;  // packet size reported
    size_t left;    // bytes of the stream not taken
  };
  std::vector<uint8_t> badSignature = IusbPacket(0, 0);
  // Only the last of the eight signature bytes differs, so a comparison that stopped early would
  // accept it.
  badSignature[7] = 'X';
  // A packet fits when 32 plus its data length is at most the buffer: 32 + 68 = 100 passes, 32 +
  // 69 = 101 does not. In 32-bit arithmetic 0xFFFFFFFF + 32 would wrap to 31 and seem to fit. A
  // refusal for length or signature comes after the header is taken, so left then counts data
  // bytes alone.
  const Case cases[] = {
      {"data filling the buffer", IusbPacket(68, 68), 100, ReceiveStatus::kOk, 100, 0},
      {"one byte more than the buffer holds", IusbPacket(69, 69), 100, ReceiveStatus::kTooLong, 0, 69},
      {"no data", IusbPacket(0, 0), 100, ReceiveStatus::kOk, 32, 0},
      {"header only in a header-sized buffer", IusbPacket(0, 0), 32, ReceiveStatus::kOk, 32, 0},
      {"one data byte in a header-sized buffer", IusbPacket(1, 1), 32, ReceiveStatus::kTooLong, 0, 1},
      {"data length far past the buffer", IusbPacket(0xFFFFFFFF, 4), 100, ReceiveStatus::kTooLong, 0, 4},
      {"data cut one byte short", IusbPacket(10, 9), 100, ReceiveStatus::kClosed, 0, 9},
      {"header cut one byte short", std::vector<uint8_t>(31, ' '), 100, ReceiveStatus::kClosed, 0, 31},
      {"wrong signature", badSignature, 100, ReceiveStatus::kBadSignature, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BytesStream stream(c.bytes);
    // Exactly the buffer's size on the heap, so a byte past it shows.
    std::vector<uint8_t> buffer(c.buffer);
    // No row expects 99, so a failed call must also set the length, to 0.
    size_t length = 99;
    EXPECT_EQ(ReceivePacket(stream, buffer, &length, 1234), c.status);
    EXPECT_EQ(length, c.length);
    EXPECT_EQ(stream.left(), c.left);
    ASSERT_FALSE(stream.timeouts.empty());
    EXPECT_EQ(stream.timeouts[0], 1234) << "the header waits as long as the caller says";
    // The rest of a packet must follow within 30 s, whatever the header waited.
    for (size_t i = 1; i < stream.timeouts.size(); ++i) EXPECT_EQ(stream.timeouts[i], 30000);
    if (c.status == ReceiveStatus::kOk) {
      // One read for the header and one for the data, even when the data length is 0.
      EXPECT_EQ(stream.timeouts.size(), 2u);
    }
    if (c.status == ReceiveStatus::kOk) {
      EXPECT_TRUE(std::equal(c.bytes.begin(), c.bytes.end(), buffer.begin()));
    }
  }
}

TEST(MorbayIusb, ResponseHeaderChecksumUsesTheRequestsByte) {
  uint8_t request[32] = {'I', 'U', 'S', 'B', ' ', ' ', ' ', ' ', 1, 2, 3, 0x5A};
  request[19] = 0x01;
  request[25] = 0x77;
  uint8_t response[32];
  // For the argument 8 the length field becomes 37, which is 29 more. The response array starts
  // uninitialised and is read in full below, so the call has to fill all 32 bytes.
  FinishResponseHeader(request, response, 8);
  EXPECT_EQ(response[19], 0x80);
  EXPECT_EQ(qel::GetLe32(&response[12]), 37u);
  EXPECT_EQ(response[25], 0x77);
  uint8_t sum = 0;
  // Byte 11 enters the sum as the request's 0x5A, not as the response's own value. The finished
  // header therefore adds up to -0x5A, or 0xA6 modulo 256, rather than to zero.
  for (int i = 0; i < 32; ++i) sum = uint8_t(sum + (i == 11 ? 0x5A : response[i]));
  EXPECT_EQ(response[11], uint8_t(-sum));
}

}  // namespace
}  // namespace morbay
