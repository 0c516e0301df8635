// Process-wide trace log of kovadi: silent unless a category mask is set.
#pragma once

#include <cstdint>
#include <cstddef>

// Trace categories (bits of the mask).
constexpr uint32_t kTraceEntryExit = 1;
constexpr uint32_t kTraceInfo = 2;
constexpr uint32_t kTraceWarn = 4;
constexpr uint32_t kTraceError = 8;
constexpr uint32_t kTraceDebug = 16;
constexpr uint32_t kTraceAll = 0xFFFFFFFFu;

// Destination bits.
constexpr uint32_t kTraceToStdout = 1;
constexpr uint32_t kTraceToFile = 2;

// Longest line (tick prefix included) that is written; longer lines are dropped.
constexpr size_t kTraceMaxLine = 65535;

// Prints one trace line when the gates allow it. The formatted text is
// written verbatim; no newline is added. errno is left unchanged.
void TracePrint(uint32_t category, const char* format, ...) __attribute__((format(printf, 2, 3)));
void TraceSetMask(uint32_t mask);
void TraceSetEnable(uint32_t value);
void TraceSetDestination(uint32_t bits);
// Name of the trace file used with kTraceToFile (at most 255 characters kept).
void TraceSetFileName(const char* name);
uint32_t TraceGetMask();

// Hex dump of bytes to standard output under the gates of TracePrint.
void TraceHexDump(uint32_t category, const char* caption, const void* address, uint32_t count);

// Base name of a source file path, for the "%s [%d]" trace prefix.
constexpr const char* TraceBaseName(const char* path) {
  const char* base = path;
  for (const char* p = path; *p != '\0'; ++p) {
    if (*p == '/') base = p + 1;
  }
  return base;
}

#define QEL_TRACE_FILE TraceBaseName(__FILE__)
// "DEBUG: file [line]: ..." and "ERROR: file [line]: ..." trace lines.
#define QEL_TRACE_DEBUG(fmt, ...) \
  TracePrint(kTraceDebug, "DEBUG: %s [%d]: " fmt, QEL_TRACE_FILE, __LINE__ __VA_OPT__(, ) __VA_ARGS__)
#define QEL_TRACE_ERROR(fmt, ...) \
  TracePrint(kTraceError, "ERROR: %s [%d]: " fmt, QEL_TRACE_FILE, __LINE__ __VA_OPT__(, ) __VA_ARGS__)
// The assertion line written for a NULL or bad argument.
#define QEL_TRACE_ASSERT() QEL_TRACE_ERROR("** ASSERT FAILED\n")
