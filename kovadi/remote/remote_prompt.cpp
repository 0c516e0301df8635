#include "remote/remote_prompt.h"

#include <termios.h>
#include <unistd.h>

#include <cstring>

#include "remote/remote_services.h"

namespace {

constexpr size_t kMaxPassword = 254;

// Non-canonical, no echo, for as long as it lives; restores the terminal after.
class QuietTerminal {
 public:
  explicit QuietTerminal(int fd) : fd_(fd) {
    if (tcgetattr(fd_, &saved_) != 0) return;
    termios raw = saved_;
    raw.c_lflag &= tcflag_t(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    active_ = tcsetattr(fd_, TCSANOW, &raw) == 0;
  }
  ~QuietTerminal() {
    if (active_) tcsetattr(fd_, TCSANOW, &saved_);
  }
  QuietTerminal(const QuietTerminal&) = delete;
  QuietTerminal& operator=(const QuietTerminal&) = delete;

 private:
  int fd_;
  termios saved_{};
  bool active_ = false;
};

}  // namespace

int RemotePromptUser(FILE* in, char* user, size_t capacity) {
  KovadiPrintPartial("UserName: ");
  char word[256] = {};
  if (std::fscanf(in, "%255s", word) != 1) word[0] = '\0';
  if (std::strlen(word) >= 255 || std::strlen(word) >= capacity) {
    KovadiPrintError("Specified username is too long");
    return 1;
  }
  std::snprintf(user, capacity, "%s", word);
  return 0;
}

int RemotePromptPassword(FILE* in, char* password, size_t capacity) {
  char typed[kMaxPassword + 2] = {};
  size_t count = 0;
  bool tooLong = false;
  {
    // Silent before the prompt shows, so a password typed at once is never
    // echoed.
    QuietTerminal quiet(fileno(in));
    KovadiPrintPartial("Password: ");
    std::fgetc(in);  // the end of the user-name line
    for (;;) {
      int c = std::fgetc(in);
      if (c == EOF || c == '\0' || c == '\r' || c == '\n') break;
      if (c == 8 || c == 127) {
        if (count) --count;
        continue;
      }
      if (count <= kMaxPassword)
        typed[count++] = char(c);
      else
        tooLong = true;
    }
  }
  KovadiPrint("%s", "");
  if (tooLong || count > kMaxPassword || count >= capacity) {
    std::memset(typed, 0, sizeof typed);
    KovadiPrintError("Specified password is too long");
    return 1;
  }
  std::memcpy(password, typed, count);
  password[count] = '\0';
  std::memset(typed, 0, sizeof typed);
  return 0;
}
