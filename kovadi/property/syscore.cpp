// Start and stop of the property layer, and the functions the front end and
// the object model call directly.
#include "property/syscore.h"

#include <cstdlib>

#include "base/trace.h"

// A null table means the layer is not started, and users of it test for that. Both blocks are
// owned here: SyscoreInit allocates them and they are released together.
QelIpmi* g_pQelIpmi = nullptr;
uint8_t* g_pSyscoreInitBlock = nullptr;

namespace {

const SyscoreAccessOps* g_accessOps = nullptr;
const SyscoreAccessOps* Ops() { return g_accessOps != nullptr ? g_accessOps : SyscoreDefaultAccessOps(); }

struct InitTranslation {
  uint32_t qelIpmi;
  SyscoreStatus syscore;
};
// A code without a row comes out of the lookup as SYSCORE_FAILED.
constexpr InitTranslation kInitTranslation[] = {
    {kQelIpmiSuccess, SYSCORE_SUCCESS},
    {kQelIpmiNoMemory, SYSCORE_NO_MEMORY},
    {kQelIpmiLibraryFailed, SYSCORE_LIBRARY_NOT_LOADED},
    {kQelIpmiInvalidParam, SYSCORE_INVALID_PARAM},
    {kQelIpmiNotPresent, SYSCORE_CONTROLLER_ABSENT},
    {kQelIpmiIpmiNotReady, SYSCORE_CONTROLLER_NOT_READY},
    {kQelIpmiCommandFailed, SYSCORE_LOWER_LAYER_FAILED},
};

// Works after a partial allocation or a second call, since free accepts null. It does not call
// uninit, which needs the table and so has to run before this.
void ReleaseTableAndBlock() {
  std::free(g_pQelIpmi);
  g_pQelIpmi = nullptr;
  std::free(g_pSyscoreInitBlock);
  g_pSyscoreInitBlock = nullptr;
}

}  // namespace

// The operations are looked up afresh on each call, so a change while the layer is running would
// hand the existing table to operations that did not set it up. Null brings back the default set.
void SyscoreSetAccessOps(const SyscoreAccessOps* ops) { g_accessOps = ops; }

SyscoreStatus SyscoreTranslateInitStatus(uint32_t qelIpmiStatus) {
  for (const InitTranslation& row : kInitTranslation) {
    if (row.qelIpmi == qelIpmiStatus) return row.syscore;
  }
  return SYSCORE_FAILED;
}

SyscoreStatus SyscoreInit() {
  // A repeated start succeeds without doing anything. Starts are not counted, so a single
  // SyscoreUninit stops the layer for all users.
  if (g_pQelIpmi != nullptr) return SYSCORE_SUCCESS;
  const SyscoreAccessOps* ops = Ops();
  // The size comes from the operations in use, because a replacement set may need a different
  // table size.
  g_pQelIpmi = static_cast<QelIpmi*>(std::calloc(1, ops->tableBytes));
  g_pSyscoreInitBlock = static_cast<uint8_t*>(std::calloc(1, kSyscoreInitBlockSize));
  if (g_pQelIpmi == nullptr || g_pSyscoreInitBlock == nullptr) {
    QEL_TRACE_ASSERT();
    ReleaseTableAndBlock();
    return SYSCORE_NO_MEMORY;
  }
  const uint32_t status = ops->init(g_pQelIpmi, g_pSyscoreInitBlock);
  const SyscoreStatus result = SyscoreTranslateInitStatus(status);
  if (result != SYSCORE_SUCCESS) {
    // A failed start leaves nothing behind: the object model does not stop a
    // layer that did not start.
    QEL_TRACE_ASSERT();
    // This runs after a failed init as well, so an uninit operation has to cope with a partly
    // filled table.
    ops->uninit(g_pQelIpmi);
    ReleaseTableAndBlock();
  }
  return result;
}

SyscoreStatus SyscoreUninit() {
  // Stopping a layer that was never started skips the operation and still reports success.
  if (g_pQelIpmi != nullptr) Ops()->uninit(g_pQelIpmi);
  ReleaseTableAndBlock();
  return SYSCORE_SUCCESS;
}

SyscoreStatus SyscoreKcsPtMiddleware() {
  QEL_TRACE_DEBUG("Checking the pass-through middleware\n");
  if (g_pQelIpmi == nullptr) return SYSCORE_LOWER_LAYER_FAILED;
  // Starting at 1 means an operation that succeeds without writing the flag counts as not ready. A
  // failed query and a middleware that is not ready return different codes.
  uint32_t notReady = 1;
  if (Ops()->kcsPtCheckMw(g_pQelIpmi, &notReady) != 0) return SYSCORE_LOWER_LAYER_FAILED;
  return notReady == 0 ? SYSCORE_SUCCESS : SYSCORE_FAILED;
}

// Folds those codes into 0 for ready and 1 for anything else.
int SyscoreKcsPtCheckMw() { return SyscoreKcsPtMiddleware() == SYSCORE_SUCCESS ? 0 : 1; }

int SyscoreIsOvlekPresent() { return g_pQelIpmi == nullptr ? 0 : Ops()->isOvlekPresent(g_pQelIpmi); }

// Refusals here use the access layer's codes, not SyscoreStatus values, as the operation's own
// result is returned unchanged.
uint32_t SyscoreKcsPtProcessCmd(const char* request, char* reply, uint32_t replyLength) {
  if (g_pQelIpmi == nullptr || request == nullptr || reply == nullptr || replyLength == 0) return kQelIpmiInvalidParam;
  return Ops()->kcsPtProcessCmd(g_pQelIpmi, request, reply, replyLength);
}

// Only the low byte of the file type is passed on: 0x102 arrives as 2.
uint32_t SyscoreKcsPtTransferFile(const uint8_t* data, uint32_t fileType, uint32_t length, void* /*unused*/) {
  if (g_pQelIpmi == nullptr) return kQelIpmiInvalidParam;
  return Ops()->kcsPtTransferFile(g_pQelIpmi, data, uint8_t(fileType & 0xFF), length);
}

uint32_t SyscoreKcsPtReceiveFile(uint8_t* buffer, uint32_t fileType, uint32_t capacity) {
  if (g_pQelIpmi == nullptr || buffer == nullptr || capacity == 0) return kQelIpmiInvalidParam;
  return Ops()->kcsPtReceiveFile(g_pQelIpmi, buffer, uint8_t(fileType & 0xFF), capacity);
}

// Needs no started layer, as the operation takes no table.
uint32_t SyscoreKcsPtSetDebug() { return Ops()->kcsPtSetDebug(); }
