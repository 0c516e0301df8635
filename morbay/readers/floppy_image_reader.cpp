#include "readers/floppy_image_reader.h"

#include <fcntl.h>

#include <cstring>

#include "readers/file_handle.h"
#include "readers/reader_log.h"
#include "readers/reader_result.h"
#include "readers/scsi_layout.h"

namespace morbay {
namespace {

constexpr const char* kSource = "floppyimagereader";
constexpr size_t kMaxPath = 256;

// Opens the image read-only for one command.
int32_t OpenForCommand(const std::string& path, FileHandle* out) {
  *out = FileHandle(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!out->valid()) {
    MORBAY_LOG(LOG_CRIT, kSource, "Unable to open image file - %s\n", path.c_str());
    return kResultNoMedium;
  }
  return kResultGood;
}

}  // namespace

int32_t OpenFloppyImage(const std::string& path, FloppyImageState* state) {
  if (state->open) {
    MORBAY_LOG(LOG_CRIT, kSource, "CloseFloppyImage is not called for previous image file\n");
    return kResultAlreadyOpen;
  }
  if (path.size() > kMaxPath) {
    MORBAY_LOG(LOG_CRIT, kSource, "Image file path is too long.\n");
    return kResultPathTooLong;
  }
  FileHandle file;
  if (int32_t r = OpenForCommand(path, &file); r != kResultGood) return r;
  FloppyGeometry geometry;
  int32_t r = ImageGeometry(file.get(), &geometry);
  if (r == kResultGood) {
    state->path = path;
    state->geometry = geometry;
    state->byteOrder = 0;
    state->attention = true;
    state->open = true;
  }
  return r;
}

int32_t CloseFloppyImage(FloppyImageState* state) {
  state->open = false;
  return kResultGood;
}

int32_t CFloppyImgFileReader::OpenDevice(const std::string& path, int byteOrder) {
  int32_t r = OpenFloppyImage(path, &state_);
  if (r == kResultGood) state_.byteOrder = byteOrder;
  return r;
}

int32_t CFloppyImgFileReader::ExecuteSCSICmd(std::span<const uint8_t> request, std::span<uint8_t> response,
                                             uint32_t* n) {
  std::memcpy(response.data(), request.data(), kScsiDataOffset);
  *n = 0;
  int32_t result;
  if (!state_.open) {
    MORBAY_LOG(LOG_CRIT, kSource, "ExecuteSCSICmd called before using OpenDevice\n");
    result = kResultNoMedium;
  } else if (state_.attention) {
    state_.attention = false;
    result = kResultMediumChanged;
  } else {
    FileHandle file;
    result = OpenForCommand(state_.path, &file);
    if (result == kResultGood)
      result = ExecuteFloppyCommand({file.get(), state_.path, ImageGeometry, kSource}, request, response, n);
  }
  SetScsiStatus(response, result, *n);
  return result;
}

}  // namespace morbay
