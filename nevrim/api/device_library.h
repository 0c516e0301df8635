// CDeviceLibrary: the ten operations behind the exported functions, in
// their fixed slot order.
#pragma once

#include "nevrim.h"

// The declaration order sets the virtual table slots, so inserting or moving an operation shifts
// the ones after it for code built against the old order. Results come back through the pointers;
// the return value is the status.
class CDeviceLibrary {
 public:
  virtual uint32_t NVMEDiscoverDrives(unsigned int* count, _NVME_VORN_DEVICE_DISCOVERY_DATA*** drives) = 0;
  virtual uint32_t NVMEDeleteDrives(unsigned int count, _NVME_VORN_DEVICE_DISCOVERY_DATA*** drives) = 0;
  virtual uint32_t NVMEGetDriverInfo(const _NVME_VORN_BDF* bdf, _NVME_VORN_DRIVERINFO* info) = 0;
  virtual uint32_t NVMEGetLogPage(const _NVME_VORN_BDF* bdf, unsigned short logPageId,
                                  _NVME_VORN_LOG_PAGE_BUF* page, unsigned int* length) = 0;
  virtual uint32_t NVMEDeleteLogPage(_NVME_VORN_LOG_PAGE_BUF* page) = 0;
  virtual uint32_t NVMEGetDriveInfo(const _NVME_VORN_BDF* bdf, _NVME_VORN_DEVICE_INVENTORY_DATA* inventory) = 0;
  virtual uint32_t NVMEGetDriveDeviceName(const _NVME_VORN_BDF* bdf, _NVME_VORN_DEVICE_NAME* name) = 0;
  virtual uint32_t NVMEEraseDrive(const _NVME_VORN_BDF* bdf, _NVME_VORN_ERASE_TYPE eraseType) = 0;
  virtual uint32_t NVMEShutdownDrive(const _NVME_VORN_BDF* bdf) = 0;
  virtual uint32_t NVMEUpdateFirmware(const _NVME_VORN_BDF* bdf, char* firmwarePath) = 0;
  // Virtual, because the exported functions destroy the object through a pointer to this class.
  // Declared last, it leaves the operations the first ten slots.
  virtual ~CDeviceLibrary() = default;
};
