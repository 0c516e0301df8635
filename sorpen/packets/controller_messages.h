// ZVMP messages the controller sends. Each parse checks the payload against
// its layout first; a short payload raises "Malformed <name> packet.".
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "packets/zvmp_packet.h"

namespace sorpen {

class LoginResponse : public ZVMPPacket {
 public:
  LoginResponse() : ZVMPPacket(ZVMP_LOGIN_RESPONSE) {}
  const char* getName() const override { return ZVMPMessageName(ZVMP_LOGIN_RESPONSE); }
  std::vector<uint8_t> getPayload() const override;
  uint32_t getLength() const override { return uint32_t(kHeaderLength + 2 + text_.size()); }
  void parse(std::span<const uint8_t> header, std::span<const uint8_t> payload, uint32_t totalLength) override;
  uint8_t getStatus() const { return status_; }
  uint8_t getDetail() const { return detail_; }
  const std::string& getText() const { return text_; }

 private:
  uint8_t status_ = 0;
  uint8_t detail_ = 0;
  std::string text_;
};

struct VDiskInfoEntry {
  uint8_t kind;   // 1 generic block device, 2 CD/DVD, 4 floppy
  uint8_t state;
  uint16_t word;
};

class VDiskInfo : public ZVMPPacket {
 public:
  enum : uint8_t { KIND_BLOCK = 1, KIND_CD_DVD = 2, KIND_FLOPPY = 4 };
  VDiskInfo() : ZVMPPacket(ZVMP_VDISK_INFO) {}
  const char* getName() const override { return ZVMPMessageName(ZVMP_VDISK_INFO); }
  std::vector<uint8_t> getPayload() const override;
  uint32_t getLength() const override { return uint32_t(kHeaderLength + 2 + 4 * entries_.size()); }
  // Stops after the count or at the last whole entry, whichever comes first.
  void parse(std::span<const uint8_t> header, std::span<const uint8_t> payload, uint32_t totalLength) override;
  // The virtual-disk id of an entry is its index.
  const std::vector<VDiskInfoEntry>& getEntries() const { return entries_; }
  uint16_t getCount() const { return count_; }

 private:
  uint16_t count_ = 0;
  std::vector<VDiskInfoEntry> entries_;
};

class ReadRequest : public ZVMPDiskPacket {
 public:
  ReadRequest() : ZVMPDiskPacket(ZVMP_READ_REQUEST, 0) { length_ = uint32_t(kHeaderLength + 12); }
  const char* getName() const override { return ZVMPMessageName(ZVMP_READ_REQUEST); }
  std::vector<uint8_t> getPayload() const override;
  void parse(std::span<const uint8_t> header, std::span<const uint8_t> payload, uint32_t totalLength) override;
  uint32_t getStartBlock() const { return startBlock_; }
  uint32_t getBlockCount() const { return blockCount_; }
  uint32_t getMaxBlocks() const { return maxBlocks_; }

 private:
  uint32_t startBlock_ = 0;
  uint32_t blockCount_ = 0;
  uint32_t maxBlocks_ = 0;
};

class VDiskWrite : public ZVMPDiskPacket {
 public:
  VDiskWrite() : ZVMPDiskPacket(ZVMP_VDISK_WRITE, 0) { length_ = uint32_t(kHeaderLength + 8); }
  const char* getName() const override { return ZVMPMessageName(ZVMP_VDISK_WRITE); }
  // The client never sends this message: raises "Not supported".
  std::vector<uint8_t> getPayload() const override;
  void parse(std::span<const uint8_t> header, std::span<const uint8_t> payload, uint32_t totalLength) override;
  uint32_t getStartBlock() const { return startBlock_; }
  uint32_t getBlockCount() const { return blockCount_; }
  // All payload bytes from offset 8 on (total length minus 20).
  const std::vector<uint8_t>& getData() const { return data_; }

 private:
  uint32_t startBlock_ = 0;
  uint32_t blockCount_ = 0;
  std::vector<uint8_t> data_;
};

class DeviceStatus : public ZVMPDiskPacket {
 public:
  DeviceStatus() : ZVMPDiskPacket(ZVMP_DEVICE_STATUS, 0) {}
  const char* getName() const override { return ZVMPMessageName(ZVMP_DEVICE_STATUS); }
  std::vector<uint8_t> getPayload() const override;
  // The client never sends this message: raises "Not supported yet.".
  uint32_t getLength() const override;
  void parse(std::span<const uint8_t> header, std::span<const uint8_t> payload, uint32_t totalLength) override;
  uint32_t getStatus() const { return status_; }

 private:
  uint32_t status_ = 0;
};

}  // namespace sorpen
