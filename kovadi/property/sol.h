// Serial-over-LAN properties (class OEM_VORN_SOL).
#pragma once

#include "property/property_table.h"

extern const PropertyTableEntry oemSolPropertyTable[6];
