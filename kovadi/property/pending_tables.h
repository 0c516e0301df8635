// Property tables and actions whose functions other features build: the
// host system, BMC, next boot, watchdog, IPMI serial channel, and serial over
// LAN tables, and the controller's and host's actions. Until
// a function lands, its placeholder (pending_tables.cpp) traces "not built
// yet" and fails with the layer's not-supported status.
#pragma once

#include <cstdint>

#include "property/property_table.h"

extern const PropertyTableEntry oemSystemPropertyTable[20];
extern const PropertyTableEntry oemBmcPropertyTable[7];
extern const PropertyTableEntry oemServerInfoPropertyTable[3];
extern const PropertyTableEntry oemWatchdogPropertyTable[4];
extern const PropertyTableEntry oemIpmiSerialPropertyTable[11];
extern const PropertyTableEntry oemSolPropertyTable[6];

// Controller actions.
int QelReset();
int QelResetConfiguration();
int QelGetSessionInfo(const char* userName, void* sessions, uint16_t* count);
int QelCloseSsn(uint32_t kind, const char* value, uint32_t* answer);
int QelGetCoredump(char* buffer, uint32_t length);
int QelDeleteCoredump();
int QelClearAsrScreen();
int QelGetProcessInfo(char* buffer, uint32_t length);
int QelGetBuildLog(char* buffer, uint32_t length);
int QelTestEmail(uint8_t alert);
int QelTestTrap(uint8_t destination);
int QelInitFirmwareUpdate(uint32_t type, uint32_t sid);
int QelUpdateFirmware(const char* fileName);
int QelCancelFirmwareUpdate(uint32_t reasonCode);
int QelUpdateFirmwareFromTftp(const char* address, const char* path, uint32_t sid);
int QelGetFirmwareUpdateStatus(uint32_t* state, uint32_t* percent);
int QelGetFirmwareUpdateRollback(uint32_t* state, uint32_t* percent);
int QelUninitFirmwareUpdate();
int QelUpdateEDID();

// Host power actions: 0 hard reset, 1 power cycle.
int SystemReboot(int powerCycle);
int SystemStop();
int SystemStart();
