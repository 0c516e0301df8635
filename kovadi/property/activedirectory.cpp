// Active Directory properties: each getter reads its record, each setter
// sends a zeroed record with its one field and mask bit.
#include "property/activedirectory.h"

#include <cstring>

#include "property/record_props.h"

// Maps property names to getter and setter functions over two controller records, the directory
// settings and the service look-up. A getter checks the caller's buffer, reads the whole record
// and renders one field as text; a setter validates its text first and then writes one field under
// its mask bit. The table at the end ties each name to an offset and mask, mostly through
// templates, and callers reach the functions through it.
const char szAdTimeout[64] = "120";

namespace {

using namespace recprop;
namespace d = qeldir;

// Constant member pointers, so that they can serve as template arguments in the table rows as well
// as ordinary call arguments.
constexpr GetSlot<QelAdCfg> kAdGet = &QelIpmi::getQelAdCfg;
constexpr SetSlot<QelAdCfg> kAdSet = &QelIpmi::setQelAdCfg;
constexpr GetSlot<QelAdSrvLookUp> kSrvGet = &QelIpmi::getQelAdSrvLookUp;
constexpr SetSlot<QelAdSrvLookUp> kSrvSet = &QelIpmi::setQelAdSrvLookUp;

// One digit and the terminator.
constexpr uint16_t kFlagMinimum = 2;
// Sized for the longest text the area can hold plus its terminator, so a smaller buffer is refused
// even when the stored text is short.
constexpr uint16_t kTextMinimum = uint16_t(d::kShortArea + 1);
constexpr size_t kTextLimit = 255;
constexpr size_t kNumberTextLimit = 255;

// --- Flags ---------------------------------------------------------------

template <typename Record, GetSlot<Record> Get, size_t Offset>
int FlagGet(char* buffer, uint16_t length) { return GetFlag(Get, buffer, length, kFlagMinimum, Offset); }
// Offset and mask are template arguments because the setter signature has no room for them: each
// table row instantiates its own function.
template <typename Record, SetSlot<Record> Set, size_t Offset, uint16_t Mask>
int FlagSet(const char* value) {
  uint8_t flag = 0;
  // A rejected text returns here, before anything is sent to the controller.
  const SyscoreStatus status = ParseBoolean(value, &flag);
  if (status != SYSCORE_SUCCESS) return status;
  return SetNumber(Set, Mask, Offset, Num::kU8, flag);
}

// --- Texts of the directory settings record (length byte, 256 bytes) -------

template <size_t Offset>
int AdTextGet(char* buffer, uint16_t length) {
  return GetText(kAdGet, buffer, length, kTextMinimum, Offset, 1, d::kShortArea);
}
// TooLong is a parameter because the rows differ in the status they give for an overlong text.
template <size_t Offset, uint16_t Mask, SyscoreStatus TooLong>
int AdTextSet(const char* value) {
  const SyscoreStatus status = SyscoreCheckText(value, kTextLimit, TooLong);
  if (status != SYSCORE_SUCCESS) return status;
  return SetText(kAdSet, Mask, Offset, 1, value);
}

// --- Texts of the look-up record: the length byte apart from its characters --

template <size_t LengthAt, size_t CharsAt>
int SrvTextGet(char* buffer, uint16_t length) {
  // The buffer is checked before the read, so a bad call costs no controller access.
  SyscoreStatus status = CheckBuffer(buffer, length, kTextMinimum);
  if (status != SYSCORE_SUCCESS) return status;
  SyscoreRecord<QelAdSrvLookUp> record;
  if ((status = Read(kSrvGet, &record)) != SYSCORE_SUCCESS) return status;
  // The length sits at its own offset, away from the characters, which is why this getter takes
  // the record apart itself instead of using GetText.
  size_t n = record->bytes[LengthAt];
  // Keeps the copy within the character area even if the record reports a larger length.
  if (n > d::kShortArea) n = d::kShortArea;
  return SyscoreCopyText(buffer, length, record->bytes + CharsAt, n, SyscoreFit::BufferTooSmall);
}
// Uses the default overlong status of SyscoreCheckText, 9, unlike most texts of the settings
// record.
template <size_t LengthAt, size_t CharsAt, uint16_t Mask>
int SrvTextSet(const char* value) {
  const SyscoreStatus status = SyscoreCheckText(value, kTextLimit);
  if (status != SYSCORE_SUCCESS) return status;
  const size_t n = std::strlen(value);
  // The lambda fills the record's bytes; value and n are captured by reference, so it must not be
  // kept beyond this call.
  return Write(kSrvSet, Mask, [&](uint8_t* bytes) {
    // The 255-character limit checked above lets the length fit in one byte. The characters are
    // stored without a terminator, so this byte alone marks where they end.
    bytes[LengthAt] = uint8_t(n);
    std::memcpy(bytes + CharsAt, value, n);
  });
}

// --- Numbers ("%u"; a value longer than the buffer gives 2, nothing written) --

SyscoreStatus NumberGet(char* buffer, uint16_t length, uint16_t minimum, size_t offset, Num width) {
  // The minimum is only a first check: a longer number can still fail in SyscoreFormat, which then
  // leaves the buffer untouched.
  SyscoreStatus status = CheckBuffer(buffer, length, minimum);
  if (status != SYSCORE_SUCCESS) return status;
  SyscoreRecord<QelAdCfg> record;
  if ((status = Read(kAdGet, &record)) != SYSCORE_SUCCESS) return status;
  return SyscoreFormat(buffer, length, SyscoreFit::InvalidParam, "%u", Load(record->bytes + offset, width));
}
SyscoreStatus NumberSet(const char* value, uint16_t mask, size_t offset, Num width) {
  // Null is tested first because strlen needs a real string. A text of 255 characters passes and
  // one of 256 gives status 2, before any digits are read.
  if (value == nullptr || std::strlen(value) >= kNumberTextLimit + 1) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  uint32_t number = 0;
  const SyscoreStatus status = SyscoreScanUnsigned(value, &number);
  if (status != SYSCORE_SUCCESS) return status;
  return SetNumber(kAdSet, mask, offset, width, number);
}

int AdGetTimeout(char* buffer, uint16_t length) {
  // The sample "120" sets the minimum at 3 + 1 = 4 bytes. A stored 1000 needs 5, so a 4-byte
  // buffer passes the check but gets status 2 from the formatting.
  return NumberGet(buffer, length, uint16_t(std::strlen(szAdTimeout) + 1), d::kAdTimeout, Num::kU32);
}
int AdSetTimeout(const char* value) { return NumberSet(value, 0x2, d::kAdTimeout, Num::kU32); }
int AdGetType(char* buffer, uint16_t length) { return NumberGet(buffer, length, 2, d::kAdType, Num::kU8); }
int AdSetType(const char* value) { return NumberSet(value, 0x20, d::kAdType, Num::kU8); }

// Overlong-text statuses for the rows below: QelDomain answers 9, the other settings texts 2.
constexpr SyscoreStatus k2 = SYSCORE_INVALID_PARAM;
constexpr SyscoreStatus k9 = SYSCORE_VALUE_TOO_LONG;

}  // namespace

// Eighteen properties and a null row that marks the end; a new row needs the size changed here and
// in the header. A mask bit must be unique within its record but may recur across the two: 0x1
// selects Enabled in one and ADDSrvLookUpEnabled in the other.
const PropertyTableEntry oemAdPropertyTable[19] = {
    {"Enabled", FlagGet<QelAdCfg, kAdGet, d::kAdEnabled>, FlagSet<QelAdCfg, kAdSet, d::kAdEnabled, 0x1>},
    {"QelName", AdTextGet<d::kAdName>, AdTextSet<d::kAdName, 0x10, k2>},
    {"Timeout", AdGetTimeout, AdSetTimeout},
    {"QelDomain", AdTextGet<d::kAdDomain>, AdTextSet<d::kAdDomain, 0x8, k9>},
    {"Type", AdGetType, AdSetType},
    {"DomainController1", AdTextGet<d::kAdDc[0]>, AdTextSet<d::kAdDc[0], 0x200, k2>},
    {"DomainController2", AdTextGet<d::kAdDc[1]>, AdTextSet<d::kAdDc[1], 0x400, k2>},
    {"DomainController3", AdTextGet<d::kAdDc[2]>, AdTextSet<d::kAdDc[2], 0x800, k2>},
    {"GlobalCatalog1", AdTextGet<d::kAdGc[0]>, AdTextSet<d::kAdGc[0], 0x1000, k2>},
    {"GlobalCatalog2", AdTextGet<d::kAdGc[1]>, AdTextSet<d::kAdGc[1], 0x2000, k2>},
    {"GlobalCatalog3", AdTextGet<d::kAdGc[2]>, AdTextSet<d::kAdGc[2], 0x4000, k2>},
    {"CertValidEnabled", FlagGet<QelAdCfg, kAdGet, d::kAdCertValid>,
     FlagSet<QelAdCfg, kAdSet, d::kAdCertValid, 0x8000>},
    {"SSOEnabled", FlagGet<QelAdCfg, kAdGet, d::kAdSso>, FlagSet<QelAdCfg, kAdSet, d::kAdSso, 0x100>},
    {"ADDSrvLookUpEnabled", FlagGet<QelAdSrvLookUp, kSrvGet, d::kSrvAddEnabled>,
     FlagSet<QelAdSrvLookUp, kSrvSet, d::kSrvAddEnabled, 0x1>},
    {"ADDSrvLookUpUserDomain", FlagGet<QelAdSrvLookUp, kSrvGet, d::kSrvAddUserDomain>,
     FlagSet<QelAdSrvLookUp, kSrvSet, d::kSrvAddUserDomain, 0x2>},
    {"ADDSrvLookUpDomainName", SrvTextGet<d::kSrvAddNameLength, d::kSrvAddNameChars>,
     SrvTextSet<d::kSrvAddNameLength, d::kSrvAddNameChars, 0x4>},
    {"GSrvLookUpEnabled", FlagGet<QelAdSrvLookUp, kSrvGet, d::kSrvGEnabled>,
     FlagSet<QelAdSrvLookUp, kSrvSet, d::kSrvGEnabled, 0x8>},
    {"GSrvRootDomainName", SrvTextGet<d::kSrvGRootLength, d::kSrvGRootChars>,
     SrvTextSet<d::kSrvGRootLength, d::kSrvGRootChars, 0x10>},
    {nullptr, nullptr, nullptr},
};
