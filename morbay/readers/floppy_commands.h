// The floppy/USB command set, shared by the image reader and the drive
// reader: each command runs on a medium opened for that command alone.
#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <string>

namespace morbay {

struct FloppyGeometry {
  uint32_t blockSize = 0;
  uint64_t blockCount = 0;
};

// Reads the geometry of an open medium; returns a reader result.
using FloppyGeometryFn = int32_t (*)(int fd, FloppyGeometry* geometry);

// The geometry of an image: the boot sector's BPB when its media descriptor
// is 0xF0 or above, else 512-byte blocks over the whole size.
int32_t ImageGeometry(int fd, FloppyGeometry* geometry);

// The size of an open medium in bytes: a file's size or a device's.
// False when it cannot be found.
bool MediumBytes(int fd, uint64_t* bytes);

struct FloppyMedium {
  int fd;                    // open read-only for this command
  const std::string& path;   // reopened for update by WRITE(10)
  FloppyGeometryFn geometry;
  const char* source;        // source name for log lines
  // The real size of the medium: the geometry read from the medium's own
  // boot sector may narrow it, never widen it.
  uint64_t mediumBytes = std::numeric_limits<uint64_t>::max();
  bool writeProtected = false;
};

// Executes the command block of request (operation code at byte 41) and
// fills the response data from byte 61; *n is the data length.
int32_t ExecuteFloppyCommand(const FloppyMedium& medium, std::span<const uint8_t> request,
                             std::span<uint8_t> response, uint32_t* n);

}  // namespace morbay
