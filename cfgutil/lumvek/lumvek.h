// lumvek's command handlers and the helpers they share.
#pragma once

#include <memory>
#include <string>

#include "cvcmd.h"
#include "cvcmd_ini.h"

// Product number of the Corvane service, whose INI folder holds its files.
constexpr uint16_t kCorvaneProduct = 34;

// Shared setter of adddareg, removedareg and inisetdata.
int32_t IniSetEntry(CVCmdContext* ctx, const char* path, const char* section, const char* key, const char* value,
                    bool overwrite, bool remove);

// Handlers.
int32_t CmdPrepFileAccess(CVCmdContext*, int32_t, char**);
// The prefix becomes the INI key, so adding the same prefix again replaces its earlier product.
int32_t CmdAddDaReg(CVCmdContext*, int32_t, char**);
// Removing a prefix that is not registered returns a nonzero status without an error message.
int32_t CmdRemoveDaReg(CVCmdContext*, int32_t, char**);
// Returns at the first read or write error; keys copied before it stay copied.
int32_t CmdIniCopyData(CVCmdContext*, int32_t, char**);
int32_t CmdIniSetData(CVCmdContext*, int32_t, char**);
// Takes 1 to 254 characters of event data and needs the event file to exist already.
int32_t CmdDeviceEvt(CVCmdContext*, int32_t, char**);
int32_t CmdPropGetData(CVCmdContext*, int32_t, char**);
int32_t CmdPropSetData(CVCmdContext*, int32_t, char**);
int32_t CmdAddPopAlias(CVCmdContext*, int32_t, char**);
int32_t CmdRemovePopAlias(CVCmdContext*, int32_t, char**);
int32_t CmdListPopAlias(CVCmdContext*, int32_t, char**);
int32_t CmdAddMpiAlias(CVCmdContext*, int32_t, char**);
int32_t CmdRemoveMpiAlias(CVCmdContext*, int32_t, char**);
int32_t CmdListMpiAlias(CVCmdContext*, int32_t, char**);
int32_t CmdAddEpiAlias(CVCmdContext*, int32_t, char**);
int32_t CmdRemoveEpiAlias(CVCmdContext*, int32_t, char**);
int32_t CmdListEpiAlias(CVCmdContext*, int32_t, char**);
// Prints a result only when the library asks for it, so callers should go by the status.
int32_t CmdEnableSnmp(CVCmdContext*, int32_t, char**);
int32_t CmdDisableSnmp(CVCmdContext*, int32_t, char**);
int32_t CmdGetSnmpStatus(CVCmdContext*, int32_t, char**);
int32_t CmdEnableSnmpSets(CVCmdContext*, int32_t, char**);
int32_t CmdDisableSnmpSets(CVCmdContext*, int32_t, char**);
int32_t CmdGetSnmpSetsStatus(CVCmdContext*, int32_t, char**);
// An empty password removes the stored key; a missing one is an invalid parameter.
int32_t CmdSetSmuxPassword(CVCmdContext*, int32_t, char**);
int32_t CmdSetTrapStartDelay(CVCmdContext*, int32_t, char**);
// Accepts 100 to 60000 milliseconds, or "default".
int32_t CmdSetTrapThrottle(CVCmdContext*, int32_t, char**);
// The level "default" removes the stored key.
int32_t CmdSetSmilReqGlobalRpl(CVCmdContext*, int32_t, char**);
int32_t CmdSetSmilReqTypeRpl(CVCmdContext*, int32_t, char**);
int32_t CmdSetSmilReqSubtypeRpl(CVCmdContext*, int32_t, char**);
