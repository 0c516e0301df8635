/*
 * Collects the controller's and the image's versions into the globals and compares them.
 * CheckFirmwareVersions fills both sides, and the three predicates then work on the globals alone,
 * so they mean nothing before it has succeeded. The controller's minor revision is BCD while the
 * image's starts as decimal, so the form matters in each comparison.
 */
#include "holvap/versions.h"

#include "holvap/host_ipmi.h"
#include "holvap/image_check.h"
#include "holvap/output.h"
#include "holvap/state.h"

namespace holvap {

std::string FormatFlashVersion(uint8_t major, uint8_t bcdMinor) {
  return Format("%x.%02x", unsigned(major), unsigned(bcdMinor));
}

// 45 becomes 4 * 16 + 5 = 69, which is 0x45 and prints as 45 through %02x.
uint8_t ToBcd(uint8_t value) { return uint8_t((value / 10) * 16 + value % 10); }

// Loads the current globals into v first, so a field CheckImageFile leaves alone keeps its value.
// The copy back happens whatever the result.
int CheckImageIntoGlobals() {
  ImageVersion v;
  v.major = gImageMajorFirmwareRevision;
  v.minor = gImageMinorFirmwareRevision;
  v.build = gImageBuildNum;
  v.buildKnown = gImageBuildKnown;
  v.modelMask = gImageModelSupported;
  v.generation = gImageGeneration;
  int result = CheckImageFile(gInputDataFileName, &v);
  gImageMajorFirmwareRevision = v.major;
  gImageMinorFirmwareRevision = v.minor;
  gImageBuildNum = v.build;
  gImageBuildKnown = v.buildKnown;
  gImageModelSupported = v.modelMask;
  gImageGeneration = v.generation;
  return result;
}

namespace {

bool Retry(int (*request)()) {
  for (int attempt = 0; attempt < kIpmiAttempts; ++attempt) {
    if (request() == 0) return true;
  }
  return false;
}

}  // namespace

int CheckFirmwareVersions() {
  if (!Retry(FlashGetDeviceID)) return kControllerNotReachable;
  if (!Retry(GetControllerFeature)) return kControllerNotReachable;
  gFlashFirmwareVersionString = FormatFlashVersion(gFlashMajorFirmwareRevision, gFlashMinorFirmwareRevision);
  int result = CheckImageIntoGlobals();
  gFlashImageVersionString = Format("%d.%d", gImageMajorFirmwareRevision, gImageMinorFirmwareRevision);
  PrintNoXml(Format("\nTovik6 Version (current) :\t%s BUILD %d", gFlashFirmwareVersionString.c_str(),
                    gFlashBuildNum));
  PrintNoXml(Format("\nImage  Version           :\t%s BUILD %d\n", gFlashImageVersionString.c_str(),
                    gImageBuildNum));
  return result;
}

// The modulo keeps the shift below 32, as a 32-bit value requires: model 33 tests bit 1.
bool ImageFitsController() {
  return gFlashGeneration == gImageGeneration && ((gImageModelSupported >> (gFlashModelNumber % 32)) & 1u) != 0;
}

// A lower field decides only when the higher ones are equal: 2.00 is newer than 1.45 whatever the
// builds.
bool ImageIsNewer() {
  if (gImageMajorFirmwareRevision != gFlashMajorFirmwareRevision) {
    return gImageMajorFirmwareRevision > gFlashMajorFirmwareRevision;
  }
  if (gImageMinorFirmwareRevision != gFlashMinorFirmwareRevision) {
    return gImageMinorFirmwareRevision > gFlashMinorFirmwareRevision;
  }
  return gImageBuildNum > gFlashBuildNum;
}

// Converts the image's minor itself: decimal 45 matches a running 0x45. A minor already converted
// would not match.
bool UpdateConfirmed() {
  return gFlashMajorFirmwareRevision == gImageMajorFirmwareRevision &&
         gFlashMinorFirmwareRevision == ToBcd(gImageMinorFirmwareRevision) &&
         (!gImageBuildKnown || gFlashBuildNum == gImageBuildNum);
}

}  // namespace holvap
