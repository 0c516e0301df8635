// Host identity from the BMC: the system information record (FRU product
// area and System Info parameters), the BIOS version, host and OS names, and
// the BMC's device identity.
#pragma once

#include <cstddef>
#include <cstdint>

struct QelIpmi;
using QelIpmiStatus = uint32_t;

constexpr size_t kSysInfoManufacturerSize = 64;
constexpr size_t kSysInfoTextSize = 256;
constexpr size_t kSysInfoServiceTagSize = 7;
constexpr uint8_t kSysInfoRevisionUnknown = 0xFF;

// Filled by getSysInfo; zeroed first.
struct SysInfo {
  char manufacturer[kSysInfoManufacturerSize];  // terminated
  uint8_t descriptionEncoding;                   // 0: plain text
  char description[kSysInfoTextSize];
  char serviceTag[kSysInfoServiceTagSize];  // not terminated when all 7 are used
  uint8_t systemRevision;                   // 0xFF when unreadable
};

// The 15 data bytes of Get Device ID, as returned.
struct BmcInfo {
  uint8_t bytes[15];
};

using QelIpmiGetSysInfoFn = QelIpmiStatus (*)(QelIpmi* table, SysInfo* info);
// Encoding (low four bits of the encoding byte) and a 256-byte text.
using QelIpmiGetSysTextFn = QelIpmiStatus (*)(QelIpmi* table, uint32_t* encoding, char* text);
using QelIpmiGetBmcInfoFn = QelIpmiStatus (*)(QelIpmi* table, BmcInfo* info);

QelIpmiStatus getSysInfo(QelIpmi* table, SysInfo* info);
QelIpmiStatus getBiosVersion(QelIpmi* table, uint32_t* encoding, char* text);
QelIpmiStatus getHostname(QelIpmi* table, uint32_t* encoding, char* text);
QelIpmiStatus getOsName(QelIpmi* table, uint32_t* encoding, char* text);
QelIpmiStatus getBmcInfo(QelIpmi* table, BmcInfo* info);

// Decodes one FRU field (type/length byte, then its data within `available`
// bytes) into a terminated text of at most `capacity` - 1 characters.
void FruDecodeField(uint8_t typeLength, const uint8_t* data, size_t available, char* out, size_t capacity);
// Copies a System Info text (length byte first) into 256 bytes: encoding 0
// as a terminated text of at most 254 characters, else 254 bytes as they are.
void copyString(char* destination, uint32_t encoding, const uint8_t* source);
