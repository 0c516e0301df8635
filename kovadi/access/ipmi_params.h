// Configuration parameters of the serial/modem and serial-over-LAN families:
// one Get or Set request of `length` data bytes after the revision byte.
#pragma once

#include <cstdint>

#include "access/ipmi_ops.h"

enum class QelParamFamily : uint8_t { kSerial, kSol };

// Reads `length` data bytes of the parameter (set and block selector 0).
QelIpmiStatus QelGetParam(const QelOpContext& c, QelParamFamily family, uint8_t channel, uint8_t parameter,
                          uint8_t length, uint8_t* out);
QelIpmiStatus QelSetParam(const QelOpContext& c, QelParamFamily family, uint8_t channel, uint8_t parameter,
                          uint8_t length, const uint8_t* data);

// The channel of a family's operations (the serial or the LAN channel).
QelChannelOf QelParamChannelOf(QelParamFamily family);

// One value of a parameter: entry trace, checks, channel, read, `pick`.
template <typename Out, typename Pick>
QelIpmiStatus QelParamReadValue(QelParamFamily family, const char* name, QelIpmi* table, Out* out,
                                uint8_t parameter, uint8_t length, Pick pick) {
  QelOpContext c;
  uint8_t channel = 0;
  QelIpmiStatus status =
      QelOpEnterChannel(name, table, out != nullptr, QelParamChannelOf(family), &c, &channel);
  if (status != QELIPMI_SUCCESS) return QelOpReturn(name, status);
  uint8_t bytes[2] = {};
  if ((status = QelGetParam(c, family, channel, parameter, length, bytes)) != QELIPMI_SUCCESS)
    return QelOpReturn(name, status);
  uint32_t value = 0;
  status = pick(bytes, &value);
  if (status == QELIPMI_SUCCESS) *out = Out(value);
  return QelOpReturn(name, status);
}

// Read the parameter, let `change` set the setting's own bits, write it back.
template <typename Change>
QelIpmiStatus QelParamChange(QelParamFamily family, const char* name, QelIpmi* table, uint8_t parameter,
                             uint8_t length, Change change) {
  QelOpContext c;
  uint8_t channel = 0;
  QelIpmiStatus status = QelOpEnterChannel(name, table, true, QelParamChannelOf(family), &c, &channel);
  if (status != QELIPMI_SUCCESS) return QelOpReturn(name, status);
  uint8_t bytes[2] = {};
  if ((status = QelGetParam(c, family, channel, parameter, length, bytes)) != QELIPMI_SUCCESS)
    return QelOpReturn(name, status);
  if ((status = change(c, channel, bytes)) != QELIPMI_SUCCESS) return QelOpReturn(name, status);
  return QelOpReturn(name, QelSetParam(c, family, channel, parameter, length, bytes));
}
