// Security and alert settings records: a controller user's privilege word,
// the e-mail alert destinations, the subject of the certificate signing
// request, IP range and blocking, and the SSH login keys of a user.
#pragma once

#include <cstddef>
#include <cstdint>

#include "access/qelipmi_status.h"

struct QelIpmi;

struct QelEmailAlertCfg { uint8_t bytes[99]; };
struct QelSslCfg { uint8_t bytes[1551]; };
struct QelOobSecurity { uint8_t bytes[19]; };

namespace qelsec {
constexpr size_t kEmailEnabled = 0, kEmailAddress = 1, kEmailMessage = 66;
constexpr size_t kEmailAddressArea = 64, kEmailMessageArea = 32;
constexpr size_t kSslKeySize = 0, kSslCommonName = 4, kSslOrgName = 261, kSslOrgUnit = 518, kSslLocality = 775,
                 kSslState = 1032, kSslCountry = 1289, kSslEmail = 1294;
constexpr size_t kSslCountryArea = 4;
constexpr size_t kOobRangeEnabled = 0, kOobRangeAddress = 1, kOobRangeMask = 5, kOobBlockEnabled = 9,
                 kOobFailCount = 10, kOobFailWindow = 11, kOobPenaltyTime = 15;
constexpr uint8_t kEmailAlerts = 4;
constexpr uint8_t kMaxUser = 16;
}  // namespace qelsec

// Part of QelIpmiPrivateData.
struct QelSecurityCaches {
  uint8_t emailValid[qelsec::kEmailAlerts], sslValid, oobValid;
  QelEmailAlertCfg email[qelsec::kEmailAlerts];
  QelSslCfg ssl;
  QelOobSecurity oob;
};

// The 32-bit privilege word of user 0 to 16 (not cached).
QelIpmiStatus getQelUserPriv(QelIpmi* table, uint8_t user, uint32_t* privilege);
QelIpmiStatus setQelUserPriv(QelIpmi* table, uint8_t user, uint32_t privilege);
QelIpmiStatus getQelEmailAlertCfg(QelIpmi* table, uint8_t index, QelEmailAlertCfg* record);
QelIpmiStatus setQelEmailAlertCfg(QelIpmi* table, uint8_t index, uint16_t mask, const QelEmailAlertCfg* record);
QelIpmiStatus getQelSslCfg(QelIpmi* table, QelSslCfg* record);
QelIpmiStatus setQelSslCfg(QelIpmi* table, uint16_t mask, const QelSslCfg* record);
QelIpmiStatus getQelOobSecurity(QelIpmi* table, QelOobSecurity* record);
QelIpmiStatus setQelOobSecurity(QelIpmi* table, uint16_t mask, const QelOobSecurity* record);

using QelUserPrivGetFn = QelIpmiStatus (*)(QelIpmi*, uint8_t, uint32_t*);
using QelUserPrivSetFn = QelIpmiStatus (*)(QelIpmi*, uint8_t, uint32_t);
