// BMC properties: the Get Device ID versions, the session counts and the
// LAN channel state.
#include "property/bmc.h"

#include <cstdio>
#include <cstring>

#include "access/qelipmi.h"
#include "base/trace.h"
#include "property/accessor.h"
#include "property/syscore.h"
#include "property/util.h"

// Serves the management controller's properties as text, most of them read fresh from the access
// layer on each call. Getters check the buffer against a sample text, fetch the value, and format
// it only if it fits. The sample constants therefore act as minimum sizes, and only the name is
// also returned as a value. LanEnabled is the one property that can be written.
const char szBmcName[] = "Baseboard Management Controller";
const char szBmcIpmiVersion[] = "2.0";
const char szBmcFirmwareVersion[] = "1.00";
const char szBmcMaxSessions[] = "4";

namespace {

// Guards the dereference of g_pQelIpmi in the calls below, which depend on || stopping when this
// fails.
bool Bound() { return g_pQelIpmi != nullptr && g_pQelIpmi->pPrivateData != nullptr; }

// A buffer longer than the sample text.
SyscoreStatus Check(const char* b, uint16_t n, const char* sample) {
  // Using <= leaves room for the terminator: "2.0" has three characters, so at least 4 bytes are
  // needed.
  if (b == nullptr || n <= std::strlen(sample)) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  return SYSCORE_SUCCESS;
}

// Fills the device record that both version getters decode; they differ only in the bytes and
// digit order they use.
SyscoreStatus ReadBmc(BmcInfo* info) {
  if (!Bound() || g_pQelIpmi->getBmcInfo(g_pQelIpmi, info) != 0) return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  return SYSCORE_SUCCESS;
}

// One version part: "0" when both digits are zero, else both digits.
SyscoreStatus Part(char* out, size_t size, unsigned tens, unsigned units, bool twoDigits) {
  int n = 0;
  // A zero part is shortened even in two-digit mode, so a minor byte of 0x00 gives "0", not "00".
  if (tens == 0 && units == 0) {
    n = std::snprintf(out, size, "0");
  } else if (twoDigits) {
    n = std::snprintf(out, size, "%u%u", tens, units);
  } else {
    n = std::snprintf(out, size, "%u", units);
  }
  // snprintf returns the length it needed, so a result equal to size means the text was cut.
  // Digits of 15 and 15 give "1515", which does not fit the 4-byte parts and fails.
  return n > 0 && size_t(n) < size ? SYSCORE_SUCCESS : SYSCORE_FAIL(SYSCORE_CONVERSION_FAILED);
}

// The slot is a parameter so that the maximum and the active count share one body. The sample "4"
// demands 2 bytes; a count of 10 needs 3 and otherwise gives status 2.
template <typename Slot>
SyscoreStatus Count(Slot slot, char* b, uint16_t n) {
  if (SyscoreStatus s = Check(b, n, szBmcMaxSessions); s != SYSCORE_SUCCESS) return s;
  uint32_t value = 0;
  if (!Bound() || (g_pQelIpmi->*slot)(g_pQelIpmi, &value) != 0) return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  return SyscoreFormat(b, n, SyscoreFit::InvalidParam, "%u", value);
}

}  // namespace

int BmcGetName(char* b, uint16_t n) {
  if (SyscoreStatus s = Check(b, n, szBmcName); s != SYSCORE_SUCCESS) return s;
  return SyscoreFormat(b, n, SyscoreFit::InvalidParam, "%s", szBmcName);
}

int BmcGetIpmiVersion(char* b, uint16_t n) {
  if (SyscoreStatus s = Check(b, n, szBmcIpmiVersion); s != SYSCORE_SUCCESS) return s;
  BmcInfo info{};
  if (SyscoreStatus s = ReadBmc(&info); s != SYSCORE_SUCCESS) return s;
  char major[4], minor[4];
  // The IPMI version byte holds the major digit in its low half and the minor in its high half,
  // the reverse of the firmware bytes: 0x51 reads "1.5" and 0x02 reads "2.0".
  if (Part(major, sizeof major, 0, info.bytes[4] & 0x0F, false) != 0 ||
      Part(minor, sizeof minor, 0, info.bytes[4] >> 4, false) != 0)
    return SYSCORE_CONVERSION_FAILED;
  return SyscoreFormat(b, n, SyscoreFit::InvalidParam, "%s.%s", major, minor);
}

int BmcGetFirmwareVersion(char* b, uint16_t n) {
  if (SyscoreStatus s = Check(b, n, szBmcFirmwareVersion); s != SYSCORE_SUCCESS) return s;
  BmcInfo info{};
  if (SyscoreStatus s = ReadBmc(&info); s != SYSCORE_SUCCESS) return s;
  char major[4], minor[4];
  // The mask 0x7 drops the top bit, which is not part of the revision. Bytes 0x12 and 0x34 read
  // "12.34"; 0x82 and 0x00 read "02.0", because a non-zero part keeps its leading zero.
  if (Part(major, sizeof major, (info.bytes[2] >> 4) & 0x7, info.bytes[2] & 0x0F, true) != 0 ||
      Part(minor, sizeof minor, info.bytes[3] >> 4, info.bytes[3] & 0x0F, true) != 0)
    return SYSCORE_CONVERSION_FAILED;
  return SyscoreFormat(b, n, SyscoreFit::InvalidParam, "%s.%s", major, minor);
}

int BmcGetMaxSessions(char* b, uint16_t n) { return Count(&QelIpmi::getMaxActiveSessions, b, n); }
int BmcGetNumActiveSessions(char* b, uint16_t n) { return Count(&QelIpmi::getNumbActiveSessions, b, n); }

int BmcGetLanEnabled(char* b, uint16_t n) {
  if (b == nullptr || n < 2) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  uint32_t state = 0;
  if (!Bound() || g_pQelIpmi->getLanChanState(g_pQelIpmi, &state) != 0) return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  // Only a state of exactly 1 reads "1"; another non-zero state reads "0".
  return SyscoreFlagText(b, n, state);
}

int BmcSetLanEnabled(const char* v) {
  if (v == nullptr || !UtilIsBooleanString(v)) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  // The text has passed the boolean check, so its first character is enough to decide.
  const uint32_t state = v[0] == '1' ? 1 : 0;
  if (!Bound() || g_pQelIpmi->setLanChanState(g_pQelIpmi, state) != 0) return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  return SYSCORE_SUCCESS;
}

// Six properties and a null end row. A null setter marks a read-only property, and the size must
// match the header's declaration.
const PropertyTableEntry oemBmcPropertyTable[7] = {
    {"Name", BmcGetName, nullptr},
    {"IpmiVersion", BmcGetIpmiVersion, nullptr},
    {"MaxSessions", BmcGetMaxSessions, nullptr},
    {"NumActiveSessions", BmcGetNumActiveSessions, nullptr},
    {"FirmwareVersion", BmcGetFirmwareVersion, nullptr},
    {"LanEnabled", BmcGetLanEnabled, BmcSetLanEnabled},
    {nullptr, nullptr, nullptr},
};
