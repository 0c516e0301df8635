// OEM host commands: one raw request each (MAC list in pieces).
#include "access/oemhost.h"

#include <array>
#include <cstring>
#include <vector>

#include "access/identity.h"
#include "access/qelipmi.h"
#include "access/quib.h"
#include "base/trace.h"

namespace {

// Reads and sets host-side values with raw requests to the controller and picks single bytes out
// of the answers. The public functions check their pointers, build the request bytes and send them
// through Send, and At gives the answer bytes counted from the completion code. The redundancy
// readings look at the completion code themselves, because some refusals mean that the value is
// not available. The LOM and NIC calls go through OemRequest, which first checks that the
// controller is ready.
constexpr uint8_t kNetFnSensor = 0x04;
constexpr uint8_t kNetFnApp = 0x06;
constexpr uint8_t kNetFnOem = 0x30;
constexpr uint8_t kCmdSensorReading = 0x2D;
constexpr uint8_t kCmdGetSysInfo = 0x59;
constexpr uint8_t kCmdSetSysInfo = 0x58;
constexpr uint8_t kRedundancySensor = 0x74;
constexpr uint8_t kParamMacList = 0xDA;
constexpr uint8_t kParamRedundancy = 0xFE;
constexpr uint8_t kMacPiece = 16;
constexpr uint8_t kCcNotPresent = 0xCB;
constexpr uint8_t kCcInvalidDataField = 0xCC;
constexpr uint8_t kCcParamUnsupported = 0x80;

using Raw = std::vector<uint8_t>;
// QuibRawAnswerByte turns k, counted from the completion code at 0, into an index of the raw
// vector. The index is not compared with the answer's size, so k has to be a byte that the answer
// holds.
uint8_t At(const Raw& answer, size_t k) { return answer[QuibRawAnswerByte(k)]; }

// After a kFull success the callers use the data bytes at once; with kStatusOnly they must test
// At(answer, 0) first.
QelIpmiStatus Send(QelIpmi* table, uint8_t netFn, uint8_t cmd, std::span<const uint8_t> data, uint32_t length,
                   Raw* answer, QuibRawCheck check = QuibRawCheck::kFull) {
  return QuibSendRaw(QelIpmiQuib(table), netFn, cmd, data, length, answer, check);
}

// Traces the status and hands it back, so that a caller can do both in one return.
QelIpmiStatus Fail(const char* name, QelIpmiStatus status) {
  QELIPMI_TRACE_RETURN(name, status);
  return status;
}

// The counterpart of Fail for the LOM and NIC operations, with their own trace macro.
QelIpmiStatus ExtFail(const char* name, QelIpmiStatus status) {
  QELEXT_TRACE_RETURN(name, status);
  return status;
}

// Answer of the redundancy parameter: "parameter not supported" reads as not
// available; any other refusal fails, it is no reading of 0.
QelIpmiStatus RedundancyParameter(QelIpmi* table, const char* name, size_t byte, uint8_t* out) {
  if (table == nullptr || out == nullptr) return Fail(name, QELIPMI_INVALID_PARAM);
  *out = 0;
  // A read request has the parameter number in its second byte, while the set request starts with
  // it.
  const std::array<uint8_t, 4> data = {0x00, kParamRedundancy, 0x00, 0x00};
  Raw answer;
  // The status-only check leaves the completion code to the code below, since kCcParamUnsupported
  // has to become a reading and not a failure.
  if (Send(table, kNetFnApp, kCmdGetSysInfo, data, 9, &answer, QuibRawCheck::kStatusOnly) != QELIPMI_SUCCESS)
    return Fail(name, QELIPMI_COMMAND_FAILED);
  // The low four bits are the reading, so 0x12 gives 2. A reading is therefore at most 15 and
  // cannot be confused with kRedundancyNotAvailable, which is 0x80.
  if (At(answer, 0) == 0) {
    *out = At(answer, byte) & 0x0F;
  } else if (At(answer, 0) == kCcParamUnsupported) {
    *out = kRedundancyNotAvailable;
  } else {
    return Fail(name, QELIPMI_COMMAND_FAILED);
  }
  return QELIPMI_SUCCESS;
}

// The readiness check and one OEM request for the LOM and NIC operations.
QelIpmiStatus OemRequest(QelIpmi* table, const char* name, uint8_t cmd, std::span<const uint8_t> data, uint32_t length,
                         Raw* answer) {
  // The readiness status is passed on unchanged, while a failed request becomes
  // QELIPMI_COMMAND_FAILED. Both are traced here, so the callers just return the status.
  if (QelIpmiStatus ready = QelExtCheckReady(table); ready != QELIPMI_SUCCESS) return ExtFail(name, ready);
  if (Send(table, kNetFnOem, cmd, data, length, answer) != QELIPMI_SUCCESS) {
    QEL_TRACE_DEBUG("ZQHIPCommand failed.\n\n");
    return ExtFail(name, QELIPMI_COMMAND_FAILED);
  }
  return QELIPMI_SUCCESS;
}

}  // namespace

QelIpmiStatus getOemNicMacAddr(QelIpmi* table, uint8_t* mac) {
  if (table == nullptr || mac == nullptr) return QELIPMI_INVALID_PARAM;
  const std::array<uint8_t, 1> data = {0x01};
  Raw answer;
  if (Send(table, 0x30, 0xC9, data, 35, &answer) != QELIPMI_SUCCESS) {
    QEL_TRACE_DEBUG("ZQHIPCommand failed.\n\n");
    return QELIPMI_COMMAND_FAILED;
  }
  // The address follows the completion code and two other bytes. mac needs room for six bytes and
  // is untouched on failure.
  for (size_t i = 0; i < 6; ++i) mac[i] = At(answer, 3 + i);
  return QELIPMI_SUCCESS;
}

QelIpmiStatus getMacAddress(QelIpmi* table, uint16_t* total, uint8_t* list) {
  if (table == nullptr || total == nullptr || list == nullptr) return QELIPMI_INVALID_PARAM;
  Raw answer;
  // This first request, with offset and count 0, is used for the total alone; the list itself
  // comes in the pieces below.
  const std::array<uint8_t, 6> first = {0x00, kParamMacList, 0x00, 0x00, 0x00, 0x00};
  if (Send(table, kNetFnApp, kCmdGetSysInfo, first, 5, &answer) != QELIPMI_SUCCESS) return QELIPMI_COMMAND_FAILED;
  *total = At(answer, 2);
  size_t remaining = *total;
  // A total of 40 takes three requests, at offsets 0, 16 and 32 with counts 16, 16 and 8. The
  // total comes from one answer byte, so the highest offset is 240 and fits the request byte.
  for (size_t offset = 0; remaining > 0 && offset < kMacListSize; offset += kMacPiece) {
    const uint8_t count = uint8_t(remaining < kMacPiece ? remaining : kMacPiece);
    const std::array<uint8_t, 6> piece = {0x00, kParamMacList, 0x00, 0x00, uint8_t(offset), count};
    // *total is already set when a piece fails, so only the returned status tells whether the list
    // is complete.
    if (Send(table, kNetFnApp, kCmdGetSysInfo, piece, 32, &answer) != QELIPMI_SUCCESS) return QELIPMI_COMMAND_FAILED;
    // A full piece is copied even when the last count is smaller: a total of 40 writes 48 bytes.
    // The caller provides kMacListSize bytes and uses the first *total of them.
    const size_t n = kMacListSize - offset < kMacPiece ? kMacListSize - offset : kMacPiece;
    for (size_t i = 0; i < n; ++i) list[offset + i] = At(answer, 2 + i);
    remaining = remaining > kMacPiece ? remaining - kMacPiece : 0;
  }
  return QELIPMI_SUCCESS;
}

QelIpmiStatus getQelSensorRedundancyStatus(QelIpmi* table, uint8_t, uint8_t* out) {
  if (table == nullptr || out == nullptr) return Fail("getQelSensorRedundancyStatus", QELIPMI_INVALID_PARAM);
  *out = 0;
  const std::array<uint8_t, 1> data = {kRedundancySensor};
  Raw answer;
  if (Send(table, kNetFnSensor, kCmdSensorReading, data, 8, &answer, QuibRawCheck::kStatusOnly) != QELIPMI_SUCCESS)
    return Fail("getQelSensorRedundancyStatus", QELIPMI_COMMAND_FAILED);
  // An absent sensor answers "not present" (or "invalid data field", for a
  // sensor number the controller does not have); any other refusal fails.
  if (At(answer, 0) == kCcNotPresent || At(answer, 0) == kCcInvalidDataField) {
    *out = kRedundancyNotAvailable;
  } else if (At(answer, 0) == 0) {
    *out = At(answer, 2) == 0xE0 ? 0xE0 : At(answer, 3);
  } else {
    // *out is 0 here without being a reading, so callers have to go by the status.
    return Fail("getQelSensorRedundancyStatus", QELIPMI_COMMAND_FAILED);
  }
  return QELIPMI_SUCCESS;
}

QelIpmiStatus getQelSensorRedundancyCap(QelIpmi* table, uint8_t, uint8_t* out) {
  // Capability and policy come from the same parameter answer, the capability at byte 3 and the
  // policy at byte 5.
  return RedundancyParameter(table, "getQelSensorRedundancyCap", 3, out);
}

QelIpmiStatus getQelSensorRedundancyPolicy(QelIpmi* table, uint8_t, uint8_t* out) {
  return RedundancyParameter(table, "getQelSensorRedundancyPolicy", 5, out);
}

QelIpmiStatus setQelSensorRedundancyPolicy(QelIpmi* table, uint8_t, uint8_t policy) {
  if (table == nullptr) return Fail("setQelSensorRedundancyPolicy", QELIPMI_INVALID_PARAM);
  const std::array<uint8_t, 6> data = {kParamRedundancy, 0x00, policy, 0x00, 0x00, 0x00};
  Raw answer;
  // Every refusal of the controller is a failure, not only "not supported".
  if (Send(table, kNetFnApp, kCmdSetSysInfo, data, 3, &answer) != QELIPMI_SUCCESS)
    return Fail("setQelSensorRedundancyPolicy", QELIPMI_COMMAND_FAILED);
  return QELIPMI_SUCCESS;
}

QelIpmiStatus getLOMStatus(QelIpmi* table, uint8_t* selectorStatus) {
  if (table == nullptr || selectorStatus == nullptr) return ExtFail("getLOMStatus", QELIPMI_INVALID_PARAM);
  // Saved first, because the same byte takes the result and the selector still decides which
  // answer byte is used: 0 takes byte 1, any other value byte 2.
  const uint8_t selector = *selectorStatus;
  const std::array<uint8_t, 3> data = {selector, 0x00, 0x00};
  Raw answer;
  // On failure *selectorStatus still holds the selector that the caller put in.
  if (QelIpmiStatus status = OemRequest(table, "getLOMStatus", 0xC1, data, 6, &answer); status != QELIPMI_SUCCESS)
    return status;
  *selectorStatus = selector == 0 ? At(answer, 1) : At(answer, 2);
  return QELIPMI_SUCCESS;
}

QelIpmiStatus getNicSelection(QelIpmi* table, uint8_t* out) {
  if (table == nullptr || out == nullptr) return ExtFail("getNicSelection", QELIPMI_INVALID_PARAM);
  Raw answer;
  // The request carries no data bytes. The selection is the byte right after the completion code,
  // and *out is written only on success.
  if (QelIpmiStatus status = OemRequest(table, "getNicSelection", 0x25, {}, 5, &answer); status != QELIPMI_SUCCESS)
    return status;
  *out = At(answer, 1);
  return QELIPMI_SUCCESS;
}
