#include "access/kcspt.h"

#include <array>
#include <vector>

#include "access/identity.h"
#include "access/qelipmi.h"
#include "access/quib.h"
#include "base/trace.h"

namespace {

constexpr uint8_t kNetFnPassThrough = 0x30;
constexpr uint8_t kCmdPassThrough = 0xD2;
constexpr uint8_t kSubMiddlewareQuery = 3;
// netFn/LUN, command, completion code and the two data bytes.
constexpr uint32_t kQueryAnswerLength = 5;

}  // namespace

QelIpmiStatus KcsPtQelCheckMw(QelIpmi* table, uint32_t* notReady) {
  if (table == nullptr || notReady == nullptr) {
    QEL_TRACE_ASSERT();
    return QELIPMI_INVALID_PARAM;
  }
  *notReady = 1;
  if (QelIpmiStatus status = QelExtCheckReady(table); status != QELIPMI_SUCCESS) return status;
  const std::array<uint8_t, 2> data = {kSubMiddlewareQuery, 2};
  std::vector<uint8_t> answer;
  if (QuibSendRaw(QelIpmiQuib(table), kNetFnPassThrough, kCmdPassThrough, data, kQueryAnswerLength, &answer) !=
      QELIPMI_SUCCESS) {
    QEL_TRACE_ERROR("KcsPtQelCheckMw: middleware query failed\n");
    return QELIPMI_COMMAND_FAILED;
  }
  if (answer.size() > QuibRawAnswerByte(2) && answer[QuibRawAnswerByte(2)] == 1) *notReady = 0;
  QEL_TRACE_DEBUG("KcsPtQelCheckMw: middleware %s\n", *notReady == 0 ? "ready" : "not ready");
  return QELIPMI_SUCCESS;
}
