// Property tables of the remote CLI service and of IP security (range
// filter and blocking).
#pragma once

#include "property/property_table.h"

extern const PropertyTableEntry oemKovadiPropertyTable[5];
extern const PropertyTableEntry oemSecurityPropertyTable[8];

extern const char szKovadiMaxConnections[64];
extern const char szKovadiIdleTimeout[64];
extern const char szSecEnforcedClientIp[32];
extern const char szSecEnforcedIpBlockFailCount[32];
extern const char szSecEnforcedIpBlockFailWindow[32];
extern const char szSecEnforcedIpBlockPenaltyTime[32];
