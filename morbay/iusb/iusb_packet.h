// IUSB packets: the 32-byte header, the authentication packet, the
// controller's acknowledgement and the SCSI response header.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "iusb/media_stream.h"
#include "readers/scsi_layout.h"

namespace morbay {

constexpr char kIusbSignature[] = "IUSB    ";
constexpr size_t kIusbSignatureSize = 8;
constexpr size_t kIusbChecksumOffset = 11;
constexpr size_t kIusbDirectionOffset = 19;
constexpr uint8_t kIusbDirectionResponse = 0x80;
constexpr size_t kIusbCommandOffset = 41;

constexpr size_t kAuthPacketSize = 161;
constexpr uint32_t kAuthDataLength = 129;
constexpr uint8_t kAuthCommand = 0xF2;
constexpr size_t kAuthTokenOffset = 63;
constexpr size_t kTokenSize = 16;

constexpr uint8_t kAckCommand = 0xF1;
constexpr size_t kAckStatusOffset = 62;
constexpr size_t kAckAddressOffset = 63;

static_assert(sizeof kIusbSignature - 1 == kIusbSignatureSize);
static_assert(kAuthPacketSize == kIusbHeaderSize + kAuthDataLength);
static_assert(kAuthTokenOffset + kTokenSize < kAuthPacketSize);

using AuthPacket = std::array<uint8_t, kAuthPacketSize>;
AuthPacket BuildAuthPacket(const std::string& token);

// The acknowledgement's status, -1 when the packet is no acknowledgement;
// for status 2 the address of the client that holds the medium.
struct Ack {
  int status = -1;
  std::string holder;
};
Ack ParseAck(std::span<const uint8_t> packet);

// Builds the response header from the request's: direction 0x80, data
// length n + 29, then byte 11 = the negated sum of the 32 bytes as they
// stand (byte 11 still holding the request's value).
void FinishResponseHeader(const uint8_t* requestHeader, uint8_t* response, uint32_t n);

enum class ReceiveStatus { kOk, kClosed, kBadSignature, kTooLong };

// Receives one packet into buffer: the header, then exactly its data
// length; *length is the packet's size. The first read waits for as long as
// headerTimeoutMs, the rest of a packet must follow within a deadline.
ReceiveStatus ReceivePacket(MediaStream& stream, std::span<uint8_t> buffer, size_t* length,
                            int headerTimeoutMs);

}  // namespace morbay
