/*
 * Builds and parses the packets exchanged with the controller: a 32-byte header with a signature
 * and a little-endian length, then a body of that length. ReceivePacket checks the signature and
 * the length before it reads the body.
 */
#include "iusb/iusb_packet.h"

#include <cstring>

#include "common/byteorder.h"

namespace morbay {
namespace {

constexpr int kBodyTimeoutMs = 30000;

}  // namespace

AuthPacket BuildAuthPacket(const std::string& token) {
  AuthPacket packet{};
  std::memcpy(packet.data(), kIusbSignature, kIusbSignatureSize);
  qel::PutLe32(packet.data() + kIusbDataLengthOffset, kAuthDataLength);
  packet[kIusbCommandOffset] = kAuthCommand;
  // A token beyond 16 bytes is cut; a shorter one is followed by the zeros the packet was filled
  // with.
  std::memcpy(packet.data() + kAuthTokenOffset, token.data(), std::min(token.size(), kTokenSize));
  packet[kAuthTokenOffset + kTokenSize] = 0;
  return packet;
}

Ack ParseAck(std::span<const uint8_t> packet) {
  Ack ack;
  // The status sits at offset 62, so a packet needs at least 63 bytes; a shorter one keeps the
  // status -1.
  if (packet.size() <= kAckStatusOffset || packet[kIusbCommandOffset] != kAckCommand) return ack;
  ack.status = packet[kAckStatusOffset];
  // The address text ends at its zero or at the end of what was received.
  for (size_t i = kAckAddressOffset; i < packet.size() && packet[i] != 0; ++i)
    ack.holder.push_back(char(packet[i]));
  return ack;
}

void FinishResponseHeader(const uint8_t* requestHeader, uint8_t* response, uint32_t n) {
  std::memcpy(response, requestHeader, kIusbHeaderSize);
  response[kIusbDirectionOffset] = kIusbDirectionResponse;
  qel::PutLe32(response + kIusbDataLengthOffset, n + uint32_t(kScsiHeaderDataBias));
  uint8_t sum = 0;
  // The sum wraps at 256: a total of 0x1F0 becomes 0xF0, and the stored byte is 0x10.
  for (size_t i = 0; i < kIusbHeaderSize; ++i) sum = uint8_t(sum + response[i]);
  response[kIusbChecksumOffset] = uint8_t(-sum);
}

ReceiveStatus ReceivePacket(MediaStream& stream, std::span<uint8_t> buffer, size_t* length,
                            int headerTimeoutMs) {
  *length = 0;
  if (!stream.ReadExact(buffer.data(), kIusbHeaderSize, headerTimeoutMs)) return ReceiveStatus::kClosed;
  if (std::memcmp(buffer.data(), kIusbSignature, kIusbSignatureSize) != 0) return ReceiveStatus::kBadSignature;
  const uint32_t dataLength = qel::GetLe32(buffer.data() + kIusbDataLengthOffset);
  // The length comes from the peer, so it is compared with the room left before the body is read.
  // The buffer must hold at least the header, or the subtraction would wrap.
  if (dataLength > buffer.size() - kIusbHeaderSize) return ReceiveStatus::kTooLong;
  if (!stream.ReadExact(buffer.data() + kIusbHeaderSize, dataLength, kBodyTimeoutMs)) return ReceiveStatus::kClosed;
  *length = kIusbHeaderSize + dataLength;
  return ReceiveStatus::kOk;
}

}  // namespace morbay
