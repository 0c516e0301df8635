// Power budget and power-supply properties, and the unit conversions.
#pragma once

#include <cstdint>

#include "property/property_table.h"

extern const PropertyTableEntry oemPowerPropertyTable[39];

// Getters of one supply (1 to 8): supply, buffer, length.
using PowerSupplyGetter = int (*)(int supply, char* buffer, uint16_t length);
struct PowerSupplyPropertyEntry {
  const char* name;
  PowerSupplyGetter getter;
  void* setter;  // always null: the supply properties are read-only
};
extern const PowerSupplyPropertyEntry oemPowerSupplyPropTable[8];

// Watts to Btu/hr and back: x87 extended precision, the constant 3.413 as
// its nearest double, +0.5 and truncation toward zero.
int32_t PowerWattsToBtu(float watts);
int32_t PowerBtuToWatts(float btu);
// The Btu/hr figures of the maximum settable cap (rounded up) and of the
// minimum settable cap (rounded down).
int32_t PowerMaxDrawBtu(uint16_t watts);
int32_t PowerRemainingBtu(uint16_t watts);

int PowerSupplyGetIndex(int supply, char* buffer, uint16_t length);
int PowerSupplyGetMaxInPow(int supply, char* buffer, uint16_t length);
int PowerSupplyGetMaxOpPow(int supply, char* buffer, uint16_t length);
int PowerSupplyGetPowStatus(int supply, char* buffer, uint16_t length);
int PowerSupplyGetFwVer(int supply, char* buffer, uint16_t length);
int PowerSupplyGetCurrentDraw(int supply, char* buffer, uint16_t length);
int PowerSupplyGetType(int supply, char* buffer, uint16_t length);

// "%01.02f Amps" of a reading in tenths of an ampere.
int PowerFormatAmperes(uint16_t tenths, char* buffer, uint16_t length);
