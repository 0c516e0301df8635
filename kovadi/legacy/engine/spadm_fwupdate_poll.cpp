// The firmware update's status poll: "d_fwupdate -s" every five seconds,
// at most sixty times and never past the poll's own deadline.
#include <chrono>
#include <cstring>
#include <memory>
#include <new>

#include "legacy/engine/spadm.h"
#include "legacy/engine/spadm_fwupdate.h"
#include "legacy/engine/spadm_fwupdate_poll.h"
#include "legacy/os/oscommon_number.h"

namespace spadm_fw {

const char kFwClearLine[] = "\r                                                                           \r";
static_assert(sizeof kFwClearLine == 78, "a carriage return, 75 blanks and a carriage return");

bool ParseState(const char* answer, bool* hasBlank, uint32_t* state) {
  const char* blank = std::strchr(answer, ' ');
  *hasBlank = blank != nullptr;
  if (!blank || blank == answer) return false;
  char number[16];
  const size_t n = size_t(blank - answer);
  if (n >= sizeof number) return false;
  std::memcpy(number, answer, n);
  number[n] = '\0';
  return OSCommonParseWhole(number, 16, state);
}

namespace {

constexpr uint32_t kResetStatus = 0xFFFFFFFFu;
constexpr uint32_t kNoState = 0xFFFFFFFFu;
constexpr uint32_t kTransferring = 2;
constexpr uint32_t kTransferred = 3;
constexpr uint32_t kProgramming = 4;
constexpr uint32_t kDone = 0;
// A local run waits this long at the programming state, counted as polls.
constexpr int kLocalProgrammingSeconds = 90;
constexpr const char* kFwResetText =
    "\nFirmware was updated successfully.  The QEL will now be reset to\n"
    "activate the new firmware.  As a result, the QEL will appear\n"
    "offline temporarily and will then be available for use.\n";

using Clock = std::chrono::steady_clock;

void Clear() { spadm_print(kSpadmOut, kFwClearLine); }

int Success(const char* text) {
  Clear();
  spadm_print(kSpadmOut, text);
  return 0;
}

// An answer that ends the poll without the update done: a failure.
int Unexpected(const char* answer) {
  Clear();
  spadm_print(kSpadmErr, answer);
  if (answer[0] && answer[std::strlen(answer) - 1] != '\n') spadm_print(kSpadmErr, "\n");
  spadm_printf(kSpadmErr, "%s ERROR: firmware update did not complete\n", g_hdr);
  return 1;
}

struct Poller {
  PollKind kind;
  int phase = int(kTransferring);
  uint32_t lastState = kNoState;
  uint32_t lastStatus = 0;
  int lastTransport = 0;
  bool answered = false;
  std::unique_ptr<char[]> reply{new (std::nothrow) char[kSpadmAnswerSize]()};
  std::unique_ptr<char[]> last{new (std::nothrow) char[kSpadmAnswerSize]()};

  // A finished poll's result, or -1 to poll again.
  int Step(uint32_t status, int* polls);
  int Tftp(uint32_t state);
  int Update(uint32_t state, int* polls);
  int Deadline();
};

int Poller::Tftp(uint32_t state) {
  if (phase == int(kTransferring)) {
    if (state == kTransferring) return -1;
    if (kind == PollKind::Tftp && state == kTransferred) return Success("File transferred successfully\n");
    if (kind == PollKind::TftpUpdate && (state == kTransferred || state == kProgramming)) {
      Clear();
      spadm_print(kSpadmOut, "Updating firmware, please wait...");
      phase = int(kProgramming);
      return -1;
    }
    return Unexpected(last.get());
  }
  if (state == kProgramming) return -1;
  if (state == kDone) return Success("Firmware update completed successfully\n");
  return Unexpected(last.get());
}

int Poller::Update(uint32_t state, int* polls) {
  if (state == kDone) return Success("Firmware was updated successfully\n");
  if (state != kProgramming) return Unexpected(last.get());
  // Programming: the controller resets itself to finish, so a remote run
  // ends here; a local run waits out most of it and keeps polling.
  if (g_bRemote) return Success(kFwResetText);
  spadm_delay(kLocalProgrammingSeconds);
  *polls += kLocalProgrammingSeconds / kPollSeconds;
  return -1;
}

int Poller::Step(uint32_t status, int* polls) {
  if (status != 0) {
    if (status == kResetStatus && lastState == kProgramming) return Success("Firmware was updated successfully\n");
    Clear();
    spadm_print_result(status, reply.get());
    return int(status) > 0 ? int(status) : 1;
  }
  std::memcpy(last.get(), reply.get(), kSpadmAnswerSize);
  last[kSpadmAnswerSize - 1] = '\0';
  bool hasBlank = false;
  uint32_t state = kNoState;
  const bool known = ParseState(last.get(), &hasBlank, &state);
  if (!hasBlank) return kind == PollKind::Update ? Unexpected(last.get()) : -1;
  if (!known) return Unexpected(last.get());
  lastState = state;
  return kind == PollKind::Update ? Update(state, polls) : Tftp(state);
}

int Poller::Deadline() {
  Clear();
  if (lastTransport != 0) spadm_print_error(uint32_t(lastTransport));
  else if (answered) spadm_print_result(lastStatus, last.get());
  spadm_printf(kSpadmErr, "%s ERROR: firmware update did not complete in time\n", g_hdr);
  return 1;
}

}  // namespace

int PollStatus(PollKind kind) {
  Poller p{kind};
  if (!p.reply || !p.last) return kSpadmRefused;
  // Twice the poll schedule: room for slow answers, and still an end when a
  // transport stalls at every poll.
  const auto deadline = Clock::now() + std::chrono::seconds(2 * kPollLimit * kPollSeconds);
  for (int polls = 0; polls < kPollLimit && Clock::now() < deadline;) {
    spadm_delay(kPollSeconds);
    ++polls;
    p.reply[0] = '\0';
    uint32_t status = 0;
    const int rc = spadm_send_rec_cmd("d_fwupdate -s", p.reply.get(), &status);
    if (rc != 0) {
      p.lastTransport = rc;
      continue;
    }
    p.reply[kSpadmAnswerSize - 1] = '\0';
    p.lastTransport = 0;
    p.lastStatus = status;
    p.answered = true;
    const int result = p.Step(status, &polls);
    if (result >= 0) return result;
  }
  return p.Deadline();
}

}  // namespace spadm_fw
