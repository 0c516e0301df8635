// The command framework of lumvek and pardic: command table, descriptors,
// the per-run context, output and the services handlers may call.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "zqsupt.h"

// Statuses of the framework; handlers add their own.
constexpr int32_t CVCMD_STATUS_SUCCESS = 0;
constexpr int32_t CVCMD_STATUS_INVALID = 271;
constexpr int32_t CVCMD_STATUS_NO_MEMORY = 272;
constexpr int32_t CVCMD_STATUS_CANNOT_RUN = -1;

// Context flags.
constexpr uint32_t CVCMD_FLAG_LIST = 0x01;
constexpr uint32_t CVCMD_FLAG_HELP = 0x02;
constexpr uint32_t CVCMD_FLAG_ERR_APPEND = 0x04;
constexpr uint32_t CVCMD_FLAG_OUT_APPEND = 0x08;
constexpr uint32_t CVCMD_TS_MASK = 0xF0;
// Print level of CVCmdPrintf and CVCmdPrintErrorf.
constexpr uint32_t CVCMD_LEVEL_DEFAULT = 128;

constexpr uint32_t CVCMD_NAME_SIZE = 256;

struct CVCmdContext {
  FILE* pOutStream;
  FILE* pErrStream;
  SMSSUTF8Str errorText;
  uint32_t flags;
  char outFileName[CVCMD_NAME_SIZE];
  char errFileName[CVCMD_NAME_SIZE];
  char cmdName[CVCMD_NAME_SIZE];
};

using CVCmdHandler = int32_t (*)(CVCmdContext* ctx, int32_t paramCount, char** params);

struct CVCmdCDTEntry {
  const char* cmdName;
  CVCmdHandler handler;
};

// Parameter type codes.
enum CVCmdType : int32_t {
  CVCMD_TYPE_BOOLN = 0,
  CVCMD_TYPE_S32 = 3,
  CVCMD_TYPE_U8 = 5,
  CVCMD_TYPE_U32 = 7,
  CVCMD_TYPE_STRING = 13,
};

struct CVCmdParamDesc {
  const char* name;
  int32_t type;
  int32_t reserved;
  const char* description;
};

struct CVCmdDescriptor {
  const char* description;
  const char* comments;
  const CVCmdParamDesc* params;
  uint32_t paramCount;
};

// Supplied by each program: its command table and row count, and the
// banner line printed before the usage line.
CVCmdCDTEntry* CVCmdGetCDT(int32_t* count);
const char* CVCmdGetBanner();
// The program's own name (its first argument), set by CVCmdRun.
const char* CVCmdProgramName();

// Supplied by each program: the parameters whose values are secrets
// (passwords), by command name.
struct CVCmdSecretParam {
  const char* command;
  const char* name;
};
const CVCmdSecretParam* CVCmdGetSecretParams(int32_t* count);
// Whether a parameter name, of any command, names a secret: one of the
// program's secret parameters or a password-like name (any letter case).
bool CVCmdIsSecretParamName(const char* name);
// Zeroes the values of the named command's secret parameters ("name=" stays)
// in the argument text, which every local user can read; the run works on
// its own copy of the words.
void CVCmdWipeSecretParams(int argc, char** argv);

// Entry and dispatch.
int32_t CVCmdRun(int argc, char** argv);
int32_t CVCmdExitStatus(int32_t status);
int32_t CVCmdParseOptions(int argc, char** argv, CVCmdContext* ctx, int32_t* firstOption);
int32_t CVCmdDispatch(int argc, char** argv, CVCmdContext* ctx);
int32_t CVCmdFindCommand(CVCmdContext* ctx, int32_t paramCount, char** params);
void CVCmdEndCommand(CVCmdContext* ctx);
// Splits a text whose first word is a quoted program name; returns the
// argument count and, when argv is given, fills argv and chars.
int32_t CVCmdSplitCommandLine(const char* text, char** argv, char* chars, uint32_t* charCount);
char** CVCmdBuildArgv(const char* programName, const char* line, int32_t* argc);

// Validation and help.
int32_t CVCmdValidateParams(CVCmdContext* ctx, int32_t paramCount, char** params, const CVCmdDescriptor* desc);
int32_t CVCmdPrintHelpIfRequested(CVCmdContext* ctx, const CVCmdDescriptor* desc);
int32_t CVCmdPrintCommandHelp(CVCmdContext* ctx, const CVCmdDescriptor* desc, int32_t force);
const char* CVCmdTypeName(int32_t type);
void CVCmdPrintBanner(CVCmdContext* ctx);
void CVCmdPrintUsage(CVCmdContext* ctx);
void CVCmdPrintOptionsHelp(CVCmdContext* ctx);

// Output.
int32_t CVCmdVPrint(CVCmdContext* ctx, bool toError, uint32_t level, const char* format, va_list ap)
    __attribute__((format(printf, 4, 0)));
int32_t CVCmdPrintf(CVCmdContext* ctx, const char* format, ...) __attribute__((format(printf, 2, 3)));
int32_t CVCmdPrintErrorf(CVCmdContext* ctx, const char* format, ...) __attribute__((format(printf, 2, 3)));
void CVCmdControlAddErrorMssgf(CVCmdContext* ctx, const char* format, ...) __attribute__((format(printf, 2, 3)));
void CVCmdPrintErrors(CVCmdContext* ctx);

// Control data, start-up and stop requests.
int32_t CVCmdInit();
void CVCmdExit();
bool CVCmdStopRequested();
void CVCmdWaitForStop();
void CVCmdPause(int32_t msecs);
using CVCmdCleanupFn = void (*)(void* arg);
int32_t CVCmdAddCleanup(CVCmdCleanupFn fn, void* arg);

// Worker threads and iteration.
using CVCmdBodyFn = int32_t (*)(void* arg, int32_t index, int32_t count);
struct CVCmdNThreadControl;
struct CVCmdNThreadEntry {
  CVCmdNThreadControl* pControl;
  CVCmdBodyFn body;
  void* arg;
  uintptr_t thread;
  int32_t index;
  int32_t count;
};
struct CVCmdNThreadControl {
  CVCmdContext* ctx;
  void* mutex;
  void* pThreadCtrlExitEvt;
  int32_t running;
  int32_t threadCount;
  CVCmdNThreadEntry* entries;
};
CVCmdNThreadControl* CVCmdStartThreads(CVCmdContext* ctx, CVCmdBodyFn body, void* arg, int32_t* status,
                                       int32_t count);
CVCmdNThreadControl* CVCmdStartThreadsByParam(CVCmdContext* ctx, int32_t paramCount, char** params,
                                              CVCmdBodyFn body, void* arg, int32_t* status, int32_t min,
                                              int32_t max, int32_t def);
void CVCmdWaitThreads(CVCmdNThreadControl* ntc, int32_t msecs);
void CVCmdStopThreads(CVCmdNThreadControl* ntc);
int32_t CVCmdIterate(CVCmdContext* ctx, CVCmdBodyFn body, void* arg, int32_t* status, int32_t count,
                     int32_t pauseMsecs);
int32_t CVCmdIterateByParam(CVCmdContext* ctx, int32_t paramCount, char** params, CVCmdBodyFn body, void* arg,
                            int32_t* status, int32_t min, int32_t max, int32_t def);

// Lookups.
const char* CVCmdFindArgValue(int32_t count, char** words, const char* name, int32_t flag);
int32_t CVCmdArgPresent(int32_t count, char** words, const char* word, int32_t flag);
int32_t CVCmdMultiStrFind(const char* list, const char* text, int32_t flag);

// Printing by category, padded labels and typed values.
int32_t CVCmdPrintLevel(CVCmdContext* ctx, uint32_t category, uint32_t mask, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
int32_t CVCmdPrintErrorLevel(CVCmdContext* ctx, uint32_t category, uint32_t mask, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
int32_t CVCmdPrintPadded(CVCmdContext* ctx, const char* label, uint32_t width, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
int32_t CVCmdPrintTypedValue(CVCmdContext* ctx, const void* value, uint32_t size);

// INI ordinal index allocator: the number for an entry, -1 on failure, -2
// for a duplicate. Flag 8: an existing entry of that name is updated.
constexpr uint32_t CVCMD_ORDINAL_UPDATE = 8;
constexpr int32_t CVCMD_ORDINAL_MAX = 64;
int32_t CVCmdLoadINIAliasOrdinalMap(CVCmdContext* ctx, const char* entryName, uint32_t flags, const char* iniPath,
                                    const char* section);

// The sample command.
int32_t CVCmdHello(CVCmdContext* ctx, int32_t paramCount, char** params);

// Bounded string and file functions.
extern "C" {
int strcpy_s(char* dest, size_t size, const char* src);
int strcat_s(char* dest, size_t size, const char* src);
int strncpy_s(char* dest, size_t size, const char* src, size_t count);
int fopen_s(FILE** file, const char* path, const char* mode);
}

// Reads a parameter of a type code into value; 0 when converted.
template <typename T>
inline int32_t CVCmdGetParam(int32_t count, char** params, const char* name, int32_t type, T* value) {
  uint32_t size = sizeof(T);
  return SMNVPUTF8ToTypeValue(count, params, name, 1, value, &size, type);
}
inline const char* CVCmdGetText(int32_t count, char** params, const char* name) {
  return SMNVPGetUTF8ParamValueByUTF8Name(count, params, name, 1);
}
