// The Linux provider on image files: sizes, open modes and locks, 64-bit
// positions, reads and writes.
#include "devices/linux_vm_provider.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include <gtest/gtest.h>

#include "foundation/error.h"

#include "devices/device_manager.h"
#include "devices/device_types.h"
#include "devices/local_device.h"
#include "devices/mount_table.h"
#include "fake_drives.h"
#include "fixtures.h"

using namespace sorpen;
using sorpen_test::TempDir;

namespace {

// truncate makes a sparse file, so sizes such as 6G take almost no disk space; the unwritten parts
// read as zeros.
std::string makeFile(const TempDir& dir, const std::string& name, const std::string& size) {
  const std::string path = dir.file(name);
  sorpen_test::run("truncate -s " + size + " '" + path + "'");
  return path;
}

// A floppy image added as a local device is offered read-only, and its
// handle really is read-only.
void ExpectAddedReadOnly(const std::string& image) {
  DeviceManager manager;
  LocalDevice device(nullptr, 0, TYPE_FLOPPY_IMAGE, image);
  manager.addLocalDevice(&device);
  EXPECT_FALSE(device.isWritable());
  device.openDevice();
  EXPECT_GT(device.getHandle(), 0);
  EXPECT_FALSE(device.isWritable());
  // The kernel checks the access mode fixed at open, so this write fails even for root. It proves
  // that the handle itself is read-only, not just the flag.
  EXPECT_LT(write(device.getHandle(), "x", 1), 0);
  device.closeDevice();
}

// A partial block at the end is not counted: 1000 bytes hold one block of 512 and 511 bytes hold
// none. 5 GiB / 2048 = 2,621,440 blocks, from a byte size that needs more than 32 bits.
TEST(Provider, FileSizeInWholeBlocks) {
  TempDir dir;
  struct {
    const char* size;
    int32_t blockSize;
    int64_t blocks;
  } cases[] = {{"1474560", 512, 2880}, {"1000", 512, 1}, {"511", 512, 0}, {"5G", 2048, 2621440}};
  for (const auto& c : cases) {
    const std::string path = makeFile(dir, std::string("f") + c.size, c.size);
    EXPECT_EQ(LinuxVMProvider::getFileSize(path, c.blockSize), c.blocks) << c.size;
  }
  try {
    LinuxVMProvider::getFileSize(dir.file("missing.img"), 512);
    ADD_FAILURE() << "a missing file has a size";
  } catch (const sorpen::TextError& e) {
    // The error text is the bare path, with no words around it.
    EXPECT_EQ(std::string(e.what()), dir.file("missing.img"));
  }
}

TEST(Provider, WritableOpenOfIsoImageTouchesNothing) {
  TempDir dir;
  const std::string iso = sorpen_test::makeIsoImage(dir);
  // No drive is configured, so the fake passes each call on to the kernel and serves only to count
  // opens.
  sorpen_test::FakeSysIo io;
  LinuxVMProvider provider(io);
  provider.setDeviceType(TYPE_ISO_IMAGE);
  EXPECT_EQ(provider.openDrive(iso, true, true), -1);
  // Zero opens shows that the refusal comes from the device type, before the file is touched.
  EXPECT_EQ(io.opensOf(iso), 0);
  const int fd = provider.openDrive(iso, false, false);
  EXPECT_GT(fd, 0);
  provider.closeDrive(fd);
}

TEST(Provider, FloppyImageWithoutOwnerWriteBitOpensReadOnly) {
  TempDir dir;
  const std::string image = sorpen_test::makeFloppyImage(dir);
  chmod(image.c_str(), 0444);
  LinuxVMProvider provider;
  provider.setDeviceType(TYPE_FLOPPY_IMAGE);
  // Root may open a 0444 file for writing, so when the test runs as root the refusal has to come
  // from the permission bits, not from a failing open.
  EXPECT_EQ(provider.openDrive(image, true, true), -1);
  ExpectAddedReadOnly(image);
}

// An image named through a folder link that another user planted in a
// world-writable sticky folder is never opened for writing: the medium is
// offered read-only and the image the link leads to cannot change.
TEST(Provider, ImageThroughAPlantedFolderLinkIsOfferedReadOnly) {
  if (geteuid() != 0) GTEST_SKIP() << "links of another user need root";
  TempDir dir;
  const std::string image = sorpen_test::makeFloppyImage(dir);
  const std::string shared = dir.file("shared");
  ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
  // mkdir's mode is cut down by the umask, so the sticky, world-writable mode is set in a second
  // step.
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  ASSERT_EQ(symlink(dir.path().c_str(), (shared + "/d").c_str()), 0);
  // lchown changes the link itself; chown would follow it and give away the temporary directory.
  ASSERT_EQ(lchown((shared + "/d").c_str(), 65534, 65534), 0);
  // The last component is a plain file; only the folder "d" on the way to it is a link. A check of
  // the final name alone would not notice it.
  const std::string named = shared + "/d/" + image.substr(image.rfind('/') + 1);
  LinuxVMProvider provider;
  provider.setDeviceType(TYPE_FLOPPY_IMAGE);
  EXPECT_EQ(provider.openDrive(named, true, true), -1);
  EXPECT_EQ(errno, EACCES);
  ExpectAddedReadOnly(named);
  // The caller's own link is followed as ever.
  ASSERT_EQ(symlink(image.c_str(), dir.file("mine.img").c_str()), 0);
  const int own = provider.openDrive(dir.file("mine.img"), true, true);
  EXPECT_GT(own, 0);
  provider.closeDrive(own);
}

TEST(Provider, BusyLockIsRefusedAtOnce) {
  TempDir dir;
  const std::string image = sorpen_test::makeFloppyImage(dir);
  LinuxVMProvider provider;
  provider.setDeviceType(TYPE_FLOPPY_IMAGE);
  const int holder = provider.openDrive(image, true, true);
  ASSERT_GT(holder, 0);
  // flock belongs to the open file, so a second open in this process is
  // refused just like another process would be.
  EXPECT_EQ(provider.openDrive(image, true, true), -1);
  provider.closeDrive(holder);
  // Closing the holder releases its lock, so the same open now succeeds.
  const int again = provider.openDrive(image, true, true);
  EXPECT_GT(again, 0);
  provider.closeDrive(again);
}

TEST(Provider, SecondProcessMappingTheSameImageDoesNotHang) {
  TempDir dir;
  const std::string image = sorpen_test::makeFloppyImage(dir);
  DeviceManager manager;
  LocalDevice first(nullptr, 0, TYPE_FLOPPY_IMAGE, image);
  manager.addLocalDevice(&first);
  first.openDevice();
  ASSERT_TRUE(first.isWritable());

  // The parent keeps its writable handle open until the child has been reaped, so the image stays
  // locked for the whole of the child's run.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(20);  // a hang ends the child by SIGALRM
    DeviceManager other;
    LocalDevice second(nullptr, 0, TYPE_FLOPPY_IMAGE, image);
    other.addLocalDevice(&second);
    second.openDevice();
    // _exit skips destructors and the test framework's own ending; a normal return would let the
    // child delete the directory the parent still uses.
    _exit(second.getHandle() > 0 && !second.isWritable() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child killed by the alarm did not exit normally, so a hang shows up here.
  EXPECT_TRUE(WIFEXITED(status)) << "the second mapping hung or crashed";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the second mapping must fall back to read-only";
  first.closeDevice();
}

TEST(Provider, ReadsAndWritesPast4GiB) {
  TempDir dir;
  const std::string path = makeFile(dir, "big.img", "6G");
  DeviceManager manager;
  LocalDevice device(nullptr, 0, TYPE_BLOCK_IMAGE, path);
  manager.addLocalDevice(&device);
  // 6 GiB / 512 = 6 x 2^21 = 12,582,912 blocks.
  ASSERT_EQ(device.getCapacity(), int64_t(6) << 21);
  device.openDevice();
  LinuxVMProvider& provider = *manager.getProvider();

  // Block 10,485,767, at byte 5,368,712,704. Cut to 32 bits, that offset would land just past 1
  // GiB, inside the file, where a wrong write would otherwise go unnoticed.
  const int64_t block = (int64_t(5) << 30) / 512 + 7;  // past 4 GiB
  const auto data = sorpen_test::patternBytes(3 * 512, 42);
  ASSERT_EQ(provider.seekDrive(device.getHandle(), block * 512), block * 512);
  EXPECT_EQ(provider.writeDrive(device, block, 3, data.data()), 3 * 512);
  // Read through a separate stream, so a provider that wrote and read at the same wrong place
  // would still fail.
  EXPECT_EQ(sorpen_test::readBytes(path, uint64_t(block) * 512, data.size()), data);

  std::vector<uint8_t> back(3 * 512);
  EXPECT_EQ(provider.readDrive(device, device.getHandle(), block, 3, back.data()), 3 * 512);
  EXPECT_EQ(back, data);
  EXPECT_EQ(provider.readSectors(device.getHandle(), 512, 3, block, back.data()), 3 * 512);
  EXPECT_EQ(back, data);
  // At the end of the file a read gives 0, an exact read -1.
  EXPECT_EQ(provider.readDrive(device, device.getHandle(), int64_t(6) << 21, 1, back.data()), 0);
  // Only the last block exists, so one of the two requested is missing and the whole read counts
  // as failed.
  EXPECT_EQ(provider.readSectors(device.getHandle(), 512, 2, (int64_t(6) << 21) - 1, back.data()), -1);
  device.closeDevice();
}

TEST(Provider, WriteOnReadOnlyHandleStopsAtFirstFailure) {
  TempDir dir;
  const std::string path = makeFile(dir, "ro.img", "8K");
  DeviceManager manager;
  LocalDevice device(nullptr, 0, TYPE_BLOCK_IMAGE, path);
  manager.addLocalDevice(&device);
  LinuxVMProvider& provider = *manager.getProvider();
  // A read-only handle is put in place by hand, so that writeDrive() meets a failing write on a
  // file that could have been opened for writing.
  device.setHandle(provider.openDrive(path, false, false));
  const auto data = sorpen_test::patternBytes(1024, 1);
  // The result is a count of bytes, as in the 3 * 512 of a full write, so a failure on the first
  // block gives 0 and not -1.
  EXPECT_EQ(provider.writeDrive(device, 0, 2, data.data()), 0);
  device.closeDevice();
}

TEST(Provider, MountedImageIsExportedReadOnly) {
  TempDir dir;
  const std::string image = sorpen_test::makeFloppyImage(dir);
  sorpen_test::LoopDevice loop(image, false);
  if (!loop.ok()) GTEST_SKIP() << "no loop devices here";
  const std::string mtab = dir.file("mtab");
  sorpen_test::FakeSysIo io;
  io.setMountTable(mtab);
  // Only a read-write mount of this medium takes write access away. An unrelated mount or a
  // read-only one leaves it.
  struct {
    const char* line;
    bool writable;
  } cases[] = {{"proc /proc proc rw 0 0", true},
               {"%s /mnt/floppy vfat ro,relatime 0 0", true},
               {"%s /mnt/floppy vfat rw,relatime 0 0", false}};
  for (const auto& c : cases) {
    char line[256];
    // The first row has no %s; printf formats ignore surplus arguments.
    snprintf(line, sizeof line, c.line, loop.device().c_str());
    sorpen_test::run(std::string("printf '%s\\n' '") + line + "' > '" + mtab + "'");
    // The table names only the loop device, so the image path must be traced to the device
    // attached to it.
    for (const std::string& path : {image, loop.device()}) {
      SCOPED_TRACE(path + " with " + line);
      DeviceManager manager(nullptr, io);
      LocalDevice device(nullptr, 0, path == image ? TYPE_FLOPPY_IMAGE : TYPE_FLOPPY, path);
      manager.addLocalDevice(&device);
      device.openDevice();
      EXPECT_EQ(device.isWritable(), c.writable);
      device.closeDevice();
    }
  }
  // The warning the application prints for a mounted medium.
  testing::internal::CaptureStdout();
  // The table still holds the last row, the read-write mount. The flag selects the wording, false
  // for writing and true for ejecting, and the unmounted third image prints nothing.
  EXPECT_TRUE(warnIfMounted(image, false, mtab).writable);
  EXPECT_TRUE(warnIfMounted(loop.device(), true, mtab).mounted);
  EXPECT_FALSE(warnIfMounted(dir.file("other.img"), false, mtab).mounted);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), image + " is mounted and might not be writable.\n" +
                                                        loop.device() + " is mounted and might not eject.\n");
}

}  // namespace
