// IPMI user properties over the user operations of the controller-access table.
#include "property/users.h"

#include <cstring>

#include "base/strutil.h"
#include "property/record_props.h"

namespace {

// The limits count characters without the terminator, so a name of exactly 16 is still accepted.
constexpr size_t kNameLimit = 16;
constexpr size_t kPasswordLimit = 20;
// Far more than the ten characters of a "0x%08x" word, which leaves room for leading blanks.
constexpr size_t kPrivilegeWordLimit = 31;

// User numbers run from 1 to 16; 0 is refused.
bool IndexValid(uint8_t index) { return index >= 1 && index <= 16; }

// Every access layer error becomes one status, so callers cannot tell the causes apart.
SyscoreStatus Lower(QelIpmiStatus status) {
  return status == QELIPMI_SUCCESS ? SYSCORE_SUCCESS : SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
}

// Has to hold before a slot is called. The functions below test their arguments first, so a bad
// argument is reported as such even when there is no table.
bool TableReady() { return g_pQelIpmi != nullptr; }

// The privilege limits read as a signed decimal number: an empty or blank
// text gives 14, a text without leading digits (hexadecimal too) reads as 0.
SyscoreStatus ScanDecimal(const char* value, uint32_t* out) {
  const char* p = value;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  if (*p == '\0') return SYSCORE_FAIL(SYSCORE_CONVERSION_FAILED);
  // Remembered before the sign is skipped, because the conversion below needs to see it. The sign
  // is stepped over only to find out whether a digit follows.
  const char* sign = p;
  if (*p == '+' || *p == '-') ++p;
  // A text such as "abc" or a lone "-" counts as 0 and not as an error.
  if (*p < '0' || *p > '9') {
    *out = 0;
    return SYSCORE_SUCCESS;
  }
  *out = uint32_t(StrToSint32(sign));
  return SYSCORE_SUCCESS;
}

// Serves diagnostics only: the result decides whether something is traced, not which status is
// returned.
bool KnownLimit(uint32_t value) { return value == 0 || value == 2 || value == 3 || value == 4 || value == 15; }

using ReadState = QelIpmiStatus (*)(QelIpmi*, uint8_t, uint32_t*);

// Shared by the flag and limit getters. The slot is a pointer to member, so the table is named
// twice: once to find the function and once as its first argument.
template <typename Slot>
SyscoreStatus GetWord(uint8_t index, uint32_t* value, Slot slot) {
  if (!TableReady()) return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  return Lower((g_pQelIpmi->*slot)(g_pQelIpmi, index, value));
}

// The word is read into a local first, so the caller's buffer is not written when the read fails.
SyscoreStatus GetFlagOf(uint8_t index, char* buffer, uint16_t length, QelUserStateGetFn QelIpmi::*slot) {
  if (buffer == nullptr || length <= 1 || !IndexValid(index)) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  uint32_t state = 0;
  const SyscoreStatus status = GetWord(index, &state, slot);
  if (status != SYSCORE_SUCCESS) return status;
  return SyscoreFlagText(buffer, length, state);
}

// The size test lets a two-byte buffer through, enough for limits of one digit. A limit of 15
// needs three bytes, which is left to SyscoreFormat to judge.
SyscoreStatus GetLimitOf(uint8_t index, char* buffer, uint16_t length, QelUserStateGetFn QelIpmi::*slot) {
  if (buffer == nullptr || length <= 1 || !IndexValid(index)) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  uint32_t limit = 0;
  const SyscoreStatus status = GetWord(index, &limit, slot);
  if (status != SYSCORE_SUCCESS) return status;
  return SyscoreFormat(buffer, length, SyscoreFit::InvalidParam, "%u", limit);
}

// The text is parsed before the index is tested; nothing is sent unless both are valid.
SyscoreStatus SetFlagOf(uint8_t index, const char* value, QelUserStateSetFn QelIpmi::*slot) {
  uint8_t flag = 0;
  SyscoreStatus status = recprop::ParseBoolean(value, &flag);
  if (status != SYSCORE_SUCCESS) return status;
  if (!IndexValid(index)) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  if (!TableReady()) return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  return Lower((g_pQelIpmi->*slot)(g_pQelIpmi, index, flag));
}

// Hexadecimal is not understood here, unlike in UserSetQelPrivilege: "0x4" is read as 0.
SyscoreStatus SetLimitOf(uint8_t index, const char* value, QelUserStateSetFn QelIpmi::*slot) {
  if (value == nullptr || !IndexValid(index)) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  uint32_t limit = 0;
  const SyscoreStatus status = ScanDecimal(value, &limit);
  if (status != SYSCORE_SUCCESS) return status;
  if (!KnownLimit(limit)) QEL_TRACE_ASSERT();
  if (!TableReady()) return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  return Lower((g_pQelIpmi->*slot)(g_pQelIpmi, index, limit));
}

}  // namespace

// Password has no getter, so it can be set but not read back; UserID has no setter. The row of
// nulls ends the table.
const IndexedPropertyTableEntry meUserPropertyTable[9] = {
    {"UserID", UserGetUserID, nullptr},
    {"Enabled", UserGetEnabled, UserSetEnabled},
    {"UserName", UserGetUserName, UserSetName},
    {"Password", nullptr, UserSetPassword},
    {"QelPrivilege", UserGetQelPrivilege, UserSetQelPrivilege},
    {"LanPrivilege", UserGetLanPrivilege, UserSetLanPrivilege},
    {"SerialPrivilege", UserGetSerialPrivilege, UserSetSerialPrivilege},
    {"SOLEnabled", UserGetSOLEnabled, UserSolEnable},
    {nullptr, nullptr, nullptr},
};

// Echoes the index without asking the controller, so it works before the table exists.
int UserGetUserID(uint8_t index, char* buffer, uint16_t length) {
  if (buffer == nullptr || length <= 3 || !IndexValid(index)) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  return SyscoreFormat(buffer, length, SyscoreFit::InvalidParam, "%d", int(index));
}

// This and the following state and privilege functions differ only in the slot they pass; checks,
// conversion and status all lie in the four shared helpers.
int UserGetEnabled(uint8_t index, char* buffer, uint16_t length) {
  return GetFlagOf(index, buffer, length, &QelIpmi::getUserState);
}
int UserSetEnabled(uint8_t index, const char* value) { return SetFlagOf(index, value, &QelIpmi::setUserState); }
int UserGetSOLEnabled(uint8_t index, char* buffer, uint16_t length) {
  return GetFlagOf(index, buffer, length, &QelIpmi::getUserIpmiSolState);
}
int UserSolEnable(uint8_t index, const char* value) { return SetFlagOf(index, value, &QelIpmi::setUserIpmiSolState); }
int UserGetLanPrivilege(uint8_t index, char* buffer, uint16_t length) {
  return GetLimitOf(index, buffer, length, &QelIpmi::getUserIpmiLanPriv);
}
int UserSetLanPrivilege(uint8_t index, const char* value) {
  return SetLimitOf(index, value, &QelIpmi::setUserIpmiLanPriv);
}
int UserGetSerialPrivilege(uint8_t index, char* buffer, uint16_t length) {
  return GetLimitOf(index, buffer, length, &QelIpmi::getUserIpmiSerialPriv);
}
int UserSetSerialPrivilege(uint8_t index, const char* value) {
  return SetLimitOf(index, value, &QelIpmi::setUserIpmiSerialPriv);
}

int UserGetQelPrivilege(uint8_t index, char* buffer, uint16_t length) {
  // "0x", eight digits and the terminator need eleven bytes.
  if (buffer == nullptr || length <= 10 || !IndexValid(index)) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  // Cleared before the table is used, so after a failed read the caller finds an empty text and
  // not old content.
  std::memset(buffer, 0, length);
  if (!TableReady()) return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  uint32_t word = 0;
  const SyscoreStatus status = Lower(g_pQelIpmi->getQelUserPriv(g_pQelIpmi, index, &word));
  if (status != SYSCORE_SUCCESS) return status;
  return SyscoreFormat(buffer, length, SyscoreFit::InvalidParam, "0x%08x", word);
}

// The word is written back as it is read ("0x%08x"): hexadecimal is taken
// as well as decimal, so a saved configuration restores the same word.
int UserSetQelPrivilege(uint8_t index, const char* value) {
  if (value == nullptr || std::strlen(value) > kPrivilegeWordLimit || !IndexValid(index))
    return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  uint32_t word = 0;
  // Runs for hexadecimal input too: it refuses an empty or blank text, and the 0 it yields for a
  // "0x" text is replaced below.
  SyscoreStatus status = ScanDecimal(value, &word);
  if (status != SYSCORE_SUCCESS) return status;
  // The blanks are skipped again because ScanDecimal does not hand back its position. For "
  // 0x00000004" the prefix is then found and the word becomes 4.
  const char* p = value;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    if ((status = SyscoreParseUint32Checked(p, &word)) != SYSCORE_SUCCESS) return status;
  }
  // An unusual word is only logged and is still written, since the privilege word may hold other
  // combinations than the listed ones.
  if (!KnownLimit(word)) QEL_TRACE_DEBUG("privilege word 0x%08x\n", word);
  if (!TableReady()) return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  return Lower(g_pQelIpmi->setQelUserPriv(g_pQelIpmi, index, word));
}

int UserGetUserName(uint8_t index, char* buffer, uint16_t length) {
  if (buffer == nullptr || length <= kNameLimit || !IndexValid(index)) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  // One zeroed byte more than the longest name, so that a name filling all 16 bytes can still be
  // terminated.
  SyscoreRecord<uint8_t> work(static_cast<uint8_t*>(std::calloc(1, kNameLimit + 1)));
  if (!work) return SYSCORE_FAIL(SYSCORE_NO_MEMORY);
  if (!TableReady()) return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  const SyscoreStatus status = Lower(g_pQelIpmi->getUsername(g_pQelIpmi, index, work.get()));
  if (status != SYSCORE_SUCCESS) return status;
  // Set again after the read, so the strlen below ends inside the buffer whatever the slot has
  // written.
  work.get()[kNameLimit] = 0;
  return SyscoreCopyText(buffer, length, work.get(), std::strlen(reinterpret_cast<const char*>(work.get())),
                         SyscoreFit::InvalidParam);
}

// The length is tested before the table is used; a name that is too long is refused, not
// shortened.
int UserSetName(uint8_t index, const char* value) {
  if (value == nullptr || !IndexValid(index) || std::strlen(value) > kNameLimit)
    return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  if (!TableReady()) return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  return Lower(g_pQelIpmi->setUsername(g_pQelIpmi, index, value));
}

// Works like UserSetName with the larger limit of 20 characters.
int UserSetPassword(uint8_t index, const char* value) {
  if (value == nullptr || !IndexValid(index) || std::strlen(value) > kPasswordLimit)
    return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  if (!TableReady()) return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  return Lower(g_pQelIpmi->setPassword(g_pQelIpmi, index, value));
}

// Applies the same limits as the two setters, so a name or password that could not have been
// stored is refused without asking the controller. A rejected login and a failed command both come
// back as SYSCORE_LOWER_LAYER_FAILED.
int UserValidate(uint8_t index, const char* name, const char* password) {
  if (name == nullptr || !IndexValid(index) || std::strlen(name) > kNameLimit || password == nullptr ||
      std::strlen(password) > kPasswordLimit)
    return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  if (!TableReady()) return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  return Lower(g_pQelIpmi->validateUser(g_pQelIpmi, index, name, password));
}
