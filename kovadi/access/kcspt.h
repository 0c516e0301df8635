// KCS pass-through to the controller's command middleware (network function
// 0x30, command 0xD2): the middleware query, command lines with their text
// replies, and whole files up and down.
#pragma once

#include <cstdint>

#include "access/qelipmi_status.h"

struct QelIpmi;

using QelIpmiKcsPtCheckMwFn = QelIpmiStatus (*)(QelIpmi* table, uint32_t* notReady);

// Slot 299: the word becomes 0 when the middleware is ready, else stays 1.
QelIpmiStatus KcsPtQelCheckMw(QelIpmi* table, uint32_t* notReady);

using QelIpmiKcsPtProcessCmdFn = QelIpmiStatus (*)(QelIpmi* table, const char* request, char* reply,
                                                   uint32_t replyLength);
using QelIpmiKcsPtTransferFileFn = QelIpmiStatus (*)(QelIpmi* table, const uint8_t* data, unsigned fileType,
                                                     uint32_t length);
using QelIpmiKcsPtReceiveFileFn = QelIpmiStatus (*)(QelIpmi* table, uint8_t* buffer, unsigned fileType,
                                                    uint32_t capacity);

// The busy status bytes, returned as the result after three busy answers.
constexpr QelIpmiStatus kKcsPtBusyC0 = 0xC0;
constexpr QelIpmiStatus kKcsPtBusyFF = 0xFF;

// Slot 300: the reply text, cut to replyLength - 1 and terminated. A reply
// larger than the buffer fails with QELIPMI_BUFFER_TOO_SMALL.
QelIpmiStatus KcsPtQelProcessCmd(QelIpmi* table, const char* request, char* reply, uint32_t replyLength);
// Slot 301: stores `length` bytes (below 65,536) as the controller's file of that type.
QelIpmiStatus KcsPtQelTransferFile(QelIpmi* table, const uint8_t* data, unsigned fileType, uint32_t length);
// Slot 302: the file of that type into `buffer`, terminated; a file that
// does not fit `capacity` - 1 bytes fails with QELIPMI_BUFFER_TOO_SMALL
// before any piece is fetched.
QelIpmiStatus KcsPtQelReceiveFile(QelIpmi* table, uint8_t* buffer, unsigned fileType, uint32_t capacity);
