// IP security properties: the IP range filter and IP blocking, over the
// out-of-band security record (kept in the call's own frame).
#include <cstring>

#include "base/strutil.h"
#include "common/byteorder.h"
#include "property/netprop.h"
#include "property/record_props.h"
#include "property/remotecli.h"

// Serves seven text properties out of one 19-byte security record. A getter checks the caller's
// buffer, fetches the whole record through Read and turns the bytes at its field's offset into
// text. A setter converts the text first, puts the result in an otherwise zero record and hands it
// to Write with one mask bit. No record outlives its call, so no state is shared between
// properties. The sample texts that begin the file count here only for their length.
const char szSecEnforcedClientIp[32] = "192.168.0.1";
const char szSecEnforcedIpBlockFailCount[32] = "0";
const char szSecEnforcedIpBlockFailWindow[32] = "0";
const char szSecEnforcedIpBlockPenaltyTime[32] = "5";

namespace {

using recprop::Num;

// The record's fields in order.
constexpr size_t kRecordSize = 19;
// Byte offsets: a flag, two four-byte addresses, a flag, a one-byte count and two four-byte
// numbers. The last number starts at 15 and ends at 18, which gives the record size of 19.
constexpr size_t kRangeEnabled = 0, kRangeAddress = 1, kRangeMask = 5, kBlockEnabled = 9, kFailCount = 10,
                 kFailWindow = 11, kPenaltyTime = 15;
// Address and number setters take at most 31 characters, which leaves one of the 32 for the
// terminator.
constexpr size_t kTextLimit = 32;

uint16_t After(const char* sample) { return uint16_t(std::strlen(sample) + 1); }

// The buffer is checked before the controller is asked, so a bad call costs no transfer. The array
// reference ties the record to its exact size at compile time.
SyscoreStatus Read(char* buffer, uint16_t length, uint16_t minimum, uint8_t (&record)[kRecordSize]) {
  if (buffer == nullptr || length < minimum) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  if (g_pQelIpmi == nullptr) return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  return netprop::Lower(netprop::ReadRecord(g_pQelIpmi->getQelOobSecurity, record, kRecordSize));
}

// The mask is the only sign of which field was filled in, since an unused byte looks just like a
// field set to 0. A setter's offset and mask bit must therefore change together.
SyscoreStatus Write(uint16_t mask, const uint8_t (&record)[kRecordSize]) {
  if (g_pQelIpmi == nullptr) return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  return netprop::Lower(netprop::WriteRecord(g_pQelIpmi->setQelOobSecurity, mask, record, kRecordSize));
}

SyscoreStatus GetFlag(size_t offset, char* buffer, uint16_t length) {
  uint8_t record[kRecordSize] = {};
  const SyscoreStatus status = Read(buffer, length, 2, record);
  return status != SYSCORE_SUCCESS ? status : SyscoreFlagText(buffer, length, record[offset]);
}

SyscoreStatus GetAddress(size_t offset, char* buffer, uint16_t length) {
  uint8_t record[kRecordSize] = {};
  const SyscoreStatus status = Read(buffer, length, After(szSecEnforcedClientIp), record);
  return status != SYSCORE_SUCCESS ? status : netprop::FormatIpv4(buffer, length, record + offset);
}

SyscoreStatus GetNumber(size_t offset, Num width, const char* sample, char* buffer, uint16_t length) {
  uint8_t record[kRecordSize] = {};
  const SyscoreStatus status = Read(buffer, length, After(sample), record);
  if (status != SYSCORE_SUCCESS) return status;
  return SyscoreFormat(buffer, length, SyscoreFit::InvalidParam, "%u", recprop::Load(record + offset, width));
}

SyscoreStatus SetFlag(size_t offset, uint16_t mask, const char* value) {
  uint8_t flag = 0;
  const SyscoreStatus status = recprop::ParseBoolean(value, &flag);
  if (status != SYSCORE_SUCCESS) return status;
  uint8_t record[kRecordSize] = {};
  record[offset] = flag;
  return Write(mask, record);
}

SyscoreStatus SetAddress(size_t offset, uint16_t mask, const char* value) {
  if (value == nullptr || std::strlen(value) >= kTextLimit) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  if (StrIsIPv4(value) == 0) return SYSCORE_INVALID_PARAM;  // refused without the trace line
  uint8_t record[kRecordSize] = {};
  const SyscoreStatus status = SyscoreScanDottedQuad(value, kTextLimit, record + offset);
  if (status != SYSCORE_SUCCESS) return status;
  return Write(mask, record);
}

SyscoreStatus SetNumber(size_t offset, Num width, uint16_t mask, const char* value) {
  if (value == nullptr || std::strlen(value) >= kTextLimit) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  uint32_t number = 0;
  const SyscoreStatus status = netprop::ParseUint32(value, &number);
  if (status != SYSCORE_SUCCESS) return status;
  uint8_t record[kRecordSize] = {};
  // A one-byte field takes the low eight bits, so 300 is stored as 44; a four-byte field takes the
  // whole number.
  recprop::Store(record, sizeof record, offset, width, width == Num::kU8 ? (number & 0xFF) : number);
  return Write(mask, record);
}

}  // namespace

// Mask bits follow the record's field order, from 0x1 for the first field to 0x40 for the seventh.
int SecurityGetIpRangeEnabled(char* buffer, uint16_t length) { return int(GetFlag(kRangeEnabled, buffer, length)); }
int SecuritySetIpRangeEnabled(const char* value) { return int(SetFlag(kRangeEnabled, 0x1, value)); }
int SecurityGetIpRangeAddress(char* buffer, uint16_t length) { return int(GetAddress(kRangeAddress, buffer, length)); }
int SecuritySetIpRangeAddress(const char* value) { return int(SetAddress(kRangeAddress, 0x2, value)); }
int SecurityGetIpRangeMask(char* buffer, uint16_t length) { return int(GetAddress(kRangeMask, buffer, length)); }
int SecuritySetIpRangeMask(const char* value) { return int(SetAddress(kRangeMask, 0x4, value)); }
int SecurityGetIpBlockEnabled(char* buffer, uint16_t length) { return int(GetFlag(kBlockEnabled, buffer, length)); }
int SecuritySetIpBlockEnabled(const char* value) { return int(SetFlag(kBlockEnabled, 0x8, value)); }
int SecurityGetIpBlockFailCount(char* buffer, uint16_t length) {
  return int(GetNumber(kFailCount, Num::kU8, szSecEnforcedIpBlockFailCount, buffer, length));
}
int SecuritySetIpBlockFailCount(const char* value) { return int(SetNumber(kFailCount, Num::kU8, 0x10, value)); }
int SecurityGetIpBlockFailWindow(char* buffer, uint16_t length) {
  return int(GetNumber(kFailWindow, Num::kU32, szSecEnforcedIpBlockFailWindow, buffer, length));
}
int SecuritySetIpBlockFailWindow(const char* value) { return int(SetNumber(kFailWindow, Num::kU32, 0x20, value)); }
int SecurityGetIpBlockPenaltyTime(char* buffer, uint16_t length) {
  return int(GetNumber(kPenaltyTime, Num::kU32, szSecEnforcedIpBlockPenaltyTime, buffer, length));
}
int SecuritySetIpBlockPenaltyTime(const char* value) { return int(SetNumber(kPenaltyTime, Num::kU32, 0x40, value)); }

// Seven rows and the closing all-null row make 8; a new property goes before that row and raises
// the size.
const PropertyTableEntry oemSecurityPropertyTable[8] = {
    {"IpRangeEnabled", SecurityGetIpRangeEnabled, SecuritySetIpRangeEnabled},
    {"IpRangeAddress", SecurityGetIpRangeAddress, SecuritySetIpRangeAddress},
    {"IpRangeMask", SecurityGetIpRangeMask, SecuritySetIpRangeMask},
    {"IpBlockEnabled", SecurityGetIpBlockEnabled, SecuritySetIpBlockEnabled},
    {"IpBlockFailCount", SecurityGetIpBlockFailCount, SecuritySetIpBlockFailCount},
    {"IpBlockFailWindow", SecurityGetIpBlockFailWindow, SecuritySetIpBlockFailWindow},
    {"IpBlockPenaltyTime", SecurityGetIpBlockPenaltyTime, SecuritySetIpBlockPenaltyTime},
    {nullptr, nullptr, nullptr},
};
