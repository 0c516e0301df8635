// The server's power budget: readings as watt/Btu pairs, amperes and UTC
// times; the power cap in watts, Btu/hr or percent, kept within the
// controller's settable range; the clears; the PCIe allocation through the
// controller's command line.
#include "property/power.h"

#include <cmath>
#include <cstring>

#include "access/qelipmi.h"
#include "base/utctime.h"
#include "property/accessor.h"
#include "property/syscore.h"

namespace {

// The nearest double of 3.413, which lies just below it.
constexpr long double kBtuPerWatt = 3.413;

// Tested before each use of g_pQelIpmi in this code, so a missing interface or missing private
// data becomes a lower-layer failure rather than a null dereference.
bool Bound() { return g_pQelIpmi != nullptr && g_pQelIpmi->pPrivateData != nullptr; }

// The slot is a pointer to a QelIpmi member that is itself a function pointer, so ->* fetches the
// function and the interface is then passed to it as first argument. T comes from the caller's
// variable and must match the width the slot writes. Whatever nonzero status comes back, callers
// see only SYSCORE_LOWER_LAYER_FAILED.
template <typename Slot, typename T>
SyscoreStatus Call(Slot slot, T* value) {
  if (!Bound() || (g_pQelIpmi->*slot)(g_pQelIpmi, value) != 0) return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  return SYSCORE_SUCCESS;
}

// Two bytes are the least that hold one character and its terminator. Getters run this before
// asking the controller; whether the finished text fits is decided later by SyscoreFormat.
SyscoreStatus CheckBuffer(const char* b, uint16_t n) {
  return b == nullptr || n < 2 ? SYSCORE_FAIL(SYSCORE_INVALID_PARAM) : SYSCORE_SUCCESS;
}

// Takes both figures ready-made, because the Btu figure is not rounded the same way for every
// property: PowerGetRemaining and PowerGetMaxDraw bring their own.
SyscoreStatus Pair(char* b, uint16_t n, int32_t watts, int32_t btu) {
  return SyscoreFormat(b, n, SyscoreFit::InvalidParam, "%d AC W | %d Btu/hr", watts, btu);
}

// A reading of 100 W gives 341.3 + 0.5, cut to 341, so the text is "100 AC W | 341 Btu/hr". Only
// slots with a 16-bit reading fit here.
template <typename Slot>
int PairOf(Slot slot, char* b, uint16_t n) {
  if (SyscoreStatus s = CheckBuffer(b, n); s != SYSCORE_SUCCESS) return s;
  uint16_t watts = 0;
  if (SyscoreStatus s = Call(slot, &watts); s != SYSCORE_SUCCESS) return s;
  return Pair(b, n, watts, PowerWattsToBtu(watts));
}

// The slot must deliver 32-bit seconds. The text is built in a local array with room for the
// terminator, so the caller's buffer is written only once the whole time is known.
template <typename Slot>
int TimeOf(Slot slot, char* b, uint16_t n) {
  if (SyscoreStatus s = CheckBuffer(b, n); s != SYSCORE_SUCCESS) return s;
  uint32_t seconds = 0;
  if (SyscoreStatus s = Call(slot, &seconds); s != SYSCORE_SUCCESS) return s;
  char text[kUtcTextLength + 1] = {};
  QelUtcText(seconds, text);
  return SyscoreFormat(b, n, SyscoreFit::InvalidParam, "%s", text);
}

template <typename Slot>
int AmperesOf(Slot slot, char* b, uint16_t n) {
  if (SyscoreStatus s = CheckBuffer(b, n); s != SYSCORE_SUCCESS) return s;
  uint16_t tenths = 0;
  if (SyscoreStatus s = Call(slot, &tenths); s != SYSCORE_SUCCESS) return s;
  return PowerFormatAmperes(tenths, b, n);
}

template <typename Slot>
int FlagOf(Slot slot, char* b, uint16_t n) {
  if (SyscoreStatus s = CheckBuffer(b, n); s != SYSCORE_SUCCESS) return s;
  uint8_t value = 0;
  if (SyscoreStatus s = Call(slot, &value); s != SYSCORE_SUCCESS) return s;
  return SyscoreFlagText(b, n, value);
}

// A flag setter handing 1 or 0 to its operation.
template <typename Slot>
int SetFlagOf(Slot slot, const char* v) {
  uint8_t flag = 0;
  // Whatever status the parser fails with, the caller gets the invalid-parameter status, and
  // nothing is sent.
  if (SyscoreStatus s = SyscoreParseFlag(v, &flag); s != SYSCORE_SUCCESS) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  const uint8_t value = flag;
  if (!Bound() || (g_pQelIpmi->*slot)(g_pQelIpmi, &value) != 0) return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  return SYSCORE_SUCCESS;
}

SyscoreStatus ReadCap(uint16_t* cap) { return Call(&QelIpmi::getQelPowerGroupCapWatts, cap); }

// Both limits are valid only on success: if the maximum cannot be read, the minimum is not asked
// for and keeps the caller's initial value.
SyscoreStatus ReadRange(uint16_t* minimum, uint16_t* maximum) {
  if (SyscoreStatus s = Call(&QelIpmi::getQelPowerGroupMax, maximum); s != SYSCORE_SUCCESS) return s;
  return Call(&QelIpmi::getQelPowerGroupMin, minimum);
}

// A cap setter's number: leading decimal digits within 32 bits (a unit
// after them, as getconfig writes the value, is ignored); no digits is 2.
SyscoreStatus ParseNumber(const char* v, uint32_t* out) {
  // Testing the first character refuses null, an empty string, a sign and a leading blank in one
  // go, so "-5" never reaches the unsigned arithmetic.
  if (v == nullptr || *v < '0' || *v > '9') return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  uint64_t n = 0;
  // Stops at the first character that is not a digit: "300 AC W" gives 300 and "12.7" gives 12.
  for (const char* c = v; *c >= '0' && *c <= '9'; ++c) {
    n = n * 10 + uint64_t(*c - '0');
    // Checked after every digit, so the 64-bit sum stays far from overflow however long the text
    // is. 4294967295 still passes, 4294967296 is refused.
    if (n > UINT32_MAX) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  }
  *out = uint32_t(n);
  return SYSCORE_SUCCESS;
}

// Sends a cap only within the controller's settable range.
int SendCap(int64_t watts, uint16_t minimum, uint16_t maximum) {
  // The comparison has to come before the cast to 16 bits: 65836 would otherwise be narrowed to
  // 300 and sent as a valid cap. Both ends of the range are allowed, and a negative value is
  // refused here too.
  if (watts < minimum || watts > maximum) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  const uint16_t cap = uint16_t(watts);
  if (!Bound() || g_pQelIpmi->setQelPowerGroupCapWatts(g_pQelIpmi, &cap) != 0)
    return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  return SYSCORE_SUCCESS;
}

// Reads the range anew for each set, so a cap is judged by the controller's present limits.
// PowerSetCapPercent calls SendCap directly, since it has already read the range for its own
// arithmetic.
int SetCapWatts(int64_t watts) {
  uint16_t minimum = 0, maximum = 0;
  if (SyscoreStatus s = ReadRange(&minimum, &maximum); s != SYSCORE_SUCCESS) return s;
  return SendCap(watts, minimum, maximum);
}

}  // namespace

// For 300 W the product is 1023.9; with the half added it is 1024.4, cut to 1024. Each 16-bit
// reading is exact as a float, and the largest gives about 223,671 Btu/hr, well within the result
// type.
int32_t PowerWattsToBtu(float watts) {
  const long double btu = static_cast<long double>(watts) * kBtuPerWatt + 0.5L;
  return int32_t(int64_t(btu));
}

// The way back from 1024 Btu/hr is 300.03 + 0.5, cut to 300, so the rounded Btu figure of 300 W
// returns to the same watts.
int32_t PowerBtuToWatts(float btu) {
  const long double watts = static_cast<long double>(btu) / kBtuPerWatt + 0.5L;
  return int32_t(int64_t(watts));
}

namespace {
// The fraction left when the Btu figure is turned back into watts.
float BtuRemainder(int32_t btu) {
  // The rounding half is part of the value whose fraction is taken. For 1024 Btu/hr that is
  // 300.529, so the remainder is 0.529 and not 0.029; both functions below rely on this.
  const float e = float(static_cast<long double>(btu) / kBtuPerWatt + 0.5L);
  return e - std::trunc(e);
}
}  // namespace

// Raises the Btu figure as far as it can go while still converting back to the same watts. For 300
// W: 1024 plus (1 - 0.529) * 3.413 = 1.6, cut to 1, gives 1025, which PowerBtuToWatts turns into
// 300; 1026 would already give 301. Zero stays zero.
int32_t PowerMaxDrawBtu(uint16_t watts) {
  const int32_t b = PowerWattsToBtu(watts);
  if (b == 0) return 0;
  return b + int32_t((1.0L - BtuRemainder(b)) * kBtuPerWatt);
}

// The counterpart for the lower limit: for 300 W, 0.529 * 3.413 = 1.8 is cut to 1, giving 1023.
// That still converts back to 300, while 1022 would give 299 and fall below the limit.
int32_t PowerRemainingBtu(uint16_t watts) {
  const int32_t b = PowerWattsToBtu(watts);
  if (b == 0) return 0;
  return b - int32_t(static_cast<long double>(BtuRemainder(b)) * kBtuPerWatt);
}

// A reading of 15 becomes "1.50 Amps". Also used for the current draw of a single supply; the
// buffer is not checked here, so callers do that first.
int PowerFormatAmperes(uint16_t tenths, char* b, uint16_t n) {
  const float amperes = float(tenths * 0.1);
  return SyscoreFormat(b, n, SyscoreFit::InvalidParam, "%01.02f Amps", double(amperes));
}

// Each use defines one complete getter from a slot name. The slot must deliver 16 bits for a pair
// and 32 bits for a time, and a new reading also needs its row in oemPowerPropertyTable.
#define POWER_PAIR(name, slot) \
  int name(char* b, uint16_t n) { return PairOf(&QelIpmi::slot, b, n); }
#define POWER_TIME(name, slot) \
  int name(char* b, uint16_t n) { return TimeOf(&QelIpmi::slot, b, n); }

int PowerGetStatus(char* b, uint16_t n) { return FlagOf(&QelIpmi::getQelPowerGroupStatus, b, n); }
POWER_PAIR(PowerGetAvailable, getQelPowerGroupAvailable)
POWER_PAIR(PowerGetConsumption, getQelPowerGroupConsumption)
POWER_PAIR(PowerGetPeakConsumption, getQelPowerGroupPeakPower)
POWER_TIME(PowerGetPeakConsumptionTimestamp, getQelPowerGroupPeakTime)
POWER_PAIR(PowerGetLastMinAvg, getQelPowerGetLastMinAvg)
POWER_PAIR(PowerGetLastHourAvg, getQelPowerGetLastHourAvg)
POWER_PAIR(PowerGetLastDayAvg, getQelPowerGetLastDayAvg)
POWER_PAIR(PowerGetLastWeekAvg, getQelPowerGetLastWeekAvg)
POWER_PAIR(PowerGetLastHourMinPower, getQelPowerGetLastHourMinPower)
POWER_TIME(PowerGetLastHourMinTime, getQelPowerGetLastHourMinTime)
POWER_PAIR(PowerGetLastHourMaxPower, getQelPowerGetLastHourMaxPower)
POWER_TIME(PowerGetLastHourMaxTime, getQelPowerGetLastHourMaxTime)
POWER_PAIR(PowerGetLastDayMinPower, getQelPowerGetLastDayMinPower)
POWER_TIME(PowerGetLastDayMinTime, getQelPowerGetLastDayMinTime)
POWER_PAIR(PowerGetLastDayMaxPower, getQelPowerGetLastDayMaxPower)
POWER_TIME(PowerGetLastDayMaxTime, getQelPowerGetLastDayMaxTime)
POWER_PAIR(PowerGetLastWeekMinPower, getQelPowerGetLastWeekMinPower)
POWER_TIME(PowerGetLastWeekMinTime, getQelPowerGetLastWeekMinTime)
POWER_PAIR(PowerGetLastWeekMaxPower, getQelPowerGetLastWeekMaxPower)
POWER_TIME(PowerGetLastWeekMaxTime, getQelPowerGetLastWeekMaxTime)
POWER_PAIR(PowerGetInstHeadroom, getQelPowerGetInstHeadroom)
POWER_PAIR(PowerGetPeakHeadroom, getQelPowerGetPeakHeadroom)
int PowerGetActualAmpere(char* b, uint16_t n) { return AmperesOf(&QelIpmi::getQelPowerActualAmperage, b, n); }
int PowerGetPeakAmp(char* b, uint16_t n) { return AmperesOf(&QelIpmi::getQelPowerPeakAmp, b, n); }
POWER_TIME(PowerGetPeakAmpTime, getQelPowerPeakAmpTimeStamp)
POWER_TIME(PowerGetCumlPowerTime, getQelPowerCumulPowTimeStamp)

int PowerGetCumlPower(char* b, uint16_t n) {
  if (SyscoreStatus s = CheckBuffer(b, n); s != SYSCORE_SUCCESS) return s;
  // The cumulative reading is 32 bits wide, so it cannot go through PairOf, whose variable holds
  // 16.
  uint32_t reading = 0;
  if (SyscoreStatus s = Call(&QelIpmi::getQelPowerCumulPower, &reading); s != SYSCORE_SUCCESS) return s;
  // A 32-bit reading keeps its full value in both figures.
  const long double btu = static_cast<long double>(float(reading)) * kBtuPerWatt + 0.5L;
  // The Btu figure is printed from 64 bits, because readings above about 629 million would
  // overflow a signed 32-bit result.
  return SyscoreFormat(b, n, SyscoreFit::InvalidParam, "%u AC W | %lld Btu/hr", reading, (long long)(btu));
}

// The value shown is the lowest cap the controller accepts, the same limit SendCap enforces. Its
// Btu figure is rounded down, so entering it through PowerSetCapBtu does not land below that
// limit.
int PowerGetRemaining(char* b, uint16_t n) {
  if (SyscoreStatus s = CheckBuffer(b, n); s != SYSCORE_SUCCESS) return s;
  uint16_t watts = 0;
  if (SyscoreStatus s = Call(&QelIpmi::getQelPowerGroupMin, &watts); s != SYSCORE_SUCCESS) return s;
  return Pair(b, n, watts, PowerRemainingBtu(watts));
}

// Shows the highest cap the controller accepts, with the Btu figure rounded up but still
// converting back to the same watts.
int PowerGetMaxDraw(char* b, uint16_t n) {
  if (SyscoreStatus s = CheckBuffer(b, n); s != SYSCORE_SUCCESS) return s;
  uint16_t watts = 0;
  if (SyscoreStatus s = Call(&QelIpmi::getQelPowerGroupMax, &watts); s != SYSCORE_SUCCESS) return s;
  return Pair(b, n, watts, PowerMaxDrawBtu(watts));
}

int PowerGetCapWatts(char* b, uint16_t n) {
  if (SyscoreStatus s = CheckBuffer(b, n); s != SYSCORE_SUCCESS) return s;
  uint16_t cap = 0;
  if (SyscoreStatus s = ReadCap(&cap); s != SYSCORE_SUCCESS) return s;
  return SyscoreFormat(b, n, SyscoreFit::InvalidParam, "%d AC W", int(cap));
}

int PowerGetCapBtu(char* b, uint16_t n) {
  if (SyscoreStatus s = CheckBuffer(b, n); s != SYSCORE_SUCCESS) return s;
  uint16_t cap = 0;
  if (SyscoreStatus s = ReadCap(&cap); s != SYSCORE_SUCCESS) return s;
  // A cap of 0xFFFF is not converted, so the caller gets a failure rather than a Btu figure made
  // from it. PowerGetCapPercent does the same.
  if (cap == 0xFFFF) return SYSCORE_FAIL(SYSCORE_FAILED);
  return SyscoreFormat(b, n, SyscoreFit::InvalidParam, "%d Btu/hr", PowerWattsToBtu(cap));
}

int PowerGetCapPercent(char* b, uint16_t n) {
  if (SyscoreStatus s = CheckBuffer(b, n); s != SYSCORE_SUCCESS) return s;
  uint16_t cap = 0, minimum = 0, maximum = 0;
  if (SyscoreStatus s = ReadCap(&cap); s != SYSCORE_SUCCESS) return s;
  if (cap == 0xFFFF) return SYSCORE_FAIL(SYSCORE_FAILED);
  // Zero is answered before the range is read. In the formula below it would lie under the
  // minimum: with a range of 200 to 600 W it would come out at about -50 percent.
  if (cap == 0) return SyscoreFormat(b, n, SyscoreFit::InvalidParam, "0");
  if (SyscoreStatus s = ReadRange(&minimum, &maximum); s != SYSCORE_SUCCESS) return s;
  // No percentage of an empty range.
  if (maximum <= minimum) return SYSCORE_FAIL(SYSCORE_VALUE_UNAVAILABLE);
  // The percentage is the cap's place between the minimum and the maximum, not its share of the
  // maximum. With 200 to 600 W, a cap of 300 gives 100 / 400 * 100 + 0.5 = 25.5, cut to 25. A cap
  // equal to the minimum therefore reads 0.
  const long double share =
      (static_cast<long double>(int(cap) - int(minimum)) / static_cast<long double>(maximum - minimum)) * 100 + 0.5L;
  return SyscoreFormat(b, n, SyscoreFit::InvalidParam, "%d", int32_t(int64_t(share)));
}

int PowerSetCapWatts(const char* v) {
  uint32_t watts = 0;
  if (SyscoreStatus s = ParseNumber(v, &watts); s != SYSCORE_SUCCESS) return s;
  // The 32-bit number is widened to 64 bits, so a very large one stays positive and is refused as
  // above the maximum.
  return SetCapWatts(watts);
}

int PowerSetCapBtu(const char* v) {
  uint32_t btu = 0;
  if (SyscoreStatus s = ParseNumber(v, &btu); s != SYSCORE_SUCCESS) return s;
  // Even the largest number ParseNumber accepts gives about 1.26 billion watts, which still fits
  // the 32-bit result, so the range check sees the true size.
  return SetCapWatts(PowerBtuToWatts(float(btu)));
}

int PowerSetCapPercent(const char* v) {
  uint32_t percent = 0;
  if (SyscoreStatus s = ParseNumber(v, &percent); s != SYSCORE_SUCCESS) return s;
  uint16_t minimum = 0, maximum = 0;
  if (SyscoreStatus s = ReadRange(&minimum, &maximum); s != SYSCORE_SUCCESS) return s;
  // The inverse of the percentage in PowerGetCapPercent. With 200 to 600 W, 25 gives 400 * 0.25 +
  // 200 = 300, and 150 gives 800, which SendCap refuses. Fractions of a watt are cut off, not
  // rounded.
  const long double watts =
      static_cast<long double>(int(maximum) - int(minimum)) * (static_cast<long double>(percent) / 100) + minimum;
  return SendCap(int64_t(watts), minimum, maximum);
}

int PowerGetCapEnable(char* b, uint16_t n) { return FlagOf(&QelIpmi::getQelPowerGroupEnabled, b, n); }
int PowerSetCapEnable(const char* v) { return SetFlagOf(&QelIpmi::enableQelPowerGroupCap, v); }
// The clears take a flag like any switch: a 0 is passed on to the controller operation as well,
// not dropped here.
int PowerSetClear(const char* v) { return SetFlagOf(&QelIpmi::clearQelPowerData, v); }
int PowerSetCumlPowerClear(const char* v) { return SetFlagOf(&QelIpmi::setQelPowerCumulPowerClear, v); }
int PowerSetPeakPowerClear(const char* v) { return SetFlagOf(&QelIpmi::setPowerPeakPowerClear, v); }

int PowerGetPCIeAllocation(char* b, uint16_t n) {
  if (SyscoreStatus s = CheckBuffer(b, n); s != SYSCORE_SUCCESS) return s;
  // Without the middleware the allocation reads "0 W AC"; a failed question
  // about the middleware is no answer.
  const SyscoreStatus middleware = SyscoreKcsPtMiddleware();
  // Must be tested before the general case below, or a failed query would be reported as an
  // allocation of zero.
  if (middleware == SYSCORE_LOWER_LAYER_FAILED) return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  if (middleware != SYSCORE_SUCCESS) return SyscoreFormat(b, n, SyscoreFit::InvalidParam, "0 W AC");
  char value[kSyscoreCliBuffer] = {};
  // The answer is collected in a local buffer, so it can be searched for an error text before
  // anything is copied to the caller.
  if (SyscoreStatus s = SyscoreCliGet("cfgServerPower", kSyscoreNoIndex, "cfgServerPowerPCIeAllocation", value,
                                      sizeof value, SyscoreFit::InvalidParam);
      s != SYSCORE_SUCCESS)
    return s;
  // A refusal of the command line is no value.
  if (std::strstr(value, "ERROR: ") != nullptr) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  return SyscoreFormat(b, n, SyscoreFit::InvalidParam, "%s", value);
}

int PowerSetPCIeAllocation(const char* v) {
  if (v == nullptr || *v == '\0') return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  // Holds up to 15 digits. The array starts zeroed and its last byte is never written, so the text
  // is always terminated.
  char digits[16] = {};
  size_t count = 0;
  // Copies the leading digits only, so a value with its unit, such as "25 W AC", is sent as "25".
  while (v[count] >= '0' && v[count] <= '9') {
    // A sixteenth digit is refused instead of cut off, since a shortened number would set a
    // different allocation.
    if (count + 1 >= sizeof digits) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
    digits[count] = v[count];
    ++count;
  }
  // Any nonzero answer ends the call with success and nothing sent, so success alone does not show
  // that the allocation changed.
  if (SyscoreKcsPtCheckMw() != 0) return SYSCORE_SUCCESS;
  return SyscoreCliSet("cfgServerPower", kSyscoreNoIndex, "cfgServerPowerPCIeAllocation", digits, false);
}

// 38 properties and the closing row of nulls. The size is repeated in power.h, so both change
// together when a row is added. The clears have no getter and are write-only.
const PropertyTableEntry oemPowerPropertyTable[39] = {
    {"Status", PowerGetStatus, nullptr},
    {"Available", PowerGetAvailable, nullptr},
    {"Consumption", PowerGetConsumption, nullptr},
    {"Remaining", PowerGetRemaining, nullptr},
    {"MaxDraw", PowerGetMaxDraw, nullptr},
    {"PeakConsumption", PowerGetPeakConsumption, nullptr},
    {"PeakConsumptionTimestamp", PowerGetPeakConsumptionTimestamp, nullptr},
    {"Clear", nullptr, PowerSetClear},
    {"CapWatts", PowerGetCapWatts, PowerSetCapWatts},
    {"CapBtu", PowerGetCapBtu, PowerSetCapBtu},
    {"CapPercent", PowerGetCapPercent, PowerSetCapPercent},
    {"CapEnable", PowerGetCapEnable, PowerSetCapEnable},
    {"LastMinAvg", PowerGetLastMinAvg, nullptr},
    {"LastHourAvg", PowerGetLastHourAvg, nullptr},
    {"LastDayAvg", PowerGetLastDayAvg, nullptr},
    {"LastWeekAvg", PowerGetLastWeekAvg, nullptr},
    {"LastHourMinPower", PowerGetLastHourMinPower, nullptr},
    {"LastHourMinTime", PowerGetLastHourMinTime, nullptr},
    {"LastHourMaxPower", PowerGetLastHourMaxPower, nullptr},
    {"LastHourMaxTime", PowerGetLastHourMaxTime, nullptr},
    {"LastDayMinPower", PowerGetLastDayMinPower, nullptr},
    {"LastDayMinTime", PowerGetLastDayMinTime, nullptr},
    {"LastDayMaxPower", PowerGetLastDayMaxPower, nullptr},
    {"LastDayMaxTime", PowerGetLastDayMaxTime, nullptr},
    {"LastWeekMinPower", PowerGetLastWeekMinPower, nullptr},
    {"LastWeekMinTime", PowerGetLastWeekMinTime, nullptr},
    {"LastWeekMaxPower", PowerGetLastWeekMaxPower, nullptr},
    {"LastWeekMaxTime", PowerGetLastWeekMaxTime, nullptr},
    {"InstHeadroom", PowerGetInstHeadroom, nullptr},
    {"PeakHeadroom", PowerGetPeakHeadroom, nullptr},
    {"ActualAmpere", PowerGetActualAmpere, nullptr},
    {"PeakAmp", PowerGetPeakAmp, nullptr},
    {"PeakAmpTime", PowerGetPeakAmpTime, nullptr},
    {"CumlPower", PowerGetCumlPower, nullptr},
    {"CumlPowerTime", PowerGetCumlPowerTime, nullptr},
    {"CumlPowerClear", nullptr, PowerSetCumlPowerClear},
    {"PeakPowerClear", nullptr, PowerSetPeakPowerClear},
    {"PCIeAllocation", PowerGetPCIeAllocation, PowerSetPCIeAllocation},
    {nullptr, nullptr, nullptr},
};
