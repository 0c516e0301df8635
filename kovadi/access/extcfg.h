// Extended-configuration objects by token and index: reading one whole object
// in 16-byte pieces and writing one whole object with a field mask, over the
// host library's OEM requests.
#pragma once

#include <cstdint>

#include "access/qelipmi.h"

// The maker's IANA enterprise number, least significant byte first.
extern const uint8_t IPMI_QEL_IANA[3];

// Tokens whose failures the transport judges on their own.
constexpr uint8_t kExtCfgTokenCertSubject = 9;
constexpr uint8_t kExtCfgTokenVirtualMedia = 14;
constexpr uint8_t kExtCfgTokenQelInfo = 15;
constexpr uint8_t kExtCfgTokenActions = 20;
constexpr uint8_t kExtCfgTokenCertificates = 22;
constexpr uint8_t kExtCfgTokenSshKeys = 43;
constexpr uint8_t kExtCfgTokenSessionClose = 46;

// Object header: total length (16 bits), header byte, field mask (16 bits).
constexpr uint16_t kExtCfgHeaderSize = 5;
constexpr uint8_t kExtCfgPieceSize = 16;
constexpr int kExtCfgAttempts = 10;
constexpr uint32_t kExtCfgRetrySleepMs = 5000;
constexpr uint8_t kExtCfgNetFnLun = 0xB8;

// Reads the data of object (token, index) into `buffer` (room for
// `maxLength`); `*length` counts the bytes stored, 0 before anything else.
QelIpmiStatus getQelExtCfgParam(QelIpmiPrivateData* data, uint8_t token, uint8_t index, uint16_t maxLength,
                                uint16_t* length, uint8_t* buffer);
// Writes one object of `dataLength` bytes; the controller stores the fields
// that `mask` selects.
QelIpmiStatus setQelExtCfgParam(QelIpmiPrivateData* data, uint8_t token, uint8_t index, uint8_t header,
                                uint16_t mask, uint16_t dataLength, const uint8_t* bytes);
