// Local media access on Linux: drives and image files opened, locked, read
// and written by block, CD/DVD tables of contents, doors and eject.
#pragma once

#include "devices/sys_io.h"
#include "devices/vm_provider.h"

namespace sorpen {

class LinuxVMProvider : public VMProvider {
 public:
  explicit LinuxVMProvider(SysIo& io = realSysIo()) : io_(io) {}

  int getCapacity(LocalDevice& device, int64_t& capacity, int32_t& sectorSize) override;
  int openDrive(const std::string& path, bool writable, bool lock) override;
  int closeDrive(int handle) override;
  int64_t seekDrive(int handle, int64_t offset) override;
  int64_t writeDrive(LocalDevice& device, int64_t blockOffset, int64_t blockCount, const uint8_t* data) override;
  ssize_t read(int handle, size_t count, uint8_t* buffer) override;
  ssize_t readDrive(LocalDevice& device, int handle, int64_t blockOffset, int64_t blockCount,
                    uint8_t* buffer) override;
  ssize_t readDriveInto(LocalDevice& device, int handle, int64_t blockOffset, const iovec* buffers,
                        int count) override;
  ssize_t readDriveToPipe(LocalDevice& device, int handle, int64_t blockOffset, int pipeFd, size_t count) override;
  ssize_t readSectors(int handle, int32_t blockSize, int64_t blockCount, int64_t blockOffset,
                      uint8_t* buffer) override;
  int lockDoor(const std::string& path) override;
  int unlockDoor(const std::string& path) override;
  int eject(const std::string& path) override;
  bool isFloppyWritable(int handle) override;
  int getCdToc(LocalDevice& device, uint8_t* buffer) override;
  int getCdCapacity(LocalDevice& device, int64_t& capacity, int32_t& sectorSize) override;
  void initialize(LocalDevice& device) override;
  void setDeviceType(int32_t type) override { deviceType_ = type; }

  // A file's size in whole blocks; raises an error carrying the file name
  // when it cannot be opened.
  static int64_t getFileSize(const std::string& fileName, int32_t blockSize);

 private:
  int openMedium(const std::string& path, int flags);
  int doorRequest(const std::string& path, unsigned long request, unsigned long arg);
  void openGeometryAndPartition(LocalDevice& device);

  SysIo& io_;
  int32_t deviceType_ = 0;
};

}  // namespace sorpen
