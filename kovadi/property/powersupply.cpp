// The properties of one power supply (1 to 8), read-only. A supply the
// controller reports absent shows as "Absent"; its other values are
// unavailable (15), never zeros.
#include <cstring>
#include <iterator>
#include <string>

#include "access/qelipmi.h"
#include "property/accessor.h"
#include "property/power.h"
#include "property/syscore.h"

namespace {

// The position of a text is the number of its bit in the status byte, so the order must not
// change.
constexpr const char* kStatusTexts[] = {
    "Present",     "PSU failure",           "Predictive failure",  "Input lost", "Input lost or out-of-range",
    "Input present but out-of-range", "Configuration error", "Low input voltage",
};
// PowerSupplyGetPowStatus indexes the texts with bits 0 to 7; a missing one would be read past the
// end of the array, so the build stops instead.
static_assert(std::size(kStatusTexts) == 8);

// Arguments are judged before the interface, so a bad supply number is reported as such even when
// no controller is bound. It also makes the later cast to uint8_t lossless.
SyscoreStatus Check(int supply, const char* b) {
  if (b == nullptr || supply < kPowerSupplyFirst || supply > kPowerSupplyLast)
    return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  if (g_pQelIpmi == nullptr || g_pQelIpmi->pPrivateData == nullptr) return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  return SYSCORE_SUCCESS;
}

template <typename Slot, typename T>
SyscoreStatus Read(Slot slot, int supply, const char* b, T* value) {
  if (SyscoreStatus s = Check(supply, b); s != SYSCORE_SUCCESS) return s;
  const QelIpmiStatus status = (g_pQelIpmi->*slot)(g_pQelIpmi, uint8_t(supply), value);
  // An absent supply gets a status of its own, apart from real read failures, because
  // PowerSupplyGetPowStatus turns exactly this one into a text.
  if (status == QELIPMI_OBJECT_ABSENT) return SYSCORE_FAIL(SYSCORE_VALUE_UNAVAILABLE);
  if (status != QELIPMI_SUCCESS) return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  return SYSCORE_SUCCESS;
}

template <typename Slot>
int Watts(Slot slot, int supply, char* b, uint16_t n) {
  uint16_t watts = 0;
  if (SyscoreStatus s = Read(slot, supply, b, &watts); s != SYSCORE_SUCCESS) return s;
  return SyscoreFormat(b, n, SyscoreFit::InvalidParam, "%d W", int(watts));
}

}  // namespace

// Echoes the number without asking the controller, so it works even for an absent supply or with
// no interface bound. That is why it checks its arguments itself.
int PowerSupplyGetIndex(int supply, char* b, uint16_t n) {
  if (b == nullptr || n < 4 || supply < kPowerSupplyFirst || supply > kPowerSupplyLast)
    return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  return SyscoreFormat(b, n, SyscoreFit::InvalidParam, "%d", supply);
}

int PowerSupplyGetMaxInPow(int supply, char* b, uint16_t n) {
  return Watts(&QelIpmi::getQelPowerSupplyMaxInPower, supply, b, n);
}

int PowerSupplyGetMaxOpPow(int supply, char* b, uint16_t n) {
  return Watts(&QelIpmi::getQelPowerSupplyMaxOpPower, supply, b, n);
}

int PowerSupplyGetPowStatus(int supply, char* b, uint16_t n) {
  uint8_t status = 0;
  const SyscoreStatus read = Read(&QelIpmi::getQelPowerSupplyStatus, supply, b, &status);
  // Value-unavailable is let through on purpose, since for this property absence is an answer and
  // not an error.
  if (read != SYSCORE_SUCCESS && read != SYSCORE_VALUE_UNAVAILABLE) return read;
  // A status byte of zero would leave the list below empty, so it is shown as absent too.
  if (read == SYSCORE_VALUE_UNAVAILABLE || status == 0) return SyscoreFormat(b, n, SyscoreFit::InvalidParam, "Absent");
  std::string text;
  for (unsigned bit = 0; bit < 8; ++bit) {
    // Texts are joined in bit order, with a separator only between them: a status of 0x09 has bits
    // 0 and 3 set and gives "Present|Input lost".
    if (status & (1u << bit)) text += std::string(text.empty() ? "" : "|") + kStatusTexts[bit];
  }
  return SyscoreFormat(b, n, SyscoreFit::InvalidParam, "%s", text.c_str());
}

int PowerSupplyGetFwVer(int supply, char* b, uint16_t n) {
  char version[kPowerSupplyFwVerSize] = {};
  if (SyscoreStatus s = Read(&QelIpmi::getQelPowerSupplyFwVer, supply, b, version); s != SYSCORE_SUCCESS) return s;
  // strnlen stops at the end of the array, so a version that fills it without a terminator is
  // still copied within bounds.
  return SyscoreCopyText(b, n, version, strnlen(version, sizeof version), SyscoreFit::InvalidParam);
}

int PowerSupplyGetCurrentDraw(int supply, char* b, uint16_t n) {
  uint16_t tenths = 0;
  if (SyscoreStatus s = Read(&QelIpmi::getQelPowerSupplyCurrDraw, supply, b, &tenths); s != SYSCORE_SUCCESS)
    return s;
  return PowerFormatAmperes(tenths, b, n);
}

int PowerSupplyGetType(int supply, char* b, uint16_t n) {
  uint16_t type = 0;
  if (SyscoreStatus s = Read(&QelIpmi::getQelPowerSupplyType, supply, b, &type); s != SYSCORE_SUCCESS) return s;
  if (type > 1) return SYSCORE_SUCCESS;  // neither AC nor DC: no text
  return SyscoreFormat(b, n, SyscoreFit::InvalidParam, "%s", type == 0 ? "AC" : "DC");
}

// Seven properties and the closing row of nulls. The rows have their own type because these
// getters take a supply number before the buffer.
const PowerSupplyPropertyEntry oemPowerSupplyPropTable[8] = {
    {"PowerSupplyIndex", PowerSupplyGetIndex, nullptr},
    {"PowerSupplyIpPower", PowerSupplyGetMaxInPow, nullptr},
    {"PowerSupplyOpPower", PowerSupplyGetMaxOpPow, nullptr},
    {"PowerSupplyStatus", PowerSupplyGetPowStatus, nullptr},
    {"PowerSupplyFwVer", PowerSupplyGetFwVer, nullptr},
    {"PowerSupplyCurrDraw", PowerSupplyGetCurrentDraw, nullptr},
    {"PowerSupplyType", PowerSupplyGetType, nullptr},
    {nullptr, nullptr, nullptr},
};
