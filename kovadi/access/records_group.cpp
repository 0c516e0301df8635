// Cached group reads and masked group writes by token and index.
#include "access/records_group.h"

#include <cstring>
#include <vector>

#include "access/extcfg.h"
#include "access/identity.h"
#include "access/qelipmi.h"

namespace {

// For a range of 1 to 5, index 5 passes while 0 and 6 are refused.
bool IndexAllowed(const QelGroupSpec& spec, uint8_t index) {
  if (spec.minIndex == 0 && spec.maxIndex == 0) return index == 0;
  return index >= spec.minIndex && index <= spec.maxIndex;
}

}  // namespace

void QelGroupTraceEntry(const char* name) {
  QEL_TRACE_DEBUG("\n****************************************\n%s:\n\n", name);
}

QelIpmiStatus QelGroupRead(const QelGroupSpec& spec, QelIpmi* table, uint8_t index, QelGroupCache cache,
                           uint8_t* out) {
  QelGroupTraceEntry(spec.getName);
  if (table == nullptr || table->pPrivateData == nullptr || out == nullptr || !IndexAllowed(spec, index))
    return QelOpReturn(spec.getName, QELIPMI_INVALID_PARAM);
  // The ready check also comes before a cache hit, so cached settings are not handed out while it
  // fails.
  const QelIpmiStatus ready = QelExtCheckReady(table);
  if (ready != QELIPMI_SUCCESS) return QelOpReturn(spec.getName, ready);
  if (*cache.valid == 0) {
    std::memset(cache.record, 0, spec.size);
    // Starts zeroed, so bytes the call leaves unwritten read as zero when a group without fields
    // is copied whole.
    std::vector<uint8_t> wire(spec.size, 0);
    uint16_t length = 0;
    QelIpmiStatus status =
        getQelExtCfgParam(table->pPrivateData, spec.token, index, spec.size, &length, wire.data());
    if (status == QELIPMI_SUCCESS) {
      if (spec.fields.empty()) {
        std::memcpy(cache.record, wire.data(), spec.size);
      } else {
        // Only the `length` bytes reported are parsed, so a field cut short gives an error instead
        // of zeros from the buffer's tail.
        status = QelUnpackRecord(spec.fields, {wire.data(), length}, cache.record);
      }
    }
    if (status != QELIPMI_SUCCESS) {
      // Unpacking may have filled some fields before it failed. The flag stays 0, so the next read
      // asks again.
      std::memset(cache.record, 0, spec.size);
      return QelOpReturn(spec.getName, status);
    }
    *cache.valid = 1;
  }
  // `out` is written only on success and must hold spec.size bytes.
  std::memcpy(out, cache.record, spec.size);
  return QELIPMI_SUCCESS;
}

QelIpmiStatus QelGroupWrite(const QelGroupSpec& spec, QelIpmi* table, uint8_t index, uint16_t mask,
                            const uint8_t* record, QelGroupCache cache) {
  QelGroupTraceEntry(spec.setName);
  if (table == nullptr || table->pPrivateData == nullptr || record == nullptr || !IndexAllowed(spec, index))
    return QelOpReturn(spec.setName, QELIPMI_INVALID_PARAM);
  const QelIpmiStatus ready = QelExtCheckReady(table);
  if (ready != QELIPMI_SUCCESS) return QelOpReturn(spec.setName, ready);
  QelIpmiStatus status;
  if (spec.fields.empty()) {
    status = setQelExtCfgParam(table->pPrivateData, spec.token, index, 1, mask, spec.size, record);
  } else {
    std::vector<uint8_t> wire;
    wire.reserve(spec.size);
    // A text beyond its limit ends the write here, before anything is sent.
    status = QelPackRecord(spec.fields, record, mask, &wire);
    if (status == QELIPMI_SUCCESS)
      status = setQelExtCfgParam(table->pPrivateData, spec.token, index, 1, mask, uint16_t(wire.size()), wire.data());
  }
  // A failed write leaves the cache valid. A successful one clears the flag instead of storing
  // `record`, whose unselected fields were not written and may differ from the controller's; the
  // next read fetches them.
  if (status != QELIPMI_SUCCESS) return QelOpReturn(spec.setName, status);
  *cache.valid = 0;
  return QELIPMI_SUCCESS;
}
