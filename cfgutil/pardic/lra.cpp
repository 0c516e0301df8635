// Local response action settings: response and protect configurations in
// the instrumentation's INI file.
#include <cstdio>
#include <cstring>
#include <string>

#include "pardic.h"

namespace {

// Adds and removes response and protect configurations in one INI file. The four handlers read
// their parameters and pass a LraKind to the common code, LraAdd or LraRemoveConfig, which does
// the file work. Each configuration has two parts: a numbered key in the kind's index section
// whose value is the action type in decimal, and the settings themselves in a section named by
// that same decimal text. Both kinds share that type section, so removal has to tell their keys
// apart.
constexpr const char* kLraIni = "zqlrdy32.ini";
// Status LraAdd returns when the ordinal lookup answers -2, kept apart from the general cannot-run
// status.
constexpr int32_t kLraDuplicate = 258;

constexpr CVCmdParamDesc kAddRespParams[] = {
    {"type", CVCMD_TYPE_S32, 0, "type of response action"},
    {"settings", CVCMD_TYPE_U32, 0, "BIT(0) - beep, BIT(1) - alert, ..."},
    {"epfname", CVCMD_TYPE_STRING, 0, "executable path filename"},
    {"update", CVCMD_TYPE_BOOLN, 0, "overwrite existing values if TRUE, default is FALSE"},
};
// The closing 4 is the row count of kAddRespParams and has to change with that table; the other
// descriptors here follow the same rule.
constexpr CVCmdDescriptor kAddRespDesc = {
    "Write LRA response configure into INI file.\n",
    "Used to write LRA response configuration into INI file.\n"
    "Command should include the response type, the settings and the path filename.\n",
    kAddRespParams, 4};
constexpr CVCmdParamDesc kAddProtParams[] = {
    {"type", CVCMD_TYPE_S32, 0, "type of response action"},
    {"activatetimeout", CVCMD_TYPE_S32, 0, "timeout for activation"},
    {"rechecktimeout", CVCMD_TYPE_S32, 0, "timeout for recheck"},
    {"condition", CVCMD_TYPE_U32, 0, "condition to activate protect action"},
    {"canbeforced", CVCMD_TYPE_BOOLN, 0, "if the action can be forced, TRUE or FALSE"},
    {"update", CVCMD_TYPE_BOOLN, 0, "overwrite existing values if TRUE, default is FALSE"},
};
constexpr CVCmdDescriptor kAddProtDesc = {
    "Write LRA response configure into INI file.\n",
    "Used to write LRA protect configuration into INI file.\n"
    "Command should include the type, activation timeout, recheck timeout and if the action can be forced.\n",
    kAddProtParams, 6};
constexpr CVCmdParamDesc kRemoveRespParams[] = {{"type", CVCMD_TYPE_S32, 0, "type of response action to be removed"}};
constexpr CVCmdDescriptor kRemoveRespDesc = {"Removes LRA response configuration from INI", nullptr, kRemoveRespParams, 1};
// Borrows the response table because both removals take the type as their one parameter.
constexpr CVCmdDescriptor kRemoveProtDesc = {"Removes protected LRA response configuration from INI", nullptr,
                                             kRemoveRespParams, 1};

// One configuration kind: its index section and key prefix, and the keys it
// owns in the action type's shared section.
struct LraKind {
  const char* indexSection;
  // A printf format taking one unsigned ordinal: for kRespKind, ordinal 10 gives "lrarespid.0x0a".
  const char* keyFormat;
  // These names must match the keys the add handler of this kind writes. A key missing from the
  // list would survive removal and keep the type's section from becoming empty.
  const char* const* attributes;
  uint32_t attributeCount;
};
// The two attribute lists have no name in common, which is what lets one kind be removed without
// touching the other's values in the shared section.
constexpr const char* kRespAttributes[] = {"settings", "epfName"};
constexpr const char* kProtAttributes[] = {"activateTimeout", "reCheckTimeout", "condition", "canBeForced"};
constexpr LraKind kRespKind = {"LRA Resp Configuration Section", "lrarespid.0x%02x", kRespAttributes, 2};
constexpr LraKind kProtKind = {"Prot Object Config", "lraprotid.0x%02x", kProtAttributes, 4};

// A value to write into the type's section.
struct LraValue {
  const char* key;
  // iniType, value and size must agree: value points to raw storage of that INI type, and for text
  // the size includes the closing NUL.
  int32_t iniType;
  const void* value;
  uint32_t size;
};

std::string TypeText(int32_t type) {
  // The longest result, "-2147483648", takes 12 bytes with its NUL, so 16 is enough.
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d", type);
  return buf;
}

// Gets an ordinal for the type, writes the index key, then writes each value to the type's
// section. A failed write returns its status at once and leaves the earlier writes in the file.
int32_t LraAdd(CVCmdContext* ctx, const LraKind& kind, int32_t type, bool update, const LraValue* values,
               uint32_t count) {
  std::string path = ProductIniPath(kInstProduct, kLraIni);
  if (path.empty()) return CVCMD_STATUS_CANNOT_RUN;
  std::string typeText = TypeText(type);
  int32_t number = CVCmdLoadINIAliasOrdinalMap(ctx, typeText.c_str(), update ? CVCMD_ORDINAL_UPDATE : 0,
                                               path.c_str(), kind.indexSection);
  if (number == -2) return kLraDuplicate;
  // Past this check the ordinal is zero or more, so the unsigned conversion below keeps its value.
  if (number < 0) return CVCMD_STATUS_CANNOT_RUN;
  char key[kIniValueSize];
  std::snprintf(key, sizeof key, kind.keyFormat, unsigned(number));
  int32_t s = IniWriteText(path, kind.indexSection, key, typeText);
  if (s != 0) return s;
  for (uint32_t i = 0; i < count; ++i) {
    s = SMWriteINIPathFileValue(typeText.c_str(), values[i].key, values[i].iniType, values[i].value, values[i].size,
                                path.c_str(), 1);
    if (s != 0) return s;
  }
  return 0;
}

// Removes the type's index key and the keys this kind owns in the type's
// section; the section goes when nothing of the other kind is left in it.
int32_t LraRemoveConfig(CVCmdContext* ctx, const LraKind& kind, int32_t type) {
  std::string path = ProductIniPath(kInstProduct, kLraIni);
  if (path.empty()) return CVCMD_STATUS_CANNOT_RUN;
  std::string typeText = TypeText(type);
  std::string keys;
  // The index section's key names arrive as one string of NUL-terminated items ended by an empty
  // one. The three message branches only explain the failure; the status itself is returned
  // unchanged.
  int32_t s = IniReadList(path, kind.indexSection, &keys);
  if (s == SM_STATUS_FILE_NOT_FOUND) CVCmdPrintErrorf(ctx, "Failed to find INI: %s\n", path.c_str());
  else if (s == SM_STATUS_NO_SECTIONS || s == SM_STATUS_NO_KEYS) CVCmdPrintErrorf(ctx, "The INI %s has no entries\n", path.c_str());
  else if (s != 0) CVCmdPrintErrorf(ctx, "Failed to read INI: %s status: %d\n", path.c_str(), s);
  if (s != 0) return s;
  bool removed = false;
  // Stepping by length plus one skips the item's NUL; landing on the empty item ends the loop.
  for (const char* key = keys.c_str(); *key; key += std::strlen(key) + 1) {
    std::string value;
    // The key name carries the ordinal, not the type, so the match is on the value. Removing type
    // 5 looks for a key whose text is "5", whatever its number. A key that cannot be read is
    // passed over.
    if (IniReadText(path, kind.indexSection, key, &value) != 0 || value != typeText) continue;
    // A null value with size 0 asks for the key to be removed; the attribute loop below does the
    // same.
    s = SMWriteINIPathFileValue(kind.indexSection, key, SM_INI_TYPE_UTF8, nullptr, 0, path.c_str(), 1);
    if (s != 0) return s;
    removed = true;
    break;
  }
  // Runs even when no index key matched, so settings left without an index entry are still
  // removed. An absent attribute is not an error, since a section may hold only some of them.
  for (uint32_t i = 0; i < kind.attributeCount; ++i) {
    s = SMWriteINIPathFileValue(typeText.c_str(), kind.attributes[i], SM_INI_TYPE_UTF8, nullptr, 0, path.c_str(), 1);
    if (s == 0) removed = true;
    else if (s != SM_STATUS_NOTHING_TO_REMOVE) return s;
  }
  std::string left;
  // Keys still listed here keep the section in place, for example the protect values after a
  // response removal. Only SM_STATUS_NO_KEYS leads to deletion; other statuses are ignored.
  s = IniReadList(path, typeText.c_str(), &left);
  if (s == SM_STATUS_NO_KEYS) {
    // A null key name addresses the whole section instead of one key.
    s = SMWriteINIPathFileValue(typeText.c_str(), nullptr, SM_INI_TYPE_UTF8, nullptr, 0, path.c_str(), 1);
    if (s != 0) return s;
    removed = true;
  }
  // Success means at least one index key, attribute or section was really deleted.
  return removed ? 0 : SM_STATUS_NOTHING_TO_REMOVE;
}

// Returns true when the handler should go on. On false, *status holds the final result: 0 after
// printing help, CVCMD_STATUS_INVALID after failed validation. Help comes first so that it needs
// no valid parameters.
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

int32_t RemoveCommand(CVCmdContext* ctx, int32_t count, char** params, const CVCmdDescriptor& desc,
                      const LraKind& kind) {
  // Left unset on purpose: it is read only after Prologue returns false, and that path sets it.
  int32_t status;
  if (!Prologue(ctx, count, params, desc, &status)) return status;
  int32_t type = 0;
  if (CVCmdGetParam(count, params, "type", CVCMD_TYPE_S32, &type) != 0) return CVCMD_STATUS_INVALID;
  return LraRemoveConfig(ctx, kind, type);
}

}  // namespace

int32_t CmdAddLraRespConfig(CVCmdContext* ctx, int32_t count, char** params) {
  int32_t status;
  if (!Prologue(ctx, count, params, kAddRespDesc, &status)) return status;
  int32_t type = 0;
  uint32_t settings = 0;
  // Boolean parameters are read into 16-bit variables, so the width here has to stay in step with
  // CVCMD_TYPE_BOOLN.
  int16_t update = 0;
  const char* epfname = CVCmdGetText(count, params, "epfname");
  if (CVCmdGetParam(count, params, "type", CVCMD_TYPE_S32, &type) != 0 ||
      CVCmdGetParam(count, params, "settings", CVCMD_TYPE_U32, &settings) != 0 || !epfname ||
      CVCmdGetParam(count, params, "update", CVCMD_TYPE_BOOLN, &update) != 0)
    return CVCMD_STATUS_INVALID;
  // The rows point at locals and at the parameter text. That works because LraAdd uses them before
  // this function returns and keeps none of them.
  const LraValue values[] = {
      {"settings", SM_INI_TYPE_U32, &settings, sizeof settings},
      {"epfName", SM_INI_TYPE_UTF8, epfname, uint32_t(std::strlen(epfname) + 1)},
  };
  return LraAdd(ctx, kRespKind, type, update != 0, values, 2);
}

int32_t CmdAddLraProtConfig(CVCmdContext* ctx, int32_t count, char** params) {
  int32_t status;
  if (!Prologue(ctx, count, params, kAddProtDesc, &status)) return status;
  int32_t type = 0, activate = 0, recheck = 0;
  uint32_t condition = 0;
  int16_t forced = 0, update = 0;
  if (CVCmdGetParam(count, params, "type", CVCMD_TYPE_S32, &type) != 0 ||
      CVCmdGetParam(count, params, "activatetimeout", CVCMD_TYPE_S32, &activate) != 0 ||
      CVCmdGetParam(count, params, "rechecktimeout", CVCMD_TYPE_S32, &recheck) != 0 ||
      CVCmdGetParam(count, params, "condition", CVCMD_TYPE_U32, &condition) != 0 ||
      CVCmdGetParam(count, params, "canbeforced", CVCMD_TYPE_BOOLN, &forced) != 0 ||
      CVCmdGetParam(count, params, "update", CVCMD_TYPE_BOOLN, &update) != 0)
    return CVCMD_STATUS_INVALID;
  // forced goes to the file straight from its 16-bit variable, hence SM_INI_TYPE_BOOL16; the
  // timeouts are signed and the condition unsigned, as they were read.
  const LraValue values[] = {
      {"activateTimeout", SM_INI_TYPE_S32, &activate, sizeof activate},
      {"reCheckTimeout", SM_INI_TYPE_S32, &recheck, sizeof recheck},
      {"condition", SM_INI_TYPE_U32, &condition, sizeof condition},
      {"canBeForced", SM_INI_TYPE_BOOL16, &forced, sizeof forced},
  };
  return LraAdd(ctx, kProtKind, type, update != 0, values, 4);
}

int32_t CmdRemoveLraRespConfig(CVCmdContext* ctx, int32_t count, char** params) {
  return RemoveCommand(ctx, count, params, kRemoveRespDesc, kRespKind);
}

int32_t CmdRemoveLraProtConfig(CVCmdContext* ctx, int32_t count, char** params) {
  return RemoveCommand(ctx, count, params, kRemoveProtDesc, kProtKind);
}
