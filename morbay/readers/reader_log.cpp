/*
 * Builds each line in a fixed stack buffer, which cuts it at 2047 characters, and sets up the
 * system log on the first call only.
 */
#include "readers/reader_log.h"

#include <unistd.h>

#include <array>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace morbay {
namespace {

constexpr std::array<const char*, 8> kPriorityNames{
    "EMERGENCY", "ALERT", "CRITICAL", "ERROR", "WARNING", "NOTICE", "INFO", "DEBUG"};
constexpr size_t kMaxLine = 2047;

std::once_flag g_logOnce;

}  // namespace

// LOG_PRI keeps the low three bits, so the index is 0 to 7 and fits the table: LOG_LOCAL0 |
// LOG_CRIT gives 2, "CRITICAL".
const char* PriorityName(int priority) { return kPriorityNames[size_t(LOG_PRI(priority))]; }

void MediaLog(int priority, const char* format, ...) {
  std::call_once(g_logOnce, [] {
    openlog(nullptr, LOG_PID, LOG_LOCAL0);
    setlogmask(LOG_UPTO(LOG_DEBUG));
  });
  char line[kMaxLine + 1];
  int used = std::snprintf(line, sizeof line, "[%d %s]", int(getpid()), PriorityName(priority));
  if (used < 0) return;
  if (size_t(used) < kMaxLine) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(line + used, sizeof line - size_t(used), format, args);
    va_end(args);
  }
  std::fprintf(stderr, "%s\n", line);
  // Passed through "%s" so that percent signs in the message are not read as formats.
  syslog(LOG_LOCAL0 | LOG_PRI(priority), "%s", line);
}

}  // namespace morbay
