// Log caches: one extended-configuration read of token 21 per log and run.
#include "access/logcache.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "access/extcfg.h"
#include "access/identity.h"
#include "access/qelipmi.h"
#include "common/byteorder.h"
#include "base/sys.h"
#include "base/trace.h"

namespace {

// Serves the lines of two controller logs from heap caches, so that a log is fetched only while
// its cache is not valid. The getters at the end pass a log number to Count, Record or Whole,
// which go through Loaded to check the arguments and fill the cache. loadLogCache fetches the log
// text, and QelLogSplit lays it out as a line count followed by fixed slots. The caches sit in the
// private data and stay filled until clearLogCache or releaseLogCaches resets them.
constexpr uint8_t kTokenLogs = 21;
constexpr uint16_t kLogMax = 65535;
constexpr uint32_t kRetrySleepMs = 1000;

// Null data or an unknown log number gives null, which loadLogCache and clearLogCache turn into
// QELIPMI_INVALID_PARAM.
QelLogCache* CacheOf(QelIpmiPrivateData* data, uint8_t log) {
  if (data == nullptr) return nullptr;
  if (log == kQelLogController) return &data->logCaches[0];
  if (log == kQelLogTrace) return &data->logCaches[1];
  return nullptr;
}

// Only a failure that may pass is tried again.
bool Retried(QelIpmiStatus status) { return status == QELIPMI_COMMAND_FAILED; }

// On success *cache points to a filled cache, so the callers read its bytes without a further
// check. They also pass a failure to QelOpReturn under their own name.
QelIpmiStatus Loaded(QelIpmi* table, const char* name, uint8_t log, const void* out, QelLogCache** cache) {
  QEL_TRACE_DEBUG("\nQelIpmi::%s\n\n", name);
  if (table == nullptr || table->pPrivateData == nullptr || out == nullptr) return QELIPMI_INVALID_PARAM;
  // Runs even when the cache is filled, so a controller that is not ready gives its status and not
  // the cached lines.
  if (QelIpmiStatus ready = QelExtCheckReady(table); ready != QELIPMI_SUCCESS) return ready;
  if (QelIpmiStatus status = loadLogCache(table->pPrivateData, log); status != QELIPMI_SUCCESS) return status;
  *cache = CacheOf(table->pPrivateData, log);
  return QELIPMI_SUCCESS;
}

QelIpmiStatus Count(QelIpmi* table, const char* name, uint8_t log, uint16_t* count) {
  QelLogCache* cache = nullptr;
  if (QelIpmiStatus s = Loaded(table, name, log, count, &cache); s != QELIPMI_SUCCESS) return QelOpReturn(name, s);
  *count = qel::GetLe16(cache->bytes);
  return QELIPMI_SUCCESS;
}

QelIpmiStatus Record(QelIpmi* table, const char* name, uint8_t log, uint16_t line, char* buffer) {
  QelLogCache* cache = nullptr;
  if (QelIpmiStatus s = Loaded(table, name, log, buffer, &cache); s != QELIPMI_SUCCESS) return QelOpReturn(name, s);
  // Lines count from 1; with 0 the offset below would start from line - 1 = -1.
  if (line == 0 || line > qel::GetLe16(cache->bytes)) return QelOpReturn(name, QELIPMI_INVALID_PARAM);
  std::memcpy(buffer, cache->bytes + 2 + size_t(line - 1) * kQelLogSlotSize, kQelLogSlotSize);
  return QELIPMI_SUCCESS;
}

QelIpmiStatus Whole(QelIpmi* table, const char* name, uint8_t log, uint8_t* out) {
  QelLogCache* cache = nullptr;
  if (QelIpmiStatus s = Loaded(table, name, log, out, &cache); s != QELIPMI_SUCCESS) return QelOpReturn(name, s);
  // The caller's buffer must hold all 2795522 bytes, however few lines the log has.
  std::memcpy(out, cache->bytes, kQelLogCacheBytes);
  return QELIPMI_SUCCESS;
}

}  // namespace

// The text "ab", new-line, new-line, "cd" fills two slots of 3 and 2 characters and returns 2.
// Slots beyond the count are left as they were.
uint16_t QelLogSplit(const uint8_t* text, size_t length, uint8_t* cache) {
  size_t count = 0;
  size_t at = 0;
  while (at < length && text[at] != 0 && count < kQelLogSlots) {
    size_t n = 0;
    while (at + n < length && text[at + n] != '\n' && text[at + n] != 0) ++n;
    const bool newline = at + n < length && text[at + n] == '\n';
    if (n > 0) {
      // The line with its new-line when both fit in 255 characters.
      size_t keep = n + (newline ? 1 : 0);
      // A line of 300 characters keeps its first 255; the rest is skipped, because the position
      // moves on by the full line length.
      if (keep > kQelLogLineMax) keep = kQelLogLineMax;
      uint8_t* slot = cache + 2 + count * kQelLogSlotSize;
      // At most 255 of the 1024 bytes are filled, so each slot ends in zeros and reads as a C
      // string.
      std::memset(slot, 0, kQelLogSlotSize);
      std::memcpy(slot, text + at, keep);
      ++count;
    }
    at += n + 1;
    if (!newline) break;
  }
  qel::PutLe16(cache, uint16_t(count));
  return uint16_t(count);
}

QelIpmiStatus loadLogCache(QelIpmiPrivateData* data, uint8_t log) {
  QEL_TRACE_DEBUG("\nQelIpmi::loadLogCache\n\n");
  QelLogCache* cache = CacheOf(data, log);
  if (cache == nullptr) return QELIPMI_INVALID_PARAM;
  if (cache->valid != 0) return QELIPMI_SUCCESS;
  if (cache->bytes == nullptr) {
    cache->bytes = static_cast<uint8_t*>(std::calloc(1, kQelLogCacheBytes));
    if (cache->bytes == nullptr) return QELIPMI_NO_MEMORY;
  }
  // One byte more than the largest length, so that the closing zero still fits after 65535 bytes.
  std::unique_ptr<uint8_t[]> text(new (std::nothrow) uint8_t[size_t(kLogMax) + 1]());
  if (!text) return QELIPMI_NO_MEMORY;
  uint16_t length = 0;
  QelIpmiStatus status = QELIPMI_SUCCESS;
  for (int attempt = 1; attempt <= kQelLogLoadAttempts; ++attempt) {
    status = getQelExtCfgParam(data, kTokenLogs, log, kLogMax, &length, text.get());
    if (status == QELIPMI_SUCCESS) break;
    SysSleepMs(kRetrySleepMs);
    if (!Retried(status)) break;
  }
  if (status != QELIPMI_SUCCESS) return status;
  text[length] = 0;
  // Removes the lines of an earlier load, which may have been longer than this one.
  std::memset(cache->bytes, 0, kQelLogCacheBytes);
  const uint16_t lines = QelLogSplit(text.get(), length, cache->bytes);
  QEL_TRACE_DEBUG("log %u: %u lines from %u bytes\n", unsigned(log), unsigned(lines), unsigned(length));
  // Set last, so that after a failed load the next call tries again.
  cache->valid = 1;
  return QELIPMI_SUCCESS;
}

QelIpmiStatus clearLogCache(QelIpmiPrivateData* data, uint8_t log) {
  QelLogCache* cache = CacheOf(data, log);
  if (cache == nullptr) return QELIPMI_INVALID_PARAM;
  // The memory is kept, and the next load fills it again.
  cache->valid = 0;
  return QELIPMI_SUCCESS;
}

void releaseLogCaches(QelIpmiPrivateData* data) {
  if (data == nullptr) return;
  for (QelLogCache& cache : data->logCaches) {
    std::free(cache.bytes);
    // With the pointer null, a second release frees nothing and a later load allocates again.
    cache.bytes = nullptr;
    cache.valid = 0;
  }
}

QelIpmiStatus getQellogRecordCount(QelIpmi* t, uint16_t* c) {
  return Count(t, "getQellogRecordCount", kQelLogController, c);
}
QelIpmiStatus getQellogRecord(QelIpmi* t, uint16_t l, char* b) {
  return Record(t, "getQellogRecord", kQelLogController, l, b);
}
QelIpmiStatus getQellog(QelIpmi* t, uint8_t* o) { return Whole(t, "getQellog", kQelLogController, o); }
QelIpmiStatus getQelTracelogRecordCount(QelIpmi* t, uint16_t* c) {
  return Count(t, "getQelTracelogRecordCount", kQelLogTrace, c);
}
QelIpmiStatus getQelTracelogRecord(QelIpmi* t, uint16_t l, char* b) {
  return Record(t, "getQelTracelogRecord", kQelLogTrace, l, b);
}
QelIpmiStatus getQelTracelog(QelIpmi* t, uint8_t* o) { return Whole(t, "getQelTracelog", kQelLogTrace, o); }
