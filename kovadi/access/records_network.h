// Network settings records: the in-memory form of each record (a byte layout
// with the offsets below, numbers little-endian, texts as a length byte and
// a zero-filled area), their caches in the private data, and the group read
// and write operations of the controller-access table.
#pragma once

#include <cstddef>
#include <cstdint>

struct QelIpmi;
using QelIpmiStatus = uint32_t;

struct QelIpv6Group { uint8_t bytes[49]; };
struct QelNicLinkSetGroup { uint8_t bytes[6]; };
struct QelLanTuneGroup { uint8_t bytes[36]; };
struct QelDnsDdnsGroup { uint8_t bytes[333]; };
struct QelNicTeamingGroup { uint8_t bytes[277]; };
struct QelIPv6ExtGroup { uint8_t bytes[812]; };
struct QelIPSecGroup { uint8_t bytes[123]; };
struct QelIkeGroup { uint8_t bytes[70]; };
struct QelIPv6URLGroup { uint8_t bytes[82]; };

namespace qelnet {
// NIC link settings (token 2), one byte each; masks 0x1 to 0x20 in this order.
constexpr size_t kLinkDuplex = 0, kLinkAutoNegotiation = 1, kLinkSpeed = 2, kLinkMode = 3, kLinkEnabled = 4,
                 kLinkIPv4Enabled = 5;
// LAN tuning (token 3): nine 32-bit numbers, masks 0x1 to 0x100 in this order.
constexpr size_t kTuneTcpRetransmitMin = 0, kTuneTcpRetransmitMax = 4, kTuneTcpMsl = 8, kTuneMtu = 12,
                 kTuneIpTtl = 16, kTuneReassTtl = 20, kTuneSrttBase = 24, kTuneSrttDefault = 28,
                 kTuneIpSubnetsLocal = 32;
// DNS and dynamic DNS (token 6).
constexpr size_t kDnsDhcpEnabled = 0, kDnsServer1 = 1, kDnsServer2 = 5, kDnsEnabled = 9, kDnsQelName = 10,
                 kDnsDomainNameDhcp = 75, kDnsDomainName = 76;
constexpr size_t kDnsQelNameArea = 64, kDnsDomainNameArea = 256;
// NIC teaming (token 24).
constexpr size_t kTeamMode = 0, kTeamPollMode = 1, kTeamArpInterval = 2, kTeamArpTarget = 6, kTeamLacpRate = 263,
                 kTeamDownDelay = 264, kTeamUpDelay = 268, kTeamMiiMon = 272, kTeamPrimary = 276;
constexpr size_t kTeamArpTargetArea = 256;
// IPv6 URL (token 35).
constexpr size_t kUrl = 0, kUrlArea = 81;
// IKE policy (token 34, index 1-4).
constexpr size_t kIkeName = 0, kIkeRemoteAddress = 21, kIkeRemotePrefix = 62, kIkeSaLifetime = 63, kIkePfsMode = 65,
                 kIkeDhGroup = 66, kIkeAuthentication = 67, kIkeEncryption = 68, kIkeHash = 69;
// IPsec filter policy (token 33, index 1-16).
constexpr size_t kIpsecName = 0, kIpsecRemoteAddress = 21, kIpsecRemotePrefix = 62, kIpsecProtocolPort = 63,
                 kIpsecProtocolPortDirection = 65, kIpsecLocalPort = 66, kIpsecLocalPortDirection = 68,
                 kIpsecRemotePort = 69, kIpsecRemotePortDirection = 71, kIpsecTransformGroup = 72,
                 kIpsecTransformGroupSetting = 73, kIpsecTunnelAddress = 77, kIpsecTunnelTransformGroup = 118,
                 kIpsecTunnelTransformGroupSetting = 119;
constexpr size_t kPolicyNameArea = 20, kPolicyAddressArea = 40;
constexpr uint8_t kIpsecPolicies = 16, kIkePolicies = 4;
// IPv6 with extended addresses (token 32); every address a text of 40.
constexpr size_t kV6Enabled = 0, kV6Address = 1, kV6Gateway = 42, kV6PrefixLen = 83, kV6AutoConfig = 84,
                 kV6LinkLocalAddress = 85, kV6ExtendedAddress2 = 126, kV6AutoDns = 167, kV6DnsServer1 = 168,
                 kV6DnsServer2 = 209, kV6ExtAddr2PrefixLength = 251, kV6LinkLocalPrefixLength = 252,
                 kV6NumberOfExtendedIP = 265;
constexpr size_t kV6AddressArea = 40;
// Extended address n (3 to 15) and its prefix length.
constexpr size_t V6ExtPrefixLength(unsigned n) { return 266 + 42 * (size_t(n) - 3); }
constexpr size_t V6ExtAddress(unsigned n) { return 267 + 42 * (size_t(n) - 3); }
}  // namespace qelnet

// Part of QelIpmiPrivateData; all flags clear when the table is built.
struct QelNetworkCaches {
  uint8_t ipv6Valid, linkValid, tuneValid, dnsValid, teamingValid, ipv6ExtValid, urlValid;
  uint8_t ipsecValid[qelnet::kIpsecPolicies];
  uint8_t ikeValid[qelnet::kIkePolicies];
  QelIpv6Group ipv6;
  QelNicLinkSetGroup link;
  QelLanTuneGroup tune;
  QelDnsDdnsGroup dns;
  QelNicTeamingGroup teaming;
  QelIPv6ExtGroup ipv6Ext;
  QelIPv6URLGroup url;
  QelIPSecGroup ipsec[qelnet::kIpsecPolicies];
  QelIkeGroup ike[qelnet::kIkePolicies];
};

// Reads fill the caller's whole record (from the cache after the first);
// writes send the fields the mask names and drop the cache.
QelIpmiStatus getQelIpv6Group(QelIpmi* table, QelIpv6Group* record);
QelIpmiStatus setQelIpv6Group(QelIpmi* table, uint8_t mask, const QelIpv6Group* record);
QelIpmiStatus getQelNicLinkSetGroup(QelIpmi* table, QelNicLinkSetGroup* record);
QelIpmiStatus setQelNicLinkSetGroup(QelIpmi* table, uint16_t mask, const QelNicLinkSetGroup* record);
QelIpmiStatus getQelLanTuneGroup(QelIpmi* table, QelLanTuneGroup* record);
QelIpmiStatus setQelLanTuneGroup(QelIpmi* table, uint16_t mask, const QelLanTuneGroup* record);
QelIpmiStatus getQelDnsDdnsGroup(QelIpmi* table, QelDnsDdnsGroup* record);
QelIpmiStatus setQelDnsDdnsGroup(QelIpmi* table, uint16_t mask, const QelDnsDdnsGroup* record);
QelIpmiStatus getQelNicTeamingGroup(QelIpmi* table, QelNicTeamingGroup* record);
QelIpmiStatus setQelNicTeamingGroup(QelIpmi* table, uint16_t mask, const QelNicTeamingGroup* record);
QelIpmiStatus getQelIPv6ExtGroup(QelIpmi* table, QelIPv6ExtGroup* record);
QelIpmiStatus setQelIPv6ExtGroup(QelIpmi* table, uint16_t mask, const QelIPv6ExtGroup* record);
QelIpmiStatus getQelIPSecGroup(QelIpmi* table, uint8_t index, QelIPSecGroup* record);
QelIpmiStatus setQelIPSecGroup(QelIpmi* table, uint8_t index, uint16_t mask, const QelIPSecGroup* record);
QelIpmiStatus getQelIkeGroup(QelIpmi* table, uint8_t index, QelIkeGroup* record);
QelIpmiStatus setQelIkeGroup(QelIpmi* table, uint8_t index, uint16_t mask, const QelIkeGroup* record);
QelIpmiStatus getQelIPv6URLGroup(QelIpmi* table, QelIPv6URLGroup* record);
QelIpmiStatus setQelIPv6URLGroup(QelIpmi* table, uint16_t mask, const QelIPv6URLGroup* record);
// The controller's initialisation status byte (token 26): no slot, no
// readiness check, no cache.
QelIpmiStatus getQelInitStatus(QelIpmi* table, uint32_t* status);

// Slot types of the indexed groups and of the 8-bit-mask IPv6 group.
template <typename Record>
using QelPolicyGetFn = QelIpmiStatus (*)(QelIpmi*, uint8_t, Record*);
template <typename Record>
using QelPolicySetFn = QelIpmiStatus (*)(QelIpmi*, uint8_t, uint16_t, const Record*);
using QelIpv6GroupSetFn = QelIpmiStatus (*)(QelIpmi*, uint8_t, const QelIpv6Group*);
