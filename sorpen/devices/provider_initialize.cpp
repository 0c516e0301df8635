// How a local medium learns its size, table of contents, geometry and
// partition when it is added.
#include <sys/stat.h>

#include <cstdio>

#include "common/nowait_file.h"
#include "devices/boot_sector.h"
#include "devices/device_error.h"
#include "devices/device_types.h"
#include "devices/linux_vm_provider.h"
#include "devices/local_device.h"
#include "devices/mount_table.h"

namespace sorpen {

// A partial last block is not counted: 1,000,000 bytes in blocks of 2048 give 488, leaving 576
// bytes out. The descriptor is closed before the size is checked, so the error path leaks nothing.
int64_t LinuxVMProvider::getFileSize(const std::string& fileName, int32_t blockSize) {
  const int fd = qel::OpenNoWait(fileName.c_str(), O_RDONLY, qel::kFileRegular | qel::kFileBlock);
  if (fd < 0) raiseError(fileName);
  const off_t size = lseek(fd, 0, SEEK_END);
  close(fd);
  if (size < 0 || blockSize <= 0) raiseError(fileName);
  return int64_t(size) / blockSize;
}

// Reads the boot sector through a handle of its own and closes it again, leaving the device's
// handle alone. The medium's capacity and type must be set beforehand. If the first, locked open
// fails, the medium is tried read-only without a lock, and the device stays read-only from then
// on.
void LinuxVMProvider::openGeometryAndPartition(LocalDevice& device) {
  int handle = openDrive(device.getPath(), device.isWritable(), true);
  if (handle < 0) {
    handle = openDrive(device.getPath(), false, false);
    device.setWritable(false);
  }
  if (handle < 0) {
    if (device.getType() == TYPE_FLOPPY_IMAGE) {
      printf("Error: Unable to open floppy image file %s\n", device.getPath().c_str());
      raiseError("Unable to open floppy image file");
    }
    raiseError("Unable to open drive");
  }
  int64_t exposed = device.getMediumCapacity();
  Geometry geometry;
  // The handle is a plain number that nothing releases by itself, so an error from the boot sector
  // has to pass through here to close it.
  try {
    BootSector bootSector(handle, device.getType() == TYPE_FLOPPY_IMAGE ? TYPE_FLOPPY : TYPE_BLOCK, io_);
    bootSector.getGeometry(exposed, geometry);
  } catch (...) {
    closeDrive(handle);
    throw;
  }
  device.setPartitionSize(exposed);
  device.setBlockSize(DISK_BLOCK_SIZE);
  device.setGeometry(geometry.cylinders, geometry.heads, geometry.sectors);
  device.setStartOffset(geometry.firstBlock);
  closeDrive(handle);
}

void LinuxVMProvider::initialize(LocalDevice& device) {
  deviceType_ = device.getType();
  const int32_t type = device.getType();
  // A medium mounted read-write here is shown to the controller read-only,
  // so that its writes never land under a live file system.
  if (device.isWritable() && findMount(device.getPath(), io_.mountTablePath()).writable) device.setWritable(false);

  switch (type) {
    case TYPE_CD_DVD: {
      int64_t capacity = 0;
      int32_t sectorSize = 0;
      // A drive that answers with a capacity of 0 is refused like one that does not answer.
      if (getCdCapacity(device, capacity, sectorSize) != 0 || capacity == 0) raiseError("Unable to get Capacity.");
      // A drive that reports no usable sector size gets the standard CD block size.
      device.setBlockSize(sectorSize > 0 ? sectorSize : CD_BLOCK_SIZE);
      device.setCapacity(capacity);
      device.setPartitionSize(capacity);
      uint8_t toc[TOC_SIZE] = {};
      const int length = getCdToc(device, toc);
      if (length <= 0) raiseError("Unable to get Table of Contents.");
      device.setTOC(toc, length);
      // A handle the device already holds is replaced by a fresh read-only, unlocked one. If that
      // open fails, the stored -1 counts as no handle in openDevice and closeDevice, which act
      // only on values above 0.
      if (device.getHandle() > 0) closeDrive(device.getHandle());
      device.setHandle(openDrive(device.getPath(), false, false));
      break;
    }
    case TYPE_ISO_IMAGE:
    case TYPE_BLOCK_IMAGE: {
      // The same file counts a quarter as many blocks as an ISO image if CD blocks are 2048 bytes
      // and disk blocks 512.
      const int32_t blockSize = type == TYPE_ISO_IMAGE ? CD_BLOCK_SIZE : DISK_BLOCK_SIZE;
      device.setBlockSize(blockSize);
      device.setCapacity(getFileSize(device.getPath(), blockSize));
      device.setPartitionSize(device.getMediumCapacity());
      break;
    }
    case TYPE_FLOPPY_IMAGE:
      device.setBlockSize(DISK_BLOCK_SIZE);
      // The capacity goes in first because openGeometryAndPartition starts from it.
      device.setCapacity(getFileSize(device.getPath(), DISK_BLOCK_SIZE));
      openGeometryAndPartition(device);
      break;
    case TYPE_FLOPPY: {
      device.setBlockSize(DISK_BLOCK_SIZE);
      struct stat st {};
      if (stat(device.getPath().c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        // An image file whose name does not say so: its size is its capacity.
        device.setCapacity(getFileSize(device.getPath(), DISK_BLOCK_SIZE));
      } else {
        int64_t capacity = 0;
        int32_t sectorSize = 0;
        // A real drive is asked for its size, as opposed to the regular file above, which is
        // measured by seeking to its end.
        if (getCapacity(device, capacity, sectorSize) != 0) raiseError("Unable to get Capacity.");
        device.setCapacity(capacity);
      }
      openGeometryAndPartition(device);
      break;
    }
    default:
      return;
  }
  // Reached only when no step raised an error, so a medium that failed half-way is not marked
  // sized here and a later getCapacity can try again.
  device.setSized(true);
}

}  // namespace sorpen
