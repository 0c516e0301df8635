// The request/answer engine behind every exported function: applies the
// fault script, dispatches to the handler rows (sim_registry.h), writes the
// request log and keeps the account of answers handed out and freed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "sim_registry.h"

namespace qelsim {

struct SimOutcome {
  bool timedOut = false;
  uint32_t timeoutStatus = 3;  // typed status of a time-out
  uint16_t result = 1;         // raw: what ZQHIPMCommand returns
  uint32_t ioctlStatus = 0;
  uint32_t bqvStatus = 0;
  bool nullAnswer = false;
  long shortLength = -1;  // answer cut to this many bytes
  SimAnswer answer;
};

// Runs one request from `function` (the exported name) with its arguments
// as text for the log.
SimOutcome SimRun(const char* function, const std::string& args, const SimRequest& request);
// A call that sends no request (e.g. the slave address): log and faults only.
SimOutcome SimRunLocal(const char* function, const std::string& args);

// The typed status of an outcome: 0, the time-out status, 0x1000 + cc, or
// 0x10FF when the transport failed.
uint32_t SimTypedStatus(const SimOutcome& outcome);
// The typed answer: `length` bytes (answer data, zero-padded or cut), or
// nullptr when the status is not 0 or the fault script asks for none.
uint8_t* SimTypedAnswer(const SimOutcome& outcome, size_t length);

// Answer buffers, counted in the account.
uint8_t* SimAllocAnswer(size_t length);
void SimFreeAnswer(void* answer);

// Text of "name=0x12" arguments for the log.
std::string SimArg(const char* name, uint32_t value);

}  // namespace qelsim
