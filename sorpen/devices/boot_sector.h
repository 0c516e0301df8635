// The first sector of a floppy, USB key or image: a FAT boot sector with a
// BIOS parameter block, a master boot record, or neither. It gives the disk
// geometry and the partition the controller is shown.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "devices/sys_io.h"

namespace sorpen {

constexpr int32_t SECTOR_SIZE = 512;

// Cylinders, heads, sectors per track and the first block of the exposed
// partition.
struct Geometry {
  int32_t cylinders = 0;
  int32_t heads = 0;
  int32_t sectors = 0;
  int64_t firstBlock = 0;
};

// One 16-byte partition entry of a master boot record.
class PartitionInfo {
 public:
  PartitionInfo(const uint8_t* sector, int entryOffset);
  virtual ~PartitionInfo() = default;

  void calculateDeviceCHS(Geometry& geometry) const;

  int32_t bootable() const { return bootable_; }
  int32_t startHead() const { return startHead_; }
  int32_t startSector() const { return startSector_; }
  int32_t startCylinder() const { return startCylinder_; }
  int32_t partitionType() const { return partitionType_; }
  int32_t endHead() const { return endHead_; }
  int32_t endSector() const { return endSector_; }
  int32_t endCylinder() const { return endCylinder_; }
  int64_t startBlock() const { return startBlock_; }
  int64_t sectorCount() const { return sectorCount_; }

 private:
  int32_t bootable_;
  int32_t startHead_;
  int32_t startSector_;
  int32_t startCylinder_;
  int32_t partitionType_;
  int32_t endHead_;
  int32_t endSector_;
  int32_t endCylinder_;
  int64_t startBlock_;   // unsigned 32-bit on disk
  int64_t sectorCount_;  // unsigned 32-bit on disk
};

class BootSector {
 public:
  static constexpr const char* KIND_BPB = "BPB";
  static constexpr const char* KIND_MBR = "MBR";
  static constexpr const char* KIND_NOG = "NOG";

  // Reads and classifies the sector at once; raises "Drive is not available."
  // when it cannot be read.
  BootSector(int handle, int32_t deviceType, SysIo& io = realSysIo());
  virtual ~BootSector() = default;

  void load();
  // Reads the first 512 bytes of the medium; the sector number only travels
  // with the error.
  void readSector(int sectorNumber, uint8_t* destination);
  // capacity: in blocks, replaced by the partition's size when one is exposed.
  void getGeometry(int64_t& capacity, Geometry& geometry) const;

  const std::string& kind() const { return kind_; }
  const std::vector<PartitionInfo>& partitions() const { return partitions_; }
  const std::array<uint8_t, SECTOR_SIZE>& sector() const { return sector_; }

 private:
  SysIo& io_;
  int handle_;
  std::string kind_;
  int32_t deviceType_;
  std::vector<PartitionInfo> partitions_;
  std::array<uint8_t, SECTOR_SIZE> sector_{};
};

}  // namespace sorpen
