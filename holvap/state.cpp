/*
 * Holds the options, result and version data of a run as globals and can put them back to their
 * starting values. The defaults stand twice, in the definitions and in ResetRunState, so a changed
 * default or a new global belongs in both places; otherwise a second run in the same process
 * starts from different data.
 */
#include "holvap/state.h"

#include "holvap/xml_records.h"

namespace holvap {

std::string gInputDataFileName = "firmimg.ujt";
std::string gLogFileName;
uint8_t gErrorCode = 0;
// The text of code 0, so code and message agree before SetErrorCode is first called.
std::string gErrorMessage{gXMLErrorMessages[0]};

uint32_t gNoXMLOptionFlag = 0;
uint32_t gXMLOptionFlag = 0;
uint32_t gQuietModeFlag = 0;
uint32_t gLogFileFlag = 0;
uint32_t gAdvHelpFlag = 0;
uint32_t gVornDebugONFlag = 0;
uint32_t gForceFlag = 0;
uint32_t gHelpFlag = 0;
uint32_t gInputFlag = 0;
uint32_t gRevisionFlag = 0;
uint32_t gVersionFlag = 0;
uint32_t gNoPresConfigFlag = 0;
uint32_t gPromptFlag = 0;
uint32_t gSysIdFlag = 0;
uint32_t gLoopFlag = 0;
uint32_t gUpUbootFlag = 0;

uint8_t gFlashMajorFirmwareRevision = 0;
uint8_t gFlashMinorFirmwareRevision = 0;
uint8_t gFlashBuildNum = 0;
uint32_t gFlashModelNumber = 0;
uint32_t gFlashGeneration = 0;
std::string gFlashFirmwareVersionString;

uint8_t gImageMajorFirmwareRevision = 0;
uint8_t gImageMinorFirmwareRevision = 0;
uint8_t gImageBuildNum = 0;
bool gImageBuildKnown = false;
// A bit mask indexed by model number modulo 32. While it is 0, ImageFitsController is false for
// any model.
uint32_t gImageModelSupported = 0;
uint32_t gImageGeneration = 0;
std::string gFlashImageVersionString;

void ResetRunState() {
  gInputDataFileName = "firmimg.ujt";
  gLogFileName.clear();
  gErrorCode = 0;
  gErrorMessage = std::string(gXMLErrorMessages[0]);
  for (uint32_t* flag : {&gNoXMLOptionFlag, &gXMLOptionFlag, &gQuietModeFlag, &gLogFileFlag, &gAdvHelpFlag,
                         &gVornDebugONFlag, &gForceFlag, &gHelpFlag, &gInputFlag, &gRevisionFlag, &gVersionFlag,
                         &gNoPresConfigFlag, &gPromptFlag, &gSysIdFlag, &gLoopFlag, &gUpUbootFlag}) {
    *flag = 0;
  }
  gFlashMajorFirmwareRevision = gFlashMinorFirmwareRevision = gFlashBuildNum = 0;
  gFlashModelNumber = gFlashGeneration = 0;
  gFlashFirmwareVersionString.clear();
  gImageMajorFirmwareRevision = gImageMinorFirmwareRevision = gImageBuildNum = 0;
  gImageBuildKnown = false;
  gImageModelSupported = gImageGeneration = 0;
  gFlashImageVersionString.clear();
}

}  // namespace holvap
