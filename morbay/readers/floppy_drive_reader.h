// Floppy drives and USB floppies or keys as whole drives. Only listed drives
// open: /dev/fd0 to fd7 of type "H1440", USB floppies and USB disks.
#pragma once

#include <string>
#include <vector>

#include "readers/floppy_image_reader.h"

namespace morbay {

// Finds the drives below root ("/" on a live system; a fixture tree in tests).
std::vector<std::string> FloppyDriveList(const std::string& root = "/");

class CFloppyMediaReader : public CFloppyReader {};

class CLinuxFloppyReader : public CFloppyMediaReader {
 public:
  explicit CLinuxFloppyReader(std::string root = "/") : root_(std::move(root)) {}
  int32_t OpenDevice(const std::string& path, int byteOrder) override;
  int32_t Close() override;
  int32_t ExecuteSCSICmd(std::span<const uint8_t> request, std::span<uint8_t> response,
                         uint32_t* n) override;
  const char* Version() const override { return "1.9"; }

 private:
  std::string root_;
  bool open_ = false;
  int byteOrder_ = 0;
  std::string device_;
};

}  // namespace morbay
