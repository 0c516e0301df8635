// Serial-over-LAN configuration of the LAN channel (slots 76, 77, 90 to 97):
// parameters 1 (enable), 2 (minimum privilege), 3 (accumulate interval and
// send threshold), 5 and 6 (bit rate). Setters change only their own bits.
#pragma once

#include <cstdint>

#include "access/qelipmi_status.h"

struct QelIpmi;

using QelSolByteGetFn = QelIpmiStatus (*)(QelIpmi* table, uint8_t* out);

QelIpmiStatus setSolState(QelIpmi* table, uint32_t state);
QelIpmiStatus getSolState(QelIpmi* table, uint32_t* out);
QelIpmiStatus setSolAccumInterval(QelIpmi* table, uint32_t interval);
QelIpmiStatus getSolAccumInterval(QelIpmi* table, uint8_t* out);
QelIpmiStatus setSolBaudRate(QelIpmi* table, uint32_t rate);
QelIpmiStatus getSolBaudRate(QelIpmi* table, uint32_t* out);
QelIpmiStatus setSolMinReqPriv(QelIpmi* table, uint32_t privilege);
QelIpmiStatus getSolMinReqPriv(QelIpmi* table, uint32_t* out);
QelIpmiStatus setSolSendThld(QelIpmi* table, uint32_t threshold);
QelIpmiStatus getSolSendThld(QelIpmi* table, uint8_t* out);
