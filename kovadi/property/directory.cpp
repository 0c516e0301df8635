// Directory-service properties over the directory settings records: each
// getter reads the group, each setter sends a zeroed record with its one
// field and its one mask bit.
#include "property/directory.h"

#include <cstring>

#include "base/strutil.h"
#include "property/record_props.h"

// Presents directory logins, smart card, user domain and LDAP settings as text properties. Setters
// check and parse their text before any controller call; getters fetch a record through a slot of
// g_pQelIpmi and format one field of it, except the id getters, which answer from the index alone.
// Settings with several entries go through ReadAt and WriteAt, which add an index, while single
// groups use the recprop helpers. The tables at the end are the way in from outside, since the
// functions themselves are local to this unit.
const char szLDAPPort[64] = "636";

namespace {

using namespace recprop;
namespace d = qeldir;

// The largest count a one-byte length can hold. Texts with a two-byte length use the limits below.
constexpr size_t kShortLimit = 255;
constexpr size_t kLongLimit = 1024;
constexpr size_t kRoleDnLimit = 1025;
// Fits "0x" with eight hex digits, the form FormatPrivilege writes, and also a ten-digit decimal
// number.
constexpr size_t kPrivilegeTextLimit = 10;

template <typename Record>
using IGet = QelIndexedGroupGetFn<Record> QelIpmi::*;
template <typename Record>
using ISet = QelIndexedGroupSetFn<Record> QelIpmi::*;

// Gives the caller a fresh record and has the controller fill it for one index. The index is
// passed on unchecked, so role group callers test it with RoleIndex first. After a failure the
// record may be allocated but must not be used.
template <typename Record>
SyscoreStatus ReadAt(IGet<Record> slot, uint8_t index, SyscoreRecord<Record>* record) {
  *record = SyscoreAllocRecord<Record>();
  if (!*record) return SYSCORE_FAIL(SYSCORE_NO_MEMORY);
  if (g_pQelIpmi == nullptr || (g_pQelIpmi->*slot)(g_pQelIpmi, index, record->get()) != 0)
    return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  return SYSCORE_SUCCESS;
}

// fill receives the bytes of a new record and writes one field; mask tells the controller which
// one. The other fields stay zero, so a mask bit without a matching write in fill would send a
// zero value for that field.
template <typename Record, typename Fill>
SyscoreStatus WriteAt(ISet<Record> slot, uint8_t index, uint16_t mask, Fill fill) {
  SyscoreRecord<Record> record = SyscoreAllocRecord<Record>();
  if (!record) return SYSCORE_FAIL(SYSCORE_NO_MEMORY);
  fill(record->bytes);
  if (g_pQelIpmi == nullptr || (g_pQelIpmi->*slot)(g_pQelIpmi, index, mask, record.get()) != 0)
    return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  return SYSCORE_SUCCESS;
}

// Writes a length and then the characters, without a terminator: "abc" with one length byte
// becomes 3, 'a', 'b', 'c'. Nothing is checked here. Callers limit the text beforehand, because a
// one-byte length would turn 256 into 0 and a longer text could run over the next field.
void PutText(uint8_t* at, size_t lengthBytes, const char* value) {
  const size_t n = std::strlen(value);
  if (lengthBytes == 2)
    qel::PutLe16(at, uint16_t(n));
  else
    at[0] = uint8_t(n);
  std::memcpy(at + lengthBytes, value, n);
}

// The stored text when it fits the buffer with its terminator, else 10.
SyscoreStatus CopyStored(char* buffer, uint16_t length, const uint8_t* at, size_t lengthBytes, size_t area) {
  size_t n = lengthBytes == 2 ? qel::GetLe16(at) : at[0];
  // The stored length comes from the controller, so it is cut to the field's area before copying;
  // otherwise a large two-byte count would read past the field.
  if (n > area) n = area;
  return SyscoreCopyText(buffer, length, at + lengthBytes, n, SyscoreFit::BufferTooSmall);
}

// Role groups are numbered from 1, so 0 is refused along with anything above kRoleGroups.
bool RoleIndex(uint8_t index) { return index >= 1 && index <= d::kRoleGroups; }

// Privilege words are read back as "0x%08x"; decimal and that form are both
// taken, so a saved configuration restores the same word.
SyscoreStatus ParsePrivilege(const char* value, uint32_t* word) {
  // Skips a space and the characters from tab to carriage return, the same set isspace accepts in
  // the C locale. Callers have already refused null.
  const char* p = value;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  // Blank text is an error, not a privilege of 0.
  if (*p == '\0') return SYSCORE_FAIL(SYSCORE_CONVERSION_FAILED);
  // Hex has to be recognised before the decimal branch, which would stop at the x and give 0 for
  // "0x000001ff" instead of 511.
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) return SyscoreParseUint32Checked(p, word);
  // Steps over a sign only to see whether a digit follows; the conversion itself starts at p, so
  // the sign still counts. Text with no digit there gives the word 0 and success.
  const char* digits = (*p == '+' || *p == '-') ? p + 1 : p;
  *word = (*digits >= '0' && *digits <= '9') ? uint32_t(StrToSint32(p)) : 0;
  return SYSCORE_SUCCESS;
}

// Writes ten characters and a terminator, so callers require a length above 10. A stored 511 reads
// "0x000001ff". The buffer is cleared in full first, leaving zeros behind the text.
SyscoreStatus FormatPrivilege(char* buffer, uint16_t length, const uint8_t* at) {
  std::memset(buffer, 0, length);
  return SyscoreFormat(buffer, length, SyscoreFit::InvalidParam, "0x%08x", qel::GetLe32(at));
}

// A uint8_t needs at most three digits, so 4 bytes always suffice: "255" and the terminator. No
// controller call is made.
int FormatId(uint8_t index, char* buffer, uint16_t length) {
  if (buffer == nullptr || length <= 3) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  return SyscoreFormat(buffer, length, SyscoreFit::InvalidParam, "%d", int(index));
}

// --- Standard-schema role groups ---------------------------------------

constexpr IGet<QelSsadCfg> kSsadGet = &QelIpmi::getQelSsadCfg;
constexpr ISet<QelSsadCfg> kSsadSet = &QelIpmi::setQelSsadCfg;

int SsadGetText(uint8_t index, char* buffer, uint16_t length, size_t offset) {
  // Demands room for a full field and its terminator before reading, so a buffer that passes can
  // hold any stored text.
  if (buffer == nullptr || length <= d::kShortArea || !RoleIndex(index)) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  SyscoreRecord<QelSsadCfg> record;
  const SyscoreStatus status = ReadAt(kSsadGet, index, &record);
  if (status != SYSCORE_SUCCESS) return status;
  return CopyStored(buffer, length, record->bytes + offset, 1, d::kShortArea);
}
int SsadSetText(uint8_t index, const char* value, size_t offset, uint16_t mask) {
  // The null test comes first because strlen needs a valid string. The limit keeps the count
  // within PutText's single length byte.
  if (value == nullptr || !RoleIndex(index) || std::strlen(value) > kShortLimit)
    return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  return WriteAt(kSsadSet, index, mask, [&](uint8_t* b) { PutText(b + offset, 1, value); });
}
int SsadGetRoleGroupId(uint8_t index, char* buffer, uint16_t length) {
  // FormatId takes any index, so the role group range has to be checked here.
  if (!RoleIndex(index)) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  return FormatId(index, buffer, length);
}
// Name and domain share one getter and one setter and differ in offset and mask bit. The setter
// for a field must use the offset its getter reads.
int SsadGetRoleGroupName(uint8_t i, char* b, uint16_t n) { return SsadGetText(i, b, n, d::kSsadName); }
int SsadSetRoleGroupName(uint8_t i, const char* v) { return SsadSetText(i, v, d::kSsadName, 0x1); }
int SsadGetRoleGroupDomain(uint8_t i, char* b, uint16_t n) { return SsadGetText(i, b, n, d::kSsadDomain); }
int SsadSetRoleGroupDomain(uint8_t i, const char* v) { return SsadSetText(i, v, d::kSsadDomain, 0x2); }
int SsadGetRoleGroupPrivilege(uint8_t index, char* buffer, uint16_t length) {
  // Eleven bytes are the least that holds the "0x" form with eight digits and its terminator.
  if (buffer == nullptr || length <= 10 || !RoleIndex(index)) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  SyscoreRecord<QelSsadCfg> record;
  const SyscoreStatus status = ReadAt(kSsadGet, index, &record);
  if (status != SYSCORE_SUCCESS) return status;
  return FormatPrivilege(buffer, length, record->bytes + d::kSsadPrivilege);
}
int SsadSetRoleGroupPrivilege(uint8_t index, const char* value) {
  // The limit counts the whole string, so leading spaces use up part of the ten characters.
  if (value == nullptr || std::strlen(value) > kPrivilegeTextLimit) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  if (!RoleIndex(index)) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  uint32_t word = 0;
  const SyscoreStatus status = ParsePrivilege(value, &word);
  // A text that cannot be converted ends here, before a record is allocated or sent.
  if (status != SYSCORE_SUCCESS) return status;
  return WriteAt(kSsadSet, index, 0x4, [&](uint8_t* b) { qel::PutLe32(b + d::kSsadPrivilege, word); });
}

// --- Smart card -------------------------------------------------------------

constexpr GetSlot<QelSmartCardCfg> kScGet = &QelIpmi::getQelSmartCardCfg;
constexpr SetSlot<QelSmartCardCfg> kScSet = &QelIpmi::setQelSmartCardCfg;

// Read as a number rather than a flag, since the setter below accepts three states, 0, 1 and 2.
int SmartCardGetSCLEnabled(char* buffer, uint16_t length) {
  return GetNumber(kScGet, buffer, length, 2, d::kScSclEnabled, Num::kU8);
}
int SmartCardSetSCLEnabled(const char* value) {
  // Compares whole strings, so "02" and "1 " are refused. This is also what makes value[0] - '0'
  // valid below: it can yield nothing but 0, 1 or 2.
  if (value == nullptr || (std::strcmp(value, "0") != 0 && std::strcmp(value, "1") != 0 && std::strcmp(value, "2") != 0))
    return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  return SetNumber(kScSet, 0x1, d::kScSclEnabled, Num::kU8, uint32_t(value[0] - '0'));
}
int SmartCardGetCRLEnabled(char* buffer, uint16_t length) { return GetFlag(kScGet, buffer, length, 2, d::kScCrlEnabled); }
// A plain on/off setting, so it takes whatever ParseBoolean accepts, unlike the three-state
// setting above.
int SmartCardSetCRLEnabled(const char* value) {
  uint8_t flag = 0;
  const SyscoreStatus status = ParseBoolean(value, &flag);
  if (status != SYSCORE_SUCCESS) return status;
  return SetNumber(kScSet, 0x2, d::kScCrlEnabled, Num::kU8, flag);
}

// --- User domains (the operations check the index) --------------------------

int UdGetUserDomainId(uint8_t index, char* buffer, uint16_t length) { return FormatId(index, buffer, length); }
// Does not demand a full-size buffer as SsadGetText does. CopyStored decides after the read, so a
// short buffer works when the stored name and its terminator fit.
int UdGetUserDomainName(uint8_t index, char* buffer, uint16_t length) {
  if (buffer == nullptr) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  SyscoreRecord<QelUdCfg> record;
  const SyscoreStatus status = ReadAt(&QelIpmi::getQelUdCfg, index, &record);
  if (status != SYSCORE_SUCCESS) return status;
  return CopyStored(buffer, length, record->bytes + d::kUdName, 1, d::kShortArea);
}
int UdSetUserDomainName(uint8_t index, const char* value) {
  // The index is left to the controller operation, but the length must be checked here because
  // PutText does not.
  if (value == nullptr || std::strlen(value) > kShortLimit) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  return WriteAt(&QelIpmi::setQelUdCfg, index, 0x1, [&](uint8_t* b) { PutText(b + d::kUdName, 1, value); });
}

// --- Generic LDAP -----------------------------------------------------------

constexpr GetSlot<QelLDAPCfg> kLdapGet = &QelIpmi::getQelLDAPCfg;
constexpr SetSlot<QelLDAPCfg> kLdapSet = &QelIpmi::setQelLDAPCfg;

template <size_t Offset, uint16_t Mask>
int LdapFlagGet(char* buffer, uint16_t length) { return GetFlag(kLdapGet, buffer, length, 2, Offset); }
// Mask and Offset must belong to the same field; the table passes both, and the getter beside it
// takes the same pair.
template <size_t Offset, uint16_t Mask>
int LdapFlagSet(const char* value) {
  uint8_t flag = 0;
  const SyscoreStatus status = ParseBoolean(value, &flag);
  if (status != SYSCORE_SUCCESS) return status;
  return SetNumber(kLdapSet, Mask, Offset, Num::kU8, flag);
}
template <size_t Offset, size_t LengthBytes>
int LdapTextGet(char* buffer, uint16_t length) {
  // The width of the length prefix also selects the field size, and the buffer must hold that area
  // plus a terminator. A wrong LengthBytes in the table would therefore read the text from the
  // wrong place as well as apply the wrong size.
  constexpr size_t area = LengthBytes == 2 ? d::kLongArea : d::kShortArea;
  return GetText(kLdapGet, buffer, length, uint16_t(area + 1), Offset, LengthBytes, area);
}
template <size_t Offset, size_t LengthBytes, uint16_t Mask>
int LdapTextSet(const char* value) {
  // A two-byte length allows 1024 characters, a one-byte length 255. The value must agree with the
  // getter's LengthBytes for the same field.
  const size_t limit = LengthBytes == 2 ? kLongLimit : kShortLimit;
  if (value == nullptr || std::strlen(value) > limit) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  return SetText(kLdapSet, Mask, Offset, LengthBytes, value);
}
int LDAPGetPort(char* buffer, uint16_t length) {
  // The array is 64 bytes long, so strlen is used: "636" asks for 4 bytes.
  return GetNumber(kLdapGet, buffer, length, uint16_t(std::strlen(szLDAPPort) + 1), d::kLdapPort, Num::kU16);
}
int LDAPSetPort(const char* value) {
  if (value == nullptr || std::strlen(value) >= 64) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  uint32_t port = 0;
  const SyscoreStatus status = SyscoreScanUnsigned(value, &port);
  if (status != SYSCORE_SUCCESS) return status;
  // Keeps the low 16 bits, the width of the stored field, so 66172 is stored as 636. The console
  // redirection ports refuse such values instead.
  return SetNumber(kLdapSet, 0x4, d::kLdapPort, Num::kU16, port & 0xFFFF);
}

// --- LDAP role groups -------------------------------------------------------

constexpr IGet<QelLDAPRoleGroupCfg> kRoleGet = &QelIpmi::getQelLDAPRoleGroupCfg;
constexpr ISet<QelLDAPRoleGroupCfg> kRoleSet = &QelIpmi::setQelLDAPRoleGroupCfg;

int LDAPRoleGroupGetId(uint8_t index, char* buffer, uint16_t length) {
  if (!RoleIndex(index)) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  return FormatId(index, buffer, length);
}
// The DN has a two-byte length, so it may be longer than the one-byte texts above. A short buffer
// is noticed in CopyStored, after the record has been read.
int LDAPRoleGroupGetDN(uint8_t index, char* buffer, uint16_t length) {
  if (buffer == nullptr || !RoleIndex(index)) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  SyscoreRecord<QelLDAPRoleGroupCfg> record;
  const SyscoreStatus status = ReadAt(kRoleGet, index, &record);
  if (status != SYSCORE_SUCCESS) return status;
  return CopyStored(buffer, length, record->bytes + d::kRoleDn, 2, d::kLongArea);
}
int LDAPRoleGroupSetDN(uint8_t index, const char* value) {
  // Checked before PutText copies, which has no bound of its own.
  if (value == nullptr || !RoleIndex(index) || std::strlen(value) > kRoleDnLimit)
    return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  return WriteAt(kRoleSet, index, 0x1, [&](uint8_t* b) { PutText(b + d::kRoleDn, 2, value); });
}
int LDAPRoleGroupGetPrivilege(uint8_t index, char* buffer, uint16_t length) {
  // Same 11-byte minimum as the other privilege getter, because both format through
  // FormatPrivilege.
  if (buffer == nullptr || length <= 10 || !RoleIndex(index)) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  SyscoreRecord<QelLDAPRoleGroupCfg> record;
  const SyscoreStatus status = ReadAt(kRoleGet, index, &record);
  if (status != SYSCORE_SUCCESS) return status;
  return FormatPrivilege(buffer, length, record->bytes + d::kRolePrivilege);
}
int LDAPRoleGroupSetPrivilege(uint8_t index, const char* value) {
  if (value == nullptr || std::strlen(value) > kPrivilegeTextLimit || !RoleIndex(index))
    return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  uint32_t word = 0;
  const SyscoreStatus status = ParsePrivilege(value, &word);
  if (status != SYSCORE_SUCCESS) return status;
  // Mask bits belong to their record: the privilege is 0x2 here but 0x4 in the standard-schema
  // record, so they cannot be shared between the two.
  return WriteAt(kRoleSet, index, 0x2, [&](uint8_t* b) { qel::PutLe32(b + d::kRolePrivilege, word); });
}

}  // namespace

// Indexed table: its functions take the entry's index before the buffer or value. The id has no
// setter because it is the index itself.
const IndexedPropertyTableEntry oemSsadPropertyTable[5] = {
    {"RoleGroupId", SsadGetRoleGroupId, nullptr},
    {"RoleGroupName", SsadGetRoleGroupName, SsadSetRoleGroupName},
    {"RoleGroupDomain", SsadGetRoleGroupDomain, SsadSetRoleGroupDomain},
    {"RoleGroupPrivilge", SsadGetRoleGroupPrivilege, SsadSetRoleGroupPrivilege},
    {nullptr, nullptr, nullptr},
};
// Two properties and the null row. The sizes of these tables count that row, so adding a property
// means raising the size here and wherever the table is declared.
const PropertyTableEntry oemSmartCardPropertyTable[3] = {
    {"SCLEnabled", SmartCardGetSCLEnabled, SmartCardSetSCLEnabled},
    {"CRLEnabled", SmartCardGetCRLEnabled, SmartCardSetCRLEnabled},
    {nullptr, nullptr, nullptr},
};
// The id is formatted from the index without a controller call, so reading it does not show that
// the domain exists.
const IndexedPropertyTableEntry oemUdPropertyTable[3] = {
    {"UserDomainId", UdGetUserDomainId, nullptr},
    {"UserDomainName", UdGetUserDomainName, UdSetUserDomainName},
    {nullptr, nullptr, nullptr},
};
// Mask bits run from 0x1 to 0x400, one for each of the eleven properties. BindPassword has no
// getter, so the password can be set but not read back here, and code that walks the table must
// accept a null getter.
const PropertyTableEntry oemLDAPPropertyTable[12] = {
    {"Enabled", LdapFlagGet<d::kLdapEnabled, 0x1>, LdapFlagSet<d::kLdapEnabled, 0x1>},
    {"ServerName", LdapTextGet<d::kLdapServer, 2>, LdapTextSet<d::kLdapServer, 2, 0x2>},
    {"Port", LDAPGetPort, LDAPSetPort},
    {"BaseDN", LdapTextGet<d::kLdapBaseDn, 1>, LdapTextSet<d::kLdapBaseDn, 1, 0x8>},
    {"UserAttribute", LdapTextGet<d::kLdapUserAttr, 1>, LdapTextSet<d::kLdapUserAttr, 1, 0x10>},
    {"GroupAttribute", LdapTextGet<d::kLdapGroupAttr, 1>, LdapTextSet<d::kLdapGroupAttr, 1, 0x20>},
    {"GroupAttrIsDN", LdapFlagGet<d::kLdapGroupIsDn, 0x40>, LdapFlagSet<d::kLdapGroupIsDn, 0x40>},
    {"BindDN", LdapTextGet<d::kLdapBindDn, 1>, LdapTextSet<d::kLdapBindDn, 1, 0x80>},
    {"BindPassword", nullptr, LdapTextSet<d::kLdapBindPassword, 1, 0x100>},
    {"SearchFilter", LdapTextGet<d::kLdapFilter, 2>, LdapTextSet<d::kLdapFilter, 2, 0x200>},
    {"CertValidationEnabled", LdapFlagGet<d::kLdapCertValid, 0x400>, LdapFlagSet<d::kLdapCertValid, 0x400>},
    {nullptr, nullptr, nullptr},
};
// Same layout as the standard-schema table, but over the LDAP role group record with its own
// offsets and masks.
const IndexedPropertyTableEntry oemLDAPRoleGroupPropertyTable[4] = {
    {"LDAPRoleGroupId", LDAPRoleGroupGetId, nullptr},
    {"LDAPRoleGroupDN", LDAPRoleGroupGetDN, LDAPRoleGroupSetDN},
    {"LDAPRoleGroupPrivilege", LDAPRoleGroupGetPrivilege, LDAPRoleGroupSetPrivilege},
    {nullptr, nullptr, nullptr},
};
