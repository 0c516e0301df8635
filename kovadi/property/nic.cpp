// NIC properties: on/off and IPv4 state, addressing, DHCP, VLAN, TCP/IP
// tuning, link settings, the MAC address and the LOM wiring.
#include <cstdio>
#include <cstring>

#include "access/identity.h"
#include "property/netprop.h"
#include "property/network.h"
#include "property/record_props.h"

#include "access/oemhost.h"

// Exposes the controller's network settings as text properties. A getter checks the buffer, reads
// through a slot of g_pQelIpmi and formats the answer; a setter parses and checks its text first,
// so refused text causes no write. Link and tuning fields live in two group records, where an
// offset finds the field and a mask bit names it in a write, while addresses, DHCP and VLAN each
// have their own slot. The property table at the end joins names to these functions and to the
// teaming and LOM ones.
const char szNicIpAddress[32] = "192.168.100.100";
const char szNicSubnetMask[32] = "255.255.255.0";
const char szNicGatewayAddress[32] = "192.168.0.100";
const char szNicMacAddress[32] = "00:00:00:00:00:00";

namespace {

using recprop::Num;
using namespace qelnet;

constexpr auto kLinkGet = &QelIpmi::getQelNicLinkSetGroup;
constexpr auto kLinkSet = &QelIpmi::setQelNicLinkSetGroup;
constexpr auto kTuneGet = &QelIpmi::getQelLanTuneGroup;
constexpr auto kTuneSet = &QelIpmi::setQelLanTuneGroup;
// One digit and the terminator.
constexpr uint16_t kFlagMinimum = 2;
// Ten digits of the largest 32-bit value, 4294967295, and the terminator.
constexpr uint16_t kTuneMinimum = 11;
// Both ends are allowed: 576 and 1500 pass, 575 and 1501 do not. Only SetTune applies these
// bounds; a value read from the controller is shown as it is.
constexpr uint32_t kMtuMin = 576, kMtuMax = 1500;
// The largest value of the 12-bit VLAN identifier.
constexpr uint32_t kVlanIdMax = 4095;
// The largest value of the 3-bit VLAN priority.
constexpr uint32_t kVlanPriorityMax = 7;

SyscoreStatus LinkFlag(char* buffer, uint16_t length, size_t offset) {
  return recprop::GetFlag(kLinkGet, buffer, length, kFlagMinimum, offset);
}
// The offset and the mask must describe the same field: the offset places the byte in the record
// and the mask names the field to the set slot.
SyscoreStatus SetLinkFlag(const char* value, size_t offset, uint16_t mask) {
  uint8_t flag = 0;
  const SyscoreStatus status = recprop::ParseBoolean(value, &flag);
  if (status != SYSCORE_SUCCESS) return status;
  return recprop::SetNumber(kLinkSet, mask, offset, Num::kU8, flag);
}

SyscoreStatus Tune(char* buffer, uint16_t length, size_t offset) {
  return recprop::GetNumber(kTuneGet, buffer, length, kTuneMinimum, offset, Num::kU32, SyscoreFit::InvalidParam);
}
// The tuning fields are written as 32-bit numbers. A parse failure keeps the status of
// ParseUint32, so a value beyond 32 bits is told apart from text that is no number, unlike in
// ParseBounded.
SyscoreStatus SetTune(const char* value, size_t offset, uint16_t mask) {
  uint32_t number = 0;
  const SyscoreStatus status = netprop::ParseUint32(value, &number);
  if (status != SYSCORE_SUCCESS) return status;
  // MTU is the one tuning field with a range check here; the others pass on whatever 32-bit number
  // was parsed.
  if (offset == kTuneMtu && (number < kMtuMin || number > kMtuMax)) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  return recprop::SetNumber(kTuneSet, mask, offset, Num::kU32, number);
}

// IPv4 addressing: four bytes read and written by single-value slots.
using AddrGet = QelLanBytesGetFn QelIpmi::*;
using AddrSet = QelLanBytesSetFn QelIpmi::*;

// The minimum comes from the length of a sample text and is checked before the controller is
// asked. Passing it does not promise that the address fits, as FormatIpv4 checks the real text
// again.
SyscoreStatus GetAddress(AddrGet slot, char* buffer, uint16_t length, uint16_t minimum) {
  if (buffer == nullptr || length < minimum) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  const auto fn = netprop::Slot(slot);
  uint8_t address[4] = {};
  // Slot gives nullptr when the table is not started, so testing fn also keeps a null g_pQelIpmi
  // from being passed on.
  if (fn == nullptr || fn(g_pQelIpmi, address) != QELIPMI_SUCCESS) return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  return netprop::FormatIpv4(buffer, length, address);
}

// Addresses and masks share this path; the mask argument adds the length limit and the check for
// contiguous one bits. The slot is called last, after the text has passed.
SyscoreStatus SetAddress(AddrSet slot, const char* value, bool mask) {
  // The null test must come first, since strlen reads the text. The limit of 31 characters applies
  // to masks only; plain addresses rely on ParseIpv4 alone.
  if (value == nullptr || (mask && std::strlen(value) >= 32)) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  uint8_t address[4] = {};
  SyscoreStatus status = netprop::ParseIpv4(value, address);
  if (status != SYSCORE_SUCCESS) return status;
  if (mask && !netprop::IsNetmask(address)) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  const auto fn = netprop::Slot(slot);
  if (fn == nullptr || fn(g_pQelIpmi, address) != QELIPMI_SUCCESS) return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  return SYSCORE_SUCCESS;
}

// DHCP and VLAN on/off: 0/1 words of single-value slots.
SyscoreStatus GetWordFlag(QelLanWordGetFn QelIpmi::*slot, char* buffer, uint16_t length) {
  if (buffer == nullptr || length < kFlagMinimum) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  const auto fn = netprop::Slot(slot);
  uint32_t word = 0;
  if (fn == nullptr || fn(g_pQelIpmi, &word) != QELIPMI_SUCCESS) return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  return SyscoreFlagText(buffer, length, word);
}
// The text is reduced to 0 or 1 before the slot is looked up, so bad text is reported as such even
// when the table is not started.
SyscoreStatus SetWordFlag(QelLanWordSetFn QelIpmi::*slot, const char* value) {
  uint8_t flag = 0;
  const SyscoreStatus status = recprop::ParseBoolean(value, &flag);
  if (status != SYSCORE_SUCCESS) return status;
  const auto fn = netprop::Slot(slot);
  if (fn == nullptr || fn(g_pQelIpmi, flag) != QELIPMI_SUCCESS) return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  return SYSCORE_SUCCESS;
}

// A number bounded by `max` (the field's width on the controller).
SyscoreStatus ParseBounded(const char* value, uint32_t max, uint32_t* out) {
  const SyscoreStatus status = netprop::ParseUint32(value, out);
  // Folds the status for too many bits into the one for an invalid value. For a VLAN ID, 5000 and
  // 5000000000 therefore fail alike, though only the first gets as far as the comparison with max.
  if (status != SYSCORE_SUCCESS) return status == SYSCORE_CONVERSION_FAILED ? SYSCORE_INVALID_PARAM : status;
  // The parsed number is already in *out at this point, so callers must test the status before
  // they use it.
  if (*out > max) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  return SYSCORE_SUCCESS;
}

}  // namespace

// Each use defines one getter and setter pair, which keeps the field's offset and mask together
// for both directions.
#define NIC_LINK_FLAG(name, offset, mask)                                                 \
  int NicGet##name(char* buffer, uint16_t length) { return int(LinkFlag(buffer, length, offset)); } \
  int NicSet##name(const char* value) { return int(SetLinkFlag(value, offset, mask)); }
// The masks are single bits of one link group. 0x8 and 0x20 are taken by Mode and IPv4Enabled,
// whose setters are written out below, so a new field must not reuse them.
NIC_LINK_FLAG(Enabled, kLinkEnabled, 0x10)
NIC_LINK_FLAG(Duplex, kLinkDuplex, 0x1)
NIC_LINK_FLAG(AutoNegotiation, kLinkAutoNegotiation, 0x2)
NIC_LINK_FLAG(Speed, kLinkSpeed, 0x4)
#undef NIC_LINK_FLAG

int NicGetIPv4Enabled(char* buffer, uint16_t length) { return int(LinkFlag(buffer, length, kLinkIPv4Enabled)); }
// Takes the same steps as SetLinkFlag, written out so that the direction and a failure can be
// traced.
int NicSetIPv4Enabled(const char* value) {
  uint8_t flag = 0;
  SyscoreStatus status = recprop::ParseBoolean(value, &flag);
  if (status != SYSCORE_SUCCESS) return int(status);
  if (flag == 1) {
    QEL_TRACE_DEBUG("Enabling...\n");
  } else {
    QEL_TRACE_DEBUG("Disabling...\n");
  }
  status = recprop::SetNumber(kLinkSet, 0x20, kLinkIPv4Enabled, Num::kU8, flag);
  // The failure is only traced here; the caller still gets the status of the write unchanged.
  if (status != SYSCORE_SUCCESS) QEL_TRACE_DEBUG("ERROR from IPMI\n");
  return int(status);
}

// Read as a number rather than a flag, because the mode has more than two values. The two-byte
// minimum holds one digit, which is enough for the values 0 to 3 that the setter accepts.
int NicGetMode(char* buffer, uint16_t length) {
  return int(recprop::GetNumber(kLinkGet, buffer, length, kFlagMinimum, kLinkMode, Num::kU8, SyscoreFit::InvalidParam));
}
int NicSetMode(const char* value) {
  // The order of the tests matters: an empty text already fails on its first character, so
  // value[1] is read only after a digit from 0 to 3. "2" passes, while "4", "02" and "2 " are
  // refused.
  if (value == nullptr || value[0] < '0' || value[0] > '3' || value[1] != '\0')
    return int(SYSCORE_FAIL(SYSCORE_INVALID_PARAM));
  // The one checked digit becomes its number, for example '2' - '0' = 2.
  return int(recprop::SetNumber(kLinkSet, 0x8, kLinkMode, Num::kU8, uint32_t(value[0] - '0')));
}

// The same pairing as for the link flags, with 32-bit numbers in the tuning group.
#define NIC_TUNE(name, offset, mask)                                                           \
  int NicGet##name(char* buffer, uint16_t length) { return int(Tune(buffer, length, offset)); } \
  int NicSet##name(const char* value) { return int(SetTune(value, offset, mask)); }
// One bit for each field, from 0x1 to 0x100. The last does not fit 8 bits, which is why the mask
// is a uint16_t all the way down.
NIC_TUNE(TcpRetransmitMin, kTuneTcpRetransmitMin, 0x1)
NIC_TUNE(TcpRetransmitMax, kTuneTcpRetransmitMax, 0x2)
NIC_TUNE(TcpMsl, kTuneTcpMsl, 0x4)
NIC_TUNE(MTU, kTuneMtu, 0x8)
NIC_TUNE(IpTtl, kTuneIpTtl, 0x10)
NIC_TUNE(ReassTtl, kTuneReassTtl, 0x20)
NIC_TUNE(SrttBase, kTuneSrttBase, 0x40)
NIC_TUNE(SrttDefault, kTuneSrttDefault, 0x80)
NIC_TUNE(IpSubnetsLocal, kTuneIpSubnetsLocal, 0x100)
#undef NIC_TUNE

int NicGetIpAddress(char* buffer, uint16_t length) {
  // The sample has 15 characters, the longest a dotted address can be, so 16 bytes are asked for
  // and each address fits.
  return int(GetAddress(&QelIpmi::getNicIpAddr, buffer, length, uint16_t(std::strlen(szNicIpAddress) + 1)));
}
int NicSetIpAddress(const char* value) { return int(SetAddress(&QelIpmi::setNicIpAddr, value, false)); }
int NicGetSubnetMask(char* buffer, uint16_t length) {
  return int(GetAddress(&QelIpmi::getNicSubnetMask, buffer, length, uint16_t(std::strlen(szNicSubnetMask) + 1)));
}
int NicSetSubnetMask(const char* value) { return int(SetAddress(&QelIpmi::setNicSubnetMask, value, true)); }
int NicGetGateway(char* buffer, uint16_t length) {
  return int(GetAddress(&QelIpmi::getNicGateway, buffer, length, uint16_t(std::strlen(szNicGatewayAddress) + 1)));
}
int NicSetGateway(const char* value) { return int(SetAddress(&QelIpmi::setNicGateway, value, false)); }

// On type 1 the OEM address is preferred and the LAN channel's address is the fallback; other
// types ask the channel directly.
int NicGetMacAddress(char* buffer, uint16_t length) {
  // The text is always 17 characters, six pairs and five colons, so the buffer needs at least 18
  // bytes.
  if (buffer == nullptr || length <= std::strlen(szNicMacAddress)) return int(SYSCORE_FAIL(SYSCORE_INVALID_PARAM));
  if (g_pQelIpmi == nullptr) return int(SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED));
  uint8_t mac[6] = {};
  bool fromChannel = true;
  if (getQelType() == 1) {
    // A failed OEM read ends the call. The fallback is meant for an address that was read but is
    // empty, not for an error.
    if (getOemNicMacAddr(g_pQelIpmi, mac) != QELIPMI_SUCCESS) return int(SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED));
    // Six zero bytes count as no address set, which sends the read on to the channel.
    fromChannel = mac[0] == 0 && mac[1] == 0 && mac[2] == 0 && mac[3] == 0 && mac[4] == 0 && mac[5] == 0;
  }
  // When the OEM address is kept, the short circuit skips this call, which would otherwise
  // overwrite mac.
  if (fromChannel && g_pQelIpmi->getNicMacAddr(g_pQelIpmi, mac) != QELIPMI_SUCCESS)
    return int(SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED));
  return int(SyscoreFormat(buffer, length, SyscoreFit::InvalidParam, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1],
                           mac[2], mac[3], mac[4], mac[5]));
}

int NicGetDhcpEnabled(char* buffer, uint16_t length) {
  return int(GetWordFlag(&QelIpmi::getNicUseDhcpState, buffer, length));
}
int NicSetDhcpEnabled(const char* value) { return int(SetWordFlag(&QelIpmi::setNicUseDhcpState, value)); }
int NicGetVLanEnabled(char* buffer, uint16_t length) {
  return int(GetWordFlag(&QelIpmi::getNicVlanState, buffer, length));
}
int NicSetVLanEnabled(const char* value) { return int(SetWordFlag(&QelIpmi::setNicVlanState, value)); }

int NicGetVLanId(char* buffer, uint16_t length) {
  // At least 6 bytes: five digits of the largest 16-bit number, 65535, and the terminator. The
  // getter does not assume that the controller keeps to kVlanIdMax.
  if (buffer == nullptr || length <= 5) return int(SYSCORE_FAIL(SYSCORE_INVALID_PARAM));
  uint16_t id = 0;
  if (g_pQelIpmi == nullptr || g_pQelIpmi->getNicVlanID(g_pQelIpmi, &id) != QELIPMI_SUCCESS)
    return int(SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED));
  return int(SyscoreFormat(buffer, length, SyscoreFit::InvalidParam, "%u", unsigned(id)));
}
// Accepts 0 to 4095, so the later cast to uint16_t loses nothing.
int NicSetVLanId(const char* value) {
  uint32_t id = 0;
  const SyscoreStatus status = ParseBounded(value, kVlanIdMax, &id);
  if (status != SYSCORE_SUCCESS) return int(status);
  // The null test must stay on the left, since the slot is reached through the same pointer.
  if (g_pQelIpmi == nullptr || g_pQelIpmi->setNicVlanID(g_pQelIpmi, uint16_t(id)) != QELIPMI_SUCCESS)
    return int(SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED));
  return int(SYSCORE_SUCCESS);
}

int NicGetVLanPriority(char* buffer, uint16_t length) {
  // At least 4 bytes: three digits of the largest byte, 255, and the terminator.
  if (buffer == nullptr || length <= 3) return int(SYSCORE_FAIL(SYSCORE_INVALID_PARAM));
  uint8_t priority = 0;
  if (g_pQelIpmi == nullptr || g_pQelIpmi->getNicVlanPriority(g_pQelIpmi, &priority) != QELIPMI_SUCCESS)
    return int(SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED));
  return int(SyscoreFormat(buffer, length, SyscoreFit::InvalidParam, "%u", unsigned(priority)));
}
// Accepts 0 to 7; 8 is refused before the controller is called.
int NicSetVLanPriority(const char* value) {
  uint32_t priority = 0;
  const SyscoreStatus status = ParseBounded(value, kVlanPriorityMax, &priority);
  if (status != SYSCORE_SUCCESS) return int(status);
  if (g_pQelIpmi == nullptr || g_pQelIpmi->setNicVlanPriority(g_pQelIpmi, uint8_t(priority)) != QELIPMI_SUCCESS)
    return int(SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED));
  return int(SYSCORE_SUCCESS);
}

// These methods ignore their arguments and leave the output buffer untouched, so a caller must not
// read it after the call.
int NicGetTeamingInfo(char*, uint32_t) { return int(SYSCORE_FAIL(SYSCORE_INVALID_PARAM)); }
int NicGetNetworkInfo(char*, uint32_t) { return int(SYSCORE_FAIL(SYSCORE_INVALID_PARAM)); }
int NicGetArpInfo(char*, uint32_t) { return int(SYSCORE_FAIL(SYSCORE_INVALID_PARAM)); }
int NicSendPing(const char*, char*, uint32_t) { return int(SYSCORE_FAIL(SYSCORE_INVALID_PARAM)); }
int NicGetInterfaceInfo(char*, uint32_t) { return int(SYSCORE_FAIL(SYSCORE_INVALID_PARAM)); }

// The LOM getters (nic_lom.cpp).
int NicGetNicSelection(char* buffer, uint16_t length);
int NicGetActiveLOM(char* buffer, uint16_t length);
int NicGetLOMLinkStatus(char* buffer, uint16_t length);
int NicGetLOMLinkSpeed(char* buffer, uint16_t length);
int NicGetLOMLinkMode(char* buffer, uint16_t length);

// 37 properties and a closing row of null pointers; a new row needs the size raised here and in
// network.h. A nullptr setter marks a property that has no write function: the MAC address and the
// five LOM rows.
const PropertyTableEntry oemNicPropertyTable[38] = {
    {"Enabled", NicGetEnabled, NicSetEnabled},
    {"IPv4Enabled", NicGetIPv4Enabled, NicSetIPv4Enabled},
    {"IpAddress", NicGetIpAddress, NicSetIpAddress},
    {"SubnetMask", NicGetSubnetMask, NicSetSubnetMask},
    {"Gateway", NicGetGateway, NicSetGateway},
    {"MacAddress", NicGetMacAddress, nullptr},
    {"DhcpEnabled", NicGetDhcpEnabled, NicSetDhcpEnabled},
    {"Speed", NicGetSpeed, NicSetSpeed},
    {"Duplex", NicGetDuplex, NicSetDuplex},
    {"MTU", NicGetMTU, NicSetMTU},
    {"Mode", NicGetMode, NicSetMode},
    {"AutoNegotiation", NicGetAutoNegotiation, NicSetAutoNegotiation},
    {"TcpRetransmitMin", NicGetTcpRetransmitMin, NicSetTcpRetransmitMin},
    {"TcpRetransmitMax", NicGetTcpRetransmitMax, NicSetTcpRetransmitMax},
    {"TcpMsl", NicGetTcpMsl, NicSetTcpMsl},
    {"IpTtl", NicGetIpTtl, NicSetIpTtl},
    {"ReassTtl", NicGetReassTtl, NicSetReassTtl},
    {"SrttBase", NicGetSrttBase, NicSetSrttBase},
    {"SrttDefault", NicGetSrttDefault, NicSetSrttDefault},
    {"IpSubnetsLocal", NicGetIpSubnetsLocal, NicSetIpSubnetsLocal},
    {"VLanEnabled", NicGetVLanEnabled, NicSetVLanEnabled},
    {"VLanId", NicGetVLanId, NicSetVLanId},
    {"VLanPriority", NicGetVLanPriority, NicSetVLanPriority},
    {"TeamingMode", NicGetTeamingMode, NicSetTeamingMode},
    {"TeamingPollMode", NicGetTeamingPollMode, NicSetTeamingPollMode},
    {"TeamingArpInterval", NicGetTeamingArpInterval, NicSetTeamingArpInterval},
    {"TeamingArpTarget", NicGetTeamingArpTarget, NicSetTeamingArpTarget},
    {"TeamingLacpRate", NicGetTeamingLacpRate, NicSetTeamingLacpRate},
    {"TeamingDownDelay", NicGetTeamingDownDelay, NicSetTeamingDownDelay},
    {"TeamingUpDelay", NicGetTeamingUpDelay, NicSetTeamingUpDelay},
    {"TeamingMiiMon", NicGetTeamingMiiMon, NicSetTeamingMiiMon},
    {"TeamingPrimary", NicGetTeamingPrimary, NicSetTeamingPrimary},
    {"NicSelection", NicGetNicSelection, nullptr},
    {"ActiveLOM", NicGetActiveLOM, nullptr},
    {"LOMLinkStatus", NicGetLOMLinkStatus, nullptr},
    {"LOMLinkSpeed", NicGetLOMLinkSpeed, nullptr},
    {"LOMLinkMode", NicGetLOMLinkMode, nullptr},
    {nullptr, nullptr, nullptr},
};
