// Typed functions of the chassis (0x00), sensor/event (0x04) and transport
// (0x0C) network functions, the OEM serial-over-LAN pair and the extended
// configuration (0x2E).
#include "common/byteorder.h"
#include "exports_common.h"

using namespace qelsim;

namespace {

constexpr uint8_t kChassis = 0x00;
constexpr uint8_t kSensor = 0x04;
constexpr uint8_t kTransport = 0x0C;
constexpr uint8_t kOem = 0x30;
constexpr uint8_t kExtConfig = 0x2E;
constexpr uint8_t kExtConfigRead = 0x02;
constexpr uint8_t kExtConfigWrite = 0x03;

// Common path of the serial, LAN, SOL and OEM SOL getters, which differ only in network function
// and command. The request data is four bytes in fixed order: channel, parameter, set, block. The
// LUN and timeout go only into the argument text, while length is the answer size handed to
// TypedGet.
uint8_t* GetParameter(const char* function, uint8_t netFn, uint8_t command, uint8_t lun, uint8_t channel,
                      uint8_t parameter, uint8_t set, uint8_t block, uint32_t* status, uint8_t length,
                      uint32_t timeout) {
  return TypedGet(function,
                  Args({{"lun", lun}, {"ch", channel}, {"param", parameter}, {"set", set}, {"block", block},
                        {"len", length}, {"timeout", timeout}}),
                  Request(netFn, command, {channel, parameter, set, block}), length, status);
}

// Common path of the matching setters. The request data is channel, parameter, then the caller's
// bytes, so a length of 4 gives six bytes in total. The caller must supply at least length
// readable bytes, unless data is null; then only the two leading bytes are sent, whatever length
// says.
uint32_t SetParameter(const char* function, uint8_t netFn, uint8_t command, uint8_t lun, uint8_t channel,
                      uint8_t parameter, const uint8_t* data, uint8_t length, uint32_t timeout) {
  SimRequest rq = Request(netFn, command, {channel, parameter});
  // GCC 12 false positive on std::vector's inlined insert (GCC bug 107852).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overread"
  if (data != nullptr) rq.data.insert(rq.data.end(), data, data + length);
#pragma GCC diagnostic pop
  return TypedSet(function,
                  Args({{"lun", lun}, {"ch", channel}, {"param", parameter}, {"len", length}, {"timeout", timeout}}),
                  rq);
}

// Appends exactly three bytes in the caller's order. A null pointer gives three zeros, so the
// fields that follow keep their positions in the request.
void PutIana(SimRequest& rq, const uint8_t* iana) {
  for (int i = 0; i < 3; ++i) rq.data.push_back(iana ? iana[i] : 0);
}

}  // namespace

extern "C" {

// The slave address becomes the responder of the request, so sensors behind other controllers can
// be addressed. The channel appears only in the argument text.
ZQHIPM_API uint8_t* ZQHIPMGetSensorReading(uint8_t slaveAddress, uint8_t channel, uint8_t sensor, uint32_t* status,
                                           uint32_t timeout) {
  return TypedGet("ZQHIPMGetSensorReading",
                  Args({{"sa", slaveAddress}, {"ch", channel}, {"sensor", sensor}, {"timeout", timeout}}),
                  Request(kSensor, 0x2D, {sensor}, slaveAddress), 4, status);
}

// Sends the control value as the single data byte. The handler for this command in
// handlers_chassis.cpp accepts 0 to 3 and answers anything else with the invalid data field code.
ZQHIPM_API uint32_t ZQHIPMChassisControl(uint8_t lun, uint8_t control, uint32_t timeout) {
  return TypedSet("ZQHIPMChassisControl", Args({{"lun", lun}, {"control", control}, {"timeout", timeout}}),
                  Request(kChassis, 0x02, {control}));
}

// The request has no data. The handler in handlers_chassis.cpp answers with the stored status
// bytes, so a power control that succeeded earlier shows up in bit 0 of the first byte.
ZQHIPM_API uint8_t* ZQHIPMGetChassisStatus(uint8_t lun, uint32_t* status, uint32_t timeout) {
  return TypedGet("ZQHIPMGetChassisStatus", Args({{"lun", lun}, {"timeout", timeout}}), Request(kChassis, 0x01, {}),
                  4, status);
}

// In the serial, LAN and SOL families the get command is one above its set command: 0x11 and 0x10
// here, 0x02 and 0x01 for LAN, 0x22 and 0x21 for SOL. Swapping a pair would turn a read into a
// write.
ZQHIPM_API uint8_t* ZQHIPMGetSerialConfigurationParameter(uint8_t lun, uint8_t channel, uint8_t parameter,
                                                          uint8_t set, uint8_t block, uint32_t* status,
                                                          uint8_t length, uint32_t timeout) {
  return GetParameter("ZQHIPMGetSerialConfigurationParameter", kTransport, 0x11, lun, channel, parameter, set, block,
                      status, length, timeout);
}

// Passing null data sends just the channel and parameter, as SetParameter describes; the values
// themselves are not checked here.
ZQHIPM_API uint32_t ZQHIPMSetSerialConfigurationParameter(uint8_t lun, uint8_t channel, uint8_t parameter,
                                                          const uint8_t* data, uint8_t length, uint32_t timeout) {
  return SetParameter("ZQHIPMSetSerialConfigurationParameter", kTransport, 0x10, lun, channel, parameter, data,
                      length, timeout);
}

// The set and block selectors are sent for each parameter, including ones that have no use for
// them, so the request is four data bytes long in every case.
ZQHIPM_API uint8_t* ZQHIPMGetLANConfigurationParameter(uint8_t lun, uint8_t channel, uint8_t parameter, uint8_t set,
                                                       uint8_t block, uint32_t* status, uint8_t length,
                                                       uint32_t timeout) {
  return GetParameter("ZQHIPMGetLANConfigurationParameter", kTransport, 0x02, lun, channel, parameter, set, block,
                      status, length, timeout);
}

ZQHIPM_API uint32_t ZQHIPMSetLANConfigurationParameter(uint8_t lun, uint8_t channel, uint8_t parameter,
                                                       const uint8_t* data, uint8_t length, uint32_t timeout) {
  return SetParameter("ZQHIPMSetLANConfigurationParameter", kTransport, 0x01, lun, channel, parameter, data, length,
                      timeout);
}

ZQHIPM_API uint8_t* ZQHIPMGetSOLConfigurationParameter(uint8_t lun, uint8_t channel, uint8_t parameter, uint8_t set,
                                                       uint8_t block, uint32_t* status, uint8_t length,
                                                       uint32_t timeout) {
  return GetParameter("ZQHIPMGetSOLConfigurationParameter", kTransport, 0x22, lun, channel, parameter, set, block,
                      status, length, timeout);
}

ZQHIPM_API uint32_t ZQHIPMSetSOLConfigurationParameter(uint8_t lun, uint8_t channel, uint8_t parameter,
                                                       const uint8_t* data, uint8_t length, uint32_t timeout) {
  return SetParameter("ZQHIPMSetSOLConfigurationParameter", kTransport, 0x21, lun, channel, parameter, data, length,
                      timeout);
}

// Uses the same command number, 0x22, as the SOL getter; only the network function, 0x30 instead
// of 0x0C, tells the two requests apart.
ZQHIPM_API uint8_t* ZQHIPMGetOEMSOLConfigurationParameter(uint8_t lun, uint8_t channel, uint8_t parameter,
                                                          uint8_t set, uint8_t block, uint32_t* status,
                                                          uint8_t length, uint32_t timeout) {
  return GetParameter("ZQHIPMGetOEMSOLConfigurationParameter", kOem, 0x22, lun, channel, parameter, set, block,
                      status, length, timeout);
}

// As with the getter, command 0x21 is shared with the SOL setter and the network function alone
// selects the OEM variant.
ZQHIPM_API uint32_t ZQHIPMSetOEMSOLConfigurationParameter(uint8_t lun, uint8_t channel, uint8_t parameter,
                                                          const uint8_t* data, uint8_t length, uint32_t timeout) {
  return SetParameter("ZQHIPMSetOEMSOLConfigurationParameter", kOem, 0x21, lun, channel, parameter, data, length,
                      timeout);
}

ZQHIPM_API uint32_t ZQHIPMResetToDefaultConfig(uint32_t timeout) {
  // No standard request exists for it; the simulated controller refuses it.
  SimOutcome out = SimRunLocal("ZQHIPMResetToDefaultConfig", Args({{"timeout", timeout}}));
  uint32_t status = SimTypedStatus(out);
  // This function never returns 0. A failure already reported by the local run takes precedence;
  // otherwise the invalid command completion code is returned, combined with 0x1000 like the other
  // completion codes.
  return status != 0 ? status : (0x1000u | kCcInvalidCommand);
}

ZQHIPM_API uint8_t* ZQHIPMGetPEFCapabilities(uint32_t* status, uint32_t timeout) {
  return TypedGet("ZQHIPMGetPEFCapabilities", Args({{"timeout", timeout}}), Request(kSensor, 0x10, {}), 3, status);
}

// Does not go through GetParameter because this request carries no channel: its data is only
// parameter, set and block, and a leading channel byte would shift all three.
ZQHIPM_API uint8_t* ZQHIPMGetPEFConfiguration(uint8_t parameter, uint8_t set, uint8_t block, uint32_t* status,
                                              uint8_t length, uint32_t timeout) {
  return TypedGet("ZQHIPMGetPEFConfiguration",
                  Args({{"param", parameter}, {"set", set}, {"block", block}, {"len", length}, {"timeout", timeout}}),
                  Request(kSensor, 0x13, {parameter, set, block}), length, status);
}

// Has no channel byte either, so it cannot share SetParameter. The data is the parameter followed
// by length bytes from the caller, or the parameter alone when data is null.
ZQHIPM_API uint32_t ZQHIPMSetPEFConfiguration(uint8_t parameter, const uint8_t* data, uint8_t length,
                                              uint32_t timeout) {
  SimRequest rq = Request(kSensor, 0x12, {parameter});
  // GCC 12 false positive on std::vector's inlined insert (GCC bug 107852).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overread"
  if (data != nullptr) rq.data.insert(rq.data.end(), data, data + length);
#pragma GCC diagnostic pop
  return TypedSet("ZQHIPMSetPEFConfiguration", Args({{"param", parameter}, {"len", length}, {"timeout", timeout}}),
                  rq);
}

// The three data bytes must stay in this order: channel, destination, string selector. They are
// passed on unmasked, so any flag bits the caller sets in them reach the controller.
ZQHIPM_API uint32_t ZQHIPMAlertImmediate(uint8_t channel, uint8_t destination, uint8_t stringSelector,
                                         uint32_t timeout) {
  return TypedSet("ZQHIPMAlertImmediate",
                  Args({{"ch", channel}, {"dest", destination}, {"string", stringSelector}, {"timeout", timeout}}),
                  Request(kSensor, 0x16, {channel, destination, stringSelector}));
}

// Sends ten data bytes: three from iana, then reservation, token, index, offset and count. The
// network function is fixed at 0x2E; the caller's netFnLun, like the LUN, channel and timeout,
// goes only into the argument text.
ZQHIPM_API uint8_t* ZQHIPMGetQELExtendedConfigParameter(uint8_t lun, uint8_t responder, uint8_t channel,
                                                        uint8_t netFnLun, const uint8_t* iana, uint16_t reservation,
                                                        uint8_t token, uint8_t index, uint16_t offset, uint8_t count,
                                                        uint32_t* status, uint32_t timeout) {
  SimRequest rq = Request(kExtConfig, kExtConfigRead, {}, responder);
  PutIana(rq, iana);
  // The 16-bit fields go low byte first: a reservation of 0x1234 is sent as 0x34, 0x12. The count
  // is a single byte, so one read can ask for at most 255 bytes.
  rq.data.insert(rq.data.end(), {uint8_t(reservation), uint8_t(reservation >> 8), token, index, uint8_t(offset),
                                 uint8_t(offset >> 8), count});
  SimOutcome out = SimRun("ZQHIPMGetQELExtendedConfigParameter",
                          Args({{"lun", lun}, {"rsSA", responder}, {"ch", channel}, {"netfn", netFnLun},
                                {"token", token}, {"index", index}, {"offset", offset}, {"count", count},
                                {"timeout", timeout}}),
                          rq);
  // Written on success and failure alike, so a caller that passes a status pointer can tell why
  // the returned pointer is null.
  if (status != nullptr) *status = SimTypedStatus(out);
  // A shortened answer counts only the bytes it still holds.
  if (!out.answer.data.empty() && out.answer.data[0] >= out.answer.data.size())
    out.answer.data[0] = uint8_t(out.answer.data.size() - 1);
  // The answer is its own length byte n, then n bytes.
  size_t length = out.answer.data.empty() ? 1 : 1 + size_t(out.answer.data[0]);
  // After the adjustment the length stays within the bytes held. With 5 bytes whose first says 8,
  // that byte becomes 4 and the length 5; an answer with no data asks for a length of 1.
  return SimTypedAnswer(out, length);
}

// The write counterpart has a 16-bit count and so an 11-byte header before the object, one byte
// longer than the read request. Changing one layout to match the other would misplace the fields.
ZQHIPM_API uint32_t ZQHIPMSetQELExtendedConfigParameter(uint8_t lun, uint8_t channel, uint8_t netFnLun,
                                                        uint8_t responder, const uint8_t* iana, uint16_t reservation,
                                                        uint8_t token, uint8_t index, uint16_t offset, uint16_t count,
                                                        uint16_t* written, uint8_t flags, const uint8_t* object,
                                                        uint32_t timeout) {
  SimRequest rq = Request(kExtConfig, kExtConfigWrite, {}, responder);
  PutIana(rq, iana);
  rq.data.insert(rq.data.end(), {uint8_t(reservation), uint8_t(reservation >> 8), token, index, uint8_t(offset),
                                 uint8_t(offset >> 8), uint8_t(count), uint8_t(count >> 8)});
  // The object must hold at least count bytes. When it is null only the header is sent, with count
  // still in it as given.
  if (object != nullptr) rq.data.insert(rq.data.end(), object, object + count);
  SimOutcome out = SimRun("ZQHIPMSetQELExtendedConfigParameter",
                          Args({{"lun", lun}, {"ch", channel}, {"netfn", netFnLun}, {"rsSA", responder},
                                {"token", token}, {"index", index}, {"offset", offset}, {"count", count},
                                {"flags", flags}, {"timeout", timeout}}),
                          rq);
  uint32_t status = SimTypedStatus(out);
  // The result is all or nothing: the full requested count when the status is 0, otherwise 0. The
  // number comes from the argument and not from the controller's answer.
  if (written != nullptr) *written = status == 0 ? count : 0;
  return status;
}

}  // extern "C"
