// The two forms of the host IPMI library's raw request record, built and
// read field by field (32-bit words little-endian). The answer is written
// over the request bytes; the record is handed over as request and response.
#pragma once

#include <array>
#include <cstdint>

#include "common/byteorder.h"

constexpr size_t kRawIpmiRecordSize = 96;
using RawIpmiRequest = std::array<uint8_t, kRawIpmiRecordSize>;

namespace rawipmi {

// Both forms.
constexpr size_t kIoctlStatus = 8;
constexpr size_t kBqvStatus = 12;
constexpr size_t kRequestType = 16;

// Type 11: addressed by responder address, request bytes at 32.
constexpr uint32_t kType11 = 11;
constexpr size_t kT11ResponderAddress = 20;
constexpr size_t kT11RequestLength = 24;
constexpr size_t kT11ResponseLength = 28;
constexpr size_t kT11NetFnLun = 32;
constexpr size_t kT11Command = 33;

// Type 10: addressed by slave address, request bytes at 28.
constexpr uint32_t kType10 = 10;
constexpr size_t kT10RequestLength = 20;
constexpr size_t kT10ResponseLength = 24;
constexpr size_t kT10NetFnLun = 28;
constexpr size_t kT10Command = 29;
constexpr size_t kT10CompletionCode = 30;
constexpr size_t kT10SlaveAddress = 63;
static_assert(kT10SlaveAddress + 5 <= kRawIpmiRecordSize);

constexpr uint8_t kNetFnAppLun0 = 0x18;
constexpr uint8_t kCmdGetDeviceId = 0x01;
constexpr uint8_t kCmdColdReset = 0x02;

inline RawIpmiRequest Type11(uint8_t responder, uint8_t command, uint32_t responseRoom) {
  RawIpmiRequest r{};
  qel::PutLe32(&r[kRequestType], kType11);
  r[kT11ResponderAddress] = responder;
  qel::PutLe32(&r[kT11RequestLength], 2);
  qel::PutLe32(&r[kT11ResponseLength], responseRoom);
  r[kT11NetFnLun] = kNetFnAppLun0;
  r[kT11Command] = command;
  return r;
}

inline RawIpmiRequest Type10(uint8_t slave, uint8_t command, uint32_t responseRoom) {
  RawIpmiRequest r{};
  qel::PutLe32(&r[kRequestType], kType10);
  qel::PutLe32(&r[kT10RequestLength], 2);
  qel::PutLe32(&r[kT10ResponseLength], responseRoom);
  r[kT10NetFnLun] = kNetFnAppLun0;
  r[kT10Command] = command;
  r[kT10SlaveAddress] = slave;
  return r;
}

}  // namespace rawipmi
