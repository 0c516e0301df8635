// CD/DVD drives through the CD-ROM interface of the system.
#pragma once

#include <memory>
#include <string>

#include "readers/cdrom_device.h"
#include "readers/cdrom_image_reader.h"

namespace morbay {

// Adds nothing to CCDROMReader; it sets drive readers apart from the image reader, which derives
// from that class directly.
class CCDROMMediaReader : public CCDROMReader {};

class CLinuxMediaReader : public CCDROMMediaReader {
 public:
  // Takes ownership of the device. A test can pass a fake one; by default it is the Linux drive.
  explicit CLinuxMediaReader(std::unique_ptr<CdromDevice> device = MakeLinuxCdromDevice())
      : device_(std::move(device)) {}
  int32_t OpenDevice(const std::string& path, int byteOrder) override;
  int32_t Close() override;
  int32_t ExecuteSCSICmd(std::span<const uint8_t> request, std::span<uint8_t> response,
                         uint32_t* n) override;
  const char* Version() const override { return "1.8"; }

 private:
  int32_t ReadCapacity(uint32_t* blockSize, uint64_t* blockCount);
  int32_t ReadBlocks(const uint8_t* cdb, std::span<uint8_t> data, uint32_t* n);
  int32_t ReadToc(const uint8_t* cdb, std::span<uint8_t> data, uint32_t* n);

  std::unique_ptr<CdromDevice> device_;
  bool open_ = false;
  int byteOrder_ = 0;
  // Zero means not known yet, which makes the next read query the disc first.
  uint32_t blockSize_ = 0;
  // The count last seen, against which TEST UNIT READY detects a change.
  uint64_t blockCount_ = 0;
  std::string path_;
};

}  // namespace morbay
