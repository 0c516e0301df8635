// Single raw requests for host-side information: the controller's MAC on
// modular systems, the host's MAC list, sensor redundancy, the
// LAN-on-motherboard status and the NIC selection.
#pragma once

#include <cstddef>
#include <cstdint>

struct QelIpmi;
using QelIpmiStatus = uint32_t;

constexpr size_t kMacListSize = 256;
constexpr size_t kMacEntrySize = 8;
constexpr uint8_t kMacEntryIscsi = 0x10;
constexpr uint8_t kRedundancyNotAvailable = 0x80;

using QelIpmiIndexedByteFn = QelIpmiStatus (*)(QelIpmi* table, uint8_t index, uint8_t* out);
using QelIpmiSetRedundancyFn = QelIpmiStatus (*)(QelIpmi* table, uint8_t index, uint8_t policy);
using QelIpmiByteFn = QelIpmiStatus (*)(QelIpmi* table, uint8_t* inOut);

QelIpmiStatus getOemNicMacAddr(QelIpmi* table, uint8_t* mac);
// The list of 8-byte entries (flag, port index, six address bytes).
QelIpmiStatus getMacAddress(QelIpmi* table, uint16_t* total, uint8_t* list);
// Slots 292 to 295; the index is not used.
QelIpmiStatus getQelSensorRedundancyPolicy(QelIpmi* table, uint8_t index, uint8_t* out);
QelIpmiStatus setQelSensorRedundancyPolicy(QelIpmi* table, uint8_t index, uint8_t policy);
QelIpmiStatus getQelSensorRedundancyCap(QelIpmi* table, uint8_t index, uint8_t* out);
QelIpmiStatus getQelSensorRedundancyStatus(QelIpmi* table, uint8_t index, uint8_t* out);
// Slot 297: the NIC selection byte.
QelIpmiStatus getNicSelection(QelIpmi* table, uint8_t* out);
// Slot 298: the selector in, the status out.
QelIpmiStatus getLOMStatus(QelIpmi* table, uint8_t* selectorStatus);
