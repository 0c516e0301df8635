// SNMP switches through the SNMP configuration library, trap timing and the
// SMUX password.
#include <cstring>
#include <string>

#include "lumvek.h"
#include "zqecfl.h"

namespace {

// Switches SNMP support and SNMP Sets on and off, reports their state, and stores trap timing and
// the SMUX password. Commands follow one of two paths after Prologue. Switches and status queries
// call the ECFL library and print through PrintSwitchResult, which picks one of two texts supplied
// by the caller. Trap values and the password go to WriteMibManager, which finds the INI, checks
// that the agent is installed, and writes or removes one key. In both paths the status behind the
// message is also the command's return value.
constexpr const char* gOSSNMPNotInstalledMsg = "OS SNMP support not installed\n";
constexpr const char* gCVSNMPNotInstalledMsg = "Corvane SNMP not installed\n";
constexpr const char* gCVSNMPEnabledMsg = "Corvane SNMP enabled\n";
constexpr const char* gCVSNMPDisabledMsg = "Corvane SNMP disabled\n";
constexpr const char* gCVSNMPEnableFailedMsg = "Failed to enable Corvane SNMP\n";
constexpr const char* gCVSNMPDisableFailedMsg = "Failed to disable Corvane SNMP\n";
constexpr const char* gCVSNMPGetStatusFailedMsg = "Failed to get Corvane SNMP status\n";
constexpr const char* gCVSNMPSetsEnabledMsg = "Corvane SNMP Sets enabled\n";
constexpr const char* gCVSNMPSetsDisabledMsg = "Corvane SNMP Sets disabled\n";
constexpr const char* gCVSNMPSetsEnableFailedMsg = "Failed to enable Corvane SNMP Sets\n";
constexpr const char* gCVSNMPSetsDisableFailedMsg = "Failed to disable Corvane SNMP Sets\n";
constexpr const char* gCVSNMPSetsGetStatusFailedMsg = "Failed to get Corvane SNMP Sets status\n";
constexpr const char* gCVSNMPCommandSuccessMsg = "Command completed successfully\n";
constexpr const char* gCVSNMPCommandFailureMsg = "Command failed\n";
constexpr const char* gCVSNMPDefaultStr = "default";

constexpr const char* kSnmpIni = "zqsndy32.ini";
// INI section that holds the Sets switch, the trap timings and the SMUX password; AgentInstalled
// probes the same section.
constexpr const char* kMibManager = "MIB Manager";

constexpr CVCmdDescriptor kEnableSnmpDesc = {"Enables Corvane SNMP", nullptr, nullptr, 0};
constexpr CVCmdDescriptor kDisableSnmpDesc = {"Disables Corvane SNMP", nullptr, nullptr, 0};
constexpr CVCmdDescriptor kGetSnmpStatusDesc = {"Gets Corvane SNMP status", nullptr, nullptr, 0};

// force has two tables because its meaning differs: for enabling and disabling it allows the INI
// to be created, for the status query it allows the INI to be absent.
constexpr CVCmdParamDesc kForceCreateParams[] = {
    {"force", CVCMD_TYPE_BOOLN, 0, "create INI file when needed if TRUE, default is FALSE"},
};
constexpr CVCmdParamDesc kForceReadParams[] = {
    {"force", CVCMD_TYPE_BOOLN, 0, "INI file not needed if TRUE, default is FALSE"},
};
constexpr CVCmdDescriptor kEnableSetsDesc = {
    "Enables SNMP Sets in Corvane SNMP",
    "Corvane SNMP will allow SNMP Set requests to MIB Implementers.\n"
    "Corvane SNMP must be restarted to activate new setting.",
    kForceCreateParams, 1};
constexpr CVCmdDescriptor kDisableSetsDesc = {
    "Disables SNMP Sets in Corvane SNMP",
    "Corvane SNMP will not allow SNMP Set requests to MIB Implementers and\n"
    "will return an error for all SNMP Set requests that it receives.\n"
    "Corvane SNMP must be restarted to activate new setting.",
    kForceCreateParams, 1};
constexpr CVCmdDescriptor kGetSetsStatusDesc = {"Gets status of SNMP Sets in Corvane SNMP", nullptr,
                                                kForceReadParams, 1};

// Shared by the two trap commands. Their upper limits differ and are passed to SetTrapValue by the
// handlers.
constexpr CVCmdParamDesc kTrapValueParams[] = {
    {"value", CVCMD_TYPE_U32, 0, "(required) number of milliseconds to delay or 'default'"},
};
constexpr CVCmdDescriptor kTrapThrottleDesc = {
    "Sets trap throttle value used by Corvane SNMP",
    "Corvane SNMP will not send another trap to the SNMP master agent\n"
    "for this amount of time after Corvane SNMP sends a trap.\n"
    "Specify 'value=default' to reset to default value.",
    kTrapValueParams, 1};
constexpr CVCmdDescriptor kTrapStartDelayDesc = {
    "Sets trap start delay value used by Corvane SNMP",
    "Corvane SNMP will not send traps to the SNMP master agent\n"
    "for this amount of time after Corvane SNMP starts.\n"
    "Specify 'value=default' to reset to default value.",
    kTrapValueParams, 1};

constexpr CVCmdParamDesc kSmuxParams[] = {
    {"password", CVCMD_TYPE_STRING, 0, "(required) SMUX password for Corvane SNMP to use"},
};
constexpr CVCmdDescriptor kSmuxDesc = {
    "Sets SMUX password used by Corvane SNMP",
    "Corvane SNMP will send this password to the SNMP master agent\n"
    "when it connects to the SNMP master agent using the SMUX protocol.\n"
    "The default SMUX password used by Corvane SNMP is no password.\n"
    "Setting password to empty string clears the password.",
    kSmuxParams, 1};
// In bytes, without the terminating NUL.
constexpr size_t kMaxSmuxPassword = 255;

// The texts for success and failure of one command. The handlers build it in the call itself; it
// lives until that call returns, and the strings it points to are constants.
struct SwitchTexts {
  const char* done;
  const char* failed;
};

// The two not-installed statuses are tested before the general failure. They are nonzero as well,
// so in another order the user would see only the command's failure text.
void PrintSwitchResult(CVCmdContext* ctx, int32_t status, const SwitchTexts& t) {
  if (status == ECFL_STATUS_OS_SNMP_NOT_INSTALLED) CVCmdPrintf(ctx, "%s", gOSSNMPNotInstalledMsg);
  else if (status == ECFL_STATUS_AGENT_NOT_INSTALLED) CVCmdPrintf(ctx, "%s", gCVSNMPNotInstalledMsg);
  else if (status != 0) CVCmdPrintf(ctx, "%s", t.failed);
  else CVCmdPrintf(ctx, "%s", t.done);
}

// On false, *status is the command's result: 0 after help, invalid after failed validation. On
// true it stays unset, and the callers assign it before reading it.
bool Prologue(CVCmdContext* ctx, int32_t count, char** params, const CVCmdDescriptor& desc, int32_t* status) {
  if (CVCmdPrintHelpIfRequested(ctx, &desc)) {
    *status = 0;
    return false;
  }
  if (!CVCmdValidateParams(ctx, count, params, &desc)) {
    *status = CVCMD_STATUS_INVALID;
    return false;
  }
  return true;
}

// The agent counts as installed when its INI answers the Sets key.
bool AgentInstalled(const std::string& path) {
  // The value read is ignored and only the status counts. Anything but the two not-found statuses
  // is taken as installed, so another read error does not block the write that follows.
  int16_t value = 0, def = 1;
  uint32_t size = sizeof value;
  int32_t s = SMReadINIPathFileValue(kMibManager, "snmpsets.enabled", SM_INI_TYPE_BOOL16, &value, &size, &def,
                                     sizeof def, path.c_str(), 1);
  return s != SM_STATUS_NOT_FOUND && s != SM_STATUS_FILE_NOT_FOUND;
}

// Writes (value given) or removes a MIB Manager key and prints the result.
int32_t WriteMibManager(CVCmdContext* ctx, const char* key, int32_t type, const void* value, uint32_t size) {
  std::string path = ProductIniPath(kCorvaneProduct, kSnmpIni);
  if (path.empty()) {
    CVCmdPrintf(ctx, "%s", gCVSNMPCommandFailureMsg);
    return CVCMD_STATUS_CANNOT_RUN;
  }
  int32_t s;
  // Tested first, so no write is attempted when the agent's INI is not found.
  if (!AgentInstalled(path)) {
    s = ECFL_STATUS_AGENT_NOT_INSTALLED;
  } else {
    s = SMWriteINIPathFileValue(kMibManager, key, type, value, size, path.c_str(), 1);
    // Removing a key that was never set leaves the default in force.
    if (!value && s == SM_STATUS_NOTHING_TO_REMOVE) s = 0;
  }
  if (s == 0) CVCmdPrintf(ctx, "%s", gCVSNMPCommandSuccessMsg);
  else if (s == ECFL_STATUS_OS_SNMP_NOT_INSTALLED) CVCmdPrintf(ctx, "%s", gOSSNMPNotInstalledMsg);
  else if (s == ECFL_STATUS_AGENT_NOT_INSTALLED) CVCmdPrintf(ctx, "%s", gCVSNMPNotInstalledMsg);
  else CVCmdPrintf(ctx, "%s", gCVSNMPCommandFailureMsg);
  return s;
}

// Handles both trap commands. The value is either the word "default", which removes the key, or a
// number of milliseconds from 100 up to the caller's max, both ends included.
int32_t SetTrapValue(CVCmdContext* ctx, int32_t count, char** params, const CVCmdDescriptor& desc, const char* key,
                     uint32_t max) {
  int32_t status;
  if (!Prologue(ctx, count, params, desc, &status)) return status;
  const char* text = CVCmdGetText(count, params, "value");
  if (!text) {
    CVCmdPrintErrorf(ctx, "Error! Value not specified\n");
    return CVCMD_STATUS_INVALID;
  }
  // Has to come before the numeric conversion, since the word is not a number and would end as an
  // invalid value.
  if (std::strcmp(text, gCVSNMPDefaultStr) == 0) return WriteMibManager(ctx, key, SM_INI_TYPE_U32, nullptr, 0);
  uint32_t value = 0;
  if (CVCmdGetParam(count, params, "value", CVCMD_TYPE_U32, &value) != 0) {
    CVCmdPrintErrorf(ctx, "Error! Invalid value\n");
    return CVCMD_STATUS_INVALID;
  }
  constexpr uint32_t kMin = 100;
  // 99 is refused and 100 accepted. The message names both limits, with max taken from the command
  // that was called.
  if (value < kMin || value > max) {
    CVCmdPrintErrorf(ctx, "Error! Invalid value; minimum value is %u; maximum value is %u\n", kMin, max);
    return CVCMD_STATUS_INVALID;
  }
  return WriteMibManager(ctx, key, SM_INI_TYPE_U32, &value, sizeof value);
}

// Enabling and disabling differ only in the library function passed as call and in the texts. A
// bad force value returns before the library is reached.
int32_t SnmpSets(CVCmdContext* ctx, int32_t count, char** params, const CVCmdDescriptor& desc,
                 int32_t (*call)(int32_t), const SwitchTexts& texts) {
  int32_t status;
  if (!Prologue(ctx, count, params, desc, &status)) return status;
  bool ok = true;
  bool force = BoolParam(count, params, "force", false, &ok);
  if (!ok) return CVCMD_STATUS_INVALID;
  // The library takes the flag as a number, so the bool is passed as 1 or 0.
  status = call(force ? 1 : 0);
  PrintSwitchResult(ctx, status, texts);
  return status;
}

int32_t SnmpSwitch(CVCmdContext* ctx, int32_t count, char** params, const CVCmdDescriptor& desc,
                   int32_t (*call)(int16_t*), const SwitchTexts& texts) {
  int32_t status;
  if (!Prologue(ctx, count, params, desc, &status)) return status;
  // Set by the library to say whether a result should be printed. It starts at 0, so nothing is
  // printed unless the call sets it to 1; the status is returned either way.
  int16_t shown = 0;
  status = call(&shown);
  if (shown == 1) PrintSwitchResult(ctx, status, texts);
  return status;
}

}  // namespace

int32_t CmdEnableSnmp(CVCmdContext* ctx, int32_t count, char** params) {
  return SnmpSwitch(ctx, count, params, kEnableSnmpDesc, ECFLEnableSNMP, {gCVSNMPEnabledMsg, gCVSNMPEnableFailedMsg});
}

int32_t CmdDisableSnmp(CVCmdContext* ctx, int32_t count, char** params) {
  return SnmpSwitch(ctx, count, params, kDisableSnmpDesc, ECFLDisableSNMP,
                    {gCVSNMPDisabledMsg, gCVSNMPDisableFailedMsg});
}

int32_t CmdGetSnmpStatus(CVCmdContext* ctx, int32_t count, char** params) {
  int32_t status;
  if (!Prologue(ctx, count, params, kGetSnmpStatusDesc, &status)) return status;
  // enabled starts at 0 and is used only to choose the success text. If the call fails,
  // PrintSwitchResult prints the failure text and the choice has no effect.
  int16_t shown = 0, enabled = 0;
  status = ECFLGetSNMPStatus(&shown, &enabled);
  if (shown == 1)
    PrintSwitchResult(ctx, status, {enabled == 1 ? gCVSNMPEnabledMsg : gCVSNMPDisabledMsg, gCVSNMPGetStatusFailedMsg});
  return status;
}

int32_t CmdEnableSnmpSets(CVCmdContext* ctx, int32_t count, char** params) {
  return SnmpSets(ctx, count, params, kEnableSetsDesc, ECFLEnableSNMPSets,
                  {gCVSNMPSetsEnabledMsg, gCVSNMPSetsEnableFailedMsg});
}

int32_t CmdDisableSnmpSets(CVCmdContext* ctx, int32_t count, char** params) {
  return SnmpSets(ctx, count, params, kDisableSetsDesc, ECFLDisableSNMPSets,
                  {gCVSNMPSetsDisabledMsg, gCVSNMPSetsDisableFailedMsg});
}

int32_t CmdGetSnmpSetsStatus(CVCmdContext* ctx, int32_t count, char** params) {
  int32_t status;
  if (!Prologue(ctx, count, params, kGetSetsStatusDesc, &status)) return status;
  bool ok = true;
  bool force = BoolParam(count, params, "force", false, &ok);
  if (!ok) return CVCMD_STATUS_INVALID;
  int16_t enabled = 0;
  // Unlike CmdGetSnmpStatus, this call has no flag for printing, so the result is always shown.
  status = ECFLGetSNMPSetsStatus(force ? 1 : 0, &enabled);
  PrintSwitchResult(ctx, status,
                    {enabled == 1 ? gCVSNMPSetsEnabledMsg : gCVSNMPSetsDisabledMsg, gCVSNMPSetsGetStatusFailedMsg});
  return status;
}

// The longest throttle is 60000 milliseconds, one minute.
int32_t CmdSetTrapThrottle(CVCmdContext* ctx, int32_t count, char** params) {
  return SetTrapValue(ctx, count, params, kTrapThrottleDesc, "trapthrottle.msecs", 60000);
}

// The longest start delay is 300000 milliseconds, five minutes, five times the throttle's limit.
int32_t CmdSetTrapStartDelay(CVCmdContext* ctx, int32_t count, char** params) {
  return SetTrapValue(ctx, count, params, kTrapStartDelayDesc, "trapstartdelay.msecs", 300000);
}

int32_t CmdSetSmuxPassword(CVCmdContext* ctx, int32_t count, char** params) {
  int32_t status;
  if (!Prologue(ctx, count, params, kSmuxDesc, &status)) return status;
  const char* password = CVCmdGetText(count, params, "password");
  // A missing password and an empty one are kept apart: the first is an error, the second clears
  // the stored password further down.
  if (!password) return CVCMD_STATUS_INVALID;
  size_t len = std::strlen(password);
  // Exactly 255 bytes still pass and are written with size 256, counting the NUL.
  if (len > kMaxSmuxPassword) {
    CVCmdPrintErrorf(ctx, "Error! Password too long; maximum length is %u\n", unsigned(kMaxSmuxPassword));
    return CVCMD_STATUS_INVALID;
  }
  // Clearing removes the key instead of storing an empty string. If no password was set,
  // WriteMibManager reports success all the same.
  if (len == 0) return WriteMibManager(ctx, "smux.password", SM_INI_TYPE_UTF8, nullptr, 0);
  return WriteMibManager(ctx, "smux.password", SM_INI_TYPE_UTF8, password, uint32_t(len + 1));
}
