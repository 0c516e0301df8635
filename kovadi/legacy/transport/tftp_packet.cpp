/*
 * Builds and parses TFTP packets in the caller's buffers and reads local files in blocks, for both
 * transports. The builders return the packet's length, or 0 without writing when it cannot be
 * built. TftpParse copies no data: out->data points into the packet and holds only as long as that
 * buffer is unchanged.
 */
#include "legacy/transport/tftp_packet.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/byteorder.h"

size_t TftpBuildRequest(uint16_t opcode, const char* name, uint8_t* out, size_t outSize) {
  static constexpr char kMode[] = "octet";
  const size_t nameLength = name ? std::strlen(name) : 0;
  // sizeof kMode counts its NUL, so the name "a.bin" takes 2 + 5 + 1 + 6 = 14 bytes. A null name
  // is sent as an empty one.
  const size_t length = 2 + nameLength + 1 + sizeof kMode;
  if (!out || length > outSize) return 0;
  qel::PutLe16(out, opcode);
  if (nameLength) std::memcpy(out + 2, name, nameLength);
  out[2 + nameLength] = 0;
  std::memcpy(out + 3 + nameLength, kMode, sizeof kMode);
  return length;
}

size_t TftpBuildData(uint16_t block, const uint8_t* data, size_t length, uint8_t* out, size_t outSize) {
  if (!out || length > kTftpBlockSize || length + 4 > outSize || (length && !data)) return 0;
  qel::PutLe16(out, kTftpData);
  qel::PutLe16(out + 2, block);
  if (length) std::memcpy(out + 4, data, length);
  return length + 4;
}

size_t TftpBuildAck(uint16_t block, uint8_t* out, size_t outSize) {
  if (!out || outSize < 4) return 0;
  qel::PutLe16(out, kTftpAck);
  qel::PutLe16(out + 2, block);
  return 4;
}

bool TftpParse(const uint8_t* packet, size_t length, TftpPacket* out) {
  if (!packet || !out || length < 4) return false;
  out->opcode = qel::GetLe16(packet);
  out->number = qel::GetLe16(packet + 2);
  out->data = packet + 4;
  out->dataLength = length - 4;
  return true;
}

// read may return less than asked before the end of the file, so it is repeated until the block is
// full; a block short for that reason would end the transfer early.
long TftpReadBlock(int fd, uint8_t* out) {
  size_t got = 0;
  while (got < kTftpBlockSize) {
    const ssize_t n = read(fd, out + got, kTftpBlockSize - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += size_t(n);
  }
  return long(got);
}
