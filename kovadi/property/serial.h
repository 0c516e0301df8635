// IPMI serial channel properties (class OEM_VORN_IPMISerial).
#pragma once

#include "property/property_table.h"

extern const PropertyTableEntry oemIpmiSerialPropertyTable[11];
// The last flow-control text given to the setter ("1" at start).
extern char szIpmiSerialFlowControl[64];
