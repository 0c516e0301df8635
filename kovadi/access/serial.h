// The controller's IPMI serial channel (slots 30, 31, 70 to 75, 78 to 89):
// privilege limit and the serial/modem parameters 3 (connection mode),
// 7 (flow control, bit rate) and 29 (terminal mode). Every setter reads the
// parameter and changes only its own bits.
#pragma once

#include <cstdint>

#include "access/qelipmi_status.h"

struct QelIpmi;

using QelValueSetFn = QelIpmiStatus (*)(QelIpmi* table, uint32_t value);
using QelValueGetFn = QelIpmiStatus (*)(QelIpmi* table, uint32_t* out);

QelIpmiStatus setSerialChanPrivLimit(QelIpmi* table, uint32_t privilege);
QelIpmiStatus getSerialChanPrivLimit(QelIpmi* table, uint32_t* out);
QelIpmiStatus setSerialEchoCtrlState(QelIpmi* table, uint32_t state);
QelIpmiStatus getSerialEchoCtrlState(QelIpmi* table, uint32_t* out);
QelIpmiStatus setSerialHandshakeState(QelIpmi* table, uint32_t state);
QelIpmiStatus getSerialHandshakeState(QelIpmi* table, uint32_t* out);
QelIpmiStatus setSerialLineEditState(QelIpmi* table, uint32_t state);
QelIpmiStatus getSerialLineEditState(QelIpmi* table, uint32_t* out);
QelIpmiStatus setSerialBaudRate(QelIpmi* table, uint32_t rate);
QelIpmiStatus getSerialBaudRate(QelIpmi* table, uint32_t* out);
QelIpmiStatus setSerialConnectMode(QelIpmi* table, uint32_t mode);
QelIpmiStatus getSerialConnectMode(QelIpmi* table, uint32_t* out);
QelIpmiStatus setSerialDelBkspState(QelIpmi* table, uint32_t state);
QelIpmiStatus getSerialDelBkspState(QelIpmi* table, uint32_t* out);
QelIpmiStatus setSerialFlowCtrl(QelIpmi* table, uint32_t value);
QelIpmiStatus getSerialFlowCtrl(QelIpmi* table, uint32_t* out);
QelIpmiStatus setSerialInputNewLineSeq(QelIpmi* table, uint32_t code);
QelIpmiStatus getSerialInputNewLineSeq(QelIpmi* table, uint32_t* out);
QelIpmiStatus setSerialNewLineSeq(QelIpmi* table, uint32_t code);
QelIpmiStatus getSerialNewLineSeq(QelIpmi* table, uint32_t* out);

// Bit-rate codes shared with serial over LAN: 6 = 9600 ... 10 = 115200.
// 0 for a rate without a code.
uint8_t QelBitRateCode(uint32_t rate);
// 0 for a code without a rate.
uint32_t QelBitRateOfCode(uint8_t code);
