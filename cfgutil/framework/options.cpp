// Option parsing, the banner, the usage line and the options text.
#include <cstring>
#include <strings.h>

#include "common/report_output.h"
#include "common/user_file.h"
#include "cvcmd.h"

namespace {

// Turns the option words of a command line into context state and holds the general help texts.
// CVCmdParseOptions resets the context, takes the command name from the first word, skips the
// parameters and then reads options to the end of the line. Problems are collected as error text
// rather than ending the parse at once, so one run can report several. Redirected streams opened
// on the way stay in the context until CVCmdEndCommand closes them.
constexpr const char* kOptionsText[] = {
    "",
    "OPTIONS:",
    "  -?                  Display help",
    "  -ts LEVEL           Prepend output with timestamp",
    "  -outc FILE          Redirect stdout to FILE, use -outa to append",
    "  -errc FILE          Redirect stderr to FILE, use -erra to append",
    "  -script FILE        Read commands from FILE",
    "  -maxerrors N        Max number of script errors tolerated before exit",
    "                      Default is (0) continue on all errors",
    "",
    "NOTES:",
    "If \"-ts\" is specified, output is prepended with timestamp depending on given",
    "priority level: 4=low(all output), 3=medium, 2=high, 1=reserved(default).",
    "Type \"command -?\" or \"command=?\" to get a list of available commands.",
    "Type \"command=COMMAND -?\" to get a list of available parameters for COMMAND.",
    "Enclosing quotes must be in Windows/Linux format: param=\"some string\".",
    "A script file should contain a valid command as displayed by the command=?",
    "and its parameters and options on each line. If errors occur while",
    "running the script, return value is SM_STATUS_CVCMD_SCRIPT_ERROR.",
};

struct RedirectOption {
  const char* prefix;
  bool error;
  bool append;
};
constexpr RedirectOption kRedirects[] = {
    {"-outc", false, false},
    {"-outa", false, true},
    {"-errc", true, false},
    {"-erra", true, true},
};

// Indexed by level minus one. Each mask contains the bits of the one before, so a higher level
// stamps everything a lower one does and more.
constexpr uint32_t kTimestampMasks[] = {0x10, 0x30, 0x70, 0xF0};

void OpenRedirect(CVCmdContext* ctx, const RedirectOption& r, const char* name) {
  FILE** stream = r.error ? &ctx->pErrStream : &ctx->pOutStream;
  FILE* standard = r.error ? stderr : stdout;
  char* stored = r.error ? ctx->errFileName : ctx->outFileName;
  // A repeated option replaces the earlier file, which must be closed while its name is still
  // stored.
  if (*stream && *stream != standard) qel::CloseReport(*stream, stored);
  *stream = standard;
  // Until the new file is open, the context points at the standard stream with no name, so a
  // failed open leaves it usable.
  stored[0] = '\0';
  // A regular file only, through links the shared rule follows; new ones private.
  FILE* f = qel::FopenForWriting(name, r.append, 0600);
  if (!f) {
    CVCmdControlAddErrorMssgf(ctx, r.append ? "unable to open file %s for appending" : "unable to open file %s for writing",
                              name);
    return;
  }
  *stream = f;
  // The name is kept for closing the stream and for error reports on it.
  strcpy_s(stored, CVCMD_NAME_SIZE, name);
  if (r.append) ctx->flags |= r.error ? CVCMD_FLAG_ERR_APPEND : CVCMD_FLAG_OUT_APPEND;
}

}  // namespace

void CVCmdPrintBanner(CVCmdContext* ctx) { CVCmdPrintf(ctx, "%s\n", CVCmdGetBanner()); }

void CVCmdPrintUsage(CVCmdContext* ctx) {
  const char* name = CVCmdProgramName();
  const char* slash = std::strrchr(name, '/');
  CVCmdPrintf(ctx, "Usage: %s command=COMMAND [PARAMETERS...] [OPTIONS...]\n", slash ? slash + 1 : name);
}

void CVCmdPrintOptionsHelp(CVCmdContext* ctx) {
  for (const char* line : kOptionsText) CVCmdPrintf(ctx, "%s\n", line);
}

int32_t CVCmdParseOptions(int argc, char** argv, CVCmdContext* ctx, int32_t* firstOption) {
  if (!argv || !ctx || !firstOption) return CVCMD_STATUS_CANNOT_RUN;
  ctx->pOutStream = stdout;
  ctx->pErrStream = stderr;
  // Plain assignment, not a free: text left from an earlier command must already have been
  // released by CVCmdEndCommand.
  ctx->errorText = SMSSUTF8Str{};
  // Equal to the mask of timestamp level 1, the default.
  ctx->flags = 0x10;
  ctx->outFileName[0] = ctx->errFileName[0] = ctx->cmdName[0] = '\0';
  if (argc < 2) return CVCMD_STATUS_INVALID;
  SMSSUTF8StrAlloc(&ctx->errorText, 256);

  int paramStart = 1;
  bool named = false;
  if (std::strncmp(argv[1], "command", 7) == 0) {
    const char* value = SMNVPGetUTF8ParamValueByUTF8Name(argc - 1, argv + 1, "command", 1);
    size_t len = value ? std::strlen(value) : 0;
    // A command word without a value and "command=?" both ask for the list; cmdName then stays
    // empty.
    if (!value || std::strcmp(value, "?") == 0) ctx->flags |= CVCMD_FLAG_LIST;
    else if (len >= 1 && len <= 255) strcpy_s(ctx->cmdName, CVCMD_NAME_SIZE, value);
    else CVCmdControlAddErrorMssgf(ctx, "command name length out of range [1...%u]", CVCMD_NAME_SIZE);
    named = true;
    paramStart = 2;
  }
  // Parameters run up to the first word starting with '-'. The result is not that word's index but
  // a number that makes argc - *firstOption the parameter count: for argc 5, optStart 4 and
  // paramStart 2 it is 3, so 2 parameters.
  int optStart = paramStart;
  while (optStart < argc && argv[optStart][0] != '-') ++optStart;
  *firstOption = (argc - optStart) + paramStart;
  // The value 1 here means that no option was found; without a command either, there is nothing to
  // do.
  if (*firstOption == 1 && !named) return CVCMD_STATUS_INVALID;

  for (int i = optStart; i < argc; ++i) {
    const char* opt = argv[i];
    if (std::strcmp(opt, "-?") == 0) {
      ctx->flags |= CVCMD_FLAG_HELP;
      continue;
    }
    if (std::strcmp(opt, "-ts") == 0) {
      if (i + 1 >= argc) break;
      const char* level = argv[++i];
      // The length test comes first, so "12" is refused, and the digit range keeps the index
      // within the four masks.
      if (std::strlen(level) == 1 && level[0] >= '1' && level[0] <= '4') ctx->flags |= kTimestampMasks[level[0] - '1'];
      else CVCmdControlAddErrorMssgf(ctx, "invalid timestamp level");
      continue;
    }
    const RedirectOption* redirect = nullptr;
    for (const auto& r : kRedirects)
      if (std::strncmp(opt, r.prefix, std::strlen(r.prefix)) == 0) redirect = &r;
    if (redirect) {
      if (i + 1 >= argc) break;
      // The file name is the next word, whatever it looks like, and the index moves past it.
      const char* name = argv[++i];
      size_t len = std::strlen(name);
      if (len < 1 || len > 255) CVCmdControlAddErrorMssgf(ctx, "file name length out of range [1...%u]", CVCMD_NAME_SIZE);
      else OpenRedirect(ctx, *redirect, name);
      continue;
    }
    // Parameters placed after the first option end up here too. So do -script and -maxerrors on a
    // script line, since CVCmdRun handles them only for the program's own command line.
    CVCmdControlAddErrorMssgf(ctx, "invalid option %s", opt);
  }
  if (ctx->errorText.length > 0) {
    // CVCmdDispatch prints the errors and the full usage itself, so the requests for help are
    // dropped.
    ctx->flags &= ~(CVCMD_FLAG_LIST | CVCMD_FLAG_HELP);
    return CVCMD_STATUS_INVALID;
  }
  if (ctx->flags & (CVCMD_FLAG_LIST | CVCMD_FLAG_HELP)) {
    // Only the heading is printed now; the command's own output follows, and CVCmdEndCommand adds
    // the options text last.
    CVCmdPrintBanner(ctx);
    CVCmdPrintUsage(ctx);
  }
  return CVCMD_STATUS_SUCCESS;
}
