// Event filter properties by IPMI filter number: the alert and action bits
// of the filter's action byte, its name and whether it is shown at all.
#include "property/pef.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "access/qelipmi.h"
#include "access/sel/sel_decoder.h"
#include "base/strutil.h"
#include "base/trace.h"
#include "property/accessor.h"
#include "property/syscore.h"
#include "property/util.h"

namespace {

// Entry bytes as numbered in the filter record (byte 0 the filter number).
constexpr size_t kConfig = 1, kAction = 2, kSeverity = 4, kSensorType = 7, kSensorNumber = 8, kTrigger = 9,
                 kOffsetMask = 10;
constexpr uint8_t kSevInformational = 0x02, kSevNormal = 0x04;
constexpr uint8_t kTypeSystemPower = 0x03, kTypeProcessor = 0x07, kTypePowerSupply = 0x08, kTypeModule = 0x15;
constexpr uint8_t kTriggerRedundancy = 0x0B, kTriggerSdCard = 0xF0;
// The top bit of the trigger byte. It is tested on its own and masked off before the rest of the
// trigger is compared for the name.
constexpr uint8_t kTriggerInverted = 0x80;

struct SeverityRow {
  uint8_t byte;
  const char* word;
};
// Row 0 doubles as the fallback word, so it must stay first.
constexpr SeverityRow g_StatusTable[6] = {{0x00, "Unknown"},  {0x02, "Informational"}, {0x04, "Normal"},
                                          {0x08, "Warning"},  {0x10, "Critical"},      {0x20, "Non-Recoverable"}};
static_assert(g_StatusTable[0].byte == 0 && g_StatusTable[5].byte == 0x20);

// Compares the whole byte, not single bits: 0x10 gives "Critical", but 0x18 matches no row and
// gives "Unknown".
const char* SeverityWord(uint8_t severity) {
  for (size_t i = 1; i < std::size(g_StatusTable); ++i)
    if (g_StatusTable[i].byte == severity) return g_StatusTable[i].word;
  return g_StatusTable[0].word;
}

// Both the table and its private data must exist before a slot is called; callers test this first
// and rely on the short circuit.
bool Bound() { return g_pQelIpmi != nullptr && g_pQelIpmi->pPrivateData != nullptr; }
// Filter numbers start at 1.
bool ValidFilter(uint8_t index) { return index >= 1 && index <= kPefFilterMax; }

int BadFilter(uint8_t index) {
  QEL_TRACE_ERROR("Invalid PEF index specified: %d\n", int(index));
  return int(SYSCORE_INVALID_PARAM);
}

// The filter's record: number, then the 20 entry bytes.
QelIpmiStatus ReadRecord(uint8_t index, uint8_t* record) {
  // The number is stored even when the read then fails. The entry bytes go in behind it, which is
  // what makes the k offsets above count from the filter number.
  record[0] = index;
  if (!Bound()) return QELIPMI_INVALID_PARAM;
  return g_pQelIpmi->getPefTblEntry(g_pQelIpmi, index, record + 1);
}

// Decides by severity first. Normal filters are hidden, informational ones are shown only for the
// SD card trigger on a module, and the rest are hidden when the trigger's top bit is set, unless
// the sensor is a processor or power supply. A critical filter with trigger 0xEF is thus shown for
// type 0x08 but not for type 0x03.
bool Displayable(const uint8_t* record) {
  const uint8_t severity = record[kSeverity], type = record[kSensorType], trigger = record[kTrigger];
  if (severity == kSevNormal) return false;
  // Must return before the top bit test below: 0xF0 has that bit set and would be hidden there.
  if (severity == kSevInformational) return trigger == kTriggerSdCard && type == kTypeModule;
  return (trigger & kTriggerInverted) == 0 || type == kTypeProcessor || type == kTypePowerSupply;
}

// Starts with null functions, so the functions that use it test them before each use.
PefFilterAccess g_filterAccess{};

}  // namespace

// Returns a static buffer that the next call overwrites; copy the text before asking for another
// name.
const char* PefFilterNameText(const uint8_t* record) {
  static char name[128];
  const uint8_t type = record[kSensorType], severity = record[kSeverity];
  // Drops the top bit, so 0xEF and 0x6F both become 0x6F; the branches below look at the original
  // byte where the bit matters.
  const uint8_t trigger = uint8_t(record[kTrigger] & ~kTriggerInverted);
  if (record[kSensorNumber] == 0) {
    std::snprintf(name, sizeof name, "Unknown");
    return name;
  }
  // System Power gets its name here without asking the sensor type table.
  const char* base = type == kTypeSystemPower ? "System Power" : sel::getSensorTypeName(type, trigger);
  if (base == nullptr) base = "Unknown";
  const char* word = SeverityWord(severity);
  // Type 0x03 with trigger 0xEF and severity 0x10 gives "System Power Absent Critical Assert
  // Filter"; with trigger 0x6F the word "Absent" is left out.
  if ((trigger == 0x6F || trigger == 0x70) && (record[kTrigger] & kTriggerInverted) != 0) {
    std::snprintf(name, sizeof name, "%s Absent %s Assert Filter", base, word);
  } else if (trigger == kTriggerRedundancy) {
    // Redundancy names ignore sensor type and severity; bit 1 of the offset mask alone chooses
    // between lost and degraded.
    std::snprintf(name, sizeof name, "%s",
                  (record[kOffsetMask] & 0x02) != 0 ? "Redundancy Lost Filter" : "Redundancy Degraded Filter");
  } else {
    // Informational module filters also read as absent when their trigger did not already take the
    // first branch.
    const bool absent = type == kTypeModule && severity == kSevInformational;
    std::snprintf(name, sizeof name, "%s%s %s Assert Filter", base, absent ? " Absent" : "", word);
  }
  return name;
}

// A hidden filter is a success with the text "0", not an error. All paths run to the end so that
// the exit trace matches the entry trace.
int PefGetFilterDisplayable(uint8_t index, char* buffer, uint16_t length) {
  constexpr const char* kName = "PefGetFilterDisplayable";
  TracePrint(kTraceEntryExit, "ENTER: [%s]\n", kName);
  int result = int(SYSCORE_SUCCESS);
  uint8_t record[kPefFilterRecordBytes] = {};
  QelIpmiStatus status = QELIPMI_SUCCESS;
  if (buffer == nullptr || length <= 1 || index > kPefFilterMax) {
    result = int(SYSCORE_FAIL(SYSCORE_INVALID_PARAM));
  } else if ((status = ReadRecord(index, record)) != QELIPMI_SUCCESS) {
    QEL_TRACE_ERROR("IPMIGetEventFilterEntry() failed, rc = 0x%08x, index = %u\n", unsigned(status), unsigned(index));
    result = int(SYSCORE_PEF_ENTRY_FAILED);
  } else {
    const bool shown = Displayable(record);
    if (shown && record[kSeverity] == kSevInformational)
      QEL_TRACE_DEBUG("SD card filter %d is displayable\n", int(index));
    else if (shown)
      QEL_TRACE_DEBUG("Filter %d is displayable\n", int(index));
    result = int(SyscoreFormat(buffer, length, SyscoreFit::InvalidParam, "%d", shown ? 1 : 0));
  }
  TracePrint(kTraceEntryExit, "EXIT:  [%s]\n", kName);
  return result;
}

int PefGetFilterAction(uint8_t index, char* buffer, uint16_t length) {
  if (buffer == nullptr) return int(SYSCORE_FAIL(SYSCORE_INVALID_PARAM));
  if (!ValidFilter(index)) return BadFilter(index);
  // Room for three digits and the terminator, as for 255.
  if (length <= 3) {
    QEL_TRACE_ERROR("Invalid PEF Action buffer length\n");
    return int(SYSCORE_INVALID_PARAM);
  }
  uint32_t action = 0;
  if (!Bound() || g_pQelIpmi->getPefTblEntryAction(g_pQelIpmi, index, &action) != QELIPMI_SUCCESS)
    return int(SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED));
  const SyscoreStatus s = SyscoreFormat(buffer, length, SyscoreFit::InvalidParam, "%u", unsigned(action));
  // Any formatting failure, such as a number too long for the buffer, is reported as a failed
  // conversion.
  return int(s == SYSCORE_SUCCESS ? s : SYSCORE_CONVERSION_FAILED);
}

int PefSetFilterAction(uint8_t index, const char* value) {
  if (value == nullptr) return int(SYSCORE_FAIL(SYSCORE_INVALID_PARAM));
  if (!ValidFilter(index)) return BadFilter(index);
  // Keeps the low 8 bits, as the action is one byte: 260 is written as 4.
  const uint8_t action = uint8_t(StrToUint32(value));
  if (!Bound() || g_pQelIpmi->setPefTblEntryAction(g_pQelIpmi, index, action) != QELIPMI_SUCCESS)
    return int(SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED));
  return int(SYSCORE_SUCCESS);
}

int PefGetFilterEnabled(uint8_t index, char* buffer, uint16_t length) {
  if (buffer == nullptr || length <= 1) return int(SYSCORE_FAIL(SYSCORE_INVALID_PARAM));
  if (!ValidFilter(index)) return BadFilter(index);
  uint32_t state = 0;
  if (!Bound() || g_pQelIpmi->getPefTblEntryState(g_pQelIpmi, index, &state) != QELIPMI_SUCCESS)
    return int(SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED));
  return int(SyscoreFlagText(buffer, length, state));
}

int PefSetFilterEnabled(uint8_t index, const char* value) {
  if (value == nullptr || !UtilIsBooleanString(value)) return int(SYSCORE_FAIL(SYSCORE_INVALID_PARAM));
  if (!Bound() || g_pQelIpmi->setPefTblEntryState(g_pQelIpmi, index, value[0] == '1' ? 1 : 0) != QELIPMI_SUCCESS)
    return int(SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED));
  return int(SYSCORE_SUCCESS);
}

int PefGetFilterName(uint8_t index, char* buffer, uint16_t length) {
  // Asks for 64 bytes whatever the length of the name; the copy below still checks the actual
  // text.
  if (buffer == nullptr || length <= 63 || !ValidFilter(index)) return int(SYSCORE_INVALID_PARAM);
  uint8_t record[kPefFilterRecordBytes] = {};
  if (ReadRecord(index, record) != QELIPMI_SUCCESS) return int(SYSCORE_PEF_ENTRY_FAILED);
  const char* name = PefFilterNameText(record);
  return int(SyscoreCopyText(buffer, length, name, std::strlen(name), SyscoreFit::InvalidParam));
}

// No filter has a key value.
int PefGetFilterKeyValue(uint8_t, char*, uint16_t) { return int(SYSCORE_FAILED); }

// Copies the structure, so the caller's own need not outlive the call. A null pointer keeps the
// earlier registration.
int PefRegisterFilterAccess(const PefFilterAccess* access) {
  if (access != nullptr) g_filterAccess = *access;
  return 0;
}

int PefReleaseFilterAccess() { return 0; }

// Changes two bytes by reading the full record, replacing them and writing it back, so the other
// fields keep the values just read. A read or write status is passed on unchanged.
uint16_t PefSetFilterConfigAction(uint8_t filter, uint8_t configuration, uint8_t action, void* context) {
  if (g_filterAccess.read == nullptr || g_filterAccess.write == nullptr) return uint16_t(SYSCORE_FAILED);
  uint8_t record[kPefFilterRecordBytes] = {};
  const uint16_t status = g_filterAccess.read(filter, record, context);
  if (status != 0) return status;
  record[kConfig] = configuration;
  record[kAction] = action;
  return g_filterAccess.write(record, context);
}

// Returns a block holding a 32-bit row count and then the kept records, allocated with calloc and
// owned by the caller, who must free it.
void* PefListFilters(void*, int16_t* status, void* context, int all) {
  // These early returns leave *status untouched even when it is not null.
  if (status == nullptr || context == nullptr || g_filterAccess.count == nullptr || g_filterAccess.read == nullptr)
    return nullptr;
  uint8_t count = 0;
  *status = int16_t(g_filterAccess.count(&count, context));
  if (*status != 0) return nullptr;
  // Sized for the case that each filter is kept.
  auto* list = static_cast<uint8_t*>(std::calloc(1, 4 + kPefFilterRecordBytes * count));
  if (list == nullptr) {
    *status = -1;
    return nullptr;
  }
  uint32_t rows = 0;
  // The counter is wider than count; an 8-bit one would wrap at 255 and the loop would not end.
  for (unsigned filter = 1; filter <= count; ++filter) {
    // The place depends on the rows kept, so a dropped record is overwritten by the next read.
    // Bytes beyond the final count may hold such a record and mean nothing.
    uint8_t* row = list + 4 + kPefFilterRecordBytes * rows;
    const uint16_t read = g_filterAccess.read(uint8_t(filter), row, context);
    if (read != 0) {
      *status = int16_t(read);
      // The rows kept so far are still returned, now with a nonzero status, so a non-null list
      // alone does not mean a complete one.
      break;
    }
    // With all equal to 1 each record stays. Otherwise the severity and top bit rules apply,
    // without the special case that Displayable has for informational filters.
    const bool keep = all == 1 || (row[kSeverity] != kSevNormal && ((row[kTrigger] & kTriggerInverted) == 0 ||
                                                                    row[kSensorType] == kTypeProcessor ||
                                                                    row[kSensorType] == kTypePowerSupply));
    if (keep) ++rows;
  }
  // Written last because the count is known only after the loop, also when a failed read cut it
  // short.
  std::memcpy(list, &rows, sizeof rows);
  return list;
}

void* PefListDisplayableFilters(void* ignored, int16_t* status, void* context) {
  return PefListFilters(ignored, status, context, 0);
}

// Five properties and a closing row of null pointers; only the action and the enabled state have
// setters.
const IndexedPropertyTableEntry mePefPropertyTable[6] = {
    {"FilterAction", PefGetFilterAction, PefSetFilterAction},
    {"FilterEnabled", PefGetFilterEnabled, PefSetFilterEnabled},
    {"FilterName", PefGetFilterName, nullptr},
    {"FilterKeyValue", PefGetFilterKeyValue, nullptr},
    {"Displayable", PefGetFilterDisplayable, nullptr},
    {nullptr, nullptr, nullptr},
};
