// Command table of the framework's test program: commands that wait for a
// stop request, fail with a given status and echo their words.
#include <cstdlib>
#include <cstring>

#include "cvcmd.h"

namespace {

// Supplies a test program with four commands, three of them defined here, plus its
// secret-parameter list and banner. Each handler here first answers a help request from its
// descriptor and returns 0. Status and wait then validate their words against the same descriptor,
// while echo skips that step. Output goes through the context passed to the handler.
constexpr CVCmdParamDesc kStatusParams[] = {{"status", CVCMD_TYPE_S32, 0, "status to return"}};
constexpr CVCmdDescriptor kStatusDesc = {"Returns the given status", nullptr, kStatusParams, 1};
// The names are 1, 1, 18, 13 and 14 characters long, so the help text meets both short and long
// ones.
constexpr CVCmdParamDesc kEchoParams[] = {
    {"a", CVCMD_TYPE_STRING, 0, "a word"},
    {"b", CVCMD_TYPE_STRING, 0, "another word"},
    {"averylongparameter", CVCMD_TYPE_STRING, 0, "a long name"},
    {"thirteenchars", CVCMD_TYPE_STRING, 0, "nineteen"},
    {"fourteenchars_", CVCMD_TYPE_STRING, 0, "twenty"},
};
// The last number is the length of kEchoParams, written by hand: change both together.
constexpr CVCmdDescriptor kEchoDesc = {"Prints its words, validating none", nullptr, kEchoParams, 5};
constexpr CVCmdDescriptor kWaitDesc = {"Waits for a stop request", nullptr, nullptr, 0};

void Cleanup(void* arg) {
  CVCmdContext* ctx = static_cast<CVCmdContext*>(arg);
  CVCmdPrintf(ctx, "cleanup\n");
}

int32_t CmdStatus(CVCmdContext* ctx, int32_t count, char** params) {
  if (CVCmdPrintHelpIfRequested(ctx, &kStatusDesc)) return 0;
  if (!CVCmdValidateParams(ctx, count, params, &kStatusDesc)) return CVCMD_STATUS_INVALID;
  int32_t status = 0;
  CVCmdGetParam(count, params, "status", CVCMD_TYPE_S32, &status);
  CVCmdPrintf(ctx, "status %d\n", status);
  return status;
}

int32_t CmdEcho(CVCmdContext* ctx, int32_t count, char** params) {
  if (CVCmdPrintHelpIfRequested(ctx, &kEchoDesc)) return 0;
  // Words are printed raw, in order and one per line, so brackets show empty words and stray
  // spaces.
  for (int32_t i = 0; i < count; ++i) CVCmdPrintf(ctx, "[%s]\n", params[i]);
  return 0;
}

int32_t CmdWait(CVCmdContext* ctx, int32_t count, char** params) {
  if (CVCmdPrintHelpIfRequested(ctx, &kWaitDesc)) return 0;
  if (!CVCmdValidateParams(ctx, count, params, &kWaitDesc)) return CVCMD_STATUS_INVALID;
  // Registered before "waiting" is printed, so whoever sees that word knows the cleanup is in
  // place. The context is its argument and must still be valid when it runs.
  CVCmdAddCleanup(Cleanup, ctx);
  CVCmdPrintf(ctx, "waiting\n");
  CVCmdWaitForStop();
  CVCmdPrintf(ctx, "stopped\n");
  return 0;
}

CVCmdCDTEntry cdt[] = {
    {"wait", CmdWait},
    {"status", CmdStatus},
      {"echo", CmdEcho},
    {"hello", CVCmdHello},
};

}  // namespace

const CVCmdSecretParam* CVCmdGetSecretParams(int32_t* count) {
  // Static storage keeps the returned pointer valid after the call. The entry names parameter b of
  // echo.
  static constexpr CVCmdSecretParam kSecrets[] = {
      {"echo", "b"},
  };
  *count = int32_t(sizeof kSecrets / sizeof kSecrets[0]);
  return kSecrets;
}

CVCmdCDTEntry* CVCmdGetCDT(int32_t* count) {
  *count = int32_t(sizeof cdt / sizeof cdt[0]);
  // The table is not const because callers get a mutable pointer; its count follows the array's
  // size.
  return cdt;
}

const char* CVCmdGetBanner() { return "cfgtest"; }
