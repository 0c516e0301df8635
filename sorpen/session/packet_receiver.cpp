/*
 * Turns the bytes of the connection into message objects: receive() reads the fixed header, checks
 * it, reads the payload and hands both to the object createPacket() picks from a table of types.
 * The header and payload buffers are reused from one packet to the next, so a receiver serves one
 * caller at a time.
 */
#include "session/packet_receiver.h"

#include <algorithm>

#include "common/byteorder.h"
#include "foundation/error.h"
#include "packets/client_messages.h"
#include "packets/controller_messages.h"

namespace sorpen {

namespace {

template <class T>
std::unique_ptr<ZVMPPacket> make() {
  return std::make_unique<T>();
}

struct PacketFactoryRow {
  uint16_t type;
  std::unique_ptr<ZVMPPacket> (*create)();
};

constexpr PacketFactoryRow kPacketFactories[] = {
    {ZVMP_LOGIN_RESPONSE, &make<LoginResponse>}, {ZVMP_VDISK_INFO, &make<VDiskInfo>},
    {ZVMP_VDISK_RELEASE, &make<VDiskRelease>},   {ZVMP_READ_REQUEST, &make<ReadRequest>},
    {ZVMP_VDISK_WRITE, &make<VDiskWrite>},       {ZVMP_DEVICE_STATUS, &make<DeviceStatus>},
};

// Evaluated at compile time: a row whose type lacks bit 0x8000 stops the build.
constexpr bool factoriesAreControllerTypes() {
  for (const auto& row : kPacketFactories)
    if ((row.type & 0x8000) == 0) return false;
  return true;
}
static_assert(factoriesAreControllerTypes(), "the client only receives controller messages");

}  // namespace

std::unique_ptr<ZVMPPacket> PacketReceiver::createPacket(uint16_t type) {
  for (const auto& row : kPacketFactories)
    if (row.type == type) return row.create();
  return nullptr;
}

std::unique_ptr<ZVMPPacket> PacketReceiver::receive(AInputStream& stream) {
  if (stream.readFully(header_, 0, sizeof header_) < 0) throw TextError("Socket Closed by peer.");
  if (!std::equal(ZVMPPacket::kMagic.begin(), ZVMPPacket::kMagic.end(), header_))
    throw TextError("Bad magic string while reading ZVMP packet.");
  const uint32_t total = qel::GetBe32(header_ + 4);
  const uint16_t type = qel::GetBe16(header_ + 8);
  // Checked before the subtraction, which would wrap for a total below the header length, and
  // before memory is sized by it.
  if (total > ZVMPPacket::kMaxReceivedLength || total < ZVMPPacket::kHeaderLength) throw int32_t(total);
  const size_t length = total - ZVMPPacket::kHeaderLength;
  // The buffer only grows: a 100-byte payload after a 2000-byte one leaves old bytes behind it, so
  // parse() gets a span of just length bytes.
  if (length > payload_.size()) payload_.assign(length, 0);
  if (length > 0 && stream.readFully(payload_.data(), 0, length) < 0) throw TextError("Socket Closed by peer.");
  std::unique_ptr<ZVMPPacket> packet = createPacket(type);
  if (packet) packet->parse(std::span<const uint8_t>(header_), std::span<const uint8_t>(payload_.data(), length), total);
  return packet;
}

}  // namespace sorpen
