// Property tables of the indexed IP security policies: IPsec filter
// policies (index 1-16) and IKE key-exchange policies (index 1-4).
#pragma once

#include "property/property_table.h"

extern const IndexedPropertyTableEntry oemIpSecPropertyTable[16];
extern const IndexedPropertyTableEntry oemIkePropertyTable[11];
