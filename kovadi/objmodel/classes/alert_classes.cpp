// Class files of the alert classes: OEM_VORN_Alert, OEM_VORN_PEF,
// OEM_VORN_PET, OEM_VORN_PETIpv6, OEM_VORN_SMTP, OEM_VORN_SNMP and
// OEM_VORN_RemoteSyslog.
#include "objmodel/classes/alert_classes.h"

#include "objmodel/class_pattern.h"
#include "objmodel/classes/qualifiers.h"

namespace {

// Seven alert classes are described here as constant tables: class qualifiers, property rows, and
// the qualifier lists those rows point to. The macro calls at the end turn each pair of tables
// into a register and an unregister function, and registering hands the tables to
// ClassFileRegister by pointer. No lengths are passed, so the end rows must stay last. The tables
// are private to this file, while the generated functions can be called from outside.
constexpr QualifierEntry kFourKey[] = {QEL_Q("Read", kTypeBoolean, "1"), QEL_Q("Key", kTypeBoolean, "1"),
                                       QEL_Q("Min", kTypeUint32, "1"), QEL_Q("Max", kTypeUint32, "4"),
                                       QEL_QUALIFIER_END};

// OEM_VORN_Alert
constexpr QualifierEntry oemAlertClassQualifierTable[] =
    QEL_CLASS_QUALIFIERS("A class to manage Email Alert configurations");
constexpr QualifierEntry kMaxLen64[] = {QEL_Q("MaxLen", kTypeUint32, "64"), QEL_QUALIFIER_END};
constexpr QualifierEntry kMaxLen32[] = {QEL_Q("MaxLen", kTypeUint32, "32"), QEL_QUALIFIER_END};
// Values are written as text whatever the property's type, so "0" serves both the number AlertID
// and the Boolean Enabled. A null last field means the property has no qualifiers of its own.
constexpr ClassPropertyEntry oemAlertClassPropertyTable[] = {
    {"AlertID", "0", kTypeUint32, kFourKey},
    {"Enabled", "0", kTypeBoolean, nullptr},
    {"EmailAddress", "", kTypeString, kMaxLen64},
    {"CustomMessage", "", kTypeString, kMaxLen32},
    QEL_PROPERTY_END,
};

// OEM_VORN_PEF
constexpr QualifierEntry oemPefClassPropQualifierTable[] = QEL_CLASS_QUALIFIERS("A class to manage PEF configurations");
// Event filters have their own key list because their index runs to 33, not 4.
constexpr QualifierEntry kFilterKey[] = {QEL_Q("Key", kTypeBoolean, "1"), QEL_Q("Min", kTypeUint32, "1"),
                                         QEL_Q("Max", kTypeUint32, "33"), QEL_Q("Read", kTypeBoolean, "1"),
                                         QEL_QUALIFIER_END};
// The two lists pair up by position: "2" is third in ValueMap and so means Reset, third in Values.
// Add or remove an entry in both strings at the same place, or the later names shift to the wrong
// numbers.
constexpr QualifierEntry kFilterAction[] = {QEL_Q("ValueMap", kTypeString, "0,1,2,3"),
                                            QEL_Q("Values", kTypeString, "None,Powerdown,Reset,Powercycle"),
                                            QEL_QUALIFIER_END};
constexpr ClassPropertyEntry oemPefClassPropertyTable[] = {
    {"FilterIndex", "0", kTypeUint32, kFilterKey},
    {"FilterAction", "0", kTypeString, kFilterAction},
    {"FilterName", "", kTypeString, qelclass::kRead},
    {"EnableAlerts", "1", kTypeBoolean, nullptr},
    {"FilterEnabled", "1", kTypeBoolean, nullptr},
    QEL_PROPERTY_END,
};

// OEM_VORN_PET
constexpr QualifierEntry oemPetClassPropQualifierTable[] = QEL_CLASS_QUALIFIERS("A class to manage PET configurations");
constexpr ClassPropertyEntry oemPetClassPropertyTable[] = {
    {"EventIndex", "0", kTypeUint32, kFourKey},
    {"DestinationAddress", "0.0.0.0", kTypeIPv4, nullptr},
    {"Enabled", "1", kTypeBoolean, nullptr},
    QEL_PROPERTY_END,
};

// OEM_VORN_PETIpv6
constexpr QualifierEntry oemPetIpv6ClassPropQualifierTable[] =
    QEL_CLASS_QUALIFIERS("A class to manage PETIPV6 configurations");
constexpr QualifierEntry kMaxLen40[] = {QEL_Q("MaxLen", kTypeString, "40"), QEL_QUALIFIER_END};
// Unlike the IPv4 table, the address is a plain string that starts empty and is bounded by a
// length, and the property names carry an IPv6 prefix.
constexpr ClassPropertyEntry oemPetIpv6ClassPropertyTable[] = {
    {"IPv6EventIndex", "0", kTypeUint32, kFourKey},
    {"IPv6DestinationAddress", "", kTypeString, kMaxLen40},
    {"IPv6Enabled", "1", kTypeBoolean, nullptr},
    QEL_PROPERTY_END,
};

// OEM_VORN_SMTP
constexpr QualifierEntry oemSmtpClassPropQualifierTable[] =
    QEL_CLASS_QUALIFIERS("A class to manage SMTP configurations");
// Each qualifier list has to be declared before the property table whose rows take its address.
constexpr QualifierEntry kMaxLen256[] = {QEL_Q("MaxLen", kTypeUint32, "256"), QEL_QUALIFIER_END};
constexpr ClassPropertyEntry oemSmtpClassPropertyTable[] = {
    {"ServerIpAddress", "", kTypeString, kMaxLen256},
    QEL_PROPERTY_END,
};

// OEM_VORN_SNMP
constexpr QualifierEntry oemSnmpClassPropQualifierTable[] =
    QEL_CLASS_QUALIFIERS("A class to manage SNMP configurations");
constexpr QualifierEntry kMaxLen31[] = {QEL_Q("MaxLen", kTypeUint32, "31"), QEL_QUALIFIER_END};
constexpr ClassPropertyEntry oemSnmpClassPropertyTable[] = {
    {"Enabled", "0", kTypeBoolean, nullptr},
    {"CommunityName", "nimbus", kTypeString, kMaxLen31},
    QEL_PROPERTY_END,
};

// OEM_VORN_RemoteSyslog (the server property names hold a blank)
constexpr QualifierEntry oemRemoteSysLogClassPropQualifierTable[] =
    QEL_CLASS_QUALIFIERS("A class to manage Tovik Remote SysLog Configuration");
constexpr QualifierEntry kSyslogEnabled[] = {QEL_Q("MaxLen", kTypeBoolean, "1"), QEL_QUALIFIER_END};
// Port is a string property, so its bounds are given as strings too; 65535 is the highest port a
// 16-bit number can hold.
constexpr QualifierEntry kSyslogPort[] = {QEL_Q("Min", kTypeString, "1"), QEL_Q("Max", kTypeString, "65535"),
                                          QEL_QUALIFIER_END};
// One list serves all three server rows, so their length limit changes together.
constexpr QualifierEntry kMaxLen512[] = {QEL_Q("MaxLen", kTypeString, "512"), QEL_QUALIFIER_END};
constexpr ClassPropertyEntry oemRemoteSysLogClassPropertyTable[] = {
    {"Enabled", "0", kTypeBoolean, kSyslogEnabled},
    {"Port", "514", kTypeString, kSyslogPort},
    {"Server 1", "", kTypeString, kMaxLen512},
    {"Server 2", "", kTypeString, kMaxLen512},
    {"Server 3", "", kTypeString, kMaxLen512},
    QEL_PROPERTY_END,
};

}  // namespace

// Each line defines two functions, here OemAlertClassRegister and OemAlertClassUnregister, so the
// first argument must match the name used in the header's declarations. The quoted class name goes
// into both, which keeps creation and deletion on the same class.
QEL_CLASS_FILE_DEF(OemAlert, "OEM_VORN_Alert", oemAlertClassQualifierTable, oemAlertClassPropertyTable)
QEL_CLASS_FILE_DEF(OemPef, "OEM_VORN_PEF", oemPefClassPropQualifierTable, oemPefClassPropertyTable)
QEL_CLASS_FILE_DEF(OemPet, "OEM_VORN_PET", oemPetClassPropQualifierTable, oemPetClassPropertyTable)
QEL_CLASS_FILE_DEF(OemPetIpv6, "OEM_VORN_PETIpv6", oemPetIpv6ClassPropQualifierTable, oemPetIpv6ClassPropertyTable)
QEL_CLASS_FILE_DEF(OemSmtp, "OEM_VORN_SMTP", oemSmtpClassPropQualifierTable, oemSmtpClassPropertyTable)
QEL_CLASS_FILE_DEF(OemSnmp, "OEM_VORN_SNMP", oemSnmpClassPropQualifierTable, oemSnmpClassPropertyTable)
QEL_CLASS_FILE_DEF(OemRemoteSyslog, "OEM_VORN_RemoteSyslog", oemRemoteSysLogClassPropQualifierTable,
                   oemRemoteSysLogClassPropertyTable)
