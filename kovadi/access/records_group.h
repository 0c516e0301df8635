// The group read and masked group write shared by the directory and
// security settings records: a read is cached per group and index until a
// successful write of the same group and index; packed records travel with
// each text cut to its length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "access/records_codec.h"

struct QelIpmi;

struct QelGroupSpec {
  const char* getName;
  const char* setName;
  uint8_t token;
  uint8_t minIndex;  // 0 and 0: a group without an index
  uint8_t maxIndex;
  uint16_t size;     // bytes of the in-memory record, also the most a read takes
  std::span<const QelRecordField> fields;  // in wire order; empty for a fixed record
};

// One cache slot: its valid flag and its record (spec.size bytes).
struct QelGroupCache {
  uint8_t* valid;
  uint8_t* record;
};

// 4 for a null table or record or an index out of range; the readiness
// check's status, 8 when not ready; the read's status.
QelIpmiStatus QelGroupRead(const QelGroupSpec& spec, QelIpmi* table, uint8_t index, QelGroupCache cache,
                           uint8_t* out);
// As the read; 10 for a selected text beyond its limit (nothing sent). A
// successful write drops the cache of that index.
QelIpmiStatus QelGroupWrite(const QelGroupSpec& spec, QelIpmi* table, uint8_t index, uint16_t mask,
                            const uint8_t* record, QelGroupCache cache);
// Trace of the entry of every group operation.
void QelGroupTraceEntry(const char* name);
