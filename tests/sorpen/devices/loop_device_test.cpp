// Block devices for real: loop devices over image files (root only).
#include <gtest/gtest.h>

#include "foundation/error.h"

#include "devices/device_manager.h"
#include "devices/device_types.h"
#include "devices/linux_vm_provider.h"
#include "fixtures.h"

using namespace sorpen;
using sorpen_test::LoopDevice;
using sorpen_test::TempDir;

namespace {

// The image's 1,474,560 bytes make 2,880 blocks of 512, which is 80 cylinders x 2 heads x 18
// sectors.
TEST(LoopDevice, FloppyDriveSizeGeometryAndWritability) {
  for (bool readOnly : {false, true}) {
    SCOPED_TRACE(readOnly ? "losetup -r" : "losetup");
    TempDir dir;
    // Declared after dir, so it is destroyed first: the loop device is detached before its backing
    // file is deleted.
    LoopDevice loop(sorpen_test::makeFloppyImage(dir), readOnly);
    if (!loop.ok()) GTEST_SKIP() << "no loop devices here";
    DeviceManager manager;
    LocalDevice device(nullptr, 0, TYPE_FLOPPY, loop.device());
    manager.addLocalDevice(&device);
    EXPECT_EQ(device.getCapacity(), 2880);
    EXPECT_EQ(device.getCylinders(), 80);
    EXPECT_EQ(device.getHeads(), 2);
    EXPECT_EQ(device.getSectors(), 18);
    device.openDevice();
    EXPECT_EQ(device.isWritable(), !readOnly);
    device.closeDevice();
  }
}

TEST(LoopDevice, PartitionedDiskExposesItsFirstPartition) {
  TempDir dir;
  const std::string image = sorpen_test::makePartitionedImage(dir);
  LoopDevice loop(image, false);
  if (!loop.ok()) GTEST_SKIP() << "no loop devices here";
  DeviceManager manager;
  LocalDevice device(nullptr, 0, TYPE_FLOPPY, loop.device());
  manager.addLocalDevice(&device);
  device.setPartitionFlag(true);
  // The partition flag moves the start to block 63 and narrows the capacity to the partition,
  // while the medium capacity still covers the whole disk: 63 + 128,457 = 128,520.
  EXPECT_EQ(device.getStartOffset(), 63);
  EXPECT_EQ(device.getCapacity(), 128457);
  EXPECT_EQ(device.getMediumCapacity(), 128520);
  // Block 0 of the partition is the FAT boot sector that mkfs.fat wrote.
  device.openDevice();
  std::vector<uint8_t> sector(512);
  // readDrive() counts blocks from the start of the medium, so the caller adds the partition's
  // offset itself.
  ASSERT_EQ(manager.getProvider()->readDrive(device, device.getHandle(), device.getStartOffset(), 1, sector.data()),
            512);
  // 0xEB is the jump that opens a FAT boot sector. A read that ignored the offset would give the
  // 0xFA that makePartitionedImage() put in byte 0.
  EXPECT_EQ(sector[0], 0xEB);
  EXPECT_EQ(sector, sorpen_test::readBytes(image, 63 * 512, 512));
  device.closeDevice();
}

TEST(LoopDevice, CdSizeFromTheBlockDevice) {
  TempDir dir;
  const std::string iso = sorpen_test::makeIsoImage(dir);
  LoopDevice loop(iso, true);
  if (!loop.ok()) GTEST_SKIP() << "no loop devices here";
  // A loop device answers the size requests but has no table of contents.
  DeviceManager manager;
  LocalDevice device(nullptr, 0, TYPE_CD_DVD, loop.device());
  int64_t capacity = 0;
  int32_t sectorSize = 0;
  LinuxVMProvider provider;
  EXPECT_EQ(provider.getCdCapacity(device, capacity, sectorSize), 0);
  // The capacity is in CD blocks of 2048 bytes even though the sector size reported next is the
  // loop device's own 512.
  EXPECT_EQ(capacity, LinuxVMProvider::getFileSize(iso, 2048));
  EXPECT_EQ(sectorSize, 512);
  try {
    // Having a size is not enough: adding a CD drive also needs the table of contents, so this
    // must throw.
    manager.addLocalDevice(&device);
    ADD_FAILURE() << "a loop device passed for a CD drive";
  } catch (const sorpen::TextError& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to get Table of Contents.");
  }
}

}  // namespace
