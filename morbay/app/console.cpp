/*
 * Turns raw reads of standard input into lines and words. Both line readers take from and refill
 * the same pending_ buffer, so bytes read past one newline serve the next call, whichever reader
 * makes it. ended_ remembers that the input is over, after which standard input is not read again.
 * Callers should therefore keep to one Console, as another would miss what is already buffered.
 */
#include "app/console.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "common/prompt.h"

namespace morbay {
namespace {

constexpr size_t kMaxLine = 127;

}  // namespace

void SleepSeconds(unsigned seconds) {
  timespec t{time_t(seconds), 0};
  // nanosleep writes the time left back into t, so a signal resumes the sleep instead of
  // restarting it.
  while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

InputEvent Console::ReadLine(std::string* line, int timeoutMs, int wakeFd) {
  for (;;) {
    const size_t newline = pending_.find('\n');
    // A line over 127 characters is cut, but all of it is removed, so its tail can't pass for the
    // next answer.
    if (newline != std::string::npos) {
      *line = pending_.substr(0, std::min(newline, kMaxLine));
      pending_.erase(0, newline + 1);
      return InputEvent::kLine;
    }
    if (ended_) {
      if (!pending_.empty()) {
        *line = pending_.substr(0, kMaxLine);
        pending_.clear();
        return InputEvent::kLine;
      }
      // With neither a descriptor nor a time-out, the poll below would wait forever.
      if (wakeFd < 0 && timeoutMs < 0) return InputEvent::kEnd;
      // Standard input is done: only the wake and the time-out remain.
      pollfd p{wakeFd, POLLIN, 0};
      int r = ::poll(&p, wakeFd >= 0 ? 1 : 0, timeoutMs);
      if (r > 0) return InputEvent::kWake;
      if (r == 0) return InputEvent::kTimeout;
      if (errno != EINTR) return InputEvent::kEnd;
      continue;
    }
    pollfd p[2] = {{STDIN_FILENO, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    int r = ::poll(p, wakeFd >= 0 ? 2 : 1, timeoutMs);
    if (r < 0) {
      if (errno == EINTR) continue;
      return InputEvent::kEnd;
    }
    if (r == 0) return InputEvent::kTimeout;
    // The wake wins when both are ready; the unread input waits for the next call.
    if (wakeFd >= 0 && (p[1].revents & POLLIN)) return InputEvent::kWake;
    char buffer[512];
    ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ended_ = true;
      if (pending_.empty()) return InputEvent::kEnd;
      continue;
    }
    pending_.append(buffer, size_t(got));
  }
}

InputEvent Console::ReadSecretLine(const char* prompt, std::string* line) {
  qel::Prompt quiet(STDIN_FILENO, qel::PromptMode::kHidden);
  std::fputs(prompt, stdout);
  std::fflush(stdout);
  InputEvent e = InputEvent::kEnd;
  for (;;) {
    const size_t newline = pending_.find('\n');
    if (newline != std::string::npos) {
      *line = pending_.substr(0, std::min(newline, kMaxLine));
      if (!line->empty() && line->back() == '\r') line->pop_back();
      // Overwrites the secret first, since erase alone may leave its bytes in the string's
      // storage.
      std::fill(pending_.begin(), pending_.begin() + long(newline), '\0');
      pending_.erase(0, newline + 1);
      e = InputEvent::kLine;
      break;
    }
    // A signal or the end of the input before the line end: no answer.
    if (ended_) break;
    char buffer[512];
    size_t got = 0;
    const qel::PromptRead r = quiet.ReadSome(buffer, sizeof buffer, &got);
    if (r == qel::PromptRead::kEnded) ended_ = true;
    if (r != qel::PromptRead::kAnswer) break;
    pending_.append(buffer, got);
  }
  const bool silent = quiet.silent();
  quiet.End();
  if (silent) std::printf("\n");
  return e;
}

std::string Console::ReadWord() {
  std::string line;
  while (ReadLine(&line) == InputEvent::kLine) {
    const size_t start = line.find_first_not_of(" \t\r");
    if (start == std::string::npos) continue;
    // For "  ab cd" start is 2 and the next blank is at 4, giving "ab". Without a later blank the
    // count is huge and substr stops at the end.
    return line.substr(start, line.find_first_of(" \t\r", start) - start);
  }
  return {};
}

}  // namespace morbay
