// Helpers of the exported functions: every typed function builds its
// standard request and runs it through the engine.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include "sim_engine.h"
#include "zqhipm.h"

namespace qelsim {

inline SimRequest Request(uint8_t netFn, uint8_t command, std::initializer_list<uint8_t> data,
                          uint8_t responder = kBmcAddress) {
  SimRequest rq;
  rq.responder = responder;
  rq.netFn = netFn;
  rq.command = command;
  rq.data.assign(data.begin(), data.end());
  return rq;
}

inline std::string Args(std::initializer_list<std::pair<const char*, uint32_t>> values) {
  std::string text;
  for (const auto& [name, value] : values) {
    if (!text.empty()) text += " ";
    text += SimArg(name, value);
  }
  return text;
}

// A typed getter: writes the status (when given a pointer) and returns the
// answer of `length` bytes or nullptr.
inline uint8_t* TypedGet(const char* function, const std::string& args, const SimRequest& rq, size_t length,
                         uint32_t* status) {
  SimOutcome out = SimRun(function, args, rq);
  if (status != nullptr) *status = SimTypedStatus(out);
  return SimTypedAnswer(out, length);
}

inline uint32_t TypedSet(const char* function, const std::string& args, const SimRequest& rq) {
  return SimTypedStatus(SimRun(function, args, rq));
}

}  // namespace qelsim
