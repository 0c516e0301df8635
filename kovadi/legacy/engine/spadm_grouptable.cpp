// The built-in group table of the numbered-object controllers.
#include <cstring>
#include <iterator>

#include "legacy/engine/spadm_groups.h"

namespace {

// Constant data describing each configuration group and its numbered objects, built at compile
// time, plus a lookup by group name. Small constexpr helpers fill in the repeated fields of an
// object row, the rows form one array per group, and G ties an array to its group row in groupTbl.
// The static_asserts further down check row counts and object numbering during the build.
// FindBuiltinGroup hands out pointers into this static data, so callers neither free nor copy
// them. The constants here are type codes for the high four bits of typeFlags; the low four hold
// the flags.
constexpr uint8_t kIp = 0x10, kBool = 0x20, kU8 = 0x30, kInt = 0x40, kT3 = 0x50, kT15 = 0x60, kT19 = 0x70,
                  kT31 = 0x80, kT63 = 0x90, kT95 = 0xA0, kT254 = 0xB0;

// Sets no flags, so a capability row lacks kObjShown even when it has a name.
constexpr ObjectRow Cap(uint8_t id, const char* name = nullptr) { return {id, kObjCapability, kObjRo, 0, name}; }
constexpr ObjectRow Cmd(uint8_t id) { return {id, kObjCommand, kObjRw, 0, nullptr}; }
// The type code stays 0 here: typeFlags is just kObjShown, so typeCode() gives 0 even for an
// address.
constexpr ObjectRow Ro(uint8_t id, const char* name) { return {id, kObjValue, kObjRo, kObjShown, name}; }
// Packs type and flags into one byte: cfgNicIpAddress becomes 0x10 | 1 = 0x11, which flags() and
// typeCode() split again. An explicit flags argument replaces the default, so it must include
// kObjShown itself if the object is to stay shown.
constexpr ObjectRow Rw(uint8_t id, const char* name, uint8_t type, uint8_t flags = kObjShown) {
  // The | promotes to int, and braces reject narrowing back from a non-constant value, hence the
  // cast.
  return {id, kObjValue, kObjRw, uint8_t(type | flags), name};
}
constexpr ObjectRow Idx(uint8_t id, const char* name) { return {id, kObjIndex, kObjRo, kObjShown, name}; }

// Object 2 is spelled out because it is a capability with kObjShown set, which Cap cannot give.
constexpr ObjectRow kInfo[] = {
    Cap(1, "idQelCapabilities"), {2, kObjCapability, kObjRo, kObjShown, "idQelType"}, Ro(3, "idQelProductInfo"),
    Ro(4, "idQelDescriptionInfo"), Ro(5, "idQelVersionInfo"), Rw(6, "idQelName", kT15), Ro(7, "idPcmciaInfo"),
    Cap(8), Cap(9), Cap(10), Cap(11), Cap(12), Cap(13), Rw(14, "idQelMisc", kT63)};
// Unnamed rows still matter: they hold their places so that ids run without gaps.
constexpr ObjectRow kControl[] = {Cap(1), Cmd(2), Cmd(3), Cmd(4), Cmd(5), Cmd(6), Cmd(7), Cmd(8)};
constexpr ObjectRow kMonitor[] = {Cap(1, "cfgMonitorCapabilities"), Rw(2, "cfgMonitorExtPwrScrRule", kU8),
                                  Rw(3, "cfgMonitorBatteryRule", kU8)};
constexpr ObjectRow kLan[] = {Cap(1, "cfgNicCapabilities"), Rw(2, "cfgNicEnable", kBool),
                              Rw(3, "cfgNicIpAddress", kIp),   Rw(4, "cfgNicNetmask", kIp),
                              Rw(5, "cfgNicGateway", kIp),     Rw(6, "cfgNicUseDhcp", kBool)};
constexpr ObjectRow kCurLan[] = {Cap(1, "cfgNicCurrentCapabilities"), Ro(2, "cfgNicCurrentIpAddress"),
                                 Ro(3, "cfgNicCurrentNetmask"), Ro(4, "cfgNicCurremtGateway"),
                                 Ro(5, "cfgNicCurrentDhcpWasUsed")};
constexpr ObjectRow kDialup[] = {
    Cap(1, "cfgDialupCapabilities"), Rw(2, "cfgDialupDialInEnable", kBool), Rw(3, "cfgDialupDialOutEnable", kBool),
    Rw(4, "cfgDialupDialInDhcpEnable", kBool), Rw(5, "cfgDialupDialInBaseIpAddr", kIp),
    Rw(6, "cfgDialupDialInDfltIpAddr", kIp), Rw(7, "cfgDialupDiIdleTimeout", kInt),
    Rw(8, "cfgDialupDiMaxConnectTime", kInt), Rw(9, "cfgDialupDialType", kU8),
    Rw(10, "cfgDialupModemInitString", kT63), Rw(11, "cfgDialupModemBaudRate", kInt),
    Rw(12, "cfgDialupModemPort", kInt), Rw(13, "cfgDialupDialInAuthType", kU8),
    Rw(14, "cfgDialupDialOutModemConnectTimeout", kInt)};
constexpr ObjectRow kRhosts[] = {
    Cap(1, "cfgRhostsCapabilities"), Rw(2, "cfgRhostsSmtpEmailEnable", kBool),
    Rw(3, "cfgRhostsFloppyTftpEnable", kBool), Rw(4, "cfgRhostsFwUpdateTftpEnable", kBool),
    Rw(5, "cfgRhostsSmtpServerIpAddr", kIp), Rw(6, "cfgRhostsFloppyTftpIpAddr", kIp),
    Rw(7, "cfgRhostsFloppyTftpPath", kT254), Rw(8, "cfgRhostsFwUpdateIpAddr", kIp),
    Rw(9, "cfgRhostsFwUpdatePath", kT254)};
// Flags 13 on the password are shown, password and sensitive (1 + 4 + 8), giving a byte of 0xBD.
// Testing it against kObjHidden leaves 12, so the object counts as hidden although its shown bit
// is set.
constexpr ObjectRow kUsers[] = {
    Idx(1, "cfgUserAdminIndex"), Cap(2, "cfgUserAdminCapabilities"), Rw(3, "cfgUserAdminUserName", kT19),
    Rw(4, "cfgUserAdminPassword", kT254, 13), Rw(5, "cfgUserAdminPrivilege", kT31),
    Cap(6, "cfgUserAdminPrivilegeCapabilities"), Rw(7, "cfgUserAdminAlertFilterQelEventMask", kInt),
    Rw(8, "cfgUserAdminAlertFilterSysEventMask", kInt), Cap(9, "cfgUserAdminAlertFilterQelCapabilities"),
    Cap(10, "cfgUserAdminAlertFilterSysCapabilities"), Rw(11, "cfgUserAdminPageNumericEnable", kBool),
    Rw(12, "cfgUserAdminPageNumericNumber", kT95), Rw(13, "cfgUserAdminPageNumericMessage", kT31),
    Rw(14, "cfgUserAdminPageNumericHangupDelay", kInt), Rw(15, "cfgUserAdminPageAlphaEnable", kBool),
    Rw(16, "cfgUserAdminPageAlphaNumber", kT95), Rw(17, "cfgUserAdminPageAlphaProtocol", kT3),
    Rw(18, "cfgUserAdminPageAlphaBaudRate", kInt), Rw(19, "cfgUserAdminPageAlphaCustomMsg", kT31),
    Rw(20, "cfgUserAdminPageAlphaModemConnectTimeout", kInt), Rw(21, "cfgUserAdminPageAlphaPagerId", kT31),
    Rw(22, "cfgUserAdminPageAlphaPassword", kT31), Rw(23, "cfgUserAdminEmailEnable", kBool),
    Rw(24, "cfgUserAdminEmailAddress", kT63), Rw(25, "cfgUserAdminEmailCustomMsg", kT31),
    Rw(26, "cfgUserAdminPageModemInitString", kT31), Rw(27, "cfgUserAdminPageModemPort", kInt), Cmd(28), Cmd(29),
    Cmd(30), Rw(31, "cfgUserAdminType", kU8)};
constexpr ObjectRow kTraps[] = {Idx(1, "cfgTrapsIndex"), Cap(2, "cfgTrapsCapabilities"),
                                Rw(3, "cfgTrapsDestIpAddr", kIp), Rw(4, "cfgTrapsEnable", kBool),
                                Rw(5, "cfgTrapsSnmpCommunity", kT31), Rw(6, "cfgTrapsFilterQelEventMask", kInt),
                                Rw(7, "cfgTrapsFilterSysEventMask", kInt), Cap(8, "cfgTrapsFilterQelCapabilities"),
                                Cap(9, "cfgTrapsFilterSysCapabilities"), Cmd(10)};
// Flags 3 on the password mean shown plus secret, so its byte is 0x83.
constexpr ObjectRow kDemand[] = {Idx(1, "cfgDemainDialIndex"), Cap(2, "cfgDemandDialCapabilities"),
                                 Rw(3, "cfgDemandDialIpAddr", kIp), Rw(4, "cfgDemandDialPhoneNumber", kT95),
                                 Rw(5, "cfgDemandDialPppUserName", kT31), Rw(6, "cfgDemandDialPppPassword", kT31, 3),
                                 Rw(7, "cfgAuthType", kU8)};
constexpr ObjectRow kDialin[] = {Idx(1, "cfgDialinUsrIndex"), Cap(2, "cfgDialinUsrCapabilities"),
                                 Rw(3, "cfgDialinUsrPppUserName", kT15), Rw(4, "cfgDialinUsrPppUserPassword", kT15, 3),
                                 Rw(5, "cfgDialinUsrCallbackType", kU8), Rw(6, "cfgDialinUsrCallbackNumber", kT95)};
constexpr ObjectRow kSession[] = {Cap(1, "cfgSsnMgtCapabilities"), Rw(2, "cfgSsnMgtMaxConRedirSessions", kInt),
                                  Rw(3, "cfgSsnMgtMaxSessions", kInt), Rw(4, "cfgSsnMgtMaxSessionsPerUser", kInt)};
constexpr ObjectRow kSerial[] = {
    Cap(1, "cfgSerialCapabilities"), Rw(2, "cfgSerialBaudRate", kT15), Rw(3, "cfgSerialConsoleEnable", kBool),
    Rw(4, "cfgSerialConsoleQuitKey", kT63), Rw(5, "cfgSerialConsoleIdleTimeout", kInt),
    Rw(6, "cfgSerialConsoleShellType", kU8), Rw(7, "cfgSerialConsoleNoAuth", kBool),
    Rw(8, "cfgSerialConsoleCommand", kT95), Rw(9, "cfgSerialTelnetEnable", kBool),
    Rw(10, "cfgSerialConsoleColor", kBool), Rw(11, "cfgSerialConsoleAnsi", kBool),
    Rw(12, "cfgSerialTelnetColor", kBool), Rw(13, "cfgSerialTelnetAnsi", kBool),
    Rw(14, "cfgSerialCom2RedirEnable", kBool)};
constexpr ObjectRow kNetTuning[] = {
    Cap(1, "cfgNetTuningCapabilities"), Rw(2, "cfgNetTuningNicMtu", kInt), Rw(3, "cfgNetTuningIpTtl", kInt),
    Rw(4, "cfgNetTuningTcpSrttBase", kInt), Rw(5, "cfgNetTuningTcpSrttDflt", kInt),
    Rw(6, "cfgNetTuningTcpReXmtMin", kInt), Rw(7, "cfgNetTuningTcpReXmtMax", kInt),
    Rw(8, "cfgNetTuningIpSubnetsAreLocal", kInt), Rw(9, "cfgNetTuningIpReassTtl", kInt),
    Rw(10, "cfgNetTuningTcpMsl", kInt)};
constexpr ObjectRow kSnmp[] = {Cap(1, "cfgOobSnmpCapabilities"), Rw(2, "cfgOobSnmpTrapsEnable", kBool),
                               Rw(3, "cfgOobSnmpAgentEnable", kBool)};
// Objects 3 and 4 are written out to leave typeFlags at 0: they are writable, but carry neither a
// type code nor the shown flag that Rw adds by default.
constexpr ObjectRow kTuning[] = {
    Cap(1, "cfgQelTuneCapabilities"), Rw(2, "cfgQelTuneMnNwIpAddrBase", kIp),
    {3, kObjValue, kObjRw, 0, "cfgQelTuneHostVncPasswdType"}, {4, kObjValue, kObjRw, 0, "cfgQelTuneHostVncPasswd"},
    Rw(5, "cfgQelTuneHostVncPort", kInt), Rw(6, "cfgQelTuneGenericFtpUser", kT15),
    Rw(7, "cfgQelTuneGenericFtpPasswdType", kT254), Rw(8, "cfgQelTuneGenericFtpPasswd", kT15),
    Rw(9, "cfgQelTuneRemoteCrsPort", kInt), Rw(10, "cfgQelTuneFwUpdateResetDelay", kInt),
    Rw(11, "cfgQelTuneDialOutIdleTime", kInt), Rw(12, "cfgQelTuneDialOutMaxConnectTime", kInt),
    Rw(13, "cfgQelTuneP3debugEnable", kBool), Rw(14, "cfgQelTuneRemoteKovadiEnable", kBool),
    Rw(15, "cfgQelTuneMnConsoleDisableAllowed", kBool), Rw(16, "cfgQelTuneMnConsoleNoDisableKeys", kT254),
    Rw(17, "cfgQelTuneHostCom2BaudRate", kT15), Rw(18, "cfgQelTuneFtpSettings", kInt)};
// Object 7 is a writable value with neither name nor flags, so a lookup by name cannot find it.
constexpr ObjectRow kMnOs[] = {Cap(1, "ifcQelMnOsCapabilities"), Rw(2, "ifcQelMnOsHostname", kT254),
                               Rw(3, "ifcQelMnOsOsName", kT254), Rw(4, "ifcQelMnOsOsType", 0),
                               Cmd(5), Cmd(6), {7, kObjValue, kObjRw, 0, nullptr}};
// Object 12 is a read-only capability that still carries a type and the shown flag (0x21), so it
// bypasses Cap. Object 13 is the setting that localauthenable reads and writes by number.
constexpr ObjectRow kSecurity[] = {
    Cap(1, "cfgQelSecCapabilities"), Rw(2, "cfgQelSecCsrKeySize", kInt), Rw(3, "cfgQelSecCsrCommonName", kT254),
    Rw(4, "cfgQelSecCsrOrganizationName", kT254), Rw(5, "cfgQelSecCsrOrganizationUnit", kT254),
    Rw(6, "cfgQelSecCsrLocalityName", kT254), Rw(7, "cfgQelSecCsrStateName", kT254),
    Rw(8, "cfgQelSecCsrCountryCode", kT3), Rw(9, "cfgQelSecCsrEmailAddr", kT254),
    Rw(10, "cfgQelSecSslEnable", kBool), Rw(11, "cfgQelSecVncInEncryptEnable", kBool),
    {12, kObjCapability, kObjRo, kBool | kObjShown, "cfgQelSecAuthLocalQelEnable"},
    Rw(13, "cfgQelSecAuthLocalOsEnable", kBool)};

// Taking the array by reference lets the compiler deduce N, so objectCount follows the rows by
// itself. The row keeps a pointer to the array, which therefore needs static storage. Plain groups
// leave max and key at 0.
template <size_t N>
constexpr GroupRow G(uint8_t id, const char* name, const ObjectRow (&objects)[N], uint8_t max = 0, uint32_t key = 0) {
  return {id, max, name, objects, int(N), key};
}

// Requires ids 1, 2, 3 and so on without gaps, which puts object n at objects[n - 1]. An array
// starting at 2 or skipping a number fails.
constexpr bool IdsInOrder(const GroupRow& g) {
  for (int i = 0; i < g.objectCount; ++i)
    if (g.objects[i].id != i + 1) return false;
  return true;
}

}  // namespace

// Row position is not the group id: group 12 comes after 15, so groupTbl[11] is group 13. The four
// indexed groups allow up to 16 entries and use object 3 as key, for example the user name in
// cfgUserAdmin. The last row has a null name and marks the end. The extern declaration in the
// header gives this constexpr array external linkage; without it the array would be local to this
// source.
constexpr GroupRow groupTbl[kGroupTableRows] = {
    G(1, "idQelInfo", kInfo),
    G(2, "mngQelControl", kControl),
    G(3, "cfgMonitor", kMonitor),
    G(4, "cfgLanNetworking", kLan),
    G(5, "cfgCurrentLanNetworking", kCurLan),
    G(6, "cfgDialupNetworking", kDialup),
    G(7, "cfgRemoteHosts", kRhosts),
    G(8, "cfgUserAdmin", kUsers, 16, 3),
    G(9, "cfgTraps", kTraps, 16, 3),
    G(10, "cfgDemandDial", kDemand, 16, 3),
    G(11, "cfgDialinUsers", kDialin, 16, 3),
    G(13, "cfgSessionManagement", kSession),
    G(14, "cfgSerial", kSerial),
    G(15, "cfgNetTuning", kNetTuning),
    G(12, "cfgOobSnmp", kSnmp),
    G(16, "cfgQelTuning", kTuning),
    G(17, "ifcQelManagedNodeOs", kMnOs),
    G(18, "cfgQelSecurity", kSecurity),
    {0, 0, nullptr, nullptr, 0, 0},
};

// The bound is kGroupTableRows, so adding a group means raising that constant and this figure
// together.
static_assert(std::size(groupTbl) == 19, "18 groups and the end row");
// The lambda runs at compile time, so a misnumbered object stops the build. The end row has no
// object array and is skipped by its null name.
static_assert([] {
  for (const GroupRow& g : groupTbl)
    if (g.name && !IdsInOrder(g)) return false;
  return true;
}(), "object ids follow the table order");
// IdsInOrder still accepts an array whose last row was dropped; these fixed counts catch that for
// the three groups named.
static_assert(std::size(kUsers) == 31 && std::size(kTuning) == 18 && std::size(kSecurity) == 13);

// Compares case-sensitively and returns nullptr for an unknown or null name.
const GroupRow* FindBuiltinGroup(const char* name) {
  // Iterating by reference matters, since the address of the row is returned; a copy would be gone
  // after the loop.
  for (const GroupRow& g : groupTbl)
    if (g.name && name && std::strcmp(g.name, name) == 0) return &g;
  return nullptr;
}
