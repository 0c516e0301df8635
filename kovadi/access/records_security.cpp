// Security and alert settings records over the shared group read and write.
#include "access/records_security.h"

#include <cstring>

#include "access/extcfg.h"
#include "access/identity.h"
#include "access/qelipmi.h"
#include "access/records_group.h"
#include "common/byteorder.h"

namespace {

using K = QelFieldKind;
namespace s = qelsec;

constexpr uint8_t kTokenUserPriv = 4;
// A text with a 256-byte area, limited to 255 because its length is one byte. With that byte it
// takes 257, which is the step between the offsets 4, 261 and 518.
constexpr QelRecordField Short(size_t at, uint16_t mask) { return {uint16_t(at), K::kText8, 256, mask, 255}; }

constexpr QelRecordField kEmailFields[] = {
    {0, K::kNum8, 0, 0x1, 0},
    {uint16_t(s::kEmailAddress), K::kText8, s::kEmailAddressArea, 0x2, s::kEmailAddressArea},
    {uint16_t(s::kEmailMessage), K::kText8, s::kEmailMessageArea, 0x4, s::kEmailMessageArea},
};
// The country is the exception with an area of 4: 1289 + 1 + 4 gives 1294, where the e-mail text
// begins, and the table ends at 1551, the record size.
constexpr QelRecordField kSslFields[] = {
    {0, K::kNum32, 0, 0x1, 0},   Short(s::kSslCommonName, 0x2), Short(s::kSslOrgName, 0x4),
    Short(s::kSslOrgUnit, 0x8),  Short(s::kSslLocality, 0x10),  Short(s::kSslState, 0x20),
    {uint16_t(s::kSslCountry), K::kText8, s::kSslCountryArea, 0x40, s::kSslCountryArea},
    Short(s::kSslEmail, 0x80),
};
static_assert(QelFieldsTile(kEmailFields, sizeof(QelEmailAlertCfg)));
static_assert(QelFieldsTile(kSslFields, sizeof(QelSslCfg)));

constexpr QelGroupSpec kEmail{"getQelEmailAlertCfg", "setQelEmailAlertCfg", 8, 1, s::kEmailAlerts,
                              sizeof(QelEmailAlertCfg), kEmailFields};
constexpr QelGroupSpec kSsl{"getQelSslCfg", "setQelSslCfg", 9, 0, 0, sizeof(QelSslCfg), kSslFields};
// No field table: the 19 bytes travel as they stand in memory.
constexpr QelGroupSpec kOob{"getQelOobSecurity", "setQelOobSecurity", 19, 0, 0, sizeof(QelOobSecurity), {}};

QelSecurityCaches* Caches(QelIpmi* table) {
  return table != nullptr && table->pPrivateData != nullptr ? &table->pPrivateData->securityCaches : nullptr;
}

// Gives a slot a flag to point at when there is no cache to use. It belongs to no record and has
// to stay 0.
uint8_t g_none = 0;

// Evaluated as an argument, before QelGroupRead or QelGroupWrite has checked anything, so it makes
// its own tests. Index 4 gives element 3; 0 or 5 gives a slot with a null record.
QelGroupCache EmailSlot(QelIpmi* table, uint8_t index) {
  QelSecurityCaches* c = Caches(table);
  if (c == nullptr || index == 0 || index > s::kEmailAlerts) return {&g_none, nullptr};
  return {&c->emailValid[index - 1], c->email[index - 1].bytes};
}
QelGroupCache SslSlot(QelIpmi* table) {
  QelSecurityCaches* c = Caches(table);
  return c == nullptr ? QelGroupCache{&g_none, nullptr} : QelGroupCache{&c->sslValid, c->ssl.bytes};
}
QelGroupCache OobSlot(QelIpmi* table) {
  QelSecurityCaches* c = Caches(table);
  return c == nullptr ? QelGroupCache{&g_none, nullptr} : QelGroupCache{&c->oobValid, c->oob.bytes};
}

}  // namespace

QelIpmiStatus getQelUserPriv(QelIpmi* table, uint8_t user, uint32_t* privilege) {
  constexpr const char* kName = "getQelUserPriv";
  // Traced before the argument checks, so refused calls appear too.
  QelGroupTraceEntry(kName);
  if (table == nullptr || table->pPrivateData == nullptr || privilege == nullptr || user > s::kMaxUser)
    return QelOpReturn(kName, QELIPMI_INVALID_PARAM);
  QelIpmiStatus status = QelExtCheckReady(table);
  if (status != QELIPMI_SUCCESS) return QelOpReturn(kName, status);
  uint8_t word[4] = {};
  uint16_t length = 0;
  status = getQelExtCfgParam(table->pPrivateData, kTokenUserPriv, user, sizeof word, &length, word);
  // A transfer can succeed with fewer than four bytes; a length of 2 is reported as a format error
  // rather than read as a number padded with zeroes.
  if (status == QELIPMI_SUCCESS && length < sizeof word) status = QELIPMI_BAD_DATA_FORMAT;
  // The bytes are little-endian, so 01 02 00 00 gives 0x201. The output is written only on
  // success.
  if (status == QELIPMI_SUCCESS) *privilege = qel::GetLe32(word);
  return QelOpReturn(kName, status);
}

QelIpmiStatus setQelUserPriv(QelIpmi* table, uint8_t user, uint32_t privilege) {
  constexpr const char* kName = "setQelUserPriv";
  QelGroupTraceEntry(kName);
  if (table == nullptr || table->pPrivateData == nullptr || user > s::kMaxUser)
    return QelOpReturn(kName, QELIPMI_INVALID_PARAM);
  QelIpmiStatus status = QelExtCheckReady(table);
  if (status != QELIPMI_SUCCESS) return QelOpReturn(kName, status);
  uint8_t word[4];
  // Fixes the byte order whatever the host uses. No flag is cleared afterwards because the word is
  // not cached.
  qel::PutLe32(word, privilege);
  return QelOpReturn(kName, setQelExtCfgParam(table->pPrivateData, kTokenUserPriv, user, 1, 0x1, sizeof word, word));
}

// A null record is passed on as null, so the refusal comes from QelGroupRead, as it does for a bad
// index.
QelIpmiStatus getQelEmailAlertCfg(QelIpmi* table, uint8_t index, QelEmailAlertCfg* record) {
  return QelGroupRead(kEmail, table, index, EmailSlot(table, index), record ? record->bytes : nullptr);
}
QelIpmiStatus setQelEmailAlertCfg(QelIpmi* table, uint8_t index, uint16_t mask, const QelEmailAlertCfg* record) {
  return QelGroupWrite(kEmail, table, index, mask, record ? record->bytes : nullptr, EmailSlot(table, index));
}
QelIpmiStatus getQelSslCfg(QelIpmi* table, QelSslCfg* record) {
  return QelGroupRead(kSsl, table, 0, SslSlot(table), record ? record->bytes : nullptr);
}
// The slot passed here is the one getQelSslCfg reads, so a successful write makes that getter
// fetch again.
QelIpmiStatus setQelSslCfg(QelIpmi* table, uint16_t mask, const QelSslCfg* record) {
  return QelGroupWrite(kSsl, table, 0, mask, record ? record->bytes : nullptr, SslSlot(table));
}
QelIpmiStatus getQelOobSecurity(QelIpmi* table, QelOobSecurity* record) {
  return QelGroupRead(kOob, table, 0, OobSlot(table), record ? record->bytes : nullptr);
}
QelIpmiStatus setQelOobSecurity(QelIpmi* table, uint16_t mask, const QelOobSecurity* record) {
  return QelGroupWrite(kOob, table, 0, mask, record ? record->bytes : nullptr, OobSlot(table));
}

