// Provider files of the controller, host and console/access-service classes:
// each registers a ProviderObject with its property table and operations.
#include "objmodel/class_pattern.h"
#include "objmodel/classes/class_tables.h"
#include "objmodel/providers/provider_base.h"
#include "objmodel/providers/qel_provider.h"
#include "property/consred.h"
#include "property/bmc.h"
#include "property/system.h"
#include "property/qel.h"
#include "property/serial.h"
#include "property/remotecli.h"
#include "property/services.h"
#include "property/sol.h"

namespace {

using Validate = decltype(ProviderOps::PropertyValidate);
using Invoke = decltype(ProviderOps::InvokeMethod);

// Instance and property operations of the base provider, the rest empty.
constexpr ProviderOps Ops(bool modify, bool enumerate, Invoke invoke, Validate validate = nullptr) {
  // Value-initialized, so operations not assigned below, such as create and delete, stay empty.
  ProviderOps ops{};
  ops.PropertyValidate = validate;
  ops.GetInstance = MeGetInstance;
  // Without the modify flag only whole-instance changes are left out; SetProperty is still set
  // further down.
  ops.ModifyInstance = modify ? MeModifyInstance : nullptr;
  // Instances and instance names are switched by one flag, so a class offers both enumerations or
  // neither.
  ops.EnumerateInstances = enumerate ? MeEnumerateInstances : nullptr;
  ops.EnumerateInstanceNames = enumerate ? MeEnumerateInstanceNames : nullptr;
  ops.GetProperty = MeGetProperty;
  ops.SetProperty = MeSetProperty;
  ops.InvokeMethod = invoke;
  return ops;
}

// Built at compile time from the common set, with neither instance changes nor enumeration.
// Property reads go through MeQelGetProperty, while writes keep the base MeSetProperty.
constexpr ProviderOps kQelOps = [] {
  ProviderOps ops = Ops(false, false, MeQelInvokeMethod);
  ops.GetProperty = MeQelGetProperty;
  return ops;
}();
// Takes the full base set and replaces the method entry alone.
constexpr ProviderOps kSystemOps = [] {
  ProviderOps ops = kMeBaseOps;
  ops.InvokeMethod = MeSystemInvokeMethod;
  return ops;
}();
// Can be modified and enumerated, but has no methods and no validator.
constexpr ProviderOps kBmcOps = Ops(true, true, nullptr);
constexpr ProviderOps kLocalConfigOps = Ops(true, false, MeInvokeMethod);
// Keeps the base set except for methods, which are taken out by clearing the entry.
constexpr ProviderOps kServerInfoOps = [] {
  ProviderOps ops = kMeBaseOps;
  ops.InvokeMethod = nullptr;
  return ops;
}();
constexpr ProviderOps kWatchdogOps = Ops(true, true, MeInvokeMethod);

// The single-instance service providers.
constexpr ProviderOps ServiceOps(Validate validate, Invoke invoke) { return Ops(true, false, invoke, validate); }

}  // namespace

// Defines the register and unregister functions of one class, so both use the same class name:
// OemQel yields OemQelProviderRegister and OemQelProviderUnregister. The functions have external
// linkage, and uses need no semicolon because each expands to complete definitions.
#define QEL_PROVIDER_FILE(Name, className, table, ops)                                        \
  ObjMgrStatus Name##ProviderRegister() { return ProviderFileRegister(className, table, ops); } \
  ObjMgrStatus Name##ProviderUnregister() { return ProviderFileUnregister(className); }

// Rows from OemSerial on build their operations in place with ServiceOps, so those classes can be
// modified but not enumerated. IPMISerial, SOL and SMCLP pass a null validator, and SOL, like QEL,
// sends its methods to MeQelInvokeMethod. A new class needs its own row with a unique function
// prefix.
QEL_PROVIDER_FILE(OemQel, "OEM_VORN_QEL", oemQelPropertyTable, kQelOps)
QEL_PROVIDER_FILE(OemSystem, "OEM_VORN_System", oemSystemPropertyTable, kSystemOps)
QEL_PROVIDER_FILE(OemBmc, "OEM_VORN_BMC", oemBmcPropertyTable, kBmcOps)
QEL_PROVIDER_FILE(OemLocalConfig, "OEM_VORN_LocalConfig", oemLocalConfigPropertyTable, kLocalConfigOps)
QEL_PROVIDER_FILE(OemServerInfo, "OEM_VORN_ServerInfo", oemServerInfoPropertyTable, kServerInfoOps)
QEL_PROVIDER_FILE(OemWatchdog, "OEM_VORN_Watchdog", oemWatchdogPropertyTable, kWatchdogOps)
QEL_PROVIDER_FILE(OemSerial, "OEM_VORN_Serial", oemSerialPropertyTable,
                  ServiceOps(MeSerialPropertyValidate, MeInvokeMethod))
QEL_PROVIDER_FILE(OemIpmiSerial, "OEM_VORN_IPMISerial", oemIpmiSerialPropertyTable, ServiceOps(nullptr, MeInvokeMethod))
QEL_PROVIDER_FILE(OemSol, "OEM_VORN_SOL", oemSolPropertyTable, ServiceOps(nullptr, MeQelInvokeMethod))
QEL_PROVIDER_FILE(OemConsred, "OEM_VORN_ConsoleRedirection", meConsredPropertyTable,
                  ServiceOps(MeCommonPropertyValidate, MeInvokeMethod))
QEL_PROVIDER_FILE(OemTelnet, "OEM_VORN_Telnet", oemTelnetPropertyTable,
                  ServiceOps(MeCommonPropertyValidate, MeInvokeMethod))
QEL_PROVIDER_FILE(OemSsh, "OEM_VORN_SSH", oemSshPropertyTable, ServiceOps(MeCommonPropertyValidate, MeInvokeMethod))
QEL_PROVIDER_FILE(OemWebserver, "OEM_VORN_Webserver", oemWebServerPropertyTable,
                  ServiceOps(MeCommonPropertyValidate, MeInvokeMethod))
QEL_PROVIDER_FILE(OemKovadi, "OEM_VORN_Kovadi", oemKovadiPropertyTable,
                  ServiceOps(MeCommonPropertyValidate, MeInvokeMethod))
QEL_PROVIDER_FILE(OemSmclp, "OEM_VORN_SMCLP", oemSmclpPropertyTable, ServiceOps(nullptr, MeInvokeMethod))
