// The management calls, in front of a simulated NVMe driver. The driver
// lists the adapters of the state file through callback 16 of "nvmeMgmt"
// and carries out requests sent through callback 17 of an adapter's own
// management interface. Records are decoded from their bytes here, with
// this file's own offsets. In a refused state folder every call fails.
#include "vmkmgmt.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "common/byteorder.h"
#include "drive_model.h"
#include "sim_state.h"

namespace nvmesim {
namespace {

constexpr uint32_t kInterfaceVersion = 0x01000000;
// The signature record has its version at 0, two 32-byte text fields, the callback count and then
// a pointer to the callback records.
constexpr size_t kSignatureNameAt = 4, kSignatureVendorAt = 36, kSignatureCountAt = 68,
                 kSignaturePointerAt = 72;
constexpr size_t kCallbackSize = 52;
// These codes are returned by the calls themselves. A refusal by the driver or the drive is
// written into the usr_io record instead, and the call returns 0.
constexpr int kBadSignature = 0x0BAD0001;
constexpr int kNoSuchInterface = 0x0BAD0002;
constexpr int kBadHandle = 0x0BAD0003;
constexpr int kBadArguments = 0x0BAD0004;
constexpr int kStateRefused = 0x0BAD0005;

// usr_io offsets
constexpr size_t kIoSize = 120, kIoStatusAt = 78, kIoSelectorAt = 80, kIoDirectionAt = 81,
                 kIoDriverStatusAt = 84, kIoLengthAt = 88, kIoTimeoutAt = 96, kIoBufferAt = 104;
constexpr uint32_t kDriverRefused = 0x16;

// The 64 entries of 80 bytes make up the 5120 bytes that kListCallback demands as its second size.
constexpr size_t kListEntries = 64, kEntrySize = 80;

// The fields in which the accepted callback records differ; CallbackMatches holds the fixed values
// of the others.
struct CallbackShape {
  uint64_t id;
  uint32_t size1, size2, dir1, dir2;
};

constexpr CallbackShape kListCallback{16, 4, 5120, 1, 1};
// The order counts: InitHandle compares the caller's first record with callback 16 and the second
// with 17, whose 120 bytes are the usr_io record.
constexpr CallbackShape kAdapterCallbacks[] = {{16, 4, 208, 0, 1}, {17, 4, 120, 0, 2}};

// Keeps the adapter's name and not a Section pointer, because each request loads the state afresh.
struct OpenHandle {
  bool global = false;
  std::string adapter;
};

std::map<vmk_MgmtUserHandle, OpenHandle> g_handles;
vmk_MgmtUserHandle g_next = 0x100;

// A text field that fills its whole width has no terminating zero, so the scan also stops at n.
std::string Bounded(const uint8_t* p, size_t n) {
  size_t len = 0;
  while (len < n && p[len] != 0) ++len;
  return std::string(reinterpret_cast<const char*>(p), len);
}

bool CallbackMatches(const uint8_t* d, const CallbackShape& want) {
  return qel::GetLe32(d + 0) == 1 && qel::GetLe32(d + 4) == 0 && d[8] == 1 && d[9] == 2 &&
         qel::GetLe32(d + 12) == want.size1 && qel::GetLe32(d + 16) == want.size2 &&
         qel::GetLe32(d + 20) == 0 && qel::GetLe32(d + 24) == 0 &&
         qel::GetLe32(d + 28) == want.dir1 && qel::GetLe32(d + 32) == want.dir2 &&
         qel::GetLe32(d + 36) == 0 && qel::GetLe32(d + 40) == 0 && qel::GetLe64(d + 44) == want.id;
}

// A missing key gives 0, which means no fault; another value is returned to the caller as the
// result code.
int Fault(const Section& s, const std::string& key) { return int(s.Number(key, 0)); }

// The tail is added after formatting, so a name is neither cut by the 512-byte buffer nor read as
// a format string.
void Log(const char* fmt, const std::string& tail, auto... args) {
  char text[512];
  std::snprintf(text, sizeof text, fmt, args...);
  LogLine(std::string(text) + tail);
}

int InitHandle(const uint8_t* sig, vmk_MgmtUserHandle* out) {
  const std::string name = Bounded(sig + kSignatureNameAt, 32);
  if (qel::GetLe32(sig) != kInterfaceVersion || Bounded(sig + kSignatureVendorAt, 32) != "VMware")
    return kBadSignature;
  const uint32_t count = qel::GetLe32(sig + kSignatureCountAt);
  const uint8_t* callbacks = nullptr;
  // Copied bytewise, since the record is handled as plain bytes with no promise of alignment for a
  // pointer.
  std::memcpy(&callbacks, sig + kSignaturePointerAt, sizeof callbacks);
  if (!callbacks) return kBadSignature;
  State state;
  // The result is not needed: a failed load leaves an empty state, in which "nvmeMgmt" still opens
  // and any other name gives kNoSuchInterface.
  LoadState(state);
  OpenHandle handle;
  if (name == "nvmeMgmt") {
    if (int rc = Fault(state.global, "list_init_fail")) return rc;
    if (count != 1 || !CallbackMatches(callbacks, kListCallback)) return kBadSignature;
    handle.global = true;
  } else {
    Section* a = state.FindByMgmtName(name);
    if (!a) return kNoSuchInterface;
    if (int rc = Fault(*a, "init_fail")) return rc;
    // The count is tested first, so the second record is read only when the caller says there are
    // two.
    if (count != 2 || !CallbackMatches(callbacks, kAdapterCallbacks[0]) ||
        !CallbackMatches(callbacks + kCallbackSize, kAdapterCallbacks[1]))
      return kBadSignature;
    handle.adapter = a->Text("name");
  }
  *out = g_next++;
  g_handles[*out] = handle;
  return 0;
}

int ListAdapters(uint8_t* count_out, uint8_t* entries) {
  State state;
  LoadState(state);
  if (int rc = Fault(state.global, "list_invoke_fail")) return rc;
  // Clears all 5120 bytes, so the caller's buffer must have that size however few adapters exist.
  // Shorter names end up padded with zeros, while a name of 32 bytes or more fills its field with
  // no terminator.
  std::memset(entries, 0, kListEntries * kEntrySize);
  size_t n = 0;
  for (const Section& a : state.adapters) {
    // Adapters beyond the 64th are left out of both the list and the count.
    if (n == kListEntries) break;
    uint8_t* e = entries + n * kEntrySize;
    const std::string name = a.Text("name"), mgmt = a.Text("mgmt");
    std::memcpy(e, name.data(), std::min<size_t>(name.size(), 32));
    std::memcpy(e + 32, mgmt.data(), std::min<size_t>(mgmt.size(), 32));
    qel::PutLe32(e + 64, uint32_t(a.Number("state", 1)));
    ++n;
  }
  qel::PutLe32(count_out, uint32_t(n));
  return 0;
}

int DriverRequest(const std::string& adapter, uint32_t code, uint8_t* io) {
  State state;
  LoadState(state);
  Section* a = state.FindAdapter(adapter);
  if (!a) return kNoSuchInterface;
  // The usr_io record begins with the NVMe command itself, so these are the command's standard
  // byte offsets.
  const AdminCommand cmd{io[0], qel::GetLe32(io + 4), qel::GetLe32(io + 40), qel::GetLe32(io + 44)};
  const uint32_t length = qel::GetLe32(io + kIoLengthAt);
  // The address is used directly in this process, so the caller must keep `length` bytes valid
  // there during the call.
  uint8_t* data = reinterpret_cast<uint8_t*>(uintptr_t(qel::GetLe64(io + kIoBufferAt)));
  // Logged ahead of the fault settings, so requests that are made to fail show up too.
  Log("req=%u opc=0x%02x nsid=%u cdw10=0x%08x cdw11=0x%08x sel=0x%02x dir=%u len=%u timeout=%llu adapter=",
      adapter, code, cmd.opcode, cmd.nsid, cmd.cdw10, cmd.cdw11, io[kIoSelectorAt],
      io[kIoDirectionAt], length, (unsigned long long)qel::GetLe64(io + kIoTimeoutAt));
  if (int rc = Fault(*a, "invoke." + std::to_string(code))) return rc;
  char key[32];
  std::snprintf(key, sizeof key, "drv.0x%x", cmd.opcode);
  // A setting such as "drv.0x6" makes the driver refuse opcode 0x06 before the drive sees it. The
  // key has no zero padding, and a value that is not a number gives kDriverRefused.
  if (code == 1 && a->Get(key)) {
    qel::PutLe32(io + kIoDriverStatusAt, uint32_t(a->Number(key, kDriverRefused)));
    return 0;
  }
  bool changed = false;
  // Stays 0 for codes 8, 9 and 10, which therefore report success with only the phase tag set. A
  // drive status of 0x10A is stored as 0x215: 1, plus 0x0A shifted left by 1, plus 1 shifted left
  // by 9.
  NvmeStatus status = 0;
  switch (code) {
    case 1:
      status = RunAdmin(*a, cmd, data, length, changed);
      break;
    case 8:
      if (length != kRegisterDumpSize || !data) {
        qel::PutLe32(io + kIoDriverStatusAt, kDriverRefused);
        return 0;
      }
      DumpRegisters(*a, data, length);
      break;
    case 9:
    case 10:
      // This is the value ListAdapters reports, and it has to be saved because the next call reads
      // the file again.
      a->Set("state", code == 9 ? "1" : "0");
      changed = true;
      break;
    default:
      qel::PutLe32(io + kIoDriverStatusAt, kDriverRefused);
      return 0;
  }
  if (changed) SaveState(state);
  // Phase tag set, status code in bits 1-8, status code type in bits 9-11.
  qel::PutLe16(io + kIoStatusAt, uint16_t(1u | ((status & 0xFFu) << 1) | (((status >> 8) & 7u) << 9)));
  return 0;
}

}  // namespace
}  // namespace nvmesim

using namespace nvmesim;

extern "C" int vmk_MgmtUserInit(void* signature, uint64_t, vmk_MgmtUserHandle* handle) {
  if (!signature || !handle) return kBadArguments;
  // A refused state folder is named once on stderr; nothing is touched.
  if (!StateUsable()) return kStateRefused;
  const auto* sig = static_cast<const uint8_t*>(signature);
  int rc = InitHandle(sig, handle);
  // Logged for failed attempts as well, with the name taken from the signature and not from the
  // handle.
  Log("init rc=%d name=", Bounded(sig + kSignatureNameAt, 32), rc);
  return rc;
}

extern "C" int vmk_MgmtUserCallbackInvokeInt(vmk_MgmtUserHandle handle, uint64_t instanceId,
                                             uint64_t callbackId, uint32_t argCount,
                                             void* param1, void* param2) {
  auto it = g_handles.find(handle);
  if (it == g_handles.end()) return kBadHandle;
  if (instanceId != 0 || argCount != 2 || !param1 || !param2) return kBadArguments;
  if (!StateUsable()) return kStateRefused;
  if (it->second.global) {
    if (callbackId != 16) return kBadArguments;
    return ListAdapters(static_cast<uint8_t*>(param1), static_cast<uint8_t*>(param2));
  }
  if (callbackId != 17) return kBadArguments;
  // param1 carries the driver's request code and param2 the usr_io record, which is both input and
  // output.
  return DriverRequest(it->second.adapter, qel::GetLe32(static_cast<uint8_t*>(param1)),
                       static_cast<uint8_t*>(param2));
}

// Does not ask for the state folder, so a handle can be closed even when the folder is refused.
extern "C" int vmk_MgmtUserDestroy(vmk_MgmtUserHandle handle) {
  if (g_handles.erase(handle) == 0) return kBadHandle;
  return 0;
}

extern "C" int vmksim_OpenHandleCount(void) { return int(g_handles.size()); }
