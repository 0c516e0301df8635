// TFTP packets of the older stack: RFC 1350's opcodes with little-endian
// 16-bit fields and 2048-byte data blocks.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint16_t kTftpReadRequest = 1;
constexpr uint16_t kTftpWriteRequest = 2;
constexpr uint16_t kTftpData = 3;
constexpr uint16_t kTftpAck = 4;
constexpr uint16_t kTftpError = 5;
constexpr size_t kTftpBlockSize = 2048;
constexpr size_t kTftpMaxPacket = kTftpBlockSize + 4;
// A transfer ends before the 16-bit block number would wrap.
constexpr uint32_t kTftpLastBlock = 0xFFFF;

// Request: opcode, name, NUL, "octet", NUL. Its length, or 0 when it does not fit.
size_t TftpBuildRequest(uint16_t opcode, const char* name, uint8_t* out, size_t outSize);
size_t TftpBuildData(uint16_t block, const uint8_t* data, size_t length, uint8_t* out, size_t outSize);
size_t TftpBuildAck(uint16_t block, uint8_t* out, size_t outSize);

struct TftpPacket {
  uint16_t opcode = 0;
  uint16_t number = 0;  // block or error number
  const uint8_t* data = nullptr;
  size_t dataLength = 0;  // data bytes, or the error text's bytes
};
// False for fewer than 4 bytes.
bool TftpParse(const uint8_t* packet, size_t length, TftpPacket* out);

// Reads the next block of a local file: up to 2048 bytes, short only at its
// end; -1 on a read error.
long TftpReadBlock(int fd, uint8_t* out);

// Resends of one block before a write gives up.
constexpr int kTftpResendLimit = 6;
