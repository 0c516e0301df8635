// ISO 9660 images served as a CD-ROM drive. The image is opened for each
// command and never held open between commands.
#pragma once

#include <string>

#include "readers/media_reader.h"

namespace morbay {

struct CDROMImageState {
  std::string path;
  int byteOrder = 0;
  uint32_t blockSize = 2048;
  uint64_t blockCount = 0;
  bool fresh = false;       // the next command answers good without data
  bool attention = false;   // the next TEST UNIT READY or READ CAPACITY reports a change
  bool open = false;
};

int32_t OpenCDROMImage(const std::string& path, CDROMImageState* state);
int32_t CloseCDROMImage(CDROMImageState* state);

class CCDROMReader : public CMediaReader {};

class CCDROMImgFileReader : public CCDROMReader {
 public:
  int32_t OpenDevice(const std::string& path, int byteOrder) override;
  int32_t Close() override { return CloseCDROMImage(&state_); }
  int32_t ExecuteSCSICmd(std::span<const uint8_t> request, std::span<uint8_t> response,
                         uint32_t* n) override;
  const char* Version() const override { return "1.8"; }

 private:
  CDROMImageState state_;
};

}  // namespace morbay
