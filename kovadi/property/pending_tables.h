// Property tables whose functions other features build: the remote CLI
// table. Until a function lands, its placeholder (pending_tables.cpp) traces
// "not built yet" and fails with the layer's not-supported status.
#pragma once

#include <cstdint>

#include "property/property_table.h"

extern const PropertyTableEntry oemKovadiPropertyTable[5];
