// SDR records written by hand for the SEL decoder's tests: full and compact
// sensor records of owner 0x20 and FRU device locators.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

namespace sdr_build {

using Sdr = std::array<uint8_t, 64>;

// The 64-byte record starts zeroed, so a field not set here reads as 0. Byte 4 counts what follows
// the five-byte header: the name starts at 48, so the length is 43 plus the name. Byte 47 holds
// 0xC0 for 8-bit text with the name length in its low bits, so "Card" gives 0xC4.
inline Sdr Full(uint8_t sensor, uint8_t sensorType, uint8_t entityId, uint8_t instance, const std::string& name,
                uint8_t mask = 0) {
  Sdr r{};
  r[0] = sensor;
  r[2] = 0x51;
  r[3] = 0x01;
  r[4] = uint8_t(43 + name.size());
  r[5] = 0x20;
  r[7] = sensor;
  r[8] = entityId;
  r[9] = instance;
  r[12] = sensorType;
  r[18] = mask;
  r[47] = uint8_t(0xC0 | name.size());
  std::memcpy(&r[48], name.data(), std::min<size_t>(name.size(), 16));
  return r;
}

// One compact record answers for share sensor numbers from base on: base 0x50 with share 4 covers
// 0x50 to 0x53. The name starts at 32, hence the length of 27 plus the name, and it must fit in
// the remaining 32 bytes.
inline Sdr Compact(uint8_t base, uint8_t share, uint8_t entityId, uint8_t instance, const std::string& name) {
  Sdr r{};
  r[3] = 0x02;
  r[4] = uint8_t(27 + name.size());
  r[5] = 0x20;
  r[7] = base;
  r[8] = entityId;
  r[9] = instance;
  r[23] = share;
  r[31] = uint8_t(0xC0 | name.size());
  std::memcpy(&r[32], name.data(), name.size());
  return r;
}

// A locator names an entity and has no sensor number. Its entity id and instance sit at 12 and 13,
// not at 8 and 9 as in the sensor records.
inline Sdr FruLocator(uint8_t entityId, uint8_t instance, const std::string& name) {
  Sdr r{};
  r[3] = 0x11;
  r[4] = uint8_t(11 + name.size());
  r[12] = entityId;
  r[13] = instance;
  r[15] = uint8_t(0xC0 | name.size());
  std::memcpy(&r[16], name.data(), name.size());
  return r;
}

}  // namespace sdr_build
