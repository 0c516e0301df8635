// ATrace: the process-wide trace file with a level gate and a time prefix.
// It starts disabled; level 0 is never filtered out once it is enabled.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

#include "foundation/monitor.h"

namespace sorpen {

class ATrace {
 public:
  ATrace() = default;
  ATrace(const ATrace&) = delete;
  ATrace& operator=(const ATrace&) = delete;
  virtual ~ATrace();

  // With a file name enables the trace at the level threshold; without one
  // prints "Trace File Name Missing" and stays disabled.
  void Init(int32_t level, const char* fileName);
  void trace(int32_t level, const char* format, ...) __attribute__((format(printf, 3, 4)));

  bool isEnabled() const { return !disabled_; }
  // "YYYY/MM/DD hh:mm:ss_mmm " for the given local time.
  static std::string formatPrefix(const std::tm& local, unsigned long milliseconds);

 private:
  bool disabled_ = true;
  std::string fileName_;
  std::FILE* file_ = nullptr;
  int32_t level_ = 0;
  bool truncateOnFirstOpen_ = true;
  Monitor monitor_;
};

// The one trace of the process; null before main creates it and after the
// clean exit frees it.
extern std::atomic<ATrace*> gTrace;

// Writes a line through gTrace when there is one.
#define SORPEN_TRACE(level, ...)                                                    \
  do {                                                                              \
    if (::sorpen::ATrace* sorpenTrace = ::sorpen::gTrace.load()) sorpenTrace->trace(level, __VA_ARGS__); \
  } while (0)

}  // namespace sorpen
