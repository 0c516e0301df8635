// Class files of the logs: OEM_VORN_MessageLog (one instance per log),
// OEM_VORN_LogRecord (one per record) and OEM_VORN_SELLogging.
#include "objmodel/classes/log_classes.h"

#include "objmodel/class_pattern.h"
#include "objmodel/classes/qualifiers.h"

using qelclass::kRead;

namespace {

// The log classes are declared as constant tables of properties and qualifiers, then bound to
// their class names by the definitions at the end. A log is keyed by its name, and a record by its
// number together with the name of its log. Both name rows use one qualifier list, which keeps
// their limits equal.
constexpr QualifierEntry kKeyName[] = {QEL_Q("Key", kTypeBoolean, "1"), QEL_Q("Read", kTypeBoolean, "1"),
                                       QEL_Q("MaxLen", kTypeUint32, "64"), QEL_QUALIFIER_END};
// Lacks the length limit of kKeyName because its one user, RecordNum, is a number.
constexpr QualifierEntry kKey[] = {QEL_Q("Key", kTypeBoolean, "1"), QEL_Q("Read", kTypeBoolean, "1"),
                                   QEL_QUALIFIER_END};

// OEM_VORN_MessageLog
constexpr QualifierEntry oemMessageLogClassPropQualifierTable[] = QEL_CLASS_QUALIFIERS("A class to manage Message Logs");
constexpr ClassPropertyEntry oemMessageLogClassPropertyTable[] = {
    {"Name", "", kTypeString, kKeyName},
    {"NumRecords", "0", kTypeUint32, kRead},
    QEL_PROPERTY_END,
};

// OEM_VORN_LogRecord
constexpr QualifierEntry oemLogRecordClassPropQualifierTable[] = QEL_CLASS_QUALIFIERS("A class to manage Log Records");
// Number and name pair by position: "2" is the third entry and means Warning. The default "0"
// therefore reads as Unknown, in line with the default text of Source.
constexpr QualifierEntry kSeverity[] = {QEL_Q("Read", kTypeBoolean, "1"), QEL_Q("ValueMap", kTypeString, "0,1,2,3"),
                                        QEL_Q("Values", kTypeString, "Unknown,Error,Warning,Info"), QEL_QUALIFIER_END};
// RecordNum and LogName are both keys, since a record number by itself does not say which log it
// belongs to. LogData is the one row without qualifiers, so it carries no Read mark.
constexpr ClassPropertyEntry oemLogRecordClassPropertyTable[] = {
    {"RecordNum", "0", kTypeUint32, kKey},
    {"LogName", "", kTypeString, kKeyName},
    {"Timestamp", "", kTypeString, kRead},
    {"Description", "", kTypeString, kRead},
    {"Severity", "0", kTypeUint8, kSeverity},
    {"Source", "Unknown", kTypeString, kRead},
    {"LogData", "", kTypeString, nullptr},
    QEL_PROPERTY_END,
};

// OEM_VORN_SELLogging
constexpr QualifierEntry oemSELLoggingClassQualifierTable[] =
    QEL_CLASS_QUALIFIERS("A class to manage SEL Logging configurations");
// Both switches start as "0" and need no limits beyond their Boolean type.
constexpr ClassPropertyEntry oemSELLoggingClassPropertyTable[] = {
    {"EventFilter", "0", kTypeBoolean, nullptr},
    {"CircularLogging", "0", kTypeBoolean, nullptr},
    QEL_PROPERTY_END,
};

}  // namespace

// The property tables have no separate row count, so each must keep QEL_PROPERTY_END as its last
// entry.
QEL_CLASS_FILE_DEF(OemMessageLog, "OEM_VORN_MessageLog", oemMessageLogClassPropQualifierTable,
                   oemMessageLogClassPropertyTable)
QEL_CLASS_FILE_DEF(OemLogRecord, "OEM_VORN_LogRecord", oemLogRecordClassPropQualifierTable,
                   oemLogRecordClassPropertyTable)
QEL_CLASS_FILE_DEF(OemSelLogging, "OEM_VORN_SELLogging", oemSELLoggingClassQualifierTable,
                   oemSELLoggingClassPropertyTable)
