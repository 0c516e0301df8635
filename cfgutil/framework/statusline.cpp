/*
 * Builds a progress line in pieces and tracks in column how far the current line has got. A print
 * formats into a fixed buffer, wraps the text, may append the time since start, then writes and
 * flushes; StatusLineEnd fills up with dots and a tag and sets column back to 0. StatusLineInit
 * has to run first, since the prints use stream and column as they find them. A start of -1 means
 * that no timer is running.
 */
#include "statusline.h"

#include <cstring>
#include <ctime>
#include <string>

#include "zqsupt.h"

namespace {

constexpr size_t kBufferSize = 2048;
constexpr int32_t kWrapColumn = 65;
constexpr int32_t kTagColumn = 68;

// Inserts line breaks so no line goes past column 65.
bool StatusLineWrap(StatusLine* sl, char* buf, size_t len, size_t capacity) {
  // Early bound before any text is built: 100 characters from column 50 need 150 + 150 / 68 = 152
  // bytes.
  size_t total = len + size_t(sl->column);
  if (capacity < total + total / 68) return false;
  std::string out;
  for (size_t i = 0; i < len; ++i) {
    char c = buf[i];
    if (c == '\n') {
      sl->column = 0;
    } else {
      // Tested before the character goes in, so a line holds 66 characters, columns 0 to 65, and
      // the 67th moves to a new line even inside a word.
      if (sl->column > kWrapColumn) {
        out += '\n';
        sl->column = 0;
      }
      ++sl->column;
    }
    out += c;
  }
  if (out.size() + 1 > capacity) return false;
  std::memcpy(buf, out.c_str(), out.size() + 1);
  return true;
}

bool StatusLineAppendElapsed(StatusLine* sl, char* buf, size_t capacity) {
  int64_t diff = 0;
  SMRefTicksDiffCheckTimer(sl->start, SMRefTicksGet(), -1, &diff);
  sl->start = -1;
  char text[64];
  uint32_t length = sizeof text;
  if (SMXLTTypeValueToUTF8(&diff, sizeof diff, text, &length, SM_TYPE_S64) != 0) return false;
  size_t n = std::strlen(text), used = std::strlen(buf);
  // At column 60 a time of 6 characters would reach 66, so it goes whole onto a new line.
  bool newline = sl->column + int32_t(n) > kWrapColumn;
  if (used + n + (newline ? 1 : 0) + 1 > capacity) return false;
  if (newline) {
    buf[used++] = '\n';
    sl->column = int32_t(n);
  } else {
    sl->column += int32_t(n);
  }
  std::memcpy(buf + used, text, n + 1);
  return true;
}

}  // namespace

void StatusLineInit(StatusLine* sl, FILE* stream) {
  if (!sl) return;
  *sl = StatusLine{stream ? stream : stdout, -1, 0, 0};
}

int32_t StatusLineVPrint(StatusLine* sl, bool withElapsed, const char* format, va_list ap) {
  if (!sl) return 0;
  char buf[kBufferSize] = "";
  if (format) {
    SMvsnprintf(buf, sizeof buf, format, ap);
    if (!buf[0]) return 0;
  }
  size_t len = std::strlen(buf);
  // The flag holds for one print and leaves column at 0.
  if (sl->flags & kStatusLineNoWrap) {
    sl->flags &= ~kStatusLineNoWrap;
    sl->column = 0;
  } else if (!StatusLineWrap(sl, buf, len, sizeof buf)) {
    return 0;
  }
  if (withElapsed && sl->start != -1 && !StatusLineAppendElapsed(sl, buf, sizeof buf)) return 0;
  if (buf[0]) {
    std::fputs(buf, sl->stream);
    std::fflush(sl->stream);
  }
  return 1;
}

int32_t StatusLinePrintf(StatusLine* sl, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  int32_t r = StatusLineVPrint(sl, false, format, ap);
  va_end(ap);
  return r;
}

int32_t StatusLinePrintfTimed(StatusLine* sl, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  int32_t r = StatusLineVPrint(sl, false, format, ap);
  va_end(ap);
  // Taken after the print, so the output itself is not timed.
  if (sl) sl->start = (sl->flags & kStatusLineTimed) ? SMRefTicksGet() : -1;
  return r;
}

int32_t StatusLineEnd(StatusLine* sl, int32_t status) {
  if (!sl) return 0;
  // At column 10 this gives 59 dots, and the tag starts at column 69.
  int32_t dots = kTagColumn + 1 - sl->column;
  if (dots < 1) dots = 1;
  const char* tag = status == 0 ? "[  OK  ]" : status == kStatusLineWarn ? "[ WARN ]" : "[FAILED]";
  std::string line(size_t(dots), '.');
  line += tag;
  line += '\n';
  std::fputs(line.c_str(), sl->stream);
  std::fflush(sl->stream);
  sl->column = 0;
  return 1;
}

int32_t CurrentSeconds(int64_t* now) {
  if (!now) return -1;
  *now = int64_t(std::time(nullptr));
  return 0;
}

int32_t ElapsedSeconds(int64_t startSeconds, int64_t* elapsed) {
  if (!elapsed) return -1;
  int64_t now = 0;
  CurrentSeconds(&now);
  *elapsed = now - startSeconds;
  return 0;
}
