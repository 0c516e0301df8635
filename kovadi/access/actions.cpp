// Controller actions and the session, firmware-update and POST objects, all
// as extended-configuration objects.
#include "access/actions.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "access/extcfg.h"
#include "access/identity.h"
#include "access/logcache.h"
#include "access/qelipmi.h"
#include "common/byteorder.h"
#include "base/trace.h"

namespace {

constexpr uint8_t kTokenSessions = 23;
constexpr uint8_t kTokenPost = 240;
// Used in both directions: getQelFwUpdateStatus reads this token and getQelFwUpdateRollback writes
// it.
constexpr uint8_t kTokenFwStatus = 241;
constexpr uint8_t kAlertMax = 4;
// Holds the largest close request: 2 bytes of session id, 1 length byte and 255 name bytes make
// 258.
constexpr size_t kCloseRequest = 260;

// Whether an operation first asks QelExtCheckReady. The pointer checks in Begin run either way.
enum class Ready : bool { kCheck = true, kSkip = false };

// After success the caller may use table->pPrivateData. The status comes back without passing
// through QelOpReturn, so each caller does that under its own name.
QelIpmiStatus Begin(QelIpmi* table, const char* name, Ready ready) {
  QEL_TRACE_DEBUG("\nQelIpmi::%s\n\n", name);
  if (table == nullptr || table->pPrivateData == nullptr) return QELIPMI_INVALID_PARAM;
  if (ready == Ready::kCheck) return QelExtCheckReady(table);
  return QELIPMI_SUCCESS;
}

// Sends a one-byte value, the action code, to the shared actions token. Most actions leave the
// index at 0; the e-mail test uses it to select the alert.
QelIpmiStatus Action(QelIpmi* table, const char* name, uint8_t code, uint8_t index = 0, Ready ready = Ready::kCheck) {
  if (QelIpmiStatus status = Begin(table, name, ready); status != QELIPMI_SUCCESS) return QelOpReturn(name, status);
  const uint8_t byte = code;
  return QelOpReturn(name, setQelExtCfgParam(table->pPrivateData, kExtCfgTokenActions, index, 1, 0x1, 1, &byte));
}

}  // namespace

// The three readers take consecutive 4-byte words, low byte first, at offsets 0, 4 and 8. Bytes 00
// 02 00 00 give 512. The last four bytes of the record have no reader here.
uint32_t QelFwUpdateState(const QelFwUpdateStatus& s) { return qel::GetLe32(s.bytes); }
uint32_t QelFwUpdateDone(const QelFwUpdateStatus& s) { return qel::GetLe32(s.bytes + 4); }
uint32_t QelFwUpdateTotal(const QelFwUpdateStatus& s) { return qel::GetLe32(s.bytes + 8); }

QelIpmiStatus qelHardReset(QelIpmi* t) { return Action(t, "qelHardReset", 1); }
QelIpmiStatus qelSoftReset(QelIpmi* t) { return Action(t, "qelSoftReset", 2); }
QelIpmiStatus qelGracefulReset(QelIpmi* t) { return Action(t, "qelGracefulReset", 3); }
QelIpmiStatus qelResetCfgToDefault(QelIpmi* t) { return Action(t, "qelResetCfgToDefault", 4); }
QelIpmiStatus qelClearCoredump(QelIpmi* t) { return Action(t, "qelClearCoredump", 6); }
QelIpmiStatus qelStartFwupdatePhase1(QelIpmi* t) { return Action(t, "qelStartFwupdatePhase1", 7); }
// Unlike phase 1, this goes out without the readiness check, so a controller that QelExtCheckReady
// would refuse still gets the command.
QelIpmiStatus qelStartFwUpdatePhase2(QelIpmi* t) {
  return Action(t, "qelStartFwUpdatePhase2", 8, 0, Ready::kSkip);
}
QelIpmiStatus qelGenerateCsr(QelIpmi* t) { return Action(t, "qelGenerateCsr", 10); }
QelIpmiStatus qelClrAsrScreen(QelIpmi* t) { return Action(t, "qelClrAsrScreen", 11); }
QelIpmiStatus qelVmDisconnect(QelIpmi* t) { return Action(t, "qelVmDisconnect", 12); }
QelIpmiStatus qelStartTftpFwUpdate(QelIpmi* t) { return Action(t, "qelStartTftpFwUpdate", 14); }
QelIpmiStatus qelResetVmkeySize(QelIpmi* t) { return Action(t, "qelResetVmkeySize", 15, 0, Ready::kSkip); }

// Alerts are numbered 1 to 4; 0 and 5 are refused before the controller is contacted. The number
// travels as the index, while the action code stays 9.
QelIpmiStatus qelTestEmailAlert(QelIpmi* t, uint8_t alert) {
  if (alert == 0 || alert > kAlertMax) return QelOpReturn("qelTestEmailAlert", QELIPMI_INVALID_PARAM);
  return Action(t, "qelTestEmailAlert", 9, alert);
}

// Checks the pointers itself because the cache is cleared before Action gets to its own check. The
// cached log is dropped even if the controller then refuses the action, so a failure here does not
// bring the cached entries back.
QelIpmiStatus qelClearQellog(QelIpmi* t) {
  if (t == nullptr || t->pPrivateData == nullptr) return QelOpReturn("qelClearQellog", QELIPMI_INVALID_PARAM);
  clearLogCache(t->pPrivateData, kQelLogController);
  return Action(t, "qelClearQellog", 5);
}

// An entry is a type byte, a 4-byte start time, 4 address bytes, a flags byte, two texts each led
// by a length byte, and a 2-byte id. That makes 14 bytes plus the texts: a 5-character user and a
// 9-character address take 28. The sessions array needs room for kQelSessionMax entries.
uint16_t QelParseSessionTable(const uint8_t* bytes, size_t length, QelSessionInfo* sessions) {
  qel::ByteReader in({bytes, length});
  uint16_t count = 0;
  // A tail of 11 bytes or fewer ends the table without an error. One of 12 or 13 still enters the
  // loop, is too short for an entry and ends at the ok() test.
  while (count < kQelSessionMax && in.remaining() > 11) {
    QelSessionInfo entry{};
    entry.SessionType = in.U8();
    entry.StartTime = in.Le32();
    in.Bytes(entry.IpAddress, 4);
    entry.MediaFlags = in.U8();
    const uint8_t user = in.U8();
    // A length byte cannot exceed 255, so this array holds any user name the entry can announce.
    // The address text below relies on the same bound.
    uint8_t name[255] = {};
    in.Bytes(name, user);
    const uint8_t address = in.U8();
    uint8_t text[255] = {};
    // Reads the full announced length even when less is kept later; otherwise the session id would
    // be taken from the middle of the text.
    in.Bytes(text, address);
    entry.SessionId = in.Le16();
    // One test covers all the reads above. It comes before the copy into sessions, so a cut-off
    // entry never reaches the caller and earlier entries remain.
    if (!in.ok()) {
      QEL_TRACE_ERROR("session table entry %u runs past the %zu bytes received\n", unsigned(count) + 1, length);
      break;
    }
    entry.UserNameLength = user;
    // The entry was zeroed and UserName is longer than 255, so the copied name stays
    // null-terminated.
    std::memcpy(entry.UserName, name, user);
    // The address text area holds 39 characters and the terminator.
    const size_t kept = address < kQelSessionAddressArea - 1 ? address : kQelSessionAddressArea - 1;
    entry.AddressTextLength = uint8_t(kept);
    // A 45-character address keeps its first 39 characters. The 40th byte is still zero from the
    // initialisation and ends the text.
    std::memcpy(entry.AddressText, text, kept);
    sessions[count++] = entry;
  }
  return count;
}

// An empty table is a success with a count of 0. On the failure paths *count is left as the caller
// had it, so the status must be tested first.
QelIpmiStatus getQelSessionInfo(QelIpmi* table, uint16_t* count, QelSessionInfo* sessions) {
  if (count == nullptr || sessions == nullptr) return QelOpReturn("getQelSessionInfo", QELIPMI_INVALID_PARAM);
  if (QelIpmiStatus status = Begin(table, "getQelSessionInfo", Ready::kCheck); status != QELIPMI_SUCCESS)
    return QelOpReturn("getQelSessionInfo", status);
  // The nothrow form turns a failed allocation into a status instead of an exception, and the
  // trailing parentheses zero the buffer.
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kQelSessionTableBytes]());
  if (!buffer) return QelOpReturn("getQelSessionInfo", QELIPMI_NO_MEMORY);
  uint16_t length = 0;
  QelIpmiStatus status = getQelExtCfgParam(table->pPrivateData, kTokenSessions, 0, uint16_t(kQelSessionTableBytes),
                                           &length, buffer.get());
  if (status != QELIPMI_SUCCESS) return QelOpReturn("getQelSessionInfo", status);
  *count = 0;
  if (length == 0) return QELIPMI_SUCCESS;
  // From here the received length bounds the work, not the buffer size, so the unused zero bytes
  // are not parsed as sessions.
  TraceHexDump(kTraceDebug, "Session table:\n", buffer.get(), length);
  *count = QelParseSessionTable(buffer.get(), length, sessions);
  return QELIPMI_SUCCESS;
}

// Closes by id, by name or by both, as the bits of kind say. *closeStatus receives the controller
// code of this call; after a null argument it is not written.
QelIpmiStatus setQelSessionClose(QelIpmi* table, uint16_t kind, const QelSessionClose* request,
                                 uint32_t* closeStatus) {
  if (request == nullptr || closeStatus == nullptr) return QelOpReturn("setQelSessionClose", QELIPMI_INVALID_PARAM);
  // Begin makes the same check, but the private data is already written before Begin runs.
  if (table == nullptr || table->pPrivateData == nullptr)
    return QelOpReturn("setQelSessionClose", QELIPMI_INVALID_PARAM);
  // A refusal of an earlier close must not show through this one.
  table->pPrivateData->lastExtCfgCode = 0;
  // The readiness check can fail too, so the code stored at that point is handed out as well.
  if (QelIpmiStatus status = Begin(table, "setQelSessionClose", Ready::kCheck); status != QELIPMI_SUCCESS) {
    *closeStatus = table->pPrivateData->lastExtCfgCode;
    return QelOpReturn("setQelSessionClose", status);
  }
  uint8_t bytes[kCloseRequest] = {};
  // The id and the name length byte are sent even without a name. For the name "admin" the length
  // byte is 5 and the request is 8 bytes long; closing by name alone leaves the id bytes 0.
  uint16_t length = 3;
  if (kind & kQelCloseById) qel::PutLe16(bytes, request->SessionId);
  if (kind & kQelCloseByName) {
    bytes[2] = request->UserNameLength;
    std::memcpy(bytes + 3, request->UserName, request->UserNameLength);
    length = uint16_t(3 + request->UserNameLength);
  }
  const QelIpmiStatus status =
      setQelExtCfgParam(table->pPrivateData, kExtCfgTokenSessionClose, 0, 1, 0x1, length, bytes);
  *closeStatus = table->pPrivateData->lastExtCfgCode;
  return QelOpReturn("setQelSessionClose", status);
}

// Leaves out the readiness check, so the status can be asked for while QelExtCheckReady would
// refuse other operations.
QelIpmiStatus getQelFwUpdateStatus(QelIpmi* table, QelFwUpdateStatus* status) {
  if (status == nullptr) return QelOpReturn("getQelFwUpdateStatus", QELIPMI_INVALID_PARAM);
  if (QelIpmiStatus s = Begin(table, "getQelFwUpdateStatus", Ready::kSkip); s != QELIPMI_SUCCESS)
    return QelOpReturn("getQelFwUpdateStatus", s);
  uint16_t length = 0;
  return QelOpReturn("getQelFwUpdateStatus", getQelExtCfgParam(table->pPrivateData, kTokenFwStatus, 0,
                                                          uint16_t(sizeof status->bytes), &length, status->bytes));
}

// Despite its name this writes: the single byte at request is sent to the token the status is read
// from, and nothing is stored back through the pointer.
QelIpmiStatus getQelFwUpdateRollback(QelIpmi* table, uint8_t* request) {
  if (request == nullptr) return QelOpReturn("getQelFwUpdateRollback", QELIPMI_INVALID_PARAM);
  if (QelIpmiStatus s = Begin(table, "getQelFwUpdateRollback", Ready::kSkip); s != QELIPMI_SUCCESS)
    return QelOpReturn("getQelFwUpdateRollback", s);
  const QelIpmiStatus status = setQelExtCfgParam(table->pPrivateData, kTokenFwStatus, 0, 1, 0x1, 1, request);
  if (status == QELIPMI_SUCCESS) QEL_TRACE_DEBUG("Firmware rolled back successfully !!\n");
  return QelOpReturn("getQelFwUpdateRollback", status);
}

QelIpmiStatus getQelPostResult(QelIpmi* table, uint8_t* result) {
  if (result == nullptr) return QelOpReturn("getQelPostResult", QELIPMI_INVALID_PARAM);
  if (QelIpmiStatus s = Begin(table, "getQelPostResult", Ready::kCheck); s != QELIPMI_SUCCESS)
    return QelOpReturn("getQelPostResult", s);
  // Clearing first means that bytes the answer does not fill read as 0 rather than as the caller's
  // old data.
  std::memset(result, 0, kQelPostResultSize);
  uint16_t length = 0;
  return QelOpReturn("getQelPostResult",
                getQelExtCfgParam(table->pPrivateData, kTokenPost, 0, uint16_t(kQelPostResultSize), &length, result));
}
