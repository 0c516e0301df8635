#include "holvap/image_check.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <string_view>

#include "common/byteorder.h"
#include "common/nowait_file.h"
#include "holvap/crc32.h"
#include "holvap/file_io.h"

namespace holvap {
namespace {

constexpr std::string_view kModuleSignature = "$MODULE$";
constexpr uint16_t kEndSignature = 0x55AA;

// FMH field offsets.
constexpr size_t kFmhHeaderChecksum = 23;
constexpr size_t kFmhModuleLocation = 36;
constexpr size_t kFmhModuleChecksum = 50;
constexpr size_t kFmhEndSignature = 62;
// Locator field offsets.
constexpr size_t kLocSignature = 0;
constexpr size_t kLocHeaderOffset = 4;
constexpr size_t kLocModule = 8;
static_assert(kFmhEndSignature + 2 == kFmhSize);
static_assert(kLocModule + kModuleSignature.size() == kFmhLocatorSize);

// The one work buffer the image is read through.
std::array<uint8_t, kImageBlockSize> gTempBuf;

bool HasSignature(const uint8_t* p) {
  return std::memcmp(p, kModuleSignature.data(), kModuleSignature.size()) == 0;
}

// A decimal number as sscanf's %d takes it: blanks, a sign, digits. Saturates
// instead of overflowing; the caller truncates.
bool ParseNumber(std::string_view text, size_t* pos, int64_t* value) {
  size_t i = *pos;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  size_t start = i;
  int64_t v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (v < (int64_t(1) << 40)) v = v * 10 + (text[i] - '0');
  }
  if (i == start) return false;
  *value = negative ? -v : v;
  *pos = i;
  return true;
}

// Matches "KEY=" at the start of text, then a number.
bool ParseKeyNumber(std::string_view text, std::string_view key, int64_t* value) {
  if (text.substr(0, key.size()) != key) return false;
  size_t pos = key.size();
  return ParseNumber(text, &pos, value);
}

void ParseVersionText(std::string_view text, ImageVersion* v) {
  constexpr std::string_view kVersion = "FW_VERSION=";
  if (text.substr(0, kVersion.size()) == kVersion) {
    size_t pos = kVersion.size();
    int64_t n = 0;
    if (ParseNumber(text, &pos, &n)) {
      v->major = uint8_t(n);
      if (pos < text.size() && text[pos] == '.' && (++pos, ParseNumber(text, &pos, &n))) {
        v->minor = uint8_t(n);
        if (pos < text.size() && text[pos] == '.' && (++pos, ParseNumber(text, &pos, &n))) {
          v->build = uint8_t(n);
          v->buildKnown = true;
        }
      }
    }
  }
  size_t model = text.find("FW_SUP_MODEL");
  if (model == std::string_view::npos) return;
  int64_t n = 0;
  if (ParseKeyNumber(text.substr(model), "FW_SUP_MODEL=", &n)) v->modelMask = uint32_t(n);
  size_t generation = text.find("FW_GENERATION", model);
  if (generation != std::string_view::npos && ParseKeyNumber(text.substr(generation), "FW_GENERATION=", &n)) {
    v->generation = uint32_t(n);
  }
}

}  // namespace

uint8_t ByteSum(const uint8_t* bytes, size_t count) {
  uint8_t sum = 0;
  for (size_t i = 0; i < count; ++i) sum = uint8_t(sum + bytes[i]);
  return sum;
}

bool IsValidFMH(const uint8_t* header) {
  return HasSignature(header) && qel::GetLe16(header + kFmhEndSignature) == kEndSignature &&
         ByteSum(header, kFmhSize) == 0;
}

int64_t IsValidFMHLocator(const uint8_t* locator) {
  if (HasSignature(locator + kLocModule) && qel::GetLe16(locator + kLocSignature) == kEndSignature &&
      ByteSum(locator, kFmhLocatorSize) == 0) {
    return qel::GetLe32(locator + kLocHeaderOffset);
  }
  return -1;
}

std::optional<size_t> FindFMH(const uint8_t* block, size_t length) {
  if (length < kFmhSize) return std::nullopt;
  if (IsValidFMH(block)) return size_t{0};
  if (length < kFmhLocatorSize) return std::nullopt;
  int64_t offset = IsValidFMHLocator(block + length - kFmhLocatorSize);
  if (offset < 0 || uint64_t(offset) > length - kFmhSize) return std::nullopt;
  if (!IsValidFMH(block + offset)) return std::nullopt;
  return size_t(offset);
}

int CheckImageFile(const std::string& path, ImageVersion* version) {
  // Only a regular file: a FIFO or device would wait or never end.
  UniqueFd fd(qel::OpenNoWait(path.c_str(), O_RDONLY, qel::kFileRegular));
  if (!fd) return kImageUnreadable;
  off_t end = lseek(fd.get(), 0, SEEK_END);
  if (end < 0) return kImageUnreadable;
  const uint64_t size = uint64_t(end);
  if (size < kImageBlockSize) return kImageUnreadable;
  if (lseek(fd.get(), off_t(size - kImageBlockSize), SEEK_SET) < 0) return kImageUnreadable;
  if (ReadFull(fd.get(), gTempBuf.data(), kImageBlockSize) != ssize_t(kImageBlockSize)) {
    return kImageUnreadable;
  }

  std::optional<size_t> header = FindFMH(gTempBuf.data(), kImageBlockSize);
  if (!header) return kImageNotRecognized;
  const uint8_t* fmh = gTempBuf.data() + *header;
  const uint32_t location = qel::GetLe32(fmh + kFmhModuleLocation);
  if (location >= kImageBlockSize) return kImageNotRecognized;

  // The version text runs to the first zero byte, never past the block.
  const char* text = reinterpret_cast<const char*>(gTempBuf.data() + location);
  std::string_view area(text, strnlen(text, kImageBlockSize - location));
  ImageVersion parsed;
  ParseVersionText(area, &parsed);
  *version = parsed;
  const uint32_t expected = qel::GetLe32(fmh + kFmhModuleChecksum);

  // The checksum byte and the module checksum field of a header at the start
  // of the last block stay out of the CRC. These are fixed block offsets: an
  // image whose header the locator found elsewhere skips the same bytes.
  const uint64_t lastBlock = size / kImageBlockSize - 1;
  if (lseek(fd.get(), 0, SEEK_SET) < 0) return kImageUnreadable;
  uint32_t crc = Crc32Init();
  uint64_t done = 0;
  for (uint64_t block = 0; done < size; ++block) {
    if (ReadFull(fd.get(), gTempBuf.data(), kImageBlockSize) != ssize_t(kImageBlockSize)) {
      return kImageUnreadable;
    }
    const bool last = block == lastBlock;
    for (size_t i = 0; i < kImageBlockSize; ++i) {
      if (last && (i == kFmhHeaderChecksum || (i >= kFmhModuleChecksum && i < kFmhModuleChecksum + 4))) continue;
      crc = Crc32Update(crc, gTempBuf[i]);
    }
    done += kImageBlockSize;
  }
  return Crc32Final(crc) == expected ? kImageGood : kImageNotRecognized;
}

}  // namespace holvap
