/*
 * Fills in and reads back the header fields common to the messages. A received packet goes through
 * parse, which calls the virtual parseHeader before checking sizes, so a disk message has its id
 * by then. Sending uses getHeader, whose length and disk id come from virtual calls.
 */
#include "packets/zvmp_packet.h"

#include <string>

#include "common/byteorder.h"
#include "foundation/error.h"

namespace sorpen {

const char* ZVMPMessageName(uint16_t type) {
  for (const ZVMPMessageRow& row : kZVMPMessages)
    if (row.type == type) return row.name;
  return "";
}

void ZVMPPacket::parse(std::span<const uint8_t> header, std::span<const uint8_t> payload, uint32_t totalLength) {
  parseHeader(header);
  // The lower bound is tested first because the subtraction is unsigned and would wrap for a total
  // below 12. A total of 20 needs exactly 8 payload bytes.
  if (totalLength < kHeaderLength || payload.size() != totalLength - kHeaderLength)
    throw TextError(std::string("Malformed ") + getName() + " packet.");
  length_ = totalLength;
}

std::vector<uint8_t> ZVMPPacket::getHeader() const {
  std::vector<uint8_t> header(kHeaderLength, 0);
  for (size_t i = 0; i < kMagic.size(); ++i) header[i] = kMagic[i];
  qel::PutBe32(&header[4], getLength());
  qel::PutBe16(&header[8], uint16_t(type_));
  qel::PutBe16(&header[10], headerDiskId());
  return header;
}

void ZVMPPacket::parseHeader(std::span<const uint8_t> header) {
  if (header.size() < kHeaderLength) throw TextError(std::string("Malformed ") + getName() + " packet.");
  type_ = qel::GetBe16(&header[8]);
  length_ = qel::GetBe32(&header[4]);
}

void ZVMPPacket::requirePayload(std::span<const uint8_t> payload, size_t n) const {
  if (payload.size() < n) throw TextError(std::string("Malformed ") + getName() + " packet.");
}

void ZVMPDiskPacket::parseHeader(std::span<const uint8_t> header) {
  ZVMPPacket::parseHeader(header);
  vdiskId_ = qel::GetBe16(&header[10]);
}

}  // namespace sorpen
