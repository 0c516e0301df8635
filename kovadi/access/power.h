// Power monitoring and capping: the history, averages, headroom, statistics
// and cap of the server's power budget, and the data of each power supply.
// Values leave here as plain integers; the property layer converts them. A
// read the controller did not answer fails with 1 and leaves the result as
// it was; a supply's own read answered "not present" fails with 18.
#pragma once

#include <cstddef>
#include <cstdint>

// Declares the power operations as plain functions that take the access table first and return a
// status, together with pointer types for the slots that hold them. Getters write through `out`
// only on success; setters take a pointer to their value, and a null pointer is refused on either
// side. Each operation checks that the table is ready before it does its work, so the table has to
// be started first. Group getters pick a supply themselves where the command needs one, while the
// per-supply getters take its number from the caller.
struct QelIpmi;
using QelIpmiStatus = uint32_t;

// Supply numbers start at 1, not 0.
constexpr uint8_t kPowerSupplyFirst = 1;
// Inclusive. If this changes, the attempt count in power.cpp must change with it, since the group
// reads derive their supply numbers from that count.
constexpr uint8_t kPowerSupplyLast = 8;
// The caller's buffer must hold at least this many bytes, and one more if it is to be terminated
// as a string.
constexpr size_t kPowerSupplyFwVerSize = 8;

using QelIpmiPowerByteFn = QelIpmiStatus (*)(QelIpmi* table, uint8_t* out);
using QelIpmiPowerU16Fn = QelIpmiStatus (*)(QelIpmi* table, uint16_t* out);
using QelIpmiPowerU32Fn = QelIpmiStatus (*)(QelIpmi* table, uint32_t* out);
using QelIpmiPowerSetByteFn = QelIpmiStatus (*)(QelIpmi* table, const uint8_t* value);
using QelIpmiPowerSetU16Fn = QelIpmiStatus (*)(QelIpmi* table, const uint16_t* value);
using QelIpmiSupplyByteFn = QelIpmiStatus (*)(QelIpmi* table, uint8_t instance, uint8_t* out);
using QelIpmiSupplyU16Fn = QelIpmiStatus (*)(QelIpmi* table, uint8_t instance, uint16_t* out);
using QelIpmiSupplyTextFn = QelIpmiStatus (*)(QelIpmi* table, uint8_t instance, char* out);

// Slots 204 to 248, in slot order.
QelIpmiStatus getQelPowerGroupStatus(QelIpmi* table, uint8_t* out);
// Value of the first supply from 1 to 8 that answers with data, not the total of all supplies.
QelIpmiStatus getQelPowerGroupAvailable(QelIpmi* table, uint16_t* out);
QelIpmiStatus getQelPowerGroupConsumption(QelIpmi* table, uint16_t* out);
// The minimum, the maximum and the current cap lie in the same answer, but each getter requests it
// anew.
QelIpmiStatus getQelPowerGroupMin(QelIpmi* table, uint16_t* out);
QelIpmiStatus getQelPowerGroupMax(QelIpmi* table, uint16_t* out);
QelIpmiStatus getQelPowerGroupCapWatts(QelIpmi* table, uint16_t* out);
QelIpmiStatus getQelPowerGroupPeakPower(QelIpmi* table, uint16_t* out);
QelIpmiStatus getQelPowerGroupPeakTime(QelIpmi* table, uint32_t* out);
// Gives 0 or 1: only bit 0 of the answer byte is kept.
QelIpmiStatus getQelPowerGroupEnabled(QelIpmi* table, uint8_t* out);
// Acts only when `*value` is 1; other values return success and clear nothing. The same holds for
// the two other clear operations below.
QelIpmiStatus clearQelPowerData(QelIpmi* table, const uint8_t* value);
// A value of 0 returns success without sending anything.
QelIpmiStatus setQelPowerGroupCapWatts(QelIpmi* table, const uint16_t* value);
QelIpmiStatus enableQelPowerGroupCap(QelIpmi* table, const uint8_t* value);
// The four averages are neighbouring 16-bit fields of one answer, from the minute at offset 1 to
// the week at offset 7.
QelIpmiStatus getQelPowerGetLastMinAvg(QelIpmi* table, uint16_t* out);
QelIpmiStatus getQelPowerGetLastHourAvg(QelIpmi* table, uint16_t* out);
QelIpmiStatus getQelPowerGetLastDayAvg(QelIpmi* table, uint16_t* out);
QelIpmiStatus getQelPowerGetLastWeekAvg(QelIpmi* table, uint16_t* out);
// Each power has its time in a separate getter, so a pair read in two calls is not guaranteed to
// belong together.
QelIpmiStatus getQelPowerGetLastHourMinPower(QelIpmi* table, uint16_t* out);
QelIpmiStatus getQelPowerGetLastHourMinTime(QelIpmi* table, uint32_t* out);
QelIpmiStatus getQelPowerGetLastHourMaxPower(QelIpmi* table, uint16_t* out);
QelIpmiStatus getQelPowerGetLastHourMaxTime(QelIpmi* table, uint32_t* out);
QelIpmiStatus getQelPowerGetLastDayMinPower(QelIpmi* table, uint16_t* out);
QelIpmiStatus getQelPowerGetLastDayMinTime(QelIpmi* table, uint32_t* out);
QelIpmiStatus getQelPowerGetLastDayMaxPower(QelIpmi* table, uint16_t* out);
QelIpmiStatus getQelPowerGetLastDayMaxTime(QelIpmi* table, uint32_t* out);
QelIpmiStatus getQelPowerGetLastWeekMinPower(QelIpmi* table, uint16_t* out);
QelIpmiStatus getQelPowerGetLastWeekMinTime(QelIpmi* table, uint32_t* out);
QelIpmiStatus getQelPowerGetLastWeekMaxPower(QelIpmi* table, uint16_t* out);
QelIpmiStatus getQelPowerGetLastWeekMaxTime(QelIpmi* table, uint32_t* out);
// Both headroom getters repeat the same request up to eight times before they fail.
QelIpmiStatus getQelPowerGetInstHeadroom(QelIpmi* table, uint16_t* out);
QelIpmiStatus getQelPowerGetPeakHeadroom(QelIpmi* table, uint16_t* out);
// This and the four getters below again report the first supply that answers.
QelIpmiStatus getQelPowerActualAmperage(QelIpmi* table, uint16_t* out);
QelIpmiStatus getQelPowerCumulPower(QelIpmi* table, uint32_t* out);
QelIpmiStatus getQelPowerCumulPowTimeStamp(QelIpmi* table, uint32_t* out);
QelIpmiStatus getQelPowerPeakAmp(QelIpmi* table, uint16_t* out);
QelIpmiStatus getQelPowerPeakAmpTimeStamp(QelIpmi* table, uint32_t* out);
QelIpmiStatus setPowerPeakPowerClear(QelIpmi* table, const uint8_t* value);
QelIpmiStatus setQelPowerCumulPowerClear(QelIpmi* table, const uint8_t* value);
// Writes 0 once the checks pass, without asking the controller.
QelIpmiStatus getQelPciePowerAllocation(QelIpmi* table, uint16_t* out);
QelIpmiStatus setQelPciePowerAllocation(QelIpmi* table, const uint16_t* value);
// For the getters with an instance, a supply reported as not present gives 18 and any other failed
// request gives 1.
QelIpmiStatus getQelPowerSupplyMaxInPower(QelIpmi* table, uint8_t instance, uint16_t* out);
QelIpmiStatus getQelPowerSupplyMaxOpPower(QelIpmi* table, uint8_t instance, uint16_t* out);
// Eight bytes copied as they come, no terminator added.
QelIpmiStatus getQelPowerSupplyFwVer(QelIpmi* table, uint8_t instance, char* out);
QelIpmiStatus getQelPowerSupplyStatus(QelIpmi* table, uint8_t instance, uint8_t* out);
QelIpmiStatus getQelPowerSupplyCurrDraw(QelIpmi* table, uint8_t instance, uint16_t* out);
// The answer holds a single byte, so the result never exceeds 255.
QelIpmiStatus getQelPowerSupplyType(QelIpmi* table, uint8_t instance, uint16_t* out);
