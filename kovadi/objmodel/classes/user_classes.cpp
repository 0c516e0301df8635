// Class files of the user classes: OEM_VORN_User, OEM_VORN_UserDomain and
// OEM_VORN_SmartCard.
#include "objmodel/class_pattern.h"
#include "objmodel/classes/qualifiers.h"
#include "objmodel/classes/user_classes.h"

namespace {

// Describes three classes (user accounts, user domains and smart card logon) as constant tables
// and hands them to ClassFileRegister under their class names. Each class has a list of class
// qualifiers and a list of property rows; a row gives the name, the default as text, the type and
// an optional list of limits. The calls pass no lengths, so the lists written out here close with
// an end marker. The tables are static data that outlives each call, and unregistering needs only
// the class name, spelled as it was when registered.
constexpr QualifierEntry kPrivilegeLimit[] = {QEL_Q("ValueMap", kTypeString, "2,3,4,15"),
                                              QEL_Q("Values", kTypeString, "User,Operator,Admin,None"),
                                              QEL_QUALIFIER_END};

// OEM_VORN_User
constexpr QualifierEntry oemUserClassPropQualifierTable[] = QEL_CLASS_QUALIFIERS("A class to manage user accounts");
// The key runs from 1 to 16, so 0 and 17 are outside the declared range.
constexpr QualifierEntry kUserId[] = {QEL_Q("Read", kTypeBoolean, "1"), QEL_Q("Key", kTypeBoolean, "1"),
                                      QEL_Q("Min", kTypeUint32, "1"), QEL_Q("Max", kTypeUint32, "16"),
                                      QEL_QUALIFIER_END};
constexpr QualifierEntry kUserName[] = {QEL_Q("MaxLen", kTypeUint32, "16"), QEL_QUALIFIER_END};
constexpr QualifierEntry kPassword[] = {QEL_Q("MaxLen", kTypeUint32, "20"), QEL_Q("Write", kTypeBoolean, "1"),
                                        QEL_QUALIFIER_END};
// Defaults are text even for numbers and booleans. Both privilege rows share kPrivilegeLimit,
// where the default 15 is the fourth number and so pairs with the fourth name, None. A nullptr
// means the row declares no limits.
constexpr ClassPropertyEntry oemUserClassPropertyTable[] = {
    {"UserID", "2", kTypeUint8, kUserId},
    {"Enabled", "0", kTypeBoolean, nullptr},
    {"UserName", "", kTypeString, kUserName},
    {"Password", "", kTypeString, kPassword},
    {"QelPrivilege", "0", kTypeUint32, nullptr},
    {"LanPrivilege", "15", kTypeUint8, kPrivilegeLimit},
    {"SerialPrivilege", "15", kTypeUint8, kPrivilegeLimit},
    {"SOLEnabled", "0", kTypeBoolean, nullptr},
    QEL_PROPERTY_END,
};

// OEM_VORN_UserDomain
constexpr QualifierEntry oemUdClassQualifierTable[] =
    QEL_CLASS_QUALIFIERS("A class to manage User Domain Active Directory configurations");
// Min and Max carry their own type, kTypeUint32, although the property they limit is a kTypeUint8.
constexpr QualifierEntry kUdId[] = {QEL_Q("Read", kTypeBoolean, "1"), QEL_Q("Key", kTypeBoolean, "1"),
                                    QEL_Q("Min", kTypeUint32, "1"), QEL_Q("Max", kTypeUint32, "40"),
                                    QEL_QUALIFIER_END};
constexpr QualifierEntry kUdName[] = {QEL_Q("MaxLen", kTypeUint32, "254"), QEL_QUALIFIER_END};
constexpr ClassPropertyEntry oemUdClassPropertyTable[] = {
    {"UserDomainId", "", kTypeUint8, kUdId},
    {"UserDomainName", "", kTypeString, kUdName},
    QEL_PROPERTY_END,
};

// OEM_VORN_SmartCard
constexpr QualifierEntry oemSmartCardClassQualifierTable[] =
    QEL_CLASS_QUALIFIERS("A class to manage smart card logon configurations");
// The two lists pair by position: 0 is SCL Disabled, 1 is SCL Enabled and 2 is SCL Enabled with
// kovadi. A new value needs an entry at the same place in both.
constexpr QualifierEntry kScl[] = {QEL_Q("ValueMap", kTypeString, "0,1,2"),
                                   QEL_Q("Values", kTypeString, "SCL Disabled, SCL Enabled, SCL Enabled with kovadi"),
                                   QEL_QUALIFIER_END};
constexpr ClassPropertyEntry oemSmartCardClassPropertyTable[] = {
    {"SCLEnabled", "0", kTypeUint8, kScl},
    {"CRLEnabled", "0", kTypeBoolean, nullptr},
    QEL_PROPERTY_END,
};

}  // namespace

ObjMgrStatus OemUserClassRegister() {
  return ClassFileRegister("OEM_VORN_User", oemUserClassPropQualifierTable, oemUserClassPropertyTable);
}
ObjMgrStatus OemUserClassUnregister() { return ClassFileUnregister("OEM_VORN_User"); }
ObjMgrStatus OemUserDomainClassRegister() {
  return ClassFileRegister("OEM_VORN_UserDomain", oemUdClassQualifierTable, oemUdClassPropertyTable);
}
ObjMgrStatus OemUserDomainClassUnregister() { return ClassFileUnregister("OEM_VORN_UserDomain"); }
ObjMgrStatus OemSmartCardClassRegister() {
  return ClassFileRegister("OEM_VORN_SmartCard", oemSmartCardClassQualifierTable, oemSmartCardClassPropertyTable);
}
ObjMgrStatus OemSmartCardClassUnregister() { return ClassFileUnregister("OEM_VORN_SmartCard"); }
