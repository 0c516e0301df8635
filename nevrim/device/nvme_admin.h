// Opcodes, time-outs and field positions of the NVMe admin commands the
// library sends, shared by the command files of CNVMeInterface.
#pragma once

#include <cstddef>
#include <cstdint>

#include "nevrim.h"

namespace nvme_admin {

constexpr uint32_t kGeneralFailure = NEVRIM_STATUS_GENERAL_FAILURE;
constexpr uint32_t kNotSupported = NEVRIM_STATUS_NOT_SUPPORTED;
constexpr uint32_t kUnusableArgument = NEVRIM_STATUS_INVALID_ARGUMENT;
constexpr uint32_t kConventionalResetRequired = 0x10B;  // SCT 1, SC 0x0B

constexpr uint8_t kOpGetLogPage = 0x02;
constexpr uint8_t kOpIdentify = 0x06;
constexpr uint8_t kOpFirmwareCommit = 0x10;
constexpr uint8_t kOpFirmwareDownload = 0x11;
constexpr uint8_t kOpFormatNvm = 0x80;

constexpr uint64_t kShortTimeoutUs = 2000000;
constexpr uint64_t kLongTimeoutUs = 60000000;

constexpr uint32_t kLogErrorInformation = 1;
constexpr uint32_t kLogSmartHealth = 2;
constexpr uint32_t kLogFirmwareSlot = 3;

// Identify controller data.
constexpr size_t kIdVid = 0, kIdSsvid = 2, kIdSerial = 4, kIdModel = 24, kIdFirmware = 64,
                 kIdOacs = 256, kIdFrmw = 260, kIdElpe = 262, kIdNn = 516, kIdFna = 524;
constexpr uint8_t kOacsFormat = 1 << 1, kOacsFirmware = 1 << 2;
constexpr uint8_t kFnaAllNamespaces = 1 << 0, kFnaEraseAllNamespaces = 1 << 1,
                  kFnaCryptoErase = 1 << 2;
// Identify namespace data.
constexpr size_t kNsSize = 0, kNsNlbaf = 25, kNsFlbas = 26, kNsMc = 27, kNsDpc = 28, kNsDps = 29,
                 kNsLbaf = 128;

}  // namespace nvme_admin
