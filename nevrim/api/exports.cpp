// The ten exported functions: each makes a library object, runs one
// operation through it and destroys it. No exception leaves the library.
#include "library/nvme_library.h"

namespace {

// Op is called once with the new object, and its status is computed before the unique_ptr destroys
// that object. Nothing kept in the library object therefore lasts from one exported call to the
// next.
template <typename Op>
uint32_t RunOperation(Op op) {
  // The callers use a C interface, which an exception must not cross. The try covers making the
  // object as well as the operation, and both failures give the same status.
  try {
    std::unique_ptr<CDeviceLibrary> library = CreateDeviceLibrary();
    if (!library) return NEVRIM_STATUS_GENERAL_FAILURE;
    return op(*library);
  } catch (...) {
    return NEVRIM_STATUS_GENERAL_FAILURE;
  }
}

}  // namespace

// C linkage keeps the names unmangled for lookup by name, and the attribute exports them even in a
// build that hides symbols by default.
#define NEVRIM_EXPORT extern "C" __attribute__((visibility("default")))

NEVRIM_EXPORT uint32_t NVMEDiscoverDrives(unsigned int* count,
                                          _NVME_VORN_DEVICE_DISCOVERY_DATA*** drives) {
  // Capturing by reference is enough, since RunOperation calls the lambda before it returns.
  return RunOperation([&](CDeviceLibrary& l) { return l.NVMEDiscoverDrives(count, drives); });
}

NEVRIM_EXPORT uint32_t NVMEDeleteDrives(unsigned int count,
                                        _NVME_VORN_DEVICE_DISCOVERY_DATA*** drives) {
  // This is a different object from the one that listed the drives, so the release has to work
  // from the arguments alone.
  return RunOperation([&](CDeviceLibrary& l) { return l.NVMEDeleteDrives(count, drives); });
}

NEVRIM_EXPORT uint32_t NVMEGetDriverInfo(const _NVME_VORN_BDF* bdf, _NVME_VORN_DRIVERINFO* info) {
  // Pointers are passed on as given; this layer makes no null check.
  return RunOperation([&](CDeviceLibrary& l) { return l.NVMEGetDriverInfo(bdf, info); });
}

NEVRIM_EXPORT uint32_t NVMEGetLogPage(const _NVME_VORN_BDF* bdf, unsigned short logPageId,
                                      _NVME_VORN_LOG_PAGE_BUF* page, unsigned int* length) {
  return RunOperation([&](CDeviceLibrary& l) { return l.NVMEGetLogPage(bdf, logPageId, page, length); });
}

NEVRIM_EXPORT uint32_t NVMEDeleteLogPage(_NVME_VORN_LOG_PAGE_BUF* page) {
  return RunOperation([&](CDeviceLibrary& l) { return l.NVMEDeleteLogPage(page); });
}

NEVRIM_EXPORT uint32_t NVMEGetDriveInfo(const _NVME_VORN_BDF* bdf,
                                        _NVME_VORN_DEVICE_INVENTORY_DATA* inventory) {
  return RunOperation([&](CDeviceLibrary& l) { return l.NVMEGetDriveInfo(bdf, inventory); });
}

NEVRIM_EXPORT uint32_t NVMEGetDriveDeviceName(const _NVME_VORN_BDF* bdf,
                                              _NVME_VORN_DEVICE_NAME* name) {
  return RunOperation([&](CDeviceLibrary& l) { return l.NVMEGetDriveDeviceName(bdf, name); });
}

NEVRIM_EXPORT uint32_t NVMEEraseDrive(const _NVME_VORN_BDF* bdf, _NVME_VORN_ERASE_TYPE eraseType) {
  return RunOperation([&](CDeviceLibrary& l) { return l.NVMEEraseDrive(bdf, eraseType); });
}

NEVRIM_EXPORT uint32_t NVMEShutdownDrive(const _NVME_VORN_BDF* bdf) {
  return RunOperation([&](CDeviceLibrary& l) { return l.NVMEShutdownDrive(bdf); });
}

NEVRIM_EXPORT uint32_t NVMEUpdateFirmware(const _NVME_VORN_BDF* bdf, char* firmwarePath) {
  return RunOperation([&](CDeviceLibrary& l) { return l.NVMEUpdateFirmware(bdf, firmwarePath); });
}
