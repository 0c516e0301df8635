// Properties of the controller's IPMI side: name, versions, session counts
// and the IPMI LAN channel switch.
#pragma once

#include <cstdint>

#include "property/property_table.h"

extern const char szBmcName[];
extern const char szBmcIpmiVersion[];
extern const char szBmcFirmwareVersion[];
extern const char szBmcMaxSessions[];

int BmcGetName(char* buffer, uint16_t length);
int BmcGetIpmiVersion(char* buffer, uint16_t length);
int BmcGetMaxSessions(char* buffer, uint16_t length);
int BmcGetNumActiveSessions(char* buffer, uint16_t length);
int BmcGetFirmwareVersion(char* buffer, uint16_t length);
int BmcGetLanEnabled(char* buffer, uint16_t length);
int BmcSetLanEnabled(const char* value);

extern const PropertyTableEntry oemBmcPropertyTable[7];
