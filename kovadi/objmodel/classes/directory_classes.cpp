// Class files of the directory-service classes: OEM_VORN_ActiveDirectory,
// OEM_VORN_SSAD, OEM_VORN_LDAP and OEM_VORN_LDAP_ROLE.
#include "objmodel/classes/directory_classes.h"

#include "objmodel/class_pattern.h"
#include "objmodel/classes/qualifiers.h"

namespace {

// Four directory-service classes are declared as constant tables and registered through one local
// macro. Each class has a table of class qualifiers and a table of property rows; a row points to
// a qualifier list holding its limits, or to nullptr when it has none beyond its type. Several
// rows share a list, some of them across classes, so an edit to a list can reach further than the
// class it stands next to. The register functions pass the tables on by class name, and
// unregistering uses the name only.
constexpr QualifierEntry kMaxLen254[] = {QEL_Q("MaxLen", kTypeUint32, "254"), QEL_QUALIFIER_END};
// Used where 254 would be too short: the LDAP server name, the search filter and the distinguished
// name of an LDAP role group.
constexpr QualifierEntry kMaxLen1024[] = {QEL_Q("MaxLen", kTypeUint32, "1024"), QEL_QUALIFIER_END};
// Identifies a role group by a number from 1 to 5. OEM_VORN_SSAD and OEM_VORN_LDAP_ROLE both use
// it for their ID row, so raising Max changes the number of groups that both classes declare.
constexpr QualifierEntry kRoleKey[] = {QEL_Q("Read", kTypeBoolean, "1"), QEL_Q("Key", kTypeBoolean, "1"),
                                       QEL_Q("Min", kTypeUint32, "1"), QEL_Q("Max", kTypeUint32, "5"),
                                       QEL_QUALIFIER_END};

// OEM_VORN_ActiveDirectory
constexpr QualifierEntry oemAdClassQualifierTable[] =
    QEL_CLASS_QUALIFIERS("A class to manage Active Directory configurations");
// The default timeout of 120 lies inside this range; keep it there when the bounds move.
constexpr QualifierEntry kAdTimeout[] = {QEL_Q("Min", kTypeUint32, "15"), QEL_Q("Max", kTypeUint32, "300"),
                                         QEL_QUALIFIER_END};
// Two values are allowed, 1 and 2, and the property starts at 1. Zero is outside the range.
constexpr QualifierEntry kAdType[] = {QEL_Q("Min", kTypeUint32, "1"), QEL_Q("Max", kTypeUint32, "2"),
                                      QEL_QUALIFIER_END};
// Domain controllers and global catalogs alternate, numbered 1 to 3, each with the 254 limit. The
// two domain-name rows of the lookup settings have no qualifier list, so no length limit is
// declared for them. Certificate validation is the one flag that starts as "1"; the other flags
// start as "0".
constexpr ClassPropertyEntry oemAdClassPropertyTable[] = {
    {"Enabled", "0", kTypeBoolean, nullptr},
    {"QelName", "", kTypeString, kMaxLen254},
    {"Timeout", "120", kTypeUint32, kAdTimeout},
    {"QelDomain", "", kTypeString, kMaxLen254},
    {"Type", "1", kTypeUint32, kAdType},
    {"DomainController1", "", kTypeString, kMaxLen254},
    {"GlobalCatalog1", "", kTypeString, kMaxLen254},
    {"DomainController2", "", kTypeString, kMaxLen254},
    {"GlobalCatalog2", "", kTypeString, kMaxLen254},
    {"DomainController3", "", kTypeString, kMaxLen254},
    {"GlobalCatalog3", "", kTypeString, kMaxLen254},
    {"CertValidEnabled", "1", kTypeBoolean, nullptr},
    {"SSOEnabled", "0", kTypeBoolean, nullptr},
    {"ADDSrvLookUpEnabled", "0", kTypeBoolean, nullptr},
    {"ADDSrvLookUpUserDomain", "0", kTypeBoolean, nullptr},
    {"ADDSrvLookUpDomainName", "", kTypeString, nullptr},
    {"GSrvLookUpEnabled", "0", kTypeBoolean, nullptr},
    {"GSrvRootDomainName", "", kTypeString, nullptr},
    QEL_PROPERTY_END,
};

// OEM_VORN_SSAD (the privilege property's name is spelled so everywhere)
constexpr QualifierEntry oemSsadClassQualifierTable[] =
    QEL_CLASS_QUALIFIERS("A class to manage Standard Schema Active Directory configurations");
// A row set for one role group, told apart from the others by RoleGroupId.
constexpr ClassPropertyEntry oemSsadClassPropertyTable[] = {
    {"RoleGroupId", "", kTypeUint8, kRoleKey},
    {"RoleGroupName", "", kTypeString, kMaxLen254},
    {"RoleGroupDomain", "", kTypeString, kMaxLen254},
    {"RoleGroupPrivilge", "", kTypeUint32, nullptr},
    QEL_PROPERTY_END,
};

// OEM_VORN_LDAP
constexpr QualifierEntry oemLDAPClassQualifierTable[] = QEL_CLASS_QUALIFIERS("A class to manage Open LDAP configurations");
// Port 0 is excluded, and 65535 is the largest value the property's kTypeUint16 can hold.
constexpr QualifierEntry kLdapPort[] = {QEL_Q("Min", kTypeUint32, "1"), QEL_Q("Max", kTypeUint32, "65535"),
                                        QEL_QUALIFIER_END};
// Has the same length limit as kMaxLen254 plus a Write qualifier, which no other list in these
// tables carries. That is why BindPassword has its own list while BindDN uses the shared one.
constexpr QualifierEntry kBindPassword[] = {QEL_Q("MaxLen", kTypeUint32, "254"), QEL_Q("Write", kTypeBoolean, "1"),
                                            QEL_QUALIFIER_END};
// The default port 636 is the well-known one for LDAP over TLS, and it goes together with
// certificate validation starting as "1".
constexpr ClassPropertyEntry oemLDAPClassPropertyTable[] = {
    {"Enabled", "0", kTypeBoolean, nullptr},
    {"ServerName", "", kTypeString, kMaxLen1024},
    {"Port", "636", kTypeUint16, kLdapPort},
    {"BaseDN", "", kTypeString, kMaxLen254},
    {"UserAttribute", "", kTypeString, kMaxLen254},
    {"GroupAttribute", "", kTypeString, kMaxLen254},
    {"GroupAttrIsDN", "1", kTypeBoolean, nullptr},
    {"BindDN", "", kTypeString, kMaxLen254},
    {"BindPassword", "", kTypeString, kBindPassword},
    {"SearchFilter", "", kTypeString, kMaxLen1024},
    {"CertValidationEnabled", "1", kTypeBoolean, nullptr},
    QEL_PROPERTY_END,
};

// OEM_VORN_LDAP_ROLE
constexpr QualifierEntry oemLDAPRoleClassQualifierTable[] =
    QEL_CLASS_QUALIFIERS("A class to manage Open LDAP Role Group configurations");
// The bounds are inclusive, so 0 is a valid privilege value as well as 511.
constexpr QualifierEntry kRolePrivilege[] = {QEL_Q("Max", kTypeUint32, "511"), QEL_Q("Min", kTypeUint32, "0"),
                                             QEL_QUALIFIER_END};
constexpr ClassPropertyEntry oemLDAPRoleClassPropertyTable[] = {
    {"LDAPRoleGroupId", "", kTypeUint8, kRoleKey},
    {"LDAPRoleGroupDN", "", kTypeString, kMaxLen1024},
    {"LDAPRoleGroupPrivilege", "", kTypeUint32, kRolePrivilege},
    QEL_PROPERTY_END,
};

}  // namespace

// Pastes Name into both function names, so OemLdap yields OemLdapClassRegister and
// OemLdapClassUnregister. Taking className once and using it in both bodies keeps the two calls on
// the same string.
#define QEL_DIRECTORY_CLASS(Name, className, qualifiers, properties)                                      \
  ObjMgrStatus Name##ClassRegister() { return ClassFileRegister(className, qualifiers, properties); } \
  ObjMgrStatus Name##ClassUnregister() { return ClassFileUnregister(className); }

// The first argument must match the name used in directory_classes.h, or the functions declared
// there stay undefined at link time.
QEL_DIRECTORY_CLASS(OemActiveDirectory, "OEM_VORN_ActiveDirectory", oemAdClassQualifierTable, oemAdClassPropertyTable)
QEL_DIRECTORY_CLASS(OemSsad, "OEM_VORN_SSAD", oemSsadClassQualifierTable, oemSsadClassPropertyTable)
QEL_DIRECTORY_CLASS(OemLdap, "OEM_VORN_LDAP", oemLDAPClassQualifierTable, oemLDAPClassPropertyTable)
QEL_DIRECTORY_CLASS(OemLdapRole, "OEM_VORN_LDAP_ROLE", oemLDAPRoleClassQualifierTable, oemLDAPRoleClassPropertyTable)
