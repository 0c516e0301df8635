// lumvek's command table, in its stored order (sorted at start-up).
#include "lumvek.h"

namespace {

// Pairs a command name with its handler. The table is not const, because sorting moves the rows in
// place; code must not depend on the position of a row.
CVCmdCDTEntry cdt[] = {
    {"deviceevt", CmdDeviceEvt},
    {"prepfileaccess", CmdPrepFileAccess},
    {"inisetdata", CmdIniSetData},
    {"inicopydata", CmdIniCopyData},
    {"propgetdata", CmdPropGetData},
    {"propsetdata", CmdPropSetData},
    {"addpopalias", CmdAddPopAlias},
    {"removepopalias", CmdRemovePopAlias},
    {"listpopalias", CmdListPopAlias},
    {"addmpialias", CmdAddMpiAlias},
    {"removempialias", CmdRemoveMpiAlias},
    {"listmpialias", CmdListMpiAlias},
    {"addepialias", CmdAddEpiAlias},
    {"removeepialias", CmdRemoveEpiAlias},
    {"listepialias", CmdListEpiAlias},
    {"adddareg", CmdAddDaReg},
    {"removedareg", CmdRemoveDaReg},
    {"enablesnmp", CmdEnableSnmp},
    {"disablesnmp", CmdDisableSnmp},
    {"getsnmpstatus", CmdGetSnmpStatus},
    {"enablesnmpsets", CmdEnableSnmpSets},
    {"disablesnmpsets", CmdDisableSnmpSets},
    {"getsnmpsetsstatus", CmdGetSnmpSetsStatus},
    {"setsmuxpassword", CmdSetSmuxPassword},
    {"settrapstartdelay", CmdSetTrapStartDelay},
    {"settrapthrottle", CmdSetTrapThrottle},
    {"setsmilreqglobalrpl", CmdSetSmilReqGlobalRpl},
    {"setsmilreqtyperpl", CmdSetSmilReqTypeRpl},
    {"setsmilreqsubtyperpl", CmdSetSmilReqSubtypeRpl},
};
constexpr int32_t kCdtRows = int32_t(sizeof cdt / sizeof cdt[0]);
// Adding or removing a row needs this number changed too, or the build stops.
static_assert(kCdtRows == 29);

}  // namespace

// Names the command and parameter pairs whose values are secret. count is written without a null
// check, unlike in CVCmdGetCDT, so it must be valid. The table is static and outlives the call.
const CVCmdSecretParam* CVCmdGetSecretParams(int32_t* count) {
  static constexpr CVCmdSecretParam kSecrets[] = {
      {"setsmuxpassword", "password"},
  };
  *count = int32_t(sizeof kSecrets / sizeof kSecrets[0]);
  return kSecrets;
}

// count may be null. The caller gets the table itself, not a copy, so a later call sees the rows
// as the caller left them.
CVCmdCDTEntry* CVCmdGetCDT(int32_t* count) {
  if (count) *count = kCdtRows;
  return cdt;
}

const char* CVCmdGetBanner() { return "lumvek: Corvane management service configuration utility"; }
