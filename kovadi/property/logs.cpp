// The controller log and the trace log as records: each cached log line is
// split into time stamp, source and description.
#include "property/logs.h"

#include <cstdio>
#include <cstring>

#include "access/logcache.h"
#include "access/qelipmi.h"
#include "base/trace.h"
#include "property/accessor.h"
#include "property/syscore.h"

namespace {

// Reads numbered lines of the controller log or the trace log and splits them into records.
// LogsGetRecords asks for the line count, clips the wanted range to it, then fetches and parses
// one line at a time. LogsParseLine finds the fields by counting runs of blanks and leaves source
// and description to AtColon. A LogOps entry picks the slots, so both logs share one path; only
// controller lines have a year removed, and only the controller log can be cleared.
constexpr size_t kLineBuffer = 1024;
// The record slot is given the line buffer without its size, so the buffer must hold a whole cache
// slot.
static_assert(kLineBuffer >= kQelLogSlotSize);
constexpr char kRepeated[] = "last message repeated";
constexpr size_t kRepeatedLength = sizeof kRepeated - 1;
static_assert(kRepeatedLength == 21);
constexpr char kSystemBoot[] = "System Boot ";
// The time of day inside a stamp such as "Mmm dd hh:mm:ss".
constexpr size_t kTimeOfDayAt = 7;
constexpr size_t kTimeOfDayLength = 8;
constexpr size_t kYearLength = 4;
constexpr unsigned kLastBootYear = 1987;
constexpr char kSeverityNone[] = "255";

struct LogOps {
  const char* name;
  QelIpmiLogCountFn QelIpmi::*count;
  QelIpmiLogRecordFn QelIpmi::*record;
};

constexpr LogOps kController = {"QELLOG", &QelIpmi::getQellogRecordCount, &QelIpmi::getQellogRecord};
constexpr LogOps kTrace = {"TRACELOG", &QelIpmi::getQelTracelogRecordCount, &QelIpmi::getQelTracelogRecord};

// The log of a type, tracing which; nullptr for a type that names none.
const LogOps* OpsOf(uint8_t logType) {
  const LogOps* ops = logType == kLogTypeController ? &kController : logType == kLogTypeTrace ? &kTrace : nullptr;
  if (ops == nullptr) {
    QEL_TRACE_ERROR("Invalid LogType: %u\n", unsigned(logType));
  } else {
    QEL_TRACE_DEBUG("LogType = %s [%d]\n", ops->name, int(logType));
  }
  return ops;
}

bool Bound() { return g_pQelIpmi != nullptr; }

// Copies `n` characters into a field of `size` bytes, cut to fit (traced).
void Put(char* field, size_t size, const char* text, size_t n) {
  // One byte is kept for the terminator, so a 64-byte field takes 63 characters.
  if (n > size - 1) {
    QEL_TRACE_ASSERT();
    n = size - 1;
  }
  std::memcpy(field, text, n);
  field[n] = '\0';
}

template <size_t N>
void Put(char (&field)[N], const char* text, size_t n) {
  Put(field, N, text, n);
}

// The rest of a line without its trailing new-line.
size_t RestLength(const char* text) {
  size_t n = std::strlen(text);
  if (n > 0 && text[n - 1] == '\n') --n;
  return n;
}

// The year read from the first characters of the description.
unsigned Year(const char* text) {
  unsigned year = 0;
  // Stops at the first non-digit and so never passes the terminator. A text without digits gives
  // 0, which AtColon treats like an old year.
  for (size_t i = 0; i < kYearLength && text[i] >= '0' && text[i] <= '9'; ++i) year = year * 10 + unsigned(text[i] - '0');
  return year;
}

// Source and description from the colon on (stage 3 ends here).
void AtColon(const char* line, size_t fieldStart, size_t colon, bool controllerLog, LogRecord* record) {
  Put(record->Source, line + fieldStart, colon - fieldStart);
  const size_t length = std::strlen(line);
  // Past the colon and its blank, never past the line's end.
  size_t description = colon + 2 <= length ? colon + 2 : length;
  if (controllerLog) {
    QEL_TRACE_DEBUG("QEL Log Description with year: %s\n", line + description);
    if (Year(line + description) <= kLastBootYear) {
      // The old stamp is copied out because snprintf must not read the buffer it writes. "Jan  1
      // 00:00:12" has 15 characters, so 8 are taken from index 7 and the stamp becomes "System
      // Boot 00:00:12". A shorter stamp gives what it has, down to nothing.
      char old[sizeof record->Timestamp];
      std::memcpy(old, record->Timestamp, sizeof old);
      const size_t oldLength = std::strlen(old);
      const size_t at = oldLength < kTimeOfDayAt ? oldLength : kTimeOfDayAt;
      const size_t n = oldLength - at < kTimeOfDayLength ? oldLength - at : kTimeOfDayLength;
      std::snprintf(record->Timestamp, sizeof record->Timestamp, "%s%.*s", kSystemBoot, int(n), old + at);
    }
    // Steps over the year and its blank, old year or not: "1970 Booted" leaves "Booted".
    description = description + kYearLength + 1 <= length ? description + kYearLength + 1 : length;
  }
  Put(record->Description, line + description, RestLength(line + description));
}

}  // namespace

// Stage 1 collects the stamp, 2 skips the word after it, 3 looks for the source's colon and 4 ends
// the loop. In "Jan  1 00:00:12 unit mgr: 1970 Booted" the third run of blanks ends the stamp, the
// fourth passes "unit", and the colon gives the source "mgr". The caller must pass a zeroed
// record, as fields not found are left untouched.
void LogsParseLine(const char* line, bool controllerLog, LogRecord* record) {
  size_t p = 0;
  size_t fieldStart = 0;
  unsigned runs = 0;
  unsigned stage = 1;
  while (line[p] != '\0' && stage <= 3) {
    if (line[p] == ' ') {
      while (line[p] == ' ') ++p;
      ++runs;
      if (runs == 3) {
        // Up to, not including, the run's last blank.
        Put(record->Timestamp, line + fieldStart, p - 1 - fieldStart);
        stage = 2;
        fieldStart = p;
      } else if (runs == 4) {
        stage = 3;
        // A repeat notice is not searched for a colon; its source is the fixed word "logger".
        if (std::strncmp(line + p, kRepeated, kRepeatedLength) == 0) {
          stage = 4;
          const size_t n = RestLength(line + p);
          if (n <= sizeof record->Description - 1) Put(record->Description, line + p, n);
          Put(record->Source, "logger", 6);
        } else {
          fieldStart = p;
        }
      }
      // The inner loop already stands on the next character; one more step could jump over the
      // terminator after trailing blanks.
      continue;
    }
    // The stage test keeps the colons in the time of day from counting.
    if (stage == 3 && line[p] == ':') {
      AtColon(line, fieldStart, p, controllerLog, record);
      stage = 4;
      continue;
    }
    ++p;
  }
}

SyscoreStatus LogsGetNumRecords(uint8_t logType, uint16_t* count) {
  if (count == nullptr) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  const LogOps* ops = OpsOf(logType);
  if (ops == nullptr) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  uint16_t n = 0;
  if (!Bound() || (g_pQelIpmi->*(ops->count))(g_pQelIpmi, &n) != QELIPMI_SUCCESS)
    return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  *count = n;
  return SYSCORE_SUCCESS;
}

SyscoreStatus LogsClear(uint8_t logType) {
  const LogOps* ops = OpsOf(logType);
  // This one comparison refuses both the trace log and an unknown type, for which OpsOf gives
  // nullptr.
  if (ops != &kController) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);  // the trace log cannot be cleared
  if (!Bound() || g_pQelIpmi->qelClearQellog(g_pQelIpmi) != QELIPMI_SUCCESS)
    return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  return SYSCORE_SUCCESS;
}

SyscoreStatus LogsGetRecords(uint8_t logType, uint16_t first, uint16_t* count, LogRecord* records) {
  if (count == nullptr || records == nullptr || *count == 0) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  const LogOps* ops = OpsOf(logType);
  if (ops == nullptr) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  uint16_t lines = 0;
  if (!Bound() || (g_pQelIpmi->*(ops->count))(g_pQelIpmi, &lines) != QELIPMI_SUCCESS)
    return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  // An empty log ends here too, since 0 lines is below a first of 1.
  if (lines < first) return SYSCORE_FAILED;
  // With 10 lines, first 8 and a count of 5, three are available, so wanted is 3 and last is 10.
  // The 32-bit counter lets the loop end even when last is 65535.
  const uint32_t available = uint32_t(lines) - first + 1;
  const uint32_t wanted = *count < available ? *count : available;
  const uint32_t last = uint32_t(first) + wanted - 1;
  uint16_t stored = 0;
  char line[kLineBuffer];
  for (uint32_t i = first; i <= last; ++i) {
    std::memset(line, 0, sizeof line);
    // Slots go by stored, not by line number, so the next line overwrites a skipped one and the
    // array has no gaps.
    LogRecord* record = &records[stored];
    std::memset(record, 0, sizeof *record);
    if ((g_pQelIpmi->*(ops->record))(g_pQelIpmi, uint16_t(i), line) != QELIPMI_SUCCESS)
      return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
    line[sizeof line - 1] = '\0';
    QEL_TRACE_DEBUG("LOG Buffer:\n%s\n", line);
    LogsParseLine(line, logType == kLogTypeController, record);
    // The parser sets no severity, so each record gets the same text, terminator included.
    std::memcpy(record->Severity, kSeverityNone, sizeof kSeverityNone);
    if (record->Description[0] == '\0' || record->Source[0] == '\0' || record->Timestamp[0] == '\0') {
      QEL_TRACE_DEBUG("Blank fields exist, skipping this record...\n");
      continue;
    }
    ++stored;
  }
  *count = stored;
  return SYSCORE_SUCCESS;
}

SyscoreStatus QelLogGetRecords(uint16_t first, uint16_t* count, LogRecord* records) {
  return LogsGetRecords(kLogTypeController, first, count, records);
}
SyscoreStatus QelLogGetNumRecords(uint16_t* count) { return LogsGetNumRecords(kLogTypeController, count); }
SyscoreStatus QelLogClear() { return LogsClear(kLogTypeController); }
SyscoreStatus TraceLogGetRecords(uint16_t first, uint16_t* count, LogRecord* records) {
  return LogsGetRecords(kLogTypeTrace, first, count, records);
}
SyscoreStatus TraceLogGetNumRecords(uint16_t* count) { return LogsGetNumRecords(kLogTypeTrace, count); }
SyscoreStatus TraceLogClear() { return LogsClear(kLogTypeTrace); }
