// Property tables whose functions other features build: SEL logging (over
// the firmware command line). Until a function lands, its placeholder
// (pending_tables.cpp) traces "not built yet" and fails with the layer's
// not-supported status.
#pragma once

#include <cstdint>

#include "property/property_table.h"

extern const PropertyTableEntry oemSELLoggingPropertyTable[3];
