// SDR and SEL slots over the host library's caches.
#include "access/sel/sdr_sel.h"

#include <cstring>

#include "access/qelipmi.h"
#include "access/quib.h"
#include "access/sel/sel_decoder.h"

namespace {

constexpr size_t kSdrSize = 64;
constexpr size_t kSelSize = 16;
constexpr uint16_t kEndOfLog = 0xFFFF;
constexpr uint8_t kEraseCode = 0xAA;
// Handle list: word 0 the count, the handles from word 2.
constexpr size_t kFirstHandleWord = 2;

const QuibFunctionTable* Quib(QelIpmi* table) {
  if (table == nullptr || table->pPrivateData == nullptr) return nullptr;
  return table->pPrivateData->quib;
}

QelIpmiStatus Fail(const char* name, QelIpmiStatus status) {
  QELIPMI_TRACE_RETURN(name, status);
  return status;
}

// The record of the walk, owned by the host library until the next step.
uint8_t* g_walkRecord = nullptr;

void ReleaseWalkRecord() {
  if (g_walkRecord != nullptr && g_pPrivateData != nullptr && g_pPrivateData->quib != nullptr) {
    g_pPrivateData->quib->ZQHIPMIFreeGeneric(g_walkRecord);
  }
  g_walkRecord = nullptr;
}

// The record of handle word `word` of the list, or nullptr past its end.
const uint8_t* WalkTo(size_t word) {
  ReleaseWalkRecord();
  if (g_pPrivateData == nullptr || g_pPrivateData->quib == nullptr) return nullptr;
  const QuibFunctionTable* quib = g_pPrivateData->quib;
  uint16_t* list = quib->ZQHIPMGetSDRHandleList();
  if (list == nullptr) {
    QEL_TRACE_ERROR("ZQHIPMGetSDRHandleList failed\n");
    return nullptr;
  }
  const size_t count = list[0];
  uint16_t handle = 0;
  const bool inList = word >= kFirstHandleWord && word - kFirstHandleWord < count;
  if (inList) handle = list[word];
  quib->ZQHIPMIFreeGeneric(list);
  if (!inList) return nullptr;
  g_walkRecord = quib->ZQHIPMGetSDR(handle);
  return g_walkRecord;
}

}  // namespace

namespace {

// Attach or detach a cache once: `flag` says whether this layer holds it.
QelIpmiStatus SetCache(QelIpmiPrivateData* data, uint32_t QelIpmiPrivateData::*flag, bool attach, bool sdr) {
  if (data == nullptr || data->quib == nullptr) return QELIPMI_INVALID_PARAM;
  if ((data->*flag != 0) == attach) return QELIPMI_SUCCESS;
  const QuibFunctionTable* quib = data->quib;
  if (sdr) attach ? quib->ZQHIPMSDRCacheAttach() : quib->ZQHIPMSDRCacheDetach();
  else attach ? quib->ZQHIPMSELCacheAttach() : quib->ZQHIPMSELCacheDetach();
  data->*flag = attach ? 1 : 0;
  return QELIPMI_SUCCESS;
}

}  // namespace

QelIpmiStatus attachSdrCache(QelIpmiPrivateData* data) {
  return SetCache(data, &QelIpmiPrivateData::sdrCacheAttached, true, true);
}
QelIpmiStatus detachSdrCache(QelIpmiPrivateData* data) {
  return SetCache(data, &QelIpmiPrivateData::sdrCacheAttached, false, true);
}
QelIpmiStatus attachSelCache(QelIpmiPrivateData* data) {
  return SetCache(data, &QelIpmiPrivateData::selCacheAttached, true, false);
}
QelIpmiStatus detachSelCache(QelIpmiPrivateData* data) {
  return SetCache(data, &QelIpmiPrivateData::selCacheAttached, false, false);
}

QelIpmiStatus getNumbOfSdrEntries(QelIpmi* table, uint16_t* count) {
  if (Quib(table) == nullptr || count == nullptr) return Fail("getNumbOfSdrEntries", QELIPMI_INVALID_PARAM);
  attachSdrCache(table->pPrivateData);
  *count = uint16_t(Quib(table)->ZQHIPMGetNumSDREntries());
  return QELIPMI_SUCCESS;
}

QelIpmiStatus getFirstSdrRecordNum(QelIpmi* table, uint16_t* index) {
  if (table == nullptr || index == nullptr) return Fail("getFirstSdrRecordNum", QELIPMI_INVALID_PARAM);
  *index = 0;
  return QELIPMI_SUCCESS;
}

QelIpmiStatus getSdr(QelIpmi* table, uint16_t index, uint8_t* record, uint16_t* next) {
  const QuibFunctionTable* quib = Quib(table);
  if (quib == nullptr || record == nullptr || next == nullptr) return Fail("getSdr", QELIPMI_INVALID_PARAM);
  attachSdrCache(table->pPrivateData);
  // Indexes run from 0 to count - 1.
  if (index >= quib->ZQHIPMGetNumSDREntries()) return Fail("getSdr", QELIPMI_INVALID_PARAM);
  uint8_t* sdr = quib->ZQHIPMGetSDRByIndex(index);
  if (sdr == nullptr) return Fail("getSdr", QELIPMI_COMMAND_FAILED);
  std::memcpy(record, sdr, kSdrSize);
  *next = uint16_t(index + 1);
  quib->ZQHIPMIFreeGeneric(sdr);
  return QELIPMI_SUCCESS;
}

QelIpmiStatus getNumbOfSelEntries(QelIpmi* table, uint16_t* count) {
  if (Quib(table) == nullptr || count == nullptr) return Fail("getNumbOfSelEntries", QELIPMI_INVALID_PARAM);
  attachSelCache(table->pPrivateData);
  *count = uint16_t(Quib(table)->ZQHIPMGetNumSELEntries());
  return QELIPMI_SUCCESS;
}

QelIpmiStatus getFirstSelRecordID(QelIpmi* table, uint16_t* index) {
  if (table == nullptr || index == nullptr) return Fail("getFirstSelRecordID", QELIPMI_INVALID_PARAM);
  *index = 0;
  return QELIPMI_SUCCESS;
}

QelIpmiStatus getSel(QelIpmi* table, uint16_t index, uint8_t* record, uint16_t* next) {
  const QuibFunctionTable* quib = Quib(table);
  if (quib == nullptr || record == nullptr || next == nullptr) return Fail("getSel", QELIPMI_INVALID_PARAM);
  attachSelCache(table->pPrivateData);
  const uint32_t count = quib->ZQHIPMGetNumSELEntries();
  // Indexes run from 0 to count - 1; the last one answers the end mark.
  if (index >= count) return Fail("getSel", QELIPMI_INVALID_PARAM);
  uint8_t* entry = quib->ZQHIPMGetSELEntryByIndex(index);
  if (entry == nullptr) return Fail("getSel", QELIPMI_COMMAND_FAILED);
  std::memcpy(record, entry, kSelSize);
  *next = index + 1u >= count ? kEndOfLog : uint16_t(index + 1);
  quib->ZQHIPMIFreeGeneric(entry);
  return QELIPMI_SUCCESS;
}

QelIpmiStatus convertSelToString(QelIpmi* table, const uint8_t* record, char* event, uint16_t eventLength, char* date,
                                 uint16_t dateLength, uint8_t* severity) {
  if (table == nullptr || record == nullptr || event == nullptr || date == nullptr || severity == nullptr) {
    return Fail("convertSelToString", QELIPMI_INVALID_PARAM);
  }
  const int status = sel::selRecordToText(record, nullptr, date, &dateLength, event, &eventLength, severity, 0);
  ReleaseWalkRecord();
  if (status != 0) return Fail("convertSelToString", QELIPMI_SEL_CONVERSION_FAILED);
  return QELIPMI_SUCCESS;
}

QelIpmiStatus clearSel(QelIpmi* table) {
  const QuibFunctionTable* quib = Quib(table);
  if (quib == nullptr) return Fail("clearSel", QELIPMI_INVALID_PARAM);
  uint8_t eraseStatus = 1;
  if (quib->ZQHIPMClearSEL(kEraseCode, &eraseStatus) != 0 || eraseStatus != 0) {
    return Fail("clearSel", QELIPMI_COMMAND_FAILED);
  }
  detachSelCache(table->pPrivateData);
  return QELIPMI_SUCCESS;
}

const uint8_t* getFirstSDR(uint32_t) {
  g_sdrIndexSel = 0;
  if (g_pPrivateData == nullptr) return nullptr;
  attachSdrCache(g_pPrivateData);
  return WalkTo(kFirstHandleWord);
}

const uint8_t* getNextSDR(const uint8_t*, uint32_t) {
  const uint32_t k = g_sdrIndexSel;
  g_sdrIndexSel = k + 1;
  return WalkTo(size_t(k) + 3);
}

void QelIpmiSelDecoderStart() {
  static const sel::SelDecoderCallbacks kWalk{getFirstSDR, getNextSDR, nullptr};
  sel::setSdrCallbacks(&kWalk);
}

void QelIpmiSelDecoderStop() {
  ReleaseWalkRecord();
  sel::selDecoderShutdown();
}
