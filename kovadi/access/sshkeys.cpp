// SSH key record: control byte, then four long texts (16-bit little-endian
// length and the characters). Reads of one user are cached until a write.
#include "access/sshkeys.h"

#include <cstring>
#include <vector>

#include "access/extcfg.h"
#include "access/identity.h"
#include "access/qelipmi.h"
#include "base/trace.h"
#include "common/byteorder.h"

namespace {

// Reads and writes a user's SSH keys as one packed record held in an extended configuration token.
// A read is answered from a single cached record when table and user match; otherwise the record
// is fetched, unpacked into the cache and copied out. A write packs the chosen keys and, once
// accepted, drops the cache so that the next read fetches again. The cache is shared by all
// callers and has no lock here.
constexpr uint8_t kUserMin = 2;
constexpr uint8_t kUserMax = 16;
// Largest record: the control byte plus every key at full length with its two length bytes.
constexpr uint16_t kWireMax = 1 + kQelPKSSHKeys * (2 + kQelPKSSHKeyMax);
// A controller whose control byte stays 0 is read this many times.
constexpr int kReadAttempts = 10;

struct Cache {
  const QelIpmi* table = nullptr;
  uint8_t user = 0;
  bool valid = false;
  QelPKSSH record{};
};
Cache g_cache;

// Returns false for a record that contradicts its own lengths; the output may then be partly
// filled.
bool Unpack(const std::vector<uint8_t>& wire, uint16_t length, QelPKSSH* record) {
  *record = QelPKSSH{};
  if (length < 1) return false;
  record->control = wire[0];
  size_t at = 1;
  for (QelPKSSHKey& key : record->keys) {
    if (at + 2 > length) return true;  // missing keys stay empty
    const uint16_t n = qel::GetLe16(wire.data() + at);
    at += 2;
    // Both limits must hold before the copy: the first protects key.text, the second the received
    // data.
    if (n > kQelPKSSHKeyMax || at + n > length) return false;
    key.length = n;
    std::memcpy(key.text, wire.data() + at, n);
    at += n;
  }
  return true;
}

bool ValidArgs(QelIpmi* table, uint8_t user, const void* record, const uint32_t* keyStatus) {
  return table != nullptr && table->pPrivateData != nullptr && record != nullptr && keyStatus != nullptr &&
         user >= kUserMin && user <= kUserMax;
}

}  // namespace

QelIpmiStatus getQelPKSSH(QelIpmi* table, uint8_t user, QelPKSSH* record, uint32_t* keyStatus) {
  if (!ValidArgs(table, user, record, keyStatus)) return QelOpReturn("getQelPKSSH", QELIPMI_INVALID_PARAM);
  QelIpmiPrivateData* data = table->pPrivateData;
  QelIpmiStatus status = QelExtCheckReady(table);
  if (status == QELIPMI_SUCCESS && !(g_cache.valid && g_cache.table == table && g_cache.user == user)) {
    // Unpacking writes straight into the cache, so it must not count as valid while a fetch can
    // still fail.
    g_cache.valid = false;
    std::vector<uint8_t> wire(kWireMax, 0);
    uint16_t length = 0;
    const bool modular = getSpecificQelType() == 1;
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
      // Wiped on each round so that a control byte from an earlier attempt cannot end the loop.
      std::fill(wire.begin(), wire.end(), 0);
      status = getQelExtCfgParam(data, kExtCfgTokenSshKeys, user, kWireMax, &length, wire.data());
      // A modular system is read once. Elsewhere a control byte still 0 after the last attempt is
      // accepted as it stands.
      if (status != QELIPMI_SUCCESS || modular || (length > 0 && wire[0] != 0)) break;
    }
    if (status == QELIPMI_SUCCESS) {
      if (length > 0 && !Unpack(wire, length, &g_cache.record)) status = QELIPMI_BAD_DATA_FORMAT;
      // An empty answer is a success with no keys.
      if (length == 0) g_cache.record = QelPKSSH{};
    }
    if (status == QELIPMI_SUCCESS) {
      g_cache.table = table;
      g_cache.user = user;
      g_cache.valid = true;
    }
  }
  // On failure the caller's record is left alone.
  if (status == QELIPMI_SUCCESS) *record = g_cache.record;
  *keyStatus = data->lastExtCfgCode;
  return QelOpReturn("getQelPKSSH", status);
}

QelIpmiStatus setQelPKSSH(QelIpmi* table, uint8_t user, uint16_t mask, const QelPKSSH* record, uint32_t* keyStatus) {
  if (!ValidArgs(table, user, record, keyStatus)) return QelOpReturn("setQelPKSSH", QELIPMI_INVALID_PARAM);
  QelIpmiPrivateData* data = table->pPrivateData;
  QelIpmiStatus status = QelExtCheckReady(table);
  std::vector<uint8_t> wire;
  wire.push_back(record->control);
  for (uint8_t k = 0; k < kQelPKSSHKeys && status == QELIPMI_SUCCESS; ++k) {
    const QelPKSSHKey& key = record->keys[k];
    // Key k is chosen by mask bit k + 1, so mask 0x04 sends only key 1. The others go out with
    // length 0 to keep their places.
    const bool masked = (mask & (0x2u << k)) != 0;
    const uint16_t n = masked ? key.length : 0;
    if (n > kQelPKSSHKeyMax) status = QELIPMI_BAD_LENGTH;
    // Low byte first: length 300 is sent as 0x2C, 0x01.
    wire.push_back(uint8_t(n));
    wire.push_back(uint8_t(n >> 8));
    if (status == QELIPMI_SUCCESS) wire.insert(wire.end(), key.text, key.text + n);
  }
  if (status == QELIPMI_SUCCESS) {
    status = setQelExtCfgParam(data, kExtCfgTokenSshKeys, user, 1, mask, uint16_t(wire.size()), wire.data());
    // Dropped whichever user was written, as there is only one entry.
    if (status == QELIPMI_SUCCESS) g_cache.valid = false;
  }
  *keyStatus = data->lastExtCfgCode;
  return QelOpReturn("setQelPKSSH", status);
}
