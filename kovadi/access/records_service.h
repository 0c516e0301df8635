// Service settings records: the in-memory form of each record (a byte layout
// with the offsets below, numbers little-endian, texts as a length field and
// a zero-filled area), the group caches of the private data and the group
// read and write operations of the controller-access table.
#pragma once

#include <cstddef>
#include <cstdint>

struct QelIpmi;
using QelIpmiStatus = uint32_t;

struct QelTimeZoneGroup { uint8_t bytes[5]; };
struct QelSshCfg { uint8_t bytes[9]; };
struct QelTelnetCfg { uint8_t bytes[10]; };
struct QelWebServerCfg { uint8_t bytes[11]; };
struct QelCrCfg { uint8_t bytes[12]; };
struct QelConsRedDisable { uint8_t bytes[2]; };
struct QelConfigDisable { uint8_t bytes[2]; };
struct QelSnmpGroup { uint8_t bytes[67]; };
struct QelMisc { uint8_t bytes[525]; };
struct QelSerialShell { uint8_t bytes[179]; };
struct QelFwUpdate { uint8_t bytes[387]; };
struct QelVmCfg { uint8_t bytes[526]; };
struct QelVMediaSharingGroup { uint8_t bytes[1028]; };
struct QelRemoteSysLogGroup { uint8_t bytes[1545]; };
struct QelInfo { uint8_t bytes[377]; };

// Field offsets of the in-memory records. A text field starts with its
// length (1 byte, or 2 where the record says so).
namespace qelrec {
// Time zone (token 25).
constexpr size_t kTzOffset = 0;    // signed 32, mask 0x1
constexpr size_t kTzDaylight = 4;  // 8, mask 0x2
// SSH (10), telnet (11), web server (12).
constexpr size_t kSvcEnabled = 0;         // 0x1
constexpr size_t kSvcMaxSessions = 1;     // 0x2
constexpr size_t kSvcActiveSessions = 2;  // read only
constexpr size_t kSvcIdleTimeout = 3;     // 32, 0x8
constexpr size_t kSvcPort = 7;            // 16, 0x10 (web server: HTTP port)
constexpr size_t kTelnetBackspace = 9;    // 8, 0x20
constexpr size_t kWebHttpsPort = 9;       // 16, 0x20
// Console redirection (13).
constexpr size_t kCrEnabled = 0;        // 0x1
constexpr size_t kCrMaxSessions = 1;    // 0x2
constexpr size_t kCrActive = 2;         // read only
constexpr size_t kCrKmPort = 3;         // 16, 0x8
constexpr size_t kCrEncryption = 5;     // 0x10
constexpr size_t kCrAsr = 6;            // 0x20
constexpr size_t kCrVideoPort = 7;      // 16, 0x40
constexpr size_t kCrLocalVideo = 9;     // 0x80
constexpr size_t kCrIeJava = 10;        // 0x100
constexpr size_t kCrAccess = 11;        // 0x200
// SNMP agent (5).
constexpr size_t kSnmpEnabled = 0;
constexpr size_t kSnmpCommunity = 1;   // text, 32
constexpr size_t kSnmpCommunity2 = 34; // text, 32
constexpr size_t kSnmpTextArea = 32;
// Miscellaneous (18).
constexpr size_t kMiscCliEnabled = 0;
constexpr size_t kMiscCliMaxSessions = 5;
constexpr size_t kMiscCliIdleTimeout = 6;  // 32
constexpr size_t kMiscSmtpServer = 10;     // text, 256
constexpr size_t kMiscSmtpArea = 256;
constexpr size_t kMiscJqdrive = 524;
// Serial shell (17).
constexpr size_t kSerEnabled = 0;
constexpr size_t kSerShellType = 1;
constexpr size_t kSerRedirect = 2;
constexpr size_t kSerIdleTimeout = 3;  // 32
constexpr size_t kSerBaudRate = 7;     // 32
constexpr size_t kSerAuthDisabled = 11;
constexpr size_t kSerEscapeKey = 12;   // text, 32
constexpr size_t kSerEscapeArea = 32;
constexpr size_t kSerHistBufSize = 45;  // 32
constexpr size_t kSerLoginCommand = 49; // text, 129
constexpr size_t kSerLoginArea = 129;
// TFTP firmware update (16).
constexpr size_t kFwVersion = 0;     // text, 17
constexpr size_t kFwVersionArea = 17;
constexpr size_t kFwBuild = 18;      // text, 32
constexpr size_t kFwBuildArea = 32;
constexpr size_t kFwTftpEnabled = 51;
constexpr size_t kFwTftpPath = 56;   // text, 256
constexpr size_t kFwTftpPathArea = 256;
constexpr size_t kFwUpdated = 313;   // text, 32
constexpr size_t kFwUpdatedArea = 32;
constexpr size_t kFwTftpIp = 346;    // text, 40
constexpr size_t kFwTftpIpArea = 40;
// Virtual media (14).
constexpr size_t kVmAttached = 0;
constexpr size_t kVmMaxSessions = 1;
constexpr size_t kVmActive = 2;
constexpr size_t kVmPort = 3;      // 16
constexpr size_t kVmSslPort = 6;   // 16
constexpr size_t kVmImageType = 8;
constexpr size_t kVmImagePath = 9;       // text, 256
constexpr size_t kVmImageFileName = 266; // text, 256
constexpr size_t kVmBootOnce = 523;
constexpr size_t kVmFloppy = 524;
// Virtual-media network share (39).
constexpr size_t kShareEnabled = 0;
constexpr size_t kShareUserName = 2;   // text, 255
constexpr size_t kSharePassword = 258; // text, 255
constexpr size_t kShareName = 514;     // text with 16-bit length, 512
// Remote syslog (40).
constexpr size_t kSyslogEnabled = 0;
constexpr size_t kSyslogPort = 1;           // 16
constexpr size_t kSyslogServer[3] = {3, 517, 1031};  // texts with 16-bit length, 512
constexpr size_t kSyslogServerArea = 512;
// Controller information (15).
constexpr size_t kInfoName = 0;          // text, 32
constexpr size_t kInfoNameArea = 32;
constexpr size_t kInfoDescription = 33;  // text, 256
constexpr size_t kInfoDescriptionArea = 256;
constexpr size_t kInfoType = 290;        // text, 10
constexpr size_t kInfoTypeArea = 10;
constexpr size_t kInfoProduct = 301;     // text, 64
constexpr size_t kInfoProductArea = 64;
constexpr size_t kInfoHardware = 366;    // text, 10
constexpr size_t kInfoHardwareArea = 10;
}  // namespace qelrec

// Cached groups, in the order of their valid flags.
enum class QelServiceGroupId : uint8_t {
  kSnmp, kSsh, kTelnet, kWebServer, kCr, kConsRedDisable, kVm, kFwUpdate, kSerialShell, kMisc, kTimeZone,
  kVMediaSharing, kRemoteSysLog, kConfigDisable, kInfo, kCount
};
constexpr size_t kQelServiceGroups = size_t(QelServiceGroupId::kCount);
constexpr size_t kQelServiceCacheBytes = 67 + 9 + 10 + 11 + 12 + 2 + 526 + 387 + 179 + 525 + 5 + 1028 + 1545 + 2 + 377;

// Part of QelIpmiPrivateData; all flags clear when the table is built.
struct QelServiceCaches {
  uint8_t valid[kQelServiceGroups];
  uint8_t records[kQelServiceCacheBytes];
};

// Group reads fill the caller's whole record; group writes take the field
// mask and the caller's record.
QelIpmiStatus getQelSnmpGroup(QelIpmi* table, QelSnmpGroup* record);
QelIpmiStatus setQelSnmpGroup(QelIpmi* table, uint16_t mask, const QelSnmpGroup* record);
QelIpmiStatus getQelSshCfg(QelIpmi* table, QelSshCfg* record);
QelIpmiStatus setQelSshCfg(QelIpmi* table, uint16_t mask, const QelSshCfg* record);
QelIpmiStatus getQelTelnetCfg(QelIpmi* table, QelTelnetCfg* record);
QelIpmiStatus setQelTelnetCfg(QelIpmi* table, uint16_t mask, const QelTelnetCfg* record);
QelIpmiStatus getQelWebServerCfg(QelIpmi* table, QelWebServerCfg* record);
QelIpmiStatus setQelWebServerCfg(QelIpmi* table, uint16_t mask, const QelWebServerCfg* record);
QelIpmiStatus getQelCrCfg(QelIpmi* table, QelCrCfg* record);
QelIpmiStatus setQelCrCfg(QelIpmi* table, uint16_t mask, const QelCrCfg* record);
QelIpmiStatus QelGetQelPostConsRedDisable(QelIpmi* table, QelConsRedDisable* record);
QelIpmiStatus QelSetQelPostConsRedDisable(QelIpmi* table, uint16_t mask, const QelConsRedDisable* record);
QelIpmiStatus QelGetQelLocalConsredDisable(QelIpmi* table, QelConsRedDisable* record);
QelIpmiStatus QelSetQelLocalConsredDisable(QelIpmi* table, uint16_t mask, const QelConsRedDisable* record);
QelIpmiStatus getQelVmCfg(QelIpmi* table, QelVmCfg* record);
QelIpmiStatus setQelVmCfg(QelIpmi* table, uint16_t mask, const QelVmCfg* record);
QelIpmiStatus getQelFwUpdate(QelIpmi* table, QelFwUpdate* record);
QelIpmiStatus setQelFwUpdate(QelIpmi* table, uint16_t mask, const QelFwUpdate* record);
QelIpmiStatus getQelSerialShell(QelIpmi* table, QelSerialShell* record);
QelIpmiStatus setQelSerialShell(QelIpmi* table, uint16_t mask, const QelSerialShell* record);
QelIpmiStatus getQelMisc(QelIpmi* table, QelMisc* record);
QelIpmiStatus setQelMisc(QelIpmi* table, uint16_t mask, const QelMisc* record);
QelIpmiStatus getQelTimeZoneGroup(QelIpmi* table, QelTimeZoneGroup* record);
QelIpmiStatus setQelTimeZoneGroup(QelIpmi* table, uint16_t mask, const QelTimeZoneGroup* record);
QelIpmiStatus getQelVMediaSharingGroup(QelIpmi* table, QelVMediaSharingGroup* record);
QelIpmiStatus setQelVMediaSharingGroup(QelIpmi* table, uint16_t mask, const QelVMediaSharingGroup* record);
QelIpmiStatus getQelRemoteSysLogGroup(QelIpmi* table, QelRemoteSysLogGroup* record);
QelIpmiStatus setQelRemoteSysLogGroup(QelIpmi* table, uint16_t mask, const QelRemoteSysLogGroup* record);
QelIpmiStatus QelGetQelPostConfigDisable(QelIpmi* table, QelConfigDisable* record);
QelIpmiStatus QelSetQelPostConfigDisable(QelIpmi* table, uint16_t mask, const QelConfigDisable* record);
QelIpmiStatus QelGetQelLocalConfigDisable(QelIpmi* table, QelConfigDisable* record);
QelIpmiStatus QelSetQelLocalConfigDisable(QelIpmi* table, uint16_t mask, const QelConfigDisable* record);
// Controller information: read only, also from a controller not ready.
QelIpmiStatus getQelInfo(QelIpmi* table, QelInfo* record);

// Slot types.
template <typename Record>
using QelGroupGetFn = QelIpmiStatus (*)(QelIpmi*, Record*);
template <typename Record>
using QelGroupSetFn = QelIpmiStatus (*)(QelIpmi*, uint16_t, const Record*);
