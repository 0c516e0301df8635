/*
 * Reads the first 512 bytes of a medium, classifies them by the first byte, and derives the disk
 * geometry and the partition to expose. The BootSector constructor runs load, which fills the
 * sector, the kind and the partition list. getGeometry then works from those members alone, so a
 * changed medium needs another load first.
 */
#include "devices/boot_sector.h"

#include "common/byteorder.h"
#include "devices/device_error.h"
#include "devices/linux_vm_provider.h"

namespace sorpen {

namespace {

constexpr int kPartitionTable = 0x1BE;
constexpr int kPartitionEntrySize = 16;
constexpr int kPartitionEntries = 4;
constexpr int kBpbSectorsPerTrack = 24;
constexpr int kBpbHeads = 26;
// 16,383 cylinders x 16 heads x 63 sectors: the ATA limit of CHS addressing.
constexpr int32_t kAtaMaxCylinders = 0x3FFF;
constexpr int32_t kAtaMaxHeads = 16;
constexpr int32_t kAtaMaxSectors = 63;
constexpr int64_t kAtaMaxBlocks = int64_t(kAtaMaxCylinders) * kAtaMaxHeads * kAtaMaxSectors;
static_assert(kAtaMaxBlocks == 16514064);
// 446 + 4 x 16 = 510: the table ends just before the two signature bytes that close the sector.
static_assert(kPartitionTable + kPartitionEntries * kPartitionEntrySize == SECTOR_SIZE - 2);

}  // namespace

// The top two bits of each sector byte are bits 8 and 9 of the cylinder. Bytes 0xC1 and 0x05 give
// sector 1 and cylinder 0x305, which is 773.
PartitionInfo::PartitionInfo(const uint8_t* sector, int entryOffset) {
  const uint8_t* e = sector + entryOffset;
  bootable_ = (e[0] >> 7) & 1;
  startHead_ = e[1];
  startSector_ = e[2] & 0x3F;
  startCylinder_ = e[3] | ((e[2] & 0xC0) << 2);
  partitionType_ = e[4];
  endHead_ = e[5];
  endSector_ = e[6] & 0x3F;
  endCylinder_ = e[7] | ((e[6] & 0xC0) << 2);
  startBlock_ = qel::GetLe32(e + 8);
  sectorCount_ = qel::GetLe32(e + 12);
}

void PartitionInfo::calculateDeviceCHS(Geometry& geometry) const {
  // Blocks ahead of the partition count too, since the cylinders are measured from the start of
  // the disk.
  const int64_t total = startBlock_ + sectorCount_;
  if (total <= kAtaMaxBlocks) {
    geometry.heads = endHead_ + 1;
    geometry.sectors = endSector_;
    // Heads count from 0 but sectors from 1. End head 254 and end sector 63 with 1,028,160 blocks
    // give 255 heads, 63 sectors and 64 cylinders. An end sector of 0 would divide by zero, hence
    // the test.
    geometry.cylinders = endSector_ == 0 ? 0 : int32_t(total / geometry.heads / geometry.sectors);
  } else {
    geometry.cylinders = kAtaMaxCylinders;
    geometry.heads = kAtaMaxHeads;
    geometry.sectors = kAtaMaxSectors;
  }
}

BootSector::BootSector(int handle, int32_t deviceType, SysIo& io)
    : io_(io), handle_(handle), deviceType_(deviceType) {
  load();
}

void BootSector::readSector(int sectorNumber, uint8_t* destination) {
  LinuxVMProvider provider(io_);
  if (provider.readSectors(handle_, SECTOR_SIZE, 1, 0, destination) == SECTOR_SIZE) return;
  provider.seekDrive(handle_, 0);
  if (provider.read(handle_, SECTOR_SIZE, destination) == SECTOR_SIZE) return;
  // The thrown value is a plain int; load catches it and raises the error text instead.
  throw sectorNumber;
}

void BootSector::load() {
  // Cleared first, so that a repeated load does not append to the old entries.
  partitions_.clear();
  kind_.clear();
  try {
    readSector(0, sector_.data());
  } catch (...) {
    raiseError("Drive is not available.");
  }
  if (sector_[0] == 0xEB) {
    kind_ = KIND_BPB;
  } else if (sector_[0] == 0x00) {
    kind_ = KIND_NOG;
  } else {
    kind_ = KIND_MBR;
    for (int i = 0; i < kPartitionEntries; ++i) {
      const int offset = kPartitionTable + kPartitionEntrySize * i;
      // A start block of 0 marks an unused entry, so the list may hold fewer than four, in table
      // order.
      if (int32_t(qel::GetLe32(sector_.data() + offset + 8)) > 0) partitions_.emplace_back(sector_.data(), offset);
    }
  }
}

void BootSector::getGeometry(int64_t& capacity, Geometry& geometry) const {
  geometry = Geometry{};
  if (kind_ == KIND_BPB) {
    geometry.sectors = qel::GetLe16(sector_.data() + kBpbSectorsPerTrack);
    geometry.heads = qel::GetLe16(sector_.data() + kBpbHeads);
    const int64_t perCylinder = int64_t(geometry.sectors) * geometry.heads;
    // A floppy of 2,880 blocks with 18 sectors and 2 heads gives 80 cylinders.
    geometry.cylinders = perCylinder == 0 ? 0 : int32_t(capacity / perCylinder);
  } else if (kind_ == KIND_MBR && !partitions_.empty()) {
    const PartitionInfo& first = partitions_.front();
    // An entry that runs past the medium is no partition of it (boot code
    // read as a table): the whole medium is shown instead.
    if (capacity > 0 && first.startBlock() + first.sectorCount() > capacity) return;
    first.calculateDeviceCHS(geometry);
    capacity = first.sectorCount();
    geometry.firstBlock = first.startBlock();
  }
}

}  // namespace sorpen
