// Store keys and default records that the built-in handlers and qelsim share.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

namespace qelsim {

// Get Device ID answer data (15 bytes).
constexpr const char* kKeyDeviceId = "device.id";
constexpr std::array<uint8_t, 15> kDefaultDeviceId = {0x20, 0x01, 0x02, 0x10, 0x02, 0xBF, 0x8F, 0x1D,
                                                      0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00};

// Sensor readings: "sensor.XX" holds reading, flags, state 1, state 2;
// "sensor.XX.cc" a completion code the sensor answers instead.
inline std::string SensorKey(uint8_t sensor, const char* suffix = "") {
  char key[32];
  std::snprintf(key, sizeof key, "sensor.%02x%s", sensor, suffix);
  return key;
}
// The management-module status sensor; its state byte names the kind.
constexpr uint8_t kModuleStatusSensor = 0x70;
constexpr uint8_t kDefaultReadingFlags = 0xC0;  // event messages and scanning on
constexpr uint8_t kDefaultModuleState = 0x01;   // current monolithic controller

// Channels: "channel.N.info" is the 9-byte Get Channel Info answer (medium
// 0 = no such channel); "channel.N.access.nv" / ".vol" the access and
// privilege bytes.
inline std::string ChannelKey(uint8_t channel, const char* suffix) {
  char key[40];
  std::snprintf(key, sizeof key, "channel.%u.%s", channel, suffix);
  return key;
}
constexpr uint8_t kMediumLan = 4;
constexpr uint8_t kMediumSerial = 5;
inline std::array<uint8_t, 9> ChannelInfo(uint8_t channel, uint8_t medium) {
  uint8_t protocol = medium == kMediumLan ? 0x01 : medium == kMediumSerial ? 0x05 : 0x00;
  return {channel, medium, protocol, 0x80, 0xF2, 0x1B, 0x00, 0x00, 0x00};
}
inline uint8_t DefaultMedium(uint8_t channel) {
  return channel == 1 ? kMediumLan : channel == 2 ? kMediumSerial : 0;
}
constexpr std::array<uint8_t, 2> kDefaultChannelAccess = {0x02, 0x04};

}  // namespace qelsim
