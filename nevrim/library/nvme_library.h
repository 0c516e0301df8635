// CNVMeLibrary: carries out the ten exported operations. Every operation
// builds its own OS abstraction and drive interface and keeps nothing.
#pragma once

#include <memory>

#include "api/device_library.h"

class CNVMeLibrary : public CDeviceLibrary {
 public:
  uint32_t NVMEDiscoverDrives(unsigned int* count, _NVME_VORN_DEVICE_DISCOVERY_DATA*** drives) override;
  uint32_t NVMEDeleteDrives(unsigned int count, _NVME_VORN_DEVICE_DISCOVERY_DATA*** drives) override;
  uint32_t NVMEGetDriverInfo(const _NVME_VORN_BDF* bdf, _NVME_VORN_DRIVERINFO* info) override;
  uint32_t NVMEGetLogPage(const _NVME_VORN_BDF* bdf, unsigned short logPageId,
                          _NVME_VORN_LOG_PAGE_BUF* page, unsigned int* length) override;
  uint32_t NVMEDeleteLogPage(_NVME_VORN_LOG_PAGE_BUF* page) override;
  uint32_t NVMEGetDriveInfo(const _NVME_VORN_BDF* bdf, _NVME_VORN_DEVICE_INVENTORY_DATA* inventory) override;
  uint32_t NVMEGetDriveDeviceName(const _NVME_VORN_BDF* bdf, _NVME_VORN_DEVICE_NAME* name) override;
  uint32_t NVMEEraseDrive(const _NVME_VORN_BDF* bdf, _NVME_VORN_ERASE_TYPE eraseType) override;
  uint32_t NVMEShutdownDrive(const _NVME_VORN_BDF* bdf) override;
  uint32_t NVMEUpdateFirmware(const _NVME_VORN_BDF* bdf, char* firmwarePath) override;
};

// The factory the exported functions use; null when memory runs out.
std::unique_ptr<CDeviceLibrary> CreateDeviceLibrary();
