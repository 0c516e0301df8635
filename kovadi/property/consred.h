// Console redirection and local configuration properties.
#pragma once

#include <cstdint>

#include "property/property_table.h"

// Declares text-based accessors for console redirection and local configuration. A getter takes
// the caller's buffer with its size in bytes, and a setter takes a terminated string; both return
// a status as int. The property tables declared at the end bind such pairs to names, so a caller
// can work by property name instead of calling a function directly.
int ConsredGetEnabled(char* buffer, uint16_t length);
int ConsredSetEnabled(const char* value);
int ConsredGetMaxSessions(char* buffer, uint16_t length);
int ConsredSetMaxSessions(const char* value);
int ConsredGetActiveSessions(char* buffer, uint16_t length);
int ConsredGetKMPortNumber(char* buffer, uint16_t length);
int ConsredSetKMPortNumber(const char* value);
int ConsredGetVideoPortNumber(char* buffer, uint16_t length);
int ConsredSetVideoPortNumber(const char* value);
int ConsredGetEncryptionEnabled(char* buffer, uint16_t length);
int ConsredSetEncryptionEnabled(const char* value);
int ConsredGetLocalServerVideo(char* buffer, uint16_t length);
int ConsredSetLocalServerVideo(const char* value);
int ConsredGetIEConsoleRedirectUsesJava(char* buffer, uint16_t length);
int ConsredSetIEConsoleRedirectUsesJava(const char* value);
int ConsredGetPostDisable(char* buffer, uint16_t length);
int ConsredSetPostDisable(const char* value);
int ConsredGetLocalDisable(char* buffer, uint16_t length);
int ConsredSetLocalDisable(const char* value);
int ConsredGetAccessPrivilege(char* buffer, uint16_t length);
int ConsredSetAccessPrivilege(const char* value);

int LocalConfigGetBbbConfDisable(char* buffer, uint16_t length);
int LocalConfigSetBbbConfDisable(const char* value);
int LocalConfigGetLocalCfgDisable(char* buffer, uint16_t length);
int LocalConfigSetLocalCfgDisable(const char* value);

// Declared without sizes, so sizeof works on them only where they are defined; elsewhere use
// strlen plus 1.
extern const char szConsredMaxConnections[];
extern const char szConsredActiveConnections[];
extern const char szConsredPortNumber[];

// The count includes the closing null row: eleven properties make 12.
extern const PropertyTableEntry meConsredPropertyTable[12];
extern const PropertyTableEntry oemLocalConfigPropertyTable[3];
