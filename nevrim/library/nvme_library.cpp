/*
 * Carries out drive operations by turning a bus/device/function into an adapter name, opening a
 * handle on that name and sending one command record. DriveFrame bundles these steps for a single
 * drive: Open must succeed before a command is sent, and the destructor closes the handle on every
 * return. Discovery takes the same steps in a loop with one interface shared by all drives, and
 * gathers its records in a DiscoveryArray that frees them unless they are released to the caller.
 * PCI details missing from a command's answer come from the OS abstraction under the same adapter
 * name.
 */
#include "library/nvme_library.h"

#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <vector>

#include "api/records.h"
#include "device/debug_log.h"
#include "device/nvme_interface.h"
#include "library/form_factor.h"
#include "osal/pci_text.h"
#include "osal/vmware_osal.h"

namespace {

constexpr uint32_t kGeneralFailure = NEVRIM_STATUS_GENERAL_FAILURE;
constexpr uint32_t kAllocationFailed = NEVRIM_STATUS_ERASE_OR_ALLOC_FAILED;
constexpr uint32_t kEraseRefused = NEVRIM_STATUS_ERASE_OR_ALLOC_FAILED;
constexpr size_t kMaxFirmwarePath = 1024;

// Several operations below also return this when the handle could not be opened, so it does not
// prove that a pointer was null.
uint32_t BadArgument() { return GetVornErrorCode(NEVRIM_STATUS_NOT_SUPPORTED, 1); }

// The interface and OS abstraction of one drive operation, and the drive's
// adapter name.
struct DriveFrame {
  CNVMeInterface nvme;
  CVMwareOSAL osal;
  char name[kDeviceNameSize] = {};

  // Looks the adapter up and opens its handle; 0 or the handle's failure.
  uint32_t Open(const _NVME_VORN_BDF* bdf) {
    osal.GetDeviceName(bdf, name);
    nvme.InitDevNames();
    return nvme.InitHandle(name);
  }
  // This runs after a failed Open too, and a second time after NVMEGetDriveInfo has closed the
  // handle itself, so DeInit has to accept both.
  ~DriveFrame() { nvme.DeInit(); }
};

// The record starts zeroed so that a field an operation does not set reaches the drive interface
// as 0 and not as leftover stack bytes.
_OSV_NVME_COMMAND_SMART_VEC NewCommand(uint32_t id) {
  _OSV_NVME_COMMAND_SMART_VEC cmd;
  std::memset(&cmd, 0, sizeof cmd);
  cmd.commandId = id;
  return cmd;
}

struct RecordDeleter {
  void operator()(_NVME_VORN_DEVICE_DISCOVERY_DATA* r) const { DeleteDiscoveryRecord(r); }
};
using RecordPtr = std::unique_ptr<_NVME_VORN_DEVICE_DISCOVERY_DATA, RecordDeleter>;

// The array of a discovery and the records stored in it, released unless
// handed to the host.
class DiscoveryArray {
 public:
  // The array has a slot for every drive found, which bounds the number of Store calls; Store does
  // no range check and needs ok() to be true.
  explicit DiscoveryArray(uint32_t count) : array_(NewDiscoveryArray(count)) {}
  DiscoveryArray(const DiscoveryArray&) = delete;
  DiscoveryArray& operator=(const DiscoveryArray&) = delete;
  ~DiscoveryArray() {
    if (!array_) return;
    for (uint32_t i = 0; i < stored_; ++i) DeleteDiscoveryRecord(array_[i]);
    DeleteDiscoveryArray(array_);
  }
  bool ok() const { return array_ != nullptr; }
  void Store(RecordPtr record) { array_[stored_++] = record.release(); }
  _NVME_VORN_DEVICE_DISCOVERY_DATA** Release() {
    auto* out = array_;
    // A null array_ makes the destructor do nothing: the caller now owns both the array and its
    // records.
    array_ = nullptr;
    return out;
  }

 private:
  _NVME_VORN_DEVICE_DISCOVERY_DATA** array_;
  uint32_t stored_ = 0;
};

// Fills the discovery record of the open drive `name`. `dropped` is set when
// its PCI information raised an error: the drive is then left out.
uint32_t FillDiscoveryRecord(CVMwareOSAL& osal, CNVMeInterface& nvme, const char* name,
                             const _NVME_VORN_BDF& bdf, _NVME_VORN_DEVICE_DISCOVERY_DATA& rec,
                             bool& dropped) {
  dropped = false;
  _OSV_NVME_COMMAND_SMART_VEC cmd = NewCommand(kCmdDiscoveryData);
  const uint32_t rc = nvme.ExecuteCommand(cmd);
  if (rc != 0) return rc;
  rec.bus = bdf.bus;
  rec.device = bdf.device;
  rec.function = bdf.function;
  rec.subsystemVendorId = cmd.discovery.subsystemVendorId;
  rec.vendorId = cmd.discovery.vendorId;
  rec.versionMinorTertiary = cmd.discovery.versionMinorTertiary;
  rec.versionMajor = cmd.discovery.versionMajor;
  std::memcpy(rec.modelNumber, cmd.discovery.modelNumber, sizeof rec.modelNumber);
  std::memcpy(rec.serialNumber, cmd.discovery.serialNumber, sizeof rec.serialNumber);
  rec.alwaysOne = 1;
  try {
    if (osal.getPCIeCapabilityBuffer(name) == 0) {
      uint32_t devCap = 0;
      osal.getPCIeCapPCIexpDevCap(name, &devCap);
      rec.pcieDeviceCapabilities = devCap;
    }
    char deviceId[5] = {}, subDeviceId[5] = {};
    osal.GetDeviceID(name, deviceId, subDeviceId);
    rec.subsystemDeviceId = uint16_t(osal.hex2int(subDeviceId));
    rec.deviceId = uint16_t(osal.hex2int(deviceId));
  } catch (const std::exception&) {
    // The record is only partly filled here, so the caller must look at dropped even though the
    // status is 0.
    dropped = true;
  }
  return 0;
}

}  // namespace

std::unique_ptr<CDeviceLibrary> CreateDeviceLibrary() {
  return std::unique_ptr<CDeviceLibrary>(new (std::nothrow) CNVMeLibrary());
}

uint32_t CNVMeLibrary::NVMEDiscoverDrives(unsigned int* count,
                                          _NVME_VORN_DEVICE_DISCOVERY_DATA*** drives) {
  if (!count || !drives) return BadArgument();
  CVMwareOSAL osal;
  CNVMeInterface nvme;
  NVME_DEBUG("NVMEDiscoverDrives Started.\n");
  std::vector<_NVME_VORN_BDF> bdfs;
  osal.GetAllConnectedNVMeDevices(bdfs);
  *count = 0;
  // Drives that could not be listed must not read as "no drives".
  if (osal.ListingFailed()) {
    *drives = nullptr;
    return kGeneralFailure;
  }
  if (bdfs.empty()) return 0;
  DiscoveryArray array(uint32_t(bdfs.size()));
  if (!array.ok()) {
    *drives = nullptr;
    return kAllocationFailed;
  }
  uint32_t reported = uint32_t(bdfs.size());
  uint32_t failure = 0;
  try {
    for (const _NVME_VORN_BDF& bdf : bdfs) {
      // rec owns the record until Store takes it, so a break, a continue or an exception below
      // frees it.
      RecordPtr rec(NewDiscoveryRecord());
      if (!rec) {
        failure = kAllocationFailed;
        break;
      }
      char name[kDeviceNameSize] = {};
      osal.GetDeviceName(&bdf, name);
      nvme.InitDevNames();
      const uint32_t rc = nvme.InitHandle(name);
      if (rc != 0) {
        failure = rc;
        break;
      }
      bool dropped = false;
      // Status 0 is the state NVMEShutdownDrive requests; a drive in that state is sent no
      // discovery command.
      const bool shutDown = nvme.GetNvmeDeviceSts(name) == 0;
      const uint32_t filled = shutDown ? 0 : FillDiscoveryRecord(osal, nvme, name, bdf, *rec, dropped);
      // The handle is closed before the result is looked at, so that failed, skipped and stored
      // drives alike leave nvme ready for the next InitHandle.
      nvme.DeInit();
      if (filled != 0) {
        failure = filled;
        break;
      }
      if (shutDown || dropped) {  // not listed
        // This keeps the count equal to the records stored: of 3 drives found with 1 shut down,
        // reported ends at 2 and slots 0 and 1 are filled.
        --reported;
        continue;
      }
      array.Store(std::move(rec));
    }
  } catch (...) {
    nvme.DeInit();
    failure = kGeneralFailure;
  }
  // One failed drive discards the whole result: the destructor of array frees the records already
  // stored, and the count stays 0.
  if (failure != 0) {
    *drives = nullptr;
    return failure;
  }
  *drives = array.Release();
  *count = reported;
  return 0;
}

uint32_t CNVMeLibrary::NVMEDeleteDrives(unsigned int count,
                                        _NVME_VORN_DEVICE_DISCOVERY_DATA*** drives) {
  // A null list counts as already released, so a repeated call returns success and frees nothing
  // twice.
  if (!drives || !*drives) return 0;
  _NVME_VORN_DEVICE_DISCOVERY_DATA** array = *drives;
  for (unsigned int i = 0; i < count; ++i) {
    DeleteDiscoveryRecord(array[i]);
    array[i] = nullptr;
  }
  DeleteDiscoveryArray(array);
  *drives = nullptr;
  return 0;
}

uint32_t CNVMeLibrary::NVMEGetDriverInfo(const _NVME_VORN_BDF* bdf, _NVME_VORN_DRIVERINFO* info) {
  if (!bdf || !info) return BadArgument();
  CVMwareOSAL osal;
  char name[kDeviceNameSize] = {};
  osal.GetDeviceName(bdf, name);
  // Whatever the driver lookup failed with is folded into the bad argument status.
  return osal.GetDriverInfo(name, info) == 0 ? 0 : BadArgument();
}

uint32_t CNVMeLibrary::NVMEGetLogPage(const _NVME_VORN_BDF* bdf, unsigned short logPageId,
                                      _NVME_VORN_LOG_PAGE_BUF* page, unsigned int* length) {
  if (!bdf || !page || !length) return BadArgument();
  DriveFrame f;
  if (f.Open(bdf) != 0) {
    NVME_DEBUG("NVMeDeviceInterface  Handle Initialization FAILED\n");
    return BadArgument();
  }
  _OSV_NVME_COMMAND_SMART_VEC cmd = NewCommand(kCmdGetLogPage);
  cmd.logPageId = logPageId;
  const uint32_t rc = f.nvme.ExecuteCommand(cmd);
  // On failure the caller gets null and length 0 in place of its old values, so passing the page
  // to NVMEDeleteLogPage does nothing.
  page->data = rc == 0 ? cmd.logPageData : nullptr;
  *length = rc == 0 ? cmd.logPageLength : 0;
  return rc;
}

uint32_t CNVMeLibrary::NVMEDeleteLogPage(_NVME_VORN_LOG_PAGE_BUF* page) {
  if (!page || !page->data) return 0;
  DeleteLogPageData(page->data);
  page->data = nullptr;
  return 0;
}

uint32_t CNVMeLibrary::NVMEGetDriveInfo(const _NVME_VORN_BDF* bdf,
                                        _NVME_VORN_DEVICE_INVENTORY_DATA* inventory) {
  if (!bdf || !inventory) return BadArgument();
  DriveFrame f;
  if (f.Open(bdf) != 0) {
    NVME_DEBUG("NVMeDeviceInterface Initialization FAILED\n");
    return BadArgument();
  }
  _OSV_NVME_COMMAND_SMART_VEC cmd = NewCommand(kCmdDriveInfo);
  uint32_t rc = f.nvme.ExecuteCommand(cmd);
  f.nvme.DeInit();
  if (rc != 0) return rc;
  std::memcpy(inventory->firmwareRevision, cmd.inventory.firmwareRevision,
              sizeof inventory->firmwareRevision);
  inventory->capacity = cmd.inventory.capacity;
  // This status becomes the return value, so a nonzero result can come with the firmware revision
  // and capacity already filled in. The form factor is still looked up afterwards, and a failure
  // there does not change the status.
  rc = f.osal.getPCIeCapabilityBuffer(f.name);
  if (rc == 0) {
    uint8_t speed = 0, width = 0, current = 0, negotiated = 0;
    f.osal.getPCIeCapSupportedLinkSpeed(f.name, &speed);
    f.osal.getPCIeCapMaxLinkWidth(f.name, &width);
    f.osal.getPCIeCapCurrentLinkSpeed(f.name, &current);
    f.osal.getPCIeCapNegotiatedLinkWidth(f.name, &negotiated);
    inventory->supportedLinkSpeed = speed;
    inventory->maxLinkWidth = width;
    inventory->currentLinkSpeed = current;
    inventory->negotiatedLinkWidth = negotiated;
  }
  char deviceId[5] = {}, subDeviceId[5] = {};
  if (f.osal.GetDeviceID(f.name, deviceId, subDeviceId) == 0) {
    const unsigned short subsystem = uint16_t(f.osal.hex2int(subDeviceId));
    _NVME_VORN_DRIVE_FORM_FACTOR formFactor = 0;
    if (MapSubDevIdToFormFactor(subsystem, formFactor) == 0) inventory->formFactor = formFactor;
  }
  return rc;
}

uint32_t CNVMeLibrary::NVMEGetDriveDeviceName(const _NVME_VORN_BDF* bdf,
                                              _NVME_VORN_DEVICE_NAME* name) {
  if (!bdf || !name) return BadArgument();
  CVMwareOSAL osal;
  char found[kDeviceNameSize] = {};
  const uint32_t rc = osal.GetDeviceName(bdf, found);
  std::memcpy(name->name, found, sizeof name->name);
  return rc;
}

uint32_t CNVMeLibrary::NVMEEraseDrive(const _NVME_VORN_BDF* bdf, _NVME_VORN_ERASE_TYPE eraseType) {
  if (!bdf) return BadArgument();
  // The type is checked before the drive is opened; the conversion below would take an unknown
  // type for a user data erase.
  if (eraseType != NVME_VORN_ERASE_CRYPTOGRAPHIC && eraseType != NVME_VORN_ERASE_USER_DATA)
    return kEraseRefused;
  DriveFrame f;
  if (f.Open(bdf) != 0) return kEraseRefused;
  _OSV_NVME_COMMAND_SMART_VEC cmd = NewCommand(kCmdSecureErase);
  // These are the secure erase settings of the NVMe Format command: 2 erases by destroying the
  // encryption key, 1 erases the user data.
  cmd.secureEraseSetting = eraseType == NVME_VORN_ERASE_CRYPTOGRAPHIC ? 2 : 1;
  return f.nvme.ExecuteCommand(cmd);
}

uint32_t CNVMeLibrary::NVMEShutdownDrive(const _NVME_VORN_BDF* bdf) {
  if (!bdf) return BadArgument();
  DriveFrame f;
  if (f.Open(bdf) != 0) {
    NVME_DEBUG("NVMeDeviceInterface Handle Initialization FAILED\n");
    return BadArgument();
  }
  _OSV_NVME_COMMAND_SMART_VEC cmd = NewCommand(kCmdChangeDeviceStatus);
  cmd.requestedState = 0;
  return f.nvme.ExecuteCommand(cmd);
}

uint32_t CNVMeLibrary::NVMEUpdateFirmware(const _NVME_VORN_BDF* bdf, char* firmwarePath) {
  DriveFrame f;
  // The length is measured with a bound, so an unterminated path is not read past 1024 bytes. The
  // longest accepted path has 1023 characters; a longer one shares the message and status of a
  // null pointer.
  if (!firmwarePath || !bdf || strnlen(firmwarePath, kMaxFirmwarePath) >= kMaxFirmwarePath) {
    NVME_DEBUG("NULL pointer has been passed\n");
    return BadArgument();
  }
  if (f.Open(bdf) != 0) {
    NVME_DEBUG("NVMeDeviceInterface  Handle Initialization FAILED\n");
    return BadArgument();
  }
  _OSV_NVME_COMMAND_SMART_VEC cmd = NewCommand(kCmdFirmwareUpdate);
  // The added 1 takes the terminator along, so the largest copy is 1023 + 1 = 1024 bytes.
  std::memcpy(cmd.firmwarePath, firmwarePath, strnlen(firmwarePath, kMaxFirmwarePath) + 1);
  return f.nvme.ExecuteCommand(cmd);
}
