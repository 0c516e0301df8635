// Version and compatibility decisions of the flasher.
#pragma once

#include <cstdint>
#include <string>

namespace holvap {

// Results of CheckFirmwareVersions besides the image check's own.
inline constexpr int kControllerNotReachable = -1;

// "%x.%02x" of major and BCD minor, e.g. 1.45.
std::string FormatFlashVersion(uint8_t major, uint8_t bcdMinor);
// Decimal 0..99 to BCD, in 8-bit arithmetic.
uint8_t ToBcd(uint8_t value);

// CheckImageFile on gInputDataFileName into the image globals.
int CheckImageIntoGlobals();
// Reads the controller's firmware (3 tries each request) and the image's
// version; 0, -1 controller not reachable, or the image check's result.
int CheckFirmwareVersions();

// The image is for this controller's generation and model.
bool ImageFitsController();
// The image (minor already in BCD) is newer than the running firmware.
bool ImageIsNewer();
// The running firmware equals the image (minor decimal, as CheckImageFile
// leaves it): major, minor and, when the image names one, the build.
bool UpdateConfirmed();

}  // namespace holvap
