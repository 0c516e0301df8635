// Port getters of the services whose ports must not be configured twice.
#pragma once

#include <cstdint>

int WebServerGetHttpPortNumber(char* buffer, uint16_t length);
int WebServerGetHttpsPortNumber(char* buffer, uint16_t length);
int TelnetGetPortNumber(char* buffer, uint16_t length);
int SshGetPortNumber(char* buffer, uint16_t length);
int VirtMedGetPortNumber(char* buffer, uint16_t length);
int VirtMedGetSslPortNumber(char* buffer, uint16_t length);
