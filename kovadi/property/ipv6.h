// Property tables of the controller's IPv6 settings and its IPv6 URL.
#pragma once

#include "property/property_table.h"

extern const PropertyTableEntry oemIpv6PropertyTable[39];
extern const PropertyTableEntry oemIpv6URLPropertyTable[2];

int Ipv6SetAddress(const char* value);
int Ipv6SetGateway(const char* value);
int Ipv6SetPrefixLen(const char* value);
int Ipv6SetDnsServer1(const char* value);
int Ipv6SetDnsServer2(const char* value);
int Ipv6URLSetURL(const char* value);
int Ipv6URLGetURL(char* buffer, uint16_t length);
