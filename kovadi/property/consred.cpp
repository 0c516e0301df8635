// Console redirection properties over the console-redirection record and
// the two console-redirection disable switches.
#include "property/consred.h"

#include <cstdlib>
#include <cstring>

#include "base/strutil.h"
#include "property/record_props.h"

using namespace recprop;
namespace rec = qelrec;

// Turns console redirection settings into text and back. Getters check the caller's buffer, read a
// controller record and format one field; setters validate the text first and then write one
// field, named by an offset and a mask bit that must be changed together. Most settings live in
// the QelCrCfg record, while the two disable switches use slots and a record of their own. The
// table at the end binds property names to these functions, and the sizes of the three strings
// here set minimum buffer lengths for the number getters.
const char szConsredMaxConnections[] = "2";
const char szConsredActiveConnections[] = "0";
const char szConsredPortNumber[] = "5900";

namespace {

constexpr GetSlot<QelCrCfg> kCrGet = &QelIpmi::getQelCrCfg;
constexpr SetSlot<QelCrCfg> kCrSet = &QelIpmi::setQelCrCfg;
// One digit and the terminator.
constexpr uint16_t kFlagMinimum = 2;
// sizeof counts the terminator, so "2" asks for 2 bytes and "5900" below asks for 5. Changing one
// of these strings therefore also changes which buffers the getters accept.
constexpr uint16_t kSessionsMinimum = sizeof szConsredMaxConnections;
constexpr uint16_t kPortMinimum = sizeof szConsredPortNumber;
constexpr size_t kNumberTextLimit = 64;

// ParseBoolean runs first, so text it refuses never leads to a write, and its status goes back to
// the caller unchanged.
SyscoreStatus SetFlag(uint16_t mask, size_t offset, const char* value) {
  uint8_t flag = 0;
  const SyscoreStatus status = ParseBoolean(value, &flag);
  if (status != SYSCORE_SUCCESS) return status;
  return SetNumber(kCrSet, mask, offset, Num::kU8, flag);
}

// A number below 64 characters read by StrToUint32 and kept in 0..max.
SyscoreStatus SetRanged(uint16_t mask, size_t offset, Num width, uint32_t max, const char* value) {
  // The null test must come before strlen. Text of 63 characters is still read; 64 is refused.
  if (value == nullptr || std::strlen(value) >= kNumberTextLimit) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  const uint32_t number = StrToUint32(value);
  // Compared at full 32-bit width before the value is narrowed to the field. For MaxSessions, 256
  // is refused here; stored in one byte it would become 0.
  if (number > max) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  return SetNumber(kCrSet, mask, offset, width, number);
}

// One byte of the disable record ("1" when it holds 1).
SyscoreStatus GetSwitch(GetSlot<QelConsRedDisable> slot, size_t byte, char* buffer, uint16_t length) {
  return GetFlag(slot, buffer, length, kFlagMinimum, byte);
}

}  // namespace

int ConsredGetEnabled(char* b, uint16_t n) { return GetFlag(kCrGet, b, n, kFlagMinimum, rec::kCrEnabled); }
int ConsredSetEnabled(const char* v) { return SetFlag(0x1, rec::kCrEnabled, v); }
int ConsredGetMaxSessions(char* b, uint16_t n) {
  return GetNumber(kCrGet, b, n, kSessionsMinimum, rec::kCrMaxSessions, Num::kU8);
}
// The maximum has to match the width passed beside it: 255 for a one-byte field, 65535 for the
// two-byte ports.
int ConsredSetMaxSessions(const char* v) { return SetRanged(0x2, rec::kCrMaxSessions, Num::kU8, 255, v); }
int ConsredGetActiveSessions(char* b, uint16_t n) {
  return GetNumber(kCrGet, b, n, sizeof szConsredActiveConnections, rec::kCrActive, Num::kU8);
}
// The keyboard/mouse and video ports are separate two-byte fields with separate mask bits, 0x8 and
// 0x40, so setting one does not select the other.
int ConsredGetKMPortNumber(char* b, uint16_t n) { return GetNumber(kCrGet, b, n, kPortMinimum, rec::kCrKmPort, Num::kU16); }
int ConsredSetKMPortNumber(const char* v) { return SetRanged(0x8, rec::kCrKmPort, Num::kU16, 65535, v); }
int ConsredGetVideoPortNumber(char* b, uint16_t n) {
  return GetNumber(kCrGet, b, n, kPortMinimum, rec::kCrVideoPort, Num::kU16);
}
int ConsredSetVideoPortNumber(const char* v) { return SetRanged(0x40, rec::kCrVideoPort, Num::kU16, 65535, v); }
int ConsredGetEncryptionEnabled(char* b, uint16_t n) {
  return GetFlag(kCrGet, b, n, kFlagMinimum, rec::kCrEncryption);
}
int ConsredSetEncryptionEnabled(const char* v) { return SetFlag(0x10, rec::kCrEncryption, v); }
int ConsredGetLocalServerVideo(char* b, uint16_t n) {
  return GetFlag(kCrGet, b, n, kFlagMinimum, rec::kCrLocalVideo);
}
int ConsredSetLocalServerVideo(const char* v) { return SetFlag(0x80, rec::kCrLocalVideo, v); }
int ConsredGetIEConsoleRedirectUsesJava(char* b, uint16_t n) {
  return GetFlag(kCrGet, b, n, kFlagMinimum, rec::kCrIeJava);
}
int ConsredSetIEConsoleRedirectUsesJava(const char* v) {
  SyscoreRecord<QelCrCfg> record = SyscoreAllocRecord<QelCrCfg>();
  if (!record) return SYSCORE_FAIL(SYSCORE_NO_MEMORY);
  if (v == nullptr || !StrIsDecimal(v)) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  // Compares whole strings, so "01" is refused although its value is 1. After this test the first
  // character alone decides the stored byte.
  if (std::strcmp(v, "1") != 0 && std::strcmp(v, "0") != 0) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  return SetNumber(kCrSet, 0x100, rec::kCrIeJava, Num::kU8, v[0] == '1' ? 1 : 0);
}
int ConsredGetAccessPrivilege(char* b, uint16_t n) {
  // Two bytes are enough for a one-digit privilege such as 2. The buffer is checked before the
  // record is read, so a null or too short buffer costs no controller call.
  SyscoreStatus status = CheckBuffer(b, n, kFlagMinimum);
  if (status != SYSCORE_SUCCESS) return status;
  SyscoreRecord<QelCrCfg> record;
  if ((status = Read(kCrGet, &record)) != SYSCORE_SUCCESS) return status;
  return SyscoreFormat(b, n, SyscoreFit::BufferTooSmall, "%d", int(record->bytes[rec::kCrAccess]));
}
// Has no range check of its own, unlike SetRanged, so the 0..2 limit is a precondition on the
// caller. Text without digits gives 0, as strtol does.
int ConsredSetAccessPrivilege(const char* v) {
  if (v == nullptr) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  // The object model has limited the value to 0..2; the low 8 bits are kept.
  const long privilege = std::strtol(v, nullptr, 10);
  return SetNumber(kCrSet, 0x200, rec::kCrAccess, Num::kU8, uint32_t(privilege) & 0xFF);
}

// The two switches use different bytes of their records: byte 1 here, byte 0 for the local one.
// The setters below keep to the same positions.
int ConsredGetPostDisable(char* b, uint16_t n) { return GetSwitch(&QelIpmi::QelGetQelPostConsRedDisable, 1, b, n); }
int ConsredGetLocalDisable(char* b, uint16_t n) { return GetSwitch(&QelIpmi::QelGetQelLocalConsredDisable, 0, b, n); }
int ConsredSetPostDisable(const char* v) {
  uint8_t flag = 0;
  const SyscoreStatus status = ParseBoolean(v, &flag);
  if (status != SYSCORE_SUCCESS) return status;
  // Mask 0x2 goes with byte 1, the byte ConsredGetPostDisable reads back.
  return Write(&QelIpmi::QelSetQelPostConsRedDisable, 0x2, [&](uint8_t* bytes) { bytes[1] = flag; });
}
int ConsredSetLocalDisable(const char* v) {
  uint8_t flag = 0;
  const SyscoreStatus status = ParseBoolean(v, &flag);
  if (status != SYSCORE_SUCCESS) return status;
  // Fills both bytes with the flag under mask 0x1; ConsredGetLocalDisable reads back byte 0.
  return Write(&QelIpmi::QelSetQelLocalConsredDisable, 0x1, [&](uint8_t* bytes) {
    bytes[0] = flag;
    bytes[1] = flag;
  });
}

// Eleven properties and a null row that marks the end. A null setter makes ActiveSessions
// read-only. The size is repeated in the header's declaration and must change with it.
const PropertyTableEntry meConsredPropertyTable[12] = {
    {"Enabled", ConsredGetEnabled, ConsredSetEnabled},
    {"MaxSessions", ConsredGetMaxSessions, ConsredSetMaxSessions},
    {"ActiveSessions", ConsredGetActiveSessions, nullptr},
    {"KMPortNumber", ConsredGetKMPortNumber, ConsredSetKMPortNumber},
    {"VideoPortNumber", ConsredGetVideoPortNumber, ConsredSetVideoPortNumber},
    {"EncryptionEnabled", ConsredGetEncryptionEnabled, ConsredSetEncryptionEnabled},
    {"LocalServerVideo", ConsredGetLocalServerVideo, ConsredSetLocalServerVideo},
    {"IEConsoleRedirectUsesJava", ConsredGetIEConsoleRedirectUsesJava, ConsredSetIEConsoleRedirectUsesJava},
    {"Post_Disable", ConsredGetPostDisable, ConsredSetPostDisable},
    {"Local_disable", ConsredGetLocalDisable, ConsredSetLocalDisable},
    {"AccessPrivilege", ConsredGetAccessPrivilege, ConsredSetAccessPrivilege},
    {nullptr, nullptr, nullptr},
};
