/*
 * Encodes and decodes the fixed-layout records of the VMware management interface: the adapter
 * list, the callback tables with their signatures, and the usr_io request. The list and the
 * request are byte arrays, read and written at fixed offsets in little-endian order.
 */
#include "device/mgmt_records.h"

#include <algorithm>
#include <cstring>

#include "common/byteorder.h"

namespace {

// An entry is 80 bytes: two 32-byte names, then a 32-bit state at 64.
constexpr size_t kListEntriesAt = 4, kEntrySize = 80, kEntryNameAt = 0, kEntryMgmtAt = 32,
                 kEntryStateAt = 64, kNameField = 32;

// A name that fills its field has no terminator, so the scan stops at n.
std::string BoundedText(const uint8_t* p, size_t n) {
  size_t len = 0;
  while (len < n && p[len] != 0) ++len;
  return std::string(reinterpret_cast<const char*>(p), len);
}

constexpr vmk_MgmtCallbackInfo Callback(uint64_t id, uint32_t size1, uint32_t size2, uint32_t dir1,
                                        uint32_t dir2) {
  return vmk_MgmtCallbackInfo{1, 0, 1, 2, 0, {size1, size2, 0, 0}, {dir1, dir2, 0, 0}, id};
}

constexpr uint32_t kIn = 0, kOut = 1, kInOut = 2;

}  // namespace

extern "C" {
vmk_MgmtCallbackInfo globalCallbacks = Callback(kCallbackAdapterList, 4, 0x1400, kOut, kOut);
vmk_MgmtCallbackInfo nvmeCallbacks[2] = {
    Callback(kCallbackAdapterList, 4, 0xD0, kIn, kOut),
    Callback(kCallbackDriverRequest, 4, 0x78, kIn, kInOut),
};
// The count of 1 must match the single record it points to.
vmk_MgmtApiSignature globalSignature = {kMgmtInterfaceVersion, "nvmeMgmt", "VMware", 1,
                                        &globalCallbacks};
nvme_adapter_list adapterList;
}

uint32_t AdapterCount(const nvme_adapter_list& list) {
  // A larger count in the list is cut to kMaxAdapters, which bounds a caller's loop.
  return std::min(qel::GetLe32(list.bytes), kMaxAdapters);
}

AdapterEntry GetAdapterEntry(const nvme_adapter_list& list, uint32_t index) {
  // The index is not checked and must be below AdapterCount. Entry 2 starts at 4 + 2 * 80 = 164,
  // its state at 228.
  const uint8_t* e = list.bytes + kListEntriesAt + size_t(index) * kEntrySize;
  return AdapterEntry{BoundedText(e + kEntryNameAt, kNameField),
                      BoundedText(e + kEntryMgmtAt, kNameField), qel::GetLe32(e + kEntryStateAt)};
}

void BuildAdapterSignature(vmk_MgmtApiSignature& sig, const std::string& mgmtName) {
  std::memset(&sig, 0, sizeof sig);
  sig.version = kMgmtInterfaceVersion;
  // A longer name is cut, and one that fills the field has no terminator; shorter ones end in the
  // zeros set above.
  std::memcpy(sig.name, mgmtName.data(), std::min(mgmtName.size(), sizeof sig.name));
  std::memcpy(sig.vendor, "VMware", 6);
  sig.numCallbacks = 2;
  // The signature points to the shared table, so numCallbacks must match its length.
  sig.callbacks = nvmeCallbacks;
}

void usr_io::SetNamespaceId(uint32_t nsid) { qel::PutLe32(&bytes_[4], nsid); }
void usr_io::SetCdw10(uint32_t v) { qel::PutLe32(&bytes_[40], v); }
void usr_io::SetCdw11(uint32_t v) { qel::PutLe32(&bytes_[44], v); }
void usr_io::SetDataLength(uint32_t v) { qel::PutLe32(&bytes_[88], v); }
void usr_io::SetTimeoutMicroseconds(uint64_t v) { qel::PutLe64(&bytes_[96], v); }
void usr_io::SetBuffer(const void* data) {
  // Only the address is stored, so the buffer must stay alive until the request is done.
  qel::PutLe64(&bytes_[104], uint64_t(reinterpret_cast<uintptr_t>(data)));
}
uint32_t usr_io::Cdw10() const { return qel::GetLe32(&bytes_[40]); }
uint16_t usr_io::CompletionStatus() const { return qel::GetLe16(&bytes_[78]); }
uint32_t usr_io::DriverStatus() const { return qel::GetLe32(&bytes_[84]); }
