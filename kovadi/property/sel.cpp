// Event log functions over the SEL slots of the controller-access table.
#include "property/sel.h"

#include "access/qelipmi.h"
#include "base/trace.h"
#include "property/syscore.h"

// Wraps three event-log operations of the g_pQelIpmi function table, turning their results into
// SYSCORE codes. Null arguments and a missing table are refused before a slot is called, and a
// failing slot gives SYSCORE_LOWER_LAYER_FAILED.
SyscoreStatus SelGetNumRecords(uint16_t* count) {
  if (count == nullptr || g_pQelIpmi == nullptr) {
    QEL_TRACE_ASSERT();
    return SYSCORE_INVALID_PARAM;
  }
  if (g_pQelIpmi->getNumbOfSelEntries(g_pQelIpmi, count) != QELIPMI_SUCCESS) {
    QEL_TRACE_ASSERT();
    return SYSCORE_LOWER_LAYER_FAILED;
  }
  return SYSCORE_SUCCESS;
}

SyscoreStatus SelGetRecords(uint16_t record, char* description, uint16_t descriptionLength, char* timestamp,
                            uint16_t timestampLength, uint8_t* severity, uint8_t* raw) {
  if (description == nullptr || timestamp == nullptr || severity == nullptr || raw == nullptr ||
      g_pQelIpmi == nullptr) {
    QEL_TRACE_ASSERT();
    return SYSCORE_INVALID_PARAM;
  }
  uint16_t next = 0;
  // The table counts entries from 0, so record 1 asks for entry 0. The order of the two calls
  // matters: convertSelToString decodes the bytes that getSel has just put in raw.
  if (g_pQelIpmi->getSel(g_pQelIpmi, uint16_t(record - 1), raw, &next) != QELIPMI_SUCCESS ||
      g_pQelIpmi->convertSelToString(g_pQelIpmi, raw, description, descriptionLength, timestamp, timestampLength,
                                     severity) != QELIPMI_SUCCESS) {
    QEL_TRACE_ASSERT();
    return SYSCORE_LOWER_LAYER_FAILED;
  }
  return SYSCORE_SUCCESS;
}

SyscoreStatus SelClear() {
  // A missing table counts as a lower-layer failure here, not as an invalid parameter.
  if (g_pQelIpmi == nullptr || g_pQelIpmi->clearSel(g_pQelIpmi) != QELIPMI_SUCCESS) {
    QEL_TRACE_ASSERT();
    return SYSCORE_LOWER_LAYER_FAILED;
  }
  return SYSCORE_SUCCESS;
}
