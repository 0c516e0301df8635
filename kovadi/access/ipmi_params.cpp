// Parameter requests of the serial/modem and serial-over-LAN families.
#include "access/ipmi_params.h"

#include <cstring>

#include "access/identity.h"

namespace {
// The name handed to QuibTypedGet has to match the call QelGetParam's lambda makes, so a new
// family needs a branch here, in SetName, in both lambdas and in QelParamChannelOf. As written, a
// value other than kSerial is handled as SOL.
const char* GetName(QelParamFamily f) {
  return f == QelParamFamily::kSerial ? "ZQHIPMGetSerialConfigurationParameter" : "ZQHIPMGetSOLConfigurationParameter";
}
const char* SetName(QelParamFamily f) {
  return f == QelParamFamily::kSerial ? "ZQHIPMSetSerialConfigurationParameter" : "ZQHIPMSetSOLConfigurationParameter";
}
}  // namespace

QelIpmiStatus QelGetParam(const QelOpContext& c, QelParamFamily family, uint8_t channel, uint8_t parameter,
                          uint8_t length, uint8_t* out) {
  if (c.quib == nullptr || out == nullptr) return QELIPMI_INVALID_PARAM;
  // The answer opens with the parameter revision byte, so a one-byte setting asks for 2 bytes and
  // a two-byte setting for 3.
  const uint8_t expected = uint8_t(length + 1);
  QuibAnswer answer;
  const QelIpmiStatus status = QuibTypedGet(
      c.quib, GetName(family), expected,
      [&](uint32_t* st) {
        return family == QelParamFamily::kSerial
                   ? c.quib->ZQHIPMGetSerialConfigurationParameter(0, channel, parameter, 0, 0, st, expected,
                                                                    kQuibTimeout)
                   : c.quib->ZQHIPMGetSOLConfigurationParameter(0, channel, parameter, 0, 0, st, expected,
                                                                 kQuibTimeout);
      },
      &answer);
  // Skips the revision byte. On failure `out` keeps whatever the caller had in it.
  if (status == QELIPMI_SUCCESS) std::memcpy(out, answer.get() + 1, length);
  return status;
}

QelIpmiStatus QelSetParam(const QelOpContext& c, QelParamFamily family, uint8_t channel, uint8_t parameter,
                          uint8_t length, const uint8_t* data) {
  if (c.quib == nullptr || data == nullptr) return QELIPMI_INVALID_PARAM;
  TraceHexDump(kTraceDebug, "ParameterData:\n", data, length);
  return QuibTypedSet(SetName(family), [&] {
    return family == QelParamFamily::kSerial
               ? c.quib->ZQHIPMSetSerialConfigurationParameter(0, channel, parameter, data, length, kQuibTimeout)
               : c.quib->ZQHIPMSetSOLConfigurationParameter(0, channel, parameter, data, length, kQuibTimeout);
  });
}

// Hands back the lookup function itself, not a channel number: QelParamReadValue and
// QelParamChange pass it to QelOpEnterChannel, which fills in the channel.
QelChannelOf QelParamChannelOf(QelParamFamily family) {
  return family == QelParamFamily::kSerial ? getSerialChanNumb : getLanChanNumb;
}
