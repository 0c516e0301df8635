// The controller's SEL clock (slot 9).
#pragma once

#include <cstdint>

#include "access/qelipmi_status.h"

struct QelIpmi;

// Seconds of the controller's SEL clock; 11 when it cannot be read.
QelIpmiStatus getSelTime(QelIpmi* table, uint32_t* seconds);
