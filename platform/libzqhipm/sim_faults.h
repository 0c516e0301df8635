// Fault script of the simulated controller: <state>/faults, one rule a line,
//   TARGET COUNT KIND [ARG]
// TARGET is a library function name (ZQHIPMGetSensorReading), a request as
// NN/CC or NN/CC/SS in hex (network function, command, first data byte), or
// "*". COUNT is how many matching calls the rule takes; each call consumes
// one from the first rule that matches, and a spent rule is removed.
// KIND and ARG:
//   timeout [STATUS]  no answer; typed status STATUS (3 or 0x10c3, default 3),
//                     raw requests get completion code 0xC3
//   cc CODE           the request is refused with completion code CODE (the
//                     controller's state stays as it was)
//   ioctl VALUE       raw: IOCTL status VALUE; typed: status 0x10ff
//   bqv VALUE         raw: Bqv status VALUE; typed: status 0x10ff
//   result VALUE      raw: ZQHIPMCommand returns VALUE and writes nothing
//   null              typed: status 0 and no answer; raw: nothing written
//   short N           only N bytes of the answer (raw: from offset 32)
//   pass              the call is answered as usual (skips calls)
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace qelsim {

enum class FaultKind { kTimeout, kCompletionCode, kIoctl, kBqv, kResult, kNull, kShort, kPass };

struct Fault {
  FaultKind kind;
  uint32_t value;
  std::string text;  // the rule as written, for the request log
};

// What a call is matched on; netFn < 0 for calls that send no request.
struct FaultSubject {
  const char* function;
  int netFn;
  int command;
  std::span<const uint8_t> data;
};

// Parses one rule; false with a reason for a malformed one.
bool ParseFaultRule(const std::string& line, std::string* error);
// Takes one use of the first matching rule. By default the script is read
// again whenever the state's files changed (StateChanges), and a rule that
// takes a call is used up in the script under the state lock, so processes
// share it; calls no rule takes cost no lock and no system call. With
// `oncePerRun` it is read at the first call of the process and its rules
// are used up in memory only.
std::optional<Fault> TakeFault(const FaultSubject& subject, bool oncePerRun = false);

}  // namespace qelsim
