// Providers of the alert classes: the indexed-table pattern for e-mail
// alerts and both kinds of trap destination, the event-filter provider with
// its display-index mapping, and the generic operations for SMTP, SNMP and
// remote syslog.
#include "objmodel/providers/alert_provider.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/objpath.h"
#include "base/strutil.h"
#include "base/trace.h"
#include "objmodel/class_pattern.h"
#include "objmodel/classes/alert_classes.h"
#include "objmodel/objmgr.h"
#include "objmodel/providers/indexed_provider.h"
#include "objmodel/providers/provider_base.h"
#include "property/email.h"
#include "property/pef.h"
#include "property/services.h"

// Builds an operation table for each alert class and registers it under the class name. Event
// filters are addressed by a gapless display index: the first path lookup scans the IPMI filters,
// records the displayable ones in a shared table, and later calls translate through that table
// before they reach a filter. EnableAlerts and FilterAction are two views of one action word per
// filter, so a write to either reads the word, changes its own bits and writes it back. E-mail
// alerts and trap destinations start from the indexed-table operations with a spec each and
// replace single entries.
uint32_t bPefMappingTableInitialized = 0;
// Slot d - 1 holds the IPMI index of display index d, and 0 means unused. If filters 1 and 3 are
// displayable and 2 is not, the first slots hold 1 and 3.
uint32_t pefMappingTable[64] = {};
// Highest display index in use. It is 0 until the scan finds a displayable filter, and while it is
// 0 no path index passes the range check.
uint32_t pefMaxIndex = 0;
// IPMI index behind the last display index. Skipped filters make it larger than pefMaxIndex.
uint32_t pefMaxIpmiIndex = 0;

namespace {

// Shares the action word with the power bits below, so a setter for one group has to carry the
// other group's bits over.
constexpr uint32_t kAlertBit = 0x01;
// The action bits FilterAction owns: power down, reset, power cycle.
constexpr uint32_t kPowerDown = 0x02, kReset = 0x04, kPowerCycle = 0x08;
constexpr uint32_t kOwnedActionBits = kPowerDown | kReset | kPowerCycle;
// The scan stops once display index 63 is assigned, so the last of the 64 table slots stays 0.
constexpr uint32_t kDisplayMax = 63;
constexpr uint16_t kActionText = 64;

// Has to stay constexpr, because AlertOps passes the spec as a template argument.
constexpr IndexedProviderSpec kAlertSpec = {.key = "AlertID", .minIndex = 1, .maxIndex = 4,
                                            .table = meAlertPropertyTable};
// Used both as a template argument and by MePetSetProperty, so the replaced setter keeps the same
// key and index range as the other operations.
constexpr IndexedProviderSpec kPetSpec = {.key = "EventIndex", .minIndex = 1, .maxIndex = 4,
                                          .table = mePetPropertyTable};
constexpr IndexedProviderSpec kPetIpv6Spec = {.key = "IPv6EventIndex", .minIndex = 1, .maxIndex = 4,
                                              .table = mePetIpv6PropertyTable};

// Reads authContext without a check; callers must have refused a null provider or context first.
bool Allowed(const ProviderObject* provider, uint32_t bit) { return (provider->authContext->privileges & bit) != 0; }

// The table ends at a row with a null name. The match is exact and case-sensitive, and callers
// must handle a null result.
const IndexedPropertyTableEntry* FindPefRow(const char* name) {
  for (const IndexedPropertyTableEntry* row = mePefPropertyTable; row->name != nullptr; ++row)
    if (std::strcmp(row->name, name) == 0) return row;
  return nullptr;
}

// Decimal digits, or hexadecimal ones after "0x".
bool WholeNumber(const char* text) {
  const bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const char* p = hex ? text + 2 : text;
  // Refuses an empty text and also a bare "0x", which has no digits after its prefix.
  if (*p == '\0') return false;
  // The cast is needed because the ctype functions are undefined for negative char values.
  for (; *p != '\0'; ++p)
    if (!(hex ? std::isxdigit(static_cast<unsigned char>(*p)) : std::isdigit(static_cast<unsigned char>(*p))))
      return false;
  return true;
}

// The display index of an object path: one key named FilterIndex, 1 to pefMaxIndex.
ObjMgrStatus MePefGetIndex(const char* path, uint32_t* display) {
  if (path == nullptr || display == nullptr) {
    QEL_TRACE_ASSERT();
    return OBJMGR_BAD_PARAMETER;
  }
  ParsedObjectPath record{};
  const uint32_t status = ObjPathParse(&record, sizeof record, path);
  if (status != 0) {
    QEL_TRACE_DEBUG("Unable to initialize Object Path: status = %d\n", int(status));
    return status;
  }
  if (record.keyCount != 1) {
    QEL_TRACE_DEBUG("Invalid number of keys specified in Object Path: %s\n", path);
    return OBJMGR_BAD_PARAMETER;
  }
  // Must run before the range check below, since pefMaxIndex is still 0 until the scan has filled
  // it.
  PefInitMappingTable();
  if (std::strcmp(record.keys[0].name, "FilterIndex") != 0) {
    QEL_TRACE_DEBUG("Invalid Object Path: %s\n", path);
    return OBJMGR_BAD_PARAMETER;
  }
  const char* value = record.keys[0].value;
  const uint32_t number = StrToUint32(value);
  // The text check refuses a value such as "2x" whatever number the conversion yields. With
  // pefMaxIndex at 5, "5" passes while "0" and "6" are refused, with a different status from the
  // one for a malformed path.
  if (!WholeNumber(value) || number < 1 || number > pefMaxIndex) {
    QEL_TRACE_DEBUG("Invalid PEF Index specified in Object Path: %s\n", path);
    return OBJMGR_NO_SUCH_PROPERTY;
  }
  *display = number;
  return OBJMGR_OK;
}

// The action word arrives as text. On a failed read the function returns false and leaves the
// output untouched.
bool ReadAction(uint8_t ipmiIndex, uint32_t* action) {
  char text[kActionText] = {};
  if (PefGetFilterAction(ipmiIndex, text, sizeof text) != 0) return false;
  *action = StrToUint32(text);
  return true;
}

// Sends the word in decimal, so 0x05 goes out as "5".
bool WriteAction(uint8_t ipmiIndex, uint32_t action) {
  const std::string text = std::to_string(action);
  return PefSetFilterAction(ipmiIndex, text.c_str()) == 0;
}

ObjMgrStatus PefSetEnableAlerts(uint8_t ipmiIndex, const char* value) {
  uint32_t action = 0;
  if (!ReadAction(ipmiIndex, &action)) {
    QEL_TRACE_ASSERT();
    return OBJMGR_FAILED;
  }
  QEL_TRACE_DEBUG("Current PEF action = 0x%08x\n", action);
  // Only the exact text "1" enables; any other value counts as disable.
  const bool enable = std::strcmp(value, "1") == 0;
  // Saves the write when the alert bit already has the wanted state.
  if (enable == ((action & kAlertBit) != 0)) {
    QEL_TRACE_DEBUG("Alerts are already %s for specified filter\n", enable ? "enabled" : "disabled");
    return OBJMGR_OK;
  }
  // Touches the alert bit alone: enabling turns 0x04 into 0x05, and disabling turns 0x05 back into
  // 0x04.
  action = enable ? (action | kAlertBit) : (action & ~kAlertBit);
  QEL_TRACE_DEBUG("New PEF action = 0x%08x\n", action);
  if (!WriteAction(ipmiIndex, action)) {
    QEL_TRACE_ASSERT();
    return OBJMGR_FAILED;
  }
  return OBJMGR_OK;
}

// Replaces the power action and keeps every bit it does not own (the alert
// bit, diagnostic interrupt, OEM action).
ObjMgrStatus PefSetAction(uint8_t ipmiIndex, const char* value) {
  uint32_t action = 0;
  if (!ReadAction(ipmiIndex, &action)) return OBJMGR_FAILED;
  // Clearing all three bits first leaves at most one power action set. With 0x03 stored and value
  // "2", the mask leaves 0x01 and the reset bit makes it 0x05.
  action &= ~kOwnedActionBits;
  // A value other than "1", "2" or "3" sets none of the bits, which means no power action.
  if (std::strcmp(value, "1") == 0) action |= kPowerDown;
  else if (std::strcmp(value, "2") == 0) action |= kReset;
  else if (std::strcmp(value, "3") == 0) action |= kPowerCycle;
  QEL_TRACE_DEBUG("IPMI PEF Action value: 0x%08x\n", action);
  return WriteAction(ipmiIndex, action) ? OBJMGR_OK : OBJMGR_FAILED;
}

// Collects the instance by calling MePefGetProperty for each readable row, so the path is resolved
// again every time. The first failure ends the call, and properties added before it stay in the
// instance.
ObjMgrStatus MePefGetInstance(ProviderObject* provider, const char* path, const char* filter,
                              InstanceBuffer* instance) {
  const ObjMgrOpsTable* ops = ObjMgrGetOpsTable();
  if (provider == nullptr || provider->authContext == nullptr || path == nullptr || instance == nullptr ||
      ops == nullptr || ops->InstanceAddProperty == nullptr) {
    QEL_TRACE_ASSERT();
    return OBJMGR_BAD_PARAMETER;
  }
  if (!Allowed(provider, kPrivRead)) return OBJMGR_ACCESS_DENIED;
  uint32_t display = 0;
  ObjMgrStatus status = MePefGetIndex(path, &display);
  if (status != OBJMGR_OK) {
    QEL_TRACE_DEBUG("Invalid Object Path: %s\n", path);
    return status;
  }
  // The key is added ahead of the loop, so it is present even when the filter matches no row.
  if ((status = ops->InstanceAddProperty(instance, "FilterIndex", std::to_string(display).c_str())) != OBJMGR_OK)
    return status;
  char value[256];
  for (const IndexedPropertyTableEntry* row = mePefPropertyTable; row->name != nullptr; ++row) {
    if (row->getter == nullptr) continue;
    // The filter is a case-sensitive substring of the row name, not a full name: "Action" would
    // keep a row called FilterAction.
    if (filter != nullptr && std::strstr(row->name, filter) == nullptr) continue;
    // MePefGetProperty reports success even when a getter writes nothing, so without this the
    // previous row's text would be given out under this row's name.
    std::memset(value, 0, sizeof value);
    if ((status = MePefGetProperty(provider, path, row->name, sizeof value, value)) != OBJMGR_OK) return status;
    if ((status = ops->InstanceAddProperty(instance, row->name, value)) != OBJMGR_OK) return status;
  }
  return OBJMGR_OK;
}

ObjMgrStatus MePefModifyInstance(ProviderObject* provider, const char* path, const char* list) {
  if (provider == nullptr || provider->authContext == nullptr || path == nullptr) {
    QEL_TRACE_ASSERT();
    return OBJMGR_BAD_PARAMETER;
  }
  // The real limit, pefMaxIndex, is known only after the scan, so a compile-time spec cannot carry
  // it and holds a fixed 255.
  static constexpr IndexedProviderSpec kPefListSpec = {
      .key = "FilterIndex", .maxIndex = 255, .table = mePefPropertyTable, .modifyStart = OBJMGR_BAD_PARAMETER};
  return IndexedModifyInstance(kPefListSpec, provider, path, list);
}

// The trap destination's address as four numbers ("010.001.002.003" is
// stored as 10.1.2.3).
ObjMgrStatus MePetSetProperty(ProviderObject* provider, const char* path, const char* property, const char* value) {
  // A null property or value skips this branch and goes on to the shared setter, so strcmp never
  // sees a null pointer.
  if (property != nullptr && value != nullptr && std::strcmp(property, "DestinationAddress") == 0) {
    uint8_t bytes[4] = {};
    // A result of 0 means the text did not parse, and nothing is stored.
    if (StrToIPv4Bytes(value, bytes, 4) == 0) return OBJMGR_BAD_PARAMETER;
    char text[16];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]);
    return IndexedSetProperty(kPetSpec, provider, path, property, text);
  }
  return IndexedSetProperty(kPetSpec, provider, path, property, value);
}

ObjMgrStatus MePetIpv6SetProperty(ProviderObject* provider, const char* path, const char* property,
                                  const char* value) {
  // These checks must come before the trace line, which prints the value as a string.
  if (provider == nullptr || provider->authContext == nullptr || path == nullptr || property == nullptr ||
      value == nullptr) {
    QEL_TRACE_ASSERT();
    return OBJMGR_BAD_PARAMETER;
  }
  QEL_TRACE_DEBUG("Value: %s\n", value);
  return IndexedSetProperty(kPetIpv6Spec, provider, path, property, value);
}

constexpr ProviderOps AlertOps() {
  ProviderOps ops = IndexedProviderOps<kAlertSpec>();
  ops.PropertyValidate = MeAlertPropertyValidate;
  ops.InvokeMethod = MeInvokeMethod;
  return ops;
}

// Starts from an empty table, so validation, create, delete, both enumerations and method calls
// stay NULL, meaning not supported.
constexpr ProviderOps PefOps() {
  ProviderOps ops{};
  ops.GetInstance = MePefGetInstance;
  ops.ModifyInstance = MePefModifyInstance;
  ops.GetProperty = MePefGetProperty;
  ops.SetProperty = MePefSetProperty;
  return ops;
}

constexpr ProviderOps PetOps() {
  ProviderOps ops = IndexedProviderOps<kPetSpec>();
  ops.PropertyValidate = MePetPropertyValidate;
  ops.SetProperty = MePetSetProperty;
  return ops;
}

constexpr ProviderOps PetIpv6Ops() {
  ProviderOps ops = IndexedProviderOps<kPetIpv6Spec>();
  ops.SetProperty = MePetIpv6SetProperty;
  return ops;
}

// Takes the base operations and removes create, delete and both enumerations. With instances
// false, get and modify of whole instances go as well, which leaves access by single property.
constexpr ProviderOps GenericOps(bool instances) {
  ProviderOps ops = kMeBaseOps;
  ops.CreateInstance = ops.DeleteInstance = nullptr;
  ops.EnumerateInstances = nullptr;
  ops.EnumerateInstanceNames = nullptr;
  if (!instances) ops.GetInstance = nullptr, ops.ModifyInstance = nullptr;
  return ops;
}

constexpr ProviderOps SnmpOps() {
  ProviderOps ops = GenericOps(true);
  ops.InvokeMethod = MeSnmpInvokeMethod;
  return ops;
}

}  // namespace

// Fills the table once; callers may invoke it before every lookup, because the flag turns later
// calls into an early return.
ObjMgrStatus PefInitMappingTable() {
  if (bPefMappingTableInitialized != 0) {
    QEL_TRACE_DEBUG("PEF index mapping table already initialized, exiting\n");
    return OBJMGR_OK;
  }
  QEL_TRACE_DEBUG("Initializing PEF index mapping table...\n");
  std::memset(pefMappingTable, 0, sizeof(uint32_t) * kPefFilterMax);
  uint32_t display = 1;
  // The IPMI index advances on each pass, the display index only for a displayable filter. If
  // filter 1 is hidden, 2 and 3 are displayable and 4 fails to read, the slots hold 2 and 3,
  // pefMaxIndex is 2 and pefMaxIpmiIndex is 3.
  for (uint32_t ipmi = 1;; ++ipmi) {
    char buffer[64] = {};
    QEL_TRACE_DEBUG("Calling PefGetFilterDisplayable( %u, 0x%08x, 64)\n", ipmi, 0u);
    // A non-zero status ends the scan and is not passed on as an error. The cap at 255 keeps the
    // cast to eight bits from wrapping round to 0.
    const int status = PefGetFilterDisplayable(uint8_t(ipmi > 255 ? 255 : ipmi), buffer, sizeof buffer);
    if (status != 0) {
      QEL_TRACE_DEBUG("status = %u\n", unsigned(status));
      QEL_TRACE_DEBUG("breaking out\n");
      break;
    }
    if (StrToBoolean(buffer) != 0) {
      QEL_TRACE_DEBUG("Adding IPMI mapping [%u]->[%u]\n", display, ipmi);
      pefMappingTable[display - 1] = ipmi;
      pefMaxIpmiIndex = ipmi;
      pefMaxIndex = display;
      ++display;
    } else {
      QEL_TRACE_DEBUG("IPMI filter index %u is not displayable, skipping...\n", ipmi);
    }
    if (display > kDisplayMax) {
      QEL_TRACE_DEBUG("Reached max filters, exiting...\n");
      break;
    }
  }
  QEL_TRACE_DEBUG("IPMI PEF index mapping table initialized\n");
  bPefMappingTableInitialized = 1;
  return OBJMGR_OK;
}

// Runs the scan itself, so it needs no earlier call. 0 can mark an unmapped index because the scan
// numbers IPMI filters from 1.
uint8_t PefMapIndex(uint32_t display) {
  PefInitMappingTable();
  if (display >= 1 && display <= pefMaxIndex) return uint8_t(pefMappingTable[display - 1]);
  return 0;
}

namespace {

// The display index of an object path and the IPMI filter behind it.
ObjMgrStatus PefResolve(const char* path, uint32_t* display, uint8_t* ipmi) {
  // The index returned here has already been checked against pefMaxIndex, so the mapping below
  // finds a filled slot.
  const ObjMgrStatus status = MePefGetIndex(path, display);
  if (status != OBJMGR_OK) {
    QEL_TRACE_DEBUG("ERROR: Invalid object path: %s\n", path);
    return status;
  }
  *ipmi = PefMapIndex(*display);
  return OBJMGR_OK;
}

}  // namespace

ObjMgrStatus MePefGetProperty(ProviderObject* provider, const char* path, const char* property, uint16_t length,
                              char* buffer) {
  if (provider == nullptr || provider->authContext == nullptr || path == nullptr || property == nullptr ||
      buffer == nullptr || length == 0) {
    QEL_TRACE_ASSERT();
    return OBJMGR_BAD_PARAMETER;
  }
  if (!Allowed(provider, kPrivRead)) return OBJMGR_ACCESS_DENIED;
  uint32_t display = 0;
  uint8_t ipmi = 0;
  if (const ObjMgrStatus status = PefResolve(path, &display, &ipmi); status != OBJMGR_OK) return status;
  QEL_TRACE_DEBUG("max PEF index = %u\n", pefMaxIndex);
  // Answered from the path alone, without reading the filter.
  if (std::strcmp(property, "FilterIndex") == 0) {
    std::snprintf(buffer, length, "%d", int(display));
    return OBJMGR_OK;
  }
  const bool alerts = std::strcmp(property, "EnableAlerts") == 0;
  if (alerts || std::strcmp(property, "FilterAction") == 0) {
    uint32_t action = 0;
    if (!ReadAction(ipmi, &action)) return OBJMGR_FAILED;
    const char* text = "0";
    if (alerts) {
      text = (action & kAlertBit) != 0 ? "1" : "0";
      QEL_TRACE_DEBUG("ALERTS are %s\n", (action & kAlertBit) != 0 ? "enabled" : "disabled");
    } else {
      QEL_TRACE_DEBUG("PEF action from IPMI = 0x%08x\n", action);
      // The first set bit wins, in the order power down, reset, power cycle: a word of 0x0c has
      // both reset and power cycle and reads as "2".
      text = (action & kPowerDown) != 0 ? "1" : (action & kReset) != 0 ? "2" : (action & kPowerCycle) != 0 ? "3" : "0";
      static constexpr const char* kWords[] = {"NONE", "POWERDOWN", "RESET", "POWERCYCLE"};
      // The text is one digit from "0" to "3" here, so it also serves as the index into the four
      // words.
      QEL_TRACE_DEBUG("PEF action = %s\n", kWords[text[0] - '0']);
    }
    std::snprintf(buffer, length, "%s", text);
    return OBJMGR_OK;
  }
  // The result is 0 whatever the row's getter returns.
  const IndexedPropertyTableEntry* row = FindPefRow(property);
  // An unknown name or a row without a getter also ends in OBJMGR_OK, with the buffer as the
  // caller passed it.
  if (row != nullptr && row->getter != nullptr) row->getter(ipmi, buffer, length);
  return OBJMGR_OK;
}

ObjMgrStatus MePefSetProperty(ProviderObject* provider, const char* path, const char* property, const char* value) {
  if (provider == nullptr || provider->authContext == nullptr || path == nullptr || property == nullptr ||
      value == nullptr) {
    QEL_TRACE_ASSERT();
    return OBJMGR_BAD_PARAMETER;
  }
  // Write privilege is enough for all properties: the action setters read the current word
  // directly, not through MePefGetProperty with its read check.
  if (!Allowed(provider, kPrivWrite)) return OBJMGR_ACCESS_DENIED;
  uint32_t display = 0;
  uint8_t ipmi = 0;
  if (const ObjMgrStatus status = PefResolve(path, &display, &ipmi); status != OBJMGR_OK) return status;
  QEL_TRACE_DEBUG("ipmiIndex = %u\n", unsigned(ipmi));
  QEL_TRACE_DEBUG("max PEF index = %u\n", pefMaxIndex);
  // The display index is the key that selects the filter, so it cannot be written.
  if (std::strcmp(property, "FilterIndex") == 0) return OBJMGR_NOT_SUPPORTED;
  // This property and FilterAction are handled ahead of the table lookup, so a setter in their
  // table rows would not be reached from here.
  if (std::strcmp(property, "EnableAlerts") == 0) return PefSetEnableAlerts(ipmi, value);
  if (std::strcmp(property, "FilterAction") == 0) return PefSetAction(ipmi, value);
  const IndexedPropertyTableEntry* row = FindPefRow(property);
  if (row == nullptr || row->setter == nullptr) return OBJMGR_FAILED;
  return row->setter(ipmi, value) == 0 ? OBJMGR_OK : OBJMGR_FAILED;
}

// Checks only EmailAddress; other properties of the class pass. An empty address is accepted too,
// so the field can be cleared.
ObjMgrStatus MeAlertPropertyValidate(ProviderObject*, const char* className, const char* property, const char* value,
                                     const void*) {
  ObjMgrStatus result = OBJMGR_OK;
  if (className == nullptr || property == nullptr || value == nullptr) {
    QEL_TRACE_ASSERT();
    result = OBJMGR_FAILED;
  } else if (std::strcmp(className, "OEM_VORN_Alert") != 0) {
    QEL_TRACE_DEBUG("Entering the validation\n");
    QEL_TRACE_ASSERT();
    result = OBJMGR_BAD_PARAMETER;
  } else if (std::strcmp(property, "EmailAddress") == 0 && value[0] != '\0' &&
             (std::strchr(value, '@') == nullptr || StrIsEmailAddress(value) == 0)) {
    QEL_TRACE_ASSERT();
    QEL_TRACE_DEBUG("Email ID = %s\n", value);
    result = OBJMGR_BAD_PARAMETER;
  }
  QEL_TRACE_DEBUG("Function Return Value = %d\n", int(result));
  return result;
}

ObjMgrStatus MePetPropertyValidate(ProviderObject*, const char* className, const char* property, const char* value,
                                   const void*) {
  if (className == nullptr || property == nullptr || value == nullptr) {
    QEL_TRACE_ASSERT();
    return OBJMGR_BAD_PARAMETER;
  }
  if (std::strcmp(className, "OEM_VORN_PET") != 0) return OBJMGR_BAD_PARAMETER;
  // Only the address has a format to check; other properties of this class are accepted as they
  // are.
  if (std::strcmp(property, "DestinationAddress") != 0) return OBJMGR_OK;
  return StrIsIPv4(value) != 0 || StrIsHostName(value) != 0 ? OBJMGR_OK : OBJMGR_BAD_PARAMETER;
}

ObjMgrStatus MeSnmpInvokeMethod(ProviderObject*, const char*, const char* method, char*, uint32_t, char*,
                                uint32_t* methodStatus) {
  // Set to 0 even for a method that is then refused, so callers must look at the returned status
  // to tell the cases apart.
  if (methodStatus != nullptr) *methodStatus = 0;
  if (method == nullptr) return OBJMGR_NOT_SUPPORTED;
  for (const char* name : {"Start", "Stop", "Reset"})
    if (std::strcmp(method, name) == 0) return OBJMGR_OK;
  return OBJMGR_NOT_SUPPORTED;
}

// No property table is passed for the e-mail, event-filter and trap classes, because their
// operations reach their tables through a spec or by name.
ObjMgrStatus OemAlertProviderRegister() { return ProviderFileRegister("OEM_VORN_Alert", nullptr, AlertOps()); }
ObjMgrStatus OemAlertProviderUnregister() { return ProviderFileUnregister("OEM_VORN_Alert"); }
ObjMgrStatus OemPefProviderRegister() { return ProviderFileRegister("OEM_VORN_PEF", nullptr, PefOps()); }
ObjMgrStatus OemPefProviderUnregister() { return ProviderFileUnregister("OEM_VORN_PEF"); }
ObjMgrStatus OemPetProviderRegister() { return ProviderFileRegister("OEM_VORN_PET", nullptr, PetOps()); }
ObjMgrStatus OemPetProviderUnregister() { return ProviderFileUnregister("OEM_VORN_PET"); }
ObjMgrStatus OemPetIpv6ProviderRegister() {
  return ProviderFileRegister("OEM_VORN_PETIpv6", nullptr, PetIpv6Ops());
}
ObjMgrStatus OemPetIpv6ProviderUnregister() { return ProviderFileUnregister("OEM_VORN_PETIpv6"); }
ObjMgrStatus OemSmtpProviderRegister() {
  // The generic operations carry no table of their own in this code, so SMTP, SNMP and remote
  // syslog hand theirs over at registration.
  return ProviderFileRegister("OEM_VORN_SMTP", oemSmtpPropertyTable, GenericOps(true));
}
ObjMgrStatus OemSmtpProviderUnregister() { return ProviderFileUnregister("OEM_VORN_SMTP"); }
ObjMgrStatus OemSnmpProviderRegister() { return ProviderFileRegister("OEM_VORN_SNMP", oemSnmpPropertyTable, SnmpOps()); }
ObjMgrStatus OemSnmpProviderUnregister() { return ProviderFileUnregister("OEM_VORN_SNMP"); }
ObjMgrStatus OemRemoteSyslogProviderRegister() {
  return ProviderFileRegister("OEM_VORN_RemoteSyslog", oemRemoteSyslogPropertyTable, GenericOps(false));
}
ObjMgrStatus OemRemoteSyslogProviderUnregister() { return ProviderFileUnregister("OEM_VORN_RemoteSyslog"); }
