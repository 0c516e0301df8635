// Dispatch of one command line: options, lookup in the sorted command table,
// parameter validation and the command help.
#include <strings.h>

#include <cstring>
#include <string>

#include "common/report_output.h"
#include "cvcmd.h"

namespace {

// Runs one command line from parsing to clean-up. CVCmdDispatch has CVCmdParseOptions fill the
// context, copies the parameter words and passes them to CVCmdFindCommand, which calls the handler
// found in the table or lists the commands. A handler can check its words and print its help here
// from its own descriptor. The context carries streams, flags and pending error text through these
// steps, and CVCmdEndCommand resets it so that the next script line can reuse it.
struct TypeNameRow {
  int32_t type;
  const char* name;
};
constexpr TypeNameRow kTypeNames[] = {
    {0, "BOOLN"}, {1, "s8"},      {2, "s16"},      {3, "s32"}, {4, "s64"}, {5, "u8"},  {6, "u16"},
    {7, "u32"},   {8, "u64"},     {9, "d64"},      {13, "STRING"}, {14, "USTRING"}, {33, "S16"}, {34, "S32"},
    {35, "S64"},  {37, "U16"},    {38, "U32"},     {39, "U64"}, {40, "D64"},
};
static_assert(sizeof kTypeNames / sizeof kTypeNames[0] == 19);

void PrintSpaces(CVCmdContext* ctx, int n) {
  if (n > 0) CVCmdPrintf(ctx, "%*s", n, "");
}

// The word as typed, except that a secret's value shows as asterisks.
std::string ShownWord(const char* word) {
  const char* eq = std::strchr(word, '=');
  if (!eq) return word;
  std::string name(word, size_t(eq - word));
  // The name ends at the first '='. The mask has a fixed width, so it does not give away the
  // length of the value.
  return CVCmdIsSecretParamName(name.c_str()) ? name + "=********" : std::string(word);
}

}  // namespace

const char* CVCmdTypeName(int32_t type) {
  // Only the low 16 bits select the name: 0x1000D is looked up as 13 and gives STRING.
  int16_t code = int16_t(uint32_t(type) & 0xFFFF);
  for (const auto& row : kTypeNames)
    if (row.type == code) return row.name;
  return "???";
}

// Returns 1 when the words are acceptable, also when there are none, and 0 otherwise. The walk
// goes from the last word to the first and does not stop at a bad one, so the messages come in
// reverse order. With a null descriptor, words other than the command itself are refused.
int32_t CVCmdValidateParams(CVCmdContext* ctx, int32_t paramCount, char** params, const CVCmdDescriptor* desc) {
  if (!ctx) return 0;
  if (paramCount <= 0 || !params) return 1;
  int32_t result = 1;
  for (int32_t i = paramCount - 1; i >= 0; --i) {
    const char* word = params[i];
    if (std::strncmp(word, "command", 7) == 0) continue;
    bool ok = false;
    for (uint32_t r = 0; desc && r < desc->paramCount && !ok; ++r) {
      size_t n = std::strlen(desc->params[r].name);
      // The full name must be followed by exactly one '='. For a parameter "count", "count=5"
      // passes, while "counter=5" and "count==5" do not.
      ok = std::strncmp(word, desc->params[r].name, n) == 0 && word[n] == '=' && word[n + 1] != '=';
    }
    if (!ok) {
      CVCmdControlAddErrorMssgf(ctx, "invalid parameter: %s", ShownWord(word).c_str());
      result = 0;
    }
  }
  return result;
}

int32_t CVCmdPrintCommandHelp(CVCmdContext* ctx, const CVCmdDescriptor* desc, int32_t force) {
  if (!ctx || !desc || (!force && !(ctx->flags & CVCMD_FLAG_HELP))) return 0;
  CVCmdPrintf(ctx, "\nCOMMAND:\n  %s", ctx->cmdName);
  // Two leading blanks plus 20 put the description at column 22, the same column the parameter
  // rows below aim at.
  PrintSpaces(ctx, 20 - int(std::strlen(ctx->cmdName)));
  CVCmdPrintf(ctx, "%s\n", desc->description);
  CVCmdPrintf(ctx, "\nPARAMETERS:\n");
  if (!desc->params || desc->paramCount == 0) CVCmdPrintf(ctx, "  NONE\n");
  for (uint32_t r = 0; desc->params && r < desc->paramCount; ++r) {
    const CVCmdParamDesc& p = desc->params[r];
    const char* type = CVCmdTypeName(p.type);
    CVCmdPrintf(ctx, "  %s=%s", p.name, type);
    // The '=' takes the place missing from 20: a name of 4 and a type of 6 characters leave 9
    // blanks, and 2+4+1+6+9 is column 22.
    int pad = 19 - int(std::strlen(p.name)) - int(std::strlen(type));
    PrintSpaces(ctx, pad < 0 ? 22 : pad);
    CVCmdPrintf(ctx, "%s\n", p.description);
  }
  if (desc->comments) CVCmdPrintf(ctx, "\nCOMMENTS:\n%s\n", desc->comments);
  return 1;
}

int32_t CVCmdPrintHelpIfRequested(CVCmdContext* ctx, const CVCmdDescriptor* desc) {
  return CVCmdPrintCommandHelp(ctx, desc, 0);
}

int32_t CVCmdFindCommand(CVCmdContext* ctx, int32_t paramCount, char** params) {
  int32_t count = 0;
  CVCmdCDTEntry* cdt = CVCmdGetCDT(&count);
  if (!cdt) {
    CVCmdControlAddErrorMssgf(ctx, "cannot get dispatch table");
    return CVCMD_STATUS_CANNOT_RUN;
  }
  if (ctx->flags & CVCMD_FLAG_LIST) {
    CVCmdPrintf(ctx, "\nCOMMANDS:\n");
    for (int32_t i = 0; i < count; ++i) CVCmdPrintf(ctx, "  command=%s\n", cdt[i].cmdName);
    return CVCMD_STATUS_SUCCESS;
  }
  // The binary search relies on the table being sorted in strcmp order, case included; an entry
  // out of order may not be found.
  int32_t lo = 0, hi = count - 1;
  while (lo <= hi) {
    int32_t mid = lo + (hi - lo) / 2;
    int c = std::strcmp(ctx->cmdName, cdt[mid].cmdName);
    if (c == 0) return cdt[mid].handler(ctx, paramCount, params);
    if (c < 0) hi = mid - 1;
    else lo = mid + 1;
  }
  CVCmdControlAddErrorMssgf(ctx, "command %s not found\n", ctx->cmdName);
  return CVCMD_STATUS_INVALID;
}

void CVCmdEndCommand(CVCmdContext* ctx) {
  // The options text has to go out before the streams are closed, so that it lands in a redirected
  // file too.
  if (ctx->flags & (CVCMD_FLAG_LIST | CVCMD_FLAG_HELP)) CVCmdPrintOptionsHelp(ctx);
  if (ctx->pOutStream && ctx->pOutStream != stdout) qel::CloseReport(ctx->pOutStream, ctx->outFileName);
  if (ctx->pErrStream && ctx->pErrStream != stderr) qel::CloseReport(ctx->pErrStream, ctx->errFileName);
  qel::CheckReport(stdout);
  std::fflush(stderr);
  ctx->pOutStream = stdout;
  ctx->pErrStream = stderr;
  ctx->outFileName[0] = ctx->errFileName[0] = ctx->cmdName[0] = '\0';
  ctx->flags = 0;
  // CVCmdParseOptions overwrites errorText without freeing it, so the text must be released here
  // before the context is used again.
  SMSSUTF8StrFree(&ctx->errorText);
}

int32_t CVCmdDispatch(int argc, char** argv, CVCmdContext* ctx) {
  int32_t firstOption = 0;
  int32_t status = CVCmdParseOptions(argc, argv, ctx, &firstOption);
  if (status != CVCMD_STATUS_SUCCESS) {
    CVCmdPrintErrors(ctx);
    CVCmdPrintBanner(ctx);
    CVCmdPrintUsage(ctx);
    CVCmdPrintOptionsHelp(ctx);
    // This status means a null argument, met before the streams were set up, so there is nothing
    // to end.
    if (status == CVCMD_STATUS_CANNOT_RUN) return status;
    // The options text is already printed; with these flags left on, CVCmdEndCommand would print
    // it again.
    ctx->flags &= ~(CVCMD_FLAG_LIST | CVCMD_FLAG_HELP);
    CVCmdEndCommand(ctx);
    return status;
  }
  // Options alone (no command named) have printed what was asked.
  if (!ctx->cmdName[0] && !(ctx->flags & CVCMD_FLAG_LIST)) {
    CVCmdEndCommand(ctx);
    return CVCMD_STATUS_SUCCESS;
  }
  // With "prog command=x a=1 b=2 -?", argc is 5 and firstOption is 3, which leaves 2 parameters.
  int32_t paramCount = argc - firstOption;
  if (paramCount < 0) paramCount = 0;
  char** params = nullptr;
  if (paramCount > 0) {
    params = static_cast<char**>(SMAllocMem(uint32_t(sizeof(char*) * size_t(paramCount))));
    // Parameters get this far only when argv[1] named the command, hence the start at argv + 2.
    // Just the pointers are copied; the text still belongs to argv.
    if (params) std::memcpy(params, argv + 2, sizeof(char*) * size_t(paramCount));
    else paramCount = 0;
  }
  status = CVCmdFindCommand(ctx, paramCount, params);
  if (status == CVCMD_STATUS_INVALID) {
    // An invalid call is run a second time with the help flag on, so that the handler can print
    // its parameters. The first status is the one returned.
    ctx->flags |= CVCMD_FLAG_HELP;
    CVCmdPrintErrors(ctx);
    CVCmdPrintBanner(ctx);
    CVCmdPrintUsage(ctx);
    SMSSUTF8StrFree(&ctx->errorText);
    CVCmdFindCommand(ctx, paramCount, params);
  } else if (status != CVCMD_STATUS_SUCCESS) {
    CVCmdPrintErrors(ctx);
  }
  SMFreeMem(params);
  CVCmdEndCommand(ctx);
  return status;
}
