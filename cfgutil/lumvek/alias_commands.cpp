// The nine alias commands: add, remove and list for each plug-in kind.
#include <strings.h>

#include <cstring>

#include "alias.h"

namespace {

constexpr const char* kUpdateHelp = "overwrite existing values if TRUE, default is FALSE";
constexpr const char* kDispatchHelp = "the exported dispatch function name";
constexpr const char* kStartupHelp = "startup type, TYPE=(disabled,automatic,manual)";
constexpr const char* kPathHelp = "absolute path and filename of the binary";

// The names must match the strings that AddAlias and CmdAddEpiAlias look up.
constexpr CVCmdParamDesc kAddEpiParams[] = {
    {"aliasname", CVCMD_TYPE_STRING, 0, "(required) EP Implementor name"},
    {"displayname", CVCMD_TYPE_STRING, 0, "alias description; example \"Sample EP Implementer\""},
    {"update", CVCMD_TYPE_BOOLN, 0, kUpdateHelp},
    {"dispatchfn", CVCMD_TYPE_STRING, 0, kDispatchHelp},
    {"startuptype", CVCMD_TYPE_STRING, 0, kStartupHelp},
    {"pathfname", CVCMD_TYPE_STRING, 0, kPathHelp},
    {"msgpathfname", CVCMD_TYPE_STRING, 0, "absolute path and filename of the message file"},
};
// Has no msgpathfname row, since CmdAddEpiAlias alone reads that parameter.
constexpr CVCmdParamDesc kAddMpiParams[] = {
    {"aliasname", CVCMD_TYPE_STRING, 0, "(required) MIB Implementor name"},
    {"displayname", CVCMD_TYPE_STRING, 0, "alias description; example \"Sample MIB Implementer\""},
    {"update", CVCMD_TYPE_BOOLN, 0, kUpdateHelp},
    {"dispatchfn", CVCMD_TYPE_STRING, 0, kDispatchHelp},
    {"startuptype", CVCMD_TYPE_STRING, 0, kStartupHelp},
    {"pathfname", CVCMD_TYPE_STRING, 0, kPathHelp},
};
// dependon and loadbefore are read only when AddAlias is called with populator true.
constexpr CVCmdParamDesc kAddPopParams[] = {
    {"aliasname", CVCMD_TYPE_STRING, 0, "(required) Populator name"},
    {"displayname", CVCMD_TYPE_STRING, 0, "alias description; example \"Sample Populator\""},
    {"update", CVCMD_TYPE_BOOLN, 0, kUpdateHelp},
    {"dispatchfn", CVCMD_TYPE_STRING, 0, kDispatchHelp},
    {"startuptype", CVCMD_TYPE_STRING, 0, kStartupHelp},
    {"pathfname", CVCMD_TYPE_STRING, 0, kPathHelp},
    {"dependon", CVCMD_TYPE_STRING, 0, "CSV list of dependent popalias(es)"},
    {"loadbefore", CVCMD_TYPE_STRING, 0, "load before the specified populator alias"},
};
// The last number is the count of rows in the parameter table and has to change with it.
constexpr CVCmdDescriptor kAddEpiDesc = {"Adds Event Plugin Implementer alias and attributes to INI", nullptr,
                                         kAddEpiParams, 7};
constexpr CVCmdDescriptor kAddMpiDesc = {"Adds SNMP MIB Implementer alias and attributes to INI", nullptr,
                                         kAddMpiParams, 6};
// The defaults are help text here: AddAlias leaves an absent parameter null, and AliasAdd then
// writes no key for it.
constexpr CVCmdDescriptor kAddPopDesc = {
    "Adds Data Populator alias and attributes to INI",
    "When not specified, the defaults for the following are:\n"
    "dispatchfn = ALIASNAME_SMPopulatorDispatch\n"
    "pathfname = aliasname.so|dll|nlm; and\n"
    "displayname = aliasname;\n"
    "startup = automatic;",
    kAddPopParams, 8};

// One row in each table, matched by the 1 in the descriptors below.
constexpr CVCmdParamDesc kRemoveEpiParams[] = {{"aliasname", CVCMD_TYPE_STRING, 0, "(required) EP Implementor name"}};
constexpr CVCmdParamDesc kRemoveMpiParams[] = {{"aliasname", CVCMD_TYPE_STRING, 0, "(required) MIB Implementor name"}};
constexpr CVCmdParamDesc kRemovePopParams[] = {{"aliasname", CVCMD_TYPE_STRING, 0, "(required) populator name"}};
constexpr CVCmdDescriptor kRemoveEpiDesc = {"Removes Event Plugin Implementer alias and attributes from INI", nullptr,
                                            kRemoveEpiParams, 1};
constexpr CVCmdDescriptor kRemoveMpiDesc = {"Removes SNMP MIB Implementer alias and attributes from INI", nullptr,
                                            kRemoveMpiParams, 1};
constexpr CVCmdDescriptor kRemovePopDesc = {"Removes Data Populator alias and attributes from INI", nullptr,
                                            kRemovePopParams, 1};

// With aliasname given, the list command finds such an alias as well, since AliasList falls back
// to the attribute section.
constexpr const char* kListComments =
    "There will be cases when there is no entry for an alias but its attributes\n"
    "exist. To discover, use the command inilistsections to discover them";
// Shared by the three list descriptors, so a row added here shows up in all of them and their
// count of 2 must follow.
constexpr CVCmdParamDesc kListParams[] = {
    {"details", CVCMD_TYPE_BOOLN, 0, "displays the alias attributes"},
    {"aliasname", CVCMD_TYPE_STRING, 0, "if specified, list only this alias"},
};
constexpr CVCmdDescriptor kListEpiDesc = {"List all Event Plugin Implementer aliases and their attributes in INI",
                                          kListComments, kListParams, 2};
constexpr CVCmdDescriptor kListMpiDesc = {"List all SNMP MIB Implementer aliases and their attributes in INI",
                                          kListComments, kListParams, 2};
constexpr CVCmdDescriptor kListPopDesc = {"List all Data Populator aliases and their attributes in INI",
                                          kListComments, kListParams, 2};

struct StartupRow {
  const char* name;
  uint32_t flag;
};
// Maps the startuptype word to its request flag. A flag must not be 0, since AddAlias takes 0 to
// mean that no word matched.
constexpr StartupRow kStartupTypes[] = {
    {"disabled", kAliasStartupDisabled},
    {"automatic", kAliasStartupAutomatic},
    {"manual", kAliasStartupManual},
};

// Turns the parameters into an AliasSpec for AliasAdd. Help is handled before validation, so it
// works without an aliasname, and it returns 0 just like a finished add. Bad input returns
// CVCMD_STATUS_INVALID before AliasAdd is reached, so no INI file has been changed by then.
int32_t AddAlias(CVCmdContext* ctx, int32_t count, char** params, const AliasKindDesc& kind,
                 const CVCmdDescriptor& desc, bool populator) {
  if (CVCmdPrintHelpIfRequested(ctx, &desc)) return 0;
  if (!CVCmdValidateParams(ctx, count, params, &desc)) return CVCMD_STATUS_INVALID;
  // Zeroed, so a member that is not set below stays null and flags starts empty.
  AliasSpec spec{};
  spec.aliasName = CVCmdGetText(count, params, "aliasname");
  // The name becomes both an index value and a section name, so an empty one is refused.
  if (!spec.aliasName || !*spec.aliasName) return CVCMD_STATUS_INVALID;
  spec.displayName = CVCmdGetText(count, params, "displayname");
  spec.dispatchFn = CVCmdGetText(count, params, "dispatchfn");
  spec.imagePathName = CVCmdGetText(count, params, "pathfname");
  // Tells a bad update value, which ends the command, from an absent one, which counts as false.
  bool ok = true;
  if (BoolParam(count, params, "update", false, &ok)) spec.flags |= kAliasUpdate;
  if (!ok) return CVCMD_STATUS_INVALID;
  // Case does not matter: update together with Manual gives 0x8 | 0x4 = 0xC. Without startuptype
  // no startup bit is set, and AliasAdd writes no startup type.
  if (const char* startup = CVCmdGetText(count, params, "startuptype")) {
    uint32_t flag = 0;
    for (const auto& row : kStartupTypes)
      if (strcasecmp(startup, row.name) == 0) flag = row.flag;
    if (!flag) return CVCMD_STATUS_INVALID;
    spec.flags |= flag;
  }
  // For the other kinds both members stay null, so no dependencies are written and the index is
  // not reordered.
  if (populator) {
    spec.dependList = CVCmdGetText(count, params, "dependon");
    spec.loadBefore = CVCmdGetText(count, params, "loadbefore");
  }
  return AliasAdd(ctx, kind, spec);
}

// Passes the same gates as AddAlias, in the same order: help, validation, then a name that is not
// empty. The status of AliasRemove goes back unchanged, so an unknown alias gives
// kAliasNoSuchAlias.
int32_t RemoveAlias(CVCmdContext* ctx, int32_t count, char** params, const AliasKindDesc& kind,
                    const CVCmdDescriptor& desc) {
  if (CVCmdPrintHelpIfRequested(ctx, &desc)) return 0;
  if (!CVCmdValidateParams(ctx, count, params, &desc)) return CVCMD_STATUS_INVALID;
  const char* name = CVCmdGetText(count, params, "aliasname");
  if (!name || !*name) return CVCMD_STATUS_INVALID;
  return AliasRemove(ctx, kind, name);
}

int32_t ListAlias(CVCmdContext* ctx, int32_t count, char** params, const AliasKindDesc& kind,
                  const CVCmdDescriptor& desc) {
  if (CVCmdPrintHelpIfRequested(ctx, &desc)) return 0;
  if (!CVCmdValidateParams(ctx, count, params, &desc)) return CVCMD_STATUS_INVALID;
  // May be null, which makes AliasList go through the whole index.
  const char* name = CVCmdGetText(count, params, "aliasname");
  // No ok pointer is passed, so a bad details value does not fail the command here.
  return AliasList(ctx, kind, name, BoolParam(count, params, "details", false));
}

}  // namespace

// Adds the alias first and then stores the message file as one more attribute in its section,
// because AliasSpec has no member for it.
int32_t CmdAddEpiAlias(CVCmdContext* ctx, int32_t count, char** params) {
  int32_t s = AddAlias(ctx, count, params, kEpiKind, kAddEpiDesc, false);
  const char* msg = CVCmdGetText(count, params, "msgpathfname");
  // AddAlias also returns 0 after printing help, so the flag is tested to keep a help request from
  // writing to the INI file. Otherwise a status of 0 proves that aliasname is present and not
  // empty, which is why it is used below without another check.
  if (s != 0 || !msg || (ctx->flags & CVCMD_FLAG_HELP)) return s;
  std::string path = ProductIniPath(kEpiKind.product, kEpiKind.iniFile);
  if (path.empty()) return CVCMD_STATUS_CANNOT_RUN;
  return IniWriteText(path, CVCmdGetText(count, params, "aliasname"), "message.pathfilename", msg);
}
int32_t CmdAddMpiAlias(CVCmdContext* ctx, int32_t count, char** params) {
  return AddAlias(ctx, count, params, kMpiKind, kAddMpiDesc, false);
}
// The one add command that passes true, so dependon and loadbefore take effect only for
// populators.
int32_t CmdAddPopAlias(CVCmdContext* ctx, int32_t count, char** params) {
  return AddAlias(ctx, count, params, kPopKind, kAddPopDesc, true);
}
// The remove commands differ only in the kind and the descriptor they pass. The two must belong
// together, or the help would describe one INI file while another is changed.
int32_t CmdRemoveEpiAlias(CVCmdContext* ctx, int32_t count, char** params) {
  return RemoveAlias(ctx, count, params, kEpiKind, kRemoveEpiDesc);
}
int32_t CmdRemoveMpiAlias(CVCmdContext* ctx, int32_t count, char** params) {
  return RemoveAlias(ctx, count, params, kMpiKind, kRemoveMpiDesc);
}
int32_t CmdRemovePopAlias(CVCmdContext* ctx, int32_t count, char** params) {
  return RemoveAlias(ctx, count, params, kPopKind, kRemovePopDesc);
}
// As with the remove commands, kind and descriptor have to be changed as a pair.
int32_t CmdListEpiAlias(CVCmdContext* ctx, int32_t count, char** params) {
  return ListAlias(ctx, count, params, kEpiKind, kListEpiDesc);
}
int32_t CmdListMpiAlias(CVCmdContext* ctx, int32_t count, char** params) {
  return ListAlias(ctx, count, params, kMpiKind, kListMpiDesc);
}
int32_t CmdListPopAlias(CVCmdContext* ctx, int32_t count, char** params) {
  return ListAlias(ctx, count, params, kPopKind, kListPopDesc);
}
