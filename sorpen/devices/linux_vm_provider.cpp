/*
 * Carries out the raw input and output on a Linux medium: opening and locking, block transfers,
 * door control, and the table of contents and capacity of a disc. Block numbers become byte
 * offsets through overflow-checked helpers before a transfer starts. openDrive builds on
 * openMedium and chooses its write test by deviceType_, which must therefore hold the medium's
 * type beforehand. Failures come back as return values, not exceptions, and the values differ
 * between methods.
 */
#include "devices/linux_vm_provider.h"

#include <fcntl.h>
#include <linux/cdrom.h>
#include <linux/fd.h>
#include <linux/fs.h>
#include <sys/file.h>

#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/byteorder.h"
#include "common/user_file.h"
#include "devices/device_types.h"
#include "devices/local_device.h"

namespace sorpen {

namespace {

// O_NONBLOCK also lets a CD drive be opened while it holds no disc.
constexpr int kReadOnlyFlags = O_RDONLY | O_NONBLOCK | O_LARGEFILE | O_CLOEXEC;
constexpr int kReadWriteFlags = O_RDWR | O_LARGEFILE | O_CLOEXEC;
constexpr int kOwnerWrite = 0200;
constexpr uint8_t kLeadOutTrack = 0xAA;
constexpr int kTocHeadSize = 4;
constexpr int kTocDescriptorSize = 8;
constexpr int kTocMaxDescriptors = 100;
// 4 + 8 x 100 = 804 bytes, the size a caller's buffer needs for getCdToc.
static_assert(kTocHeadSize + kTocDescriptorSize * kTocMaxDescriptors == int(TOC_SIZE));

// A byte count that fits the platform's size_t and a single read or write.
bool byteCount(int64_t blocks, int32_t blockSize, size_t& bytes) {
  // Dividing the limit tests the product without computing it, because a signed multiplication
  // must not overflow.
  if (blocks < 0 || blockSize <= 0 || blocks > INT64_MAX / blockSize) return false;
  const int64_t total = blocks * blockSize;
  // read and write report their count as ssize_t, so a larger request could not be answered
  // properly.
  if (uint64_t(total) > uint64_t(SSIZE_MAX)) return false;
  bytes = size_t(total);
  return true;
}

bool byteOffset(int64_t blocks, int32_t blockSize, int64_t& offset) {
  if (blocks < 0 || blockSize <= 0 || blocks > INT64_MAX / blockSize) return false;
  offset = blocks * blockSize;
  return true;
}

}  // namespace

// The same query serves every device type; getCdCapacity picks the unit by type.
int LinuxVMProvider::getCapacity(LocalDevice& device, int64_t& capacity, int32_t& sectorSize) {
  return getCdCapacity(device, capacity, sectorSize);
}

int LinuxVMProvider::openMedium(const std::string& path, int flags) {
  // A medium the controller may write is reached only through links the
  // shared rule follows, and never through one put there since.
  std::string target = path;
  if ((flags & O_ACCMODE) != O_RDONLY) {
    target = qel::ResolveLinks(path);
    if (target.empty()) {
      errno = EACCES;
      return -1;
    }
    flags |= O_NOFOLLOW;
  }
  // O_NONBLOCK: the open never waits on a FIFO or a device; the check
  // then keeps only what a medium can be, an image file or a block device.
  const int handle = io_.open(target.c_str(), flags | O_NONBLOCK);
  if (handle < 0) return -1;
  struct stat st {};
  // The check uses the open handle, not the path, so it examines the very file that was opened.
  if (io_.fstat(handle, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISBLK(st.st_mode))) {
    io_.close(handle);
    // Set after close, which may change errno itself.
    errno = EINVAL;
    return -1;
  }
  return handle;
}

// For a read-only open, lock adds O_EXCL, which on a block device fails while the device is
// mounted or otherwise held exclusively. A writable open ignores lock and takes an exclusive flock
// in every case.
int LinuxVMProvider::openDrive(const std::string& path, bool writable, bool lock) {
  if (!writable) return openMedium(path, lock ? kReadOnlyFlags | O_EXCL : kReadOnlyFlags);
  if (deviceType_ == TYPE_ISO_IMAGE) return -1;
  const int handle = openMedium(path, kReadWriteFlags);
  if (handle < 0) return -1;
  // Never wait for another holder: a busy medium is refused here and the
  // caller falls back to a read-only open.
  if (io_.flock(handle, LOCK_EX | LOCK_NB) != 0) {
    io_.close(handle);
    return -1;
  }
  bool writableMedium;
  if (deviceType_ == TYPE_FLOPPY_IMAGE) {
    struct stat st {};
    // The owner's write bit still turns away an image marked read-only that root could open for
    // writing. If fstat fails, the successful read-write open decides.
    writableMedium = io_.fstat(handle, &st) != 0 || (st.st_mode & kOwnerWrite) != 0;
  } else {
    writableMedium = isFloppyWritable(handle);
  }
  // The handle is returned with its lock held, and closing it gives the lock up.
  if (writableMedium) return handle;
  io_.flock(handle, LOCK_UN);
  io_.close(handle);
  return -1;
}

int LinuxVMProvider::closeDrive(int handle) { return io_.close(handle); }

int64_t LinuxVMProvider::seekDrive(int handle, int64_t offset) { return io_.seek(handle, offset); }

// The block offset is unused: data goes to the handle's current position, so seekDrive has to come
// first. The result is in bytes and falls short of the request on failure; an invalid count writes
// nothing and gives 0.
int64_t LinuxVMProvider::writeDrive(LocalDevice& device, int64_t /*blockOffset*/, int64_t blockCount,
                                    const uint8_t* data) {
  size_t wanted = 0;
  if (!byteCount(blockCount, device.getBlockSize(), wanted)) return 0;
  size_t total = 0;
  while (total < wanted) {
    // A write may take only part of the data. If 1,024 of 4,096 bytes go out, the next call starts
    // at data + 1024 with 3,072 left.
    const ssize_t n = io_.write(device.getHandle(), data + total, wanted - total);
    if (n <= 0) break;
    total += size_t(n);
  }
  if (total != wanted) perror("writeDrive");
  return int64_t(total);
}

ssize_t LinuxVMProvider::read(int handle, size_t count, uint8_t* buffer) { return io_.read(handle, buffer, count); }

// This moves the handle's position and may return fewer bytes than asked, so callers compare the
// result with the request.
ssize_t LinuxVMProvider::readDrive(LocalDevice& device, int handle, int64_t blockOffset, int64_t blockCount,
                                   uint8_t* buffer) {
  const int32_t blockSize = device.getBlockSize();
  int64_t offset = 0;
  size_t bytes = 0;
  if (!byteOffset(blockOffset, blockSize, offset) || !byteCount(blockCount, blockSize, bytes)) return -1;
  if (io_.seek(handle, offset) != offset) return -1;
  return io_.read(handle, buffer, bytes);
}

ssize_t LinuxVMProvider::readDriveInto(LocalDevice& device, int handle, int64_t blockOffset, const iovec* buffers,
                                       int count) {
  int64_t offset = 0;
  if (count <= 0 || !byteOffset(blockOffset, device.getBlockSize(), offset)) return -1;
  for (;;) {
    // preadv takes its own offset and leaves the handle's position alone. Only an interrupted call
    // is repeated; a short count is passed on.
    const ssize_t n = io_.preadv(handle, buffers, count, offset);
    if (n >= 0 || errno != EINTR) return n;
  }
}

// The offset is in blocks but count is in bytes. Fewer bytes than count may be moved, and the
// caller has to deal with the rest.
ssize_t LinuxVMProvider::readDriveToPipe(LocalDevice& device, int handle, int64_t blockOffset, int pipeFd,
                                         size_t count) {
  int64_t offset = 0;
  if (!byteOffset(blockOffset, device.getBlockSize(), offset)) return -1;
  for (;;) {
    const ssize_t n = io_.spliceToPipe(handle, offset, pipeFd, count);
    if (n >= 0 || errno != EINTR) return n;
  }
}

// The block size is a parameter, so BootSector can read with just a handle and no LocalDevice. A
// short read counts as failure here, unlike in readDrive.
ssize_t LinuxVMProvider::readSectors(int handle, int32_t blockSize, int64_t blockCount, int64_t blockOffset,
                                     uint8_t* buffer) {
  int64_t offset = 0;
  size_t bytes = 0;
  if (!byteOffset(blockOffset, blockSize, offset) || !byteCount(blockCount, blockSize, bytes)) return -1;
  if (io_.seek(handle, offset) != offset) return -1;
  const ssize_t n = io_.read(handle, buffer, bytes);
  return n == ssize_t(bytes) ? n : -1;
}

int LinuxVMProvider::doorRequest(const std::string& path, unsigned long request, unsigned long arg) {
  const int handle = io_.open(path.c_str(), kReadOnlyFlags);
  if (handle < 0) return -1;
  const int result = io_.ioctl(handle, request, reinterpret_cast<void*>(arg));
  // Saved across close, because eject prints errno after this returns.
  const int error = errno;
  io_.close(handle);
  errno = error;
  return result < 0 ? -1 : 0;
}

int LinuxVMProvider::lockDoor(const std::string& path) { return doorRequest(path, CDROM_LOCKDOOR, 1); }

int LinuxVMProvider::unlockDoor(const std::string& path) { return doorRequest(path, CDROM_LOCKDOOR, 0); }

int LinuxVMProvider::eject(const std::string& path) {
  const int result = doorRequest(path, CDROMEJECT, 0);
  if (result != 0) printf("eject error: %i %s\n", errno, strerror(errno));
  return result;
}

bool LinuxVMProvider::isFloppyWritable(int handle) {
  // A handle that refuses this floppy request is judged by the block layer's read-only flag
  // instead. If that query fails too, readOnly stays 0 and the medium counts as writable.
  if (io_.ioctl(handle, FDCLRPRM, nullptr) != 0) {
    int readOnly = 0;
    io_.ioctl(handle, BLKROGET, &readOnly);
    return readOnly == 0;
  }
  struct floppy_drive_struct state {};
  if (io_.ioctl(handle, FDGETDRVSTAT, &state) != 0) {
    perror("ioctl FDGETDRVSTAT");
    return false;
  }
  return (state.flags & FD_DISK_WRITABLE) != 0;
}

// Returns the number of bytes filled in, or -1. The header is written last, so after a failure the
// buffer may hold some descriptors without a valid header.
int LinuxVMProvider::getCdToc(LocalDevice& device, uint8_t* buffer) {
  const int handle = io_.open(device.getPath().c_str(), kReadOnlyFlags);
  if (handle < 0) return -1;
  struct cdrom_tochdr header {};
  if (io_.ioctl(handle, CDROMREADTOCHDR, &header) != 0) {
    io_.close(handle);
    return -1;
  }
  uint8_t* descriptor = buffer + kTocHeadSize;
  int count = 0;
  auto addEntry = [&](uint8_t track) {
    struct cdrom_tocentry entry {};
    entry.cdte_track = track;
    entry.cdte_format = CDROM_LBA;
    if (io_.ioctl(handle, CDROMREADTOCENTRY, &entry) != 0) return false;
    descriptor[0] = 0;
    // ADR goes in the high four bits and control in the low four: ADR 1 with control 4 gives 0x14.
    descriptor[1] = uint8_t((entry.cdte_adr << 4) | (entry.cdte_ctrl & 0x0F));
    descriptor[2] = track;
    descriptor[3] = 0;
    qel::PutBe32(descriptor + 4, uint32_t(entry.cdte_addr.lba));
    descriptor += kTocDescriptorSize;
    ++count;
    return true;
  };
  // Tracks first to last, then the lead-out; at most 100 descriptors.
  bool ok = true;
  // Stopping at 99 tracks keeps the last of the 100 slots for the lead-out. The int counter cannot
  // wrap, even if the last track number is 255.
  for (int track = header.cdth_trk0; ok && track <= header.cdth_trk1 && count < kTocMaxDescriptors - 1; ++track)
    ok = addEntry(uint8_t(track));
  if (ok) ok = addEntry(kLeadOutTrack);
  io_.close(handle);
  if (!ok) return -1;
  // The stored length leaves out its own two bytes. Two tracks and the lead-out make 3
  // descriptors, so 26 is stored and 28 returned.
  const int dataLength = 2 + kTocDescriptorSize * count;
  qel::PutBe16(buffer, uint16_t(dataLength));
  buffer[2] = header.cdth_trk0;
  buffer[3] = header.cdth_trk1;
  return dataLength + 2;
}

// Returns 0 on success and 1 on failure, with both outputs then set to 0.
int LinuxVMProvider::getCdCapacity(LocalDevice& device, int64_t& capacity, int32_t& sectorSize) {
  const int handle = io_.open(device.getPath().c_str(), kReadOnlyFlags);
  if (handle < 0) {
    capacity = 0;
    sectorSize = 0;
    return 1;
  }
  // The 64-bit byte size; the sector count is in 512-byte units.
  uint64_t bytes = 0;
  if (io_.ioctl(handle, BLKGETSIZE64, &bytes) != 0) {
    io_.close(handle);
    capacity = 0;
    sectorSize = 0;
    return 1;
  }
  const int64_t sectors = int64_t(bytes / 512);
  // A CD block of 2,048 bytes spans four sectors: 737,280,000 bytes are 1,440,000 sectors, or
  // 360,000 CD blocks.
  capacity = device.getType() == TYPE_CD_DVD ? sectors / 4 : sectors;
  int size = 0;
  // A failed size query gives 0 here, yet the call still succeeds, so callers must be ready for a
  // zero sector size.
  sectorSize = io_.ioctl(handle, BLKSSZGET, &size) == 0 ? size : 0;
  io_.close(handle);
  return 0;
}

}  // namespace sorpen
