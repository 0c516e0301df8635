// The controller-access table: slot checks, start-up and shutdown.
#include "access/qelipmi.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "access/identity.h"
#include "access/quib.h"
#include "base/trace.h"

// Starts and stops the controller-access table and lets its slots be looked up by number.
// QelIpmiInit allocates the private data, loads the function library and only then fills the
// slots; a failed start and QelIpmiUninit both end in Release, which leaves the table zeroed. The
// QELIPMI_SLOTS list is expanded with different macros for the layout checks, names, readers and
// filling, so one list drives them all. g_pPrivateData points to the data of the table started
// last but does not own it.
QelIpmiPrivateData* g_pPrivateData = nullptr;
uint32_t g_sdrIndexSel = 0;

namespace {

// Every slot at its place.
#define QELIPMI_CHECK_OP(slot, name, type) static_assert(offsetof(QelIpmi, name) == (slot) * sizeof(void*));
#define QELIPMI_CHECK_EMPTY(slot) static_assert(offsetof(QelIpmi, empty##slot) == (slot) * sizeof(void*));
#define QELIPMI_CHECK_DATA(slot, name) static_assert(offsetof(QelIpmi, name) == (slot) * sizeof(void*));
// Pins the layout at compile time: with 8-byte pointers, slot 21 must lie at byte 168.
QELIPMI_SLOTS(QELIPMI_CHECK_OP, QELIPMI_CHECK_EMPTY, QELIPMI_CHECK_DATA)

#define QELIPMI_NAME_OP(slot, name, type) #name,
#define QELIPMI_NAME_EMPTY(slot) nullptr,
#define QELIPMI_NAME_DATA(slot, name) #name,
constexpr const char* kSlotNames[] = {
    QELIPMI_SLOTS(QELIPMI_NAME_OP, QELIPMI_NAME_EMPTY, QELIPMI_NAME_DATA)};
static_assert(std::size(kSlotNames) == kQelIpmiSlotCount);

using SlotReader = const void* (*)(const QelIpmi*);
// A function pointer needs reinterpret_cast to become an untyped pointer, while the empty and data
// slots convert with static_cast.
#define QELIPMI_READ_OP(slot, name, type) [](const QelIpmi* t) { return reinterpret_cast<const void*>(t->name); },
#define QELIPMI_READ_EMPTY(slot) [](const QelIpmi* t) { return static_cast<const void*>(t->empty##slot); },
#define QELIPMI_READ_DATA(slot, name) [](const QelIpmi* t) { return static_cast<const void*>(t->name); },
constexpr SlotReader kSlotReaders[] = {
    QELIPMI_SLOTS(QELIPMI_READ_OP, QELIPMI_READ_EMPTY, QELIPMI_READ_DATA)};
static_assert(std::size(kSlotReaders) == kQelIpmiSlotCount);

void ZeroTable(QelIpmi* table) { std::memset(static_cast<void*>(table), 0, sizeof(QelIpmi)); }

// `&::name` demands a global function with the slot's exact name and type, so a mismatch does not
// compile. Empty and data slots are left alone, which preserves the pPrivateData set earlier.
void FillSlots(QelIpmi* table) {
#define QELIPMI_FILL_OP(slot, name, type) table->name = &::name;
#define QELIPMI_FILL_EMPTY(slot)
#define QELIPMI_FILL_DATA(slot, name)
  QELIPMI_SLOTS(QELIPMI_FILL_OP, QELIPMI_FILL_EMPTY, QELIPMI_FILL_DATA)
}

// Frees everything a start-up or a run allocated; the table ends empty.
void Release(QelIpmi* table) {
  QelIpmiPrivateData* data = table->pPrivateData;
  if (data != nullptr) {
    // Order matters: the caches go while the private data is intact, and the library is unloaded
    // before the function table that describes it is freed.
    releaseLogCaches(data);
    if (data->quib != nullptr) unloadQuib(data->quib);
    std::free(data->quib);
    std::free(data->configCopy);
    std::memset(static_cast<void*>(data), 0, sizeof *data);
    std::free(data);
  }
  // Cleared only if it still refers to this table's data, so a table started later keeps its
  // entry.
  if (g_pPrivateData == data) g_pPrivateData = nullptr;
  ZeroTable(table);
}

constexpr const char* kImportantNote =
    "\n\nIMPORTANT NOTE!\nThe QEL is unable to communicate with the BMC. This condition may\n"
    "occur because of (1) no BMC is present, (2) missing or disfunctional\n"
    "IPMI-related software components. Many QEL features depend on BMC\n"
    "connectivity in order to work properly, and you may see failures\n"
    "as a result.";

}  // namespace

// Gives null both for a number out of range and for an empty slot.
const char* QelIpmiSlotName(size_t slot) { return slot < kQelIpmiSlotCount ? kSlotNames[slot] : nullptr; }

const void* QelIpmiSlotValue(const QelIpmi* table, size_t slot) {
  if (table == nullptr || slot >= kQelIpmiSlotCount) return nullptr;
  return kSlotReaders[slot](table);
}

const QuibFunctionTable* QelIpmiQuib(const QelIpmi* table) {
  if (table == nullptr || table->pPrivateData == nullptr) return nullptr;
  return table->pPrivateData->quib;
}

QelIpmiStatus QelIpmiInit(QelIpmi* table, void* configBlock) {
  QEL_TRACE_DEBUG("\nQelIpmi::QelIpmiInit\n\n");
  if (table == nullptr) {
    QELIPMI_TRACE_RETURN("QelIpmiInit", QELIPMI_INVALID_PARAM);
    return QELIPMI_INVALID_PARAM;
  }
  // Overwrites pPrivateData without freeing it, so a running table must pass through QelIpmiUninit
  // before it is started again.
  ZeroTable(table);
  QelIpmiStatus status = QELIPMI_SUCCESS;
  // Zeroed memory leaves the inner pointers null, so Release can clean up after any partial
  // allocation.
  auto* data = static_cast<QelIpmiPrivateData*>(std::calloc(1, sizeof(QelIpmiPrivateData)));
  table->pPrivateData = data;
  if (data != nullptr) {
    data->configCopy = static_cast<uint8_t*>(std::calloc(1, kQelIpmiConfigBlockSize));
    data->quib = static_cast<QuibFunctionTable*>(std::calloc(1, sizeof(QuibFunctionTable)));
  }
  if (data == nullptr || data->configCopy == nullptr || data->quib == nullptr) {
    status = QELIPMI_NO_MEMORY;
  } else {
    // A non-null block must have at least kQelIpmiConfigBlockSize readable bytes; with null the
    // copy stays zero.
    if (configBlock != nullptr) std::memcpy(data->configCopy, configBlock, kQelIpmiConfigBlockSize);
    if (loadQuib(data->quib) != QELIPMI_SUCCESS) status = QELIPMI_LIBRARY_FAILED;
  }
  if (status == QELIPMI_SUCCESS) {
    g_pPrivateData = data;
    g_sdrIndexSel = 0;
    FillSlots(table);
    QelIpmiSelDecoderStart();
    data->selCacheAttached = 0;
    data->sdrCacheAttached = 0;
    uint32_t readiness = 0;
    // A failed probe is only traced. The start still succeeds, and operations check readiness
    // again on their own.
    const QelIpmiStatus probe = getQelStatus(table, &readiness);
    if (probe != QELIPMI_SUCCESS) QELIPMI_TRACE_RETURN("getQelStatus", probe);
  }
  if (status == QELIPMI_SUCCESS) {
    QEL_TRACE_DEBUG("QelIpmiInit succeeded\n\n");
    return status;
  }
  QEL_TRACE_ERROR("Error: %d\n\n", int(status));
  if (status == QELIPMI_LIBRARY_FAILED) std::printf("%s\n", kImportantNote);
  QELIPMI_TRACE_RETURN("QelIpmiInit", status);
  // Frees what was allocated and empties the table, so the caller has nothing to undo.
  Release(table);
  return status;
}

QelIpmiStatus QelIpmiUninit(QelIpmi* table) {
  QEL_TRACE_DEBUG("\nQelIpmi::QelIpmiUninit\n\n");
  if (table == nullptr) {
    QELIPMI_TRACE_RETURN("QelIpmiUninit", QELIPMI_INVALID_PARAM);
    return QELIPMI_INVALID_PARAM;
  }
  QelIpmiPrivateData* data = table->pPrivateData;
  QelIpmiSelDecoderStop();
  // The detach calls go through the loaded library, so they need its handle and must run before
  // Release unloads it. The flags limit them to caches that were attached.
  if (data != nullptr && data->quib != nullptr && data->quib->handle != nullptr) {
    if (data->sdrCacheAttached != 0) {
      data->quib->ZQHIPMSDRCacheDetach();
      data->sdrCacheAttached = 0;
    }
    if (data->selCacheAttached != 0) {
      data->quib->ZQHIPMSELCacheDetach();
      data->selCacheAttached = 0;
    }
  }
  Release(table);
  return QELIPMI_SUCCESS;
}
