// Binding of the property layer's frame to the controller-access layer.
#include "access/identity.h"
#include "access/qelipmi.h"
#include "access/quib.h"
#include "property/syscore_access.h"

namespace {

// The KCS pass-through operations (slots 299 to 302) are not built yet: the
// middleware counts as absent and every pass-through request fails.
uint32_t PassThroughCheckMw(QelIpmi*, uint32_t*) { return kQelIpmiCommandFailed; }
uint32_t PassThroughProcessCmd(QelIpmi*, const char*, char* reply, uint32_t replyLength) {
  if (reply && replyLength) reply[0] = '\0';
  return kQelIpmiCommandFailed;
}
uint32_t PassThroughTransferFile(QelIpmi*, const uint8_t*, uint8_t, uint32_t) { return kQelIpmiCommandFailed; }
uint32_t PassThroughReceiveFile(QelIpmi*, uint8_t*, uint8_t) { return kQelIpmiCommandFailed; }

constexpr SyscoreAccessOps kAccessLayer = {
    .tableBytes = sizeof(QelIpmi),
    .init = QelIpmiInit,
    .uninit = QelIpmiUninit,
    .kcsPtCheckMw = PassThroughCheckMw,
    .kcsPtProcessCmd = PassThroughProcessCmd,
    .kcsPtTransferFile = PassThroughTransferFile,
    .kcsPtReceiveFile = PassThroughReceiveFile,
    .kcsPtSetDebug = KcsPtSetDebug,
    .isOvlekPresent = is_OVLEK_present,
};
static_assert(kAccessLayer.tableBytes == kQelIpmiSlots * sizeof(void*));

}  // namespace

const SyscoreAccessOps* SyscoreDefaultAccessOps() { return &kAccessLayer; }
