// Host system properties: identity texts, power state, service tag and its
// express code, MAC addresses; and the host power methods.
#include "property/system.h"

#include <cstdio>
#include <cstring>

#include "access/qelipmi.h"
#include "base/strutil.h"
#include "base/trace.h"
#include "property/accessor.h"
#include "property/syscore.h"

// Filled by SystemGetServiceTag and read by SystemGetExpressSvcCode, which does not ask the
// controller itself. Until a tag has been read the express code comes back empty.
char szGlobalServiceTag[256] = {};

namespace {

// The minimum buffer sizes count the terminator and are demanded whatever the length of the actual
// value.
constexpr uint16_t kTextMinimum = 257;
constexpr uint16_t kResellerMinimum = 65;
constexpr uint16_t kTagMinimum = 8;
// Six two-digit bytes and five colons make 17 characters, plus the terminator.
constexpr uint16_t kMacMinimum = 18;
// The longest revision text, "UNKNOWN", has seven characters.
constexpr uint16_t kRevisionMinimum = 8;
// A seven-character tag gives at most 36^7 - 1 = 78364164095, which is eleven digits and the
// terminator.
constexpr uint16_t kExpressMinimum = 12;

// Must hold before any slot is called. The table pointer is tested first because the second test
// reads through it.
bool Bound() { return g_pQelIpmi != nullptr && g_pQelIpmi->pPrivateData != nullptr; }

// Runs before any controller access, so a bad buffer is refused without a command being sent.
SyscoreStatus Check(const char* buffer, uint16_t length, uint16_t minimum) {
  if (buffer == nullptr || length < minimum) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  return SYSCORE_SUCCESS;
}

// Reads the system information record of this call.
SyscoreStatus ReadSysInfo(SyscoreRecord<SysInfo>* info) {
  *info = SyscoreAllocRecord<SysInfo>();
  if (!*info) return SYSCORE_FAIL(SYSCORE_NO_MEMORY);
  // Bound is evaluated first, so an absent table gives the same status as a failed read and the
  // slot is not touched.
  if (!Bound() || g_pQelIpmi->getSysInfo(g_pQelIpmi, info->get()) != 0) return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  return SYSCORE_SUCCESS;
}

// The area bounds the search for the end, so a field filled to its last byte without a terminator
// is not read past.
SyscoreStatus CopyTerminated(char* buffer, uint16_t length, const char* text, size_t area) {
  return SyscoreCopyText(buffer, length, text, strnlen(text, area), SyscoreFit::InvalidParam);
}

using TextSlot = QelIpmiGetSysTextFn QelIpmi::*;

// The pointer to member picks which text is read; BIOS version, host name and OS name share the
// rest of the path.
SyscoreStatus SysText(TextSlot slot, char* buffer, uint16_t length) {
  if (SyscoreStatus s = Check(buffer, length, kTextMinimum); s != SYSCORE_SUCCESS) return s;
  char text[kSysInfoTextSize] = {};
  uint32_t encoding = 0;
  if (!Bound() || (g_pQelIpmi->*slot)(g_pQelIpmi, &encoding, text) != 0)
    return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  // Only encoding 0 is passed on as text; anything else is reported without copying a byte into
  // the caller's buffer.
  if (encoding != 0) return SYSCORE_FAIL(SYSCORE_VALUE_UNAVAILABLE);
  return CopyTerminated(buffer, length, text, sizeof text);
}

// The common path of start, stop and reboot. Success means that the access layer accepted the
// command; nothing here waits for the host to change state.
int Chassis(uint8_t control) {
  if (!Bound() || g_pQelIpmi->executeChassisCtrl(g_pQelIpmi, control) != 0)
    return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  return SYSCORE_SUCCESS;
}

// Keeps a property name in the table although there is no value for it. The buffer is left
// untouched.
int NotSupported(char*, uint16_t) { return SYSCORE_FAILED; }

// Table getters take only a buffer and a length, so port and address kind are fixed at compile
// time, giving one distinct function per table row.
template <uint8_t Port, bool Iscsi>
int Mac(char* buffer, uint16_t length) {
  return SystemGetMac(Port, Iscsi, buffer, length);
}

}  // namespace

int SystemGetDescription(char* b, uint16_t n) {
  if (SyscoreStatus s = Check(b, n, kTextMinimum); s != SYSCORE_SUCCESS) return s;
  SyscoreRecord<SysInfo> info;
  if (SyscoreStatus s = ReadSysInfo(&info); s != SYSCORE_SUCCESS) return s;
  if (info->descriptionEncoding != 0) return SYSCORE_FAIL(SYSCORE_VALUE_UNAVAILABLE);
  return CopyTerminated(b, n, info->description, sizeof info->description);
}

// The reseller text comes from the record's manufacturer field, and no encoding is tested for it.
int SystemGetReseller(char* b, uint16_t n) {
  if (SyscoreStatus s = Check(b, n, kResellerMinimum); s != SYSCORE_SUCCESS) return s;
  SyscoreRecord<SysInfo> info;
  if (SyscoreStatus s = ReadSysInfo(&info); s != SYSCORE_SUCCESS) return s;
  return CopyTerminated(b, n, info->manufacturer, sizeof info->manufacturer);
}

int SystemGetBiosVersion(char* b, uint16_t n) { return SysText(&QelIpmi::getBiosVersion, b, n); }
int SystemGetHostName(char* b, uint16_t n) { return SysText(&QelIpmi::getHostname, b, n); }
int SystemGetOSName(char* b, uint16_t n) { return SysText(&QelIpmi::getOsName, b, n); }

int SystemGetPowerStatus(char* b, uint16_t n) {
  // Four bytes hold "OFF" and its terminator.
  if (SyscoreStatus s = Check(b, n, 4); s != SYSCORE_SUCCESS) return s;
  uint8_t status[kChassisStatusSize] = {};
  if (!Bound() || g_pQelIpmi->getChassisStatus(g_pQelIpmi, status) != 0)
    return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  // Bit 0 of the first status byte is the power state; the other bits are masked off.
  return SyscoreFormat(b, n, SyscoreFit::InvalidParam, "%s", (status[0] & 1) ? "ON" : "OFF");
}

int SystemGetServiceTag(char* b, uint16_t n) {
  if (SyscoreStatus s = Check(b, n, kTagMinimum); s != SYSCORE_SUCCESS) return s;
  SyscoreRecord<SysInfo> info;
  if (SyscoreStatus s = ReadSysInfo(&info); s != SYSCORE_SUCCESS) return s;
  std::memset(b, 0, n);
  const size_t tag = strnlen(info->serviceTag, sizeof info->serviceTag);
  std::memcpy(b, info->serviceTag, tag);
  // The saved tag is replaced only after a successful read, and clearing the whole array first
  // leaves no tail of a longer earlier tag.
  std::memset(szGlobalServiceTag, 0, sizeof szGlobalServiceTag);
  std::memcpy(szGlobalServiceTag, b, tag);
  return SYSCORE_SUCCESS;
}

// Converts the saved tag, not a fresh one, so SystemGetServiceTag has to run first. The buffer is
// cleared at once, which makes the early successful returns yield an empty text.
int SystemGetExpressSvcCode(char* b, uint16_t n) {
  if (b == nullptr || n == 0) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  std::memset(b, 0, n);
  // Base 36, last character least significant; only digits and letters.
  uint64_t code = 0;
  // Each step shifts the value by one base-36 place: for "1A" the code is 1, then 1 * 36 + 10 =
  // 46. Small and capital letters count the same.
  for (const char* c = szGlobalServiceTag; *c != '\0'; ++c) {
    int digit = -1;
    if (*c >= '0' && *c <= '9') digit = *c - '0';
    if (*c >= 'A' && *c <= 'Z') digit = *c - 'A' + 10;
    if (*c >= 'a' && *c <= 'z') digit = *c - 'a' + 10;
    if (digit < 0) return SYSCORE_SUCCESS;  // no code for such a tag
    code = code * 36 + uint64_t(digit);
  }
  // Tested before the size, so without a saved tag even a one-byte buffer gets an empty text and
  // success.
  if (szGlobalServiceTag[0] == '\0') return SYSCORE_SUCCESS;
  if (n < kExpressMinimum) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  return SyscoreFormat(b, n, SyscoreFit::InvalidParam, "%llu", static_cast<unsigned long long>(code));
}

int SystemGetSystemRevision(char* b, uint16_t n) {
  if (SyscoreStatus s = Check(b, n, kRevisionMinimum); s != SYSCORE_SUCCESS) return s;
  SyscoreRecord<SysInfo> info;
  if (SyscoreStatus s = ReadSysInfo(&info); s != SYSCORE_SUCCESS) return s;
  static constexpr const char* kNames[] = {"I", "II", "III"};
  const uint8_t r = info->systemRevision;
  // 0, 1 and 2 map to "I", "II" and "III". The range test comes first and guards the array index;
  // the marker for an unknown revision and all remaining values get fixed texts.
  const char* text = r < 3 ? kNames[r] : r == kSysInfoRevisionUnknown ? "[N/A]" : "UNKNOWN";
  return SyscoreFormat(b, n, SyscoreFit::InvalidParam, "%s", text);
}

// Reads the whole address list on each call and picks one entry from it. A port without an entry
// is not an error: the text is then "N/A".
int SystemGetMac(uint8_t port, bool iscsi, char* b, uint16_t n) {
  QEL_TRACE_DEBUG("SystemGetMac: port %u %s\n", unsigned(port), iscsi ? "iSCSI" : "Ethernet");
  if (SyscoreStatus s = Check(b, n, kMacMinimum); s != SYSCORE_SUCCESS) return s;
  uint8_t list[kMacListSize] = {};
  uint16_t total = 0;
  if (!Bound()) return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  if (QelIpmiStatus status = getMacAddress(g_pQelIpmi, &total, list); status != 0) {
    QEL_TRACE_DEBUG("getMacAddress failed with Status: %d\n", int(status));
    return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  }
  const uint8_t* kept = nullptr;
  // An entry must lie completely inside both the reported total and the local array, so a cut-off
  // last entry or a total larger than the array is never read beyond.
  for (size_t at = 0; at + kMacEntrySize <= total && at + kMacEntrySize <= sizeof list; at += kMacEntrySize) {
    const bool entryIscsi = (list[at] & kMacEntryIscsi) != 0;
    // An entry is a flag byte, a port number counted from 0 and then the address, so port 1
    // matches a stored 0. The loop does not stop at a match: the last matching entry wins.
    if (entryIscsi == iscsi && list[at + 1] == port - 1) kept = list + at + 2;
  }
  static constexpr uint8_t kZero[6] = {};
  // An all-zero address is treated like a missing one.
  if (kept == nullptr || std::memcmp(kept, kZero, 6) == 0) return SyscoreFormat(b, n, SyscoreFit::InvalidParam, "N/A");
  SyscoreStatus s = SyscoreFormat(b, n, SyscoreFit::InvalidParam, "%02x:%02x:%02x:%02x:%02x:%02x", kept[0], kept[1],
                                  kept[2], kept[3], kept[4], kept[5]);
  if (s == SYSCORE_SUCCESS) StrToUpper(b);
  return s;
}

// Both trace lines surround the command, so the exit line carries the status that is returned.
int SystemReboot(int powerCycle) {
  TracePrint(kTraceEntryExit, "ENTER: [%s]\n", "SystemReboot");
  const int status = Chassis(powerCycle == 0 ? kChassisHardReset : kChassisPowerCycle);
  TracePrint(kTraceEntryExit, "EXIT:  [%s] retcode: %d\n", "SystemReboot", status);
  return status;
}
int SystemStart() { return Chassis(kChassisPowerUp); }
int SystemStop() { return Chassis(kChassisPowerDown); }

// A null setter marks a property as read-only, and the row of nulls ends the table. ServiceTag
// stands before ExpressSvcCode, so a reader going through in order has saved the tag when the code
// is built from it.
const PropertyTableEntry oemSystemPropertyTable[20] = {
    {"Description", SystemGetDescription, nullptr},
    {"Reseller", SystemGetReseller, nullptr},
    {"BiosVersion", SystemGetBiosVersion, nullptr},
    {"PowerStatus", SystemGetPowerStatus, nullptr},
    {"ServiceTag", SystemGetServiceTag, nullptr},
    {"ExpressSvcCode", SystemGetExpressSvcCode, nullptr},
    {"HostName", SystemGetHostName, nullptr},
    {"OSName", SystemGetOSName, nullptr},
    {"NumberOfNics", NotSupported, nullptr},
    {"Oem", NotSupported, nullptr},
    {"SystemRevision", SystemGetSystemRevision, nullptr},
    {"Eth1Mac", Mac<1, false>, nullptr},
    {"iSCSI1", Mac<1, true>, nullptr},
    {"Eth2Mac", Mac<2, false>, nullptr},
    {"iSCSI2", Mac<2, true>, nullptr},
    {"Eth3Mac", Mac<3, false>, nullptr},
    {"iSCSI3", Mac<3, true>, nullptr},
    {"Eth4Mac", Mac<4, false>, nullptr},
    {"iSCSI4", Mac<4, true>, nullptr},
    {nullptr, nullptr, nullptr},
};
