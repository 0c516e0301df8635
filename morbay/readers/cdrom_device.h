// The system calls of a CD/DVD drive, behind one seam so the drive reader
// is tested with a fake drive.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>

namespace morbay {

// Disc kinds of the disc status query (the Linux CDS_ values).
enum class DiscKind { kNone, kAudio, kData1, kData2, kXa21, kXa22, kOther };

struct TocEntry {
  uint8_t adr = 0;
  uint8_t control = 0;
  uint8_t address[4] = {};  // MSF: 0, M, S, F; LBA: big-endian
};

class CdromDevice {
 public:
  virtual ~CdromDevice() = default;
  virtual bool Exists(const std::string& path) = 0;
  virtual bool Open(const std::string& path) = 0;   // read-only, without blocking
  virtual void Close() = 0;
  virtual DiscKind DiscStatus() = 0;
  virtual int64_t Size() = 0;                        // bytes, -1 when unknown
  virtual ssize_t ReadAt(uint8_t* buffer, size_t length, uint64_t offset) = 0;
  virtual bool TocHeader(uint8_t* first, uint8_t* last) = 0;
  virtual bool TocEntryOf(uint8_t track, bool msf, TocEntry* entry) = 0;
};

std::unique_ptr<CdromDevice> MakeLinuxCdromDevice();

}  // namespace morbay
