// Process-global state of one flasher run.
#pragma once

#include <cstdint>
#include <string>

namespace holvap {

inline constexpr size_t kInputDataFileNameMax = 511;
inline constexpr size_t kLogFileNameMax = 31;

extern std::string gInputDataFileName;
extern std::string gLogFileName;
extern uint8_t gErrorCode;
extern std::string gErrorMessage;

// Option flags, 0 or 1.
extern uint32_t gNoXMLOptionFlag;
extern uint32_t gXMLOptionFlag;
extern uint32_t gQuietModeFlag;
extern uint32_t gLogFileFlag;
extern uint32_t gAdvHelpFlag;
extern uint32_t gVornDebugONFlag;
extern uint32_t gForceFlag;
extern uint32_t gHelpFlag;
extern uint32_t gInputFlag;
extern uint32_t gRevisionFlag;
extern uint32_t gVersionFlag;
extern uint32_t gNoPresConfigFlag;
extern uint32_t gPromptFlag;
extern uint32_t gSysIdFlag;
extern uint32_t gLoopFlag;
extern uint32_t gUpUbootFlag;

// Firmware running on the controller; the minor revision in BCD.
extern uint8_t gFlashMajorFirmwareRevision;
extern uint8_t gFlashMinorFirmwareRevision;
extern uint8_t gFlashBuildNum;
extern uint32_t gFlashModelNumber;
extern uint32_t gFlashGeneration;
extern std::string gFlashFirmwareVersionString;

// Version read from the image.
extern uint8_t gImageMajorFirmwareRevision;
extern uint8_t gImageMinorFirmwareRevision;
extern uint8_t gImageBuildNum;
extern bool gImageBuildKnown;
extern uint32_t gImageModelSupported;
extern uint32_t gImageGeneration;
extern std::string gFlashImageVersionString;

// Back to the state of a fresh run (the command-line parser starts here).
void ResetRunState();

}  // namespace holvap
