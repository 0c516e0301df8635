// CRC-32 of IEEE 802.3 (reflected polynomial 0xEDB88320), table driven.
#pragma once

#include <cstddef>
#include <cstdint>

namespace holvap {

uint32_t Crc32Init();
uint32_t Crc32Update(uint32_t crc, uint8_t byte);
uint32_t Crc32Final(uint32_t crc);
uint32_t Crc32Buffer(const uint8_t* bytes, size_t count);

}  // namespace holvap
