// The run: one command line, or the lines of a script.
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "common/nowait_file.h"
#include "common/secret_args.h"
#include "cvcmd.h"

namespace {

const char* gProgramName = "";
constexpr size_t kMaxScriptLine = 255;

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

uint32_t ReadDecimal(const char* text) {
  uint32_t v = 0;
  for (const char* p = text; *p >= '0' && *p <= '9' && v < 100000000; ++p) v = v * 10 + uint32_t(*p - '0');
  return v;
}

// True when the text, after leading blanks, is empty or a comment.
bool IsBlankOrComment(const char* line) {
  while (*line == ' ' || *line == '\t') ++line;
  return !*line || *line == ';' || *line == '#';
}

int32_t RunScript(CVCmdContext* ctx, FILE* script, uint32_t maxErrors) {
  int32_t lastFailure = 0;
  bool anyCommand = false;
  uint32_t failures = 0;
  uint32_t lineNumber = 0;
  // The longest line allowed, a carriage return and the NUL: a longer line
  // is dropped while it is read, never held.
  char buf[kMaxScriptLine + 2];
  qel::LineStatus got;
  size_t len = 0;
  while (!CVCmdStopRequested() && (got = qel::ReadBoundedLine(script, buf, sizeof buf, &len)) != qel::LineStatus::kEnd) {
    ++lineNumber;
    if (got == qel::LineStatus::kBinary) {
      // A NUL byte means the file holds no text: nothing after it is read.
      CVCmdPrintErrorf(ctx, "Error! script line %u holds a NUL byte; the script is not a text file\n", lineNumber);
      return CVCMD_STATUS_INVALID;
    }
    char* line = buf;
    while (len && line[len - 1] == '\r') line[--len] = '\0';
    while (*line == ' ' || *line == '\t') ++line;
    if (IsBlankOrComment(line) && (got == qel::LineStatus::kLine || *line)) continue;
    int32_t status;
    if (got == qel::LineStatus::kTooLong || std::strlen(line) > kMaxScriptLine) {
      // An over-long line is refused whole rather than run in pieces.
      CVCmdPrintErrorf(ctx, "Error! script line %u is longer than %zu characters\n", lineNumber, kMaxScriptLine);
      status = CVCMD_STATUS_INVALID;
    } else {
      int32_t argc = 0;
      char** argv = CVCmdBuildArgv(gProgramName, line, &argc);
      if (!argv) {
        CVCmdPrintErrors(ctx);
        CVCmdPrintBanner(ctx);
        CVCmdPrintUsage(ctx);
        CVCmdPrintOptionsHelp(ctx);
        return CVCMD_STATUS_NO_MEMORY;
      }
      status = CVCmdDispatch(argc, argv, ctx);
      SMFreeMem(argv);
    }
    anyCommand = true;
    if (status != CVCMD_STATUS_SUCCESS) {
      // The script's result reflects every failed line, not only the last.
      lastFailure = status;
      if (maxErrors && ++failures >= maxErrors) break;
    }
  }
  if (std::ferror(script)) {
    CVCmdPrintErrorf(ctx, "Error! script cannot be read after line %u\n", lineNumber);
    return CVCMD_STATUS_CANNOT_RUN;
  }
  return anyCommand ? lastFailure : CVCMD_STATUS_CANNOT_RUN;
}

}  // namespace

const char* CVCmdProgramName() { return gProgramName; }

bool CVCmdIsSecretParamName(const char* name) {
  if (qel::IsSecretObjectName(name)) return true;
  int32_t rows = 0;
  const CVCmdSecretParam* secrets = CVCmdGetSecretParams(&rows);
  for (int32_t r = 0; secrets != nullptr && r < rows; ++r)
    if (strcasecmp(secrets[r].name, name) == 0) return true;
  return false;
}

void CVCmdWipeSecretParams(int argc, char** argv) {
  // The command is named as CVCmdParseOptions finds it; its parameters
  // follow the first word.
  if (argc < 3 || !argv || std::strncmp(argv[1], "command", 7) != 0) return;
  const char* command = SMNVPGetUTF8ParamValueByUTF8Name(argc - 1, argv + 1, "command", 1);
  int32_t rows = 0;
  const CVCmdSecretParam* secrets = CVCmdGetSecretParams(&rows);
  if (!command || !secrets) return;
  for (int32_t r = 0; r < rows; ++r) {
    if (std::strcmp(secrets[r].command, command) != 0) continue;
    const size_t n = std::strlen(secrets[r].name);
    for (int i = 2; i < argc; ++i)
      if (std::strncmp(argv[i], secrets[r].name, n) == 0 && argv[i][n] == '=') qel::WipeArg(argv[i], n + 1);
  }
}

int32_t CVCmdRun(int argc, char** argv) {
  gProgramName = argc > 0 && argv[0] ? argv[0] : "";
  if (CVCmdInit() != CVCMD_STATUS_SUCCESS) return CVCMD_STATUS_CANNOT_RUN;
  CVCmdContext ctx{};
  int32_t status;
  int scriptAt = -1;
  for (int i = 1; argc > 2 && i < argc - 1 && scriptAt < 0; ++i)
    if (strcasecmp(argv[i], "-script") == 0) scriptAt = i + 1;
  if (scriptAt < 0) {
    status = CVCmdDispatch(argc, argv, &ctx);
  } else {
    // A FIFO or device opens without waiting; a directory is no script.
    FilePtr script(qel::FopenReadNoWait(argv[scriptAt], qel::kFileRegular | qel::kFileBlock | qel::kFileChar | qel::kFileFifo));
    if (!script) {
      CVCmdExit();
      return CVCMD_STATUS_CANNOT_RUN;
    }
    uint32_t maxErrors = 0;
    if (scriptAt + 2 < argc && strcasecmp(argv[scriptAt + 1], "-maxerrors") == 0)
      maxErrors = ReadDecimal(argv[scriptAt + 2]);
    status = RunScript(&ctx, script.get(), maxErrors);
  }
  CVCmdExit();
  return status;
}

// The low eight bits of the status, except that a failure whose low byte is
// 0 (256, 512 ...) exits 1 rather than reporting success.
int32_t CVCmdExitStatus(int32_t status) {
  int32_t low = int32_t(uint32_t(status) & 0xFF);
  return status != 0 && low == 0 ? 1 : low;
}
