// Property tables whose functions other features build: platform event
// filters and trap destinations (over the event filter operations). Until a function lands, its
// placeholder (pending_tables.cpp) traces "not built yet" and fails with the
// layer's not-supported status.
#pragma once

#include <cstdint>

#include "property/property_table.h"

extern const IndexedPropertyTableEntry mePefPropertyTable[6];
extern const IndexedPropertyTableEntry mePetPropertyTable[4];
