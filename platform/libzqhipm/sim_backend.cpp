#include "sim_backend.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

#ifdef QELSIM_HAVE_FREEIPMI
#include <freeipmi/freeipmi.h>
#include <string.h>

#include "common/nowait_file.h"
#endif

#include "sim_probe.h"
#include "sim_refusal.h"

namespace qelsim {
namespace {

enum class Kind { kSim, kLan, kInband, kInvalid };

using Clock = std::chrono::steady_clock;

// One deadline for the whole run, counted from the library's load, whatever
// the run does: every wait for a controller that does not answer (a session
// being opened, the look outside a session) ends before it, and so does
// every pause the access layer takes after a time-out this backend answers.
// A session that cannot be opened waits one session time-out, and FreeIPMI
// notices it only at its next retransmission, so up to one retransmission
// more; then the look at the controller. Later requests of the run fail at
// once: as time-outs while the access layer's pause after one (five seconds
// for the extended configuration, one for a typed call) still ends in time,
// then as requests not carried out, which it does not repeat. The start-up
// and the output take the last two seconds. A request in a session that
// was answering waits its session time-out whatever the time.
constexpr unsigned kDefaultTimeoutMs = 8000;
constexpr unsigned kRetransmitMs = 1000;
constexpr unsigned kRunBoundMs = 30000;
constexpr unsigned kCallerPauseMs = 5000;
constexpr unsigned kStartAndWorkMs = 2000;
// The look waits this long for each answer and for all of them.
constexpr unsigned kProbeAnswerMs = 300;
constexpr unsigned kProbeLookMs = 1000;
// A session is not tried with less time than this.
constexpr unsigned kMinOpenMs = 100;
static_assert(kDefaultTimeoutMs + kRetransmitMs + kProbeLookMs + kCallerPauseMs + kStartAndWorkMs <= kRunBoundMs,
              "the default session time-out is waited whole");

struct Settings {
  Kind kind = Kind::kSim;
  std::string host;
  std::string user;
  std::string passwordFile;
  unsigned cipher = 3;
  unsigned privilege = 4;  // administrator
  unsigned workarounds = 0;
  unsigned timeoutMs = kDefaultTimeoutMs;
  std::string device = "/dev/ipmi0";
  std::string problem;  // why the settings cannot be used
};

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

bool Number(const std::string& text, unsigned low, unsigned high, unsigned* value) {
  if (text.empty() || text.size() > 9) return false;
  unsigned n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + unsigned(c - '0');
  }
  if (n < low || n > high) return false;
  *value = n;
  return true;
}

Settings ReadSettings() {
  Settings s;
  const std::string backend = Env("QELSIM_BACKEND");
  if (backend.empty() || backend == "sim") return s;
  if (backend == "inband") {
    s.kind = Kind::kInband;
    if (!Env("QELSIM_DEVICE").empty()) s.device = Env("QELSIM_DEVICE");
    return s;
  }
  if (backend != "lan") {
    s.kind = Kind::kInvalid;
    s.problem = "QELSIM_BACKEND must be sim, lan or inband";
    return s;
  }
  s.kind = Kind::kLan;
  s.host = Env("QELSIM_HOST");
  s.user = Env("QELSIM_USER");
  s.passwordFile = Env("QELSIM_PASSWORD_FILE");
  if (s.host.empty()) s.problem = "QELSIM_HOST is not set";
  const std::string cipher = Env("QELSIM_CIPHER");
  if (!cipher.empty() && !Number(cipher, 0, 17, &s.cipher)) s.problem = "QELSIM_CIPHER is not a cipher suite id";
  const std::string timeout = Env("QELSIM_TIMEOUT_MS");
  if (!timeout.empty() && !Number(timeout, 100, 600000, &s.timeoutMs)) s.problem = "QELSIM_TIMEOUT_MS is out of range";
  const std::string privilege = Env("QELSIM_PRIVILEGE");
  if (privilege == "user") {
    s.privilege = 2;
  } else if (privilege == "operator") {
    s.privilege = 3;
  } else if (!privilege.empty() && privilege != "admin") {
    s.problem = "QELSIM_PRIVILEGE must be user, operator or admin";
  }
  const std::string workarounds = Env("QELSIM_WORKAROUNDS");
  size_t at = 0;
  while (at < workarounds.size()) {
    size_t end = workarounds.find(',', at);
    if (end == std::string::npos) end = workarounds.size();
    const std::string item = workarounds.substr(at, end - at);
#ifdef QELSIM_HAVE_FREEIPMI
    if (item == "opensesspriv") {
      s.workarounds |= IPMI_WORKAROUND_FLAGS_OUTOFBAND_2_0_OPEN_SESSION_PRIVILEGE;
    } else if (!item.empty()) {
      s.problem = "unknown workaround in QELSIM_WORKAROUNDS";
    }
#endif
    at = end + 1;
  }
  return s;
}

const Settings& Current() {
  static const Settings settings = ReadSettings();
  return settings;
}

std::mutex g_mutex;
std::string g_lastError;
// The failure that ends every later request of the run at once, and its
// reason for the request log.
std::optional<BackendResult> g_kept;
std::string g_keptError;
bool g_reported = false;

// The first failure of the run, on stderr (the reason never holds a secret).
void Report(const std::string& what) {
  if (g_reported) return;
  g_reported = true;
  RefusalForget();
  std::fprintf(stderr, "libzqhipm.so.8: %s\n", what.c_str());
  std::fflush(stderr);
}

// The controller as the stderr line names it.
std::string Target(const Settings& s) { return s.kind == Kind::kLan ? s.host : s.device; }

#ifdef QELSIM_HAVE_FREEIPMI

const Clock::time_point g_loaded = Clock::now();

// Milliseconds left until the library's own waits must have ended.
long long RunLeftMs() {
  const auto end = g_loaded + std::chrono::milliseconds(kRunBoundMs - kStartAndWorkMs);
  return std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
}

// Keeps `result` (with g_lastError) for every later request of the run.
BackendResult Keep(BackendResult result) {
  g_kept = result;
  g_keptError = g_lastError;
  return result;
}

// An IPMI 2.0 password holds at most 20 bytes.
constexpr size_t kMaxPassword = 20;

// The password's first line, read when a session opens and wiped after. A
// regular file only, opened without waiting: a FIFO nobody writes would hold
// the run.
bool ReadPassword(const std::string& path, std::string* password) {
  password->clear();
  if (path.empty()) return true;
  std::FILE* in = qel::FopenReadNoWait(path.c_str(), qel::kFileRegular);
  if (in == nullptr) return false;
  char line[kMaxPassword + 3];
  size_t length = 0;
  const qel::LineStatus got = qel::ReadBoundedLine(in, line, sizeof line, &length);
  std::fclose(in);
  if (got == qel::LineStatus::kLine) {
    if (length > 0 && line[length - 1] == '\r') --length;
    password->assign(line, length);
  }
  explicit_bzero(line, sizeof line);
  return (got == qel::LineStatus::kLine || got == qel::LineStatus::kEnd) && password->size() <= kMaxPassword;
}

void Wipe(std::string& secret) {
  volatile char* p = secret.data();
  for (size_t i = 0; i < secret.size(); ++i) p[i] = 0;
  secret.clear();
}

struct Session {
  ipmi_ctx_t ctx = nullptr;
  ~Session() { Close(); }
  void Close() {
    if (ctx != nullptr) {
      ipmi_ctx_close(ctx);
      ipmi_ctx_destroy(ctx);
      ctx = nullptr;
    }
  }
};

Session g_session;

bool IsTimeout(int errnum) {
  return errnum == IPMI_ERR_SESSION_TIMEOUT || errnum == IPMI_ERR_CONNECTION_TIMEOUT ||
         errnum == IPMI_ERR_MESSAGE_TIMEOUT || errnum == IPMI_ERR_DRIVER_TIMEOUT ||
         errnum == IPMI_ERR_PASSWORD_VERIFICATION_TIMEOUT;
}

// The kernel's word for what it reported on the controller's address.
const char* AddressError(int error) {
  switch (error) {
    case ECONNREFUSED: return "port unreachable";
    case ENETUNREACH: return "network unreachable";
    case EHOSTUNREACH: return "no route to host";
    default: return nullptr;
  }
}

// FreeIPMI's reason for a session that did not open, made plain where a
// look at the controller outside a session tells more: a cipher suite the
// controller does not offer (FreeIPMI's words are an internal error), or
// what the kernel reports on the address: after a time-out beside it, else
// instead of FreeIPMI's words (an internal system error for a host without
// a route).
std::string ProbedReason(const Settings& s, int errnum, const std::string& reason) {
  const Clock::time_point lookEnd =
      Clock::now() + std::chrono::milliseconds(std::min<long long>(kProbeLookMs, RunLeftMs() - kCallerPauseMs));
  const ProbeResult probe = ProbeController(s.host, kProbeAnswerMs, lookEnd);
  if (const char* word = AddressError(probe.error)) return IsTimeout(errnum) ? reason + " (" + word + ")" : word;
  if (!probe.answered) return reason;
  if (std::find(probe.cipherSuites.begin(), probe.cipherSuites.end(), s.cipher) != probe.cipherSuites.end())
    return reason;
  std::string offered;
  for (uint8_t id : probe.cipherSuites) offered += (offered.empty() ? "" : ", ") + std::to_string(id);
  return "the controller does not offer cipher suite " + std::to_string(s.cipher) +
         (offered.empty() ? "" : " (it offers " + offered + ")");
}

BackendResult Open(const Settings& s) {
  // A LAN session's wait ends in time for the look and the caller's pause
  // after it.
  const long long left = RunLeftMs() - kRetransmitMs - kProbeLookMs - kCallerPauseMs;
  if (s.kind == Kind::kLan && left < kMinOpenMs) {
    g_lastError = "session: not opened, the run's time is spent";
    Report("no session with " + Target(s) + ": the run's time is spent");
    return Keep(BackendResult::kFailed);
  }
  g_session.ctx = ipmi_ctx_create();
  if (g_session.ctx == nullptr) {
    g_lastError = "no memory for an IPMI context";
    return BackendResult::kFailed;
  }
  int rc;
  if (s.kind == Kind::kLan) {
    std::string password;
    if (!ReadPassword(s.passwordFile, &password)) {
      g_lastError = "QELSIM_PASSWORD_FILE cannot be read or holds more than 20 characters";
      g_session.Close();
      Report(g_lastError);
      return Keep(BackendResult::kFailed);
    }
    const unsigned timeoutMs = unsigned(std::min<long long>(s.timeoutMs, left));
    const unsigned retransmitMs = std::min(kRetransmitMs, timeoutMs / 4);
    rc = ipmi_ctx_open_outofband_2_0(g_session.ctx, s.host.c_str(), s.user.empty() ? nullptr : s.user.c_str(),
                                     password.empty() ? nullptr : password.c_str(), nullptr, 0,
                                     uint8_t(s.privilege), uint8_t(s.cipher), timeoutMs, retransmitMs,
                                     s.workarounds, 0);
    Wipe(password);
  } else {
    rc = ipmi_ctx_open_inband(g_session.ctx, IPMI_DEVICE_OPENIPMI, 0, 0, 0, s.device.c_str(), 0, 0);
  }
  if (rc < 0) {
    const int errnum = ipmi_ctx_errnum(g_session.ctx);
    std::string reason = ipmi_ctx_errormsg(g_session.ctx);
    g_session.Close();
    if (s.kind == Kind::kLan) reason = ProbedReason(s, errnum, reason);
    g_lastError = "session: " + reason;
    Report("no session with " + Target(s) + ": " + reason);
    // Trying again would cost the same: later requests fail at once.
    return Keep(IsTimeout(errnum) ? BackendResult::kTimedOut : BackendResult::kFailed);
  }
  return BackendResult::kAnswered;
}

Clock::time_point g_lastAnswer;

BackendResult Send(const Settings& s, const char* function, const SimRequest& rq, SimAnswer& an) {
  if (g_kept) {
    // A time-out the access layer would pause after past the deadline ends
    // the run's requests as not carried out instead.
    if (*g_kept == BackendResult::kTimedOut && RunLeftMs() < kCallerPauseMs) {
      g_lastError = g_keptError + " (kept; the run's time is spent)";
      return BackendResult::kFailed;
    }
    g_lastError = g_keptError + " (kept)";
    return *g_kept;
  }
  // FreeIPMI takes a session that has been quiet for the whole session
  // time-out for one the controller dropped, and fails the next request: a
  // run that pauses (config -f waits between objects) starts a new one first.
  if (g_session.ctx != nullptr && Clock::now() - g_lastAnswer >= std::chrono::milliseconds(s.timeoutMs / 2))
    g_session.Close();
  if (g_session.ctx == nullptr) {
    const BackendResult opened = Open(s);
    if (opened != BackendResult::kAnswered) return opened;
  }
  uint8_t request[2 + 1024];
  if (rq.data.size() + 1 > sizeof request) {
    g_lastError = "request too long";
    Report(g_lastError);
    return BackendResult::kFailed;
  }
  request[0] = rq.command;
  if (!rq.data.empty()) std::memcpy(request + 1, rq.data.data(), rq.data.size());
  uint8_t response[1024];
  int n;
  if (rq.responder == kBmcAddress) {
    n = ipmi_cmd_raw(g_session.ctx, rq.lun, rq.netFn, request, unsigned(rq.data.size() + 1), response,
                     sizeof response);
  } else {
    n = ipmi_cmd_raw_ipmb(g_session.ctx, 0, rq.responder, rq.lun, rq.netFn, request,
                          unsigned(rq.data.size() + 1), response, sizeof response);
  }
  if (n < 0) {
    const int errnum = ipmi_ctx_errnum(g_session.ctx);
    const std::string reason = ipmi_ctx_errormsg(g_session.ctx);
    g_lastError = "request: " + reason;
    g_session.Close();
    Report("request to " + Target(s) + " failed: " + reason);
    // No answer within the session time-out: the controller is gone for
    // the run. After another failure the session is opened again.
    if (IsTimeout(errnum)) return Keep(BackendResult::kTimedOut);
    return BackendResult::kFailed;
  }
  // Byte 0 echoes the command, byte 1 is the completion code.
  if (n < 2 || size_t(n) > sizeof response) {
    g_lastError = "answer shorter than a completion code";
    Report(g_lastError);
    return BackendResult::kFailed;
  }
  an.completionCode = response[1];
  an.data.assign(response + 2, response + n);
  g_lastAnswer = Clock::now();
  RefusalNote(Target(s), function, rq, an.completionCode);
  return BackendResult::kAnswered;
}

#endif

}  // namespace

bool BackendIsReal() { return Current().kind != Kind::kSim; }

BackendResult BackendSend(const char* function, const SimRequest& request, SimAnswer& answer) {
  std::lock_guard<std::mutex> guard(g_mutex);
  const Settings& s = Current();
  answer = SimAnswer{};
  if (!s.problem.empty()) {
    g_lastError = s.problem;
    Report(s.problem);
    return BackendResult::kFailed;
  }
#ifdef QELSIM_HAVE_FREEIPMI
  return Send(s, function, request, answer);
#else
  (void)function;
  (void)request;
  g_lastError = "this stand-in was built without FreeIPMI";
  Report(g_lastError);
  return BackendResult::kFailed;
#endif
}

void BackendNoteFaultRefusal(const char* function, const SimRequest& request, uint8_t code) {
  std::lock_guard<std::mutex> guard(g_mutex);
  RefusalNote(Target(Current()), function, request, code);
}

std::string BackendLastError() {
  std::lock_guard<std::mutex> guard(g_mutex);
  return g_lastError;
}

}  // namespace qelsim
