// The real controller-access layer as the property layer's binding, without
// the command pass-through middleware.
#pragma once

#include <cstdint>

#include "access/identity.h"
#include "access/qelipmi.h"
#include "property/syscore.h"

// Binds start-up, shutdown and the presence check straight to the access layer, while captureless
// lambdas stand in for the pass-through entries and touch nothing: the check, command and both
// file transfers return 1, and the debug setter returns 0.
inline const SyscoreAccessOps kRealAccess = {
    .tableBytes = sizeof(QelIpmi),
    .init = QelIpmiInit,
    .uninit = QelIpmiUninit,
    .kcsPtCheckMw = [](QelIpmi*, uint32_t*) -> uint32_t { return 1; },
    .kcsPtProcessCmd = [](QelIpmi*, const char*, char*, uint32_t) -> uint32_t { return 1; },
    .kcsPtTransferFile = [](QelIpmi*, const uint8_t*, uint8_t, uint32_t) -> uint32_t { return 1; },
    .kcsPtReceiveFile = [](QelIpmi*, uint8_t*, uint8_t, uint32_t) -> uint32_t { return 1; },
    .kcsPtSetDebug = []() -> uint32_t { return 0; },
    .isOvlekPresent = is_OVLEK_present,
};
