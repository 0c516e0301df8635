// Virtual-media settings and the virtual-media network share: property
// functions over the two settings records, the SD-card switch rows, and the
// functions of the virtual-media provider's bracket and methods.
#include "property/vmedia.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/strutil.h"
#include "property/kinlet_call.h"
#include "property/record_props.h"
#include "property/service_ports.h"

using namespace recprop;
namespace rec = qelrec;

// The getters below pass the sizeof of these texts as the minimum buffer length, so changing a
// text changes the buffer its getter demands. "3668" asks for 5 bytes, four digits and the
// terminator.
const char szVirtMedPortNumber[] = "3668";
const char szVirtMedSslPortNumber[] = "";
const char szVirtMedImageType[] = "";
const char szVirtMedActiveConnections[] = "0";
const char szVirtMedMaxConnections[] = "2";

namespace {

// Each pair names the QelIpmi members that read and write one record. A property function combines
// a pair with a byte offset and, for a setter, the mask bit of the field.
constexpr GetSlot<QelVmCfg> kVmGet = &QelIpmi::getQelVmCfg;
constexpr SetSlot<QelVmCfg> kVmSet = &QelIpmi::setQelVmCfg;
constexpr GetSlot<QelMisc> kMiscGet = &QelIpmi::getQelMisc;
constexpr SetSlot<QelMisc> kMiscSet = &QelIpmi::setQelMisc;
constexpr GetSlot<QelVMediaSharingGroup> kShareGet = &QelIpmi::getQelVMediaSharingGroup;
constexpr SetSlot<QelVMediaSharingGroup> kShareSet = &QelIpmi::setQelVMediaSharingGroup;
constexpr size_t kNumberTextLimit = 64;
constexpr size_t kImageArea = 256, kImageLimit = 255;
// The share name is handled with a two-byte length, since a single length byte counts no further
// than 255.
constexpr size_t kShareTextArea = 255, kShareNameArea = 512;
// A flag text is one digit and its terminator.
constexpr uint16_t kFlagMinimum = 2;
// These codes are compared with the high half of the status word, after it has been shifted down
// by 16 bits.
constexpr uint32_t kSdCardAbsent = 1, kSdNotDisabled = 3, kSdNotEnabled = 4;
constexpr uint32_t kResetKeyValue = 2;

enum class Width { k8, k16 };

// A number read by StrToUint8 or StrToUint16 with errno tested.
SyscoreStatus SetChecked(uint16_t mask, size_t offset, Width width, const char* value) {
  // Null and texts of 64 characters or more are refused before conversion.
  if (value == nullptr || std::strlen(value) >= kNumberTextLimit) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  // A successful conversion need not reset errno, so an old error left here would make a good
  // number look like a failure.
  errno = 0;
  const uint32_t number = width == Width::k8 ? StrToUint8(value) : StrToUint16(value);
  if (errno != 0) return SYSCORE_FAIL(SYSCORE_CONVERSION_FAILED);
  return SetNumber(kVmSet, mask, offset, width == Width::k8 ? Num::kU8 : Num::kU16, number);
}

// The text is parsed before anything is written, so a text that ParseBoolean refuses leaves the
// record alone and its status goes back to the caller.
template <typename Record>
SyscoreStatus SetFlagField(SetSlot<Record> slot, uint16_t mask, size_t offset, const char* value) {
  uint8_t flag = 0;
  const SyscoreStatus status = ParseBoolean(value, &flag);
  if (status != SYSCORE_SUCCESS) return status;
  return SetNumber(slot, mask, offset, Num::kU8, flag);
}

// The caller chooses the status for an overlong text: the image setters report
// SYSCORE_VALUE_TOO_LONG, the share setters SYSCORE_INVALID_PARAM. The text is written only after
// the check has passed.
template <typename Record>
SyscoreStatus SetLimited(SetSlot<Record> slot, uint16_t mask, size_t offset, size_t lengthBytes, size_t limit,
                         SyscoreStatus tooLong, const char* value) {
  const SyscoreStatus status = SyscoreCheckText(value, limit, tooLong);
  if (status != SYSCORE_SUCCESS) return status;
  return SetText(slot, mask, offset, lengthBytes, value);
}

// "1" when the card answered and the flag is 1; a refused request (the
// word's low half) has no flag.
SyscoreStatus CardFlag(KinletU32Fn QelIpmi::*slot, char* buffer, uint16_t length) {
  if (buffer == nullptr || length < kFlagMinimum) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  uint32_t flag = 0;
  KinletStatus word = 0;
  // Only the low half of the word makes the call fail. A word of 0x00010000 passes this test, but
  // since it is not zero the next line writes "0" whatever the flag holds.
  if (!KinletCall(slot, &flag, &word) || (word & 0xFFFF) != 0) return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  return SyscoreFlagText(buffer, length, word == 0 && flag == 1 ? 1 : 0);
}

}  // namespace

// The buffer is checked first, so a call that could not deliver its text never reads the record.
int VirtMedGetAttached(char* b, uint16_t n) {
  SyscoreStatus status = CheckBuffer(b, n, kFlagMinimum);
  if (status != SYSCORE_SUCCESS) return status;
  SyscoreRecord<QelVmCfg> record;
  if ((status = Read(kVmGet, &record)) != SYSCORE_SUCCESS) return status;
  const uint8_t mode = record->bytes[rec::kVmAttached];
  // Modes 1 and 2 are reported as stored; a record byte with another value, such as 7, reads as
  // "0".
  return SyscoreFormat(b, n, SyscoreFit::BufferTooSmall, "%d", mode == 1 || mode == 2 ? int(mode) : 0);
}
// The comparison is exact, so null and every text other than "1" or "2" write mode 0.
int VirtMedSetAttached(const char* v) {
  uint8_t mode = 0;
  if (v != nullptr && std::strcmp(v, "1") == 0) mode = 1;
  if (v != nullptr && std::strcmp(v, "2") == 0) mode = 2;
  return SetNumber(kVmSet, 0x1, rec::kVmAttached, Num::kU8, mode);
}
int VirtMedGetMaxSessions(char* b, uint16_t n) {
  return GetNumber(kVmGet, b, n, sizeof szVirtMedMaxConnections, rec::kVmMaxSessions, Num::kU8);
}
// Each setter names its own field by a mask bit: 0x2 here, 0x8 for the port, 0x20 for the SSL
// port. The width picks both the conversion and the stored size; ports need 16 bits because they
// run up to 65535.
int VirtMedSetMaxSessions(const char* v) { return SetChecked(0x2, rec::kVmMaxSessions, Width::k8, v); }
int VirtMedGetActiveSessions(char* b, uint16_t n) {
  return GetNumber(kVmGet, b, n, sizeof szVirtMedActiveConnections, rec::kVmActive, Num::kU8);
}
int VirtMedGetPortNumber(char* b, uint16_t n) {
  return GetNumber(kVmGet, b, n, sizeof szVirtMedPortNumber, rec::kVmPort, Num::kU16);
}
int VirtMedSetPortNumber(const char* v) { return SetChecked(0x8, rec::kVmPort, Width::k16, v); }
int VirtMedGetSslPortNumber(char* b, uint16_t n) {
  return GetNumber(kVmGet, b, n, sizeof szVirtMedSslPortNumber, rec::kVmSslPort, Num::kU16);
}
int VirtMedSetSslPortNumber(const char* v) { return SetChecked(0x20, rec::kVmSslPort, Width::k16, v); }
// Both encryption functions refuse each call without looking at their arguments, so the property
// stays listed in the table but can be neither read nor changed.
int VirtMedGetEncryptionEnabled(char*, uint16_t) { return SYSCORE_FAIL(SYSCORE_INVALID_PARAM); }
int VirtMedSetEncryptionEnabled(const char*) { return SYSCORE_FAIL(SYSCORE_INVALID_PARAM); }
int VirtMedGetKeyEnabled(char* b, uint16_t n) { return CardFlag(&QelIpmi::getQelKinletSDEnabled, b, n); }
int VirtMedSetKeyEnabled(const char* v) {
  // Null has to be turned away here because strtol reads through its argument.
  if (v == nullptr) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  const uint32_t value = uint32_t(std::strtol(v, nullptr, 10)) & 0xFF;
  KinletStatus word = 0;
  if (!KinletCall(&QelIpmi::setQelKinletSDEnable, &value, &word)) return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  // A zero word is plain success. Otherwise the high half decides: 0x00010000 shifts down to 1 and
  // becomes SYSCORE_SD_CARD_ERROR.
  if (word == 0) return SYSCORE_SUCCESS;
  const uint32_t sd = word >> 16;
  if (sd == kSdCardAbsent) return SYSCORE_FAIL(SYSCORE_SD_CARD_ERROR);
  // Codes 3 and 4 are reported as success although the word is not zero; 0x00030000 takes this
  // path. Other non-zero words end as a lower-layer failure.
  if (sd == kSdNotDisabled || sd == kSdNotEnabled) return SYSCORE_SUCCESS;
  return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
}
// The minimum is 257 bytes, the full 256-byte area plus a terminator, however short the stored
// path is.
int VirtMedGetImagePath(char* b, uint16_t n) {
  return GetText(kVmGet, b, n, kImageArea + 1, rec::kVmImagePath, 1, kImageArea);
}
int VirtMedSetImagePath(const char* v) {
  return SetLimited(kVmSet, 0x80, rec::kVmImagePath, 1, kImageLimit, SYSCORE_VALUE_TOO_LONG, v);
}
int VirtMedGetImageFileName(char* b, uint16_t n) {
  return GetText(kVmGet, b, n, kImageArea + 1, rec::kVmImageFileName, 1, kImageArea);
}
int VirtMedSetImageFileName(const char* v) {
  return SetLimited(kVmSet, 0x100, rec::kVmImageFileName, 1, kImageLimit, SYSCORE_VALUE_TOO_LONG, v);
}
int VirtMedGetImageType(char* b, uint16_t n) {
  return GetNumber(kVmGet, b, n, sizeof szVirtMedImageType, rec::kVmImageType, Num::kU8);
}
int VirtMedSetImageType(const char* v) { return SetChecked(0x40, rec::kVmImageType, Width::k8, v); }
int VirtMedGetBootOnceEnabled(char* b, uint16_t n) { return GetFlag(kVmGet, b, n, kFlagMinimum, rec::kVmBootOnce); }
int VirtMedSetBootOnceEnabled(const char* v) { return SetFlagField(kVmSet, 0x200, rec::kVmBootOnce, v); }
int VirtMedGetFloppyEmulation(char* b, uint16_t n) { return GetFlag(kVmGet, b, n, kFlagMinimum, rec::kVmFloppy); }
int VirtMedSetFloppyEmulation(const char* v) { return SetFlagField(kVmSet, 0x400, rec::kVmFloppy, v); }
// This shares CardFlag with VirtMedGetKeyEnabled and differs only in the slot that is asked.
int VirtMedGetSDCardReadWriteStatus(char* b, uint16_t n) {
  return CardFlag(&QelIpmi::getQelKinletSDWriteProtect, b, n);
}
int VirtMedGetJqdriveEnable(char* b, uint16_t n) { return GetFlag(kMiscGet, b, n, kFlagMinimum, rec::kMiscJqdrive); }
// Mask bits belong to one record: 0x40 selects this field in QelMisc, while the same bit selects
// the image type in QelVmCfg.
int VirtMedSetJqdriveEnable(const char* v) { return SetFlagField(kMiscSet, 0x40, rec::kMiscJqdrive, v); }

int VMediaSharingGetEnabled(char* b, uint16_t n) {
  return GetFlag(kShareGet, b, n, kFlagMinimum, rec::kShareEnabled);
}
int VMediaSharingSetEnabled(const char* v) {
  // Texts longer than one character are refused, so "10" fails. Of the rest only "1" enables; "0"
  // and the empty text both store 0.
  if (v == nullptr || std::strlen(v) > 1) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  return SetNumber(kShareSet, 0x1, rec::kShareEnabled, Num::kU8, std::strcmp(v, "1") == 0 ? 1 : 0);
}
// Unlike the image getters, this one asks for a minimum of only 2 bytes, not for the size of the
// whole area.
int VMediaSharingGetUserName(char* b, uint16_t n) {
  return GetText(kShareGet, b, n, kFlagMinimum, rec::kShareUserName, 1, kShareTextArea);
}
int VMediaSharingSetUserName(const char* v) {
  return SetLimited(kShareSet, 0x4, rec::kShareUserName, 1, kShareTextArea, SYSCORE_INVALID_PARAM, v);
}
// Write-only: the stored password is never read back.
int VMediaSharingSetPassword(const char* v) {
  return SetLimited(kShareSet, 0x8, rec::kSharePassword, 1, kShareTextArea, SYSCORE_INVALID_PARAM, v);
}
int VMediaSharingGetShareName(char* b, uint16_t n) {
  return GetText(kShareGet, b, n, kFlagMinimum, rec::kShareName, 2, kShareNameArea);
}
// The length-byte count and the area must match those in VMediaSharingGetShareName, since both
// work on the same stored field.
int VMediaSharingSetShareName(const char* v) {
  return SetLimited(kShareSet, 0x10, rec::kShareName, 2, kShareNameArea, SYSCORE_INVALID_PARAM, v);
}

// The bracket holds no resource here, so both calls just report 0.
int VirtMedAcquire() { return 0; }
int VirtMedRelease() { return 0; }
// Connecting and disconnecting the image server return 1 at once, without a request to the
// controller.
int VirtMedConnectImageServer() { return 1; }
int VirtMedDisconnectImageServer() { return 1; }
int VirtMedDisconnectDevices() {
  // Both the interface pointer and its slot are tested, because calling through either one when
  // null would crash.
  if (g_pQelIpmi == nullptr || g_pQelIpmi->qelVmDisconnect == nullptr) return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  if (g_pQelIpmi->qelVmDisconnect(g_pQelIpmi) != 0) return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  return SYSCORE_SUCCESS;
}
// Sends the value 2 through the slot that VirtMedSetKeyEnabled also uses. Success means only that
// the call went through: the status word is handed over undecoded in value, and the caller must
// inspect it. On failure value is not written.
int VirtMedResetKey(uint32_t* value) {
  if (value == nullptr) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  KinletStatus word = 0;
  if (!KinletCall(&QelIpmi::setQelKinletSDEnable, &kResetKeyValue, &word))
    return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  *value = word;
  return SYSCORE_SUCCESS;
}

// A null setter marks a property that can only be read, and the row of nulls marks the end. The
// bound counts 14 properties plus that row and has to agree with the declaration in the header, so
// a new property changes both.
const PropertyTableEntry oemVirtMedPropertyTable[15] = {
    {"Attached", VirtMedGetAttached, VirtMedSetAttached},
    {"MaxSessions", VirtMedGetMaxSessions, VirtMedSetMaxSessions},
    {"ActiveSessions", VirtMedGetActiveSessions, nullptr},
    {"PortNumber", VirtMedGetPortNumber, VirtMedSetPortNumber},
    {"SslPortNumber", VirtMedGetSslPortNumber, VirtMedSetSslPortNumber},
    {"EncryptionEnabled", VirtMedGetEncryptionEnabled, VirtMedSetEncryptionEnabled},
    {"KeyEnabled", VirtMedGetKeyEnabled, VirtMedSetKeyEnabled},
    {"ImagePath", VirtMedGetImagePath, VirtMedSetImagePath},
    {"ImageFileName", VirtMedGetImageFileName, VirtMedSetImageFileName},
    {"ImageType", VirtMedGetImageType, VirtMedSetImageType},
    {"BootOnceEnabled", VirtMedGetBootOnceEnabled, VirtMedSetBootOnceEnabled},
    {"FloppyEmulation", VirtMedGetFloppyEmulation, VirtMedSetFloppyEmulation},
    {"SDCardReadWriteStatus", VirtMedGetSDCardReadWriteStatus, nullptr},
    {"JqdriveEnable", VirtMedGetJqdriveEnable, VirtMedSetJqdriveEnable},
    {nullptr, nullptr, nullptr},
};

// Password has a setter but no getter, so a user of this table must expect a null in either
// function column.
const PropertyTableEntry oemVMediaSharingPropertyTable[5] = {
    {"Enabled", VMediaSharingGetEnabled, VMediaSharingSetEnabled},
    {"UserName", VMediaSharingGetUserName, VMediaSharingSetUserName},
    {"Password", nullptr, VMediaSharingSetPassword},
    {"ShareName", VMediaSharingGetShareName, VMediaSharingSetShareName},
    {nullptr, nullptr, nullptr},
};
