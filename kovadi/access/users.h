// IPMI users of the controller (slots 32 to 47): names, passwords, enable
// state, per-channel access, serial-over-LAN payload access and the session
// counts. Nothing is cached; every call goes to the controller.
#pragma once

#include <cstdint>

#include "access/qelipmi_status.h"

struct QelIpmi;

constexpr uint8_t kQelUserNameBytes = 16;
constexpr uint8_t kQelPasswordBytes = 20;
constexpr uint8_t kQelPasswordShortBytes = 16;

using QelUserStateSetFn = QelIpmiStatus (*)(QelIpmi* table, uint8_t userId, uint32_t value);
using QelUserStateGetFn = QelIpmiStatus (*)(QelIpmi* table, uint8_t userId, uint32_t* out);
using QelUserNameSetFn = QelIpmiStatus (*)(QelIpmi* table, uint8_t userId, const char* text);
using QelUserNameGetFn = QelIpmiStatus (*)(QelIpmi* table, uint8_t userId, uint8_t name[kQelUserNameBytes]);
using QelUserValidateFn = QelIpmiStatus (*)(QelIpmi* table, uint8_t userId, const char* name, const char* password);
using QelSessionCountFn = QelIpmiStatus (*)(QelIpmi* table, uint32_t* out);

QelIpmiStatus setUserIpmiLanState(QelIpmi* table, uint8_t userId, uint32_t state);
QelIpmiStatus getUserIpmiLanState(QelIpmi* table, uint8_t userId, uint32_t* out);
QelIpmiStatus setUserIpmiLanPriv(QelIpmi* table, uint8_t userId, uint32_t privilege);
QelIpmiStatus getUserIpmiLanPriv(QelIpmi* table, uint8_t userId, uint32_t* out);
QelIpmiStatus setUserIpmiSerialPriv(QelIpmi* table, uint8_t userId, uint32_t privilege);
QelIpmiStatus getUserIpmiSerialPriv(QelIpmi* table, uint8_t userId, uint32_t* out);
QelIpmiStatus setUsername(QelIpmi* table, uint8_t userId, const char* name);
// The name, NUL-padded; not terminated when it fills all 16 bytes.
QelIpmiStatus getUsername(QelIpmi* table, uint8_t userId, uint8_t name[kQelUserNameBytes]);
QelIpmiStatus setPassword(QelIpmi* table, uint8_t userId, const char* password);
// 0 when the controller holds this name and password; 15 when not.
QelIpmiStatus validateUser(QelIpmi* table, uint8_t userId, const char* name, const char* password);
// 1 enables, 0 disables the user.
QelIpmiStatus setUserState(QelIpmi* table, uint8_t userId, uint32_t operation);
QelIpmiStatus getUserState(QelIpmi* table, uint8_t userId, uint32_t* out);
QelIpmiStatus setUserIpmiSolState(QelIpmi* table, uint8_t userId, uint32_t state);
QelIpmiStatus getUserIpmiSolState(QelIpmi* table, uint8_t userId, uint32_t* out);
QelIpmiStatus getMaxActiveSessions(QelIpmi* table, uint32_t* out);
QelIpmiStatus getNumbActiveSessions(QelIpmi* table, uint32_t* out);
