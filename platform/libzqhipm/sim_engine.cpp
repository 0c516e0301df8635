#include "sim_engine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <unordered_set>

#include "sim_backend.h"
#include "sim_faults.h"
#include "sim_state.h"
#include "sim_times.h"

namespace qelsim {
namespace {

constexpr uint32_t kTransportFailed = 0x10FF;
constexpr uint32_t kRealTimeoutStatus = 0x10C3;

std::mutex g_liveMutex;
std::unordered_set<void*>& Live() {
  static std::unordered_set<void*> live;
  return live;
}

std::string Bytes(std::span<const uint8_t> bytes, bool secret) {
  if (secret) {
    // Appended piece by piece: GCC 12 at -O3 misreads "literal" + std::string as an overlapping copy.
    std::string text = "<";
    text += std::to_string(bytes.size());
    text += " bytes hidden>";
    return text;
  }
  return HexBytes(bytes);
}

// A line for each call. A call that sent a request is written at once; the
// calls the library answered itself (from its caches) are gathered.
void Log(const char* function, const std::string& args, const SimRequest* request, const SimOutcome& out,
         const std::optional<Fault>& fault, const std::string& note = "") {
  uint8_t secret = request ? SimSecretOf(*request) : 0;
  char head[32];
  std::string line;
  line.reserve(160);
  line += function;
  line += '\t';
  line += args;
  line += '\t';
  auto hex = [](uint8_t byte) { return HexBytes(std::span<const uint8_t>(&byte, 1)); };
  if (request != nullptr) {
    line += "req=";
    line += hex(request->netFn);
    line += '/';
    line += hex(request->command);
    if (request->responder != kBmcAddress) {
      line += '@';
      line += hex(request->responder);
    }
    if (!request->data.empty()) {
      line += ' ';
      line += Bytes(request->data, secret & kSecretRequest);
    }
  } else {
    line += "req=-";
  }
  line += "\t";
  if (out.timedOut) {
    line += "ans=timeout";
  } else if (out.result != 1 || out.nullAnswer) {
    line += "ans=none";
  } else {
    line += "ans=";
    line += hex(out.answer.completionCode);
    if (!out.answer.data.empty()) {
      line += ' ';
      line += Bytes(out.answer.data, secret & kSecretAnswer);
    }
  }
  std::snprintf(head, sizeof head, "\tstatus=0x%x", SimTypedStatus(out));
  line += head;
  if (fault) {
    line += "\tfault=";
    line += fault->text;
  }
  if (!note.empty()) {
    line += "\tbackend=";
    line += note;
  }
  line += "\n";
  AppendLog(line, request != nullptr);
}

void Apply(const Fault& fault, SimOutcome& out) {
  switch (fault.kind) {
    case FaultKind::kTimeout:
      out.timedOut = true;
      out.timeoutStatus = fault.value;
      out.answer = SimAnswer{kCcTimeout, {}};
      break;
    case FaultKind::kCompletionCode:
      out.answer.completionCode = uint8_t(fault.value);
      out.answer.data.clear();
      break;
    case FaultKind::kIoctl: out.ioctlStatus = fault.value; break;
    case FaultKind::kBqv: out.bqvStatus = fault.value; break;
    case FaultKind::kResult: out.result = uint16_t(fault.value); break;
    case FaultKind::kNull: out.nullAnswer = true; break;
    case FaultKind::kShort: out.shortLength = long(fault.value); break;
    case FaultKind::kPass: break;
  }
}

// Sends a request to the real controller; a time-out or a lost session
// answers as the library's time-out status, a failed session as a request
// that was not carried out. Gives the reason of a failure for the log.
std::string Forward(const char* function, const SimRequest& request, SimOutcome& out) {
  switch (BackendSend(function, request, out.answer)) {
    case BackendResult::kAnswered: return "";
    case BackendResult::kTimedOut:
      out.timedOut = true;
      out.timeoutStatus = kRealTimeoutStatus;
      out.answer = SimAnswer{kCcTimeout, {}};
      break;
    case BackendResult::kFailed:
      out.result = 0;
      out.answer = SimAnswer{};
      break;
  }
  return BackendLastError();
}

// A call without a usable state directory: the transport failed, nothing
// reached the controller or the log.
SimOutcome Refused() {
  SimOutcome out;
  out.result = 0;
  return out;
}

}  // namespace

std::string SimArg(const char* name, uint32_t value) {
  char text[48];
  std::snprintf(text, sizeof text, "%s=0x%x", name, value);
  return text;
}

SimOutcome SimRun(const char* function, const std::string& args, const SimRequest& request) {
  SimSection section;
  if (!StateUsable()) return Refused();
  // The simulated controller's records change under the state lock; a real
  // controller keeps its own, so nothing is locked or rewritten for it.
  const bool real = BackendIsReal();
  std::optional<StateLock> lock;
  if (!real) lock.emplace();
  SimOutcome out;
  std::optional<Fault> fault =
      TakeFault(FaultSubject{function, request.netFn, request.command, request.data}, real);
  std::string note;
  // A timed-out or refused request never reaches the controller's state.
  if (!fault || (fault->kind != FaultKind::kTimeout && fault->kind != FaultKind::kCompletionCode)) {
    if (real) {
      note = Forward(function, request, out);
    } else {
      SimDispatch(request, out.answer);
    }
  }
  if (fault) Apply(*fault, out);
  if (real && fault && fault->kind == FaultKind::kCompletionCode)
    BackendNoteFaultRefusal(function, request, out.answer.completionCode);
  if (out.shortLength >= 0 && size_t(out.shortLength) < out.answer.data.size()) {
    out.answer.data.resize(size_t(out.shortLength));
  }
  Log(function, args, &request, out, fault, note);
  return out;
}

SimOutcome SimRunLocal(const char* function, const std::string& args) {
  SimSection section;
  if (!StateUsable()) return Refused();
  SimOutcome out;
  std::optional<Fault> fault = TakeFault(FaultSubject{function, -1, -1, {}}, BackendIsReal());
  if (fault) Apply(*fault, out);
  Log(function, args, nullptr, out, fault);
  return out;
}

uint32_t SimTypedStatus(const SimOutcome& out) {
  if (out.timedOut) return out.timeoutStatus;
  if (out.result != 1 || out.ioctlStatus != 0 || out.bqvStatus != 0) return kTransportFailed;
  if (out.answer.completionCode != 0) return 0x1000u | out.answer.completionCode;
  return 0;
}

uint8_t* SimTypedAnswer(const SimOutcome& out, size_t length) {
  if (SimTypedStatus(out) != 0 || out.nullAnswer) return nullptr;
  uint8_t* answer = SimAllocAnswer(length);
  if (answer == nullptr) return nullptr;
  for (size_t i = 0; i < length && i < out.answer.data.size(); ++i) answer[i] = out.answer.data[i];
  return answer;
}

uint8_t* SimAllocAnswer(size_t length) {
  auto* answer = static_cast<uint8_t*>(std::calloc(length ? length : 1, 1));
  if (answer == nullptr) return nullptr;
  {
    std::lock_guard<std::mutex> guard(g_liveMutex);
    Live().insert(answer);
  }
  AccountAdd(AccountItem::kHanded);
  return answer;
}

void SimFreeAnswer(void* answer) {
  if (answer == nullptr) return;
  bool known;
  {
    std::lock_guard<std::mutex> guard(g_liveMutex);
    known = Live().erase(answer) == 1;
  }
  if (!known) {
    // Not ours, or freed twice: count it and leave the memory alone.
    AccountAdd(AccountItem::kBadFree);
    return;
  }
  std::free(answer);
  AccountAdd(AccountItem::kFreed);
}

}  // namespace qelsim
