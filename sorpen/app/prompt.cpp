#include "app/prompt.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>

namespace sorpen {

bool ReadLine(std::string& line, size_t max) {
  std::fflush(stdout);
  line.clear();
  int c;
  bool any = false;
  while ((c = std::getchar()) != EOF) {
    any = true;
    if (c == '\n') break;
    if (c == '\r') continue;
    if (line.size() < max) line += char(c);
  }
  return any;
}

bool ReadHiddenLine(std::string& line, size_t max) {
  termios saved{};
  const bool terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
  if (terminal) {
    termios quiet = saved;
    quiet.c_lflag &= tcflag_t(~ECHO);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  bool ok = ReadLine(line, max);
  if (terminal) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
  return ok;
}

}  // namespace sorpen
