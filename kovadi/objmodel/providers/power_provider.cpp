// Providers of the power and sensor classes. The power supply and sensor
// providers address their instances by the key of the object path; the
// values of an absent supply are not served.
#include <cstdio>
#include <initializer_list>
#include <iterator>
#include <cstring>

#include "access/power.h"
#include "base/objpath.h"
#include "base/strutil.h"
#include "base/trace.h"
#include "objmodel/class_pattern.h"
#include "objmodel/classes/class_tables.h"
#include "objmodel/instance.h"
#include "objmodel/providers/provider_base.h"
#include "property/power.h"
#include "property/syscore_status.h"
#include "property/system.h"

namespace {

// Fills the operation slots of four providers and registers each under its class name. A supply or
// sensor request is tested for null arguments and the read right, then its object path is parsed
// to an index and the values are fetched for that index. The two work in opposite directions: a
// supply instance is built by calling the property getter row by row, while a sensor property is
// read by building the whole instance and picking one value from it. The redundancy class adds a
// check of new policy values, and the power class runs on base operations alone.
constexpr uint16_t kSupplyValueSize = 256;
constexpr uint16_t kSensorRecordSize = 1024;
// Exclusive bound: the numeric policies 0 to 15 pass and 16 does not.
constexpr uint8_t kRedundancyPolicyLimit = 16;

// Reads authContext without a test, so callers must have refused a null context first. The base
// operations differ here: they let a null context through.
bool Readable(const ProviderObject* provider) { return (provider->authContext->privileges & kPrivRead) != 0; }

// The supply number of OEM_VORN_PowerSupply.PowerSupplyIndex=n, n 1 to 8.
ObjMgrStatus SupplyIndex(const char* path, int* index) {
  if (path == nullptr) {
    QEL_TRACE_ASSERT();
    return OBJMGR_BAD_PARAMETER;
  }
  ParsedObjectPath record;
  // Parser errors go back to the caller unchanged, so the result is not limited to
  // OBJMGR_BAD_PARAMETER.
  if (uint32_t status = ObjPathParse(&record, sizeof record, path); status != 0) {
    QEL_TRACE_DEBUG("Unable to initialize Object Path: status = %d\n", int(status));
    return status;
  }
  // Exactly one key is required, which also makes keys[0] valid to read below.
  if (record.keyCount != 1) {
    QEL_TRACE_DEBUG("Invalid number of keys specified in Object Path: %s\n", path);
    return OBJMGR_BAD_PARAMETER;
  }
  if (std::strcmp(record.keys[0].name, "PowerSupplyIndex") != 0) {
    QEL_TRACE_DEBUG("Invalid Object Path: %s\n", path);
    return OBJMGR_BAD_PARAMETER;
  }
  const char* value = record.keys[0].value;
  // The text is proved to be a decimal that fits 32 bits before its converted value is compared,
  // so an overlong number cannot be mistaken for a valid supply. With supplies 1 to 8, "8" passes
  // while "0" and "9" are refused.
  if (!StrIsDecimal(value) || !StrIsUint32(value) || StrToUint32(value) < kPowerSupplyFirst ||
      StrToUint32(value) > kPowerSupplyLast) {
    QEL_TRACE_DEBUG("Invalid PSU Sensor ID specifiedin Object Path: %s\n", path);
    return OBJMGR_BAD_PARAMETER;
  }
  *index = int(StrToUint32(value));
  return OBJMGR_OK;
}

// These rows hold getters that take a supply number, unlike the rows the base operations use. The
// cast is unchecked, so the table registered for the class has to be of this row type.
const PowerSupplyPropertyEntry* SupplyTable(const ProviderObject* provider) {
  return static_cast<const PowerSupplyPropertyEntry*>(provider->propertyTable);
}

// Finds the row by exact name and hands the supply number and the caller's buffer to its getter.
// The path is resolved before the name is looked up, so a bad path is reported even when the
// property is unknown too.
ObjMgrStatus MePowerSupplyGetProperty(ProviderObject* provider, const char* path, const char* property,
                                      uint16_t length, char* buffer) {
  if (!provider || !provider->authContext || !path || !property || !buffer || length == 0) {
    QEL_TRACE_ASSERT();
    return OBJMGR_BAD_PARAMETER;
  }
  if (!Readable(provider)) return OBJMGR_ACCESS_DENIED;
  int index = 0;
  if (ObjMgrStatus s = SupplyIndex(path, &index); s != OBJMGR_OK) {
    QEL_TRACE_DEBUG("ERROR: Invalid object path: %s\n", path);
    return s;
  }
  for (const PowerSupplyPropertyEntry* row = SupplyTable(provider); row->name; ++row) {
    if (std::strcmp(row->name, property) != 0) continue;
    const int status = row->getter(index, buffer, length);
    // An absent supply has no such value.
    if (status == SYSCORE_VALUE_UNAVAILABLE) return OBJMGR_NOT_SUPPORTED;
    return status == 0 ? OBJMGR_OK : OBJMGR_FAILED;
  }
  return OBJMGR_NO_SUCH_PROPERTY;
}

// Adds the key property, then one property for each row that passes the filter. The first failure
// ends the walk and is returned, with the properties added so far left in the instance.
ObjMgrStatus MePowerSupplyGetInstance(ProviderObject* provider, const char* path, const char* filter,
                                      InstanceBuffer* instance) {
  if (!provider || !provider->authContext || !path || !instance) {
    QEL_TRACE_ASSERT();
    return OBJMGR_BAD_PARAMETER;
  }
  if (!Readable(provider)) return OBJMGR_ACCESS_DENIED;
  int index = 0;
  if (ObjMgrStatus s = SupplyIndex(path, &index); s != OBJMGR_OK) {
    QEL_TRACE_DEBUG("Invalid Object Path: %s\n", path);
    return s;
  }
  // The key is written from the parsed number, not copied from the path, so its form does not
  // depend on how the caller wrote it.
  char key[16];
  std::snprintf(key, sizeof key, "%d", index);
  if (ObjMgrStatus s = InstanceAddProperty(instance, "PowerSupplyIndex", key); s != OBJMGR_OK) return s;
  for (const PowerSupplyPropertyEntry* row = SupplyTable(provider); row->name; ++row) {
    // The filter is a piece of text searched for inside the row name; a null filter selects the
    // rows that have a getter.
    if (row->getter == nullptr || (filter != nullptr && std::strstr(row->name, filter) == nullptr)) continue;
    char value[kSupplyValueSize] = {};
    // Goes through the provider's slot, so a replaced getter is honoured. An unavailable value
    // comes back as OBJMGR_NOT_SUPPORTED and ends the whole instance, not just this property.
    if (ObjMgrStatus s = provider->ops.GetProperty(provider, path, row->name, sizeof value, value); s != OBJMGR_OK)
      return s;
    if (ObjMgrStatus s = InstanceAddProperty(instance, row->name, value); s != OBJMGR_OK) return s;
  }
  return OBJMGR_OK;
}

// The SensorInfo record: four bytes, three 64-byte texts, then the
// threshold texts or the discrete state.
constexpr size_t kSensorText = 64;
// Length of the leading bytes, and so the offset of the first text. Text n of the three starts at
// 4 + 64 * n: 4, 68 and 132.
constexpr size_t kSensorTexts = 4;
constexpr size_t kSensorArea = kSensorTexts + 3 * kSensorText;
// Ties the offsets to the record size: 4 + 3 * 64 = 196 for the area, plus 8 * 64 = 512 for the
// threshold texts, gives 708 bytes. A changed layout stops the build before a read can run past
// the record.
static_assert(kSensorArea + 8 * kSensorText == kSensorInfoSize);

// Copies a fixed 64-byte field into 65 zeroed bytes, so a field that fills all 64 bytes without a
// terminator still ends properly.
ObjMgrStatus AddText(InstanceBuffer* instance, const char* name, const uint8_t* info, size_t offset) {
  char text[kSensorText + 1] = {};
  std::memcpy(text, info + offset, kSensorText);
  return InstanceAddProperty(instance, name, text);
}

// The largest 32-bit value has ten digits, so 16 bytes hold it with its terminator.
ObjMgrStatus AddNumber(InstanceBuffer* instance, const char* name, uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%u", value);
  return InstanceAddProperty(instance, name, text);
}

// Turns one sensor record into properties. Each step runs only while s is still OBJMGR_OK, so the
// first failed insertion is the result and nothing is added after it. The key text is stored as
// the caller gave it.
ObjMgrStatus FillSensor(InstanceBuffer* instance, const char* key, const uint8_t* info) {
  static constexpr const char* kThresholds[] = {"Reading",          "Units",
                                                "WarningThresholdMin", "WarningThresholdMax",
                                                "FailThresholdMin", "FailThresholdMax",
                                                "Non-RecoverableThresholdMax", "Non-RecoverableThresholdMin"};
  ObjMgrStatus s = InstanceAddProperty(instance, "Index", key);
  if (s == OBJMGR_OK) s = AddText(instance, "Name", info, kSensorTexts);
  if (s == OBJMGR_OK) s = AddNumber(instance, "Type", info[1]);
  if (s == OBJMGR_OK) s = AddNumber(instance, "Format", info[2]);
  if (s == OBJMGR_OK) s = AddNumber(instance, "EntityID", info[3]);
  if (s == OBJMGR_OK) s = AddNumber(instance, "Status", info[0]);
  if (s == OBJMGR_OK) s = AddText(instance, "StatusText", info, kSensorTexts + 2 * kSensorText);
  if (s == OBJMGR_OK) s = AddText(instance, "TypeText", info, kSensorTexts + kSensorText);
  if (s != OBJMGR_OK) return s;
  // The format byte decides how the area after the common texts is read. Format 1 holds eight
  // texts in the order of kThresholds, so that order is part of the record layout: i = 2,
  // WarningThresholdMin, is read at 196 + 2 * 64 = 324.
  if (info[2] == 1) {
    for (size_t i = 0; i < std::size(kThresholds) && s == OBJMGR_OK; ++i)
      s = AddText(instance, kThresholds[i], info, kSensorArea + i * kSensorText);
    return s;
  }
  if (info[2] == 2 || info[2] == 3) {
    const uint8_t* area = info + kSensorArea;
    // The state is assembled byte by byte, lowest first, which works for any host byte order and
    // needs no alignment. Bytes 01 02 00 00 give 0x0201, or 513. Its text follows directly at area
    // + 4.
    const uint32_t state = uint32_t(area[0]) | uint32_t(area[1]) << 8 | uint32_t(area[2]) << 16 | uint32_t(area[3]) << 24;
    char text[kSensorText + 1] = {};
    std::memcpy(text, area + 4, kSensorText);
    s = InstanceAddProperty(instance, "State", text);
    return s == OBJMGR_OK ? AddNumber(instance, "StateValue", state) : s;
  }
  // An unknown format is traced but still succeeds: the caller gets the common properties without
  // readings or a state.
  QEL_TRACE_ERROR("Unknown sensor format: %u\n", unsigned(info[2]));
  QEL_TRACE_ASSERT();
  return OBJMGR_OK;
}

// Resolves the Index key to a sensor number, fetches its record and lets FillSensor write the
// properties. The filter argument is ignored, so the instance is always filled in full.
ObjMgrStatus MeSensorGetInstance(ProviderObject* provider, const char* path, const char*, InstanceBuffer* instance) {
  if (!provider || !provider->authContext || !path || !instance) {
    QEL_TRACE_ASSERT();
    return OBJMGR_BAD_PARAMETER;
  }
  if (!Readable(provider)) return OBJMGR_ACCESS_DENIED;
  ParsedObjectPath record;
  if (ObjPathParse(&record, sizeof record, path) != 0) {
    QEL_TRACE_ERROR("ObjectPathInit failed: %s\n", path);
    // Any parser failure is reported under this one code, whatever its cause.
    return OBJMGR_NO_MEMORY;
  }
  if (record.keyCount != 1) {
    QEL_TRACE_ERROR("Invalid number of keys in object path: %s\n", path);
    return OBJMGR_BAD_PARAMETER;
  }
  const char* key = ObjPathFindKey(&record, "Index");
  if (key == nullptr) {
    QEL_TRACE_ERROR("Invalid keyname specified in object path: %s\n", path);
    return OBJMGR_BAD_PARAMETER;
  }
  if (!StrIsDecimal(key)) {
    QEL_TRACE_ERROR("Invalid key value specified in object path: %s\n", path);
    return OBJMGR_BAD_PARAMETER;
  }
  const uint16_t index = StrToUint16(key);
  // The sensor count is asked for on each request, so the range test follows the current number of
  // sensors. Numbers start at 1: with a count of 20, 1 to 20 are valid and 0 and 21 are not.
  uint16_t count = 0;
  if (SensorGetNumSensors(&count) != 0) return OBJMGR_NO_SUCH_PROPERTY;
  if (index == 0 || index > count) {
    TracePrint(kTraceWarn, "WARN:  Sensor index is out of range. NumSensors = %u\n", unsigned(count));
    return OBJMGR_NO_SUCH_PROPERTY;
  }
  uint8_t info[kSensorInfoSize] = {};
  if (int status = SensorGetInfo(index, info); status != 0) {
    QEL_TRACE_DEBUG("SensorGetInfo() failed, status = %d\n", status);
    return OBJMGR_FAILED;
  }
  return FillSensor(instance, key, info);
}

// Builds the complete instance in a local area and looks the property up there, so the names valid
// here are exactly those FillSensor adds. The area must have room for the full instance even when
// one short value is wanted.
ObjMgrStatus MeSensorGetProperty(ProviderObject* provider, const char* path, const char* property, uint16_t length,
                                 char* buffer) {
  if (!provider) {
    QEL_TRACE_ASSERT();
    return OBJMGR_BAD_PARAMETER;
  }
  if (!provider->authContext || !path || !property || !buffer || length == 0) return OBJMGR_BAD_PARAMETER;
  if (!Readable(provider)) return OBJMGR_ACCESS_DENIED;
  // The instance is laid out inside this array, hence the explicit alignment. Nothing found in it
  // may be kept after the return, so the value is copied out.
  alignas(8) uint8_t area[kSensorRecordSize];
  InstanceBuffer* instance = InstanceInit(area, sizeof area);
  if (instance == nullptr) return OBJMGR_MEMMGR_CREATE_FAILED;
  if (ObjMgrStatus s = MeSensorGetInstance(provider, path, nullptr, instance); s != OBJMGR_OK) return s;
  const char* value = InstanceGetPropertyValue(instance, property);
  if (value == nullptr) return OBJMGR_NO_SUCH_PROPERTY;
  // The terminator counts: a length of 4 takes "123" but not "1234", and a value that does not fit
  // is refused, not cut.
  if (std::strlen(value) + 1 > length) return OBJMGR_BUFFER_TOO_SMALL;
  std::memcpy(buffer, value, std::strlen(value) + 1);
  return OBJMGR_OK;
}

// Checks RedundancyPolicy and accepts other properties of the class untested. A policy may be a
// number below the limit or one of the listed names in any letter case.
ObjMgrStatus MeSensorRedundancyPropertyValidate(ProviderObject*, const char* className, const char* property,
                                                const char* value, const void*) {
  if (!className || !property || !value) {
    QEL_TRACE_ASSERT();
    return OBJMGR_FAILED;
  }
  if (std::strcmp(className, "OEM_VORN_SensorRedundancy") != 0) {
    QEL_TRACE_ASSERT();
    return OBJMGR_BAD_PARAMETER;
  }
  if (std::strcmp(property, "RedundancyPolicy") != 0) return OBJMGR_OK;
  // A text that looks like a number is settled here and never reaches the name list. The value 256
  // is refused, although its low 8 bits would be 0.
  if (StrIsDecimal(value) || StrIsHex(value)) {
    // The whole number is compared, not its low 8 bits.
    if (StrIsUint32(value) && StrToUint32(value) < kRedundancyPolicyLimit) return OBJMGR_OK;
    QEL_TRACE_ASSERT();
    return OBJMGR_BAD_PARAMETER;
  }
  for (const char* name : {"0", "NonRedundant", "1+1Redundant", "2+1Redundant", "2+2Redundant"})
    if (StrEqualNoCase(value, name)) return OBJMGR_OK;
  QEL_TRACE_ASSERT();
  return OBJMGR_BAD_PARAMETER;
}

// Starts from an empty set, so slots not named here stay null and callers have to test them before
// use.
constexpr ProviderOps kPowerOps = [] {
  ProviderOps ops{};
  ops.GetProperty = MeGetProperty;
  ops.SetProperty = MeSetProperty;
  ops.InvokeMethod = MeInvokeMethod;
  return ops;
}();
// No base operation is taken over, because those would read the supply table with the wrong row
// type. Writing and invoking have no slot filled.
constexpr ProviderOps kPowerSupplyOps = [] {
  ProviderOps ops{};
  ops.GetInstance = MePowerSupplyGetInstance;
  ops.GetProperty = MePowerSupplyGetProperty;
  return ops;
}();
// Both read operations are replaced because the class is registered without a property table. The
// inherited ones that need a table, such as MeSetProperty, answer OBJMGR_FAILED when it is null.
constexpr ProviderOps kSensorOps = [] {
  ProviderOps ops = kMeBaseOps;
  ops.GetInstance = MeSensorGetInstance;
  ops.GetProperty = MeSensorGetProperty;
  return ops;
}();
// Keeps table-driven reading and writing from the base, adds the policy check and withdraws the
// method slot.
constexpr ProviderOps kSensorRedundancyOps = [] {
  ProviderOps ops = kMeBaseOps;
  ops.PropertyValidate = MeSensorRedundancyPropertyValidate;
  ops.InvokeMethod = nullptr;
  return ops;
}();

}  // namespace

// Generates the register and unregister pair for one class. Using the same className argument in
// both keeps the two calls on the same registration.
#define QEL_PROVIDER_FILE(Name, className, table, ops)                                        \
  ObjMgrStatus Name##ProviderRegister() { return ProviderFileRegister(className, table, ops); } \
  ObjMgrStatus Name##ProviderUnregister() { return ProviderFileUnregister(className); }

// Table and operations must be chosen together: the operations cast the provider's table to the
// row type they expect, and nothing checks the match at run time.
QEL_PROVIDER_FILE(OemPower, "OEM_VORN_POWER", oemPowerPropertyTable, kPowerOps)
QEL_PROVIDER_FILE(OemPowerSupply, "OEM_VORN_PowerSupply", oemPowerSupplyPropTable, kPowerSupplyOps)
QEL_PROVIDER_FILE(OemSensor, "OEM_VORN_Sensor", nullptr, kSensorOps)
QEL_PROVIDER_FILE(OemSensorRedundancy, "OEM_VORN_SensorRedundancy", oemSensorRedundancyPropertyTable,
                  kSensorRedundancyOps)
