// What the redirection needs of every reader: open a medium, answer one SCSI
// request into a response packet, close.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace morbay {

class CMediaReader {
 public:
  virtual ~CMediaReader() = default;
  // byteOrder 0: big-endian command and reply fields (the only use).
  virtual int32_t OpenDevice(const std::string& path, int byteOrder) = 0;
  virtual int32_t Close() = 0;
  // request: the packet as received (at least 61 bytes); response: the
  // response buffer. Fills response bytes 0 to 60 and the data; *n is the
  // data length. Returns the result code that the status was made from.
  virtual int32_t ExecuteSCSICmd(std::span<const uint8_t> request, std::span<uint8_t> response,
                                 uint32_t* n) = 0;
  virtual const char* Version() const = 0;
};

}  // namespace morbay
