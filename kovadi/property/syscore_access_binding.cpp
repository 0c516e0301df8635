// Binding of the property layer's frame to the controller-access layer: its
// start and stop, the module check, and the pass-through operations, which
// are called through their slots of the table (299 to 303).
#include "access/identity.h"
#include "access/qelipmi.h"
#include "access/quib.h"
#include "property/syscore_access.h"

namespace {

uint32_t CheckMw(QelIpmi* table, uint32_t* notReady) { return table->KcsPtQelCheckMw(table, notReady); }

uint32_t ProcessCmd(QelIpmi* table, const char* request, char* reply, uint32_t replyLength) {
  return table->KcsPtQelProcessCmd(table, request, reply, replyLength);
}

uint32_t TransferFile(QelIpmi* table, const uint8_t* data, uint8_t fileType, uint32_t length) {
  return table->KcsPtQelTransferFile(table, data, unsigned(fileType), length);
}

uint32_t ReceiveFile(QelIpmi* table, uint8_t* buffer, uint8_t fileType, uint32_t capacity) {
  return table->KcsPtQelReceiveFile(table, buffer, unsigned(fileType), capacity);
}

constexpr SyscoreAccessOps kAccessLayer = {
    .tableBytes = sizeof(QelIpmi),
    .init = QelIpmiInit,
    .uninit = QelIpmiUninit,
    .kcsPtCheckMw = CheckMw,
    .kcsPtProcessCmd = ProcessCmd,
    .kcsPtTransferFile = TransferFile,
    .kcsPtReceiveFile = ReceiveFile,
    .kcsPtSetDebug = KcsPtSetDebug,
    .isOvlekPresent = is_OVLEK_present,
};
static_assert(sizeof(QelIpmi) == kQelIpmiSlots * sizeof(void*));
static_assert(kSyscoreInitBlockSize == kQelIpmiConfigBlockSize);

}  // namespace

const SyscoreAccessOps* SyscoreDefaultAccessOps() { return &kAccessLayer; }
