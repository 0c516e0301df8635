// The flasher's three requests through the maker's host IPMI library,
// loaded by name for each request, and the helper directory that can
// install the library.
#pragma once

#include <cstdint>
#include <string>

namespace holvap {

inline constexpr int kIpmiAttempts = 3;

// Each returns 0 on success and 1 on any failure, and prints nothing.
int AttachVirtualMedia();
int GetControllerFeature();
int FlashGetDeviceID();

// 0 when the process is now in the helper directory "quib", 1 otherwise.
int EnterHelperDirectory();
// Back to the directory the run was in before the helper directory.
void LeaveHelperDirectory();
// End of run: undoes an install of this run, then leaves the helper directory.
void UndoHelperInstall();

// Helper-directory state.
extern std::string currentpath;
extern uint8_t u8ChangePath;
extern uint8_t u8QuibInstall;

}  // namespace holvap
