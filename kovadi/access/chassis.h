// Chassis status and control, the host watchdog timer, and the host's boot
// flags (System Boot Options parameters 5 and 3).
#pragma once

#include <cstddef>
#include <cstdint>

struct QelIpmi;
using QelIpmiStatus = uint32_t;

constexpr size_t kChassisStatusSize = 4;
constexpr size_t kWatchdogSize = 8;
constexpr size_t kBootFlagsSize = 5;

// Chassis control bytes.
constexpr uint8_t kChassisPowerDown = 0;
constexpr uint8_t kChassisPowerUp = 1;
constexpr uint8_t kChassisPowerCycle = 2;
constexpr uint8_t kChassisHardReset = 3;

using QelIpmiGetBytesFn = QelIpmiStatus (*)(QelIpmi* table, uint8_t* out);
using QelIpmiChassisCtrlFn = QelIpmiStatus (*)(QelIpmi* table, uint8_t control);

// Slot 15: the 4 data bytes of Get Chassis Status.
QelIpmiStatus getChassisStatus(QelIpmi* table, uint8_t* out);
// Slot 16.
QelIpmiStatus executeChassisCtrl(QelIpmi* table, uint8_t control);
// Slot 5: the 8 data bytes of Get Watchdog Timer.
QelIpmiStatus getWatchdogTimer(QelIpmi* table, uint8_t* out);

// Boot option parameter 5 (five bytes) and the valid-bit clearing byte.
QelIpmiStatus getBootFlags(QelIpmi* table, uint8_t* flags);
QelIpmiStatus setBootFlags(QelIpmi* table, const uint8_t* flags);
QelIpmiStatus setBootFlagValidBitClearing(QelIpmi* table, uint8_t value);
