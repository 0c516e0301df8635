// AComponentLog: the diagnostic log each socket and monitor owns. Without an
// output stream its texts go nowhere.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/streams.h"

namespace sorpen {

class AComponentLog {
 public:
  explicit AComponentLog(std::string name = {}) : name_(std::move(name)) {}
  virtual ~AComponentLog() = default;

  void log(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void logLevel(int32_t level, const char* format, ...) __attribute__((format(printf, 3, 4)));

  // Sets the stream of this log and of all its children.
  void setStream(AOutputStream* stream);
  // The child (not owned) takes over this log's stream when it has one.
  void addChild(AComponentLog* child);
  void setEnabled(bool enabled) { enabled_ = enabled; }
  const std::string& name() const { return name_; }
  AOutputStream* stream() const { return stream_; }

 private:
  void emit(const char* format, va_list args);

  AOutputStream* stream_ = nullptr;
  bool enabled_ = true;
  std::string name_;
  std::vector<AComponentLog*> children_;
};

}  // namespace sorpen
