// Directory-service settings records: Active Directory and its DNS SRV
// look-up, generic LDAP, the role groups of both, smart-card logon and the
// user domains. In-memory layouts (numbers little-endian, a short text as an
// 8-bit length and a 256-byte area, a long text as a 16-bit length and a
// 1,025-byte area), their caches and the group operations of the table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "access/qelipmi_status.h"

struct QelIpmi;

struct QelAdCfg { uint8_t bytes[2324]; };
struct QelAdSrvLookUp { uint8_t bytes[517]; };
struct QelLDAPCfg { uint8_t bytes[3344]; };
struct QelLDAPRoleGroupCfg { uint8_t bytes[1031]; };
struct QelSsadCfg { uint8_t bytes[518]; };
struct QelSmartCardCfg { uint8_t bytes[2]; };
struct QelUdCfg { uint8_t bytes[257]; };

namespace qeldir {
constexpr size_t kShortArea = 256;
constexpr size_t kLongArea = 1025;
// Active Directory (token 7).
constexpr size_t kAdEnabled = 0, kAdTimeout = 1, kAdReserved = 5, kAdDomain = 262, kAdName = 519, kAdType = 776,
                 kAdSso = 777, kAdDc[3] = {781, 1038, 1295}, kAdGc[3] = {1552, 1809, 2066}, kAdCertValid = 2323;
// SRV look-up (token 45): both lengths in front, the characters behind.
constexpr size_t kSrvAddEnabled = 0, kSrvAddUserDomain = 1, kSrvAddNameLength = 2, kSrvGEnabled = 3,
                 kSrvGRootLength = 4, kSrvGRootChars = 5, kSrvAddNameChars = 261;
// LDAP (token 41).
constexpr size_t kLdapEnabled = 0, kLdapServer = 1, kLdapPort = 1028, kLdapBaseDn = 1030, kLdapUserAttr = 1287,
                 kLdapGroupAttr = 1544, kLdapGroupIsDn = 1801, kLdapBindDn = 1802, kLdapBindPassword = 2059,
                 kLdapFilter = 2316, kLdapCertValid = 3343;
// LDAP role group (token 42), standard-schema role group (token 27).
constexpr size_t kRoleDn = 0, kRolePrivilege = 1027;
constexpr size_t kSsadName = 0, kSsadDomain = 257, kSsadPrivilege = 514;
// Smart card (token 37), user domain (token 36).
constexpr size_t kScSclEnabled = 0, kScCrlEnabled = 1;
constexpr size_t kUdName = 0;
constexpr uint8_t kRoleGroups = 5;
constexpr uint8_t kUserDomains = 40;
}  // namespace qeldir

// Part of QelIpmiPrivateData; all flags clear when the table is built.
struct QelDirectoryCaches {
  uint8_t adValid, srvValid, ldapValid, smartCardValid;
  uint8_t roleValid[qeldir::kRoleGroups], ssadValid[qeldir::kRoleGroups], udValid[qeldir::kUserDomains];
  QelAdCfg ad;
  QelAdSrvLookUp srv;
  QelLDAPCfg ldap;
  QelSmartCardCfg smartCard;
  QelLDAPRoleGroupCfg role[qeldir::kRoleGroups];
  QelSsadCfg ssad[qeldir::kRoleGroups];
  QelUdCfg ud[qeldir::kUserDomains];
};

QelIpmiStatus getQelAdCfg(QelIpmi* table, QelAdCfg* record);
QelIpmiStatus setQelAdCfg(QelIpmi* table, uint16_t mask, const QelAdCfg* record);
QelIpmiStatus getQelAdSrvLookUp(QelIpmi* table, QelAdSrvLookUp* record);
QelIpmiStatus setQelAdSrvLookUp(QelIpmi* table, uint16_t mask, const QelAdSrvLookUp* record);
QelIpmiStatus getQelLDAPCfg(QelIpmi* table, QelLDAPCfg* record);
QelIpmiStatus setQelLDAPCfg(QelIpmi* table, uint16_t mask, const QelLDAPCfg* record);
QelIpmiStatus getQelSmartCardCfg(QelIpmi* table, QelSmartCardCfg* record);
QelIpmiStatus setQelSmartCardCfg(QelIpmi* table, uint16_t mask, const QelSmartCardCfg* record);
QelIpmiStatus getQelLDAPRoleGroupCfg(QelIpmi* table, uint8_t index, QelLDAPRoleGroupCfg* record);
QelIpmiStatus setQelLDAPRoleGroupCfg(QelIpmi* table, uint8_t index, uint16_t mask, const QelLDAPRoleGroupCfg* record);
QelIpmiStatus getQelSsadCfg(QelIpmi* table, uint8_t index, QelSsadCfg* record);
QelIpmiStatus setQelSsadCfg(QelIpmi* table, uint8_t index, uint16_t mask, const QelSsadCfg* record);
QelIpmiStatus getQelUdCfg(QelIpmi* table, uint8_t index, QelUdCfg* record);
QelIpmiStatus setQelUdCfg(QelIpmi* table, uint8_t index, uint16_t mask, const QelUdCfg* record);

template <typename Record>
using QelIndexedGroupGetFn = QelIpmiStatus (*)(QelIpmi*, uint8_t, Record*);
template <typename Record>
using QelIndexedGroupSetFn = QelIpmiStatus (*)(QelIpmi*, uint8_t, uint16_t, const Record*);
