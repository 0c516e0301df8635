// Prompts: the terminal's mode for the read, the signals that end it, and
// the bytes and lines read.
#include "common/prompt.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <mutex>

namespace qel {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
static_assert(sizeof kStopSignals / sizeof kStopSignals[0] == 4);

std::mutex g_lock;
bool g_active = false;   // a prompt is being read
bool g_closed = false;   // the program took a stop signal: no more answers
bool g_taken = false;    // ... while a prompt was read
int g_wake[2] = {-1, -1};  // written when a read must end; made once, never closed
volatile sig_atomic_t g_caught = 0;
volatile sig_atomic_t g_stop = 0;  // a stop signal waits for the reader

extern "C" void PromptCatcher(int signalNumber) {
  const int saved = errno;
  if (signalNumber == SIGTSTP)
    g_stop = 1;
  else if (g_caught == 0)
    g_caught = signalNumber;
  const char byte = 1;
  if (write(g_wake[1], &byte, 1) < 0) {
    // Full: a wake is there already.
  }
  errno = saved;
}

void DrainWake() {
  char bytes[64];
  while (read(g_wake[0], bytes, sizeof bytes) > 0) {
  }
}

// The wake was a stop alone: taken, and its bytes drained.
bool TakeStop() {
  std::lock_guard<std::mutex> lock(g_lock);
  if (g_caught != 0 || g_taken || g_stop == 0) return false;
  g_stop = 0;
  DrainWake();
  return g_caught == 0;  // a stop signal that came with the drain still ends it
}

// Installs the catcher for a signal the program does not ignore; the
// disposition it had goes to *before.
bool CatchUnlessIgnored(int signalNumber, const struct sigaction& catcher, struct sigaction* before) {
  if (sigaction(signalNumber, nullptr, before) != 0) return false;
  if (!(before->sa_flags & SA_SIGINFO) && before->sa_handler == SIG_IGN) return false;
  return sigaction(signalNumber, &catcher, nullptr) == 0;
}

termios PromptTerminal(termios mode, PromptMode kind) {
  mode.c_lflag &= tcflag_t(~(ECHO | ECHONL));
  if (kind == PromptMode::kHiddenKeys) {
    mode.c_lflag &= tcflag_t(~ICANON);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
  }
  return mode;
}

void SetTerminal(int fd, const termios& mode) {
  while (tcsetattr(fd, TCSANOW, &mode) != 0 && errno == EINTR) {
  }
}

}  // namespace

Prompt::Prompt(int fd, PromptMode mode) : fd_(fd), mode_(mode) {
  std::lock_guard<std::mutex> lock(g_lock);
  if (g_closed) {
    state_ = PromptRead::kInterrupted;
    ended_ = true;
    return;
  }
  if (g_wake[0] < 0 && pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    // Without a way to end the read, no read starts.
    state_ = PromptRead::kEnded;
    ended_ = true;
    return;
  }
  DrainWake();
  g_caught = 0;
  g_stop = 0;
  g_taken = false;
  // The catchers come first, so no signal finds the terminal silent and
  // the process gone.
  struct sigaction catcher {};
  catcher.sa_handler = PromptCatcher;
  sigemptyset(&catcher.sa_mask);
  catcher.sa_flags = 0;
  for (size_t i = 0; i < 4; ++i) caught_[i] = CatchUnlessIgnored(kStopSignals[i], catcher, &previous_[i]);
  if (mode_ != PromptMode::kShown && tcgetattr(fd_, &saved_) == 0) {
    const termios quiet = PromptTerminal(saved_, mode_);
    // Typed-ahead input stays: a password typed at once is read, unechoed.
    changed_ = tcsetattr(fd_, TCSANOW, &quiet) == 0;
  }
  if (changed_) stopCaught_ = CatchUnlessIgnored(SIGTSTP, catcher, &previousStop_);
  if (isatty(fd_)) {
    char path[32];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd_);
    readFd_ = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  }
  g_active = true;
}

Prompt::~Prompt() { End(); }

void Prompt::End() {
  if (ended_) return;
  ended_ = true;
  int signalNumber = 0;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    if (changed_) SetTerminal(fd_, saved_);
    for (size_t i = 0; i < 4; ++i)
      if (caught_[i]) sigaction(kStopSignals[i], &previous_[i], nullptr);
    if (stopCaught_) sigaction(SIGTSTP, &previousStop_, nullptr);
    g_stop = 0;
    signalNumber = g_taken ? 0 : int(g_caught);
    g_caught = 0;
    g_active = false;
  }
  if (readFd_ >= 0) close(readFd_);
  readFd_ = -1;
  // The program's own disposition, now that the terminal is back.
  if (signalNumber != 0) raise(signalNumber);
}

// The terminal as it was while the process is stopped, the prompt's mode
// again when it goes on.
void Prompt::Suspend() {
  SetTerminal(fd_, saved_);
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  struct sigaction catcher {};
  sigaction(SIGTSTP, &stop, &catcher);
  sigset_t only, before;
  sigemptyset(&only);
  sigaddset(&only, SIGTSTP);
  pthread_sigmask(SIG_UNBLOCK, &only, &before);
  raise(SIGTSTP);  // returns once the process goes on
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  sigaction(SIGTSTP, &catcher, nullptr);
  SetTerminal(fd_, PromptTerminal(saved_, mode_));
}

PromptRead Prompt::Wait() {
  if (state_ != PromptRead::kAnswer) return state_;
  pollfd ends[2] = {{fd_, POLLIN, 0}, {g_wake[0], POLLIN, 0}};
  for (;;) {
    ends[0].revents = ends[1].revents = 0;
    const int ready = poll(ends, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return state_ = PromptRead::kEnded;
    if (ends[1].revents & POLLIN) {
      if (!TakeStop()) return state_ = PromptRead::kInterrupted;
      Suspend();
      continue;
    }
    if (ends[0].revents) return PromptRead::kAnswer;
  }
}

PromptRead Prompt::ReadSome(char* bytes, size_t size, size_t* got) {
  *got = 0;
  for (;;) {
    if (PromptRead r = Wait(); r != PromptRead::kAnswer) return r;
    const ssize_t n = read(readFd_ >= 0 ? readFd_ : fd_, bytes, size);
    if (n > 0) {
      *got = size_t(n);
      return PromptRead::kAnswer;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return state_ = PromptRead::kEnded;
  }
}

PromptRead Prompt::ReadByte(char* c) {
  size_t got = 0;
  if (PromptRead r = ReadSome(c, 1, &got); r != PromptRead::kAnswer) return r;
  const bool endKey = mode_ == PromptMode::kHiddenKeys && changed_ && (saved_.c_lflag & ICANON) &&
                      *c == char(saved_.c_cc[VEOF]) && saved_.c_cc[VEOF] != _POSIX_VDISABLE;
  if (endKey) return state_ = PromptRead::kEnded;
  return PromptRead::kAnswer;
}

PromptRead Prompt::ReadLine(std::string* line, size_t max) {
  line->clear();
  bool carriageReturn = false;
  auto keep = [&](char c) {
    if (line->size() < max) *line += c;
  };
  for (;;) {
    char c;
    if (PromptRead r = ReadByte(&c); r != PromptRead::kAnswer) {
      line->assign(line->size(), '\0');
      line->clear();
      return r;
    }
    if (c == '\n') return PromptRead::kAnswer;
    if (carriageReturn) keep('\r');
    carriageReturn = c == '\r';
    if (!carriageReturn) keep(c);
  }
}

bool PromptSignalled() {
  std::lock_guard<std::mutex> lock(g_lock);
  g_closed = true;
  if (!g_active) return false;
  g_taken = true;
  const char byte = 1;
  if (write(g_wake[1], &byte, 1) < 0) {
    // Full: a wake is there already.
  }
  return true;
}

}  // namespace qel
