// ZQHIPMCommand: the raw request record, decoded from its bytes.
#include <cstring>

#include "common/byteorder.h"
#include "exports_common.h"

using namespace qelsim;

namespace {

// The request length field counts the netFn/LUN and command bytes as well as the data, so this
// allows 1024 data bytes and the smallest valid length is 2.
constexpr uint32_t kMaxRequestLength = 2 + 1024;
// The space between the netFn/LUN field and the responder field. Capping both directions to it
// keeps a payload from running into the responder byte.
constexpr uint32_t kRaw10MaxAnswer = ZQHIPM_RAW10_RESPONDER - ZQHIPM_RAW10_NETFN_LUN;
constexpr uint32_t kRaw10MaxRequest = ZQHIPM_RAW10_RESPONDER - ZQHIPM_RAW10_NETFN_LUN;

// Byte offsets of the fields that differ between the two record types, plus their limits, so that
// one code path in ZQHIPMCommand serves both.
struct Form {
  uint32_t requestLength;
  uint32_t responseLength;
  uint32_t netFnLun;
  uint32_t maxRequest;
  uint32_t maxAnswer;
};

// The all-ones answer limit means no cap: only the response length supplied by the caller bounds
// what is written back.
constexpr Form kStandard{ZQHIPM_RAW_REQUEST_LENGTH, ZQHIPM_RAW_RESPONSE_LENGTH, ZQHIPM_RAW_NETFN_LUN,
                         kMaxRequestLength, 0xFFFFFFFFu};
constexpr Form kAddressed{ZQHIPM_RAW10_REQUEST_LENGTH, ZQHIPM_RAW10_RESPONSE_LENGTH, ZQHIPM_RAW10_NETFN_LUN,
                          kRaw10MaxRequest, kRaw10MaxAnswer};

}  // namespace

extern "C" ZQHIPM_API uint16_t ZQHIPMCommand(void* request, void* answer) {
  if (request == nullptr || answer == nullptr) {
    SimRunLocal("ZQHIPMCommand", "request or answer NULL");
    return 0;
  }
  const auto* in = static_cast<const uint8_t*>(request);
  auto* out = static_cast<uint8_t*>(answer);
  const uint32_t type = qel::GetLe32(in + ZQHIPM_RAW_REQUEST_TYPE);
  const Form* form = type == ZQHIPM_RAW_TYPE_STANDARD    ? &kStandard
                     : type == ZQHIPM_RAW_TYPE_ADDRESSED ? &kAddressed
                                                         : nullptr;
  // An unknown type has no offsets to read with, so its length stays 0 and is journalled as 0 in
  // the refusal.
  const uint32_t requestLength = form ? qel::GetLe32(in + form->requestLength) : 0;
  if (form == nullptr || requestLength < 2 || requestLength > form->maxRequest) {
    SimRunLocal("ZQHIPMCommand", Args({{"type", type}, {"reqlen", requestLength}}) + " refused");
    return 0;
  }
  // Read the whole request first: the answer may overwrite it.
  SimRequest rq;
  rq.responder = type == ZQHIPM_RAW_TYPE_STANDARD ? in[ZQHIPM_RAW_RESPONDER] : in[ZQHIPM_RAW10_RESPONDER];
  // The upper six bits are the network function and the lower two the LUN: 0x19 gives netFn 6, LUN
  // 1.
  rq.netFn = uint8_t(in[form->netFnLun] >> 2);
  rq.lun = uint8_t(in[form->netFnLun] & 3);
  rq.command = in[form->netFnLun + 1];
  // The length is measured from the netFn/LUN byte, so a length of 2 leaves the data empty and 5
  // gives three data bytes.
  rq.data.assign(in + form->netFnLun + 2, in + form->netFnLun + requestLength);
  // This field works both ways: here it holds the caller's capacity, and on success it is
  // overwritten with the number of bytes stored.
  uint32_t room = qel::GetLe32(in + form->responseLength);
  if (room > form->maxAnswer) room = form->maxAnswer;
  const uint8_t netFnLun = in[form->netFnLun];

  SimOutcome o = SimRun("ZQHIPMCommand",
                        Args({{"type", type}, {"rsSA", rq.responder}, {"reqlen", requestLength}, {"rsplen", room}}),
                        rq);
  // On these paths the caller's answer record is left untouched, and a null answer still returns
  // the engine's result.
  if (o.result != 1 || o.nullAnswer) return o.result;
  qel::PutLe32(out + ZQHIPM_RAW_IOCTL_STATUS, o.ioctlStatus);
  qel::PutLe32(out + ZQHIPM_RAW_BQV_STATUS, o.bqvStatus);
  // netFn/LUN, command, completion code, answer data.
  std::vector<uint8_t> bytes{netFnLun, rq.command, o.answer.completionCode};
  bytes.insert(bytes.end(), o.answer.data.begin(), o.answer.data.end());
  // An answer that does not fit is cut without failing the call: 4 data bytes make 7 in total, and
  // a room of 5 stores the first 5. A negative shortLength means no further cut.
  size_t n = bytes.size() < room ? bytes.size() : room;
  if (o.shortLength >= 0 && size_t(o.shortLength) < n) n = size_t(o.shortLength);
  std::memcpy(out + form->netFnLun, bytes.data(), n);
  qel::PutLe32(out + form->responseLength, uint32_t(n));
  return 1;
}

extern "C" ZQHIPM_API void ZQHIPMIFreeGeneric(void* answer) { SimFreeAnswer(answer); }

extern "C" ZQHIPM_API uint8_t ZQHIPMGetBMCSlaveAddress(void) {
  SimRunLocal("ZQHIPMGetBMCSlaveAddress", "");
  return kBmcAddress;
}
