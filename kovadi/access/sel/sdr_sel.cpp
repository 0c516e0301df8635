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
// Set when a step of the walk found the repository unreadable (its cache
// not attached, no handle list, or a listed record missing), so that the
// record being decoded is not shown as if it had no sensor.
bool g_walkFailed = false;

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
    g_walkFailed = true;
    return nullptr;
  }
  const size_t count = list[0];
  uint16_t handle = 0;
  const bool inList = word >= kFirstHandleWord && word - kFirstHandleWord < count;
  if (inList) handle = list[word];
  quib->ZQHIPMIFreeGeneric(list);
  if (!inList) return nullptr;
  g_walkRecord = quib->ZQHIPMGetSDR(handle);
  if (g_walkRecord == nullptr) {
    QEL_TRACE_ERROR("ZQHIPMGetSDR failed\n");
    g_walkFailed = true;
  }
  return g_walkRecord;
}

}  // namespace

namespace {

// Attach or detach a cache once: `flag` says whether this layer holds it.
// An attach the library refuses leaves the flag clear, so the next read
// tries again; 11 then.
QelIpmiStatus SetCache(QelIpmiPrivateData* data, uint32_t QelIpmiPrivateData::*flag, bool attach, bool sdr) {
  if (data == nullptr || data->quib == nullptr) return QELIPMI_INVALID_PARAM;
  if ((data->*flag != 0) == attach) return QELIPMI_SUCCESS;
  const QuibFunctionTable* quib = data->quib;
  if (attach) {
    const uint32_t status = sdr ? quib->ZQHIPMSDRCacheAttach() : quib->ZQHIPMSELCacheAttach();
    if (status != 0) {
      QuibTraceFailure(sdr ? "ZQHIPMSDRCacheAttach" : "ZQHIPMSELCacheAttach", status);
      return QELIPMI_COMMAND_FAILED;
    }
  } else {
    sdr ? quib->ZQHIPMSDRCacheDetach() : quib->ZQHIPMSELCacheDetach();
  }
  data->*flag = attach ? 1 : 0;
  return QELIPMI_SUCCESS;
}

// The entry count of an attached cache; 11 when either cannot be had.
QelIpmiStatus CacheCount(QelIpmi* table, bool sdr, uint32_t* count) {
  const char* name = sdr ? "ZQHIPMGetNumSDREntries" : "ZQHIPMGetNumSELEntries";
  const QelIpmiStatus attached = sdr ? attachSdrCache(table->pPrivateData) : attachSelCache(table->pPrivateData);
  if (attached != QELIPMI_SUCCESS) return attached;
  const QuibFunctionTable* quib = Quib(table);
  uint32_t status = 0;
  *count = sdr ? quib->ZQHIPMGetNumSDREntries(&status) : quib->ZQHIPMGetNumSELEntries(&status);
  if (status == 0) return QELIPMI_SUCCESS;
  QuibTraceFailure(name, status);
  return QELIPMI_COMMAND_FAILED;
}

}  // namespace

QelIpmiStatus attachSdrCache(QelIpmiPrivateData* data) {
  return SetCache(data, &QelIpmiPrivateData::sdrCacheAttached, true, true);
}
QelIpmiStatus detachSdrCache(QelIpmiPrivateData* data) {
  // What the decoder read of the repository goes with the cache.
  sel::selDecoderForgetSdrs();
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
  uint32_t n = 0;
  if (const QelIpmiStatus status = CacheCount(table, true, &n); status != QELIPMI_SUCCESS)
    return Fail("getNumbOfSdrEntries", status);
  *count = uint16_t(n);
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
  uint32_t count = 0;
  if (const QelIpmiStatus status = CacheCount(table, true, &count); status != QELIPMI_SUCCESS)
    return Fail("getSdr", status);
  // Indexes run from 0 to count - 1.
  if (index >= count) return Fail("getSdr", QELIPMI_INVALID_PARAM);
  uint8_t* sdr = quib->ZQHIPMGetSDRByIndex(index);
  if (sdr == nullptr) return Fail("getSdr", QELIPMI_COMMAND_FAILED);
  std::memcpy(record, sdr, kSdrSize);
  *next = uint16_t(index + 1);
  quib->ZQHIPMIFreeGeneric(sdr);
  return QELIPMI_SUCCESS;
}

QelIpmiStatus getNumbOfSelEntries(QelIpmi* table, uint16_t* count) {
  if (Quib(table) == nullptr || count == nullptr) return Fail("getNumbOfSelEntries", QELIPMI_INVALID_PARAM);
  uint32_t n = 0;
  if (const QelIpmiStatus status = CacheCount(table, false, &n); status != QELIPMI_SUCCESS)
    return Fail("getNumbOfSelEntries", status);
  *count = uint16_t(n);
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
  uint32_t count = 0;
  if (const QelIpmiStatus status = CacheCount(table, false, &count); status != QELIPMI_SUCCESS)
    return Fail("getSel", status);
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
  g_walkFailed = false;
  const int status = sel::selRecordToText(record, nullptr, date, &dateLength, event, &eventLength, severity, 0);
  ReleaseWalkRecord();
  // A repository that could not be read is a failure, not a record without
  // a sensor; the next record reads it again.
  if (g_walkFailed) sel::selDecoderForgetSdrs();
  if (status != 0 || g_walkFailed) return Fail("convertSelToString", QELIPMI_SEL_CONVERSION_FAILED);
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
  if (attachSdrCache(g_pPrivateData) != QELIPMI_SUCCESS) {
    ReleaseWalkRecord();
    g_walkFailed = true;
    return nullptr;
  }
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
