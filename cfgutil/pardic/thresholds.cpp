// clearthresholds: resets the sensor thresholds of IPMI 1.0 controllers on a
// few server models by clearing the instrumentation's INI sections and
// resetting the backplane and management controllers.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pardic.h"
#include "raw_ipmi.h"
#include "symtable.h"

namespace {

// Refuses the reset step by step until the host has proved suitable, then clears the INI keys and
// cold-resets the controllers. The command handler asks one library for the IPMI version and a
// second for the system id, and changes nothing until both match. Each library is held by a
// unique_ptr, and a function pointer taken from it is called only while that owner lives. The INI
// clearing reports no result, so the resets follow whether or not a section could be read.
constexpr int32_t kNotSupported = 256;
constexpr const char* kDefaultIni = "zqisdy32.ini";
constexpr uint16_t kModels[] = {262, 265, 266, 283, 289, 309};
constexpr const char* kSections[] = {"IPM10 Configuration", "IPM10 Startup Configuration"};
constexpr uint32_t kFirstListRoom = 4096;
constexpr int32_t kBackplaneWaitMs = 5000;
constexpr int32_t kFirmwareSeconds = 60;

constexpr CVCmdParamDesc kParams[] = {
    {"inifile", CVCMD_TYPE_STRING, 0, "ini file name, default is zqisdy32.ini"},
    {"reboot", CVCMD_TYPE_BOOLN, 0, "system will be rebooted if TRUE, default is FALSE"},
};
constexpr CVCmdDescriptor kDesc = {
    "resets the thresholds stored in the BMC .\n",
    "and clears the INI file settings. provides option to reboot after the BMC is reset.\n", kParams, 2};

using GetVersionFn = uint32_t (*)(uint8_t* major, uint8_t* minor);
using HostInfoFn = uint16_t (*)(uint8_t* buffer, uint32_t* room, uint16_t* systemId, uint32_t* value);
using CommandFn = uint16_t (*)(void* request, void* response);

// From the host product's bin folder when that path can be built, else by name.
std::unique_ptr<SymTable> LoadHostLibrary(const char* file, const char* function) {
  std::string path = ProductFilePath(kHostProduct, SM_PATH_TYPE_BIN, "bin", file);
  const char* names[] = {function};
  return SymTableLoad(path.empty() ? file : path.c_str(), names, 1);
}

// Links no function, so the caller can tell a library that does not load (CVCMD_STATUS_CANNOT_RUN)
// from one that lacks a function (kNotSupported).
bool LoadableHostLibrary(const char* file, std::unique_ptr<SymTable>* lib) {
  std::string path = ProductFilePath(kHostProduct, SM_PATH_TYPE_BIN, "bin", file);
  *lib = SymTableLoad(path.empty() ? file : path.c_str(), nullptr, 0);
  return *lib != nullptr;
}

// Every key of the two sections is removed; when the first section cannot
// be read the second is left alone.
void ClearIniSections(const char* ini) {
  for (const char* section : kSections) {
    std::string keys;
    uint32_t room = kFirstListRoom;
    int32_t s;
    while (true) {
      std::vector<char> buf(room, '\0');
      uint32_t size = room;
      s = SMReadINIPathFileValue(section, nullptr, SM_INI_TYPE_UTF8, buf.data(), &size, nullptr, 0, ini, 1);
      // Retries only when the reported size has grown: 6000 against a room of 4096 gives a second
      // pass with 6000. A too-small status without a larger size falls through to the break, so
      // the loop cannot repeat at the same size.
      if (s == SM_STATUS_BUFFER_TOO_SMALL && size > room) {
        room = size;
        continue;
      }
      // The explicit length keeps the NULs between key names; assigning from the pointer alone
      // would stop after the first key.
      if (s == 0) keys.assign(buf.data(), size);
      break;
    }
    if (s != 0) return;
    // With "A\0BC\0" held, key moves from offset 0 to 2 to 5, where the string's own terminator
    // reads as an empty name and ends the walk.
    for (const char* key = keys.c_str(); *key; key += std::strlen(key) + 1)
      SMWriteINIPathFileValue(section, key, SM_INI_TYPE_UTF8, nullptr, 0, ini, 1);
  }
}

void Line(const char* text) {
  std::printf("%s\n", text);
  std::fflush(stdout);
}

// The reply overwrites the request in the same buffer, so callers read status fields from r
// afterwards and build a new request for each send. A nonzero return counts as sent.
bool Send(CommandFn command, RawIpmiRequest& r) { return command(r.data(), r.data()) != 0; }

// Checks a backplane controller and resets it when it does not answer well.
void CheckBackplane(CommandFn command, uint8_t slave) {
  using namespace rawipmi;
  RawIpmiRequest id = Type10(slave, kCmdGetDeviceId, 14);
  // The send must stay first: && then guarantees that the fields are read from a reply, not from
  // the request. A response length of 8 still fails; 9 passes.
  bool ok = Send(command, id) && qel::GetLe32(&id[kBqvStatus]) == 0 && id[kT10CompletionCode] == 0 &&
            qel::GetLe32(&id[kT10ResponseLength]) > 8;
  if (ok) return;
  Line("Resetting DBP ");
  RawIpmiRequest reset = Type10(slave, kCmdColdReset, 22);
  if (!Send(command, reset)) Line("Failed to Reset Back Plane ");
}

// Only a library that fails to load changes the result; a failed send is at most printed, and the
// sequence goes on to the next controller.
int32_t ResetControllers() {
  using namespace rawipmi;
  auto hipm = LoadHostLibrary("libzqhipm.so.8", "ZQHIPMCommand");
  if (!hipm) {
    // Nothing can be reset: not a success.
    std::fprintf(stderr, "failed to load libzqhipm.so.8\n");
    return CVCMD_STATUS_CANNOT_RUN;
  }
  auto command = SymTableFn<CommandFn>(hipm.get(), "ZQHIPMCommand");
  RawIpmiRequest bmc11 = Type11(0x30, kCmdColdReset, 22);
  Send(command, bmc11);
  RawIpmiRequest bp = Type10(0xC0, kCmdColdReset, 22);
  if (!Send(command, bp)) Line("Failed to Reset BP ");
  CVCmdPause(kBackplaneWaitMs);
  CheckBackplane(command, 0xC2);
  CVCmdPause(kBackplaneWaitMs);
  CheckBackplane(command, 0xC4);
  RawIpmiRequest bmc = Type10(0x20, kCmdColdReset, 22);
  Send(command, bmc);
  std::printf("Resetting Firmware");
  std::fflush(stdout);
  // Sixty pauses of 1000 ms make a fixed wait of about a minute, without asking the controller
  // whether it is back. Each dot is flushed because no newline follows it.
  for (int32_t i = 0; i < kFirmwareSeconds; ++i) {
    CVCmdPause(1000);
    std::printf(".");
    std::fflush(stdout);
  }
  std::printf("\n");
  std::fflush(stdout);
  return 0;
}

}  // namespace

int32_t CmdClearThresholds(CVCmdContext* ctx, int32_t count, char** params) {
  if (CVCmdPrintHelpIfRequested(ctx, &kDesc)) return 0;
  if (!CVCmdValidateParams(ctx, count, params, &kDesc)) return CVCMD_STATUS_CANNOT_RUN;
  const char* ini = CVCmdGetText(count, params, "inifile");
  if (!ini) ini = kDefaultIni;

  std::unique_ptr<SymTable> hipm;
  if (!LoadableHostLibrary("libzqhipm.so.8", &hipm)) return CVCMD_STATUS_CANNOT_RUN;
  auto getVersion = reinterpret_cast<GetVersionFn>(SMLibLinkToExportFN(hipm->lib, "ZQHIPMGetIPMIVersion"));
  // The reset needs ZQHIPMCommand: a library without it is no supported host.
  if (!getVersion || !SMLibLinkToExportFN(hipm->lib, "ZQHIPMCommand")) return kNotSupported;
  uint8_t major = 0, minor = 0;
  // Zero means success here, while the host info call below returns zero on failure.
  if (getVersion(&major, &minor) != 0) return CVCMD_STATUS_CANNOT_RUN;
  if (major != 1 || minor != 0) return kNotSupported;
  // getVersion must not be called after this; ResetControllers loads the library again for itself.
  hipm.reset();

  std::unique_ptr<SymTable> hbas;
  if (!LoadableHostLibrary("libzqhbas.so.8", &hbas)) return CVCMD_STATUS_CANNOT_RUN;
  auto hostInfo = reinterpret_cast<HostInfoFn>(SMLibLinkToExportFN(hbas->lib, "ZQHBASHostInfoEx"));
  if (!hostInfo) return kNotSupported;
  uint8_t info[11] = {};
  uint32_t room = sizeof info, value = 0;
  uint16_t systemId = 0;
  if (hostInfo(info, &room, &systemId, &value) == 0) return CVCMD_STATUS_CANNOT_RUN;
  hbas.reset();
  // The id must equal a listed model exactly, and this is the last check before anything is
  // changed.
  if (std::find(std::begin(kModels), std::end(kModels), systemId) == std::end(kModels)) return kNotSupported;

  ClearIniSections(ini);
  return ResetControllers();
}
