// The platform layer of the virtual-media client: every operation that
// touches a local drive or image goes through a VMProvider.
#pragma once

#include <sys/types.h>
#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace sorpen {

class LocalDevice;

class VMProvider {
 public:
  virtual ~VMProvider() = default;
  // Size of a drive; see getCdCapacity.
  virtual int getCapacity(LocalDevice& device, int64_t& capacity, int32_t& sectorSize) = 0;
  // A handle, or -1.
  virtual int openDrive(const std::string& path, bool writable, bool lock) = 0;
  virtual int closeDrive(int handle) = 0;
  // Moves to a byte offset from the start; the new position, or -1.
  virtual int64_t seekDrive(int handle, int64_t offset) = 0;
  // Writes blockCount blocks at the handle's current position; bytes written.
  virtual int64_t writeDrive(LocalDevice& device, int64_t blockOffset, int64_t blockCount, const uint8_t* data) = 0;
  virtual ssize_t read(int handle, size_t count, uint8_t* buffer) = 0;
  // One read of blockCount blocks at blockOffset; bytes read, 0 at the end, -1 on error.
  virtual ssize_t readDrive(LocalDevice& device, int handle, int64_t blockOffset, int64_t blockCount,
                            uint8_t* buffer) = 0;
  // As readDrive, into the buffers in turn (whole blocks each); at most
  // IOV_MAX buffers.
  virtual ssize_t readDriveInto(LocalDevice& device, int handle, int64_t blockOffset, const iovec* buffers,
                                int count) = 0;
  // As readDrive, count bytes from blockOffset into a pipe, the pipe taking
  // the medium's pages without a copy; never waits for room in the pipe.
  // Bytes moved (fewer when the pipe is full), 0 at the end, -1 on error
  // (EINVAL and the like: the medium cannot be read this way).
  virtual ssize_t readDriveToPipe(LocalDevice& device, int handle, int64_t blockOffset, int pipeFd,
                                  size_t count) = 0;
  // Exactly blockSize x blockCount bytes at blockOffset, or -1.
  virtual ssize_t readSectors(int handle, int32_t blockSize, int64_t blockCount, int64_t blockOffset,
                              uint8_t* buffer) = 0;
  virtual int lockDoor(const std::string& path) = 0;
  virtual int unlockDoor(const std::string& path) = 0;
  virtual int eject(const std::string& path) = 0;
  virtual bool isFloppyWritable(int handle) = 0;
  // Table-of-contents length written into buffer (at least TOC_SIZE bytes), or -1.
  virtual int getCdToc(LocalDevice& device, uint8_t* buffer) = 0;
  // 0, or 1 on failure; capacity in blocks of the device's type.
  virtual int getCdCapacity(LocalDevice& device, int64_t& capacity, int32_t& sectorSize) = 0;
  // Fills in block size, capacity, table of contents, geometry and partition;
  // raises an error text on failure.
  virtual void initialize(LocalDevice& device) = 0;
  virtual void setDeviceType(int32_t type) = 0;
};

}  // namespace sorpen
