// Class files of the storage the controller offers the server:
// OEM_VORN_VirtualMedia, OEM_VORN_RemoteImage (tables by controller kind),
// OEM_VORN_KinletSD and OEM_VORN_KinletPartition (emulation type writable
// only with the pass-through middleware).
#include "access/identity.h"
#include "objmodel/class_pattern.h"
#include "objmodel/classes/class_tables.h"
#include "objmodel/classes/qualifiers.h"
#include "property/syscore.h"

namespace {

using qelclass::kRead;

// OEM_VORN_VirtualMedia
constexpr QualifierEntry oemVmClassPropQualifierTable[] =
    QEL_CLASS_QUALIFIERS("A class to manage virtual media configurations");
// Attached has three values, 0 to 2, and not just on and off; its default of 1 is the middle one.
constexpr QualifierEntry kAttached[] = {QEL_Q("Min", kTypeUint8, "0"), QEL_Q("Max", kTypeUint8, "2"),
                                        QEL_QUALIFIER_END};
// Shared by PortNumber and SslPortNumber. The range leaves out port 0 and ends at 65535, the
// largest number their kTypeUint16 can hold.
constexpr QualifierEntry kPort[] = {QEL_Q("Min", kTypeUint32, "1"), QEL_Q("Max", kTypeUint32, "65535"),
                                    QEL_QUALIFIER_END};
constexpr QualifierEntry kImageType[] = {QEL_Q("Min", kTypeUint32, "0"), QEL_Q("Max", kTypeString, "32"),
                                         QEL_QUALIFIER_END};
// JqdriveEnable is declared as a string, which by itself would not restrict it to the two texts 0
// and 1, so the list does that.
constexpr QualifierEntry kOnOff[] = {QEL_Q("ValueMap", kTypeString, "0,1"), QEL_QUALIFIER_END};
// Numbers are given as text and must fit the type beside them, as 3668 fits kTypeUint16. The rows
// that use kRead report state or capacity; a nullptr row declares no limits beyond its type.
constexpr ClassPropertyEntry oemVmClassPropertyTable[] = {
    {"Attached", "1", kTypeUint8, kAttached},
    {"MaxSessions", "4", kTypeUint8, kRead},
    {"ActiveSessions", "0", kTypeUint8, kRead},
    {"PortNumber", "3668", kTypeUint16, kPort},
    {"SslPortNumber", "3669", kTypeUint16, kPort},
    {"EncryptionEnabled", "0", kTypeBoolean, nullptr},
    {"KeyEnabled", "0", kTypeBoolean, nullptr},
    {"ImagePath", "", kTypeString, nullptr},
    {"ImageFileName", "", kTypeString, nullptr},
    {"ImageType", "0", kTypeUint8, kImageType},
    {"BootOnceEnabled", "0", kTypeBoolean, nullptr},
    {"FloppyEmulation", "0", kTypeBoolean, nullptr},
    {"SDCardReadWriteStatus", "0", kTypeBoolean, kRead},
    {"JqdriveEnable", "0", kTypeString, kOnOff},
    QEL_PROPERTY_END,
};

// OEM_VORN_RemoteImage
constexpr QualifierEntry oemVMediaSharingClassQualifierTable[] =
    QEL_CLASS_QUALIFIERS("A class to configure Virtual Media Sharing");
constexpr QualifierEntry kMaxLen1[] = {QEL_Q("MaxLen", kTypeBoolean, "1"), QEL_QUALIFIER_END};
constexpr QualifierEntry kMaxLen255[] = {QEL_Q("MaxLen", kTypeString, "255"), QEL_QUALIFIER_END};
constexpr QualifierEntry kMaxLen512[] = {QEL_Q("MaxLen", kTypeString, "512"), QEL_QUALIFIER_END};
// Both sharing tables below expand this macro, so a row added here reaches both and they stay
// identical. The outer braces and the end marker belong to the macro, which lets it stand alone as
// an array initializer.
#define QEL_SHARING_TABLE                                                                            \
  {{"Enabled", "0", kTypeBoolean, kMaxLen1}, {"UserName", "", kTypeString, kMaxLen255},            \
   {"Password", "", kTypeString, kMaxLen255}, {"ShareName", "", kTypeString, kMaxLen512}, QEL_PROPERTY_END}

// OEM_VORN_KinletSD
constexpr QualifierEntry oemKinletSDClassQualifierTable[] =
    QEL_CLASS_QUALIFIERS("A class to manage KinletSD  configurations");
// Marks a property as read-only and limits its text to 32 characters. KinletSD and KinletPartition
// rows both use it, so a change here affects two classes.
constexpr QualifierEntry kReadText[] = {QEL_Q("Read", kTypeBoolean, "1"), QEL_Q("MaxLen", kTypeString, "32"),
                                        QEL_QUALIFIER_END};
// Numbers and names pair by position: 0 is Green, 1 and 2 are both Yellow, 3 is Red. Yellow
// therefore cannot be turned back into a single number.
constexpr QualifierEntry kHealth[] = {QEL_Q("Read", kTypeString, "32"), QEL_Q("ValueMap", kTypeString, "0,1,2,3"),
                                      QEL_Q("Values", kTypeBoolean, "Green,Yellow,Yellow,Red"), QEL_QUALIFIER_END};
// Paired by position, 0 reads as Off and 1 as On.
constexpr QualifierEntry kLatch[] = {QEL_Q("Read", kTypeString, "32"), QEL_Q("ValueMap", kTypeString, "0,1"),
                                     QEL_Q("Values", kTypeBoolean, "Off,On"), QEL_QUALIFIER_END};
// KinletSDEnable keeps its number as text, so it has a length limit as well as the numeric range 0
// to 1.
constexpr QualifierEntry kEnable[] = {QEL_Q("MaxLen", kTypeUint32, "32"), QEL_Q("Min", kTypeUint32, "0"),
                                      QEL_Q("Max", kTypeUint32, "1"), QEL_QUALIFIER_END};
// KinletSDEnable is the one row here whose list has no Read entry.
constexpr ClassPropertyEntry oemKinletSDClassPropertyTable[] = {
    {"KinletSDSize", "0", kTypeString, kReadText},
    {"KinletSDAvailableSize", "", kTypeString, kReadText},
    {"KinletSDHealth", "", kTypeString, kHealth},
    {"KinletSDWriteLatch", "", kTypeString, kLatch},
    {"KinletSDEnable", "", kTypeString, kEnable},
    QEL_PROPERTY_END,
};

// OEM_VORN_KinletPartition
constexpr QualifierEntry oemKinletPartitionClassQualifierTable[] =
    QEL_CLASS_QUALIFIERS("A class to manage KinletPartition Configurations");
// Eight spellings of three kinds: two each for floppy and hdd, four for cd-dvd, with and without
// the hyphen. A mixed form such as Cd-Dvd is not in the list.
constexpr QualifierEntry kEmulationValues[] = {
    QEL_Q("ValueMap", kTypeString, "floppy,hdd,cd-dvd,Floppy,HDD,CD-DVD,CDDVD,cddvd"), QEL_QUALIFIER_END};
constexpr QualifierEntry kNoValues[] = {QEL_Q("Values", kTypeString, ""), QEL_QUALIFIER_END};
// The argument is the qualifier list of KinletEmulationType, the one row that differs between the
// two partition tables. The other rows come from the same text and cannot drift apart.
#define QEL_PARTITION_TABLE(emulation)                                                                         \
  {{"KinletPartitionIndex", "0", kTypeString, kReadText}, {"KinletPartitionSize", "", kTypeString, kReadText}, \
   {"KinletEmulationType", "", kTypeString, emulation},                                                       \
   {"KinletPartitionFlashOSVolLabel", "", kTypeString, kReadText},                                             \
   {"KinletPartitionFormatType", "", kTypeString, kReadText},                                                  \
   {"KinletPartitionAccessType", "", kTypeString, kNoValues},                                                  \
   {"KinletPartitionAttachState", "", kTypeString, kNoValues},                                                 \
   QEL_PROPERTY_END}

}  // namespace

// This table and the next three stand outside the unnamed namespace that keeps the names above
// local to this source file. Their rows still point to qualifier lists inside it, which works
// because those lists are static data.
const ClassPropertyEntry oemVMediaSharingClassPropertyTovikTable[] = QEL_SHARING_TABLE;
const ClassPropertyEntry oemVMediaSharingClassPropertyPumo5Table[] = QEL_SHARING_TABLE;
// Offers the listed spellings and has no Read qualifier on the emulation type.
const ClassPropertyEntry oemKinletPartitionClassPropertyTable_Emu_RW[] = QEL_PARTITION_TABLE(kEmulationValues);
// Here the emulation type gets kReadText, so it is read-only and has a length limit in place of
// the list of spellings.
const ClassPropertyEntry oemKinletPartitionClassPropertyTable_Emu_RO[] = QEL_PARTITION_TABLE(kReadText);

ObjMgrStatus OemVirtualMediaClassRegister() {
  return ClassFileRegister("OEM_VORN_VirtualMedia", oemVmClassPropQualifierTable, oemVmClassPropertyTable);
}
ObjMgrStatus OemVirtualMediaClassUnregister() { return ClassFileUnregister("OEM_VORN_VirtualMedia"); }
ObjMgrStatus OemRemoteImageClassRegister() {
  // The table is chosen when the class is registered: 1 from getQelType takes the Tovik table, and
  // any other result takes the Pumo5 one. The choice is not made again until the next
  // registration.
  return ClassFileRegister("OEM_VORN_RemoteImage", oemVMediaSharingClassQualifierTable,
                           getQelType() == 1 ? oemVMediaSharingClassPropertyTovikTable
                                             : oemVMediaSharingClassPropertyPumo5Table);
}
ObjMgrStatus OemRemoteImageClassUnregister() { return ClassFileUnregister("OEM_VORN_RemoteImage"); }
ObjMgrStatus OemKinletSDClassRegister() {
  return ClassFileRegister("OEM_VORN_KinletSD", oemKinletSDClassQualifierTable, oemKinletSDClassPropertyTable);
}
ObjMgrStatus OemKinletSDClassUnregister() { return ClassFileUnregister("OEM_VORN_KinletSD"); }
ObjMgrStatus OemKinletPartitionClassRegister() {
  // A result of 0 selects the table with the writable emulation type; every other result selects
  // the read-only one. The check runs once per registration, so a later change in its answer does
  // not alter the table already handed over.
  return ClassFileRegister("OEM_VORN_KinletPartition", oemKinletPartitionClassQualifierTable,
                           SyscoreKcsPtCheckMw() == 0 ? oemKinletPartitionClassPropertyTable_Emu_RW
                                                      : oemKinletPartitionClassPropertyTable_Emu_RO);
}
// Both partition tables are registered under the same class name, so there is no need to know here
// which one was chosen.
ObjMgrStatus OemKinletPartitionClassUnregister() { return ClassFileUnregister("OEM_VORN_KinletPartition"); }
