// E-mail alert properties: one record per alert number, read whole and
// written one field at a time.
#include "property/email.h"

#include <cstring>

#include "access/qelipmi.h"
#include "access/records_alert.h"
#include "base/trace.h"
#include "property/accessor.h"
#include "property/syscore.h"
#include "property/util.h"

namespace rec = qelrec;

namespace {

// Serves the e-mail alert records, numbered from 1, as text properties. Apart from the alert ID,
// which just echoes the index, a getter reads the whole record and lifts one field out of it. A
// setter fills one field of a zeroed record and sends it with that field's mask bit. Controller
// access goes through Read and Write, which report an unusable interface and a refused call as the
// same lower-layer failure. Text fields hold a length byte followed by the characters, without a
// terminator.
constexpr uint8_t kAlertMax = 4;

bool ValidIndex(uint8_t index) { return index >= 1 && index <= kAlertMax; }
// The interface and its private data must both exist before a slot is called; the pointer test
// comes first because the second test dereferences it.
bool Bound() { return g_pQelIpmi != nullptr && g_pQelIpmi->pPrivateData != nullptr; }

SyscoreStatus Read(uint8_t index, QelEmailAlertCfg* record) {
  // Clearing first means that bytes the call leaves untouched read as zero, which is an empty text
  // or a flag that is off.
  std::memset(record->bytes, 0, sizeof record->bytes);
  if (!Bound() || g_pQelIpmi->getQelEmailAlertCfg(g_pQelIpmi, index, record) != 0)
    return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  return SYSCORE_SUCCESS;
}

// The record holds zeros outside the field being set, so the mask must name that field alone; a
// wider mask would offer those zeros as settings.
SyscoreStatus Write(uint8_t index, uint16_t mask, const QelEmailAlertCfg& record) {
  if (!Bound() || g_pQelIpmi->setQelEmailAlertCfg(g_pQelIpmi, index, mask, &record) != 0)
    return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  return SYSCORE_SUCCESS;
}

SyscoreStatus GetText(uint8_t index, char* b, uint16_t n, size_t offset, size_t area) {
  // The buffer must hold a full area plus terminator, however short the stored text is: for an
  // area of 64, a length of 64 is refused and 65 accepted.
  if (b == nullptr || n <= area || !ValidIndex(index)) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  QelEmailAlertCfg record;
  if (SyscoreStatus s = Read(index, &record); s != SYSCORE_SUCCESS) return s;
  size_t stored = record.bytes[offset];
  // The length byte comes from the controller. Without this limit a large value would make the
  // copy run past the field.
  if (stored > area) stored = area;
  return SyscoreCopyText(b, n, record.bytes + offset + 1, stored, SyscoreFit::InvalidParam);
}

SyscoreStatus SetText(uint8_t index, const char* v, uint16_t mask, size_t offset, size_t area) {
  if (v == nullptr) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  // Runs before the index check, so an overlong text with a bad index reports VALUE_TOO_LONG.
  if (std::strlen(v) > area) return SYSCORE_FAIL(SYSCORE_VALUE_TOO_LONG);
  if (!ValidIndex(index)) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  QelEmailAlertCfg record{};
  // "abc" is stored as 3, 'a', 'b', 'c', and an empty text as a length of 0. The area must stay
  // within 255 because the length has one byte.
  record.bytes[offset] = uint8_t(std::strlen(v));
  std::memcpy(record.bytes + offset + 1, v, std::strlen(v));
  return Write(index, mask, record);
}

}  // namespace

int AlertGetAlertID(uint8_t index, char* b) {
  if (b == nullptr || !ValidIndex(index)) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  // There is no length parameter, so the caller must supply at least two bytes: one digit, as the
  // index is at most 4, and the terminator.
  return SyscoreFormat(b, 2, SyscoreFit::InvalidParam, "%d", int(index));
}

int AlertGetEnabled(uint8_t index, char* b, uint16_t n) {
  if (b == nullptr || n <= 1 || !ValidIndex(index)) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  QelEmailAlertCfg record;
  if (SyscoreStatus s = Read(index, &record); s != SYSCORE_SUCCESS) return s;
  return SyscoreFlagText(b, n, record.bytes[rec::kAlertEnabled]);
}

int AlertSetEnabled(uint8_t index, const char* v) {
  if (v == nullptr || !UtilIsBooleanString(v)) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  if (!ValidIndex(index)) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  QelEmailAlertCfg record{};
  // The text has passed the boolean check, so its first character is enough to decide.
  record.bytes[rec::kAlertEnabled] = v[0] == '1' ? 1 : 0;
  return Write(index, 0x1, record);
}

int AlertGetEmailAddress(uint8_t i, char* b, uint16_t n) {
  return GetText(i, b, n, rec::kAlertAddress, rec::kAlertAddressArea);
}
int AlertSetEmailAddress(uint8_t i, const char* v) {
  return SetText(i, v, 0x2, rec::kAlertAddress, rec::kAlertAddressArea);
}
int AlertGetCustomMessage(uint8_t i, char* b, uint16_t n) {
  return GetText(i, b, n, rec::kAlertMessage, rec::kAlertMessageArea);
}
int AlertSetCustomMessage(uint8_t i, const char* v) {
  return SetText(i, v, 0x4, rec::kAlertMessage, rec::kAlertMessageArea);
}

// The lambda drops the length to fit AlertGetAlertID into the row's signature. A null setter marks
// the ID as read-only.
const IndexedPropertyTableEntry meAlertPropertyTable[5] = {
    {"AlertID", [](uint8_t i, char* b, uint16_t) { return AlertGetAlertID(i, b); }, nullptr},
    {"Enabled", AlertGetEnabled, AlertSetEnabled},
    {"EmailAddress", AlertGetEmailAddress, AlertSetEmailAddress},
    {"CustomMessage", AlertGetCustomMessage, AlertSetCustomMessage},
    {nullptr, nullptr, nullptr},
};
