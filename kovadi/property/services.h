// Service settings properties: serial shell, SSH, telnet, web server, SNMP
// agent, SMTP server, remote syslog and the SM-CLP service.
#pragma once

#include <cstdint>

#include "property/property_table.h"
#include "property/service_ports.h"

// Each getter here takes a buffer and its length, and each setter takes one text, the two shapes
// that fill the get and set slots of a PropertyTableEntry, so a changed parameter list no longer
// fits a table row. Since length is a uint16_t, a caller with a larger buffer has to clamp its
// size first: 65536 would arrive as 0.
int SerialGetEnabled(char* buffer, uint16_t length);
int SerialSetEnabled(const char* value);
int SerialGetShellType(char* buffer, uint16_t length);
int SerialSetShellType(const char* value);
int SerialGetRedirectEnabled(char* buffer, uint16_t length);
int SerialSetRedirectEnabled(const char* value);
// The serial session limit has no setter in this header, while the SSH, telnet, web server and
// SM-CLP limits are declared with both directions.
int SerialGetMaxSessions(char* buffer, uint16_t length);
int SerialGetIdleTimeout(char* buffer, uint16_t length);
int SerialSetIdleTimeout(const char* value);
int SerialGetBaudRate(char* buffer, uint16_t length);
int SerialSetBaudRate(const char* value);
int SerialGetAuthDisabled(char* buffer, uint16_t length);
int SerialSetAuthDisabled(const char* value);
int SerialGetEscapeKey(char* buffer, uint16_t length);
int SerialSetEscapeKey(const char* value);
int SerialGetHistBufSize(char* buffer, uint16_t length);
int SerialSetHistBufSize(const char* value);
int SerialGetLoginCommand(char* buffer, uint16_t length);
int SerialSetLoginCommand(const char* value);

int SshGetEnabled(char* buffer, uint16_t length);
int SshSetEnabled(const char* value);
int SshGetMaxSessions(char* buffer, uint16_t length);
int SshSetMaxSessions(const char* value);
// A count of running sessions is declared for reading only, here and in the telnet, web server and
// SM-CLP groups.
int SshGetActiveSessions(char* buffer, uint16_t length);
int SshGetIdleTimeout(char* buffer, uint16_t length);
int SshSetIdleTimeout(const char* value);
// The port is declared with a setter and no getter here, as are the telnet and both web server
// ports; the syslog port below has the pair.
int SshSetPortNumber(const char* value);

int TelnetGetEnabled(char* buffer, uint16_t length);
int TelnetSetEnabled(const char* value);
int TelnetGetMaxSessions(char* buffer, uint16_t length);
int TelnetSetMaxSessions(const char* value);
int TelnetGetActiveSessions(char* buffer, uint16_t length);
int TelnetGetIdleTimeout(char* buffer, uint16_t length);
int TelnetSetIdleTimeout(const char* value);
int TelnetSetPortNumber(const char* value);
int TelnetGet7fBackspaceEnabled(char* buffer, uint16_t length);
int TelnetSet7fBackspaceEnabled(const char* value);

int WebServerGetEnabled(char* buffer, uint16_t length);
int WebServerSetEnabled(const char* value);
int WebServerGetMaxSessions(char* buffer, uint16_t length);
int WebServerSetMaxSessions(const char* value);
int WebServerGetActiveSessions(char* buffer, uint16_t length);
int WebServerGetIdleTimeout(char* buffer, uint16_t length);
int WebServerSetIdleTimeout(const char* value);
// HTTP and HTTPS ports are set by separate calls that do not see each other's value, so moving
// both takes two calls, each with its own result.
int WebServerSetHttpPortNumber(const char* value);
int WebServerSetHttpsPortNumber(const char* value);

int SnmpGetEnabled(char* buffer, uint16_t length);
int SnmpSetEnabled(const char* value);
int SnmpGetCommunityName(char* buffer, uint16_t length);
int SnmpSetCommunityName(const char* value);
int SnmpGetCommunity2(char* buffer, uint16_t length);
int SnmpSetCommunity2(const char* value);

int SmtpGetServerIpAddress(char* buffer, uint16_t length);
int SmtpSetServerIpAddress(const char* value);

int RemoteSyslogGetEnabled(char* buffer, uint16_t length);
int RemoteSyslogSetEnabled(const char* value);
int RemoteSyslogGetPort(char* buffer, uint16_t length);
int RemoteSyslogSetPort(const char* value);
// The server number is part of the function name because a table slot has no room for an index
// argument. A further server needs its own pair of functions and a larger table extent.
int RemoteSyslogGetServer1(char* buffer, uint16_t length);
int RemoteSyslogSetServer1(const char* value);
int RemoteSyslogGetServer2(char* buffer, uint16_t length);
int RemoteSyslogSetServer2(const char* value);
int RemoteSyslogGetServer3(char* buffer, uint16_t length);
int RemoteSyslogSetServer3(const char* value);

int SmclpGetEnabled(char* buffer, uint16_t length);
int SmclpSetEnabled(const char* value);
int SmclpGetMaxSessions(char* buffer, uint16_t length);
int SmclpSetMaxSessions(const char* value);
int SmclpGetActiveSessions(char* buffer, uint16_t length);
int SmclpGetIdleTimeout(char* buffer, uint16_t length);
int SmclpSetIdleTimeout(const char* value);

// A const array at namespace scope has internal linkage unless it is declared extern, so the
// defining source has to see these declarations for other sources to link to the texts. The bounds
// are left open, so sizeof cannot be applied through this header alone.
extern const char szSshPortNumber[];
extern const char szSshIdleTimeout[];
extern const char szSshActiveConnections[];
extern const char szSshMaxConnections[];
extern const char szTelnetPortNumber[];
extern const char szTelnetIdleTimeout[];
extern const char szTelnetActiveConnections[];
extern const char szTelnetMaxConnections[];
extern const char szWebserverHttpPortNumber[];
extern const char szWebserverHttpsPortNumber[];
extern const char szWebserverIdleTimeout[];
extern const char szWebserverActiveConnections[];
extern const char szWebserverMaxConnections[];
extern const char szSmclpIdleTimeout[];
extern const char szSmclpActiveConnections[];
extern const char szSmclpMaxConnections[];

// The extents are part of the array types, so a definition that sees this header has to repeat the
// same number. For the serial table, 11 fits ten properties and one closing row of nulls, the way
// the SOL table ends. Adding a property means raising the number in both places.
extern const PropertyTableEntry oemSerialPropertyTable[11];
extern const PropertyTableEntry oemSshPropertyTable[6];
extern const PropertyTableEntry oemTelnetPropertyTable[7];
extern const PropertyTableEntry oemWebServerPropertyTable[7];
extern const PropertyTableEntry oemSnmpPropertyTable[3];
extern const PropertyTableEntry oemSmtpPropertyTable[2];
extern const PropertyTableEntry oemRemoteSyslogPropertyTable[6];
extern const PropertyTableEntry oemSmclpPropertyTable[5];
