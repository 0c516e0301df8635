// Packing and unpacking of settings records by their field tables.
#include "access/records_codec.h"

#include <cstring>

#include "common/byteorder.h"

namespace {

// kLength8 counts as a text because its length byte decides how many wire bytes follow, although
// its characters are never copied either way.
bool IsText(const QelRecordField& f) {
  return f.kind == QelFieldKind::kText8 || f.kind == QelFieldKind::kText16 || f.kind == QelFieldKind::kLength8;
}
size_t LengthBytes(const QelRecordField& f) { return f.kind == QelFieldKind::kText16 ? 2 : 1; }

size_t TextLength(const QelRecordField& f, const uint8_t* at) {
  return f.kind == QelFieldKind::kText16 ? qel::GetLe16(at) : at[0];
}

}  // namespace

QelIpmiStatus QelPackRecord(std::span<const QelRecordField> fields, const uint8_t* record, uint16_t mask,
                            std::vector<uint8_t>* out) {
  out->clear();
  for (const QelRecordField& f : fields) {
    // The mask blanks a field but never drops it: an unselected number still takes its full width
    // on the wire, so later fields keep their order.
    const bool selected = (mask & f.mask) != 0;
    const uint8_t* at = record + f.offset;
    if (f.kind == QelFieldKind::kRecordGap) continue;
    if (f.kind == QelFieldKind::kWireGap) {
      out->insert(out->end(), f.area, 0);
      continue;
    }
    if (!IsText(f)) {
      const size_t n = QelFieldBytes(f);
      for (size_t i = 0; i < n; ++i) out->push_back(selected ? at[i] : 0);
      continue;
    }
    const size_t lengthBytes = LengthBytes(f);
    // An unselected text counts as empty without reading its length, so an oversized length there
    // cannot fail the write.
    const size_t length = selected ? TextLength(f, at) : 0;
    if (length > f.writeLimit) {
      out->clear();
      return QELIPMI_BAD_LENGTH;
    }
    // Low byte first: a kText16 length of 300 goes out as 0x2C, 0x01.
    out->push_back(uint8_t(length));
    if (lengthBytes == 2) out->push_back(uint8_t(length >> 8));
    if (f.kind == QelFieldKind::kLength8)
      out->insert(out->end(), length, 0);
    else
      out->insert(out->end(), at + lengthBytes, at + lengthBytes + length);
  }
  return QELIPMI_SUCCESS;
}

// `in` never passes the end of `data`, because each step is checked first; the unsigned
// subtractions therefore cannot wrap. Bytes left after the last field are ignored. On failure,
// fields already read stay in the record, and QelGroupRead clears them.
QelIpmiStatus QelUnpackRecord(std::span<const QelRecordField> fields, std::span<const uint8_t> data,
                              uint8_t* record) {
  size_t in = 0;
  for (const QelRecordField& f : fields) {
    uint8_t* at = record + f.offset;
    if (f.kind == QelFieldKind::kRecordGap) {
      std::memset(at, 0, f.area);
      continue;
    }
    if (f.kind == QelFieldKind::kWireGap) {
      if (data.size() - in < f.area) return QELIPMI_BAD_DATA_FORMAT;
      in += f.area;
      continue;
    }
    if (!IsText(f)) {
      const size_t n = QelFieldBytes(f);
      if (data.size() - in < n) return QELIPMI_BAD_DATA_FORMAT;
      std::memcpy(at, data.data() + in, n);
      in += n;
      continue;
    }
    const size_t lengthBytes = LengthBytes(f);
    if (data.size() - in < lengthBytes) return QELIPMI_BAD_DATA_FORMAT;
    const size_t length = TextLength(f, data.data() + in);
    if (length > f.area || data.size() - in - lengthBytes < length) return QELIPMI_BAD_DATA_FORMAT;
    // For kLength8 only the length byte is stored; its characters are stepped over and the
    // record's area stays as it was.
    std::memcpy(at, data.data() + in, f.kind == QelFieldKind::kLength8 ? lengthBytes : lengthBytes + length);
    in += lengthBytes + length;
  }
  return QELIPMI_SUCCESS;
}
