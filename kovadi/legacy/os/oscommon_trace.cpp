/*
 * Turns printf-style calls into time-stamped lines on stdout. A line is built in the trace
 * object's own buffer under its lock, and only then do the masks decide whether it is printed.
 * Console printing goes past the masks and has a separate lock and buffer.
 */
#include "legacy/os/oscommon_trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "legacy/os/oscommon_sys.h"

OSCommonTrace tracelog;

namespace {
std::mutex* g_printLock = nullptr;

// Formats "%08d " and the caller's text into the line buffer; the text is cut
// at the buffer's end.
void FormatLine(OSCommonTrace* trace, const char* format, va_list args) {
  // The tick is printed as a signed number, so values from 2^31 up appear negative. A
  // nine-character prefix leaves 1015 bytes for the text and its terminator.
  int prefix = std::snprintf(trace->line, sizeof trace->line, "%08d ", int(OSCommonGetTickMs()));
  if (prefix < 0 || size_t(prefix) >= sizeof trace->line) prefix = 0;
  std::vsnprintf(trace->line + prefix, sizeof trace->line - size_t(prefix), format, args);
}
}  // namespace

const char* OSCommonTraceBaseName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

int OSCommonTraceWrite(OSCommonTrace* trace, uint32_t component, uint32_t category, const char* format, ...) {
  // With a mask or the switch at 0 nothing can be printed, so the call ends before it takes the
  // lock.
  if (!trace || !format || trace->categoryMask == 0 || trace->enabled == 0 || trace->componentMask == 0) return 0;
  OSCommonMutexLock(&trace->lock);
  va_list args;
  va_start(args, format);
  FormatLine(trace, format, args);
  va_end(args);
  // One shared bit in each mask is enough. A line that fails here still stays in trace->line.
  if ((category & trace->categoryMask) && (component & trace->componentMask) && (trace->enabled & 1)) {
    std::fputs(trace->line, stdout);
    std::fflush(stdout);
  }
  OSCommonMutexUnlock(&trace->lock);
  return 0;
}

int OSCommonTraceWriteText(uint32_t component, uint32_t category, const char* format, ...) {
  std::unique_ptr<char[]> text(new (std::nothrow) char[1024]);
  if (!text) return -1;
  va_list args;
  va_start(args, format);
  std::vsnprintf(text.get(), 1024, format, args);
  va_end(args);
  // The finished text goes through "%s", so a percent sign in it is not read as a format again.
  return OSCommonTraceWrite(&tracelog, component, category, "%s", text.get());
}

int OSCommonConsolePrint(const char* format, ...) {
  OSCommonMutexLock(&g_printLock);
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::fputs(text, stdout);
  OSCommonMutexUnlock(&g_printLock);
  return 0;
}

OSCommonTrace* OSCommonTraceSetCategoryMask(OSCommonTrace* trace, uint32_t mask) {
  trace->categoryMask = mask;
  return trace;
}

OSCommonTrace* OSCommonTraceSetComponentMask(OSCommonTrace* trace, uint32_t mask) {
  trace->componentMask = mask;
  return trace;
}

OSCommonTrace* OSCommonTraceSetSwitch(OSCommonTrace* trace, uint32_t on) {
  trace->enabled = on;
  return trace;
}

namespace {
// Frees the trace and console locks when the process exits.
struct TraceLocksRelease {
  ~TraceLocksRelease() {
    // Both pointers become null, so a trace call later in the exit creates a new lock instead of
    // using a freed one.
    OSCommonMutexDestroy(&tracelog.lock);
    OSCommonMutexDestroy(&g_printLock);
  }
} g_traceLocksRelease;
}  // namespace
