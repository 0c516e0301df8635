// LAN channel access, LAN configuration parameters and the channel key,
// through the host library's typed calls with their time-out retries.
#include "access/lan.h"

#include <cstring>

#include "access/identity.h"
#include "access/ipmi_ops.h"
#include "common/byteorder.h"

namespace {

// The top two bits of a request's access byte select a store: 0x40 the non-volatile one, 0x80 the
// active one. Reads go to the non-volatile store, so the getters report the stored settings, which
// can differ from the active ones.
constexpr uint8_t kReadNonVolatile = 0x40;
constexpr uint8_t kStoreNonVolatile = 0x40;
constexpr uint8_t kStoreVolatile = 0x80;
constexpr uint8_t kAccessFlags = 0x38;  // alerting, per-message and user-level authentication
constexpr uint8_t kAccessAlways = 2;
// Together with kAccessFlags (0x38) and the two store bits (0xC0) this covers the whole access
// byte.
constexpr uint8_t kAccessModeBits = 0x07;
constexpr uint8_t kPrivBits = 0x0F;
constexpr uint8_t kKeyRead = 0;
constexpr uint8_t kKeySet = 1;

}  // namespace

// Does not test `data` or its function table; QelLanReadAccess calls it after QelOpEnterLan has
// succeeded. `out` is filled on success alone.
QelIpmiStatus GetLanChanAccess(QelIpmiPrivateData* data, uint8_t channel, ChannelAccess* out) {
  const QuibFunctionTable* quib = data->quib;
  QuibAnswer answer;
  const QelIpmiStatus status = QuibTypedGet(
      quib, "ZQHIPMGetChannelAccessInfo", 2,
      [&](uint32_t* st) { return quib->ZQHIPMGetChannelAccessInfo(0, channel, kReadNonVolatile, st, kQuibTimeout); },
      &answer);
  if (status != QELIPMI_SUCCESS) return status;
  out->access = answer.get()[0];
  out->privilege = answer.get()[1];
  return QELIPMI_SUCCESS;
}

QelIpmiStatus SetLanChanAccess(QelIpmiPrivateData* data, uint8_t channel, uint8_t access, uint8_t privilege) {
  const QuibFunctionTable* quib = data->quib;
  // Filled by QuibTypedSet for the trace line; the caller gets `status`.
  uint32_t last = 0;
  const QelIpmiStatus status = QuibTypedSet(
      "ZQHIPMSetChannelAccessInfo",
      [&] { return quib->ZQHIPMSetChannelAccessInfo(0, channel, access, privilege, kQuibTimeout); }, &last);
  if (status != QELIPMI_SUCCESS) QEL_TRACE_ERROR("ZQHIPMSetChannelAccessInfo Return Status: 0x%02X\n", last);
  return status;
}

namespace {

// Writes the access and privilege bytes to the non-volatile store, then to
// the active one; the store bits of both bytes are chosen here.
QelIpmiStatus SetBothStores(QelIpmiPrivateData* data, uint8_t channel, uint8_t access, bool accessSelected,
                            uint8_t privilege, bool privilegeSelected) {
  // A byte that is not selected goes out with its store bits as given. Callers must pass it with
  // those bits clear, which tells the controller to leave that setting alone.
  const auto store = [](uint8_t value, bool selected, uint8_t which) { return selected ? uint8_t(value | which) : value; };
  // An access byte of 0x2A is sent as 0x6A here and as 0xAA in the second write. If this write
  // fails, the active settings are not touched; if the second fails, the stored ones have already
  // changed.
  QelIpmiStatus status = SetLanChanAccess(data, channel, store(access, accessSelected, kStoreNonVolatile),
                                   store(privilege, privilegeSelected, kStoreNonVolatile));
  if (status != QELIPMI_SUCCESS) return status;
  return SetLanChanAccess(data, channel, store(access, accessSelected, kStoreVolatile),
                   store(privilege, privilegeSelected, kStoreVolatile));
}

// Read-modify-write of the channel's access byte; the privilege byte is
// left as it is.
template <typename Change>
QelIpmiStatus ChangeAccessByte(const char* name, QelIpmi* table, Change change) {
  QelOpContext c;
  uint8_t channel = 0;
  ChannelAccess old{};
  const QelIpmiStatus status = QelLanReadAccess(name, table, true, &c, &channel, &old);
  // QelLanReadAccess has already passed this status through QelOpReturn, so it is returned plainly
  // to avoid reporting it twice.
  if (status != QELIPMI_SUCCESS) return status;
  // The mask clears the store bits of the privilege byte, as SetBothStores requires for a byte
  // that is not selected.
  return QelOpReturn(name, SetBothStores(c.data, channel, change(old.access), true, uint8_t(old.privilege & kPrivBits),
                                         false));
}

// The channel's access settings for a getter with an output word.
QelIpmiStatus ReadAccess(const char* name, QelIpmi* table, const uint32_t* out, ChannelAccess* now) {
  QelOpContext c;
  uint8_t channel = 0;
  return QelLanReadAccess(name, table, out != nullptr, &c, &channel, now);
}

// Reads and writes of one parameter for the slot `name`.
QelIpmiStatus ReadParam(const char* name, QelIpmi* table, uint8_t parameter, uint8_t length, uint8_t* out) {
  QelOpContext c;
  // No channel is looked up here, unlike in the access functions, because getLanCfgParam and
  // setLanCfgParam find it themselves. A null `out` is turned down at this point, so wrappers can
  // pass their caller's pointer straight on.
  if (QelOpEnter(name, table, out != nullptr, &c, QelOpTrace::kBanner) != QELIPMI_SUCCESS)
    return QelOpReturn(name, QELIPMI_INVALID_PARAM);
  return QelOpReturn(name, getLanCfgParam(c.data, parameter, 0, 0, length, out));
}

QelIpmiStatus WriteParam(const char* name, QelIpmi* table, uint8_t parameter, uint8_t length, const uint8_t* bytes) {
  QelOpContext c;
  if (QelOpEnter(name, table, bytes != nullptr, &c, QelOpTrace::kBanner) != QELIPMI_SUCCESS)
    return QelOpReturn(name, QELIPMI_INVALID_PARAM);
  return QelOpReturn(name, setLanCfgParam(c.data, parameter, length, bytes));
}

// Parameter 20: changes the VLAN word in place.
template <typename Change>
QelIpmiStatus ChangeVlanWord(const char* name, QelIpmi* table, Change change) {
  // VLAN state and VLAN id share this one word, so each setter must read it first and keep the
  // other's bits. `change` gets the word in host order and returns the new one. Nothing locks the
  // word between the read and the write.
  QelOpContext c;
  if (!QelOpBegin(name, table, &c, QelOpTrace::kBanner)) return QelOpReturn(name, QELIPMI_INVALID_PARAM);
  uint8_t word[2] = {};
  QelIpmiStatus status = getLanCfgParam(c.data, kLanParamVlanId, 0, 0, 2, word);
  if (status != QELIPMI_SUCCESS) return QelOpReturn(name, status);
  // The parameter is stored low byte first: bytes 64 00 are the word 0x0064, id 100.
  qel::PutLe16(word, change(qel::GetLe16(word)));
  return QelOpReturn(name, setLanCfgParam(c.data, kLanParamVlanId, 2, word));
}

QelIpmiStatus ReadVlanWord(const char* name, QelIpmi* table, uint16_t* word) {
  uint8_t bytes[2] = {};
  // A null `word` is passed on as a null buffer, so that ReadParam refuses it under the slot's own
  // name. Success therefore implies that `word` can be written.
  const QelIpmiStatus status = ReadParam(name, table, kLanParamVlanId, 2, word == nullptr ? nullptr : bytes);
  if (status == QELIPMI_SUCCESS) *word = qel::GetLe16(bytes);
  return status;
}

}  // namespace

QelIpmiStatus getLanCfgParam(QelIpmiPrivateData* data, uint8_t parameter, uint8_t set, uint8_t block, uint8_t length,
                             uint8_t* out, bool secret) {
  // The request asks for length + 1 bytes in a uint8_t, which would wrap to 0 for a length of
  // 0xFF.
  if (data == nullptr || data->quib == nullptr || out == nullptr || length == 0xFF) return QELIPMI_INVALID_PARAM;
  uint8_t channel = 0;
  QelIpmiStatus status = getLanChanNumb(data, &channel);
  if (status != QELIPMI_SUCCESS) return status;
  const QuibFunctionTable* quib = data->quib;
  QuibAnswer answer;
  // For a secret parameter the length given to QuibTypedGet is 0, as in getChanSecurityKey, so
  // that the answer is not dumped. The library call itself still asks for the full length.
  status = QuibTypedGet(
      quib, "ZQHIPMGetLANConfigurationParameter", secret ? 0 : size_t(length) + 1,
      [&](uint32_t* st) {
        return quib->ZQHIPMGetLANConfigurationParameter(0, channel, parameter, set, block, st, uint8_t(length + 1),
                                                        kQuibTimeout);
      },
      &answer);
  if (status != QELIPMI_SUCCESS) return status;
  // Byte 0 is the parameter revision; an IP address read with length 4 is taken from bytes 1 to 4
  // of a 5-byte answer.
  std::memcpy(out, answer.get() + 1, length);
  return QELIPMI_SUCCESS;
}

QelIpmiStatus setLanCfgParam(QelIpmiPrivateData* data, uint8_t parameter, uint8_t length, const uint8_t* bytes) {
  if (data == nullptr || data->quib == nullptr || bytes == nullptr) return QELIPMI_INVALID_PARAM;
  uint8_t channel = 0;
  const QelIpmiStatus status = getLanChanNumb(data, &channel);
  if (status != QELIPMI_SUCCESS) return status;
  const QuibFunctionTable* quib = data->quib;
  return QuibTypedSet("ZQHIPMSetLANConfigurationParameter", [&] {
    return quib->ZQHIPMSetLANConfigurationParameter(0, channel, parameter, bytes, length, kQuibTimeout);
  });
}

QelIpmiStatus QelLanReadAccess(const char* name, QelIpmi* table, bool argumentsOk, QelOpContext* context,
                               uint8_t* channel, ChannelAccess* now) {
  // Common entry of the access getters and setters: checks the arguments, finds the LAN channel
  // and reads its current settings. The result goes through QelOpReturn on success too, so callers
  // need not report this step again.
  QelIpmiStatus status = QelOpEnterLan(name, table, argumentsOk, context, channel);
  if (status == QELIPMI_SUCCESS) status = GetLanChanAccess(context->data, *channel, now);
  return QelOpReturn(name, status);
}

QelIpmiStatus setLanChanState(QelIpmi* table, uint32_t enable) {
  // Keeps the three flag bits and replaces the mode. An old byte of 0x2A becomes 0x28 when
  // disabled and 0x2A again when enabled; any non-zero `enable` counts as on.
  return ChangeAccessByte("setLanChanState", table, [&](uint8_t access) {
    return uint8_t((access & kAccessFlags) | (enable != 0 ? kAccessAlways : 0));
  });
}

QelIpmiStatus getLanChanState(QelIpmi* table, uint32_t* enabled) {
  ChannelAccess now{};
  const QelIpmiStatus status = ReadAccess("getLanChanState", table, enabled, &now);
  // Each non-zero access mode counts as enabled, not just the mode 2 that setLanChanState writes.
  if (status == QELIPMI_SUCCESS) *enabled = (now.access & kAccessModeBits) != 0 ? 1 : 0;
  return status;
}

QelIpmiStatus setLanChanPrivLimit(QelIpmi* table, uint32_t limit) {
  constexpr const char* kName = "setLanChanPrivLimit";
  QelOpContext c;
  uint8_t channel = 0;
  ChannelAccess old{};
  // A limit beyond 4 bits would reach the store-select bits.
  const QelIpmiStatus status =
      QelLanReadAccess(kName, table, limit != 0 && limit <= kLanPrivLimitMax, &c, &channel, &old);
  if (status != QELIPMI_SUCCESS) return status;
  // The roles are swapped compared with ChangeAccessByte: the privilege byte is selected for
  // writing, and the access byte goes along unselected with its store bits masked off by 0x3F. A
  // limit of 4 is sent as 0x44 and then as 0x84.
  return QelOpReturn(kName, SetBothStores(c.data, channel, uint8_t(old.access & 0x3F), false, uint8_t(limit), true));
}

QelIpmiStatus getLanChanPrivLimit(QelIpmi* table, uint32_t* limit) {
  ChannelAccess now{};
  const QelIpmiStatus status = ReadAccess("getLanChanPrivLimit", table, limit, &now);
  if (status == QELIPMI_SUCCESS) *limit = now.privilege & kPrivBits;
  return status;
}

// The NIC address, gateway and mask functions pass raw bytes through in the order given. The
// buffer must hold the length named in the call: 4 bytes for IPv4 values, 6 for the MAC address.
QelIpmiStatus setNicGateway(QelIpmi* table, const uint8_t* address) {
  return WriteParam("setNicGateway", table, kLanParamGateway, 4, address);
}
QelIpmiStatus getNicGateway(QelIpmi* table, uint8_t* address) {
  return ReadParam("getNicGateway", table, kLanParamGateway, 4, address);
}
QelIpmiStatus setNicIpAddr(QelIpmi* table, const uint8_t* address) {
  return WriteParam("setNicIpAddr", table, kLanParamIpAddress, 4, address);
}
QelIpmiStatus getNicIpAddr(QelIpmi* table, uint8_t* address) {
  return ReadParam("getNicIpAddr", table, kLanParamIpAddress, 4, address);
}
QelIpmiStatus getNicMacAddr(QelIpmi* table, uint8_t* mac) {
  return ReadParam("getNicMacAddr", table, kLanParamMacAddress, 6, mac);
}
QelIpmiStatus setNicSubnetMask(QelIpmi* table, const uint8_t* mask) {
  return WriteParam("setNicSubnetMask", table, kLanParamSubnetMask, 4, mask);
}
QelIpmiStatus getNicSubnetMask(QelIpmi* table, uint8_t* mask) {
  return ReadParam("getNicSubnetMask", table, kLanParamSubnetMask, 4, mask);
}

QelIpmiStatus setNicUseDhcpState(QelIpmi* table, uint32_t useDhcp) {
  // Exactly 1 selects DHCP; another non-zero value selects the static source, unlike in
  // setLanChanState.
  const uint8_t source = useDhcp == 1 ? kLanSourceDhcp : kLanSourceStatic;
  return WriteParam("setNicUseDhcpState", table, kLanParamIpSource, 1, &source);
}

QelIpmiStatus getNicUseDhcpState(QelIpmi* table, uint32_t* useDhcp) {
  constexpr const char* kName = "getNicUseDhcpState";
  // Tested up front because the normal read below goes into a local byte, so ReadParam would not
  // notice a null `useDhcp`.
  if (useDhcp == nullptr) return ReadParam(kName, table, kLanParamIpSource, 1, nullptr);
  uint8_t source = 0;
  const QelIpmiStatus status = ReadParam(kName, table, kLanParamIpSource, 1, &source);
  if (status != QELIPMI_SUCCESS) return status;
  // The address source sits in the low four bits. A source that is neither static nor DHCP gives
  // QELIPMI_UNKNOWN_VALUE and leaves `*useDhcp` unchanged.
  switch (source & 0x0F) {
    case kLanSourceStatic: *useDhcp = 0; return QELIPMI_SUCCESS;
    case kLanSourceDhcp: *useDhcp = 1; return QELIPMI_SUCCESS;
    default: return QelOpReturn(kName, QELIPMI_UNKNOWN_VALUE);
  }
}

QelIpmiStatus setNicVlanState(QelIpmi* table, uint32_t enable) {
  return ChangeVlanWord("setNicVlanState", table, [&](uint16_t word) {
    // Changes the enable bit alone, so the VLAN id survives switching the VLAN off and on again.
    // Values other than 1 disable it.
    return uint16_t(enable == 1 ? (word | kLanVlanEnable) : (word & ~kLanVlanEnable));
  });
}

QelIpmiStatus getNicVlanState(QelIpmi* table, uint32_t* enabled) {
  uint16_t word = 0;
  // The null test has to be made on the caller's pointer, since the address of the local word is
  // never null.
  const QelIpmiStatus status = ReadVlanWord("getNicVlanState", table, enabled == nullptr ? nullptr : &word);
  if (status == QELIPMI_SUCCESS) *enabled = (word & kLanVlanEnable) != 0 ? 1 : 0;
  return status;
}

QelIpmiStatus setNicVlanID(QelIpmi* table, uint16_t id) {
  // An id beyond 12 bits would reach the enable bit.
  if (id > kLanVlanIdMask) {
    return QelOpRefuse("setNicVlanID", QelOpTrace::kBanner);
  }
  // Replaces the id bits alone; a VLAN that was off stays off until setNicVlanState enables it.
  return ChangeVlanWord("setNicVlanID", table, [&](uint16_t word) { return uint16_t((word & ~kLanVlanIdMask) | id); });
}

QelIpmiStatus getNicVlanID(QelIpmi* table, uint16_t* id) {
  uint16_t word = 0;
  const QelIpmiStatus status = ReadVlanWord("getNicVlanID", table, id == nullptr ? nullptr : &word);
  if (status == QELIPMI_SUCCESS) *id = uint16_t(word & kLanVlanIdMask);
  return status;
}

QelIpmiStatus setNicVlanPriority(QelIpmi* table, uint8_t priority) {
  // Checked before the table is used, so an excessive priority is refused without any exchange
  // with the controller.
  if (priority > kLanVlanPriorityMax) {
    return QelOpRefuse("setNicVlanPriority", QelOpTrace::kBanner);
  }
  // Priority is a parameter of its own, so it is written directly, without the read that the VLAN
  // word needs.
  return WriteParam("setNicVlanPriority", table, kLanParamVlanPriority, 1, &priority);
}

QelIpmiStatus getNicVlanPriority(QelIpmi* table, uint8_t* priority) {
  return ReadParam("getNicVlanPriority", table, kLanParamVlanPriority, 1, priority);
}

// `key` must point to kLanKeyBytes readable bytes; no length is passed in to check it against.
QelIpmiStatus setChanSecurityKey(QelIpmi* table, uint8_t keyId, const uint8_t* key) {
  constexpr const char* kName = "setChanSecurityKey";
  QelOpContext c;
  uint8_t channel = 0;
  QelIpmiStatus status = QelOpEnterLan(kName, table, key != nullptr, &c, &channel);
  if (status != QELIPMI_SUCCESS) return QelOpReturn(kName, status);
  const QuibFunctionTable* quib = c.quib;
  QuibAnswer answer;  // the lock status, released unread
  // A set operation goes through QuibTypedGet here because this library call returns an answer
  // buffer, which QuibAnswer has to own and release.
  status = QuibTypedGet(
      quib, "ZQHIPMSetChannelSecurityKeys", 0,
      [&](uint32_t* st) {
        return quib->ZQHIPMSetChannelSecurityKeys(channel, kKeySet, keyId, key, uint8_t(kLanKeyBytes), st,
                                                  kQuibTimeout);
      },
      &answer);
  return QelOpReturn(kName, status);
}

QelIpmiStatus getChanSecurityKey(QelIpmi* table, uint8_t keyId, uint8_t* key) {
  constexpr const char* kName = "getChanSecurityKey";
  QelOpContext c;
  uint8_t channel = 0;
  QelIpmiStatus status = QelOpEnterLan(kName, table, key != nullptr, &c, &channel);
  if (status != QELIPMI_SUCCESS) return QelOpReturn(kName, status);
  const QuibFunctionTable* quib = c.quib;
  QuibAnswer answer;
  // The answer is not dumped: it is the key.
  status = QuibTypedGet(
      quib, "ZQHIPMSetChannelSecurityKeys", 0,
      [&](uint32_t* st) {
        // The same library call serves for reading: kKeyRead with a null key, and one byte more
        // than the key to make room for the byte that precedes it in the answer.
        return quib->ZQHIPMSetChannelSecurityKeys(channel, kKeyRead, keyId, nullptr, uint8_t(kLanKeyBytes + 1), st,
                                                  kQuibTimeout);
      },
      &answer);
  if (status != QELIPMI_SUCCESS) return QelOpReturn(kName, status);
  // `key` receives exactly kLanKeyBytes raw bytes without a terminator, and is left untouched when
  // the call fails.
  std::memcpy(key, answer.get() + 1, kLanKeyBytes);
  return QELIPMI_SUCCESS;
}

