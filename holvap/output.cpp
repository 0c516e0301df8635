/*
 * Routes the flasher's texts to standard output, the log file or both, and adds formatting and a
 * sleep. The print functions differ in the option flag they test and end in WriteTo, which checks
 * the stream after the write. The log stream has one file-wide owner; while it is empty, log text
 * is dropped silently.
 */
#include "holvap/output.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <memory>

#include "common/report_output.h"
#include "common/user_file.h"
#include "holvap/state.h"

namespace holvap {
namespace {

struct FileCloser {
  void operator()(FILE* f) const { fclose(f); }
};
std::unique_ptr<FILE, FileCloser> gLogFilePtr;

// A failed write is said once and fails the run (common/report_output.h).
void WriteTo(FILE* f, std::string_view text, const char* file) {
  if (!text.empty()) fwrite(text.data(), 1, text.size(), f);
  qel::CheckReport(f, file);
}

}  // namespace

// Measures first, then writes. vsnprintf consumes its argument list, so the measuring pass works
// on a copy. For "abc" n is 3, the buffer grows to 4 for the terminator and is cut back to 3. A
// formatting error gives an empty string.
std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  int n = vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out;
  if (n > 0) {
    out.resize(size_t(n) + 1);
    vsnprintf(out.data(), out.size(), format, args);
    out.resize(size_t(n));
  }
  va_end(args);
  return out;
}

bool OpenLogFile(const std::string& name) {
  // Never a link itself; links in its folders only by the shared rule; a
  // regular file only, made private when new.
  int fd = qel::OpenForWriting(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  FILE* f = fdopen(fd, "w");
  if (!f) {
    // fdopen takes over the descriptor only when it succeeds.
    close(fd);
    return false;
  }
  gLogFilePtr.reset(f);
  return true;
}

bool LogIsOpen() { return gLogFilePtr != nullptr; }
void CloseLogFile() { gLogFilePtr.reset(); }

void PrintConsole(std::string_view text) { WriteTo(stdout, text, nullptr); }

void PrintLog(std::string_view text) {
  if (gLogFilePtr) WriteTo(gLogFilePtr.get(), text, gLogFileName.c_str());
}

void PrintConsoleAndLog(std::string_view text) {
  PrintConsole(text);
  PrintLog(text);
}

void PrintDebug(std::string_view text) {
  if (gVornDebugONFlag) PrintConsoleAndLog(text);
}

void PrintDebugConsole(std::string_view text) {
  if (gVornDebugONFlag) PrintConsole(text);
}

void PrintNoXml(std::string_view text) {
  if (gNoXMLOptionFlag) PrintConsole(text);
}

void SysSleepMs(uint32_t milliseconds) {
  // 1500 ms becomes 1 s and 500000000 ns. An interrupted nanosleep stores the time left, so the
  // loop resumes instead of starting over.
  timespec left{time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace holvap
