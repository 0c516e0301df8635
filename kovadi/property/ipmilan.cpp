// IPMI over LAN properties: channel access, privilege limit, the trap
// community and alert state, and the channel's K_G key (never traced).
#include <cstring>

#include "base/strutil.h"
#include "property/netprop.h"
#include "property/network.h"
#include "property/record_props.h"

namespace {

// Reads and changes the IPMI LAN channel through individual slots of the controller interface, not
// through one settings record. Text properties are checked and converted here, then passed to
// their slot, and a slot's failure becomes the lower-layer status. Enabling or disabling the
// channel has an extra step: the directory settings are probed first and can stop the change. The
// channel key is handled as raw bytes by two functions outside the property table.
constexpr size_t kCommunityBytes = 18;
constexpr uint32_t kHighestPrivilege = 4;

// Folds a slot's result into two outcomes, so the specific interface status is not passed on to
// the caller.
SyscoreStatus Done(bool ok) { return ok ? SYSCORE_SUCCESS : SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED); }

// A 0/1 word of a slot as a flag text.
template <typename Fn>
int GetWord(Fn QelIpmi::*slot, char* buffer, uint16_t length) {
  // Room for one digit and the terminator is required before the controller is asked.
  if (buffer == nullptr || length <= 1) return int(SYSCORE_FAIL(SYSCORE_INVALID_PARAM));
  const auto fn = netprop::Slot(slot);
  uint32_t word = 0;
  // A slot that is not available and a call that fails give the same status; the word is used
  // after a success only.
  if (fn == nullptr || fn(g_pQelIpmi, &word) != QELIPMI_SUCCESS) return int(SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED));
  return int(SyscoreFlagText(buffer, length, word));
}

}  // namespace

int IpmiLanGetEnabled(char* buffer, uint16_t length) { return GetWord(&QelIpmi::getLanChanState, buffer, length); }

int IpmiLanSetEnabled(const char* value) {
  uint8_t flag = 0;
  SyscoreStatus status = recprop::ParseBoolean(value, &flag);
  if (status != SYSCORE_SUCCESS) return int(status);
  // Must come before the probe, which reads getQelAdCfg through this pointer.
  if (g_pQelIpmi == nullptr) return int(SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED));
  // Nothing changes unless the directory settings can be read, or the
  // controller has none (it does not implement the request): then no
  // directory setting can keep the channel off.
  QelIpmiClearLastAnswer();
  // The last answer was cleared just above, so the refusal test below judges this probe and not a
  // reply left by an earlier call.
  const QelIpmiStatus directory = netprop::ProbeRecord(g_pQelIpmi->getQelAdCfg);
  // Success and "not implemented" both go on to the write. Another failure is returned in
  // translated form and leaves the channel as it was.
  if (directory != QELIPMI_SUCCESS && !QelIpmiLastRefusedAsUnimplemented()) return int(netprop::Lower(directory));
  return int(Done(g_pQelIpmi->setLanChanState(g_pQelIpmi, flag) == QELIPMI_SUCCESS));
}

int IpmiLanGetMinPrivilege(char* buffer, uint16_t length) {
  if (buffer == nullptr || length <= 1) return int(SYSCORE_FAIL(SYSCORE_INVALID_PARAM));
  uint32_t limit = 0;
  if (g_pQelIpmi == nullptr || g_pQelIpmi->getLanChanPrivLimit(g_pQelIpmi, &limit) != QELIPMI_SUCCESS)
    return int(SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED));
  // Prints the limit as the channel reports it, without comparing it with kHighestPrivilege.
  return int(SyscoreFormat(buffer, length, SyscoreFit::InvalidParam, "%u", limit));
}

int IpmiLanSetMinPrivilege(const char* value) {
  // The text is checked before conversion, so the number below comes from input that CheckNumber
  // accepted.
  const SyscoreStatus status = netprop::CheckNumber(value);
  if (status != SYSCORE_SUCCESS) return int(status);
  const uint32_t limit = StrToUint32(value);
  // Above administrator: traced, and left to the channel to refuse.
  if (limit > kHighestPrivilege) QEL_TRACE_ASSERT();
  if (g_pQelIpmi == nullptr) return int(SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED));
  return int(Done(g_pQelIpmi->setLanChanPrivLimit(g_pQelIpmi, limit) == QELIPMI_SUCCESS));
}

int IpmiLanGetPetCommunityName(char* buffer, uint16_t length) {
  // Asks for at least 19 bytes even when the stored name is short, so the outcome does not depend
  // on the current name.
  if (buffer == nullptr || length <= kCommunityBytes) return int(SYSCORE_FAIL(SYSCORE_INVALID_PARAM));
  // One byte more than the field: a name of 18 characters fills the field and leaves no terminator
  // of its own.
  char field[kCommunityBytes + 1] = {};
  if (g_pQelIpmi == nullptr || g_pQelIpmi->getLanPetCommunityName(g_pQelIpmi, field) != QELIPMI_SUCCESS)
    return int(SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED));
  // Set again after the call so that strlen stops inside the array whatever the slot wrote.
  field[kCommunityBytes] = '\0';
  return int(SyscoreCopyText(buffer, length, field, std::strlen(field), SyscoreFit::InvalidParam));
}

int IpmiLanSetPetCommunityName(const char* value) {
  // A name of 18 characters is accepted and one of 19 refused. An empty name passes and is sent.
  if (value == nullptr || std::strlen(value) > kCommunityBytes) return int(SYSCORE_FAIL(SYSCORE_INVALID_PARAM));
  if (g_pQelIpmi == nullptr) return int(SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED));
  return int(Done(g_pQelIpmi->setLanPetCommunityName(g_pQelIpmi, value) == QELIPMI_SUCCESS));
}

int IpmiLanGetAlertsEnabled(char* buffer, uint16_t length) { return GetWord(&QelIpmi::getPetState, buffer, length); }

int IpmiLanSetAlertsEnabled(const char* value) {
  uint8_t flag = 0;
  const SyscoreStatus status = recprop::ParseBoolean(value, &flag);
  if (status != SYSCORE_SUCCESS) return int(status);
  if (g_pQelIpmi == nullptr) return int(SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED));
  // The parsed flag is one byte, while the slot takes a 32-bit word.
  return int(Done(g_pQelIpmi->setPetState(g_pQelIpmi, uint32_t(flag)) == QELIPMI_SUCCESS));
}

// Takes raw bytes, not text. The slot receives no length, so the caller must supply at least
// kLanKeyBytes; a longer buffer is accepted, and its length is not passed on.
int IpmiLanSetEncryptionKey(const uint8_t* key, uint8_t length) {
  if (key == nullptr || length < kLanKeyBytes) return int(SYSCORE_FAIL(SYSCORE_INVALID_PARAM));
  if (g_pQelIpmi == nullptr) return int(SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED));
  return int(Done(g_pQelIpmi->setChanSecurityKey(g_pQelIpmi, kLanKeyIdKg, key) == QELIPMI_SUCCESS));
}

// The slot writes straight into the caller's buffer, which is why a short one is refused up front.
// The contents count only when the call succeeds, and the caller must keep them out of traces too.
int IpmiLanGetEncryptionKey(uint8_t* key, uint8_t length) {
  if (key == nullptr || length < kLanKeyBytes) return int(SYSCORE_FAIL(SYSCORE_INVALID_PARAM));
  if (g_pQelIpmi == nullptr) return int(SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED));
  return int(Done(g_pQelIpmi->getChanSecurityKey(g_pQelIpmi, kLanKeyIdKg, key) == QELIPMI_SUCCESS));
}

// The key functions are absent because their byte-array signatures do not fit a row of text
// accessors.
const PropertyTableEntry oemIpmiLanPropertyTable[5] = {
    {"Enabled", IpmiLanGetEnabled, IpmiLanSetEnabled},
    {"MinPrivilege", IpmiLanGetMinPrivilege, IpmiLanSetMinPrivilege},
    {"PetCommunityName", IpmiLanGetPetCommunityName, IpmiLanSetPetCommunityName},
    {"AlertsEnabled", IpmiLanGetAlertsEnabled, IpmiLanSetAlertsEnabled},
    {nullptr, nullptr, nullptr},
};
