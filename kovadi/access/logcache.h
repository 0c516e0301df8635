// The controller log and the trace log, each read once per run into a cache
// of lines on the heap, served by count, line and whole.
#pragma once

#include <cstddef>
#include <cstdint>

struct QelIpmi;
struct QelIpmiPrivateData;
using QelIpmiStatus = uint32_t;

constexpr uint8_t kQelLogController = 1;
constexpr uint8_t kQelLogTrace = 3;
constexpr size_t kQelLogSlots = 2730;
constexpr size_t kQelLogSlotSize = 1024;
constexpr size_t kQelLogLineMax = 255;
// Line count (16 bits, little-endian), then the slots.
constexpr size_t kQelLogCacheBytes = 2 + kQelLogSlots * kQelLogSlotSize;
static_assert(kQelLogCacheBytes == 2795522);
// Attempts of one load, one second apart.
constexpr int kQelLogLoadAttempts = 3;

struct QelLogCache {
  uint32_t valid;
  uint8_t* bytes;  // kQelLogCacheBytes, allocated at the first load
};

QelIpmiStatus loadLogCache(QelIpmiPrivateData* data, uint8_t log);
QelIpmiStatus clearLogCache(QelIpmiPrivateData* data, uint8_t log);
// Frees both caches (at shutdown).
void releaseLogCaches(QelIpmiPrivateData* data);
// Splits a log text of `length` bytes into the cache bytes; the count is
// returned. Empty lines are skipped; lines beyond the last slot are dropped.
uint16_t QelLogSplit(const uint8_t* text, size_t length, uint8_t* cache);

using QelIpmiLogCountFn = QelIpmiStatus (*)(QelIpmi* table, uint16_t* count);
using QelIpmiLogRecordFn = QelIpmiStatus (*)(QelIpmi* table, uint16_t line, char* buffer);
using QelIpmiLogWholeFn = QelIpmiStatus (*)(QelIpmi* table, uint8_t* cache);

QelIpmiStatus getQellogRecordCount(QelIpmi* table, uint16_t* count);
QelIpmiStatus getQellogRecord(QelIpmi* table, uint16_t line, char* buffer);
QelIpmiStatus getQellog(QelIpmi* table, uint8_t* cache);
QelIpmiStatus getQelTracelogRecordCount(QelIpmi* table, uint16_t* count);
QelIpmiStatus getQelTracelogRecord(QelIpmi* table, uint16_t line, char* buffer);
QelIpmiStatus getQelTracelog(QelIpmi* table, uint8_t* cache);
