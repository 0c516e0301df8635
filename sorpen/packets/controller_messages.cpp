/*
 * Decodes messages from the controller and can write all but VDiskWrite back to a payload. Each
 * parse() first gives the header to the base class, then calls requirePayload() with the size of
 * the fixed fields, and only then reads them. Trailing bytes are copied into the object, so it
 * does not depend on the received buffer afterwards.
 */
#include "packets/controller_messages.h"

#include <algorithm>

#include "common/byteorder.h"
#include "foundation/error.h"

namespace sorpen {

std::vector<uint8_t> LoginResponse::getPayload() const {
  std::vector<uint8_t> payload(2 + text_.size());
  payload[0] = status_;
  payload[1] = detail_;
  std::copy(text_.begin(), text_.end(), payload.begin() + 2);
  return payload;
}

void LoginResponse::parse(std::span<const uint8_t> header, std::span<const uint8_t> payload, uint32_t totalLength) {
  ZVMPPacket::parse(header, payload, totalLength);
  // Has to precede the reads below, because indexing a span checks no bounds and begin() + 2 must
  // not pass the end.
  requirePayload(payload, 2);
  status_ = payload[0];
  detail_ = payload[1];
  text_.assign(payload.begin() + 2, payload.end());
}

std::vector<uint8_t> VDiskInfo::getPayload() const {
  // Two bytes of count, then four per entry: entry 1 starts at byte 6 and has its word at byte 8.
  std::vector<uint8_t> payload(2 + 4 * entries_.size());
  qel::PutBe16(&payload[0], uint16_t(entries_.size()));
  for (size_t i = 0; i < entries_.size(); ++i) {
    payload[2 + 4 * i] = entries_[i].kind;
    payload[3 + 4 * i] = entries_[i].state;
    qel::PutBe16(&payload[4 + 4 * i], entries_[i].word);
  }
  return payload;
}

void VDiskInfo::parse(std::span<const uint8_t> header, std::span<const uint8_t> payload, uint32_t totalLength) {
  ZVMPPacket::parse(header, payload, totalLength);
  requirePayload(payload, 2);
  qel::ByteReader reader(payload);
  count_ = reader.Be16();
  // Drops the entries of an earlier parse, which would otherwise count towards the loop's limit.
  entries_.clear();
  // The announced count is only an upper limit. With a count of 5 and 10 bytes left, two entries
  // are read and the last two bytes are ignored, while count_ stays 5 and so differs from
  // entries_.size().
  while (entries_.size() < count_ && reader.remaining() >= 4) {
    VDiskInfoEntry entry{};
    entry.kind = reader.U8();
    entry.state = reader.U8();
    entry.word = reader.Be16();
    entries_.push_back(entry);
  }
}

std::vector<uint8_t> ReadRequest::getPayload() const {
  std::vector<uint8_t> payload(12);
  qel::PutBe32(&payload[0], startBlock_);
  qel::PutBe32(&payload[4], blockCount_);
  qel::PutBe32(&payload[8], maxBlocks_);
  return payload;
}

void ReadRequest::parse(std::span<const uint8_t> header, std::span<const uint8_t> payload, uint32_t totalLength) {
  ZVMPPacket::parse(header, payload, totalLength);
  requirePayload(payload, 12);
  startBlock_ = qel::GetBe32(&payload[0]);
  blockCount_ = qel::GetBe32(&payload[4]);
  maxBlocks_ = qel::GetBe32(&payload[8]);
}

// This message is only parsed; asking it for a payload raises.
std::vector<uint8_t> VDiskWrite::getPayload() const { throw TextError("Not supported"); }

void VDiskWrite::parse(std::span<const uint8_t> header, std::span<const uint8_t> payload, uint32_t totalLength) {
  ZVMPPacket::parse(header, payload, totalLength);
  requirePayload(payload, 8);
  startBlock_ = qel::GetBe32(&payload[0]);
  blockCount_ = qel::GetBe32(&payload[4]);
  // Takes everything after the two fixed words; a payload of exactly 8 bytes gives empty data.
  data_.assign(payload.begin() + 8, payload.end());
}

std::vector<uint8_t> DeviceStatus::getPayload() const {
  std::vector<uint8_t> payload(4);
  qel::PutBe32(&payload[0], status_);
  return payload;
}

uint32_t DeviceStatus::getLength() const { throw TextError("Not supported yet."); }

void DeviceStatus::parse(std::span<const uint8_t> header, std::span<const uint8_t> payload, uint32_t totalLength) {
  ZVMPPacket::parse(header, payload, totalLength);
  requirePayload(payload, 4);
  status_ = qel::GetBe32(&payload[0]);
}

}  // namespace sorpen
