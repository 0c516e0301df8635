// Trace of the older stack: time-stamped lines filtered by a component mask
// and a category mask, both 0 (off) until the engine switches them on.
#pragma once

#include <cstdint>
#include <mutex>

// The lock guards line, which the writers share. The masks and the switch are read and set without
// it.
struct OSCommonTrace {
  std::mutex* lock = nullptr;
  char line[1024] = {};
  uint32_t categoryMask = 0;
  uint32_t componentMask = 0;
  // Bit 0 lets lines out; 0 also skips the formatting.
  uint32_t enabled = 1;
};

extern OSCommonTrace tracelog;

// Single bits, so they combine: a category mask of 12 passes errors and warnings, 8 errors alone.
constexpr uint32_t kTraceCategoryError = 8;
constexpr uint32_t kTraceCategoryWarn = 4;

// Components and the tags that go with them.
struct TraceComponent {
  uint32_t mask;
  const char* tag;
};
constexpr TraceComponent kTraceLibqel{1024, "Libqel"};
// Shares its bit with kTraceSslSocket: the mask switches both on together, and only the tag tells
// them apart.
constexpr TraceComponent kTraceXmlXport{2048, "LibqelXmlTcpXport"};
constexpr TraceComponent kTraceSslSocket{2048, "LinuxSSLSocket"};
constexpr TraceComponent kTraceQelAccess{16, "QelAccessApi"};
constexpr TraceComponent kTraceOsCommon{4, "LinuxOSCommonSvc"};
// Mask 0 matches no component mask, so lines of this component are not printed.
constexpr TraceComponent kTraceUnknown{0, "Unknown"};

int OSCommonTraceWrite(OSCommonTrace* trace, uint32_t component, uint32_t category, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
int OSCommonTraceWriteText(uint32_t component, uint32_t category, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
int OSCommonConsolePrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

OSCommonTrace* OSCommonTraceSetCategoryMask(OSCommonTrace* trace, uint32_t mask);
OSCommonTrace* OSCommonTraceSetComponentMask(OSCommonTrace* trace, uint32_t mask);
OSCommonTrace* OSCommonTraceSetSwitch(OSCommonTrace* trace, uint32_t on);

const char* OSCommonTraceBaseName(const char* path);

// fmt must be a string literal, as it is joined to the prefix, and must bring its own newline.
// %15.15s pads or cuts the tag to 15 characters: "LibqelXmlTcpXport" prints as "LibqelXmlTcpXpo".
#define LEGACY_TRACE_ERROR(comp, fmt, ...)                                                                  \
  OSCommonTraceWrite(&tracelog, (comp).mask, kTraceCategoryError, "ERROR: [%15.15s] File: %s, Line %d - " fmt, \
                     (comp).tag, OSCommonTraceBaseName(__FILE__), __LINE__ __VA_OPT__(, ) __VA_ARGS__)
#define LEGACY_TRACE_WARN(comp, fmt, ...)                                                  \
  OSCommonTraceWrite(&tracelog, (comp).mask, kTraceCategoryWarn, "WARN:  [%15.15s] " fmt, \
                     (comp).tag __VA_OPT__(, ) __VA_ARGS__)
