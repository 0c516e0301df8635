// Active Directory properties (OEM_VORN_ActiveDirectory): the directory
// settings record and the DNS service-record look-up record.
#pragma once

#include "property/property_table.h"

extern const char szAdTimeout[64];
extern const PropertyTableEntry oemAdPropertyTable[19];
