// Controller actions (token 20), the session table and session close, the
// firmware update status and rollback, and the POST result.
#pragma once

#include <cstddef>
#include <cstdint>

// A forward declaration is enough, since this header only passes pointers to it.
struct QelIpmi;
using QelIpmiStatus = uint32_t;

// Also the room a caller must provide in the sessions array, because no capacity is passed along.
constexpr size_t kQelSessionMax = 32;
// A name has at most 255 bytes, as its length is one byte, so at least two zero bytes follow it.
constexpr size_t kQelSessionUserArea = 257;
constexpr size_t kQelSessionAddressArea = 40;
// Passed to the read as a uint16_t, so it must not grow beyond 65535.
constexpr size_t kQelSessionTableBytes = 10048;
constexpr uint16_t kQelSessionAll = 0xFFFF;
// The caller's result buffer must have this many bytes; the whole size is cleared before the read.
constexpr size_t kQelPostResultSize = 251;
constexpr size_t kQelFwUpdateStatusSize = 16;

// The decoded form of a session, not the wire layout: the type is one byte on the wire and four
// here, and the texts have fixed areas. It has to be filled field by field, not copied from the
// received bytes.
struct QelSessionInfo {
  uint32_t SessionType;
  uint32_t StartTime;
  uint8_t IpAddress[4];
  uint8_t MediaFlags;
  uint8_t UserNameLength;
  char UserName[kQelSessionUserArea];
  // The length after shortening, so at most 39, even when the controller sent a longer address.
  uint8_t AddressTextLength;
  char AddressText[kQelSessionAddressArea];
  uint16_t SessionId;
};

// The fields count only when the matching kind bit is set. The name needs no terminator, because
// UserNameLength decides how much is sent; its largest value, 255, is exactly the size of
// UserName.
struct QelSessionClose {
  uint16_t SessionId;
  uint8_t UserNameLength;
  char UserName[255];
};

// Kinds of a session close.
constexpr uint16_t kQelCloseById = 1;
// The kinds are bits and can be combined: 3 sends both the id and the name.
constexpr uint16_t kQelCloseByName = 2;

// The 16-byte status record, read as the controller sends it.
struct QelFwUpdateStatus {
  // Kept as raw bytes so that the values do not depend on the host's byte order or alignment; the
  // functions below decode them.
  uint8_t bytes[kQelFwUpdateStatusSize];
};
uint32_t QelFwUpdateState(const QelFwUpdateStatus& status);
uint32_t QelFwUpdateDone(const QelFwUpdateStatus& status);
uint32_t QelFwUpdateTotal(const QelFwUpdateStatus& status);

using QelIpmiActionFn = QelIpmiStatus (*)(QelIpmi* table);
using QelIpmiTestEmailFn = QelIpmiStatus (*)(QelIpmi* table, uint8_t alert);
using QelIpmiSessionInfoFn = QelIpmiStatus (*)(QelIpmi* table, uint16_t* count, QelSessionInfo* sessions);
using QelIpmiSessionCloseFn = QelIpmiStatus (*)(QelIpmi* table, uint16_t kind, const QelSessionClose* request,
                                                uint32_t* closeStatus);
using QelIpmiFwUpdateStatusFn = QelIpmiStatus (*)(QelIpmi* table, QelFwUpdateStatus* status);
using QelIpmiFwRollbackFn = QelIpmiStatus (*)(QelIpmi* table, uint8_t* request);
using QelIpmiPostResultFn = QelIpmiStatus (*)(QelIpmi* table, uint8_t* result);

QelIpmiStatus qelHardReset(QelIpmi* table);
QelIpmiStatus qelSoftReset(QelIpmi* table);
QelIpmiStatus qelGracefulReset(QelIpmi* table);
QelIpmiStatus qelResetCfgToDefault(QelIpmi* table);
QelIpmiStatus qelClearQellog(QelIpmi* table);
QelIpmiStatus qelClearCoredump(QelIpmi* table);
QelIpmiStatus qelStartFwupdatePhase1(QelIpmi* table);
QelIpmiStatus qelStartFwUpdatePhase2(QelIpmi* table);
// The alert runs from 1 to 4; other values return QELIPMI_INVALID_PARAM.
QelIpmiStatus qelTestEmailAlert(QelIpmi* table, uint8_t alert);
QelIpmiStatus qelGenerateCsr(QelIpmi* table);
QelIpmiStatus qelClrAsrScreen(QelIpmi* table);
QelIpmiStatus qelVmDisconnect(QelIpmi* table);
QelIpmiStatus qelStartTftpFwUpdate(QelIpmi* table);
QelIpmiStatus qelResetVmkeySize(QelIpmi* table);

QelIpmiStatus getQelSessionInfo(QelIpmi* table, uint16_t* count, QelSessionInfo* sessions);
QelIpmiStatus setQelSessionClose(QelIpmi* table, uint16_t kind, const QelSessionClose* request, uint32_t* closeStatus);
QelIpmiStatus getQelFwUpdateStatus(QelIpmi* table, QelFwUpdateStatus* status);
// The request byte is input and must be set before the call.
QelIpmiStatus getQelFwUpdateRollback(QelIpmi* table, uint8_t* request);
QelIpmiStatus getQelPostResult(QelIpmi* table, uint8_t* result);

// Parses the session table's wire form into at most 32 entries; an entry
// that runs past the bytes received ends the table.
uint16_t QelParseSessionTable(const uint8_t* bytes, size_t length, QelSessionInfo* sessions);
