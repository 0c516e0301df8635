// Host identity operations: FRU product area, System Info parameters and the
// BMC's device identity, through typed calls of the host library.
#include "access/system.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "access/qelipmi.h"
#include "access/quib.h"
#include "base/trace.h"

namespace {

// Reads the host's identity through the BMC and turns the raw answers into fixed-size C++ records
// and texts. The text getters share one path: the parameter is read in 16-byte sets into a zeroed
// 256-byte work buffer, the low four bits of its first byte become the encoding, and copyString
// takes the rest. The system record adds a field of the FRU product area and two short parameters,
// reusing one work buffer for one parameter after another, so each result must be copied out
// before the next read.
constexpr size_t kParamBuffer = 256;
constexpr size_t kSetData = 16;
constexpr uint8_t kSetAnswerLength = 18;  // revision, set selector, 16 data bytes
// The first set spends two of its 16 bytes on encoding and length.
constexpr size_t kFirstSetText = 14;
// With the first set this makes 16 sets of 16 bytes, exactly the 256 bytes of the work buffer.
constexpr size_t kMaxFurtherSets = 15;
// Four sets hold 14 + 3 * 16 = 62 characters.
constexpr uint8_t kLongTextCap = 62;
constexpr uint8_t kFruProductArea = 4;
constexpr size_t kFruFieldStart = 3;
constexpr uint8_t kParamDescription = 0xD1;
constexpr uint8_t kParamServiceTag = 0xC5;
constexpr uint8_t kParamRevision = 0xF4;

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
using WorkBuffer = std::unique_ptr<uint8_t, FreeDeleter>;
// Yields an empty pointer when calloc fails, so callers test it before use.
WorkBuffer Allocate() { return WorkBuffer(static_cast<uint8_t*>(std::calloc(1, kParamBuffer))); }

QelIpmiStatus Fail(const char* name, QelIpmiStatus status) {
  QELIPMI_TRACE_RETURN(name, status);
  return status;
}

const QuibFunctionTable* QuibOf(QelIpmi* table) { return QelIpmiQuib(table); }

// One set of a System Info parameter: `length` answer bytes.
QelIpmiStatus ReadSet(const QuibFunctionTable* quib, uint8_t parameter, uint8_t set, uint8_t length,
                      QuibAnswer* answer) {
  return QuibTypedGet(
      quib, "ZQHIPMGetSystemInfoParameter", length,
      [&](uint32_t* st) { return quib->ZQHIPMGetSystemInfoParameter(0, 0, parameter, set, 0, length, st, kQuibTimeout); },
      answer);
}

// A text parameter in sets of 16 bytes: encoding, length, characters.
QelIpmiStatus getSysInfoParamType1(const QuibFunctionTable* quib, uint8_t parameter, uint8_t* buffer) {
  std::memset(buffer, 0, kParamBuffer);
  QuibAnswer answer;
  if (ReadSet(quib, parameter, 0, kSetAnswerLength, &answer) != QELIPMI_SUCCESS) return QELIPMI_COMMAND_FAILED;
  // Skips revision and set selector; the buffer then starts with the encoding, followed by the
  // length.
  std::memcpy(buffer, answer.get() + 2, kSetData);
  size_t length = buffer[1];
  size_t further = 0;
  if ((parameter == 3 || parameter == 4) && length > kLongTextCap) {
    further = 3;
  } else if (length > kFirstSetText) {
    size_t remaining = length - kFirstSetText;
    // Rounds up to whole sets: a length of 40 leaves 26 characters, and (26 + 15) / 16 gives 2
    // further sets.
    further = (remaining + kSetData - 1) / kSetData;
  }
  // A length of 255 asks for 16 further sets; the last would land past the end of the buffer.
  if (further > kMaxFurtherSets) further = kMaxFurtherSets;
  for (size_t set = 1; set <= further; ++set) {
    if (ReadSet(quib, parameter, uint8_t(set), kSetAnswerLength, &answer) != QELIPMI_SUCCESS)
      return QELIPMI_COMMAND_FAILED;
    std::memcpy(buffer + set * kSetData, answer.get() + 2, kSetData);
  }
  return QELIPMI_SUCCESS;
}

// A short parameter: `n` bytes after the revision.
QelIpmiStatus getSysInfoParamType2(const QuibFunctionTable* quib, uint8_t parameter, uint8_t n, uint8_t* buffer) {
  std::memset(buffer, 0, n);
  QuibAnswer answer;
  // Asks for one byte more than wanted, because the revision comes first; unlike the text sets, no
  // set selector is skipped here.
  if (ReadSet(quib, parameter, 0, uint8_t(n + 1), &answer) != QELIPMI_SUCCESS) return QELIPMI_COMMAND_FAILED;
  std::memcpy(buffer, answer.get() + 1, n);
  return QELIPMI_SUCCESS;
}

QelIpmiStatus TextParameter(QelIpmi* table, const char* name, uint8_t parameter, uint32_t* encoding, char* text) {
  QEL_TRACE_DEBUG("\nQelIpmi::%s\n\n", name);
  // The null test of `table` must come first, since QuibOf is called with it in the same
  // condition. The outputs stay untouched on every failure.
  if (table == nullptr || encoding == nullptr || text == nullptr || QuibOf(table) == nullptr)
    return Fail(name, QELIPMI_INVALID_PARAM);
  WorkBuffer work = Allocate();
  if (!work) return Fail(name, QELIPMI_NO_MEMORY);
  if (getSysInfoParamType1(QuibOf(table), parameter, work.get()) != QELIPMI_SUCCESS)
    return Fail(name, QELIPMI_COMMAND_FAILED);
  TraceHexDump(kTraceDebug, "System info parameter:\n", work.get(), kParamBuffer);
  *encoding = work.get()[0] & 0x0F;
  copyString(text, *encoding, work.get() + 1);
  return QELIPMI_SUCCESS;
}

char BcdPlus(uint8_t digit) {
  if (digit <= 9) return char('0' + digit);
  switch (digit) {
    case 0xA: return ' ';
    case 0xB: return '-';
    case 0xC: return '.';
    default: return '?';  // reserved values
  }
}

}  // namespace

// The source starts at the length byte, not at the characters. Encoding 0 drops that byte; other
// encodings keep it as the first byte of the result, so the caller can still find the length. The
// last two bytes stay zero either way.
void copyString(char* destination, uint32_t encoding, const uint8_t* source) {
  std::memset(destination, 0, kSysInfoTextSize);
  if (encoding == 0) {
    size_t n = source[0];
    if (n > kSysInfoTextSize - 2) n = kSysInfoTextSize - 2;  // the source holds 255 bytes after the encoding
    std::memcpy(destination, source + 1, n);
  } else {
    std::memcpy(destination, source, kSysInfoTextSize - 2);
  }
}

// Bits 7:6 of the type/length byte pick the decoding, bits 5:0 count data bytes, not characters.
// The count is cut to `available` and the output to `capacity` - 1, so `capacity` must be at least
// 1.
void FruDecodeField(uint8_t typeLength, const uint8_t* data, size_t available, char* out, size_t capacity) {
  std::memset(out, 0, capacity);
  size_t count = typeLength & 0x3F;
  if (count > available) count = available;
  const size_t limit = capacity - 1;
  size_t n = 0;
  auto put = [&](char c) {
    if (n < limit) out[n++] = c;
  };
  switch (typeLength >> 6) {
    case 1:
      // Two characters per byte, low digit first: 0x21 gives "12".
      for (size_t i = 0; i < count && n < limit; ++i) {
        put(BcdPlus(data[i] & 0x0F));
        put(BcdPlus(data[i] >> 4));
      }
      break;
    case 2:
      // Packs four 6-bit characters into three bytes, lowest bits first, each offset by 0x20: E8
      // 3B D3 gives 28, 2F, 33, 34 and so "HOST". Bytes missing from the last group count as 0
      // instead of being read past the data.
      for (size_t i = 0; i < count && n < limit; i += 3) {
        const uint8_t b0 = data[i];
        const uint8_t b1 = i + 1 < count ? data[i + 1] : 0;
        const uint8_t b2 = i + 2 < count ? data[i + 2] : 0;
        put(char((b0 & 0x3F) + 0x20));
        put(char(((b0 >> 6) | ((b1 & 0x0F) << 2)) + 0x20));
        put(char(((b1 >> 4) | ((b2 & 0x03) << 4)) + 0x20));
        put(char((b2 >> 2) + 0x20));
      }
      break;
    default:
      // Types 0 and 3 are both copied byte for byte.
      for (size_t i = 0; i < count; ++i) put(char(data[i]));
      break;
  }
}

QelIpmiStatus getBiosVersion(QelIpmi* table, uint32_t* encoding, char* text) {
  return TextParameter(table, "getBiosVersion", 1, encoding, text);
}
QelIpmiStatus getHostname(QelIpmi* table, uint32_t* encoding, char* text) {
  return TextParameter(table, "getHostname", 2, encoding, text);
}
// Parameter 4 falls under the four-set limit, so at most 62 characters are read.
QelIpmiStatus getOsName(QelIpmi* table, uint32_t* encoding, char* text) {
  return TextParameter(table, "getOsName", 4, encoding, text);
}

QelIpmiStatus getBmcInfo(QelIpmi* table, BmcInfo* info) {
  QEL_TRACE_DEBUG("\nQelIpmi::getBmcInfo\n\n");
  const QuibFunctionTable* quib = table ? QuibOf(table) : nullptr;
  if (quib == nullptr || info == nullptr) return Fail("getBmcInfo", QELIPMI_INVALID_PARAM);
  const uint8_t slave = quib->ZQHIPMGetBMCSlaveAddress();
  QuibAnswer answer;
  if (QuibTypedGet(
          quib, "ZQHIPMGetDeviceID", sizeof info->bytes,
          [&](uint32_t* st) { return quib->ZQHIPMGetDeviceID(slave, 0, st, kQuibTimeout); }, &answer) !=
      QELIPMI_SUCCESS)
    return Fail("getBmcInfo", QELIPMI_COMMAND_FAILED);
  // Reached only after a successful read, so a failure leaves `info` as the caller had it.
  std::memcpy(info->bytes, answer.get(), sizeof info->bytes);
  return QELIPMI_SUCCESS;
}

// A failed read of the FRU area, description or service tag ends the call with an error and leaves
// the record partly filled; only the revision may fail without failing the call.
QelIpmiStatus getSysInfo(QelIpmi* table, SysInfo* info) {
  QEL_TRACE_DEBUG("\nQelIpmi::getSysInfo\n\n");
  const QuibFunctionTable* quib = table ? QuibOf(table) : nullptr;
  if (quib == nullptr || info == nullptr) return Fail("getSysInfo", QELIPMI_INVALID_PARAM);
  std::memset(static_cast<void*>(info), 0, sizeof *info);
  WorkBuffer work = Allocate();
  if (!work) return Fail("getSysInfo", QELIPMI_NO_MEMORY);

  const uint8_t slave = quib->ZQHIPMGetBMCSlaveAddress();
  {
    QuibAnswer area;
    if (QuibTypedGet(
            quib, "ZQHIPMReadFRUData", 0,
            [&](uint32_t* st) { return quib->ZQHIPMReadFRUData(slave, 0, 0, kFruProductArea, 0, st, kQuibTimeout); },
            &area) != QELIPMI_SUCCESS)
      return Fail("getSysInfo", QELIPMI_COMMAND_FAILED);
    // The library hands out exactly the area: byte 1 times 8 bytes.
    const size_t areaLength = size_t(area.get()[1]) * 8;
    TraceHexDump(kTraceDebug, "FRU product area:\n", area.get(), uint32_t(areaLength));
    // The field needs its type byte at offset 3 and at least one data byte after it; a shorter
    // area leaves the manufacturer empty. An area of 8 bytes gives the decoder 4 available bytes.
    if (areaLength > kFruFieldStart + 1) {
      FruDecodeField(area.get()[kFruFieldStart], area.get() + kFruFieldStart + 1, areaLength - kFruFieldStart - 1,
                     info->manufacturer, sizeof info->manufacturer);
    }
  }

  if (getSysInfoParamType1(quib, kParamDescription, work.get()) != QELIPMI_SUCCESS)
    return Fail("getSysInfo", QELIPMI_COMMAND_FAILED);
  info->descriptionEncoding = work.get()[0] & 0x0F;
  copyString(info->description, info->descriptionEncoding, work.get() + 1);

  // Eight bytes are one length byte plus up to seven tag characters.
  if (getSysInfoParamType2(quib, kParamServiceTag, 8, work.get()) != QELIPMI_SUCCESS)
    return Fail("getSysInfo", QELIPMI_COMMAND_FAILED);
  size_t tag = work.get()[0];
  // Keeps a larger reported length from running past serviceTag.
  if (tag > kSysInfoServiceTagSize) tag = kSysInfoServiceTagSize;
  std::memcpy(info->serviceTag, work.get() + 1, tag);

  if (getSysInfoParamType2(quib, kParamRevision, 1, work.get()) == QELIPMI_SUCCESS) {
    info->systemRevision = work.get()[0];
  } else {
    QEL_TRACE_ERROR("\nSystem Revision returned error, setting revision number to default val\n\n");
    info->systemRevision = kSysInfoRevisionUnknown;
  }
  return QELIPMI_SUCCESS;
}
