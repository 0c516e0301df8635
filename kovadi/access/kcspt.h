// KCS pass-through to the controller's command middleware (network function
// 0x30, command 0xD2). Only the middleware query is built so far.
#pragma once

#include <cstdint>

#include "access/qelipmi_status.h"

struct QelIpmi;

using QelIpmiKcsPtCheckMwFn = QelIpmiStatus (*)(QelIpmi* table, uint32_t* notReady);

// Slot 299: the word becomes 0 when the middleware is ready, else stays 1.
QelIpmiStatus KcsPtQelCheckMw(QelIpmi* table, uint32_t* notReady);
