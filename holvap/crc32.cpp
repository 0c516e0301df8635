/*
 * Computes a reflected CRC-32 a byte at a time from a table built at compile time; Init, Update
 * for each byte and Final must run in that order, as Crc32Buffer does.
 */
#include "holvap/crc32.h"

#include <array>

namespace holvap {
namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;

constexpr std::array<uint32_t, 256> MakeTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1u) ? kPolynomial ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

constexpr std::array<uint32_t, 256> CrcLookUpTable = MakeTable();
static_assert(CrcLookUpTable[1] == 0x77073096u);
static_assert(CrcLookUpTable[255] == 0x2D02EF8Du);

}  // namespace

uint32_t Crc32Init() { return 0xFFFFFFFFu; }

uint32_t Crc32Update(uint32_t crc, uint8_t byte) {
  // The low byte of crc ^ byte picks the entry: from the initial value, byte 0 picks entry 255.
  return CrcLookUpTable[(crc ^ byte) & 0xFFu] ^ (crc >> 8);
}

uint32_t Crc32Final(uint32_t crc) { return crc ^ 0xFFFFFFFFu; }

uint32_t Crc32Buffer(const uint8_t* bytes, size_t count) {
  uint32_t crc = Crc32Init();
  for (size_t i = 0; i < count; ++i) crc = Crc32Update(crc, bytes[i]);
  return Crc32Final(crc);
}

}  // namespace holvap
