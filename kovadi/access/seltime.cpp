// The SEL clock: attach the SEL cache once, then the library's time getter
// with its time-out retries.
#include "access/seltime.h"

#include "access/qelipmi.h"
#include "access/quib.h"
#include "access/sel/sdr_sel.h"
#include "common/byteorder.h"

QelIpmiStatus getSelTime(QelIpmi* table, uint32_t* seconds) {
  if (table == nullptr || seconds == nullptr || table->pPrivateData == nullptr ||
      table->pPrivateData->quib == nullptr) {
    QELIPMI_TRACE_RETURN("getSelTime", QELIPMI_INVALID_PARAM);
    return QELIPMI_INVALID_PARAM;
  }
  QelIpmiPrivateData* data = table->pPrivateData;
  const QuibFunctionTable* quib = data->quib;
  // A cache that cannot be attached leaves the time read to fail on its own.
  attachSelCache(data);
  QuibAnswer answer;
  const QelIpmiStatus status = QuibTypedGet(
      quib, "ZQHIPMGetSELTime", 4, [&](uint32_t* st) { return quib->ZQHIPMGetSELTime(st, kQuibTimeout); }, &answer);
  if (status != QELIPMI_SUCCESS) {
    QELIPMI_TRACE_RETURN("getSelTime", status);
    return status;
  }
  *seconds = qel::GetLe32(answer.get());
  return QELIPMI_SUCCESS;
}
