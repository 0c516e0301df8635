// The refusal a failed run ran into and its report at the end of the run.
#include "sim_refusal.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <mutex>

#include "sim_records.h"

namespace qelsim {
namespace {

// The last refusal, in plain storage for the exit handler (which may run
// after the run's other objects are gone).
struct Refusal {
  bool seen = false;
  bool forgotten = false;
  char text[160] = {};
};
Refusal g_refusal;
std::mutex g_mutex;
bool g_exitHandler = false;
pid_t g_exitPid = 0;

struct Query {
  uint8_t netFn;
  uint8_t command;
  int firstByte;  // -1: any
};
constexpr Query kReadinessQueries[] = {
    {0x00, 0x01, -1},                   // Get Chassis Status
    {0x04, 0x2D, kModuleStatusSensor},  // Get Sensor Reading of the management module's state
    {0x30, 0xD2, 0x03},                 // pass-through middleware query
};

bool IsReadinessQuery(const SimRequest& rq) {
  for (const Query& q : kReadinessQueries) {
    if (rq.netFn != q.netFn || rq.command != q.command) continue;
    if (q.firstByte < 0 || (!rq.data.empty() && rq.data[0] == q.firstByte)) return true;
  }
  return false;
}

// What a completion code says, for the codes every command may give.
const char* CompletionText(uint8_t code) {
  static constexpr const char* kGeneric[] = {
      "node busy", "invalid command", "invalid for the LUN", "time-out", "out of space",
      "reservation cancelled", "request data truncated", "request data length invalid",
      "request data field length limit exceeded", "parameter out of range",
      "cannot return the number of bytes requested", "not present", "invalid data field in request",
      "illegal for the sensor or record type", "no response could be provided", "duplicated request",
      "SDR repository in update mode", "device in firmware update mode", "initialization in progress",
      "destination unavailable", "insufficient privilege", "not supported in present state",
      "sub-function disabled or unavailable"};
  if (code >= 0xC0 && code - 0xC0u < std::size(kGeneric)) return kGeneric[code - 0xC0];
  return nullptr;
}

// At the end of a failed run (any non-zero status) that the last refusal
// was not passed by, names it.
void ExitReport(int status, void*) {
  if (status == 0 || getpid() != g_exitPid || g_refusal.forgotten || !g_refusal.seen) return;
  g_refusal.seen = false;
  std::fprintf(stderr, "libzqhipm.so.8: %s\n", g_refusal.text);
  std::fflush(stderr);
}

// The first refusal installs the exit handler and keeps the library loaded
// to the end of the process, where the handler runs.
void InstallExitReport() {
  if (g_exitHandler) return;
  g_exitHandler = true;
  g_exitPid = getpid();
  Dl_info self{};
  if (dladdr(reinterpret_cast<void*>(&ExitReport), &self) != 0 && self.dli_fname != nullptr)
    dlopen(self.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  on_exit(ExitReport, nullptr);
}

}  // namespace

void RefusalNote(const std::string& target, const char* function, const SimRequest& rq, uint8_t code) {
  std::lock_guard<std::mutex> guard(g_mutex);
  if (IsReadinessQuery(rq)) return;
  if (code == 0) {
    g_refusal.seen = false;
    return;
  }
  const char* text = CompletionText(code);
  std::snprintf(g_refusal.text, sizeof g_refusal.text,
                "%s refused %s (netFn 0x%02X, command 0x%02X): completion code 0x%02X%s%s", target.c_str(), function,
                unsigned(rq.netFn), unsigned(rq.command), unsigned(code), text != nullptr ? ", " : "",
                text != nullptr ? text : "");
  g_refusal.seen = true;
  InstallExitReport();
}

void RefusalForget() {
  std::lock_guard<std::mutex> guard(g_mutex);
  g_refusal.forgotten = true;
}

}  // namespace qelsim
