// Packing of settings records: the controller keeps each text as its length
// field and exactly that many characters; memory keeps the text in a fixed
// area after its length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "access/qelipmi_status.h"

enum class QelFieldKind : uint8_t {
  kNum8, kNum16, kNum32, kText8, kText16,
  kLength8,   // a text carried by its length only: the wire holds the length and that many zero bytes
  kWireGap,   // `area` bytes on the wire only: skipped on a read, zeros on a write
  kRecordGap  // `area` bytes in the record only: zero after a read, never carried
};

struct QelRecordField {
  uint16_t offset;  // in the in-memory record
  QelFieldKind kind;
  uint16_t area;      // characters of a text's area
  uint16_t mask;      // the bit that selects the field on a write
  uint16_t writeLimit;  // most characters a written text may have
};

constexpr size_t QelFieldBytes(const QelRecordField& f) {
  switch (f.kind) {
    case QelFieldKind::kNum8: return 1;
    case QelFieldKind::kNum16: return 2;
    case QelFieldKind::kNum32: return 4;
    case QelFieldKind::kText8: return 1 + size_t(f.area);
    case QelFieldKind::kText16: return 2 + size_t(f.area);
    case QelFieldKind::kLength8: return 1 + size_t(f.area);
    case QelFieldKind::kWireGap: return 0;
    case QelFieldKind::kRecordGap: return size_t(f.area);
  }
  return 0;
}

// Fields in table order must tile the record exactly.
constexpr bool QelFieldsTile(std::span<const QelRecordField> fields, size_t size) {
  size_t at = 0;
  for (const QelRecordField& f : fields) {
    if (f.offset != at) return false;
    if ((f.kind == QelFieldKind::kText8 || f.kind == QelFieldKind::kText16 || f.kind == QelFieldKind::kLength8) &&
        f.writeLimit > f.area)
      return false;
    at += QelFieldBytes(f);
  }
  return at == size;
}

// Builds the controller form of the fields `mask` selects (the others as
// zero numbers and empty texts). 10 for a selected text beyond its limit.
QelIpmiStatus QelPackRecord(std::span<const QelRecordField> fields, const uint8_t* record, uint16_t mask,
                            std::vector<uint8_t>* out);
// Fills the zeroed in-memory record from the controller form. 13 when a
// length exceeds its area or the data end inside a field.
QelIpmiStatus QelUnpackRecord(std::span<const QelRecordField> fields, std::span<const uint8_t> data,
                              uint8_t* record);
