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
