// Status codes of the configuration property layer (SyscoreStatus).
#pragma once

#include <cstdint>

using SyscoreStatus = uint32_t;

// Zero is the one success value, so callers can test a status with a plain comparison against it.
constexpr SyscoreStatus SYSCORE_SUCCESS = 0;
// Also the fixed answer of properties that are listed in a table but have no implementation behind
// them.
constexpr SyscoreStatus SYSCORE_FAILED = 1;
constexpr SyscoreStatus SYSCORE_INVALID_PARAM = 2;
constexpr SyscoreStatus SYSCORE_PEF_ENTRY_FAILED = 4;
constexpr SyscoreStatus SYSCORE_NOT_ALLOWED = 7;
constexpr SyscoreStatus SYSCORE_VALUE_TOO_LONG = 9;
constexpr SyscoreStatus SYSCORE_BUFFER_TOO_SMALL = 10;
// Stands for a missing controller-access table as well as for a failed operation; the access
// layer's own status is dropped.
constexpr SyscoreStatus SYSCORE_LOWER_LAYER_FAILED = 11;
constexpr SyscoreStatus SYSCORE_NO_MEMORY = 12;
constexpr SyscoreStatus SYSCORE_CONVERSION_FAILED = 14;
// The read itself worked, but the content cannot be shown, such as a text with a non-zero
// encoding.
constexpr SyscoreStatus SYSCORE_VALUE_UNAVAILABLE = 15;
constexpr SyscoreStatus SYSCORE_FILE_STAT_FAILED = 16;
constexpr SyscoreStatus SYSCORE_FILE_OPEN_FAILED = 17;
constexpr SyscoreStatus SYSCORE_FILE_READ_FAILED = 18;
constexpr SyscoreStatus SYSCORE_FILE_WRITE_FAILED = 19;
constexpr SyscoreStatus SYSCORE_CONTROLLER_ABSENT = 20;
constexpr SyscoreStatus SYSCORE_CONTROLLER_NOT_READY = 22;
constexpr SyscoreStatus SYSCORE_LIBRARY_NOT_LOADED = 23;
constexpr SyscoreStatus SYSCORE_SD_CARD_ERROR = 26;
constexpr SyscoreStatus SYSCORE_CERT_NOT_PRESENT = 27;
