// The log providers: the three logs by name (record count, clear) and one
// record at a time by log name and number. They keep no state and do no
// paging; every call reads the log functions anew.
#include "objmodel/providers/log_provider.h"

#include <cstdio>
#include <cstring>

#include "base/objpath.h"
#include "base/strutil.h"
#include "base/trace.h"
#include "objmodel/class_pattern.h"
#include "objmodel/classes/log_classes.h"
#include "objmodel/instance.h"
#include "objmodel/objmgr.h"
#include "objmodel/providers/provider_base.h"
#include "property/logs.h"
#include "property/fwcli.h"
#include "property/sel.h"

namespace {

// Answers object-model requests by turning results of the log functions into text properties. A
// Get request first passes Readying, which checks arguments and the read privilege and yields the
// table used to add properties; then the path is parsed and its log name looked up in kLogs, whose
// function pointers do the work. One message-log property is read by building the whole instance
// in a stack buffer and picking the value out. Records of either kind are first brought into a
// RecordFields, so one loop can add them. The operation tables reach the framework through the
// Register functions at the end.
constexpr uint32_t kPrivClear = 0x8;
constexpr uint32_t kLocalInstanceSize = 256;
constexpr uint16_t kSelDescriptionSize = 256;
constexpr uint16_t kSelTimestampSize = 64;
constexpr size_t kSelRecordSize = 16;
// The digits of YYYYMMDDHHMMSS: 4 for the year and 2 for each of the five other parts, 4 + 5 * 2 =
// 14.
constexpr size_t kStampLength = 14;
// Searched for as plain text in the whole object path, so key name, equals sign and value must
// appear exactly like this.
constexpr char kRawStampKey[] = "TimestampFormat=YYYYMMDDHHMMSS";
// The date text of a record type that carries no time stamp.
constexpr char kNotApplicable[] = "Not Applicable";

// One row per log, so that callers need no branch on the log's name. A null `records` also serves
// as the mark that sends MeLogRecordGetInstance to ReadSelRecord instead of ReadTextRecord.
struct LogFunctions {
  const char* name;
  SyscoreStatus (*count)(uint16_t* count);
  SyscoreStatus (*clear)();
  // Text logs only: a run of records from a number.
  SyscoreStatus (*records)(uint16_t first, uint16_t* count, LogRecord* records);
};

constexpr LogFunctions kLogs[] = {
    {"SEL", SelGetNumRecords, SelClear, nullptr},
    {"QELLOG", QelLogGetNumRecords, QelLogClear, QelLogGetRecords},
    {"TRACELOG", TraceLogGetNumRecords, TraceLogClear, TraceLogGetRecords},
};

// The comparison is exact and case matters: "sel" finds nothing. The result points into the
// constant table, so it stays valid and is not freed; null means an unknown name, which callers
// must test for.
const LogFunctions* FindLog(const char* name) {
  for (const LogFunctions& log : kLogs)
    if (std::strcmp(log.name, name) == 0) return &log;
  return nullptr;
}

// Reads through both pointers without a test, so callers check provider and authContext for null
// first.
bool Readable(const ProviderObject* provider) { return (provider->authContext->privileges & kPrivRead) != 0; }

// The value of the single key `Name` of a log path.
ObjMgrStatus LogName(const char* path, ParsedObjectPath* record, const char** name) {
  // A parser error is passed on unchanged. On success the name is a pointer to the record's key
  // value, not a copy, which is why callers declare the record beside the name and keep both in
  // scope until they are done.
  const uint32_t status = ObjPathParse(record, sizeof *record, path);
  if (status != 0) return status;
  if (record->keyCount != 1) {
    QEL_TRACE_ERROR("Invalid number of keys in object path\n");
    return OBJMGR_BAD_PARAMETER;
  }
  if (std::strcmp(record->keys[0].name, "Name") != 0) {
    QEL_TRACE_ERROR("Invalid keyname specified: %s\n", record->keys[0].name);
    return OBJMGR_BAD_PARAMETER;
  }
  *name = record->keys[0].value;
  return OBJMGR_OK;
}

// The common shape of a record from either reader. The defaults matter for the SEL, whose reader
// sets no source and so reports "system"; ReadTextRecord overwrites all four text fields and
// leaves hasLogData false.
struct RecordFields {
  char timestamp[64] = {};
  char source[64] = "system";
  char severity[8] = "0";
  char description[256] = {};
  char logData[kSelRecordSize * 5] = {};
  bool hasLogData = false;
};

// The number is checked against a count taken just before the read: above it is a bad parameter,
// while a failing log function is OBJMGR_FAILED. The path is needed only to see whether the caller
// asked for the raw time stamp.
ObjMgrStatus ReadSelRecord(const char* path, uint16_t number, RecordFields* f) {
  uint16_t count = 0;
  if (SelGetNumRecords(&count) != SYSCORE_SUCCESS) return OBJMGR_FAILED;
  if (number > count) return OBJMGR_BAD_PARAMETER;
  char stamp[kSelTimestampSize] = {};
  uint8_t severity = 0;
  uint8_t raw[kSelRecordSize] = {};
  if (SelGetRecords(number, f->description, kSelDescriptionSize, stamp, kSelTimestampSize, &severity, raw) !=
      SYSCORE_SUCCESS)
    return OBJMGR_FAILED;
  // Both texts were filled by the log function, so their last byte is forced to zero before
  // anything treats them as strings.
  f->description[sizeof f->description - 1] = '\0';
  stamp[sizeof stamp - 1] = '\0';
  QEL_TRACE_DEBUG("SEL Timestamp from Common SEL API: %s\n", stamp);
  // The order of the cases counts. The raw request comes first, so such a caller gets the stamp as
  // it was read, even one that would otherwise become "<System Boot>". The two special texts must
  // be caught before the last branch, because they are not digits that StrToDisplayTime could
  // convert.
  if (std::strstr(path, kRawStampKey) != nullptr) {
    std::snprintf(f->timestamp, sizeof f->timestamp, "%.63s", stamp);
  } else if (std::strstr(stamp, "1970") != nullptr || std::strstr(stamp, "System Boot") != nullptr) {
    std::snprintf(f->timestamp, sizeof f->timestamp, "<System Boot>");
  } else if (std::strcmp(stamp, kNotApplicable) == 0) {
    std::snprintf(f->timestamp, sizeof f->timestamp, "%s", kNotApplicable);
  } else {
    // At most 14 characters are taken, so anything after the seconds is cut off. The fifteenth
    // byte stays zero from the initialiser and ends the string; a shorter stamp is ended the same
    // way.
    char fourteen[kStampLength + 1] = {};
    std::memcpy(fourteen, stamp, strnlen(stamp, kStampLength));
    if (StrToDisplayTime(fourteen, f->timestamp, sizeof f->timestamp) != 1) {
      QEL_TRACE_ERROR("Unable to convert timestamp to display format\n");
      return OBJMGR_FAILED;
    }
  }
  // The buffer fits exactly: the first byte takes 4 characters ("0x1f"), the other 15 take 5 with
  // their leading space, 4 + 75 = 79, and the terminator makes 80 = 16 * 5. A longer format or
  // separator needs a larger logData.
  char* out = f->logData;
  for (size_t i = 0; i < kSelRecordSize; ++i)
    out += std::snprintf(out, size_t(f->logData + sizeof f->logData - out), i == 0 ? "0x%02x" : " 0x%02x",
                         unsigned(raw[i]));
  std::snprintf(f->severity, sizeof f->severity, "%u", unsigned(severity));
  f->hasLogData = true;
  return OBJMGR_OK;
}

// Serves the logs whose row has a `records` function. As for the SEL, a number above the present
// count is a bad parameter and a failing log function is OBJMGR_FAILED.
ObjMgrStatus ReadTextRecord(const LogFunctions& log, uint16_t number, RecordFields* f) {
  uint16_t count = 0;
  if (log.count(&count) != SYSCORE_SUCCESS) return OBJMGR_FAILED;
  if (number > count) return OBJMGR_BAD_PARAMETER;
  LogRecord record{};
  // The count goes in by pointer and must be 1, since there is room for a single record behind it.
  uint16_t wanted = 1;
  if (log.records(number, &wanted, &record) != SYSCORE_SUCCESS) return OBJMGR_FAILED;
  // The copies take the size of the destination, so each LogRecord array must be at least as large
  // as its RecordFields counterpart; enlarging one here alone would read past the source. The
  // terminators set afterwards cover a source array filled to its last byte.
  std::memcpy(f->timestamp, record.Timestamp, sizeof f->timestamp);
  std::memcpy(f->source, record.Source, sizeof f->source);
  std::memcpy(f->severity, record.Severity, sizeof f->severity);
  std::memcpy(f->description, record.Description, sizeof f->description);
  f->timestamp[sizeof f->timestamp - 1] = f->source[sizeof f->source - 1] = '\0';
  f->severity[sizeof f->severity - 1] = f->description[sizeof f->description - 1] = '\0';
  return OBJMGR_OK;
}

// Designated initialisers must stand in the order in which ProviderOps declares its members, so a
// new entry has to go in its proper place.
constexpr ProviderOps kMessageLogOps = {
    .PropertyValidate = nullptr,
    .GetInstance = MeMessageLogGetInstance,
    .CreateInstance = nullptr,
    .DeleteInstance = nullptr,
    .ModifyInstance = nullptr,
    .EnumerateInstances = nullptr,
    .EnumerateInstanceNames = nullptr,
    .GetProperty = MeMessageLogGetProperty,
    .SetProperty = nullptr,
    .InvokeMethod = MeMessageLogInvokeMethod,
};

constexpr ProviderOps kLogRecordOps = {
    .PropertyValidate = nullptr,
    .GetInstance = MeLogRecordGetInstance,
    .CreateInstance = nullptr,
    .DeleteInstance = nullptr,
    .ModifyInstance = nullptr,
    .EnumerateInstances = nullptr,
    .EnumerateInstanceNames = nullptr,
    .GetProperty = nullptr,
    .SetProperty = nullptr,
    .InvokeMethod = nullptr,
};

// Starts from an empty table and takes the framework's general operations, since this class has no
// code of its own here.
constexpr ProviderOps kSelLoggingOps = [] {
  ProviderOps ops{};
  ops.GetInstance = MeGetInstance;
  ops.ModifyInstance = MeModifyInstance;
  ops.GetProperty = MeGetProperty;
  ops.SetProperty = MeSetProperty;
  ops.InvokeMethod = MeInvokeMethod;
  return ops;
}();

// The checks every GetInstance of a log makes first, and the table it adds with.
ObjMgrStatus Readying(const ProviderObject* provider, const char* path, const InstanceBuffer* instance,
                      const ObjMgrOpsTable** ops) {
  // The pointers needed for the privilege test are checked before it, the path after it, so a
  // caller without the read privilege is told OBJMGR_ACCESS_DENIED even when the path is null. On
  // OBJMGR_OK both the table and its InstanceAddProperty can be used without another test.
  if (provider == nullptr || instance == nullptr || provider->authContext == nullptr) {
    QEL_TRACE_ASSERT();
    return OBJMGR_BAD_PARAMETER;
  }
  if (!Readable(provider)) return OBJMGR_ACCESS_DENIED;
  *ops = ObjMgrGetOpsTable();
  if (*ops == nullptr || (*ops)->InstanceAddProperty == nullptr || path == nullptr) {
    QEL_TRACE_ASSERT();
    return OBJMGR_BAD_PARAMETER;
  }
  return OBJMGR_OK;
}

}  // namespace

// Adds two properties, Name and NumRecords. If adding the second fails, the instance already holds
// the first, so callers must not use it after an error.
ObjMgrStatus MeMessageLogGetInstance(ProviderObject* provider, const char* path, const char*,
                                     InstanceBuffer* instance) {
  const ObjMgrOpsTable* ops = nullptr;
  if (const ObjMgrStatus status = Readying(provider, path, instance, &ops); status != OBJMGR_OK) return status;
  ParsedObjectPath record{};
  const char* name = nullptr;
  if (const ObjMgrStatus status = LogName(path, &record, &name); status != OBJMGR_OK) return status;
  const LogFunctions* log = FindLog(name);
  if (log == nullptr) {
    QEL_TRACE_ERROR("Invalid Log Name specified in object path: %s\n", name);
    return OBJMGR_FAILED;
  }
  uint16_t count = 0;
  if (log->count(&count) != SYSCORE_SUCCESS) return OBJMGR_FAILED;
  // A uint16_t prints as at most "65535", five digits and a terminator, so 8 bytes are enough.
  char text[8];
  std::snprintf(text, sizeof text, "%u", unsigned(count));
  if (const ObjMgrStatus status = ops->InstanceAddProperty(instance, "Name", name); status != OBJMGR_OK)
    return status;
  return ops->InstanceAddProperty(instance, "NumRecords", text);
}

// Builds the full instance through MeMessageLogGetInstance and looks the property up in it, so the
// path gets the same checks, even a request for Name reads the record count, and a name other than
// the two added there gives OBJMGR_NO_SUCH_PROPERTY.
ObjMgrStatus MeMessageLogGetProperty(ProviderObject* provider, const char* path, const char* property,
                                     uint16_t length, char* buffer) {
  if (provider == nullptr) {
    QEL_TRACE_ASSERT();
    return OBJMGR_BAD_PARAMETER;
  }
  if (provider->authContext == nullptr || path == nullptr || property == nullptr || buffer == nullptr ||
      length == 0)
    return OBJMGR_BAD_PARAMETER;
  if (!Readable(provider)) return OBJMGR_ACCESS_DENIED;
  // The instance lives in this stack buffer and the value found points to text that is not the
  // caller's, so it is copied out before the return. A property added to MeMessageLogGetInstance
  // must still fit in these bytes.
  alignas(8) char local[kLocalInstanceSize] = {};
  InstanceBuffer* instance = InstanceInit(local, sizeof local);
  if (instance == nullptr) return OBJMGR_MEMMGR_CREATE_FAILED;
  if (const ObjMgrStatus status = MeMessageLogGetInstance(provider, path, nullptr, instance); status != OBJMGR_OK)
    return status;
  const char* value = InstanceGetPropertyValue(instance, property);
  if (value == nullptr) return OBJMGR_NO_SUCH_PROPERTY;
  const size_t n = std::strlen(value);
  // The terminator needs a place too: "1234" has n = 4 and is refused for length 4 but fits length
  // 5. Nothing is written to the buffer when it is too small.
  if (n >= length) return OBJMGR_BUFFER_TOO_SMALL;
  std::memcpy(buffer, value, n + 1);
  return OBJMGR_OK;
}

// Needs the clear privilege, not the read one. Two results are reported: the return value says
// whether the request was acceptable, methodStatus what the log's clear function answered. A
// refused caller finds methodStatus untouched, as it is zeroed only after the privilege test.
ObjMgrStatus MeMessageLogInvokeMethod(ProviderObject* provider, const char* path, const char* method, char*,
                                      uint32_t, char*, uint32_t* methodStatus) {
  if (provider == nullptr || provider->authContext == nullptr || methodStatus == nullptr || method == nullptr) {
    QEL_TRACE_ASSERT();
    return OBJMGR_BAD_PARAMETER;
  }
  if ((provider->authContext->privileges & kPrivClear) == 0) return OBJMGR_ACCESS_DENIED;
  *methodStatus = 0;
  if (path == nullptr) return OBJMGR_BAD_PARAMETER;
  ParsedObjectPath record{};
  const char* name = nullptr;
  if (const ObjMgrStatus status = LogName(path, &record, &name); status != OBJMGR_OK) return status;
  if (std::strcmp(method, "Clear") != 0) return OBJMGR_BAD_PARAMETER;
  const LogFunctions* log = FindLog(name);
  if (log == nullptr) {
    QEL_TRACE_ERROR("Invalid log name in object path: %s\n", name);
    return OBJMGR_BAD_PARAMETER;
  }
  *methodStatus = log->clear();
  // Reached even when the clear function failed; callers have to look at methodStatus for that.
  return OBJMGR_OK;
}

ObjMgrStatus MeLogRecordGetInstance(ProviderObject* provider, const char* path, const char*,
                                    InstanceBuffer* instance) {
  const ObjMgrOpsTable* ops = nullptr;
  if (const ObjMgrStatus status = Readying(provider, path, instance, &ops); status != OBJMGR_OK) return status;
  ParsedObjectPath record{};
  if (const uint32_t status = ObjPathParse(&record, sizeof record, path); status != 0) return status;
  // LogName and RecordNum are required; the third place leaves room for the time stamp format,
  // which ReadSelRecord looks for in the path text itself.
  if (record.keyCount < 2 || record.keyCount > 3) {
    QEL_TRACE_ERROR("Invalid number of keys in object path\n");
    return OBJMGR_BAD_PARAMETER;
  }
  const char* name = nullptr;
  const char* numberText = nullptr;
  // Keys may come in any order, and others are passed over. If a name occurs twice, the later
  // value wins. Three keys without one of the two required names still fail the null test below.
  for (uint16_t i = 0; i < record.keyCount; ++i) {
    if (std::strcmp(record.keys[i].name, "LogName") == 0) name = record.keys[i].value;
    if (std::strcmp(record.keys[i].name, "RecordNum") == 0) numberText = record.keys[i].value;
  }
  if (name == nullptr || numberText == nullptr) return OBJMGR_BAD_PARAMETER;
  const uint16_t number = StrToUint16(numberText);
  const LogFunctions* log = FindLog(name);
  if (log == nullptr) {
    QEL_TRACE_ERROR("Invalid Log Name specified in object path: %s\n", name);
    return OBJMGR_FAILED;
  }
  RecordFields fields;
  ObjMgrStatus status =
      log->records == nullptr ? ReadSelRecord(path, number, &fields) : ReadTextRecord(*log, number, &fields);
  if (status != OBJMGR_OK) return status;
  // RecordNum is given back as the text from the path, not printed anew from the parsed number.
  const struct {
    const char* name;
    const char* value;
  } rows[] = {{"LogName", name},           {"RecordNum", numberText},     {"Timestamp", fields.timestamp},
              {"Source", fields.source},   {"Severity", fields.severity}, {"Description", fields.description},
              {"LogData", fields.logData}};
  for (const auto& row : rows) {
    // Compares pointers, not text, to recognise the LogData row. Leaving the loop is right only
    // because that row is the last; a row added after it would be lost for the text logs.
    if (row.value == fields.logData && !fields.hasLogData) break;
    if ((status = ops->InstanceAddProperty(instance, row.name, row.value)) != OBJMGR_OK) {
      QEL_TRACE_ASSERT();
      return status;
    }
  }
  return OBJMGR_OK;
}

ObjMgrStatus OemMessageLogProviderRegister() {
  return ProviderFileRegister("OEM_VORN_MessageLog", nullptr, kMessageLogOps);
}
ObjMgrStatus OemMessageLogProviderUnregister() { return ProviderFileUnregister("OEM_VORN_MessageLog"); }
ObjMgrStatus OemLogRecordProviderRegister() { return ProviderFileRegister("OEM_VORN_LogRecord", nullptr, kLogRecordOps); }
ObjMgrStatus OemLogRecordProviderUnregister() { return ProviderFileUnregister("OEM_VORN_LogRecord"); }
// Unlike the two classes above, this one is registered with a property table, which goes with the
// general operations in kSelLoggingOps.
ObjMgrStatus OemSelLoggingProviderRegister() {
  return ProviderFileRegister("OEM_VORN_SELLogging", oemSELLoggingPropertyTable, kSelLoggingOps);
}
ObjMgrStatus OemSelLoggingProviderUnregister() { return ProviderFileUnregister("OEM_VORN_SELLogging"); }
