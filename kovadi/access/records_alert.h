// The e-mail alert settings record of one alert number (1 to 4), in memory:
// enabled flag, e-mail address (length and a 64-byte area), custom message
// (length and a 32-byte area). Read and written through slots 133 and 132.
#pragma once

#include <cstddef>
#include <cstdint>

#include "access/records_security.h"

namespace qelrec {
constexpr size_t kAlertEnabled = 0;       // mask 0x1
constexpr size_t kAlertAddress = 1;       // text, 64, mask 0x2
constexpr size_t kAlertAddressArea = 64;
constexpr size_t kAlertMessage = 66;      // text, 32, mask 0x4
constexpr size_t kAlertMessageArea = 32;
static_assert(kAlertMessage + 1 + kAlertMessageArea == sizeof(QelEmailAlertCfg));
static_assert(kAlertAddress == qelsec::kEmailAddress && kAlertMessage == qelsec::kEmailMessage);
}  // namespace qelrec
