// Property tables whose functions other features build: the IPMI serial
// channel, serial over LAN and remote CLI tables. Until a function lands,
// its placeholder (pending_tables.cpp) traces "not built yet" and fails with
// the layer's not-supported status.
#pragma once

#include <cstdint>

#include "property/property_table.h"

extern const PropertyTableEntry oemIpmiSerialPropertyTable[11];
extern const PropertyTableEntry oemSolPropertyTable[6];
extern const PropertyTableEntry oemKovadiPropertyTable[5];
