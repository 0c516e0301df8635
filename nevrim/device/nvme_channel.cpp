// The management channel: adapter list, device table, handles and the one
// driver request every drive operation rests on.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/byteorder.h"
#include "device/debug_log.h"
#include "device/nvme_interface.h"
#include "vmkmgmt.h"

namespace {

// Talks to the NVMe driver through the hypervisor's management library. InitDevNames fetches the
// adapter list into the global adapterList and copies the names into m_devNames; InitHandle
// accepts only a name from that table, so the list must be loaded first. The adapter it opens
// stays in m_handle until DeInit or the next InitHandle that finds its name. Driver requests go
// through Nvme_Ioctl, which folds the call result, the NVMe completion status and the driver
// status into one code, 0 for success.
constexpr uint32_t kStatusErrorMask = 0xFFE;  // status code and status code type
constexpr uint32_t kGeneralFailure = NEVRIM_STATUS_GENERAL_FAILURE;

// (SCT << 8) | SC of a completion status field.
uint32_t NvmeStatusOf(uint16_t field) {
  // Bit 0 of the field is no part of the status, so the code starts at bit 1. A field of 0x0216
  // gives SC 0x0B and SCT 1, returned as 0x10B.
  const uint32_t sc = (field >> 1) & 0xFF;
  const uint32_t sct = (field >> 9) & 0x7;
  return (sct << 8) | sc;
}

}  // namespace

CNVMeInterface::CNVMeInterface() { std::memset(m_devNames, 0, sizeof m_devNames); }

// Every user calls DeInit; the destructor does not close the handle.
CNVMeInterface::~CNVMeInterface() = default;

int CNVMeInterface::Nvme_GetAdapterList(nvme_adapter_list* list) {
  vmk_MgmtUserHandle handle = 0;
  int rc = vmk_MgmtUserInit(&globalSignature, 0, &handle);
  if (rc != 0) {
    NVME_DEBUG("vmk_MgmtUserInit() Failed. Return Code : %d\n", rc);
    return rc;
  }
  rc = vmk_MgmtUserCallbackInvokeInt(handle, 0, kCallbackAdapterList, 2, list->bytes,
                                     list->bytes + 4);
  if (rc != 0) NVME_DEBUG("vmk_MgmtUserCallbackInvoke() Failed. Return Code : %d\n", rc);
  // Reached after a failed callback too, so the attachment is released either way while rc still
  // reports the callback.
  vmk_MgmtUserDestroy(handle);
  return rc;
}

uint32_t CNVMeInterface::InitDevNames() {
  NVME_DEBUG("Device Name Initialization started.\n\n");
  // On failure the old names and count stay in place, since both are only replaced further down.
  if (Nvme_GetAdapterList(&adapterList) != 0) {
    NVME_DEBUG("Failed to initialize NVMe.\n");
    return kDeviceListFailed;
  }
  std::memset(m_devNames, 0, sizeof m_devNames);
  const uint32_t count = AdapterCount(adapterList);
  uint32_t taken = 0;
  for (uint32_t i = 0; i < count && taken < kMaxDevices; ++i, ++taken) {
    const AdapterEntry entry = GetAdapterEntry(adapterList, i);
    // The table was zeroed above and at most 9 characters are copied, so each 10-byte entry keeps
    // its terminator.
    std::strncpy(m_devNames[taken], entry.name.c_str(), kDeviceNameSize - 1);
  }
  m_deviceCount = int32_t(taken);
  NVME_DEBUG("Device Names Initialization successful. Detected Device Count: %d \n\n", m_deviceCount);
  return 0;
}

uint32_t CNVMeInterface::ExportDeviceList(std::vector<char*>& names, int* count) {
  for (int32_t i = 0; i < m_deviceCount; ++i) {
    const size_t len = std::strlen(m_devNames[i]);
    // Each copy comes from new[] and passes to the caller, who must release it with delete[].
    char* copy = new char[len + 1];
    std::memcpy(copy, m_devNames[i], len + 1);
    names.push_back(copy);
  }
  *count = m_deviceCount;
  return 0;
}

uint32_t CNVMeInterface::GetNvmeDeviceSts(const char* name) {
  if (!name) {
    NVME_DEBUG("Device Name is Empty or Null\n");
    return kGeneralFailure;
  }
  const uint32_t count = AdapterCount(adapterList);
  for (uint32_t i = 0; i < count; ++i) {
    const AdapterEntry entry = GetAdapterEntry(adapterList, i);
    // The state is the one recorded when adapterList was last filled; the driver is not asked
    // again.
    if (entry.name == name) return entry.state;
  }
  NVME_DEBUG("Device Name is not in the List\n");
  return kGeneralFailure;
}

uint32_t CNVMeInterface::InitHandle(const char* name) {
  NVME_DEBUG("Initializing Device Handle Started. \n\n");
  // Exact names only; an empty name matches no adapter, not an empty slot.
  bool found = false;
  for (uint32_t i = 0; name && *name && i < kMaxDevices && !found; ++i)
    found = std::strcmp(m_devNames[i], name) == 0;
  if (!found) {
    NVME_DEBUG("Failed to initialize NVMe.\n\n");
    return NEVRIM_STATUS_NO_SUCH_ADAPTER;
  }
  // The old handle is closed only once the new name is known, so an unknown name leaves the
  // current adapter open. If the open below fails, m_handle is null.
  DeInit();
  m_handle = Nvme_Open(&adapterList, name);
  if (!m_handle) {
    NVME_DEBUG("Error!. Unable to get device handle.\n\n");
    return kGeneralFailure;
  }
  return 0;
}

nvme_handle* CNVMeInterface::Nvme_Open(const nvme_adapter_list* list, const char* name) {
  if (!name) {
    NVME_DEBUG("Device Name is Empty or Null\n");
    return nullptr;
  }
  const uint32_t count = AdapterCount(*list);
  uint32_t index = 0;
  while (index < count && GetAdapterEntry(*list, index).name != name) ++index;
  if (index == count) {
    NVME_DEBUG("Error: adapter is Null\n");
    return nullptr;
  }
  const AdapterEntry entry = GetAdapterEntry(*list, index);
  auto* handle = static_cast<nvme_handle*>(std::calloc(1, sizeof(nvme_handle)));
  if (!handle) {
    NVME_DEBUG("Error: No space left\n");
    return nullptr;
  }
  // calloc zeroed the record, so copying at most 31 characters leaves the name terminated. The
  // record has to be released with free, as Nvme_Close does.
  std::strncpy(handle->name, name, sizeof handle->name - 1);
  vmk_MgmtApiSignature signature;
  BuildAdapterSignature(signature, entry.mgmtName);
  vmk_MgmtUserHandle user = 0;
  if (vmk_MgmtUserInit(&signature, 0, &user) != 0) {
    NVME_DEBUG("Erro: vmk_MgmtUserInit() failed\n");
    std::free(handle);
    return nullptr;
  }
  handle->userHandle = user;
  return handle;
}

void CNVMeInterface::Nvme_Close(nvme_handle* handle) {
  if (!handle) return;
  if (handle->userHandle != 0) vmk_MgmtUserDestroy(handle->userHandle);
  std::free(handle);
}

uint32_t CNVMeInterface::DeInit() {
  Nvme_Close(m_handle);
  m_handle = nullptr;
  return 0;
}

uint32_t CNVMeInterface::Nvme_Ioctl(nvme_handle* handle, int request, usr_io* io) {
  if (!handle || !io) return kGeneralFailure;
  uint8_t code[4];
  qel::PutLe32(code, uint32_t(request));
  const int rc = vmk_MgmtUserCallbackInvokeInt(handle->userHandle, 0, kCallbackDriverRequest, 2,
                                               code, io->Data());
  const uint16_t status = io->CompletionStatus();
  // Success needs all three results to be zero, as the call can return 0 while the record carries
  // an error.
  if (rc == 0 && (status & kStatusErrorMask) == 0 && io->DriverStatus() == 0) return 0;
  NVME_DEBUG("IOCTL Returns : %x \n\n", unsigned(rc));
  NVME_DEBUG("SC            : %x \n\n", unsigned((status >> 1) & 0xFF));
  NVME_DEBUG("SCT           : %x \n\n", unsigned((status >> 9) & 0x7));
  // The drive's own status wins over the other two results, so callers can compare the return
  // value with codes such as 0x10B.
  if (status & kStatusErrorMask) return NvmeStatusOf(status);
  // The call failed, or the driver did not carry the request out.
  return kGeneralFailure;
}

uint32_t CNVMeInterface::Nvme_AdminPassthru(nvme_handle* handle, usr_io* io) {
  return Nvme_Ioctl(handle, kRequestAdminPassthru, io);
}

uint32_t CNVMeInterface::ExecuteChangeDeviceStatus(int state) {
  usr_io io;
  // Any state but 0 sends the same request, and the record goes out all zero because the request
  // code alone carries the choice.
  const uint32_t rc = Nvme_Ioctl(m_handle, state != 0 ? kRequestStateNonZero : kRequestStateZero, &io);
  if (rc != 0) {
    NVME_DEBUG("Failed to change controller status to %d.\n", state);
    return rc;
  }
  return 0;
}

uint32_t CNVMeInterface::ReadNVMeDeviceRegs(uint8_t* buffer, int* length) {
  if (!m_handle) {
    NVME_DEBUG("handle to vmhba not found.\n\n");
    return kGeneralFailure;
  }
  std::vector<uint8_t> work(kRegisterDumpSize, 0);
  usr_io io;
  io.SetDataLength(kRegisterDumpSize);
  io.SetBuffer(work.data());
  const uint32_t rc = Nvme_Ioctl(m_handle, kRequestRegisterDump, &io);
  if (rc != 0) {
    NVME_DEBUG("Failed to dump registers.\n\n");
    return rc;
  }
  // Copied only after success, so a failed dump leaves the caller's buffer as it was. The buffer
  // must hold 8192 bytes, as length is only an output.
  std::memcpy(buffer, work.data(), kRegisterDumpSize);
  *length = int(kRegisterDumpSize);
  return 0;
}

uint32_t CNVMeInterface::CheckCmdStatus(const usr_io* io) const {
  if (io->DriverStatus() != 0 || (io->CompletionStatus() & kStatusErrorMask) != 0)
    return kGeneralFailure;
  return 0;
}
