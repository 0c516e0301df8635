// Sensor redundancy (policy, capabilities, status) and the sensor
// provider's functions, which list no sensors.
#include <cstring>
#include <string>

#include "access/qelipmi.h"
#include "base/strutil.h"
#include "base/trace.h"
#include "property/accessor.h"
#include "property/syscore.h"
#include "property/system.h"

namespace {

// Turns the redundancy bytes of the controller table into property text and back. The getters that
// ask the controller go through Read, which checks the buffer and fetches one byte, and then
// through Text, which formats the answer. Policy bytes are matched whole against kPolicies, while
// capability and status bytes are bit masks whose bit numbers index kCapabilities and kStates. The
// two sensor functions at the end answer SYSCORE_INVALID_PARAM in every case.
struct Policy {
  const char* name;
  uint8_t code;
};
constexpr Policy kPolicies[] = {
    {"N/A", 0}, {"NonRedundant", 1}, {"1+1Redundant", 2}, {"2+1Redundant", 4}, {"2+2Redundant", 8},
};
// Indexed by bit number, so the order is fixed. The bits do not line up with the policy codes:
// 0x04 here is bit 2, "1+1Redundant", while policy code 4 is "2+1Redundant".
constexpr const char* kCapabilities[] = {"N/A", "NonRedundant", "1+1Redundant", "2+1Redundant", "2+2Redundant"};
constexpr const char* kStates[] = {"Full", "Lost", "Degraded"};

using ReadFn = QelIpmiIndexedByteFn QelIpmi::*;

// The buffer is checked before the controller is asked, so callers may write to b once this
// succeeds.
SyscoreStatus Read(ReadFn slot, char* b, uint16_t n, uint8_t* value) {
  if (b == nullptr || n == 0) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  if (g_pQelIpmi == nullptr || g_pQelIpmi->pPrivateData == nullptr || (g_pQelIpmi->*slot)(g_pQelIpmi, 1, value) != 0)
    return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  return SYSCORE_SUCCESS;
}

SyscoreStatus Text(char* b, uint16_t n, const char* text) {
  return SyscoreFormat(b, n, SyscoreFit::InvalidParam, "%s", text);
}

}  // namespace

int SensorRedundancyGetIndex(char* b, uint16_t n) {
  if (b == nullptr) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  return Text(b, n, "1");
}

int SensorRedundancyGetStatus(char* b, uint16_t n) {
  QEL_TRACE_DEBUG("Function --> %s\n", "SensorRedundancyGetStatus");
  uint8_t value = 0;
  if (SyscoreStatus s = Read(&QelIpmi::getQelSensorRedundancyStatus, b, n, &value); s != SYSCORE_SUCCESS) return s;
  b[0] = '\0';
  // Both values are whole-byte answers and must be tested before the bits. 0xE0 has none of bits 0
  // to 2 set, so the loop would leave the text empty.
  if (value == 0xE0 || value == kRedundancyNotAvailable) return Text(b, n, "N/A");
  // The lowest set bit wins: 0x06 has bits 1 and 2 and gives "Lost". With none of the three set,
  // the empty text stays and the call succeeds.
  for (unsigned bit = 0; bit < 3; ++bit) {
    if (value & (1u << bit)) return Text(b, n, kStates[bit]);
  }
  return SYSCORE_SUCCESS;
}

int SensorRedundancyGetPolicy(char* b, uint16_t n) {
  uint8_t value = 0;
  if (SyscoreStatus s = Read(&QelIpmi::getQelSensorRedundancyPolicy, b, n, &value); s != SYSCORE_SUCCESS) return s;
  if (value == kRedundancyNotAvailable) return Text(b, n, "N/A");
  for (const Policy& p : kPolicies) {
    if (p.code == value) return Text(b, n, p.name);
  }
  // A code outside the table, such as 3, gives both the text "N/A" and a failure status.
  Text(b, n, "N/A");
  return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
}

int SensorRedundancyGetCapabilities(char* b, uint16_t n) {
  uint8_t value = 0;
  if (SyscoreStatus s = Read(&QelIpmi::getQelSensorRedundancyCap, b, n, &value); s != SYSCORE_SUCCESS) return s;
  if (value == 0 || value == kRedundancyNotAvailable) return Text(b, n, "N/A");
  std::string list;
  // Names are joined by commas in bit order: 0x06 gives "NonRedundant,1+1Redundant".
  for (unsigned bit = 0; bit < 5; ++bit) {
    if (value & (1u << bit)) list += std::string(list.empty() ? "" : ",") + kCapabilities[bit];
  }
  return Text(b, n, list.c_str());
}

int SensorRedundancySetPolicy(const char* v) {
  if (v == nullptr) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  // Accepted without a write. Later on, the loop would match the "N/A" row and send code 0.
  if (StrEqualNoCase(v, "N/A")) return SYSCORE_SUCCESS;
  uint8_t code = 0;
  bool found = false;
  // A number is sent as given, without a look at kPolicies. The range is tested at 32 bits, before
  // the narrowing to a byte.
  if ((StrIsDecimal(v) && v[0] != '-') || StrIsHex(v)) {
    if (!StrIsUint32(v) || StrToUint32(v) > 255) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
    code = StrToUint8(v);
    found = true;
  }
  for (const Policy& p : kPolicies) {
    if (!found && StrEqualNoCase(v, p.name)) {
      code = p.code;
      found = true;
    }
  }
  if (!found) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  if (g_pQelIpmi == nullptr || g_pQelIpmi->pPrivateData == nullptr ||
      g_pQelIpmi->setQelSensorRedundancyPolicy(g_pQelIpmi, 1, code) != 0)
    return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  return SYSCORE_SUCCESS;
}

int SensorGetNumSensors(uint16_t* count) {
  if (count != nullptr) *count = 0;
  return SYSCORE_INVALID_PARAM;
}

int SensorGetInfo(uint16_t index, void* info) {
  // info must have room for kSensorInfoSize bytes; an index outside 1 to 255 leaves it untouched.
  if (info != nullptr && index >= 1 && index <= 255) std::memset(info, 0, kSensorInfoSize);
  return SYSCORE_INVALID_PARAM;
}

const PropertyTableEntry oemSensorRedundancyPropertyTable[5] = {
    {"RedundancyIndex", SensorRedundancyGetIndex, nullptr},
    {"RedundancyPolicy", SensorRedundancyGetPolicy, SensorRedundancySetPolicy},
    {"RedundancyCapabilities", SensorRedundancyGetCapabilities, nullptr},
    {"RedundancyStatus", SensorRedundancyGetStatus, nullptr},
    {nullptr, nullptr, nullptr},
};
