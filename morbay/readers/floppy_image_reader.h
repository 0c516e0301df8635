// Floppy and USB-key images (and block devices named by a /dev/ path),
// served as a removable SCSI disk. The image is opened for each command and
// never held open between commands.
#pragma once

#include <string>

#include "readers/floppy_commands.h"
#include "readers/media_reader.h"

namespace morbay {

struct FloppyImageState {
  std::string path;
  int byteOrder = 0;
  FloppyGeometry geometry;
  uint64_t mediumBytes = 0;     // the image's size when it was opened
  bool writeProtected = false;  // the image may not be written
  bool attention = false;
  bool open = false;
};

int32_t OpenFloppyImage(const std::string& path, FloppyImageState* state);
int32_t CloseFloppyImage(FloppyImageState* state);

class CFloppyReader : public CMediaReader {};

class CFloppyImgFileReader : public CFloppyReader {
 public:
  int32_t OpenDevice(const std::string& path, int byteOrder) override;
  int32_t Close() override { return CloseFloppyImage(&state_); }
  int32_t ExecuteSCSICmd(std::span<const uint8_t> request, std::span<uint8_t> response,
                         uint32_t* n) override;
  const char* Version() const override { return "1.9"; }
  // Copies the open image into a file, or a file onto the open image; -5
  // when no image is open, -4 when the copy fails; a write-protected image
  // (-13) or a file longer than the image (-6) is not copied onto.
  int32_t CopyImageToFile(const std::string& file);
  int32_t CopyFileToImage(const std::string& file);
  const FloppyImageState& state() const { return state_; }

 private:
  FloppyImageState state_;
};

}  // namespace morbay
