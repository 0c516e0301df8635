// Property functions of the controller's IPMI users (class OEM_VORN_User):
// the indexed table walked by the user provider, and the functions it calls
// by name. The user index is 1 to 16 (its low byte counts).
#pragma once

#include <cstdint>

#include "property/property_table.h"

extern const IndexedPropertyTableEntry meUserPropertyTable[9];

int UserGetUserID(uint8_t index, char* buffer, uint16_t length);
int UserGetEnabled(uint8_t index, char* buffer, uint16_t length);
int UserSetEnabled(uint8_t index, const char* value);
int UserGetUserName(uint8_t index, char* buffer, uint16_t length);
int UserSetName(uint8_t index, const char* value);
int UserSetPassword(uint8_t index, const char* value);
int UserGetQelPrivilege(uint8_t index, char* buffer, uint16_t length);
int UserSetQelPrivilege(uint8_t index, const char* value);
int UserGetLanPrivilege(uint8_t index, char* buffer, uint16_t length);
int UserSetLanPrivilege(uint8_t index, const char* value);
int UserGetSerialPrivilege(uint8_t index, char* buffer, uint16_t length);
int UserSetSerialPrivilege(uint8_t index, const char* value);
int UserGetSOLEnabled(uint8_t index, char* buffer, uint16_t length);
int UserSolEnable(uint8_t index, const char* value);
// 0 when the controller holds this name and password for the user.
int UserValidate(uint8_t index, const char* name, const char* password);
