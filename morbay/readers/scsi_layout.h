// Byte positions of the IUSB SCSI request and response that the readers use.
#pragma once

#include <cstddef>
#include <cstdint>

namespace morbay {

constexpr size_t kIusbHeaderSize = 32;
constexpr size_t kIusbDataLengthOffset = 12;    // 32-bit little-endian, bytes after the header
constexpr size_t kScsiCdbOffset = 41;           // 12-byte command block
constexpr size_t kScsiStatusOffset = 53;        // status, sense key, ASC, ASCQ
constexpr size_t kScsiDataLengthOffset = 57;    // 32-bit, host byte order (little-endian here)
constexpr size_t kScsiDataOffset = 61;
constexpr size_t kScsiHeaderDataBias = 29;      // header data length = n + 29
constexpr size_t kMaxTransferBytes = 262144;    // data area of a response packet
constexpr size_t kPacketBufferSize = 262208;    // one request or response buffer

static_assert(kScsiDataOffset == kIusbHeaderSize + kScsiHeaderDataBias);
static_assert(kPacketBufferSize >= kScsiDataOffset + kMaxTransferBytes);

}  // namespace morbay
