// lumvek's command handlers and the helpers they share.
#pragma once

#include <memory>
#include <string>

#include "cvcmd.h"

// Product number of the Corvane service, whose INI folder holds its files.
constexpr uint16_t kCorvaneProduct = 34;
// Buffer sizes of INI key lists and values.
constexpr uint32_t kIniListSize = 8451;
constexpr uint32_t kIniValueSize = 8193;

// Text the support library allocated.
struct SMFreeDeleter {
  void operator()(void* p) const { SMFreeGeneric(p); }
};
using SMText = std::unique_ptr<char, SMFreeDeleter>;

// Full name of an INI file of a product's INI folder; empty when it cannot be built.
std::string ProductIniPath(uint16_t product, const char* file);

// Reads a section's key names (section null: the section names) into a
// NUL-separated list; returns the INI status.
int32_t IniReadList(const std::string& path, const char* section, std::string* list, uint32_t room = kIniListSize);
// Reads a text value; returns the INI status.
int32_t IniReadText(const std::string& path, const char* section, const char* key, std::string* value,
                    uint32_t room = kIniValueSize);
int32_t IniWriteText(const std::string& path, const char* section, const char* key, const std::string& value);

// Reads a boolean parameter: def when absent, nullopt-like failure through ok.
bool BoolParam(int32_t count, char** params, const char* name, bool def, bool* ok = nullptr);

// Shared setter of adddareg, removedareg and inisetdata.
int32_t IniSetEntry(CVCmdContext* ctx, const char* path, const char* section, const char* key, const char* value,
                    bool overwrite, bool remove);

// Handlers.
int32_t CmdPrepFileAccess(CVCmdContext*, int32_t, char**);
int32_t CmdAddDaReg(CVCmdContext*, int32_t, char**);
int32_t CmdRemoveDaReg(CVCmdContext*, int32_t, char**);
int32_t CmdIniCopyData(CVCmdContext*, int32_t, char**);
int32_t CmdIniSetData(CVCmdContext*, int32_t, char**);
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
int32_t CmdEnableSnmp(CVCmdContext*, int32_t, char**);
int32_t CmdDisableSnmp(CVCmdContext*, int32_t, char**);
int32_t CmdGetSnmpStatus(CVCmdContext*, int32_t, char**);
int32_t CmdEnableSnmpSets(CVCmdContext*, int32_t, char**);
int32_t CmdDisableSnmpSets(CVCmdContext*, int32_t, char**);
int32_t CmdGetSnmpSetsStatus(CVCmdContext*, int32_t, char**);
int32_t CmdSetSmuxPassword(CVCmdContext*, int32_t, char**);
int32_t CmdSetTrapStartDelay(CVCmdContext*, int32_t, char**);
int32_t CmdSetTrapThrottle(CVCmdContext*, int32_t, char**);
int32_t CmdSetSmilReqGlobalRpl(CVCmdContext*, int32_t, char**);
int32_t CmdSetSmilReqTypeRpl(CVCmdContext*, int32_t, char**);
int32_t CmdSetSmilReqSubtypeRpl(CVCmdContext*, int32_t, char**);
