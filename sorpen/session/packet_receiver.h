// Reads one ZVMP packet at a time from the connection and makes the message
// object for its type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/streams.h"
#include "packets/zvmp_packet.h"

namespace sorpen {

class PacketReceiver {
 public:
  static constexpr size_t kInitialPayloadCapacity = 1024;

  PacketReceiver() : payload_(kInitialPayloadCapacity) {}
  virtual ~PacketReceiver() = default;

  // The next packet, or null for a type this client does not know (the
  // packet has then been read whole). Raises "Socket Closed by peer." and
  // "Bad magic string while reading ZVMP packet." as error texts, and a total
  // length outside 12 to 32,779 as an integer.
  std::unique_ptr<ZVMPPacket> receive(AInputStream& stream);
  static std::unique_ptr<ZVMPPacket> createPacket(uint16_t type);

  size_t payloadCapacity() const { return payload_.size(); }

 private:
  uint8_t header_[ZVMPPacket::kHeaderLength] = {};
  std::vector<uint8_t> payload_;
};

}  // namespace sorpen
