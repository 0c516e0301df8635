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
constexpr QelRecordField Short(size_t at, uint16_t mask) { return {uint16_t(at), K::kText8, 256, mask, 255}; }
constexpr QelRecordField Key(size_t at, uint16_t mask) {
  return {uint16_t(at), K::kText16, s::kSshKeyArea, mask, s::kSshKeyArea};
}

constexpr QelRecordField kEmailFields[] = {
    {0, K::kNum8, 0, 0x1, 0},
    {uint16_t(s::kEmailAddress), K::kText8, s::kEmailAddressArea, 0x2, s::kEmailAddressArea},
    {uint16_t(s::kEmailMessage), K::kText8, s::kEmailMessageArea, 0x4, s::kEmailMessageArea},
};
constexpr QelRecordField kSslFields[] = {
    {0, K::kNum32, 0, 0x1, 0},   Short(s::kSslCommonName, 0x2), Short(s::kSslOrgName, 0x4),
    Short(s::kSslOrgUnit, 0x8),  Short(s::kSslLocality, 0x10),  Short(s::kSslState, 0x20),
    {uint16_t(s::kSslCountry), K::kText8, s::kSslCountryArea, 0x40, s::kSslCountryArea},
    Short(s::kSslEmail, 0x80),
};
constexpr QelRecordField kSshFields[] = {
    {0, K::kNum8, 0, 0x1, 0}, Key(s::kSshKey[0], 0x2), Key(s::kSshKey[1], 0x4), Key(s::kSshKey[2], 0x8),
    Key(s::kSshKey[3], 0x10),
};
static_assert(QelFieldsTile(kEmailFields, sizeof(QelEmailAlertCfg)));
static_assert(QelFieldsTile(kSslFields, sizeof(QelSslCfg)));
static_assert(QelFieldsTile(kSshFields, sizeof(QelPKSSH)));

constexpr QelGroupSpec kEmail{"getQelEmailAlertCfg", "setQelEmailAlertCfg", 8, 1, s::kEmailAlerts,
                              sizeof(QelEmailAlertCfg), kEmailFields};
constexpr QelGroupSpec kSsl{"getQelSslCfg", "setQelSslCfg", 9, 0, 0, sizeof(QelSslCfg), kSslFields};
constexpr QelGroupSpec kOob{"getQelOobSecurity", "setQelOobSecurity", 19, 0, 0, sizeof(QelOobSecurity), {}};

QelSecurityCaches* Caches(QelIpmi* table) {
  return table != nullptr && table->pPrivateData != nullptr ? &table->pPrivateData->securityCaches : nullptr;
}

uint8_t g_none = 0;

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

QelIpmiStatus Traced(const char* name, QelIpmiStatus status) {
  if (status != QELIPMI_SUCCESS) QELIPMI_TRACE_RETURN(name, status);
  return status;
}

bool SshArgsValid(QelIpmi* table, uint8_t user, const void* record, const uint32_t* keyStatus) {
  return table != nullptr && table->pPrivateData != nullptr && record != nullptr && keyStatus != nullptr &&
         user >= 2 && user <= s::kMaxUser;
}

// The key status of this call only: a refusal of an earlier call is not carried over.
QelIpmiStatus SshReturn(const char* name, QelIpmi* table, QelIpmiStatus status, uint32_t* keyStatus) {
  *keyStatus = table->pPrivateData->lastExtCfgCode;
  return Traced(name, status);
}

}  // namespace

QelIpmiStatus getQelUserPriv(QelIpmi* table, uint8_t user, uint32_t* privilege) {
  constexpr const char* kName = "getQelUserPriv";
  QelGroupTraceEntry(kName);
  if (table == nullptr || table->pPrivateData == nullptr || privilege == nullptr || user > s::kMaxUser)
    return Traced(kName, QELIPMI_INVALID_PARAM);
  QelIpmiStatus status = QelExtCheckReady(table);
  if (status != QELIPMI_SUCCESS) return Traced(kName, status);
  uint8_t word[4] = {};
  uint16_t length = 0;
  status = getQelExtCfgParam(table->pPrivateData, kTokenUserPriv, user, sizeof word, &length, word);
  if (status == QELIPMI_SUCCESS && length < sizeof word) status = QELIPMI_BAD_DATA_FORMAT;
  if (status == QELIPMI_SUCCESS) *privilege = qel::GetLe32(word);
  return Traced(kName, status);
}

QelIpmiStatus setQelUserPriv(QelIpmi* table, uint8_t user, uint32_t privilege) {
  constexpr const char* kName = "setQelUserPriv";
  QelGroupTraceEntry(kName);
  if (table == nullptr || table->pPrivateData == nullptr || user > s::kMaxUser)
    return Traced(kName, QELIPMI_INVALID_PARAM);
  QelIpmiStatus status = QelExtCheckReady(table);
  if (status != QELIPMI_SUCCESS) return Traced(kName, status);
  uint8_t word[4];
  qel::PutLe32(word, privilege);
  return Traced(kName, setQelExtCfgParam(table->pPrivateData, kTokenUserPriv, user, 1, 0x1, sizeof word, word));
}

QelIpmiStatus getQelEmailAlertCfg(QelIpmi* table, uint8_t index, QelEmailAlertCfg* record) {
  return QelGroupRead(kEmail, table, index, EmailSlot(table, index), record ? record->bytes : nullptr);
}
QelIpmiStatus setQelEmailAlertCfg(QelIpmi* table, uint8_t index, uint16_t mask, const QelEmailAlertCfg* record) {
  return QelGroupWrite(kEmail, table, index, mask, record ? record->bytes : nullptr, EmailSlot(table, index));
}
QelIpmiStatus getQelSslCfg(QelIpmi* table, QelSslCfg* record) {
  return QelGroupRead(kSsl, table, 0, SslSlot(table), record ? record->bytes : nullptr);
}
QelIpmiStatus setQelSslCfg(QelIpmi* table, uint16_t mask, const QelSslCfg* record) {
  return QelGroupWrite(kSsl, table, 0, mask, record ? record->bytes : nullptr, SslSlot(table));
}
QelIpmiStatus getQelOobSecurity(QelIpmi* table, QelOobSecurity* record) {
  return QelGroupRead(kOob, table, 0, OobSlot(table), record ? record->bytes : nullptr);
}
QelIpmiStatus setQelOobSecurity(QelIpmi* table, uint16_t mask, const QelOobSecurity* record) {
  return QelGroupWrite(kOob, table, 0, mask, record ? record->bytes : nullptr, OobSlot(table));
}

// The read repeats while the controller answers an empty record (control
// byte 0), except on the modular kind, and gives up after a bounded number
// of attempts with the last answer.
QelIpmiStatus getQelPKSSH(QelIpmi* table, uint8_t user, QelPKSSH* record, uint32_t* keyStatus) {
  constexpr const char* kName = "getQelPKSSH";
  QelGroupTraceEntry(kName);
  if (!SshArgsValid(table, user, record, keyStatus)) return Traced(kName, QELIPMI_INVALID_PARAM);
  QelIpmiPrivateData* data = table->pPrivateData;
  data->lastExtCfgCode = 0;
  QelIpmiStatus status = QelExtCheckReady(table);
  if (status != QELIPMI_SUCCESS) return SshReturn(kName, table, status, keyStatus);
  QelSecurityCaches& c = data->securityCaches;
  if (c.sshValid == 0 || c.sshUser != user) {
    c.sshValid = 0;
    std::memset(c.ssh.bytes, 0, sizeof c.ssh.bytes);
    const bool once = getSpecificQelType() == 1;
    QelPKSSH wire{};
    uint16_t length = 0;
    for (int attempt = 0; attempt < s::kSshKeyReadAttempts; ++attempt) {
      std::memset(wire.bytes, 0, sizeof wire.bytes);
      data->lastExtCfgCode = 0;
      status = getQelExtCfgParam(data, kExtCfgTokenSshKeys, user, sizeof wire.bytes, &length, wire.bytes);
      if (status != QELIPMI_SUCCESS || once || wire.bytes[0] != 0 || data->lastExtCfgCode != 0) break;
    }
    if (status == QELIPMI_SUCCESS && length > 0) status = QelUnpackRecord(kSshFields, {wire.bytes, length}, c.ssh.bytes);
    if (status != QELIPMI_SUCCESS) {
      std::memset(c.ssh.bytes, 0, sizeof c.ssh.bytes);
      return SshReturn(kName, table, status, keyStatus);
    }
    c.sshUser = user;
    c.sshValid = 1;
  }
  std::memcpy(record->bytes, c.ssh.bytes, sizeof record->bytes);
  return SshReturn(kName, table, QELIPMI_SUCCESS, keyStatus);
}

QelIpmiStatus setQelPKSSH(QelIpmi* table, uint8_t user, uint16_t mask, const QelPKSSH* record, uint32_t* keyStatus) {
  constexpr const char* kName = "setQelPKSSH";
  QelGroupTraceEntry(kName);
  if (!SshArgsValid(table, user, record, keyStatus)) return Traced(kName, QELIPMI_INVALID_PARAM);
  QelIpmiPrivateData* data = table->pPrivateData;
  data->lastExtCfgCode = 0;
  QelIpmiStatus status = QelExtCheckReady(table);
  if (status != QELIPMI_SUCCESS) return SshReturn(kName, table, status, keyStatus);
  std::vector<uint8_t> wire;
  // The control byte always travels: it names the key to delete.
  status = QelPackRecord(kSshFields, record->bytes, uint16_t(mask | 0x1), &wire);
  if (status == QELIPMI_SUCCESS)
    status = setQelExtCfgParam(data, kExtCfgTokenSshKeys, user, 1, mask, uint16_t(wire.size()), wire.data());
  if (status == QELIPMI_SUCCESS) data->securityCaches.sshValid = 0;
  return SshReturn(kName, table, status, keyStatus);
}
