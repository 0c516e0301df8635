// Binding of the property layer's frame to the controller-access layer.
// The access layer is not part of this build yet: every start reports that
// the host IPMI library cannot be bound, so a local run ends with the
// "no local configuration" message instead of pretending to work.
#include "property/syscore_access.h"

namespace {

uint32_t NotBuiltInit(QelIpmi*, void*) { return kQelIpmiLibraryFailed; }
uint32_t NotBuiltUninit(QelIpmi*) { return 0; }
uint32_t NotBuiltCheckMw(QelIpmi*, uint32_t*) { return kQelIpmiCommandFailed; }
uint32_t NotBuiltProcessCmd(QelIpmi*, const char*, char*, uint32_t) { return kQelIpmiCommandFailed; }
uint32_t NotBuiltTransferFile(QelIpmi*, const uint8_t*, uint8_t, uint32_t) { return kQelIpmiCommandFailed; }
uint32_t NotBuiltReceiveFile(QelIpmi*, uint8_t*, uint8_t) { return kQelIpmiCommandFailed; }
uint32_t NotBuiltSetDebug() { return 0; }
int NotBuiltIsOvlekPresent(QelIpmi*) { return 0; }

constexpr SyscoreAccessOps kNotBuilt = {
    .tableBytes = kQelIpmiSlots * sizeof(void*),
    .init = NotBuiltInit,
    .uninit = NotBuiltUninit,
    .kcsPtCheckMw = NotBuiltCheckMw,
    .kcsPtProcessCmd = NotBuiltProcessCmd,
    .kcsPtTransferFile = NotBuiltTransferFile,
    .kcsPtReceiveFile = NotBuiltReceiveFile,
    .kcsPtSetDebug = NotBuiltSetDebug,
    .isOvlekPresent = NotBuiltIsOvlekPresent,
};

}  // namespace

const SyscoreAccessOps* SyscoreDefaultAccessOps() { return &kNotBuilt; }
