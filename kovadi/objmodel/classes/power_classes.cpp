// Class files of the power and sensor classes: OEM_VORN_POWER (one table
// per controller kind), OEM_VORN_PowerSupply, OEM_VORN_Sensor and
// OEM_VORN_SensorRedundancy.
#include <iterator>

#include "access/identity.h"
#include "objmodel/class_pattern.h"
#include "objmodel/classes/class_tables.h"
#include "objmodel/classes/qualifiers.h"

using qelclass::kRead;

namespace {

// Goes on Clear, CumlPowerClear and PeakPowerClear, which are marked Write where the readings are
// marked Read. A property row holds only a pointer to such an array, with no length, so the null
// end row is what shows where the list stops.
constexpr QualifierEntry kWrite[] = {QEL_Q("Write", kTypeBoolean, "1"), QEL_QUALIFIER_END};
// Differs from kLen32 only by the Read mark. CapWatts uses this list in the Tovik table and kLen32
// in the Pumo5 table, so swapping the two changes which controller kind declares the cap read
// only.
constexpr QualifierEntry kReadLen32[] = {QEL_Q("Read", kTypeBoolean, "1"), QEL_Q("MaxLen", kTypeUint32, "32"),
                                         QEL_QUALIFIER_END};
constexpr QualifierEntry kLen32[] = {QEL_Q("MaxLen", kTypeUint32, "32"), QEL_QUALIFIER_END};
// CapPercent is held as text, so MaxLen limits its characters while Min and Max give the range of
// the number written in it, 0 to 100.
constexpr QualifierEntry kPercentRange[] = {QEL_Q("MaxLen", kTypeUint32, "32"), QEL_Q("Min", kTypeUint32, "0"),
                                            QEL_Q("Max", kTypeUint32, "100"), QEL_QUALIFIER_END};
// Marks the property that tells one instance from another. PowerSupplyIndex and the sensor Index
// use it, each as the first row of its table.
constexpr QualifierEntry kKeyRead[] = {QEL_Q("Key", kTypeBoolean, "1"), QEL_Q("Read", kTypeBoolean, "1"),
                                       QEL_QUALIFIER_END};

// OEM_VORN_POWER
constexpr QualifierEntry oemPowerClassQualifierTable[] = QEL_CLASS_QUALIFIERS("A class to manage Power configurations");

// Gives one row for a reading kept as text of up to 32 characters. Macros ignore namespaces, and
// kReadLen32 is looked up where the row is expanded, so the tables outside the unnamed namespace
// can use it within this file.
#define QEL_POWER_READING(name) {name, "", kTypeString, kReadLen32}
// Expands to the eight rows that open both power tables. It ends without a comma, so the table has
// to write one after it; the same holds for QEL_POWER_TAIL.
#define QEL_POWER_HEAD                                                                                       \
  {"Status", "0", kTypeBoolean, kRead}, QEL_POWER_READING("Available"), QEL_POWER_READING("Consumption"),   \
      QEL_POWER_READING("Remaining"), QEL_POWER_READING("MaxDraw"), QEL_POWER_READING("PeakConsumption"),  \
      QEL_POWER_READING("PeakConsumptionTimestamp"), {"Clear", "0", kTypeBoolean, kWrite}
// Expands to the 25 rows that follow the cap settings in both tables. A row added here or in the
// head lands in both controller kinds and moves both sizes checked by the static_assert.
#define QEL_POWER_TAIL                                                                                         \
  QEL_POWER_READING("LastMinAvg"), QEL_POWER_READING("LastHourAvg"), QEL_POWER_READING("LastDayAvg"),         \
      QEL_POWER_READING("LastWeekAvg"), QEL_POWER_READING("LastHourMinPower"),                                \
      QEL_POWER_READING("LastHourMinTime"), QEL_POWER_READING("LastHourMaxPower"),                            \
      QEL_POWER_READING("LastHourMaxTime"), QEL_POWER_READING("LastDayMinPower"),                             \
      QEL_POWER_READING("LastDayMinTime"), QEL_POWER_READING("LastDayMaxPower"),                              \
      QEL_POWER_READING("LastDayMaxTime"), QEL_POWER_READING("LastWeekMinPower"),                             \
      QEL_POWER_READING("LastWeekMinTime"), QEL_POWER_READING("LastWeekMaxPower"),                            \
      QEL_POWER_READING("LastWeekMaxTime"), QEL_POWER_READING("InstHeadroom"), QEL_POWER_READING("PeakHeadroom"), \
      QEL_POWER_READING("ActualAmpere"), QEL_POWER_READING("PeakAmp"), QEL_POWER_READING("PeakAmpTime"),      \
      QEL_POWER_READING("CumlPower"), QEL_POWER_READING("CumlPowerTime"), {"CumlPowerClear", "", kTypeString, kWrite}, \
      {"PeakPowerClear", "", kTypeString, kWrite}

}  // namespace

// The table for kind 1. The three caps are marked Read here, and PCIeAllocation is the row that
// the other kind lacks.
const ClassPropertyEntry oemPowerClassPropertyTovikTable[] = {
    QEL_POWER_HEAD,
    {"CapWatts", "", kTypeString, kReadLen32},
    {"CapBtu", "", kTypeString, kReadLen32},
    {"CapPercent", "", kTypeString, kReadLen32},
    QEL_POWER_TAIL,
    {"PCIeAllocation", "0", kTypeString, kLen32},
    QEL_PROPERTY_END,
};
// The table for the other kinds. The caps drop the Read mark, CapPercent gains its 0 to 100 range,
// and CapEnable is added with no qualifiers at all.
const ClassPropertyEntry oemPowerClassPropertyPumo5Table[] = {
    QEL_POWER_HEAD,
    {"CapWatts", "", kTypeString, kLen32},
    {"CapBtu", "", kTypeString, kLen32},
    {"CapPercent", "", kTypeString, kPercentRange},
    {"CapEnable", "0", kTypeBoolean, nullptr},
    QEL_POWER_TAIL,
    QEL_PROPERTY_END,
};
// Tovik counts 8 head + 3 caps + 25 tail + PCIeAllocation + end row = 38, and Pumo5 counts 8 + 4 +
// 25 + end row = 38. Equal sizes do not mean equal positions: LastMinAvg is at index 11 in the
// first and 12 in the second, so an index from one table must not be used in the other.
static_assert(std::size(oemPowerClassPropertyTovikTable) == 38 && std::size(oemPowerClassPropertyPumo5Table) == 38);

namespace {

// OEM_VORN_PowerSupply
constexpr QualifierEntry oemPowerSupplyClassQualifierTable[] = QEL_CLASS_QUALIFIERS("A class to manage power supplies");
// The comma separates the labels, so Predictive Failure is one label with a space in it and the
// list has four.
constexpr QualifierEntry kSupplyStatus[] = {QEL_Q("Read", kTypeBoolean, "1"),
                                            QEL_Q("Values", kTypeString, "Present,Absent,Failure,Predictive Failure"),
                                            QEL_QUALIFIER_END};
constexpr ClassPropertyEntry oemPowerSupplyClassPropertyTable[] = {
    {"PowerSupplyIndex", "0", kTypeUint16, kKeyRead},
    {"PowerSupplyIpPower", "0", kTypeUint16, kRead},
    {"PowerSupplyOpPower", "0", kTypeUint16, kRead},
    {"PowerSupplyStatus", "0", kTypeString, kSupplyStatus},
    {"PowerSupplyFwVer", "Unknown", kTypeString, kRead},
    {"PowerSupplyCurrDraw", "0", kTypeUint16, kRead},
    {"PowerSupplyType", "0", kTypeString, kRead},
    QEL_PROPERTY_END,
};

// OEM_VORN_Sensor
constexpr QualifierEntry oemSensorClassQualifierTable[] = QEL_CLASS_QUALIFIERS("A class to manage sensors");
// Code and label pair by position: 0 is Threshold and 1 is Discrete. Both lists must keep the same
// length and order.
constexpr QualifierEntry kSensorFormat[] = {QEL_Q("Read", kTypeBoolean, "1"), QEL_Q("ValueMap", kTypeString, "0,1"),
                                            QEL_Q("Values", kTypeString, "Threshold, Discrete"), QEL_QUALIFIER_END};
// Reading and the four thresholds are strings, which lets them start as "Unknown", a default that
// a numeric type could not hold. StateValue is numeric and starts at "0"; it is also the one row
// here without qualifiers.
constexpr ClassPropertyEntry oemSensorClassPropertyTable[] = {
    {"Index", "0", kTypeUint32, kKeyRead},
    {"Name", "Unknown", kTypeString, kRead},
    {"Status", "", kTypeUint8, kRead},
    {"Type", "", kTypeUint8, kRead},
    {"Format", "", kTypeUint8, kSensorFormat},
    {"StatusText", "Unknown", kTypeString, kRead},
    {"TypeText", "Unknown", kTypeString, kRead},
    {"Reading", "Unknown", kTypeString, kRead},
    {"WarningThresholdMin", "Unknown", kTypeString, kRead},
    {"WarningThresholdMax", "Unknown", kTypeString, kRead},
    {"FailThresholdMin", "Unknown", kTypeString, kRead},
    {"FailThresholdMax", "Unknown", kTypeString, kRead},
    {"State", "Unknown", kTypeString, kRead},
    {"StateValue", "0", kTypeUint32, nullptr},
    QEL_PROPERTY_END,
};

// OEM_VORN_SensorRedundancy
constexpr QualifierEntry oemSensorRedundancyClassQualifierTable[] =
    QEL_CLASS_QUALIFIERS("A class to manage Sensor Redundancy");
constexpr QualifierEntry kRedundancyIndex[] = {QEL_Q("Key", kTypeBoolean, "1"), QEL_Q("Min", kTypeUint32, "1"),
                                               QEL_Q("Max", kTypeUint32, "1"), QEL_Q("Read", kTypeBoolean, "1"),
                                               QEL_QUALIFIER_END};
constexpr QualifierEntry kRedundancyPolicy[] = {
    QEL_Q("Values", kTypeString, "0,1,2,4,8,NonRedundant,1+1Redundant,2+1Redundant,2+2Redundant"), QEL_QUALIFIER_END};
constexpr ClassPropertyEntry oemSensorRedundancyClassPropertyTable[] = {
    {"RedundancyIndex", "0", kTypeUint32, kRedundancyIndex},
    {"RedundancyPolicy", "0", kTypeString, kRedundancyPolicy},
    {"RedundancyCapabilities", "", kTypeUint32, kRead},
    {"RedundancyStatus", "", kTypeUint32, kRead},
    QEL_PROPERTY_END,
};

}  // namespace

const ClassPropertyEntry* OemPowerClassPropertyTable() {
  // Only the value 1 picks the Tovik table. Every other value falls to Pumo5, so a new controller
  // kind gets that table until a case is added here.
  return getQelType() == 1 ? oemPowerClassPropertyTovikTable : oemPowerClassPropertyPumo5Table;
}

// Writes the register and unregister pair of one class. The ## operator joins Name to the fixed
// ending, so OemSensor gives OemSensorClassRegister and OemSensorClassUnregister, the names the
// registry table refers to. Both functions take the same className text, which keeps the name
// removed equal to the name added.
#define QEL_CLASS_FILE_DEF(Name, className, qualifiers, properties)                              \
  ObjMgrStatus Name##ClassRegister() { return ClassFileRegister(className, qualifiers, properties); } \
  ObjMgrStatus Name##ClassUnregister() { return ClassFileUnregister(className); }

// The last argument is a call, and the macro places it inside OemPowerClassRegister. The table is
// therefore chosen each time that function runs and not during static initialisation.
// Unregistering needs only the name, so it never asks for the controller kind.
QEL_CLASS_FILE_DEF(OemPower, "OEM_VORN_POWER", oemPowerClassQualifierTable, OemPowerClassPropertyTable())
QEL_CLASS_FILE_DEF(OemPowerSupply, "OEM_VORN_PowerSupply", oemPowerSupplyClassQualifierTable,
                   oemPowerSupplyClassPropertyTable)
QEL_CLASS_FILE_DEF(OemSensor, "OEM_VORN_Sensor", oemSensorClassQualifierTable, oemSensorClassPropertyTable)
QEL_CLASS_FILE_DEF(OemSensorRedundancy, "OEM_VORN_SensorRedundancy", oemSensorRedundancyClassQualifierTable,
                   oemSensorRedundancyClassPropertyTable)
