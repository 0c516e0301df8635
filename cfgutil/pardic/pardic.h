// pardic's command handlers and the helpers they share.
#pragma once

#include "cvcmd.h"
#include "cvcmd_ini.h"

// Product number of the server instrumentation.
constexpr uint16_t kInstProduct = 35;
// Product number whose bin folder holds the host libraries.
constexpr uint16_t kHostProduct = 44;

int32_t CmdAddLraRespConfig(CVCmdContext*, int32_t, char**);
int32_t CmdRemoveLraRespConfig(CVCmdContext*, int32_t, char**);
int32_t CmdAddLraProtConfig(CVCmdContext*, int32_t, char**);
int32_t CmdRemoveLraProtConfig(CVCmdContext*, int32_t, char**);
int32_t CmdSetMasterUserPw(CVCmdContext*, int32_t, char**);
int32_t CmdClearThresholds(CVCmdContext*, int32_t, char**);
int32_t CmdClearMemFailures(CVCmdContext*, int32_t, char**);
