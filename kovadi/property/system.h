// Host system, next-boot, watchdog and sensor-redundancy properties, the
// host's power methods and the sensor provider's two functions.
#pragma once

#include <cstdint>

#include "property/property_table.h"

extern const PropertyTableEntry oemSystemPropertyTable[20];
extern const PropertyTableEntry oemServerInfoPropertyTable[3];
extern const PropertyTableEntry oemWatchdogPropertyTable[4];
extern const PropertyTableEntry oemSensorRedundancyPropertyTable[5];

// The last service tag read in this run (empty at start).
extern char szGlobalServiceTag[256];

int SystemGetDescription(char* buffer, uint16_t length);
int SystemGetReseller(char* buffer, uint16_t length);
int SystemGetBiosVersion(char* buffer, uint16_t length);
int SystemGetPowerStatus(char* buffer, uint16_t length);
int SystemGetServiceTag(char* buffer, uint16_t length);
int SystemGetExpressSvcCode(char* buffer, uint16_t length);
int SystemGetHostName(char* buffer, uint16_t length);
int SystemGetOSName(char* buffer, uint16_t length);
int SystemGetSystemRevision(char* buffer, uint16_t length);
// Port 1 to 4; iSCSI or Ethernet address.
int SystemGetMac(uint8_t port, bool iscsi, char* buffer, uint16_t length);

// Host power: 0 hard reset, otherwise power cycle.
int SystemReboot(int powerCycle);
int SystemStart();
int SystemStop();

int ServerInfoGetBootDevice(char* buffer, uint16_t length);
int ServerInfoSetBootDevice(const char* value);
int ServerInfoGetBootOnce(char* buffer, uint16_t length);
int ServerInfoSetBootOnce(const char* value);

int WatchdogGetRecoveryAction(char* buffer, uint16_t length);
int WatchdogGetInitialCountdown(char* buffer, uint16_t length);
int WatchdogGetPresentCountdown(char* buffer, uint16_t length);

int SensorRedundancyGetIndex(char* buffer, uint16_t length);
int SensorRedundancyGetPolicy(char* buffer, uint16_t length);
int SensorRedundancySetPolicy(const char* value);
int SensorRedundancyGetCapabilities(char* buffer, uint16_t length);
int SensorRedundancyGetStatus(char* buffer, uint16_t length);

constexpr uint32_t kSensorInfoSize = 708;
int SensorGetNumSensors(uint16_t* count);
int SensorGetInfo(uint16_t index, void* info);
