// Records exchanged with the hypervisor's management library and the NVMe
// driver behind it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "nevrim.h"

// One callback that a driver's management interface offers (52 bytes).
struct vmk_MgmtCallbackInfo {
  uint32_t location;     // 1: runs in the driver
  uint32_t callback;     // 0: the library only invokes
  uint8_t synchronous;   // 1
  uint8_t numParams;     // 2
  uint16_t reserved;
  uint32_t paramSizes[4];
  uint32_t paramDirections[4];  // 0 in, 1 out, 2 in and out
  nevrim_u64_a4 callbackId;
};
static_assert(sizeof(vmk_MgmtCallbackInfo) == 52);
static_assert(offsetof(vmk_MgmtCallbackInfo, paramSizes) == 12);
static_assert(offsetof(vmk_MgmtCallbackInfo, paramDirections) == 28);
static_assert(offsetof(vmk_MgmtCallbackInfo, callbackId) == 44);

// The identity under which the library attaches to a management interface.
// 76 bytes on the 32-bit ABI; the callback pointer is native width elsewhere.
struct vmk_MgmtApiSignature {
  uint32_t version;
  char name[32];
  char vendor[32];
  uint32_t numCallbacks;
  vmk_MgmtCallbackInfo* callbacks;
};
static_assert(offsetof(vmk_MgmtApiSignature, numCallbacks) == 68);
static_assert(offsetof(vmk_MgmtApiSignature, callbacks) == 72);
static_assert(sizeof(vmk_MgmtApiSignature) == (sizeof(void*) == 4 ? 76 : 80));

constexpr uint32_t kMgmtInterfaceVersion = 0x01000000;  // 1.0.0.0
constexpr uint64_t kCallbackAdapterList = 16;
constexpr uint64_t kCallbackDriverRequest = 17;

// The driver's adapter list, as callback 16 fills it (5124 bytes).
struct nvme_adapter_list {
  uint8_t bytes[4 + 64 * 80];
};
static_assert(sizeof(nvme_adapter_list) == 5124);

struct AdapterEntry {
  std::string name;      // the storage adapter's name
  std::string mgmtName;  // its management interface's name
  uint32_t state = 0;
};

constexpr uint32_t kMaxAdapters = 64;
uint32_t AdapterCount(const nvme_adapter_list& list);  // at most 64
AdapterEntry GetAdapterEntry(const nvme_adapter_list& list, uint32_t index);

// The handle of one open adapter (36 bytes).
struct nvme_handle {
  char name[32];
  uint32_t userHandle;
};
static_assert(sizeof(nvme_handle) == 36);

// Driver request codes of callback 17.
enum NvmeRequest : uint32_t {
  kRequestAdminPassthru = 1,
  kRequestRegisterDump = 8,
  kRequestStateNonZero = 9,
  kRequestStateZero = 10,
};

// The driver request record (120 bytes), written and read field by field.
class usr_io {
 public:
  static constexpr size_t kSize = 120;
  usr_io() { bytes_.fill(0); }

  void SetOpcode(uint8_t op) { bytes_[0] = op; }
  void SetNamespaceId(uint32_t nsid);
  void SetCdw10(uint32_t v);
  void SetCdw11(uint32_t v);
  void SetSelector(uint8_t v) { bytes_[80] = v; }
  void SetDirectionToHost(bool toHost) { bytes_[81] = toHost ? 1 : 0; }
  void SetDataLength(uint32_t v);
  void SetTimeoutMicroseconds(uint64_t v);
  void SetBuffer(const void* data);

  uint32_t Cdw10() const;
  uint16_t CompletionStatus() const;  // offset 78
  uint32_t DriverStatus() const;      // offset 84
  uint8_t* Data() { return bytes_.data(); }

 private:
  std::array<uint8_t, kSize> bytes_;
};

extern "C" {
extern vmk_MgmtApiSignature globalSignature;
extern vmk_MgmtCallbackInfo globalCallbacks;
extern vmk_MgmtCallbackInfo nvmeCallbacks[2];
extern nvme_adapter_list adapterList;
}

// Fills a per-adapter signature for the management name.
void BuildAdapterSignature(vmk_MgmtApiSignature& sig, const std::string& mgmtName);
