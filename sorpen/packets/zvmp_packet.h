// ZVMP: every message is a 12-byte header ("ZVMP", u32 total length, u16
// type, u16 virtual-disk id; big-endian) followed by its payload.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace sorpen {

enum ZVMPType : uint16_t {
  ZVMP_LOGIN = 0x0100,
  ZVMP_GET_VDISK_INFO = 0x0200,
  ZVMP_VDISK_REQUEST = 0x0210,
  ZVMP_VDISK_REQUEST2 = 0x0211,
  ZVMP_VDISK_RELEASE_ACK = 0x0220,
  ZVMP_READ_RESPONSE = 0x0300,
  ZVMP_HEARTBEAT = 0x0400,
  ZVMP_CLIENT_STATUS = 0x0410,
  ZVMP_LOGIN_RESPONSE = 0x8100,
  ZVMP_VDISK_INFO = 0x8200,
  ZVMP_VDISK_RELEASE = 0x8240,
  ZVMP_READ_REQUEST = 0x8300,
  ZVMP_VDISK_WRITE = 0x8310,
  ZVMP_DEVICE_STATUS = 0x8410,
};

struct ZVMPMessageRow {
  uint16_t type;
  const char* name;
  bool fromController;
};

inline constexpr std::array<ZVMPMessageRow, 14> kZVMPMessages{{
    {ZVMP_LOGIN, "Login Request", false},
    {ZVMP_GET_VDISK_INFO, "Get VDisk Info", false},
    {ZVMP_VDISK_REQUEST, "Map Request", false},
    {ZVMP_VDISK_REQUEST2, "Map Request", false},
    {ZVMP_VDISK_RELEASE_ACK, "Disk Release", false},
    {ZVMP_READ_RESPONSE, "Read Response", false},
    {ZVMP_HEARTBEAT, "Heartbeat", false},
    {ZVMP_CLIENT_STATUS, "Client Status", false},
    {ZVMP_LOGIN_RESPONSE, "Login Response", true},
    {ZVMP_VDISK_INFO, "VDisk Info", true},
    {ZVMP_VDISK_RELEASE, "Disk Release", true},
    {ZVMP_READ_REQUEST, "Read Request", true},
    {ZVMP_VDISK_WRITE, "VDisk Write", true},
    {ZVMP_DEVICE_STATUS, "Device Status", true},
}};

constexpr bool ZVMPTableIsSound() {
  for (size_t i = 0; i < kZVMPMessages.size(); ++i) {
    // Controller types have the high bit set, client types do not.
    if (((kZVMPMessages[i].type & 0x8000) != 0) != kZVMPMessages[i].fromController) return false;
    for (size_t j = i + 1; j < kZVMPMessages.size(); ++j)
      if (kZVMPMessages[i].type == kZVMPMessages[j].type) return false;
  }
  return true;
}
static_assert(ZVMPTableIsSound(), "ZVMP types are unique and their direction bit matches");

// The name of a message type ("" when unknown).
const char* ZVMPMessageName(uint16_t type);

class ZVMPPacket {
 public:
  static constexpr size_t kHeaderLength = 12;
  // The largest packet a client accepts: a payload of at most 32,767 bytes.
  static constexpr uint32_t kMaxReceivedLength = 32779;
  static constexpr std::array<uint8_t, 4> kMagic{'Z', 'V', 'M', 'P'};

  explicit ZVMPPacket(uint16_t type) : type_(type) {}
  virtual ~ZVMPPacket() = default;

  virtual const char* getName() const = 0;
  // The payload (getPayloadLength() bytes); empty for header-only messages.
  virtual std::vector<uint8_t> getPayload() const = 0;
  // Reads a received packet; raises an error text when the payload is
  // shorter than the message's layout. Never reads past either span.
  virtual void parse(std::span<const uint8_t> header, std::span<const uint8_t> payload, uint32_t totalLength);
  virtual uint32_t getLength() const { return length_; }
  virtual uint32_t getPayloadLength() const { return getLength() - uint32_t(kHeaderLength); }
  // The 12 header bytes of the message as it is sent.
  virtual std::vector<uint8_t> getHeader() const;
  virtual void parseHeader(std::span<const uint8_t> header);

  uint16_t getType() const { return uint16_t(type_); }

 protected:
  // Header bytes 10-11 as this message writes them.
  virtual uint16_t headerDiskId() const { return type_ == ZVMP_GET_VDISK_INFO ? 0xFFFF : 0; }
  // Raises "Malformed <name> packet." unless the payload holds at least n bytes.
  void requirePayload(std::span<const uint8_t> payload, size_t n) const;

  uint32_t type_;
  uint32_t length_ = uint32_t(kHeaderLength);
};

// A message that concerns one virtual disk: its id travels in header bytes 10-11.
class ZVMPDiskPacket : public ZVMPPacket {
 public:
  ZVMPDiskPacket(uint16_t type, uint16_t vdiskId) : ZVMPPacket(type), vdiskId_(vdiskId) {}
  void parseHeader(std::span<const uint8_t> header) override;
  uint16_t getVDiskId() const { return vdiskId_; }
  void setVDiskId(uint16_t id) { vdiskId_ = id; }

 protected:
  uint16_t headerDiskId() const override { return vdiskId_; }
  uint16_t vdiskId_;
};

}  // namespace sorpen
