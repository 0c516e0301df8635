// What the controller's codes mean to the request processor.
#pragma once

#include <cstdint>

#include "devices/device_types.h"

namespace sorpen {

// A DeviceStatus code: its text and whether the medium is unmapped.
struct DeviceStatusRow {
  uint32_t code;
  const char* text;
  bool unmap;
};

constexpr DeviceStatusRow kDeviceStatusTable[] = {
    {0, "", false},
    {1, "Command not supported", false},
    {2, "Read failed", false},
    {3, "Write failed", false},
    {4, "USB not connected", false},
    {5, "Drive already attached", false},
    {6, "Drive disabled", true},
    {7, "Unknown configuration option", false},
    {8, "Request failed", true},
    {9, "Unknown cause", true},
};
constexpr DeviceStatusRow kDeviceStatusOther = {10, "Unspecified error.", false};

constexpr bool deviceStatusRowsInOrder() {
  for (uint32_t i = 0; i < sizeof kDeviceStatusTable / sizeof kDeviceStatusTable[0]; ++i)
    if (kDeviceStatusTable[i].code != i) return false;
  return true;
}
static_assert(deviceStatusRowsInOrder(), "rows are indexed by their code");

constexpr const DeviceStatusRow& deviceStatusRow(uint32_t code) {
  return code < sizeof kDeviceStatusTable / sizeof kDeviceStatusTable[0] ? kDeviceStatusTable[code]
                                                                         : kDeviceStatusOther;
}

// A VDiskInfo kind: the remote device made from it and its display name.
struct DiskKindRow {
  uint8_t kind;
  int32_t remoteType;
  const char* displayFormat;
};

constexpr DiskKindRow kDiskKindTable[] = {
    {2, REMOTE_CD_DVD, "CD/DVD (%i)"},
    {4, REMOTE_FLOPPY, "Floppy (%i)"},
    {1, REMOTE_BLOCK, "Generic Block Device (%i)"},
};

}  // namespace sorpen
