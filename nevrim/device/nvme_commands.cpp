// The NVMe admin commands and the compound requests built on them.
#include <sys/types.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "common/byteorder.h"
#include "device/debug_log.h"
#include "device/nvme_interface.h"

namespace {

constexpr uint32_t kGeneralFailure = NEVRIM_STATUS_GENERAL_FAILURE;
constexpr uint32_t kNotSupported = NEVRIM_STATUS_NOT_SUPPORTED;
constexpr uint32_t kUnusableArgument = NEVRIM_STATUS_INVALID_ARGUMENT;
constexpr uint32_t kConventionalResetRequired = 0x10B;

constexpr uint8_t kOpGetLogPage = 0x02;
constexpr uint8_t kOpIdentify = 0x06;
constexpr uint8_t kOpFirmwareCommit = 0x10;
constexpr uint8_t kOpFirmwareDownload = 0x11;
constexpr uint8_t kOpFormatNvm = 0x80;

constexpr uint64_t kShortTimeoutUs = 2000000;
constexpr uint64_t kLongTimeoutUs = 60000000;
constexpr uint32_t kPieceDwords = 64;

constexpr uint32_t kLogErrorInformation = 1;
constexpr uint32_t kLogSmartHealth = 2;
constexpr uint32_t kLogFirmwareSlot = 3;
constexpr uint32_t kLogPageSize = 512;
constexpr uint32_t kErrorLogEntrySize = 64;
constexpr uint32_t kCommitReplaceActivateAtReset = 1;

// Identify controller data.
constexpr size_t kIdVid = 0, kIdSsvid = 2, kIdSerial = 4, kIdModel = 24, kIdFirmware = 64,
                 kIdOacs = 256, kIdFrmw = 260, kIdElpe = 262, kIdNn = 516, kIdFna = 524;
constexpr uint8_t kOacsFormat = 1 << 1, kOacsFirmware = 1 << 2;
constexpr uint8_t kFnaAllNamespaces = 1 << 0, kFnaEraseAllNamespaces = 1 << 1,
                  kFnaCryptoErase = 1 << 2;
// Identify namespace data.
constexpr size_t kNsSize = 0, kNsNlbaf = 25, kNsFlbas = 26, kNsMc = 27, kNsDpc = 28, kNsDps = 29,
                 kNsLbaf = 128;

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

}  // namespace

uint32_t CNVMeInterface::Nvme_Identify(nvme_handle* handle, int nsid, uint8_t* buffer) {
  usr_io io;
  io.SetOpcode(kOpIdentify);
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
    size = kErrorLogEntrySize * (uint32_t(id[kIdElpe]) + 1);
  } else if (logPageId == kLogSmartHealth || logPageId == kLogFirmwareSlot) {
    size = kLogPageSize;
  } else {
    NVME_DEBUG("Unable to Get Log Page. Log Page Identifier Invalid\n\n");
    return kNotSupported;
  }
  *length = size;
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

uint32_t CNVMeInterface::Nvme_FWDownload(nvme_handle* handle, const uint8_t* image, uint32_t size) {
  NVME_DEBUG("FW Download Started \n\n");
  const uint32_t dwords = size / 4;
  const uint32_t pieces = (dwords + kPieceDwords - 1) / kPieceDwords;
  usr_io io;
  for (uint32_t i = 0; i < pieces; ++i) {
    const uint32_t left = dwords - i * kPieceDwords;
    const uint32_t inPiece = left < kPieceDwords ? left : kPieceDwords;
    io.SetOpcode(kOpFirmwareDownload);
    io.SetCdw10(inPiece - 1);
    io.SetCdw11(kPieceDwords * i);
    io.SetDataLength(4 * inPiece);
    io.SetBuffer(image + size_t(4) * kPieceDwords * i);
    io.SetDirectionToHost(false);
    io.SetTimeoutMicroseconds(kLongTimeoutUs);
    NVME_DEBUG("Num DW      : %u\n\n", inPiece - 1);
    NVME_DEBUG("Offset      : %u\n\n", kPieceDwords * i);
    NVME_DEBUG("Data Length : %u\n\n", 4 * inPiece);
    const uint32_t rc = Nvme_AdminPassthru(handle, &io);
    if (rc != 0) {
      NVME_DEBUG("FW Download Failed.\n\n");
      return rc;
    }
  }
  NVME_DEBUG("FW Download Completed. \n\n");
  return 0;
}

uint32_t CNVMeInterface::ExecuteNVMeFWDownloadRequest(const char* path) {
  NVME_DEBUG("FW File Name : %s\n\n", path);
  std::unique_ptr<FILE, FileCloser> file(std::fopen(path, "rb"));
  if (!file) {
    NVME_DEBUG("FW File error\n\n");
    return kUnusableArgument;
  }
  off_t end = -1;
  if (fseeko(file.get(), 0, SEEK_END) == 0) end = ftello(file.get());
  if (end < 0 || fseeko(file.get(), 0, SEEK_SET) != 0 || uint64_t(end) > 0xFFFFFFFFull) {
    NVME_DEBUG("FW File error\n\n");
    return kUnusableArgument;
  }
  const uint32_t size = uint32_t(end);
  NVME_DEBUG("FW File size = %u\n\n", size);
  // An empty image would commit whatever the drive holds pending.
  if (size == 0 || size % 4 != 0) {
    NVME_DEBUG("FW Download Failed, %s.\n", size == 0 ? "empty file" : "size not a multiple of 4");
    return kUnusableArgument;
  }
  std::unique_ptr<uint8_t[]> image(new (std::nothrow) uint8_t[size]());
  if (!image) {
    NVME_DEBUG("FW Download Failed due to memory allocation failure.\n\n");
    return kUnusableArgument;
  }
  const size_t got = std::fread(image.get(), 1, size, file.get());
  if (got != size) {
    NVME_DEBUG("FW Download Failed. FW File Read Incomplete %s\n", path);
    NVME_DEBUG("Bytes Read From FW File : %u\n\n", unsigned(got));
    return kUnusableArgument;
  }
  const uint32_t rc = Nvme_FWDownload(m_handle, image.get(), size);
  if (rc != 0) NVME_DEBUG("FW Download Failed due to memory allocation failure.  %s\n", path);
  return rc;
}

uint32_t CNVMeInterface::Nvme_FWActivate(nvme_handle* handle, uint32_t slot, uint32_t action) {
  NVME_DEBUG("FW Activate started.\n\n");
  usr_io io;
  io.SetOpcode(kOpFirmwareCommit);
  io.SetCdw10((slot & 7) | ((action & 3) << 3));
  io.SetTimeoutMicroseconds(kShortTimeoutUs);
  NVME_DEBUG("Opcode                      : %u\n\n", unsigned(kOpFirmwareCommit));
  NVME_DEBUG("FW Slot No                  : %u\n\n", slot);
  NVME_DEBUG("FW Activation Action Code   : %u\n\n", action);
  const uint32_t rc = Nvme_AdminPassthru(handle, &io);
  NVME_DEBUG("FW Activate Complete. \n\n");
  return rc;
}

uint32_t CNVMeInterface::ExecuteNVMeActivateFWSlotRequest(uint32_t slot, uint32_t action) {
  return Nvme_FWActivate(m_handle, slot, action);
}

uint32_t CNVMeInterface::GetTargetFWSlotNo(const uint8_t* slotLog, uint32_t* slot) {
  std::vector<uint8_t> id(kIdentifySize, 0);
  const uint32_t rc = ExecuteNVMeIDRequest(1, id.data(), 0);
  if (rc != 0) {
    NVME_DEBUG("Unable to get target FW Slot No\n\n");
    return rc;
  }
  if (!(id[kIdOacs] & kOacsFirmware)) {
    NVME_DEBUG("Unable to get target FW Slot No. Firmware Download / Activate Not supported\n\n");
    return kNotSupported;
  }
  const uint32_t slots = (id[kIdFrmw] >> 1) & 7;
  const bool slot1ReadOnly = id[kIdFrmw] & 1;
  if (slots == 0) {
    NVME_DEBUG("Unable to get target FW Slot No. Firmware Download / Activate Not supported\n\n");
    return kNotSupported;
  }
  if (slots == 1 && slot1ReadOnly) {
    NVME_DEBUG("Unable to get target FW Slot No. There is only one read only FW Slot\n\n");
    return kNotSupported;
  }
  for (uint32_t n = 1; n <= slots; ++n) {
    bool empty = true;
    for (uint32_t i = 0; i < 8; ++i) empty = empty && slotLog[8 * n + i] == 0;
    if (empty) {
      *slot = n;
      return 0;
    }
  }
  // Every slot holds firmware: take the one after the active slot, wrapping
  // past the last (an active slot outside 1..N counts as the last).
  const uint32_t active = slotLog[0] & 7;
  if (active >= 1 && active < slots)
    *slot = active + 1;
  else
    *slot = slot1ReadOnly ? 2 : 1;
  return 0;
}

uint32_t CNVMeInterface::ExecuteVORNNVMeFWDownloadRequest(const char* path) {
  uint8_t* log = nullptr;
  uint32_t logLength = 0;
  uint32_t rc = ExecuteNVMeGetLogPageRequest(kLogFirmwareSlot, &log, &logLength);
  if (rc != 0) {
    NVME_DEBUG("Unable to get FW Slot Info\n\n");
    return rc;
  }
  std::unique_ptr<uint8_t[]> slotLog(log);
  uint32_t slot = 0;
  rc = GetTargetFWSlotNo(slotLog.get(), &slot);
  slotLog.reset();
  if (rc != 0) {
    NVME_DEBUG("Unable to get FW Slot No\n\n");
    return kGeneralFailure;
  }
  rc = ExecuteNVMeFWDownloadRequest(path);
  if (rc != 0) {
    NVME_DEBUG("Unable to Transfer the FW Image to device\n\n");
    return rc;
  }
  rc = ExecuteNVMeActivateFWSlotRequest(slot, kCommitReplaceActivateAtReset);
  if (rc == kConventionalResetRequired) {
    NVME_DEBUG("Firmware Application Requires Conventional Reset\n\n");
  } else if (rc != 0) {
    NVME_DEBUG("Unable to Activate Downloaded Image on Slot (%u)\n", slot);
  }
  return rc;
}

uint32_t CNVMeInterface::ExecuteNVMeFormatCmd(uint32_t nsid, uint32_t secureErase, uint32_t pil,
                                              uint32_t pi, uint32_t metadataSetting,
                                              uint32_t lbaFormat) {
  NVME_DEBUG("NSID :%d\n\n", int(nsid));
  NVME_DEBUG("Secure Erase Settings :%d\n\n", int(secureErase));
  NVME_DEBUG("ProtInfoLoc(PIL) :%d\n\n", int(pil));
  NVME_DEBUG("ProtInfoType(PI) :%d\n\n", int(pi));
  NVME_DEBUG("MetaDataSettings(MS) :%d\n\n", int(metadataSetting));
  NVME_DEBUG("ReqLBAFormat(LBA Num) :%d\n\n", int(lbaFormat));
  const uint32_t dword10 = (lbaFormat & 0xF) | ((metadataSetting & 1) << 4) | ((pi & 7) << 5) |
                           ((pil & 1) << 8) | ((secureErase & 7) << 9);
  usr_io io;
  io.SetOpcode(kOpFormatNvm);
  io.SetNamespaceId(nsid);
  io.SetCdw10(dword10);
  io.SetSelector(uint8_t(nsid & 0xFF));
  io.SetTimeoutMicroseconds(kLongTimeoutUs);
  NVME_DEBUG("Opcode      : %u\n\n", unsigned(kOpFormatNvm));
  NVME_DEBUG("Format Option : %x\n\n", dword10);
  const uint32_t rc = Nvme_AdminPassthru(m_handle, &io);
  NVME_DEBUG("Secure Erase\n\n");
  return rc;
}

uint32_t CNVMeInterface::ExecuteSecureErase(uint32_t secureErase) {
  std::vector<uint8_t> id(kIdentifySize, 0);
  uint32_t rc = ExecuteNVMeIDRequest(1, id.data(), 0);
  if (rc != 0) {
    NVME_DEBUG("NVMe Identify command failed\n\n");
    return rc;
  }
  if (!(id[kIdOacs] & kOacsFormat)) {
    NVME_DEBUG("Format NVMe command not supported\n\n");
    return kNotSupported;
  }
  const uint8_t fna = id[kIdFna];
  if (secureErase == 2 && !(fna & kFnaCryptoErase)) {
    NVME_DEBUG("NVMe Secure Erase criptographic Erase Not Supported\n\n");
    return kNotSupported;
  }
  const bool oneFormat = (fna & kFnaAllNamespaces) && (fna & kFnaEraseAllNamespaces);
  const uint32_t formats = oneFormat ? 1 : qel::GetLe32(&id[kIdNn]);
  std::vector<uint8_t> ns(kIdentifySize, 0);
  for (uint32_t n = 1; n <= formats; ++n) {
    rc = ExecuteNVMeIDRequest(0, ns.data(), n);
    if (rc != 0) {
      NVME_DEBUG("NVMe Identify command failed\n\n");
      return rc;
    }
    const uint32_t lbaf = ns[kNsFlbas] & 0xF;
    const uint8_t mc = ns[kNsMc], dpc = ns[kNsDpc], dps = ns[kNsDps];
    uint32_t mset = 1;
    if (qel::GetLe16(&ns[kNsLbaf + 4 * lbaf]) != 0) {
      mset = (ns[kNsFlbas] >> 4) & 1;
      if (mset == 0 && !(mc & 2)) {
        NVME_DEBUG("Format NVMe command validation failed. Incorrect Meta data setting Meta Data Thru Separate Buffer\n\n");
        return kNotSupported;
      }
    }
    if (mset == 1 && !(mc & 1)) {
      NVME_DEBUG("Format NVMe command validation failed. Incorrect Meta data setting Meta Data with EXT LBA\n\n");
      return kNotSupported;
    }
    const uint32_t pi = dps & 7;
    if (pi >= 1 && pi <= 3 && !(dpc & (1u << (pi - 1)))) {
      NVME_DEBUG("Format NVMe command validation failed. Type %u Protect Info Not Supported\n\n", pi);
      return kNotSupported;
    }
    const uint32_t pil = (dps >> 3) & 1;
    if (pi >= 1 && pi <= 3) {
      if (pil == 1 && !(dpc & 8)) {
        NVME_DEBUG("Format NVMe command validation failed. PIL at Meta data begining Not Supported\n\n");
        return kNotSupported;
      }
      if (pil == 0 && !(dpc & 16)) {
        NVME_DEBUG("Format NVMe command validation failed. PIL at Meta data end Not Supported\n\n");
        return kNotSupported;
      }
    }
    if (lbaf > ns[kNsNlbaf]) {
      NVME_DEBUG("Format NVMe command validation failed. current LBAF exceeds MAX LBAF Supported\n\n");
      return kNotSupported;
    }
    rc = ExecuteNVMeFormatCmd(n, secureErase, pil, pi, mset, lbaf);
    if (rc != 0) {
      NVME_DEBUG("NVMe Secure Erase command failed\n\n");
      return rc;
    }
  }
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
  for (uint32_t n = 1; n <= namespaces; ++n) {
    rc = ExecuteNVMeIDRequest(0, ns.data(), n);
    if (rc != 0) {
      NVME_DEBUG("NVMe Identify command failed\n\n");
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
  discovery.versionMinorTertiary = qel::GetLe16(&regs[8]);
  discovery.versionMajor = qel::GetLe16(&regs[10]);
  return 0;
}
