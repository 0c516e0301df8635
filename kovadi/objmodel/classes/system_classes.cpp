// Class files of the controller and the managed host: OEM_VORN_QEL,
// OEM_VORN_System, OEM_VORN_BMC, OEM_VORN_LocalConfig, OEM_VORN_ServerInfo
// and OEM_VORN_Watchdog.
#include "objmodel/class_pattern.h"
#include "objmodel/classes/class_tables.h"
#include "objmodel/classes/qualifiers.h"

using qelclass::kRead;

namespace {

// OEM_VORN_QEL
constexpr QualifierEntry oemQelClassPropQualifierTable[] = QEL_CLASS_QUALIFIERS("A class to manage Vestimors");
// The default name "Pumo 5" takes six of the 15 characters.
constexpr QualifierEntry kQelName[] = {QEL_Q("Read", kTypeBoolean, "1"), QEL_Q("MaxLen", kTypeUint32, "15"),
                                       QEL_QUALIFIER_END};
// The three length lists for name, description and product info differ only in MaxLen: 15, 255 and
// 63.
constexpr QualifierEntry kQelDescription[] = {QEL_Q("Read", kTypeBoolean, "1"), QEL_Q("MaxLen", kTypeUint32, "255"),
                                              QEL_QUALIFIER_END};
constexpr QualifierEntry kQelProductInfo[] = {QEL_Q("Read", kTypeBoolean, "1"), QEL_Q("MaxLen", kTypeUint32, "63"),
                                              QEL_QUALIFIER_END};
// Shared by FirmwareVersion and BuildVersion, so a new limit applies to both. HardwareVersion uses
// plain kRead and states no length.
constexpr QualifierEntry kQelVersion[] = {QEL_Q("Read", kTypeBoolean, "1"), QEL_Q("MaxLen", kTypeUint32, "16"),
                                          QEL_QUALIFIER_END};
// The codes are not the numbers in the labels. By position 5 is Pumo 4, 6 is Pumo 5 and 7 is Pumo
// M/C, so a label must be found through its place in the list.
constexpr QualifierEntry kQelType[] = {QEL_Q("Read", kTypeBoolean, "1"), QEL_Q("ValueMap", kTypeString, "5,6,7"),
                                       QEL_Q("Values", kTypeString, "Pumo 4,Pumo 5,Pumo M/C"), QEL_QUALIFIER_END};
// The lower bound is negative, so both the bounds and the TimezoneOffset property use the signed
// type; an unsigned type could not hold -720. The default 0 lies inside the range.
constexpr QualifierEntry kQelTimezone[] = {QEL_Q("Min", kTypeSint32, "-720"), QEL_Q("Max", kTypeSint32, "780"),
                                           QEL_QUALIFIER_END};
// The bounds use uint8 like the DaylightOffset property itself, and the default 0 is the lower
// end.
constexpr QualifierEntry kQelDaylight[] = {QEL_Q("Min", kTypeUint8, "0"), QEL_Q("Max", kTypeUint8, "60"),
                                           QEL_QUALIFIER_END};
// Mixes facts about the controller, which carry a Read mark, with settings that do not: the TFTP
// rows, the two time offsets and AsrEnabled. A null qualifier list on a setting means that no
// limit beyond its type is stated here.
constexpr ClassPropertyEntry oemQelClassPropertyTable[] = {
    {"Name", "Pumo 5", kTypeString, kQelName},
    {"Description", "", kTypeString, kQelDescription},
    {"ProductInfo", "", kTypeString, kQelProductInfo},
    {"HardwareVersion", "", kTypeString, kRead},
    {"FirmwareVersion", "", kTypeString, kQelVersion},
    {"BuildVersion", "", kTypeString, kQelVersion},
    {"FirmwareUpdated", "", kTypeString, kRead},
    {"QelTime", "", kTypeString, kRead},
    {"QelType", "5", kTypeUint32, kQelType},
    {"TftpEnabled", "0", kTypeBoolean, nullptr},
    {"TftpIpAddress", "", kTypeIPv4, nullptr},
    {"TftpPath", "", kTypeString, nullptr},
    {"TimezoneOffset", "0", kTypeSint32, kQelTimezone},
    {"DaylightOffset", "0", kTypeUint8, kQelDaylight},
    {"AsrEnabled", "0", kTypeBoolean, nullptr},
    QEL_PROPERTY_END,
};

// OEM_VORN_System: every property is read only.
constexpr QualifierEntry oemSystemClassPropQualifierTable[] =
    QEL_CLASS_QUALIFIERS("A class to manage SYSTEM configurations");
// Laid out two rows to a line, but the order runs across and then down, so iSCSI1 follows Eth1Mac
// and comes before Eth2Mac. There are 19 properties, and the end row shares the last line with
// SystemRevision; a new row has to go in front of that end row.
constexpr ClassPropertyEntry oemSystemClassPropertyTable[] = {
    {"Description", "", kTypeString, kRead},  {"Reseller", "", kTypeString, kRead},
    {"BiosVersion", "", kTypeString, kRead},  {"PowerStatus", "", kTypeString, kRead},
    {"ServiceTag", "", kTypeString, kRead},   {"ExpressSvcCode", "", kTypeString, kRead},
    {"HostName", "", kTypeString, kRead},     {"OSName", "", kTypeString, kRead},
    {"NumberOfNics", "0", kTypeUint8, kRead}, {"Oem", "0", kTypeBoolean, kRead},
    {"Eth1Mac", "0", kTypeBoolean, kRead},    {"iSCSI1", "0", kTypeBoolean, kRead},
    {"Eth2Mac", "0", kTypeBoolean, kRead},    {"iSCSI2", "0", kTypeBoolean, kRead},
    {"Eth3Mac", "0", kTypeBoolean, kRead},    {"iSCSI3", "0", kTypeBoolean, kRead},
    {"Eth4Mac", "0", kTypeBoolean, kRead},    {"iSCSI4", "0", kTypeBoolean, kRead},
    {"SystemRevision", "", kTypeUint8, kRead}, QEL_PROPERTY_END,
};

// OEM_VORN_BMC
constexpr QualifierEntry oemBmcClassPropQualifierTable[] =
    QEL_CLASS_QUALIFIERS("A class to manage Baseboard Management controllers");
// Gives the session limit a range of 1 to 4 with no Read mark, so it is declared as a setting. The
// default of 4 is the upper end, and lowering Max would need a new default.
constexpr QualifierEntry kBmcMaxSessions[] = {QEL_Q("Min", kTypeUint32, "1"), QEL_Q("Max", kTypeUint32, "4"),
                                              QEL_QUALIFIER_END};
// MaxSessions and LanEnabled are the two rows without a Read mark. NumActiveSessions is a count to
// be read, so it takes kRead and no range.
constexpr ClassPropertyEntry oemBmcClassPropertyTable[] = {
    {"Name", "", kTypeString, kRead},
    {"IpmiVersion", "", kTypeString, kRead},
    {"MaxSessions", "4", kTypeUint32, kBmcMaxSessions},
    {"NumActiveSessions", "", kTypeUint32, kRead},
    {"FirmwareVersion", "", kTypeString, kRead},
    {"LanEnabled", "0", kTypeBoolean, nullptr},
    QEL_PROPERTY_END,
};

// OEM_VORN_LocalConfig
constexpr QualifierEntry oemLocalConfigClassPropQualifierTable[] =
    QEL_CLASS_QUALIFIERS("A class to manage Local configurations");
// Both flags are phrased as disables, so the default "0" means not disabled, the reverse of the
// Enabled properties in other classes.
constexpr ClassPropertyEntry oemLocalConfigClassPropertyTable[] = {
    {"bbb_conf_Disable", "0", kTypeBoolean, nullptr},
    {"local_cfg_disable", "0", kTypeBoolean, nullptr},
    QEL_PROPERTY_END,
};

// OEM_VORN_ServerInfo
constexpr QualifierEntry oemServerInfoClassPropQualifierTable[] =
    QEL_CLASS_QUALIFIERS("A class to manage SERVER information");
// Has labels but no ValueMap, so unlike kQelType it states no codes for them. The comma is the
// separator, which makes CD-DVD and VCD-DVD one label each and gives eleven in all.
constexpr QualifierEntry kBootDevice[] = {
    QEL_Q("Values", kTypeString, "No-Override,PXE,HDD,CD-DVD,BIOS,VFDD,VCD-DVD,ISCSI,KINLET,FDD,SD"),
    QEL_QUALIFIER_END};
// Neither property carries a Read mark: both describe a choice for booting and not a fact about
// the server.
constexpr ClassPropertyEntry oemServerInfoClassPropertyTable[] = {
    {"ServerBootDevice", "0", kTypeString, kBootDevice},
    {"ServerBootOnce", "0", kTypeBoolean, nullptr},
    QEL_PROPERTY_END,
};

// OEM_VORN_Watchdog
constexpr QualifierEntry oemWatchdogClassPropQualifierTable[] =
    QEL_CLASS_QUALIFIERS("A class to manage watchdog configurations");
// Every row is read only, so this class reports the watchdog and offers no setting. RecoveryAction
// defaults to readable text, while the two countdowns are numbers that start at 0.
constexpr ClassPropertyEntry oemWatchdogClassPropertyTable[] = {
    {"RecoveryAction", "No Action", kTypeString, kRead},
    {"InitialCountdown", "0", kTypeUint16, kRead},
    {"PresentCountdown", "0", kTypeUint16, kRead},
    QEL_PROPERTY_END,
};

}  // namespace

// The tables here are the same for every controller kind, so they are passed by name and no choice
// is made when the class is registered. The qualifier table comes before the property table, the
// order in which ClassFileRegister receives them.
QEL_CLASS_FILE_DEF(OemQel, "OEM_VORN_QEL", oemQelClassPropQualifierTable, oemQelClassPropertyTable)
QEL_CLASS_FILE_DEF(OemSystem, "OEM_VORN_System", oemSystemClassPropQualifierTable, oemSystemClassPropertyTable)
QEL_CLASS_FILE_DEF(OemBmc, "OEM_VORN_BMC", oemBmcClassPropQualifierTable, oemBmcClassPropertyTable)
QEL_CLASS_FILE_DEF(OemLocalConfig, "OEM_VORN_LocalConfig", oemLocalConfigClassPropQualifierTable,
                   oemLocalConfigClassPropertyTable)
QEL_CLASS_FILE_DEF(OemServerInfo, "OEM_VORN_ServerInfo", oemServerInfoClassPropQualifierTable,
                   oemServerInfoClassPropertyTable)
QEL_CLASS_FILE_DEF(OemWatchdog, "OEM_VORN_Watchdog", oemWatchdogClassPropQualifierTable,
                   oemWatchdogClassPropertyTable)
