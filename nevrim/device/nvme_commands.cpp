// Identify, log pages, and the inventory and discovery data built on them.
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "common/byteorder.h"
#include "device/debug_log.h"
#include "device/nvme_admin.h"
#include "device/nvme_interface.h"

using namespace nvme_admin;

namespace {
// Builds the Identify and Get Log Page commands and derives the inventory and discovery records
// from the data they return. ExecuteNVMeIDRequest and ExecuteNVMeGetLogPageRequest use the adapter
// open in m_handle; without one, Nvme_Ioctl answers with a general failure. Both record builders
// zero their output, read the controller data first and stop at the first error, so a failed call
// can leave a record partly filled.
constexpr uint32_t kLogPageSize = 512;
constexpr uint32_t kErrorLogEntrySize = 64;
}  // namespace

uint32_t CNVMeInterface::Nvme_Identify(nvme_handle* handle, int nsid, uint8_t* buffer) {
  usr_io io;
  io.SetOpcode(kOpIdentify);
  // A negative nsid asks for the controller: CDW10 becomes 1 and the namespace 0. Any other value
  // asks for that namespace with CDW10 0. The buffer must hold 4096 bytes in both cases.
  io.SetNamespaceId(nsid < 0 ? 0 : uint32_t(nsid));
  io.SetCdw10(nsid < 0 ? 1 : 0);
  io.SetSelector(0xFF);
  io.SetDirectionToHost(true);
  io.SetDataLength(kIdentifySize);
  io.SetTimeoutMicroseconds(kShortTimeoutUs);
  io.SetBuffer(buffer);
  return Nvme_AdminPassthru(handle, &io);
}

uint32_t CNVMeInterface::ExecuteNVMeIDRequest(int kind, uint8_t* buffer, uint32_t nsid) {
  const uint32_t rc = Nvme_Identify(m_handle, kind == 1 ? -1 : int(nsid), buffer);
  if (rc != 0) NVME_DEBUG("Failed to get controller info\n\n");
  return rc;
}

uint32_t CNVMeInterface::Nvme_GetLogPage(nvme_handle* handle, uint32_t logPageId, uint32_t length,
                                         uint8_t* buffer) {
  // The dword count is zero-based: 512 bytes give 127, so page 3 makes CDW10 0x007F0003. The
  // 12-bit mask still holds the largest error log, 256 entries or 16384 bytes, which gives 4095.
  const uint32_t numd = ((length / 4) - 1) & 0xFFF;
  usr_io io;
  io.SetOpcode(kOpGetLogPage);
  io.SetCdw10((logPageId & 0xFFFF) | (numd << 16));
  io.SetDirectionToHost(true);
  io.SetDataLength(length);
  io.SetTimeoutMicroseconds(kShortTimeoutUs);
  io.SetBuffer(buffer);
  NVME_DEBUG("Opcode      : %u\n\n", unsigned(kOpGetLogPage));
  NVME_DEBUG("Log Page ID : %u\n\n", logPageId);
  NVME_DEBUG("NumDW       : %u\n\n", numd);
  NVME_DEBUG("Data Length : %u\n\n", length);
  return Nvme_AdminPassthru(handle, &io);
}

uint32_t CNVMeInterface::ExecuteNVMeGetLogPageRequest(uint32_t logPageId, uint8_t** data,
                                                      uint32_t* length) {
  uint32_t size = 0;
  if (logPageId == kLogErrorInformation) {
    std::vector<uint8_t> id(kIdentifySize, 0);
    const uint32_t rc = ExecuteNVMeIDRequest(1, id.data(), 0);
    if (rc != 0) {
      NVME_DEBUG("Unable to Get Error Log Entries Count. Identify Device Request Failed\n\n");
      return rc;
    }
    // ELPE is zero-based, hence the 1 added: a value of 63 means 64 entries, or 4096 bytes.
    size = kErrorLogEntrySize * (uint32_t(id[kIdElpe]) + 1);
  } else if (logPageId == kLogSmartHealth || logPageId == kLogFirmwareSlot) {
    size = kLogPageSize;
  } else {
    NVME_DEBUG("Unable to Get Log Page. Log Page Identifier Invalid\n\n");
    return kNotSupported;
  }
  *length = size;
  // The unique_ptr frees the page on the error path; only success hands it over through *data, and
  // the caller must then release it with delete[]. *length is set even when the read fails.
  std::unique_ptr<uint8_t[]> page(new (std::nothrow) uint8_t[size]());
  if (!page) {
    NVME_DEBUG("Unable to Get Log Page. Memory Allocation Failed\n\n");
    return kNotSupported;
  }
  const uint32_t rc = Nvme_GetLogPage(m_handle, logPageId, size, page.get());
  if (rc != 0) {
    NVME_DEBUG("Execution of NVMe Get Log Page Command failed\n\n");
    return rc;
  }
  *data = page.release();
  return 0;
}

uint32_t CNVMeInterface::ExecuteGetDriveInfo(_NVME_VORN_DEVICE_INVENTORY_DATA& inventory) {
  std::memset(&inventory, 0, sizeof inventory);
  std::vector<uint8_t> id(kIdentifySize, 0);
  uint32_t rc = ExecuteNVMeIDRequest(1, id.data(), 0);
  if (rc != 0) {
    NVME_DEBUG("Unable to execute ID command for controller data\n\n");
    return rc;
  }
  std::memcpy(inventory.firmwareRevision, &id[kIdFirmware], sizeof inventory.firmwareRevision);
  const uint32_t namespaces = qel::GetLe32(&id[kIdNn]);
  std::vector<uint8_t> ns(kIdentifySize, 0);
  uint64_t capacity = 0;
  // Namespace ids start at 1. The sizes are added as the drive reports them, in logical blocks,
  // not bytes.
  for (uint32_t n = 1; n <= namespaces; ++n) {
    rc = ExecuteNVMeIDRequest(0, ns.data(), n);
    if (rc != 0) {
      NVME_DEBUG("NVMe Identify command failed\n\n");
      // Keeps the sum of the namespaces read so far.
      inventory.capacity = capacity;
      return rc;
    }
    capacity += qel::GetLe64(&ns[kNsSize]);
  }
  inventory.capacity = capacity;
  return 0;
}

uint32_t CNVMeInterface::ExecuteGetDevDiscoveryData(_NVME_VORN_DEVICE_DISCOVERY_DATA& discovery) {
  std::memset(&discovery, 0, sizeof discovery);
  std::vector<uint8_t> id(kIdentifySize, 0);
  uint32_t rc = ExecuteNVMeIDRequest(1, id.data(), 0);
  if (rc != 0) {
    NVME_DEBUG("Unable to execute ID command for controller data\n\n");
    return rc;
  }
  discovery.vendorId = qel::GetLe16(&id[kIdVid]);
  discovery.subsystemVendorId = qel::GetLe16(&id[kIdSsvid]);
  std::memcpy(discovery.modelNumber, &id[kIdModel], sizeof discovery.modelNumber);
  std::memcpy(discovery.serialNumber, &id[kIdSerial], sizeof discovery.serialNumber);
  std::vector<uint8_t> regs(kRegisterDumpSize, 0);
  int length = 0;
  rc = ReadNVMeDeviceRegs(regs.data(), &length);
  if (rc != 0) {
    NVME_DEBUG("Unable to execute ID command for controller data\n\n");
    return rc;
  }
  // The version register sits at offset 8, little-endian: for NVMe 1.2 the bytes 00 02 01 00 give
  // 0x0200 here and 1 for the major number.
  discovery.versionMinorTertiary = qel::GetLe16(&regs[8]);
  discovery.versionMajor = qel::GetLe16(&regs[10]);
  return 0;
}
