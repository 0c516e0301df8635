// CNVMeInterface: the NVMe driver as the library sees it, through the
// hypervisor's management channel. The lower half (nvme_channel.cpp) keeps
// the adapter names, opens per-adapter handles and sends driver requests;
// the upper half (nvme_commands.cpp, nvme_dispatch.cpp) builds the NVMe
// admin commands and runs one command record per library operation.
#pragma once

#include <cstdint>
#include <vector>

#include "device/mgmt_records.h"
#include "nevrim.h"

// The command record of one library operation. The caller zeroes it, then
// sets the command id and that command's inputs.
struct _OSV_NVME_COMMAND_SMART_VEC {
  uint32_t commandId;
  char firmwarePath[1024];
  uint32_t logPageId;
  uint32_t requestedState;
  uint32_t secureEraseSetting;  // 1 user data erase, 2 cryptographic erase
  uint8_t* logPageData;         // output of command 4, allocated with new[]
  uint32_t logPageLength;
  _NVME_VORN_DEVICE_INVENTORY_DATA inventory;
  _NVME_VORN_DEVICE_DISCOVERY_DATA discovery;
};

enum NvmeCommandId : uint32_t {
  kCmdGetLogPage = 4,
  kCmdFlush = 6,
  kCmdSecureErase = 8,
  kCmdFirmwareUpdate = 9,
  kCmdDriveInfo = 10,
  kCmdDiscoveryData = 11,
  kCmdChangeDeviceStatus = 12,
};

constexpr uint32_t kDeviceNameSize = 10;
constexpr uint32_t kMaxDevices = 10;
constexpr uint32_t kIdentifySize = 4096;
constexpr uint32_t kRegisterDumpSize = 8192;
constexpr uint32_t kDeviceListFailed = 0x4FFFFFFF;

class CNVMeInterface {
 public:
  CNVMeInterface();
  CNVMeInterface(const CNVMeInterface&) = delete;
  CNVMeInterface& operator=(const CNVMeInterface&) = delete;
  virtual ~CNVMeInterface();

  // Management channel and device table.
  int Nvme_GetAdapterList(nvme_adapter_list* list);
  uint32_t InitDevNames();
  int32_t GetDeviceCount() const { return m_deviceCount; }
  uint32_t ExportDeviceList(std::vector<char*>& names, int* count);
  uint32_t GetNvmeDeviceSts(const char* name);
  uint32_t InitHandle(const char* name);
  nvme_handle* Nvme_Open(const nvme_adapter_list* list, const char* name);
  void Nvme_Close(nvme_handle* handle);
  uint32_t DeInit();
  uint32_t Nvme_Ioctl(nvme_handle* handle, int request, usr_io* io);
  uint32_t Nvme_AdminPassthru(nvme_handle* handle, usr_io* io);
  uint32_t ExecuteChangeDeviceStatus(int state);
  uint32_t ReadNVMeDeviceRegs(uint8_t* buffer, int* length);
  uint32_t CheckCmdStatus(const usr_io* io) const;
  uint32_t HandleCmdResponse() { return 0; }
  uint32_t ParseSenseInfo() { return 0; }
  uint32_t ExecuteGetFeatureCmd() { return 0; }
  uint32_t GetVornErrorCode(uint32_t classCode, uint32_t detail) const { return classCode | detail; }

  // Admin command set and dispatcher.
  uint32_t ExecuteCommand(_OSV_NVME_COMMAND_SMART_VEC& cmd);
  uint32_t Nvme_Identify(nvme_handle* handle, int nsid, uint8_t* buffer);
  uint32_t ExecuteNVMeIDRequest(int kind, uint8_t* buffer, uint32_t nsid);
  uint32_t Nvme_GetLogPage(nvme_handle* handle, uint32_t logPageId, uint32_t length, uint8_t* buffer);
  uint32_t ExecuteNVMeGetLogPageRequest(uint32_t logPageId, uint8_t** data, uint32_t* length);
  uint32_t Nvme_FWDownload(nvme_handle* handle, const uint8_t* image, uint32_t size);
  uint32_t ExecuteNVMeFWDownloadRequest(const char* path);
  uint32_t Nvme_FWActivate(nvme_handle* handle, uint32_t slot, uint32_t action);
  uint32_t ExecuteNVMeActivateFWSlotRequest(uint32_t slot, uint32_t action);
  uint32_t GetTargetFWSlotNo(const uint8_t* slotLog, uint32_t* slot);
  uint32_t ExecuteVORNNVMeFWDownloadRequest(const char* path);
  uint32_t ExecuteNVMeFormatCmd(uint32_t nsid, uint32_t secureErase, uint32_t pil, uint32_t pi,
                                uint32_t metadataSetting, uint32_t lbaFormat);
  uint32_t ExecuteSecureErase(uint32_t secureErase);
  uint32_t ExecuteGetDriveInfo(_NVME_VORN_DEVICE_INVENTORY_DATA& inventory);
  uint32_t ExecuteGetDevDiscoveryData(_NVME_VORN_DEVICE_DISCOVERY_DATA& discovery);
  uint32_t ExecuteNVMeFlushData() { return 0; }

 private:
  char m_devNames[kMaxDevices][kDeviceNameSize];
  nvme_handle* m_handle = nullptr;
  int32_t m_deviceCount = 0;
};
