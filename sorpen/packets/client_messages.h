// ZVMP messages the client sends.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "packets/zvmp_packet.h"

namespace sorpen {

class LoginMessage : public ZVMPPacket {
 public:
  static constexpr uint32_t kPayloadLength = 141;
  static constexpr size_t kMaxUserName = 95;
  static constexpr size_t kAuthDataLength = 32;

  LoginMessage() : ZVMPPacket(ZVMP_LOGIN) { length_ = uint32_t(kHeaderLength + kPayloadLength); }
  const char* getName() const override { return ZVMPMessageName(ZVMP_LOGIN); }
  // Raises "Invalid username specified for login request." for a name over
  // 95 bytes and "Invalid auth data length in login request." unless the
  // authentication data is 32 bytes.
  std::vector<uint8_t> getPayload() const override;
  // Stores the name and the first 32 bytes of the data, zero-padded to 32.
  void setCredentials(const std::string& userName, const uint8_t* data, size_t dataLength);
  const std::string& getUserName() const { return userName_; }

 private:
  std::string userName_ = "root";
  std::array<uint8_t, kAuthDataLength> authData_{};
  size_t authDataLength_ = 0;
};

class GetVDiskInfo : public ZVMPPacket {
 public:
  GetVDiskInfo() : ZVMPPacket(ZVMP_GET_VDISK_INFO) {}
  const char* getName() const override { return ZVMPMessageName(ZVMP_GET_VDISK_INFO); }
  std::vector<uint8_t> getPayload() const override { return {}; }
};

class Heartbeat : public ZVMPPacket {
 public:
  Heartbeat() : ZVMPPacket(ZVMP_HEARTBEAT) {}
  const char* getName() const override { return ZVMPMessageName(ZVMP_HEARTBEAT); }
  std::vector<uint8_t> getPayload() const override { return {}; }
};

// Maps a CD/DVD drive or ISO image onto a virtual disk.
class VDiskRequest : public ZVMPDiskPacket {
 public:
  explicit VDiskRequest(uint16_t vdiskId = 0) : ZVMPDiskPacket(ZVMP_VDISK_REQUEST, vdiskId) {}
  const char* getName() const override { return ZVMPMessageName(ZVMP_VDISK_REQUEST); }
  uint32_t getLength() const override { return uint32_t(kHeaderLength + 12 + toc_.size()); }
  std::vector<uint8_t> getPayload() const override;

  void setBlockSize(uint32_t value) { blockSize_ = value; }
  void setCapacity(uint32_t value) { capacity_ = value; }
  void setReadOnly(bool value) { readOnly_ = value; }
  void setFlagByte(uint8_t value) { flagByte_ = value; }
  // The READ TOC format-0 table; at most 65,535 bytes are kept.
  void setTableOfContents(std::span<const uint8_t> toc);

 private:
  uint32_t blockSize_ = 0;
  uint32_t capacity_ = 0;
  bool readOnly_ = false;
  uint8_t flagByte_ = 255;
  std::vector<uint8_t> toc_;
};

// Maps a floppy, USB key, disk or image onto a virtual disk.
class VDiskRequest2 : public ZVMPDiskPacket {
 public:
  static constexpr uint32_t kPayloadLength = 14;
  explicit VDiskRequest2(uint16_t vdiskId = 0) : ZVMPDiskPacket(ZVMP_VDISK_REQUEST2, vdiskId) {
    length_ = uint32_t(kHeaderLength + kPayloadLength);
  }
  const char* getName() const override { return ZVMPMessageName(ZVMP_VDISK_REQUEST2); }
  // Byte 9 carries the capacity when it is 255 or less, else 255, whatever
  // setFlagByte() was given.
  std::vector<uint8_t> getPayload() const override;

  void setBlockSize(uint32_t value) { blockSize_ = value; }
  void setCapacity(uint32_t value) { capacity_ = value; }
  void setReadOnly(bool value) { readOnly_ = value; }
  void setFlagByte(uint8_t value) { flagByte_ = value; }
  void setGeometry(uint16_t cylinders, uint8_t heads, uint8_t sectors) {
    cylinders_ = cylinders;
    heads_ = heads;
    sectors_ = sectors;
  }

 private:
  uint32_t blockSize_ = 0;
  uint32_t capacity_ = 0;
  bool readOnly_ = false;
  uint8_t flagByte_ = 255;
  uint16_t cylinders_ = 0;
  uint8_t heads_ = 0;
  uint8_t sectors_ = 0;
};

// Both the controller's release order (0x8240) and the client's
// acknowledgement (0x0220); parsing takes the received type.
class VDiskRelease : public ZVMPDiskPacket {
 public:
  explicit VDiskRelease(uint16_t vdiskId = 0) : ZVMPDiskPacket(ZVMP_VDISK_RELEASE_ACK, vdiskId) {}
  const char* getName() const override { return ZVMPMessageName(uint16_t(type_)); }
  std::vector<uint8_t> getPayload() const override { return {}; }
};

class ReadResponse : public ZVMPDiskPacket {
 public:
  // Header and start/count fields in front of the data.
  static constexpr size_t kPrefixLength = kHeaderLength + 8;
  // Writes those 20 bytes at `at` for blockCount blocks of dataLength bytes,
  // the same bytes an object of this class is sent with.
  static void putPrefix(uint8_t* at, uint16_t vdiskId, uint32_t startBlock, uint32_t blockCount, size_t dataLength);
  ReadResponse(uint16_t vdiskId, uint32_t startBlock, uint32_t blockCount, std::span<const uint8_t> data);
  const char* getName() const override { return ZVMPMessageName(ZVMP_READ_RESPONSE); }
  uint32_t getLength() const override { return uint32_t(kHeaderLength + 8 + data_.size()); }
  std::vector<uint8_t> getPayload() const override;
  uint32_t getStartBlock() const { return startBlock_; }
  uint32_t getBlockCount() const { return blockCount_; }
  const std::vector<uint8_t>& getData() const { return data_; }

 private:
  uint32_t startBlock_;
  uint32_t blockCount_;
  std::vector<uint8_t> data_;
};

class ClientStatusMessage : public ZVMPDiskPacket {
 public:
  // Status values this client sends.
  enum : uint32_t { STATUS_SUCCESS = 0, STATUS_NOTHING_WRITTEN = 1, STATUS_READ_FAILED = 2, STATUS_REFUSED = 7 };
  static constexpr size_t kLength = kHeaderLength + 4;
  // Writes the whole 16-byte message at `at`.
  static void put(uint8_t* at, uint16_t vdiskId, uint32_t status);
  ClientStatusMessage(uint16_t vdiskId, uint32_t status) : ZVMPDiskPacket(ZVMP_CLIENT_STATUS, vdiskId), status_(status) {
    length_ = uint32_t(kLength);
  }
  const char* getName() const override { return ZVMPMessageName(ZVMP_CLIENT_STATUS); }
  std::vector<uint8_t> getPayload() const override;
  uint32_t getStatus() const { return status_; }

 private:
  uint32_t status_;
};

}  // namespace sorpen
