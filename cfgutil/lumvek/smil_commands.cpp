// Required privilege levels of the service's SMIL requests.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lumvek.h"

namespace {

// Stores the privilege level that requests need, for all requests, for one type or for a list of
// subtypes. Each handler runs Prologue, parses its numbers, checks the level and finds the INI
// path before WriteLevel changes anything, so bad input leaves the file as it was. The three
// differ in the section and key they write. Report turns the final status into a message and
// passes the same status back as the command's result.
constexpr const char* gSMILCommandSuccessMsg = "Command completed successfully\n";
constexpr const char* gSMILCommandFailureMsg = "\nError! Command failed: %d\n";
constexpr const char* gSMILInvalidParmMsg = "\nError! Missing or invalid parameter: %s\n";
constexpr const char* gSMILDefaultStr = "default";

constexpr const char* kSmilIni = "zqdmdy32.ini";
constexpr const char* kPrivLevels[] = {"admin", "poweruser", "user"};

constexpr const char* kPrivHelp = "(req.) required privilege level or 'default'";
constexpr const char* kReqTypeHelp = "(req.) request type";
constexpr CVCmdParamDesc kGlobalParams[] = {{"privlevel", CVCMD_TYPE_STRING, 0, kPrivHelp}};
constexpr CVCmdParamDesc kTypeParams[] = {
    {"reqtype", CVCMD_TYPE_U32, 0, kReqTypeHelp},
    {"privlevel", CVCMD_TYPE_STRING, 0, kPrivHelp},
};
constexpr CVCmdParamDesc kSubtypeParams[] = {
    {"reqtype", CVCMD_TYPE_U32, 0, kReqTypeHelp},
    {"subtype", CVCMD_TYPE_U32, 0, "(req.) request subtype"},
    {"privlevel", CVCMD_TYPE_STRING, 0, kPrivHelp},
};
constexpr CVCmdDescriptor kGlobalDesc = {"Sets required privilege level for all SMIL requests",
                                         "This setting overrides all other SMIL required privilege settings.",
                                         kGlobalParams, 1};
constexpr CVCmdDescriptor kTypeDesc = {"Sets required privilege level for SMIL request type", "None.", kTypeParams, 2};
constexpr CVCmdDescriptor kSubtypeDesc = {"Sets required privilege level for SMIL request subtype",
                                          "Request subtype parameter can be comma-separated list of values.",
                                          kSubtypeParams, 3};

// Matching is exact and case-sensitive, so "Admin" is refused. A null level, meaning the parameter
// was not given, is refused too.
bool ValidPrivLevel(const char* level) {
  if (!level) return false;
  if (std::strcmp(level, gSMILDefaultStr) == 0) return true;
  for (const char* p : kPrivLevels)
    if (std::strcmp(level, p) == 0) return true;
  return false;
}

// False for a missing parameter as well as for text that does not convert, so callers need only
// one test. The 4 is the size of v in bytes.
bool ParseU32(const char* text, uint32_t* v) { return text && SMXLTUTF8ToTypeValue(text, v, 4, SM_TYPE_U32) == 0; }

// Writes a privilege level, or removes the key for "default".
int32_t WriteLevel(const std::string& path, const char* section, const char* key, const char* level) {
  if (std::strcmp(level, gSMILDefaultStr) == 0) {
    int32_t s = SMWriteINIPathFileValue(section, key, SM_INI_TYPE_UTF8, nullptr, 0, path.c_str(), 1);
    // The key being absent already is the state that was asked for, so it counts as success.
    return s == SM_STATUS_NOTHING_TO_REMOVE ? 0 : s;
  }
  return IniWriteText(path, section, key, level);
}

// Of the handlers' parameters only the level reaches the write, so an invalid status from there is
// reported against privlevel.
int32_t Report(CVCmdContext* ctx, int32_t status) {
  if (status == 0) CVCmdPrintf(ctx, "%s", gSMILCommandSuccessMsg);
  else if (status == CVCMD_STATUS_INVALID) CVCmdPrintf(ctx, gSMILInvalidParmMsg, "privlevel");
  else CVCmdPrintf(ctx, gSMILCommandFailureMsg, status);
  return status;
}

int32_t Invalid(CVCmdContext* ctx, const char* name) {
  CVCmdPrintf(ctx, gSMILInvalidParmMsg, name);
  return CVCMD_STATUS_INVALID;
}

// On false, *status holds what the handler must return: 0 after help, invalid after failed
// validation. On true, *status is left unset, so the handler must not read it.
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

}  // namespace

int32_t CmdSetSmilReqGlobalRpl(CVCmdContext* ctx, int32_t count, char** params) {
  int32_t status;
  if (!Prologue(ctx, count, params, kGlobalDesc, &status)) return status;
  const char* level = CVCmdGetText(count, params, "privlevel");
  if (!ValidPrivLevel(level)) return Invalid(ctx, "privlevel");
  std::string path = ProductIniPath(kCorvaneProduct, kSmilIni);
  if (path.empty()) return CVCMD_STATUS_CANNOT_RUN;
  return Report(ctx, WriteLevel(path, "ZQSMIL", "request.globalrpl", level));
}

int32_t CmdSetSmilReqTypeRpl(CVCmdContext* ctx, int32_t count, char** params) {
  int32_t status;
  if (!Prologue(ctx, count, params, kTypeDesc, &status)) return status;
  uint32_t reqtype = 0;
  if (!ParseU32(CVCmdGetText(count, params, "reqtype"), &reqtype)) return Invalid(ctx, "reqtype");
  const char* level = CVCmdGetText(count, params, "privlevel");
  if (!ValidPrivLevel(level)) return Invalid(ctx, "privlevel");
  std::string path = ProductIniPath(kCorvaneProduct, kSmilIni);
  if (path.empty()) return CVCMD_STATUS_CANNOT_RUN;
  char key[256];
  // The key is made from the parsed number, not from the typed text, so different spellings of one
  // number share a key. Ten digits at most fit easily.
  std::snprintf(key, sizeof key, "%u", reqtype);
  return Report(ctx, WriteLevel(path, "SMIL Request Type RPL", key, level));
}

int32_t CmdSetSmilReqSubtypeRpl(CVCmdContext* ctx, int32_t count, char** params) {
  int32_t status;
  if (!Prologue(ctx, count, params, kSubtypeDesc, &status)) return status;
  uint32_t reqtype = 0;
  if (!ParseU32(CVCmdGetText(count, params, "reqtype"), &reqtype)) return Invalid(ctx, "reqtype");
  const char* subtypeText = CVCmdGetText(count, params, "subtype");
  if (!subtypeText) return Invalid(ctx, "subtype");
  // Turns the commas into NULs, so that the loop below can step from item to item: "1,2,3" is read
  // as three strings.
  SMText list(SMUTF8ConvertXSVToYSV(subtypeText, ",", 0, 0, 0));
  if (!list) return Report(ctx, CVCMD_STATUS_NO_MEMORY);
  std::vector<uint32_t> subtypes;
  for (const char* item = list.get(); *item; item += std::strlen(item) + 1) {
    uint32_t v = 0;
    // One bad item refuses the whole list. As no key has been written yet, there are no partial
    // results.
    if (!ParseU32(item, &v)) return Invalid(ctx, "subtype");
    subtypes.push_back(v);
  }
  // An empty item ends the list early: "1,,2" is not a list of numbers.
  if (subtypes.empty() || std::count(subtypeText, subtypeText + std::strlen(subtypeText), ',') + 1 != long(subtypes.size()))
    return Invalid(ctx, "subtype");
  const char* level = CVCmdGetText(count, params, "privlevel");
  if (!ValidPrivLevel(level)) return Invalid(ctx, "privlevel");
  std::string path = ProductIniPath(kCorvaneProduct, kSmilIni);
  if (path.empty()) return CVCMD_STATUS_CANNOT_RUN;
  // Every key is written; the first failure is the result.
  int32_t result = 0;
  // Type 3 with subtypes "1,2" writes the keys "3.1" and "3.2". A repeated subtype does no harm:
  // its key is written again, or for "default" is found already gone, which WriteLevel counts as
  // success.
  for (uint32_t subtype : subtypes) {
    char key[256];
    std::snprintf(key, sizeof key, "%u.%u", reqtype, subtype);
    int32_t s = WriteLevel(path, "SMIL Request Subtype RPL", key, level);
    if (s != 0 && result == 0) result = s;
  }
  return Report(ctx, result);
}
