// Class files of the certificate and key classes: OEM_VORN_Certificate and
// OEM_VORN_PKSSH exist for their methods only and have no qualifiers or
// properties; OEM_VORN_CSR and OEM_VORN_CSRData hold the request subject,
// OEM_VORN_KMS_Profile the key-management-server profiles.
#include "objmodel/class_pattern.h"
#include "objmodel/classes/class_tables.h"
#include "objmodel/classes/qualifiers.h"

namespace {

// Three of the classes are described by constant tables: class qualifiers in one, and in the other
// a row per property with its name, default text, type and qualifier list. The register functions
// hand both tables to the object manager under the class name, and the unregister functions
// written out below need that name alone. The two method-only classes take the same path without
// tables. Nothing here changes at run time.
constexpr QualifierEntry kKeySize[] = {QEL_Q("ValueMap", kTypeString, "1024,2048"), QEL_QUALIFIER_END};
constexpr QualifierEntry kMaxLen254[] = {QEL_Q("MaxLen", kTypeUint32, "254"), QEL_QUALIFIER_END};
// The country field of an X.509 subject holds a two-letter code, so it can't share the 254 limit
// of the other name fields.
constexpr QualifierEntry kMaxLen2[] = {QEL_Q("MaxLen", kTypeUint32, "2"), QEL_QUALIFIER_END};
// Holds Read and a length limit of 32, but no Key qualifier. The index rows of OEM_VORN_CSRData
// and OEM_VORN_KMS_Profile share it, so a change reaches both.
constexpr QualifierEntry kIndexKey[] = {QEL_Q("Read", kTypeBoolean, "1"), QEL_Q("MaxLen", kTypeString, "32"),
                                        QEL_QUALIFIER_END};
constexpr QualifierEntry kFreeText[] = {QEL_Q("Values", kTypeString, ""), QEL_QUALIFIER_END};

// OEM_VORN_CSR
constexpr QualifierEntry oemCsrClassQualifierTable[] = QEL_CLASS_QUALIFIERS("A class to manage CSR certificates");
// Defaults are text whatever the type: the 16-bit KeySize starts as "1024", which has to stay one
// of the entries in kKeySize.
constexpr ClassPropertyEntry oemCsrClassPropertyTable[] = {
    {"KeySize", "1024", kTypeUint16, kKeySize},     {"CommonName", "", kTypeString, kMaxLen254},
    {"OrgName", "", kTypeString, kMaxLen254},       {"OrgUnit", "", kTypeString, kMaxLen254},
    {"Locality", "", kTypeString, kMaxLen254},      {"StateName", "", kTypeString, kMaxLen254},
    {"CountryCode", "", kTypeString, kMaxLen2},     {"Email", "", kTypeString, kMaxLen254},
    QEL_PROPERTY_END,
};

// OEM_VORN_CSRData
constexpr QualifierEntry oemCsrDataClassQualifierTable[] = QEL_CLASS_QUALIFIERS("A class to manage CSR certificates");
// After the index come the same eight request fields as in oemCsrClassPropertyTable, in the same
// order and with the same defaults and qualifiers. A limit changed in a shared qualifier table
// moves in both classes.
constexpr ClassPropertyEntry oemCsrDataClassPropertyTable[] = {
    {"cfgQelSecCsrIndex", "0", kTypeString, kIndexKey},
    {"cfgQelSecCsrKeySize", "1024", kTypeUint16, kKeySize},
    {"cfgQelSecCsrCommonName", "", kTypeString, kMaxLen254},
    {"cfgQelSecCsrOrgName", "", kTypeString, kMaxLen254},
    {"cfgQelSecCsrOrgUnit", "", kTypeString, kMaxLen254},
    {"cfgQelSecCsrLocality", "", kTypeString, kMaxLen254},
    {"cfgQelSecCsrStateName", "", kTypeString, kMaxLen254},
    {"cfgQelSecCsrCountryCode", "", kTypeString, kMaxLen2},
    {"cfgQelSecCsrEmail", "", kTypeString, kMaxLen254},
    QEL_PROPERTY_END,
};

// OEM_VORN_KMS_Profile
constexpr QualifierEntry oemKmsProfileClassQualifierTable[] =
    QEL_CLASS_QUALIFIERS("A class to manage KMSProfile Configurations");
constexpr ClassPropertyEntry oemKmsProfileClassPropertyTable[] = {
    {"KmsProfileIndex", "0", kTypeString, kIndexKey},
    {"KmsProfileIPAddress", "", kTypeString, kFreeText},
    {"KmsProfilePortNumber", "", kTypeString, kFreeText},
    {"KmsProfileTimeout", "", kTypeString, kFreeText},
    {"KmsProfileDevGroup", "", kTypeString, kFreeText},
    QEL_PROPERTY_END,
};

}  // namespace

// The name literal is the only link between this call and its unregister counterpart, so the two
// must stay identical.
ObjMgrStatus OemCertificateClassRegister() { return ClassFileRegister("OEM_VORN_Certificate", nullptr, nullptr); }
ObjMgrStatus OemCertificateClassUnregister() { return ClassFileUnregister("OEM_VORN_Certificate"); }
ObjMgrStatus OemPKSSHClassRegister() { return ClassFileRegister("OEM_VORN_PKSSH", nullptr, nullptr); }
ObjMgrStatus OemPKSSHClassUnregister() { return ClassFileUnregister("OEM_VORN_PKSSH"); }
QEL_CLASS_FILE_DEF(OemCsr, "OEM_VORN_CSR", oemCsrClassQualifierTable, oemCsrClassPropertyTable)
QEL_CLASS_FILE_DEF(OemCsrData, "OEM_VORN_CSRData", oemCsrDataClassQualifierTable, oemCsrDataClassPropertyTable)
QEL_CLASS_FILE_DEF(OemKmsProfile, "OEM_VORN_KMS_Profile", oemKmsProfileClassQualifierTable,
                   oemKmsProfileClassPropertyTable)
