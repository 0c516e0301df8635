/*
 * Builds the bytes of the messages the client sends, with integers in big-endian order. Each
 * getPayload() returns a fresh vector with the part after the 12-byte header, made from fields
 * that setters or constructors filled before. The static putPrefix() and put() instead write
 * header and fields straight into a caller's buffer, so no message object or vector is needed.
 */
#include "packets/client_messages.h"

#include <algorithm>

#include "common/byteorder.h"
#include "foundation/error.h"

namespace sorpen {

void LoginMessage::setCredentials(const std::string& userName, const uint8_t* data, size_t dataLength) {
  userName_ = userName;
  authData_.fill(0);
  // A null pointer leaves all 32 bytes zero; 20 bytes of data leave the last 12 zero.
  if (data != nullptr) std::copy_n(data, std::min(dataLength, kAuthDataLength), authData_.begin());
  // Records the padded length, not dataLength, so short data still passes the check in
  // getPayload(). Without a call to this method it stays 0 and getPayload() raises.
  authDataLength_ = kAuthDataLength;
}

std::vector<uint8_t> LoginMessage::getPayload() const {
  std::vector<uint8_t> payload(kPayloadLength, 0);
  if (userName_.size() > kMaxUserName) throw TextError("Invalid username specified for login request.");
  // The name starts at byte 1 and can reach byte 95, so byte 96 stays zero and ends it. The
  // authentication data then fills bytes 97 to 128, and the last 12 of the 141 bytes stay zero.
  std::copy(userName_.begin(), userName_.end(), payload.begin() + 1);
  if (authDataLength_ != kAuthDataLength) throw TextError("Invalid auth data length in login request.");
  std::copy(authData_.begin(), authData_.end(), payload.begin() + 97);
  return payload;
}

void VDiskRequest::setTableOfContents(std::span<const uint8_t> toc) {
  // The cap keeps the size within the 16-bit length field that getPayload() writes at byte 10; a
  // larger table would wrap in that cast.
  toc_.assign(toc.begin(), toc.begin() + std::min<size_t>(toc.size(), 0xFFFF));
}

std::vector<uint8_t> VDiskRequest::getPayload() const {
  std::vector<uint8_t> payload(12 + toc_.size(), 0);
  qel::PutBe32(&payload[0], blockSize_);
  qel::PutBe32(&payload[4], capacity_);
  payload[8] = readOnly_ ? 1 : 0;
  payload[9] = flagByte_;
  qel::PutBe16(&payload[10], uint16_t(toc_.size()));
  std::copy(toc_.begin(), toc_.end(), payload.begin() + 12);
  return payload;
}

std::vector<uint8_t> VDiskRequest2::getPayload() const {
  std::vector<uint8_t> payload(kPayloadLength, 0);
  qel::PutBe32(&payload[0], blockSize_);
  qel::PutBe32(&payload[4], capacity_);
  payload[8] = readOnly_ ? 1 : 0;
  payload[9] = capacity_ <= 255 ? uint8_t(capacity_) : 255;
  qel::PutBe16(&payload[10], cylinders_);
  payload[12] = heads_;
  payload[13] = sectors_;
  return payload;
}

ReadResponse::ReadResponse(uint16_t vdiskId, uint32_t startBlock, uint32_t blockCount, std::span<const uint8_t> data)
    : ZVMPDiskPacket(ZVMP_READ_RESPONSE, vdiskId), startBlock_(startBlock), blockCount_(blockCount),
      data_(data.begin(), data.end()) {}

namespace {

// Needs 12 writable bytes at `at`; totalLength counts this header as well as what follows it.
void PutHeader(uint8_t* at, uint32_t totalLength, uint16_t type, uint16_t vdiskId) {
  std::copy(ZVMPPacket::kMagic.begin(), ZVMPPacket::kMagic.end(), at);
  qel::PutBe32(at + 4, totalLength);
  qel::PutBe16(at + 8, type);
  qel::PutBe16(at + 10, vdiskId);
}

}  // namespace

void ReadResponse::putPrefix(uint8_t* at, uint16_t vdiskId, uint32_t startBlock, uint32_t blockCount,
                             size_t dataLength) {
  // For 2,048 data bytes the length field holds 20 + 2048 = 2068. The data itself is not written
  // here; the caller places it after the prefix.
  PutHeader(at, uint32_t(kPrefixLength + dataLength), ZVMP_READ_RESPONSE, vdiskId);
  qel::PutBe32(at + 12, startBlock);
  qel::PutBe32(at + 16, blockCount);
}

void ClientStatusMessage::put(uint8_t* at, uint16_t vdiskId, uint32_t status) {
  PutHeader(at, uint32_t(kLength), ZVMP_CLIENT_STATUS, vdiskId);
  qel::PutBe32(at + 12, status);
}

std::vector<uint8_t> ReadResponse::getPayload() const {
  std::vector<uint8_t> payload(8 + data_.size());
  qel::PutBe32(&payload[0], startBlock_);
  qel::PutBe32(&payload[4], blockCount_);
  std::copy(data_.begin(), data_.end(), payload.begin() + 8);
  return payload;
}

std::vector<uint8_t> ClientStatusMessage::getPayload() const {
  std::vector<uint8_t> payload(4);
  qel::PutBe32(&payload[0], status_);
  return payload;
}

}  // namespace sorpen
