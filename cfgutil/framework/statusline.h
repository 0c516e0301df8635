// Progress lines: a step text word-wrapped at 66 columns, optionally the
// time the step took, then dots up to column 68 and a status tag.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>

struct StatusLine {
  FILE* stream;
  int64_t start;
  int32_t column;
  uint32_t flags;
};

constexpr uint32_t kStatusLineTimed = 0x1;
constexpr uint32_t kStatusLineNoWrap = 0x2;
constexpr int32_t kStatusLineWarn = 302;

void StatusLineInit(StatusLine* sl, FILE* stream);
int32_t StatusLinePrintf(StatusLine* sl, const char* format, ...) __attribute__((format(printf, 2, 3)));
int32_t StatusLinePrintfTimed(StatusLine* sl, const char* format, ...) __attribute__((format(printf, 2, 3)));
int32_t StatusLineVPrint(StatusLine* sl, bool withElapsed, const char* format, va_list ap)
    __attribute__((format(printf, 3, 0)));
int32_t StatusLineEnd(StatusLine* sl, int32_t status);
int32_t ElapsedSeconds(int64_t startSeconds, int64_t* elapsed);
int32_t CurrentSeconds(int64_t* now);
