// setmasteruserpw: the instrumentation master user's password, plain or
// hex-encoded, set through the security library.
#include <cstdio>
#include <cstring>
#include <string>

#include "pardic.h"
#include "symtable.h"

namespace {

// Checks the new and optional old password, decodes them if they were given in hexadecimal, and
// passes them to a function in a library loaded for this one call. CmdSetMasterUserPw drives the
// steps in order: help, validation, length limits, decoding, then SetMasterUserPassword. Once the
// parameters have been validated, failures go through Fail, which adds the general failure message
// to any specific one.
constexpr uint32_t kMaxPassword = 255;
constexpr size_t kMaxEncoded = 514;  // "0x" and 512 hexadecimal digits
// Equals the 512 digits allowed by kMaxEncoded at two digits per byte.
constexpr size_t kDecodedRoom = 256;
constexpr const char* kFailedMsg = "Password setting failed\n";

// The help texts name the limit, formatted when the command runs.
char gNewPwHelp[64];
char gOldPwHelp[64];
// The rows hold pointers to the two help buffers, which stay empty until the handler formats them.
CVCmdParamDesc gParams[] = {
    {"newpw", CVCMD_TYPE_STRING, 0, gNewPwHelp},
    {"oldpw", CVCMD_TYPE_STRING, 0, gOldPwHelp},
    {"encoded", CVCMD_TYPE_BOOLN, 0, "new password is encoded"},
};
const CVCmdDescriptor kDesc = {
    "Sets password for master user",
    "This command allows you to set the password for the master user.\n"
    "If old password is specified, the master user must exist and\n"
    "the old password must match the current password for the master user.\n"
    "If old password is not specified, the master user must not exist or\n"
    "the current password for the master user must be the default password.",
    gParams, 3};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Requires an even length, so "0x4" fails. A bare "0x" passes here and is refused by HexDecode for
// its empty result.
bool IsHexEncoded(const char* text) {
  size_t n = std::strlen(text);
  if (n < 2 || n % 2 != 0 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return false;
  for (size_t i = 2; i < n; ++i)
    if (HexDigit(text[i]) < 0) return false;
  return true;
}

// Two digits per byte. A decoded NUL would cut the password short, so it is
// refused, as is an empty result.
bool HexDecode(const char* text, std::string* out) {
  out->clear();
  // Relies on IsHexEncoded having passed: the digits are valid and come in pairs, so text[i + 1]
  // is never beyond the end. "0x4142" gives "AB".
  for (size_t i = 2; text[i]; i += 2) {
    char byte = char(HexDigit(text[i]) * 16 + HexDigit(text[i + 1]));
    if (byte == '\0' || out->size() >= kDecodedRoom) return false;
    out->push_back(byte);
  }
  return !out->empty();
}

using SetPswdFn = int32_t (*)(const char*, const char*);

// A null oldPassword means none was given. Whatever nonzero status the library returns becomes
// CVCMD_STATUS_CANNOT_RUN.
int32_t SetMasterUserPassword(const char* newPassword, const char* oldPassword) {
  char file[32];
  std::snprintf(file, sizeof file, "lib%s.so", "zqsecp32");
  std::string path = ProductFilePath(kInstProduct, SM_PATH_TYPE_BIN, "bin", file);
  if (path.empty()) return CVCMD_STATUS_CANNOT_RUN;
  const char* names[] = {"SMSecSetMasterUserPswd"};
  // lib must stay in scope across the call below, because its destructor unlinks the function and
  // unloads the library.
  auto lib = SymTableLoad(path.c_str(), names, 1);
  if (!lib) return CVCMD_STATUS_CANNOT_RUN;
  int32_t s = SymTableFn<SetPswdFn>(lib.get(), "SMSecSetMasterUserPswd")(newPassword, oldPassword);
  return s == 0 ? 0 : CVCMD_STATUS_CANNOT_RUN;
}

int32_t Fail(CVCmdContext* ctx, int32_t status, const char* message = nullptr) {
  // message is used as the format, with the limit as its one argument. A message may contain a
  // single %u or no conversion at all; an unused argument is harmless.
  if (message) CVCmdPrintErrorf(ctx, message, kMaxPassword);
  CVCmdPrintErrorf(ctx, "%s", kFailedMsg);
  return status;
}

}  // namespace

int32_t CmdSetMasterUserPw(CVCmdContext* ctx, int32_t count, char** params) {
  // Has to run before the help check, or the help would show empty parameter descriptions.
  std::snprintf(gNewPwHelp, sizeof gNewPwHelp, "new password (required); maximum length is %u", kMaxPassword);
  std::snprintf(gOldPwHelp, sizeof gOldPwHelp, "old password (required); maximum length is %u", kMaxPassword);
  if (CVCmdPrintHelpIfRequested(ctx, &kDesc)) return 0;
  if (!CVCmdValidateParams(ctx, count, params, &kDesc)) return CVCMD_STATUS_INVALID;
  bool ok = true;
  bool encoded = BoolParam(count, params, "encoded", false, &ok);
  if (!ok) return Fail(ctx, CVCMD_STATUS_INVALID);
  // Encoded text is measured before decoding, so it gets the larger limit.
  size_t limit = encoded ? kMaxEncoded : kMaxPassword;
  const char* newPw = CVCmdGetText(count, params, "newpw");
  if (!newPw) return Fail(ctx, CVCMD_STATUS_INVALID);
  if (!*newPw) return Fail(ctx, CVCMD_STATUS_INVALID, "Error! New password must be specified\n");
  if (std::strlen(newPw) > limit)
    return Fail(ctx, CVCMD_STATUS_INVALID, "Error! New password too long; maximum length is %u\n");
  const char* oldPw = CVCmdGetText(count, params, "oldpw");
  // An empty old password counts as not given.
  if (oldPw && !*oldPw) oldPw = nullptr;
  if (oldPw && std::strlen(oldPw) > limit)
    return Fail(ctx, CVCMD_STATUS_INVALID, "Error! Old password too long; maximum length is %u\n");
  int32_t s;
  if (!encoded) {
    s = SetMasterUserPassword(newPw, oldPw);
  } else {
    std::string newText, oldText;
    if (!IsHexEncoded(newPw) || !HexDecode(newPw, &newText))
      return Fail(ctx, CVCMD_STATUS_INVALID, "Error! new password improperly encoded\n");
    if (oldPw && (!IsHexEncoded(oldPw) || !HexDecode(oldPw, &oldText)))
      return Fail(ctx, CVCMD_STATUS_INVALID, "Error! old password improperly encoded\n");
    // Null is passed on instead of an empty string, so that "no old password" stays distinct after
    // decoding.
    s = SetMasterUserPassword(newText.c_str(), oldPw ? oldText.c_str() : nullptr);
  }
  return s == 0 ? 0 : Fail(ctx, s);
}
