// IPMI user operations through the typed functions of the host library.
// Passwords never reach a trace: the lines of the password requests show the
// user id, the operation and the length only.
#include "access/users.h"

#include <cstring>

#include "access/identity.h"
#include "access/ipmi_ops.h"

namespace {

// Get User Access answer (data after the completion code).
constexpr size_t kAccessBytes = 4;
// Offsets into the Get User Access answer: the status byte carries the enable bits, the limits
// byte the privilege limit in bits 3:0 and the access flags in bits 6:4.
constexpr size_t kAccessStatusByte = 1;
constexpr size_t kAccessLimitsByte = 3;
constexpr uint8_t kStatusEnabled = 0x40;
constexpr uint8_t kStatusDisabled = 0x80;
constexpr uint8_t kLinkOrMessaging = 0x30;
constexpr uint8_t kMessaging = 0x10;
// These flags sit at the same bits in the answer's limits byte and in the first byte of the set
// request, so they can be carried over without shifting.
constexpr uint8_t kCallbackAndLink = 0x60;
// Tells the controller to take over the flags in bits 6:4 of the same byte; without it they are
// left as they are.
constexpr uint8_t kChangeFlags = 0x80;
constexpr uint8_t kPrivilegeBits = 0x0F;
// Set User Password operations.
constexpr uint8_t kOpSetPassword = 2;
constexpr uint8_t kOpTestPassword = 3;
// Set in the user byte, this marks a 20-byte password instead of a 16-byte one.
constexpr uint8_t kLongForm = 0x80;
// Set User Payload Access: bits 7:6 of the user byte, 01 disables.
constexpr uint8_t kPayloadDisable = 0x40;
constexpr uint8_t kSolPayload = 0x02;
constexpr size_t kSessionBytes = 3;
// The counts occupy six bits, so the results range from 0 to 63.
constexpr uint8_t kSessionCountBits = 0x3F;

// Copies the answer only on success; otherwise `out` keeps what the caller put in.
QelIpmiStatus GetAccess(const QelOpContext& c, uint8_t channel, uint8_t userId, uint8_t out[kAccessBytes]) {
  QuibAnswer answer;
  const QelIpmiStatus status = QuibTypedGet(
      c.quib, "ZQHIPMGetUserAccessInfo", kAccessBytes,
      [&](uint32_t* st) { return c.quib->ZQHIPMGetUserAccessInfo(0, channel, userId, st, kQuibTimeout); }, &answer);
  if (status == QELIPMI_SUCCESS) std::memcpy(out, answer.get(), kAccessBytes);
  return status;
}

QelIpmiStatus SetAccess(const QelOpContext& c, uint8_t byte1, uint8_t userId, uint8_t limits) {
  return QuibTypedSet("ZQHIPMSetUserAccessInfo",
                      [&] { return c.quib->ZQHIPMSetUserAccessInfo(0, byte1, userId, limits, kQuibTimeout); });
}

// Carries the enable, disable, set and test operations alike, so `field` may be null when `length`
// is 0. `lastStatus` is for callers that want the status of the library call as well as the
// returned result.
QelIpmiStatus SetUserPassword(const QelOpContext& c, uint8_t idByte, uint8_t operation, uint8_t length,
                              const uint8_t* field, uint32_t* lastStatus = nullptr) {
  QEL_TRACE_DEBUG("UserID: 0x%02X Operation: %u Length: %u\n", unsigned(idByte), unsigned(operation),
                  unsigned(length));
  return QuibTypedSet(
      "ZQHIPMSetUserPassword",
      [&] { return c.quib->ZQHIPMSetUserPassword(0, idByte, operation, length, field, kQuibTimeout); }, lastStatus);
}

// Entry, the channel from `channelOf` and the user's access on it.
QelIpmiStatus ReadAccess(const char* name, QelIpmi* table, bool argumentsOk, QelChannelOf channelOf, uint8_t userId,
                         QelOpContext* c, uint8_t* channel, uint8_t access[kAccessBytes]) {
  // Leaves the context and channel filled in for the caller, who can send a follow-up request
  // without entering again. The status has already passed through QelOpReturn, so callers hand a
  // failure on directly.
  QelIpmiStatus status = QelOpEnterChannel(name, table, argumentsOk, channelOf, c, channel);
  if (status == QELIPMI_SUCCESS) status = GetAccess(*c, *channel, userId, access);
  return QelOpReturn(name, status);
}

// The limit of one channel's user access.
QelIpmiStatus GetPrivilege(const char* name, QelIpmi* table, uint8_t userId, uint32_t* out, QelChannelOf channelOf) {
  QelOpContext c;
  uint8_t channel = 0;
  uint8_t access[kAccessBytes] = {};
  const QelIpmiStatus status = ReadAccess(name, table, out != nullptr, channelOf, userId, &c, &channel, access);
  // A limits byte of 0x34 gives limit 4; the flags in the upper bits are dropped.
  if (status == QELIPMI_SUCCESS) *out = access[kAccessLimitsByte] & kPrivilegeBits;
  return status;
}

// The enable verdict of one channel's answer.
uint32_t EnabledFrom(const uint8_t access[kAccessBytes]) {
  // The enabled bit wins if both bits are set. With neither set, the status byte says nothing and
  // the verdict comes from the flags: link authentication or IPMI messaging on this channel counts
  // as enabled.
  if (access[kAccessStatusByte] & kStatusEnabled) return 1;
  if (access[kAccessStatusByte] & kStatusDisabled) return 0;
  return (access[kAccessLimitsByte] & kLinkOrMessaging) != 0 ? 1 : 0;
}

// `byte` picks the count within the three-byte answer: 1 for the possible sessions, 2 for the
// active ones. It must stay below kSessionBytes.
QelIpmiStatus SessionCount(const char* name, QelIpmi* table, uint32_t* out, size_t byte) {
  QelOpContext c;
  if (!QelOpBegin(name, table, &c) || out == nullptr) return QelOpReturn(name, QELIPMI_INVALID_PARAM);
  QuibAnswer answer;
  const QelIpmiStatus status = QuibTypedGet(
      c.quib, "ZQHIPMGetSessionInfo", kSessionBytes,
      [&](uint32_t* st) { return c.quib->ZQHIPMGetSessionInfo(0, 0, nullptr, 0, st, kSessionBytes, kQuibTimeout); },
      &answer);
  if (status == QELIPMI_SUCCESS) *out = answer.get()[byte] & kSessionCountBits;
  return QelOpReturn(name, status);
}

// True for the privilege limits that let the user in on the channel
// (callback to OEM); 0 and 15 (no access) do not.
bool GrantsAccess(uint8_t limit) { return limit >= 1 && limit <= 5; }

// The IPMI messaging flag a new limit leaves: as held, unless the limit
// grants access where the held one did not (messaging on) or takes away
// the access the held one gave (messaging off).
bool MessagingAfter(uint8_t held, uint8_t limit) {
  const uint8_t heldLimit = uint8_t(held & kPrivilegeBits);
  const uint8_t newLimit = uint8_t(limit & kPrivilegeBits);
  // Going from limit 4 to 3 keeps the flag, even when it was off. From 15 to 4 the comparison
  // differs and the result is on; from 4 to 15 it is off.
  if (GrantsAccess(newLimit) == GrantsAccess(heldLimit)) return (held & kMessaging) != 0;
  return GrantsAccess(newLimit);
}

// Rewrites the user's LAN channel access from the access read: the callback
// and link-authentication flags stay as read, IPMI messaging and the limit
// are what `change` makes of the byte read (limits and flags, bits 6:0).
template <typename Change>
QelIpmiStatus WriteLanAccess(const char* name, QelIpmi* table, uint8_t userId, Change change) {
  QelOpContext c;
  uint8_t channel = 0;
  uint8_t access[kAccessBytes] = {};
  const QelIpmiStatus status = ReadAccess(name, table, true, getLanChanNumb, userId, &c, &channel, access);
  if (status != QELIPMI_SUCCESS) return status;
  const uint8_t held = access[kAccessLimitsByte];
  bool messaging = false;
  uint8_t limit = 0;
  change(held, &messaging, &limit);
  // With 0x34 held on channel 1, turning messaging off sends 0x80 | 0x20 | 0x01 = 0xA1: link
  // authentication survives, messaging is cleared, and the limit travels separately.
  const uint8_t byte1 =
      uint8_t(kChangeFlags | (held & kCallbackAndLink) | (messaging ? kMessaging : 0) | (channel & 0x0F));
  return QelOpReturn(name, SetAccess(c, byte1, userId, limit));
}

// A zeroed field holding the first bytes of `text`, up to its NUL.
template <size_t N>
void FillField(uint8_t (&field)[N], const char* text) {
  std::memset(field, 0, N);
  // Text longer than the field is cut, and text that fills it leaves no terminator, so the field
  // must be used with its length.
  for (size_t i = 0; i < N && text[i] != '\0'; ++i) field[i] = uint8_t(text[i]);
}

}  // namespace

QelIpmiStatus getMaxActiveSessions(QelIpmi* table, uint32_t* out) {
  return SessionCount("getMaxActiveSessions", table, out, 1);
}
QelIpmiStatus getNumbActiveSessions(QelIpmi* table, uint32_t* out) {
  return SessionCount("getNumbActiveSessions", table, out, 2);
}

QelIpmiStatus getUserIpmiLanState(QelIpmi* table, uint8_t userId, uint32_t* out) {
  constexpr const char* kName = "getUserIpmiLanState";
  QelOpContext c;
  uint8_t channel = 0;
  uint8_t access[kAccessBytes] = {};
  const QelIpmiStatus status = ReadAccess(kName, table, out != nullptr, getLanChanNumb, userId, &c, &channel, access);
  if (status == QELIPMI_SUCCESS) *out = (access[kAccessLimitsByte] & kMessaging) != 0 ? 1 : 0;
  return status;
}

QelIpmiStatus setUserIpmiLanState(QelIpmi* table, uint8_t userId, uint32_t state) {
  // Only a state of 1 turns messaging on; other values turn it off. The held limit is sent back
  // because the request always carries one.
  return WriteLanAccess("setUserIpmiLanState", table, userId, [&](uint8_t held, bool* messaging, uint8_t* limit) {
    *messaging = state == 1;
    *limit = uint8_t(held & kPrivilegeBits);
  });
}

// The new limit on the LAN channel; IPMI messaging as MessagingAfter has it,
// so a limit written back as the controller holds it changes nothing.
QelIpmiStatus setUserIpmiLanPriv(QelIpmi* table, uint8_t userId, uint32_t privilege) {
  // The limit is set first, since the messaging decision is made from it.
  return WriteLanAccess("setUserIpmiLanPriv", table, userId, [&](uint8_t held, bool* messaging, uint8_t* limit) {
    *limit = uint8_t(privilege);
    *messaging = MessagingAfter(held, *limit);
  });
}

QelIpmiStatus getUserIpmiLanPriv(QelIpmi* table, uint8_t userId, uint32_t* out) {
  return GetPrivilege("getUserIpmiLanPriv", table, userId, out, getLanChanNumb);
}

QelIpmiStatus setUserIpmiSerialPriv(QelIpmi* table, uint8_t userId, uint32_t privilege) {
  constexpr const char* kName = "setUserIpmiSerialPriv";
  QelOpContext c;
  uint8_t channel = 0;
  const QelIpmiStatus status = QelOpEnterChannel(kName, table, true, getSerialChanNumb, &c, &channel);
  if (status != QELIPMI_SUCCESS) return QelOpReturn(kName, status);
  // Sends the channel without kChangeFlags, so the serial channel's access flags stay as they are
  // and no prior read is needed, unlike on the LAN channel.
  return QelOpReturn(kName, SetAccess(c, uint8_t(channel & 0x0F), userId, uint8_t(privilege)));
}

QelIpmiStatus getUserIpmiSerialPriv(QelIpmi* table, uint8_t userId, uint32_t* out) {
  return GetPrivilege("getUserIpmiSerialPriv", table, userId, out, getSerialChanNumb);
}

QelIpmiStatus setUsername(QelIpmi* table, uint8_t userId, const char* name) {
  constexpr const char* kName = "setUsername";
  QelOpContext c;
  if (!QelOpBegin(kName, table, &c) || name == nullptr) return QelOpReturn(kName, QELIPMI_INVALID_PARAM);
  uint8_t field[kQelUserNameBytes];
  FillField(field, name);
  // The precision bounds the trace to what fits the field, as a longer name is cut to 16 bytes.
  QEL_TRACE_DEBUG("UserName: %.16s\n", name);
  TraceHexDump(kTraceDebug, "UserName field:\n", field, sizeof field);
  return QelOpReturn(kName, QuibTypedSet("ZQHIPMSetUserName",
                                         [&] { return c.quib->ZQHIPMSetUserName(0, userId, field, kQuibTimeout); }));
}

QelIpmiStatus getUsername(QelIpmi* table, uint8_t userId, uint8_t name[kQelUserNameBytes]) {
  constexpr const char* kName = "getUsername";
  QelOpContext c;
  if (!QelOpBegin(kName, table, &c) || name == nullptr) return QelOpReturn(kName, QELIPMI_INVALID_PARAM);
  // Cleared before the request, so the caller sees an empty name if the read fails.
  std::memset(name, 0, kQelUserNameBytes);
  QuibAnswer answer;
  const QelIpmiStatus status = QuibTypedGet(
      c.quib, "ZQHIPMGetUserName", kQelUserNameBytes,
      [&](uint32_t* st) { return c.quib->ZQHIPMGetUserName(0, userId, st, kQuibTimeout); }, &answer);
  if (status == QELIPMI_SUCCESS) {
    // Stops at the first zero byte, so bytes the controller may hold behind the terminator do not
    // reach the caller.
    for (size_t i = 0; i < kQelUserNameBytes && answer.get()[i] != 0; ++i) name[i] = answer.get()[i];
  }
  return QelOpReturn(kName, status);
}

QelIpmiStatus setPassword(QelIpmi* table, uint8_t userId, const char* password) {
  constexpr const char* kName = "setPassword";
  QelOpContext c;
  if (!QelOpBegin(kName, table, &c) || password == nullptr) return QelOpReturn(kName, QELIPMI_INVALID_PARAM);
  uint8_t field[kQelPasswordBytes];
  FillField(field, password);
  // The length decides the form: 16 characters still go as 16 bytes, 17 go as 20 with bit 7 set,
  // so user 3 is sent as 0x83. Characters past the twentieth are dropped by FillField.
  const bool longForm = std::strlen(password) > kQelPasswordShortBytes;
  const QelIpmiStatus status =
      longForm ? SetUserPassword(c, uint8_t(userId | kLongForm), kOpSetPassword, kQelPasswordBytes, field)
               : SetUserPassword(c, userId, kOpSetPassword, kQelPasswordShortBytes, field);
  std::memset(field, 0, sizeof field);
  return QelOpReturn(kName, status);
}

// The password is tested in the form it would be stored in (16 bytes for up
// to 16 characters, else 20); a short password is tried in the long form too.
QelIpmiStatus validateUser(QelIpmi* table, uint8_t userId, const char* name, const char* password) {
  constexpr const char* kName = "validateUser";
  QelOpContext c;
  if (!QelOpBegin(kName, table, &c) || name == nullptr || password == nullptr)
    return QelOpReturn(kName, QELIPMI_INVALID_PARAM);
  {
    QuibAnswer answer;
    const QelIpmiStatus status = QuibTypedGet(
        c.quib, "ZQHIPMGetUserName", kQelUserNameBytes,
        [&](uint32_t* st) { return c.quib->ZQHIPMGetUserName(0, userId, st, kQuibTimeout); }, &answer);
    // A name that cannot be read gives QELIPMI_COMMAND_FAILED, which keeps it apart from a name
    // that does not match.
    if (status != QELIPMI_SUCCESS) return QelOpReturn(kName, QELIPMI_COMMAND_FAILED);
    // Compares at most 16 bytes, because a full-length name comes without a terminator. A given
    // name is thus judged by its first 16 characters, the same ones setUsername stores. On a
    // mismatch no password is sent.
    if (std::strncmp(reinterpret_cast<const char*>(answer.get()), name, kQelUserNameBytes) != 0)
      return QelOpReturn(kName, QELIPMI_FUNCTION_FAILED);
  }
  uint8_t field[kQelPasswordBytes];
  FillField(field, password);
  uint32_t last = 0;
  // Starts as failed so that a password over 16 characters skips the short test and still enters
  // the long one below.
  QelIpmiStatus status = QELIPMI_FUNCTION_FAILED;
  if (std::strlen(password) <= kQelPasswordShortBytes) {
    status = SetUserPassword(c, userId, kOpTestPassword, kQelPasswordShortBytes, field, &last);
    QEL_TRACE_DEBUG("ZQHIPMSetUserPassword to Test Password Return Status: 0x%02X\n", last);
  }
  // A short password gets here after any failure of the first test. The field is already
  // zero-padded to 20 bytes, so the same contents serve for both forms.
  if (status != QELIPMI_SUCCESS) {
    status = SetUserPassword(c, uint8_t(userId | kLongForm), kOpTestPassword, kQelPasswordBytes, field, &last);
    QEL_TRACE_DEBUG("ZQHIPMSetUserPassword to Test Password Return Status: 0x%02X\n", last);
  }
  std::memset(field, 0, sizeof field);
  // Every failure of the password test is reported as QELIPMI_FUNCTION_FAILED; the status of the
  // library call appears only in the trace.
  return QelOpReturn(kName, status == QELIPMI_SUCCESS ? QELIPMI_SUCCESS : QELIPMI_FUNCTION_FAILED);
}

QelIpmiStatus setUserState(QelIpmi* table, uint8_t userId, uint32_t operation) {
  constexpr const char* kName = "setUserState";
  QelOpContext c;
  if (!QelOpBegin(kName, table, &c)) return QelOpReturn(kName, QELIPMI_INVALID_PARAM);
  // `operation` goes out unchanged as the operation byte of the password request, where 2 and 3
  // mean set and test password; callers must therefore pass 0 or 1. No password accompanies it.
  return QelOpReturn(kName, SetUserPassword(c, userId, uint8_t(operation), 0, nullptr));
}

// A user counts as enabled if either the LAN or the serial channel says so. LAN is asked first,
// and the serial channel only when LAN gives 0, even if LAN reported the user as explicitly
// disabled.
QelIpmiStatus getUserState(QelIpmi* table, uint8_t userId, uint32_t* out) {
  constexpr const char* kName = "getUserState";
  QelOpContext c;
  uint8_t channel = 0;
  uint8_t access[kAccessBytes] = {};
  QelIpmiStatus status = ReadAccess(kName, table, out != nullptr, getLanChanNumb, userId, &c, &channel, access);
  if (status != QELIPMI_SUCCESS) return status;
  *out = EnabledFrom(access);
  if (*out == 1) return QELIPMI_SUCCESS;
  // Reuses the context from the LAN read, overwriting channel and access. If the serial lookup or
  // read fails, the call fails although `*out` already holds the LAN verdict of 0.
  if ((status = getSerialChanNumb(c.data, &channel)) != QELIPMI_SUCCESS) return QelOpReturn(kName, status);
  if ((status = GetAccess(c, channel, userId, access)) != QELIPMI_SUCCESS) return QelOpReturn(kName, status);
  *out = EnabledFrom(access);
  return QELIPMI_SUCCESS;
}

QelIpmiStatus getUserIpmiSolState(QelIpmi* table, uint8_t userId, uint32_t* out) {
  constexpr const char* kName = "getUserIpmiSolState";
  QelOpContext c;
  uint8_t channel = 0;
  QelIpmiStatus status = QelOpEnterChannel(kName, table, out != nullptr, getLanChanNumb, &c, &channel);
  if (status != QELIPMI_SUCCESS) return QelOpReturn(kName, status);
  QuibAnswer answer;
  status = QuibTypedGet(
      c.quib, "ZQHIPMGetUserPayloadAccessData", 4,
      [&](uint32_t* st) { return c.quib->ZQHIPMGetUserPayloadAccessData(channel, userId, st, kQuibTimeout); },
      &answer);
  // The first answer byte holds one bit per payload type; only the serial-over-LAN bit is looked
  // at.
  if (status == QELIPMI_SUCCESS) *out = (answer.get()[0] & kSolPayload) != 0 ? 1 : 0;
  return QelOpReturn(kName, status);
}

QelIpmiStatus setUserIpmiSolState(QelIpmi* table, uint8_t userId, uint32_t state) {
  constexpr const char* kName = "setUserIpmiSolState";
  QelOpContext c;
  uint8_t channel = 0;
  const QelIpmiStatus status = QelOpEnterChannel(kName, table, true, getLanChanNumb, &c, &channel);
  if (status != QELIPMI_SUCCESS) return QelOpReturn(kName, status);
  // The payload bytes name which payload the request is about and are the same for enabling and
  // disabling; the direction lies in the user byte.
  const uint8_t payload[4] = {kSolPayload, 0, 0, 0};
  // User 3 is sent as 0x43 to disable and 0x03 to enable. Any nonzero state enables, whereas
  // setUserIpmiLanState accepts only 1 as on.
  const uint8_t byte = uint8_t(userId | (state == 0 ? kPayloadDisable : 0));
  TraceHexDump(kTraceDebug, "IPMIUserPayloadData:\n", payload, sizeof payload);
  return QelOpReturn(kName, QuibTypedSet("ZQHIPMSetUserPayloadAccessData", [&] {
                       return c.quib->ZQHIPMSetUserPayloadAccessData(channel, byte, payload, kQuibTimeout);
                     }));
}
