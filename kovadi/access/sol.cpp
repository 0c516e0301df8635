// Serial-over-LAN parameter operations on the LAN channel.
#include "access/sol.h"

#include "access/identity.h"
#include "access/ipmi_params.h"
#include "access/serial.h"

namespace {

// Settings of serial over LAN are kept in small parameters that are read, edited in place and
// written back through QelParamChange, or picked apart through QelParamReadValue. The bit rate is
// the exception: it fills its whole parameter, so it is written without a read, once to each of
// two parameters. Rates are translated by the lookups shared with the serial channel.
constexpr uint8_t kParamEnable = 1;
constexpr uint8_t kParamPrivilege = 2;
constexpr uint8_t kParamTiming = 3;
constexpr uint8_t kParamRate = 5;
constexpr uint8_t kParamVolatileRate = 6;

// Interval and threshold are one byte each, 1 to 255: 0 and larger values
// (which would be cut to their low byte) are refused before any request.
QelIpmiStatus SetTimingByte(const char* name, QelIpmi* table, size_t byte, uint32_t value) {
  if (value == 0 || value > 0xFF) return QelOpRefuse(name);
  return QelParamChange(QelParamFamily::kSol, name, table, kParamTiming, 2, [&](const QelOpContext&, uint8_t, uint8_t* b) {
    // Byte 0 is the interval and byte 1 the threshold; the one not chosen goes back as it was
    // read.
    b[byte] = uint8_t(value);
    return QELIPMI_SUCCESS;
  });
}

}  // namespace

QelIpmiStatus setSolState(QelIpmi* table, uint32_t state) {
  return QelParamChange(QelParamFamily::kSol, "setSolState", table, kParamEnable, 1, [&](const QelOpContext&, uint8_t, uint8_t* b) {
    // Only 1 enables; any other state, 2 included, disables. Bits 7:1 are kept.
    b[0] = uint8_t((b[0] & 0xFE) | (state == 1 ? 1 : 0));
    return QELIPMI_SUCCESS;
  });
}
QelIpmiStatus getSolState(QelIpmi* table, uint32_t* out) {
  return QelParamReadValue(QelParamFamily::kSol, "getSolState", table, out, kParamEnable, 1, [](const uint8_t* b, uint32_t* v) {
    *v = b[0] & 0x01;
    return QELIPMI_SUCCESS;
  });
}

QelIpmiStatus setSolAccumInterval(QelIpmi* table, uint32_t interval) {
  return SetTimingByte("setSolAccumInterval", table, 0, interval);
}
QelIpmiStatus getSolAccumInterval(QelIpmi* table, uint8_t* out) {
  // The value comes from a single byte, so it fits the 8-bit output.
  return QelParamReadValue(QelParamFamily::kSol, "getSolAccumInterval", table, out, kParamTiming, 2, [](const uint8_t* b, uint32_t* v) {
    *v = b[0];
    return QELIPMI_SUCCESS;
  });
}
QelIpmiStatus setSolSendThld(QelIpmi* table, uint32_t threshold) {
  return SetTimingByte("setSolSendThld", table, 1, threshold);
}
QelIpmiStatus getSolSendThld(QelIpmi* table, uint8_t* out) {
  return QelParamReadValue(QelParamFamily::kSol, "getSolSendThld", table, out, kParamTiming, 2, [](const uint8_t* b, uint32_t* v) {
    *v = b[1];
    return QELIPMI_SUCCESS;
  });
}

// The force-encryption and force-authentication bits (7:6) stay as read.
QelIpmiStatus setSolMinReqPriv(QelIpmi* table, uint32_t privilege) {
  return QelParamChange(QelParamFamily::kSol, "setSolMinReqPriv", table, kParamPrivilege, 1, [&](const QelOpContext&, uint8_t, uint8_t* b) {
    // Only 2, 3 and 4 are accepted; the check runs before the byte is touched.
    if (privilege < 2 || privilege > 4) return QELIPMI_INVALID_PARAM;
    // Keeps the upper four bits: 0xC2 with privilege 4 becomes 0xC4.
    b[0] = uint8_t((b[0] & 0xF0) | privilege);
    return QELIPMI_SUCCESS;
  });
}
QelIpmiStatus getSolMinReqPriv(QelIpmi* table, uint32_t* out) {
  return QelParamReadValue(QelParamFamily::kSol, "getSolMinReqPriv", table, out, kParamPrivilege, 1, [](const uint8_t* b, uint32_t* v) {
    *v = b[0] & 0x0F;
    return QELIPMI_SUCCESS;
  });
}

QelIpmiStatus setSolBaudRate(QelIpmi* table, uint32_t rate) {
  constexpr const char* kName = "setSolBaudRate";
  const uint8_t code = QelBitRateCode(rate);
  // The lookup answers 0 both for rate 0 and for an unknown rate. Testing the rate itself lets 0
  // through as code 0 and refuses, say, 14400.
  if (rate != 0 && code == 0) return QelOpRefuse(kName);
  QelOpContext c;
  uint8_t channel = 0;
  // Entered by hand because one call writes two parameters on the same channel.
  QelIpmiStatus status = QelOpEnterChannel(kName, table, true, getLanChanNumb, &c, &channel);
  if (status != QELIPMI_SUCCESS) return QelOpReturn(kName, status);
  status = QelSetParam(c, QelParamFamily::kSol, channel, kParamRate, 1, &code);
  // Skipped when the first write fails. If this one fails, parameter 5 already holds the new rate,
  // and that is the one getSolBaudRate reads.
  if (status == QELIPMI_SUCCESS) status = QelSetParam(c, QelParamFamily::kSol, channel, kParamVolatileRate, 1, &code);
  return QelOpReturn(kName, status);
}
QelIpmiStatus getSolBaudRate(QelIpmi* table, uint32_t* out) {
  return QelParamReadValue(QelParamFamily::kSol, "getSolBaudRate", table, out, kParamRate, 1, [](const uint8_t* b, uint32_t* v) {
    // Code 0 is a valid setting and has to be handled before the lookup, whose 0 means an unknown
    // code.
    if (b[0] == 0) {
      *v = 0;
      return QELIPMI_SUCCESS;
    }
    *v = QelBitRateOfCode(b[0]);
    return *v != 0 ? QELIPMI_SUCCESS : QELIPMI_BAD_DATA_FORMAT;
  });
}
