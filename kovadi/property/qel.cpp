// Controller information and time properties: identity texts, firmware
// versions, the SEL clock, TFTP update settings, time zone and the ASR
// screen capture switch.
#include "property/qel.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/strutil.h"
#include "base/trace.h"
#include "property/record_props.h"

using namespace recprop;
namespace rec = qelrec;

namespace {

// These constants select which controller operation reads or writes a record. The getters and
// setters below pass them to the shared record helpers, so a property is described by its slot and
// its place in the record.
constexpr GetSlot<QelInfo> kInfoGet = &QelIpmi::getQelInfo;
constexpr GetSlot<QelFwUpdate> kFwGet = &QelIpmi::getQelFwUpdate;
constexpr SetSlot<QelFwUpdate> kFwSet = &QelIpmi::setQelFwUpdate;
constexpr GetSlot<QelTimeZoneGroup> kTzGet = &QelIpmi::getQelTimeZoneGroup;
constexpr SetSlot<QelTimeZoneGroup> kTzSet = &QelIpmi::setQelTimeZoneGroup;

// Adds one for the terminator: Above(32) is 33, room for 32 characters and the closing zero.
constexpr uint16_t Above(size_t n) { return uint16_t(n + 1); }

constexpr uint8_t kDaylightMax = 60;
constexpr size_t kTftpIpLimit = 39;
constexpr size_t kTftpPathLimit = 255;

}  // namespace

// The five texts taken through kInfoGet differ only in the buffer length they ask for and in the
// record constants, which must be changed as a set.
int QelGetName(char* b, uint16_t n) {
  return GetText(kInfoGet, b, n, Above(32), rec::kInfoName, 1, rec::kInfoNameArea);
}
int QelGetDescription(char* b, uint16_t n) {
  return GetText(kInfoGet, b, n, Above(256), rec::kInfoDescription, 1, rec::kInfoDescriptionArea);
}
int QelGetProductInfo(char* b, uint16_t n) {
  return GetText(kInfoGet, b, n, Above(64), rec::kInfoProduct, 1, rec::kInfoProductArea);
}
int QelGetHardwareVersion(char* b, uint16_t n) {
  return GetText(kInfoGet, b, n, Above(10), rec::kInfoHardware, 1, rec::kInfoHardwareArea);
}
int QelGetQelType(char* b, uint16_t n) {
  return GetText(kInfoGet, b, n, Above(10), rec::kInfoType, 1, rec::kInfoTypeArea);
}
// The firmware texts come from the update record, the same one that holds the TFTP settings, and
// not from the information record.
int QelGetFirmwareVersion(char* b, uint16_t n) {
  return GetText(kFwGet, b, n, Above(17), rec::kFwVersion, 1, rec::kFwVersionArea);
}
int QelGetBuildVersion(char* b, uint16_t n) {
  return GetText(kFwGet, b, n, Above(32), rec::kFwBuild, 1, rec::kFwBuildArea);
}
int QelGetFirmwareUpdated(char* b, uint16_t n) {
  return GetText(kFwGet, b, n, Above(32), rec::kFwUpdated, 1, rec::kFwUpdatedArea);
}

int QelGetQelTime(char* b, uint16_t n) {
  // Must come before the memset, which writes n bytes through b.
  const SyscoreStatus status = CheckBuffer(b, n, Above(8));
  if (status != SYSCORE_SUCCESS) return status;
  // Clearing the whole buffer first means that a failed clock reading leaves an empty string
  // rather than old content.
  std::memset(b, 0, n);
  uint32_t seconds = 0;
  // The clock has an operation of its own and bypasses the record helpers, so the interface and
  // the slot are both tested for null here before the call.
  if (g_pQelIpmi == nullptr || g_pQelIpmi->getSelTime == nullptr || g_pQelIpmi->getSelTime(g_pQelIpmi, &seconds) != 0)
    return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  QEL_TRACE_DEBUG("QEL time: %u\n", seconds);
  // Ten digits need 11 bytes; a shorter buffer gets no partial number.
  return SyscoreFormat(b, n, SyscoreFit::InvalidParam, "%u", seconds);
}

int QelGetTftpEnabled(char* b, uint16_t n) { return GetFlag(kFwGet, b, n, Above(2), rec::kFwTftpEnabled, true); }
int QelSetTftpEnabled(const char* v) {
  uint8_t flag = 0;
  const SyscoreStatus status = ParseBoolean(v, &flag);
  if (status != SYSCORE_SUCCESS) return status;
  // Each update setter pairs its field constant with a number of its own: 0x4 here, 0x40 for the
  // address and 0x10 for the path. A setter copied from this one needs both changed.
  return SetNumber(kFwSet, 0x4, rec::kFwTftpEnabled, Num::kU8, flag);
}
// No stored server reads as "0.0.0.0", a value the address check accepts, so
// a saved configuration can be applied again.
int QelGetTftpIpAddress(char* b, uint16_t n) {
  const int status = GetText(kFwGet, b, n, Above(40), rec::kFwTftpIp, 1, rec::kFwTftpIpArea);
  // The text is looked at only after a successful read, and the replacement is bounded by the
  // caller's length.
  if (status == SYSCORE_SUCCESS && b[0] == '\0') std::snprintf(b, n, "%s", "0.0.0.0");
  return status;
}
int QelSetTftpIpAddress(const char* v) {
  // The text is checked against the limit before the record is touched, so a refused address
  // leaves the stored one as it was.
  SyscoreStatus status = SyscoreCheckText(v, kTftpIpLimit, SYSCORE_INVALID_PARAM);
  if (status != SYSCORE_SUCCESS) return status;
  status = SetText(kFwSet, 0x40, rec::kFwTftpIp, 1, v);
  if (status == SYSCORE_SUCCESS) QEL_TRACE_DEBUG("TFTP IP address set to %s\n", v);
  return status;
}
int QelGetTftpPath(char* b, uint16_t n) {
  // 256 is kTftpPathLimit plus the terminator, so the longest path the setter accepts can be read
  // back whole.
  return GetText(kFwGet, b, n, 256, rec::kFwTftpPath, 1, rec::kFwTftpPathArea);
}
int QelSetTftpPath(const char* v) {
  const SyscoreStatus status = SyscoreCheckText(v, kTftpPathLimit, SYSCORE_INVALID_PARAM);
  if (status != SYSCORE_SUCCESS) return status;
  return SetText(kFwSet, 0x10, rec::kFwTftpPath, 1, v);
}

int QelGetTimezoneOffset(char* b, uint16_t n) {
  return GetNumber(kTzGet, b, n, Above(8), rec::kTzOffset, Num::kS32);
}
int QelSetTimezoneOffset(const char* v) {
  int32_t offset = 0;
  const SyscoreStatus status = SyscoreParseSint32Checked(v, &offset);
  if (status != SYSCORE_SUCCESS) return status;
  // The cast only carries the bits: -360 travels as 4294966936, and Num::kS32 marks the field as
  // signed.
  return SetNumber(kTzSet, 0x1, rec::kTzOffset, Num::kS32, uint32_t(offset));
}
int QelGetDaylightOffset(char* b, uint16_t n) {
  return GetNumber(kTzGet, b, n, Above(8), rec::kTzDaylight, Num::kU8);
}
int QelSetDaylightOffset(const char* v) {
  // Null has to be refused before the conversion is given the text.
  if (v == nullptr) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  const uint8_t minutes = StrToUint8(v);
  // The converted value is unsigned, so only the upper end needs a test; 0 to 60 pass, both
  // included.
  if (minutes > kDaylightMax) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  return SetNumber(kTzSet, 0x2, rec::kTzDaylight, Num::kU8, minutes);
}

int QelGetAsrEnabled(char* b, uint16_t n) {
  return GetFlag(GetSlot<QelCrCfg>(&QelIpmi::getQelCrCfg), b, n, Above(1), rec::kCrAsr, true);
}
int QelSetAsrEnabled(const char* v) {
  // The check must come first because the line below looks only at the first character: without
  // it, a text such as "2" would be stored as 0.
  if (v == nullptr || !StrIsBoolean(v)) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  return SetNumber(SetSlot<QelCrCfg>(&QelIpmi::setQelCrCfg), 0x20, rec::kCrAsr, Num::kU8, v[0] == '1' ? 1 : 0);
}

// Fifteen properties and the closing row of nulls; qel.h and this definition must agree on the
// size. The identity texts, firmware versions and clock have no setter, which makes them
// read-only.
const PropertyTableEntry oemQelPropertyTable[16] = {
    {"Name", QelGetName, nullptr},
    {"Description", QelGetDescription, nullptr},
    {"ProductInfo", QelGetProductInfo, nullptr},
    {"HardwareVersion", QelGetHardwareVersion, nullptr},
    {"FirmwareVersion", QelGetFirmwareVersion, nullptr},
    {"BuildVersion", QelGetBuildVersion, nullptr},
    {"FirmwareUpdated", QelGetFirmwareUpdated, nullptr},
    {"QelTime", QelGetQelTime, nullptr},
    {"QelType", QelGetQelType, nullptr},
    {"TftpEnabled", QelGetTftpEnabled, QelSetTftpEnabled},
    {"TftpIpAddress", QelGetTftpIpAddress, QelSetTftpIpAddress},
    {"TftpPath", QelGetTftpPath, QelSetTftpPath},
    {"TimezoneOffset", QelGetTimezoneOffset, QelSetTimezoneOffset},
    {"DaylightOffset", QelGetDaylightOffset, QelSetDaylightOffset},
    {"AsrEnabled", QelGetAsrEnabled, QelSetAsrEnabled},
    {nullptr, nullptr, nullptr},
};
