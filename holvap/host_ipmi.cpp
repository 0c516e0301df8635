/*
 * Sends three fixed requests without data to the controller through a library that is loaded and
 * closed again for each one. When the loader does not find it, the process enters the helper
 * directory, runs the install script there and tries again. SendRequest builds the record, checks
 * the answer and returns to the former directory, and two of the callers store answer bytes in the
 * run's global state. Directory and install flags outlive a request, so UndoHelperInstall has to
 * run once the last request is done.
 */
#include "holvap/host_ipmi.h"

#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <vector>

#include "common/byteorder.h"
#include "holvap/helper_exec.h"
#include "holvap/state.h"

namespace holvap {

// Directory to go back to; empty until EnterHelperDirectory has read it once.
std::string currentpath;
// 1 while the process is in the helper directory.
uint8_t u8ChangePath = 0;
// 1 from a successful install script until the uninstall.
uint8_t u8QuibInstall = 0;

namespace {

constexpr const char* kHostLibrary = "libzqhipm.so.8";
constexpr const char* kInstallScript = "./fennixinstall.sh";
constexpr const char* kHelperDirectory = "./quib";
constexpr size_t kCurrentPathMax = 255;

// RawIpmiRequest, little-endian.
constexpr size_t kRawStatus = 12;
constexpr size_t kRawRequestType = 16;
constexpr size_t kRawResponder = 20;
constexpr size_t kRawZero8 = 21;
constexpr size_t kRawZero16 = 22;
constexpr size_t kRawRequestLength = 24;
constexpr size_t kRawAnswerLength = 28;
constexpr size_t kRawBuffer = 32;
// Room for any answer the library may write behind the header.
constexpr size_t kRawRecordSize = kRawBuffer + 1024;
constexpr uint32_t kRequestTypeRaw = 11;
constexpr uint8_t kResponderBmc = 0x20;
constexpr uint32_t kRequestLengthNoData = 2;
// ReqRspBuffer: byte 2 is the completion code of the answer.
constexpr size_t kAnswerCompletionCode = 2;

// answerLength counts from the start of ReqRspBuffer, so it includes the completion code at index
// 2: a length of 3 means an answer without data.
struct HostRequest {
  uint8_t netFnLun;
  uint8_t command;
  uint32_t answerLength;
};

// The network function fills the upper six bits and the LUN, 0 here, the lower two: 0x06 << 2 =
// 0x18.
constexpr HostRequest kAttachRequest{0x2E << 2, 0x19, 3};
constexpr HostRequest kFeatureRequest{0x30 << 2, 0xBD, 9};
constexpr HostRequest kDeviceIdRequest{0x06 << 2, 0x01, 18};
static_assert(kAttachRequest.netFnLun == 0xB8 && kFeatureRequest.netFnLun == 0xC0 && kDeviceIdRequest.netFnLun == 0x18);
static_assert(kDeviceIdRequest.answerLength + kRawBuffer <= kRawRecordSize);

// Answer bytes used, as indexes into ReqRspBuffer.
constexpr size_t kFeatureModel = 7;
constexpr size_t kFeatureGeneration = 8;
constexpr size_t kDeviceIdMajor = 5;
constexpr size_t kDeviceIdMinor = 6;
constexpr size_t kDeviceIdBuild = 15;

using ZQHIPMCommandFn = uint16_t (*)(void* request, void* answer);

// Owns a dlopen handle, which may be null. Copying is off because two owners would close the same
// handle twice.
class Library {
 public:
  explicit Library(void* handle) : handle_(handle) {}
  ~Library() { if (handle_) dlclose(handle_); }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  void* get() const { return handle_; }

 private:
  void* handle_;
};

int RunInstallScript(const char* action) { return RunLocalScript(kInstallScript, {action}); }

// Loads the library by name, installing it from the helper directory when
// the loader cannot find it.
void* LoadHostLibrary() {
  void* handle = dlopen(kHostLibrary, RTLD_NOW);
  if (handle) return handle;
  // The script's path is relative, so it is started from inside the helper directory. After a
  // successful load the process stays there, and SendRequest takes it back.
  if (EnterHelperDirectory() != 0) return nullptr;
  if (RunInstallScript("install") != 0) {
    LeaveHelperDirectory();
    return nullptr;
  }
  u8QuibInstall = 1;
  handle = dlopen(kHostLibrary, RTLD_NOW);
  if (!handle) {
    RunInstallScript("uninstall");
    u8QuibInstall = 0;
    LeaveHelperDirectory();
  }
  return handle;
}

// Sends one request without data; fills answer (ReqRspBuffer bytes) on success.
bool SendRequest(const HostRequest& request, std::vector<uint8_t>* answer) {
  bool ok = false;
  {
    // This inner scope closes the library before the directory is changed back below.
    Library library(LoadHostLibrary());
    if (library.get()) {
      // Clears an older error, so that the next dlerror speaks only of the lookup in between.
      dlerror();
      // Only the presence of this symbol matters; without it the library is not used.
      dlsym(library.get(), "ZQHIPMGetBMCSlaveAddress");
      bool missing = dlerror() != nullptr;
      void* symbol = missing ? nullptr : dlsym(library.get(), "ZQHIPMCommand");
      missing = missing || dlerror() != nullptr || symbol == nullptr;
      if (!missing) {
        auto command = reinterpret_cast<ZQHIPMCommandFn>(symbol);
        std::array<uint8_t, kRawRecordSize> req{};
        std::array<uint8_t, kRawRecordSize> rsp{};
        qel::PutLe32(&req[kRawRequestType], kRequestTypeRaw);
        req[kRawResponder] = kResponderBmc;
        req[kRawZero8] = 0;
        qel::PutLe16(&req[kRawZero16], 0);
        // The two bytes counted are netFnLun and command, stored at kRawBuffer below.
        qel::PutLe32(&req[kRawRequestLength], kRequestLengthNoData);
        qel::PutLe32(&req[kRawAnswerLength], request.answerLength);
        req[kRawBuffer] = request.netFnLun;
        req[kRawBuffer + 1] = request.command;
        uint16_t carried = command(req.data(), rsp.data());
        // Three results must agree: the call's return value, the record's status and the
        // controller's completion code. As rsp starts zeroed, the last two alone would look like
        // success if nothing had been written.
        if (carried != 0 && qel::GetLe32(&rsp[kRawStatus]) == 0 &&
            rsp[kRawBuffer + kAnswerCompletionCode] == 0) {
          answer->assign(rsp.begin() + kRawBuffer, rsp.begin() + kRawBuffer + request.answerLength);
          ok = true;
        }
      }
    }
  }
  if (u8ChangePath) LeaveHelperDirectory();
  return ok;
}

}  // namespace

// Call this only from outside the helper directory: a second call from inside would overwrite
// currentpath with the helper directory itself.
int EnterHelperDirectory() {
  std::array<char, kCurrentPathMax + 1> cwd{};
  if (getcwd(cwd.data(), cwd.size()) != nullptr) {
    currentpath = cwd.data();
    std::string helper = currentpath + "/" + kHelperDirectory;
    if (chdir(helper.c_str()) == 0) {
      u8ChangePath = 1;
      return 0;
    }
  }
  if (!currentpath.empty() && chdir(currentpath.c_str()) != 0) {
    // Still where we were: the helper directory was never entered.
  }
  return 1;
}

void LeaveHelperDirectory() {
  if (!currentpath.empty() && chdir(currentpath.c_str()) != 0) {
    // The directory vanished; nothing better to go back to.
  }
  u8ChangePath = 0;
}

void UndoHelperInstall() {
  if (u8QuibInstall) {
    // The directory is entered again if needed, because the script's name is relative to it.
    if (u8ChangePath || EnterHelperDirectory() == 0) RunInstallScript("uninstall");
    u8QuibInstall = 0;
  }
  if (u8ChangePath) LeaveHelperDirectory();
}

int AttachVirtualMedia() {
  std::vector<uint8_t> answer;
  return SendRequest(kAttachRequest, &answer) ? 0 : 1;
}

int GetControllerFeature() {
  std::vector<uint8_t> answer;
  if (!SendRequest(kFeatureRequest, &answer)) return 1;
  // With an answer of 9 bytes, index 8 is the last one. On failure both globals keep their former
  // values.
  gFlashModelNumber = answer[kFeatureModel];
  gFlashGeneration = answer[kFeatureGeneration];
  return 0;
}

int FlashGetDeviceID() {
  std::vector<uint8_t> answer;
  if (!SendRequest(kDeviceIdRequest, &answer)) return 1;
  // The top bit is not part of the revision: 0x84 gives major revision 4.
  gFlashMajorFirmwareRevision = answer[kDeviceIdMajor] & 0x7F;
  gFlashMinorFirmwareRevision = answer[kDeviceIdMinor];
  gFlashBuildNum = answer[kDeviceIdBuild];
  return 0;
}

}  // namespace holvap
