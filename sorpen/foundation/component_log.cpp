/*
 * Formats printf-style texts into a stack buffer and hands them to an output stream, which is
 * passed down a tree of logs.
 */
#include "foundation/component_log.h"

#include <cstdarg>
#include <cstdio>

namespace sorpen {

void AComponentLog::emit(const char* format, va_list args) {
  if (!enabled_ || stream_ == nullptr) return;
  // Longer texts are cut to 1023 bytes, as vsnprintf keeps room for the terminating zero.
  char text[1024];
  vsnprintf(text, sizeof text, format, args);
  stream_->writeString(text);
}

void AComponentLog::log(const char* format, ...) {
  va_list args;
  va_start(args, format);
  emit(format, args);
  va_end(args);
}

void AComponentLog::logLevel(int32_t /*level*/, const char* format, ...) {
  va_list args;
  va_start(args, format);
  emit(format, args);
  va_end(args);
}

void AComponentLog::setStream(AOutputStream* stream) {
  stream_ = stream;
  for (AComponentLog* child : children_) child->setStream(stream);
}

void AComponentLog::addChild(AComponentLog* child) {
  if (child == nullptr) return;
  children_.push_back(child);
  // While this log has no stream, the child keeps its own until a later setStream() reaches it.
  if (stream_ != nullptr) child->setStream(stream_);
}

}  // namespace sorpen
