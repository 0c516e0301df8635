// CD/DVD and floppy drives, played by the fake behind the system-call seam.
#include <gtest/gtest.h>

#include "foundation/error.h"

#include "devices/device_manager.h"
#include "devices/device_types.h"
#include "devices/linux_vm_provider.h"
#include "devices/local_device.h"
#include "fake_drives.h"
#include "fixtures.h"

using namespace sorpen;
using sorpen_test::FakeDrive;
using sorpen_test::FakeSysIo;
using sorpen_test::TempDir;

namespace {

const char* kCd = "/dev/sr0";
const char* kFloppy = "/dev/fd0";

// A disc with one data track. sizeBytes is the size the drive claims and need not match the
// backing file; the lead-out starts at that size in blocks of 2048 bytes, so 300 * 2048 bytes put
// it at block 300.
FakeDrive dataDisc(const std::string& backing, uint64_t sizeBytes) {
  FakeDrive d;
  d.kind = FakeDrive::kCdrom;
  d.backing = backing;
  d.sizeBytes = sizeBytes;
  d.tracks = {{1, 1, 4, 0}, {0xAA, 1, 4, int32_t(sizeBytes / 2048)}};
  return d;
}

TEST(CdDrive, OneDataTrackTableOfContents) {
  TempDir dir;
  FakeSysIo io;
  // 2097152 * 512 bytes is 1 GiB, or 524288 CD blocks. That is 0x00080000, the lead-out address in
  // the last four bytes of the expected table.
  io.addDrive(kCd, dataDisc(sorpen_test::makeIsoImage(dir), 2097152ull * 512));
  LinuxVMProvider provider(io);
  LocalDevice device(nullptr, 0, TYPE_CD_DVD, kCd);
  uint8_t toc[TOC_SIZE] = {};
  ASSERT_EQ(provider.getCdToc(device, toc), 20);
  const uint8_t expected[20] = {0x00, 0x12, 0x01, 0x01, 0x00, 0x14, 0x01, 0x00, 0x00, 0x00,
                                0x00, 0x00, 0x00, 0x14, 0xAA, 0x00, 0x00, 0x08, 0x00, 0x00};
  EXPECT_EQ(std::vector<uint8_t>(toc, toc + 20), std::vector<uint8_t>(expected, expected + 20));
}

TEST(CdDrive, TableOfContentsShapes) {
  TempDir dir;
  const std::string backing = sorpen_test::makeIsoImage(dir);
  // No tracks: only the lead-out.
  {
    FakeSysIo io;
    FakeDrive d = dataDisc(backing, 1 << 20);
    // A first track above the last leaves no track to list. What remains is the header and the
    // lead-out, 4 + 8 = 12 bytes, with 10 in the length field.
    d.firstTrack = 2;
    d.lastTrack = 1;
    io.addDrive(kCd, d);
    LinuxVMProvider provider(io);
    LocalDevice device(nullptr, 0, TYPE_CD_DVD, kCd);
    uint8_t toc[TOC_SIZE] = {};
    EXPECT_EQ(provider.getCdToc(device, toc), 12);
    EXPECT_EQ(toc[1], 10);
    EXPECT_EQ(toc[6], 0xAA);
  }
  // A drive that claims 255 tracks fills the table and no more.
  {
    FakeSysIo io;
    FakeDrive d = dataDisc(backing, 1 << 20);
    d.lastTrack = 255;
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never
    // end.
    for (int t = 2; t <= 255; ++t) d.tracks.push_back({uint8_t(t), 1, 0, t * 100});
    io.addDrive(kCd, d);
    LinuxVMProvider provider(io);
    LocalDevice device(nullptr, 0, TYPE_CD_DVD, kCd);
    // The 16 zeroed bytes after the table would show a write past its end.
    uint8_t toc[TOC_SIZE + 16] = {};
    EXPECT_EQ(provider.getCdToc(device, toc), int(TOC_SIZE));
    // The last descriptor starts at TOC_SIZE - 8 and holds its track number in its third byte. The
    // lead-out must keep this place even when there are too many tracks to fit.
    EXPECT_EQ(toc[TOC_SIZE - 6], 0xAA) << "the last descriptor is the lead-out";
    EXPECT_EQ(toc[TOC_SIZE], 0) << "nothing written past the table";
  }
}

TEST(CdDrive, CapacityInCdBlocks) {
  TempDir dir;
  FakeSysIo io;
  io.addDrive(kCd, dataDisc(sorpen_test::makeIsoImage(dir), 2097152ull * 512));
  LinuxVMProvider provider(io);
  LocalDevice device(nullptr, 0, TYPE_CD_DVD, kCd);
  int64_t capacity = 0;
  int32_t sectorSize = 0;
  EXPECT_EQ(provider.getCdCapacity(device, capacity, sectorSize), 0);
  // 1 GiB in blocks of 2048 bytes; in 512-byte blocks it would be 2097152.
  EXPECT_EQ(capacity, 524288);
  EXPECT_EQ(sectorSize, 2048);
}

TEST(CdDrive, InitializeKeepsTableAndHandle) {
  TempDir dir;
  FakeSysIo io;
  io.addDrive(kCd, dataDisc(sorpen_test::makeIsoImage(dir), 300 * 2048));
  // The manager passes the fake on to the provider it uses, so the path is served by the fake
  // drive and not by a real one.
  DeviceManager manager(nullptr, io);
  LocalDevice device(nullptr, 0, TYPE_CD_DVD, kCd);
  manager.addLocalDevice(&device);
  EXPECT_EQ(device.getBlockSize(), 2048);
  EXPECT_EQ(device.getCapacity(), 300);
  EXPECT_FALSE(device.isWritable());
  int32_t length = 0;
  const uint8_t* toc = device.getTOC(length);
  ASSERT_EQ(length, 20);
  // 300 is 0x012C, so the last byte of the lead-out address is 0x2C, or 44.
  EXPECT_EQ(toc[19], 300 % 256);
  // Unlike an image file, a CD drive keeps its handle open after the add, so the test has to close
  // it.
  EXPECT_GT(device.getHandle(), 0);
  device.closeDevice();
}

TEST(CdDrive, InitializeFailures) {
  TempDir dir;
  const std::string backing = sorpen_test::makeIsoImage(dir);
  // A claimed size of 0 fails at the capacity, and a disc of good size with a failing table read
  // fails at the table of contents. Each has its own error text.
  struct {
    const char* name;
    FakeDrive drive;
    const char* error;
  } cases[] = {
      {"empty drive", dataDisc(backing, 0), "Unable to get Capacity."},
      {"unreadable table", [&] { FakeDrive d = dataDisc(backing, 1 << 20); d.tocFails = true; return d; }(),
       "Unable to get Table of Contents."},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSysIo io;
    io.addDrive(kCd, c.drive);
    DeviceManager manager(nullptr, io);
    LocalDevice device(nullptr, 0, TYPE_CD_DVD, kCd);
    try {
      manager.addLocalDevice(&device);
      ADD_FAILURE() << "added";
    } catch (const sorpen::TextError& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
    // A device whose set-up threw must not stay in the manager's list.
    EXPECT_EQ(manager.getLocalDeviceCount(), 0u);
  }
}

TEST(CdDrive, DoorAndEjectOnOpenAndClose) {
  TempDir dir;
  FakeSysIo io;
  io.addDrive(kCd, dataDisc(sorpen_test::makeIsoImage(dir), 300 * 2048));
  DeviceManager manager(nullptr, io);
  LocalDevice device(nullptr, 0, TYPE_CD_DVD, kCd);
  manager.addLocalDevice(&device);
  // A reference, so the counters read below are those the fake changes as the device opens and
  // closes.
  FakeDrive& drive = io.drive(kCd);

  device.openDevice();
  // The add opened a handle but did not lock the door, so this is the first lock.
  EXPECT_EQ(drive.locks, 1);
  EXPECT_GT(device.getHandle(), 0);
  device.closeDevice();
  EXPECT_EQ(device.getHandle(), 0);
  EXPECT_EQ(drive.unlocks, 1);
  EXPECT_EQ(drive.ejects, 0) << "the medium is kept";

  device.openDevice();
  // The flag is read on close, so it must be set before closeDevice. Both closes unlock the door,
  // but only this one ejects, which leaves 2 unlocks and 1 eject.
  device.setKeepMedium(false);  // a release by the controller
  device.closeDevice();
  EXPECT_EQ(drive.unlocks, 2);
  EXPECT_EQ(drive.ejects, 1);
}

TEST(FloppyDrive, WriteProtectTabDecidesWritability) {
  for (bool writable : {true, false}) {
    SCOPED_TRACE(writable ? "writable disk" : "write-protected disk");
    TempDir dir;
    FakeSysIo io;
    FakeDrive d;
    d.kind = FakeDrive::kFloppy;
    d.backing = sorpen_test::makeFloppyImage(dir);
    // 1474560 / 512 is 2880 blocks, which agrees with the 80 * 2 * 18 of the floppy image behind
    // the drive.
    d.sizeBytes = 1474560;
    d.sectorSize = 512;
    d.diskWritable = writable;
    io.addDrive(kFloppy, d);
    DeviceManager manager(nullptr, io);
    LocalDevice device(nullptr, 0, TYPE_FLOPPY, kFloppy);
    manager.addLocalDevice(&device);
    EXPECT_EQ(device.getCapacity(), 2880);
    EXPECT_EQ(device.getCylinders(), 80);
    EXPECT_EQ(device.getHeads(), 2);
    EXPECT_EQ(device.getSectors(), 18);
    device.openDevice();
    // Writability is checked after openDevice with no setWritable call before it, so the answer
    // comes from the disk's own tab.
    EXPECT_EQ(device.isWritable(), writable);
    device.closeDevice();
  }
}

TEST(FloppyDrive, MissingDriveCannotBeAdded) {
  // The fake has no drives at all and the path names no real device, so the add must throw and
  // leave the list empty.
  FakeSysIo io;
  DeviceManager manager(nullptr, io);
  LocalDevice device(nullptr, 0, TYPE_FLOPPY, "/dev/nonexistent-fd9");
  EXPECT_THROW(manager.addLocalDevice(&device), sorpen::TextError);
  EXPECT_EQ(manager.getLocalDeviceCount(), 0u);
}

}  // namespace
