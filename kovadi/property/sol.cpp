// Serial-over-LAN properties over the SOL operations of the table.
#include "property/sol.h"

#include <cstring>

#include "base/strutil.h"
#include "property/record_props.h"

// Sample texts that size the caller's buffer: a getter wants room for its sample and a NUL, so the
// baud rate needs 7 bytes and the privilege limit 2. The array size of 64 plays no part, as the
// samples are measured with strlen.
const char szSolBaudRate[64] = "115200";
const char szSolChannelPrivLimit[64] = "4";
const char szSolAccumulateInterval[64] = "100";
const char szSolSendThreshold[64] = "100";

namespace {

// Setter texts may have at most 63 characters.
constexpr size_t kNumberTextLimit = 64;

// Folds each failure of the access layer into one code, so callers cannot tell from the status why
// an operation failed.
SyscoreStatus Lower(QelIpmiStatus status) {
  return status == QELIPMI_SUCCESS ? SYSCORE_SUCCESS : SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
}

// A buffer longer than the sample text.
bool Fits(const char* buffer, uint16_t length, const char* sample) {
  // The comparison is strict to leave a byte for the NUL: a three-character sample needs a length
  // of 4.
  return buffer != nullptr && length > std::strlen(sample);
}

// Slot is a pointer to a member of the operation table, which lets one template serve operations
// that differ in output width. Out has to match the type the operation writes through its pointer.
template <typename Out, typename Slot>
SyscoreStatus Read(Slot slot, Out* out) {
  if (g_pQelIpmi == nullptr) return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  return Lower((g_pQelIpmi->*slot)(g_pQelIpmi, out));
}

// The buffer is checked before the controller is asked, and a failed read returns before any text
// is formatted. The cast to unsigned makes uint8_t and uint32_t values alike match %u.
template <typename Out, typename Slot>
int GetNumber(char* buffer, uint16_t length, const char* sample, Slot slot) {
  if (!Fits(buffer, length, sample)) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  Out value = 0;
  const SyscoreStatus status = Read(slot, &value);
  if (status != SYSCORE_SUCCESS) return status;
  return SyscoreFormat(buffer, length, SyscoreFit::InvalidParam, "%u", unsigned(value));
}

// The whole number goes to the operation, which refuses what the
// parameter cannot hold.
int SetNumber(const char* value, QelValueSetFn QelIpmi::*slot, bool privilege = false) {
  if (value == nullptr || std::strlen(value) >= kNumberTextLimit) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  const uint32_t number = StrToUint32(value);
  // This range test only decides whether a trace is written; accepting or refusing the number is
  // left to the operation. Zero is exempt from the trace.
  if (privilege && number != 0 && (number < 2 || number > 4)) QEL_TRACE_ASSERT();
  if (g_pQelIpmi == nullptr) return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  return Lower((g_pQelIpmi->*slot)(g_pQelIpmi, number));
}

int SolGetEnabled(char* buffer, uint16_t length) {
  // Two bytes is the least that holds one character and its NUL.
  if (buffer == nullptr || length <= 1) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  uint32_t state = 0;
  const SyscoreStatus status = Read(&QelIpmi::getSolState, &state);
  if (status != SYSCORE_SUCCESS) return status;
  return SyscoreFlagText(buffer, length, state);
}
int SolSetEnabled(const char* value) {
  uint8_t flag = 0;
  // The text is parsed before the table is looked at, so bad input gets the parser's status even
  // when the layer is not started.
  const SyscoreStatus status = recprop::ParseBoolean(value, &flag);
  if (status != SYSCORE_SUCCESS) return status;
  if (g_pQelIpmi == nullptr) return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  return Lower(g_pQelIpmi->setSolState(g_pQelIpmi, flag));
}
int SolGetBaudRate(char* buffer, uint16_t length) {
  return GetNumber<uint32_t>(buffer, length, szSolBaudRate, &QelIpmi::getSolBaudRate);
}
int SolSetBaudRate(const char* value) { return SetNumber(value, &QelIpmi::setSolBaudRate); }
int SolGetChannelPrivLimit(char* buffer, uint16_t length) {
  return GetNumber<uint32_t>(buffer, length, szSolChannelPrivLimit, &QelIpmi::getSolMinReqPriv);
}
int SolSetChannelPrivLimit(const char* value) { return SetNumber(value, &QelIpmi::setSolMinReqPriv, true); }
int SolGetAccumulateInterval(char* buffer, uint16_t length) {
  return GetNumber<uint8_t>(buffer, length, szSolAccumulateInterval, &QelIpmi::getSolAccumInterval);
}
int SolSetAccumulateInterval(const char* value) { return SetNumber(value, &QelIpmi::setSolAccumInterval); }
int SolGetSendThreshold(char* buffer, uint16_t length) {
  return GetNumber<uint8_t>(buffer, length, szSolSendThreshold, &QelIpmi::getSolSendThld);
}
int SolSetSendThreshold(const char* value) { return SetNumber(value, &QelIpmi::setSolSendThld); }

}  // namespace

// The closing row of nulls counts towards the extent: five properties make 6 rows.
const PropertyTableEntry oemSolPropertyTable[6] = {
    {"Enabled", SolGetEnabled, SolSetEnabled},
    {"BaudRate", SolGetBaudRate, SolSetBaudRate},
    {"ChannelPrivLimit", SolGetChannelPrivLimit, SolSetChannelPrivLimit},
    {"AccumulateInterval", SolGetAccumulateInterval, SolSetAccumulateInterval},
    {"SendThreshold", SolGetSendThreshold, SolSetSendThreshold},
    {nullptr, nullptr, nullptr},
};
