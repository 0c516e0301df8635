// The readers' log: each line goes to standard error and to the system log
// (facility local0) as "[pid PRIORITY]" followed by the message.
#pragma once

#include <syslog.h>

namespace morbay {

void MediaLog(int priority, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Name of a priority without its facility bits ("CRITICAL", "WARNING", ...).
const char* PriorityName(int priority);

}  // namespace morbay

// Every reader message starts with the source name and the line.
#define MORBAY_LOG(priority, source, format, ...) \
  ::morbay::MediaLog(priority, "[%s:%d]" format, source, __LINE__ __VA_OPT__(, ) __VA_ARGS__)
