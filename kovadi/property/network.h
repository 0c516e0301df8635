// Property tables and functions of the controller's network interface
// (NIC, teaming), its DNS client and IPMI over LAN.
#pragma once

#include <cstdint>

#include "property/property_table.h"

extern const PropertyTableEntry oemNicPropertyTable[38];
extern const PropertyTableEntry oemDnsPropertyTable[8];
extern const PropertyTableEntry oemIpmiLanPropertyTable[5];

// Sample texts whose lengths set the getters' smallest buffers.
extern const char szNicIpAddress[32];
extern const char szNicSubnetMask[32];
extern const char szNicGatewayAddress[32];
extern const char szNicMacAddress[32];
extern const char szDnsPrimaryServerAddress[32];
extern const char szDnsSecondaryServerAddress[32];
extern const char szDnsDomainName[32];
extern const char szDnsDomainNameFromDhcp[32];

// NIC (the NIC provider's validation reads the DHCP state itself).
int NicGetDhcpEnabled(char* buffer, uint16_t length);
int NicSetDhcpEnabled(const char* value);
// NIC methods: none is supported; each returns 2.
int NicGetTeamingInfo(char* output, uint32_t length);
int NicGetNetworkInfo(char* output, uint32_t length);
int NicGetArpInfo(char* output, uint32_t length);
int NicSendPing(const char* input, char* output, uint32_t length);
int NicGetInterfaceInfo(char* output, uint32_t length);

// Teaming rows of the NIC table.
int NicGetTeamingMode(char* buffer, uint16_t length);
int NicSetTeamingMode(const char* value);
int NicGetTeamingPollMode(char* buffer, uint16_t length);
int NicSetTeamingPollMode(const char* value);
int NicGetTeamingArpInterval(char* buffer, uint16_t length);
int NicSetTeamingArpInterval(const char* value);
int NicGetTeamingArpTarget(char* buffer, uint16_t length);
int NicSetTeamingArpTarget(const char* value);
int NicGetTeamingLacpRate(char* buffer, uint16_t length);
int NicSetTeamingLacpRate(const char* value);
int NicGetTeamingDownDelay(char* buffer, uint16_t length);
int NicSetTeamingDownDelay(const char* value);
int NicGetTeamingUpDelay(char* buffer, uint16_t length);
int NicSetTeamingUpDelay(const char* value);
int NicGetTeamingMiiMon(char* buffer, uint16_t length);
int NicSetTeamingMiiMon(const char* value);
int NicGetTeamingPrimary(char* buffer, uint16_t length);
int NicSetTeamingPrimary(const char* value);

// The IPMI LAN channel's K_G key, 20 raw bytes; a length below 20 gives 2.
int IpmiLanSetEncryptionKey(const uint8_t* key, uint8_t length);
int IpmiLanGetEncryptionKey(uint8_t* key, uint8_t length);
