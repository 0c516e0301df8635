// Firmware image checks: the module header (FMH) in the image's last 64 KB,
// its locator, the version text and the CRC-32 of the whole file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace holvap {

inline constexpr size_t kImageBlockSize = 65536;
inline constexpr size_t kFmhSize = 64;
inline constexpr size_t kFmhLocatorSize = 16;

// Results of CheckImageFile.
inline constexpr int kImageGood = 0;
inline constexpr int kImageUnreadable = -2;
inline constexpr int kImageNotRecognized = -3;

struct ImageVersion {
  uint8_t major = 0;
  uint8_t minor = 0;  // decimal, as written in the image
  uint8_t build = 0;
  bool buildKnown = false;  // the version text carried a build number
  uint32_t modelMask = 0;
  uint32_t generation = 0;
};

uint8_t ByteSum(const uint8_t* bytes, size_t count);
bool IsValidFMH(const uint8_t* header);
// The header offset the locator names, or -1.
int64_t IsValidFMHLocator(const uint8_t* locator);
// Offset of the header inside the block, if there is one.
std::optional<size_t> FindFMH(const uint8_t* block, size_t length);

// Checks the image at path. The version outputs are stored once the header
// is found, also when the checksum then fails.
int CheckImageFile(const std::string& path, ImageVersion* version);

}  // namespace holvap
