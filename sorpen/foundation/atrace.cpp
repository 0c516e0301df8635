/*
 * Appends time-stamped lines to a log file that the first trace() call past the gate opens, not
 * Init(). Init() has to come first, because it stores the level and the name and clears the
 * disabled flag. The monitor is held from the opening to the flush, so the lines of several
 * threads do not mix.
 */
#include "foundation/atrace.h"

#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdarg>

#include "common/user_file.h"

namespace sorpen {

std::atomic<ATrace*> gTrace{nullptr};

ATrace::~ATrace() {
  if (file_ != nullptr) std::fclose(file_);
}

void ATrace::Init(int32_t level, const char* fileName) {
  level_ = level;
  if (fileName == nullptr || *fileName == '\0') {
    std::printf("Trace File Name Missing\n");
    return;
  }
  fileName_ = fileName;
  disabled_ = false;
  trace(0, "%s Trace Starting\n", "ATrace::Init:");
}

std::string ATrace::formatPrefix(const std::tm& t, unsigned long milliseconds) {
  char text[64];
  // tm counts years from 1900 and months from 0, so both are shifted; 1234 milliseconds would
  // print as 234.
  std::snprintf(text, sizeof text, "%04i/%02i/%02i %02i:%02i:%02i_%03lu ", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                t.tm_hour, t.tm_min, t.tm_sec, milliseconds % 1000);
  return text;
}

void ATrace::trace(int32_t level, const char* format, ...) {
  // With level_ 2, calls at 0, 1 and 2 pass and a call at 3 is dropped.
  if (disabled_ || fileName_.empty() || (level != 0 && level > level_)) return;
  MonitorLock lock = monitor_.lock();
  if (file_ == nullptr) {
    // Appended to (emptied first once), a regular file only, through links
    // the shared rule follows.
    const int fd = qel::OpenForWriting(fileName_.c_str(),
                                       O_WRONLY | O_CREAT | O_APPEND | (truncateOnFirstOpen_ ? O_TRUNC : 0), 0600);
    truncateOnFirstOpen_ = false;
    file_ = fd >= 0 ? fdopen(fd, "a") : nullptr;
    // fdopen takes over the descriptor only when it succeeds, so after a failure it is closed here
    // or it would leak.
    if (file_ == nullptr && fd >= 0) close(fd);
  }
  if (file_ == nullptr) return;
  timeval now{};
  gettimeofday(&now, nullptr);
  std::tm local{};
  time_t seconds = now.tv_sec;
  localtime_r(&seconds, &local);
  std::fputs(formatPrefix(local, static_cast<unsigned long>(now.tv_usec / 1000)).c_str(), file_);
  va_list args;
  va_start(args, format);
  std::vfprintf(file_, format, args);
  va_end(args);
  std::fflush(file_);
}

}  // namespace sorpen
