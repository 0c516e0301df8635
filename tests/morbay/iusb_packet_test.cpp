// IUSB layouts: the authentication packet, the acknowledgement, the
// response header.
#include <gtest/gtest.h>

#include <vector>

#include "common/byteorder.h"
#include "iusb/iusb_packet.h"

namespace morbay {
namespace {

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
  std::vector<uint8_t> ack(70, 'A');
  ack[41] = 0xF1;
  ack[62] = 2;
  Ack a = ParseAck(ack);
  EXPECT_EQ(a.status, 2);
  EXPECT_EQ(a.holder, "AAAAAAA") << "an unterminated address ends with the packet";
  ack[41] = 0xF2;
  EXPECT_EQ(ParseAck(ack).status, -1);
  EXPECT_EQ(ParseAck(std::vector<uint8_t>(62, 0xF1)).status, -1) << "too short for a status";
}

TEST(MorbayIusb, ResponseHeaderChecksumUsesTheRequestsByte) {
  uint8_t request[32] = {'I', 'U', 'S', 'B', ' ', ' ', ' ', ' ', 1, 2, 3, 0x5A};
  request[19] = 0x01;
  request[25] = 0x77;
  uint8_t response[32];
  FinishResponseHeader(request, response, 8);
  EXPECT_EQ(response[19], 0x80);
  EXPECT_EQ(qel::GetLe32(&response[12]), 37u);
  EXPECT_EQ(response[25], 0x77);
  uint8_t sum = 0;
  for (int i = 0; i < 32; ++i) sum = uint8_t(sum + (i == 11 ? 0x5A : response[i]));
  EXPECT_EQ(response[11], uint8_t(-sum));
}

}  // namespace
}  // namespace morbay
