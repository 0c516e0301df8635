#include "frontend/terminal.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>

char KovadiReadKey(void (*prompt)()) {
  termios saved{};
  const bool tty = tcgetattr(STDIN_FILENO, &saved) == 0;
  if (tty) {
    termios raw = saved;
    raw.c_lflag &= tcflag_t(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  prompt();
  char key = 'q';
  ssize_t got;
  do {
    got = read(STDIN_FILENO, &key, 1);
  } while (got < 0 && errno == EINTR);
  if (got != 1) key = 'q';
  if (tty) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return key;
}
