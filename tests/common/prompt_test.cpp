// The shared prompt reader: lines, the end of input, the terminal's mode and
// the signals that end a read.
#include "common/prompt.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>

namespace {

using qel::Prompt;
using qel::PromptMode;
using qel::PromptRead;

// A pipe holding `input`, its writing end closed when `ended`.
struct Input {
  int fds[2];
  Input(const std::string& input, bool ended) {
    EXPECT_EQ(pipe(fds), 0);
    EXPECT_EQ(write(fds[1], input.data(), input.size()), ssize_t(input.size()));
    if (ended) close(fds[1]);
  }
  ~Input() {
    close(fds[0]);
    close(fds[1]);
  }
};

TEST(Prompt, ReadsLinesAndTakesAnEndBeforeTheLineFeedAsNoAnswer) {
  struct Row {
    const char* input;
    size_t max;
    PromptRead want;
    const char* line;
  };
  constexpr Row kRows[] = {
      {"abc\n", 255, PromptRead::kAnswer, "abc"},
      {"abc\r\n", 255, PromptRead::kAnswer, "abc"},
      {"a\rb\n", 255, PromptRead::kAnswer, "a\rb"},
      {"\n", 255, PromptRead::kAnswer, ""},
      {"abc\n", 3, PromptRead::kAnswer, "abc"},
      {"abcd\n", 3, PromptRead::kAnswer, "abc"},
      {"ab\r\n", 2, PromptRead::kAnswer, "ab"},
      {"abc", 255, PromptRead::kEnded, ""},
      {"", 255, PromptRead::kEnded, ""},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.input);
    Input in(row.input, true);
    Prompt prompt(in.fds[0], PromptMode::kHidden);
    EXPECT_FALSE(prompt.silent());  // a pipe has no echo to switch off
    std::string line = "old";
    EXPECT_EQ(prompt.ReadLine(&line, row.max), row.want);
    EXPECT_EQ(line, row.line);
  }
}

TEST(Prompt, DropsTheRestOfALongLineOnly) {
  Input in("abcdef\nxy\n", true);
  Prompt prompt(in.fds[0], PromptMode::kShown);
  std::string line;
  ASSERT_EQ(prompt.ReadLine(&line, 3), PromptRead::kAnswer);
  EXPECT_EQ(line, "abc");
  ASSERT_EQ(prompt.ReadLine(&line, 3), PromptRead::kAnswer);
  EXPECT_EQ(line, "xy");
  EXPECT_EQ(prompt.ReadLine(&line, 3), PromptRead::kEnded);
  // Once ended, the prompt stays ended.
  EXPECT_EQ(prompt.Wait(), PromptRead::kEnded);
}

int g_handled = 0;
void CountSignal(int) { ++g_handled; }

TEST(Prompt, ASignalEndsTheReadAndThenReachesTheProgramsHandler) {
  struct sigaction counting {}, seen {};
  counting.sa_handler = CountSignal;
  sigemptyset(&counting.sa_mask);
  ASSERT_EQ(sigaction(SIGTERM, &counting, nullptr), 0);
  g_handled = 0;
  Input in("", false);
  {
    Prompt prompt(in.fds[0], PromptMode::kShown);
    raise(SIGTERM);
    EXPECT_EQ(g_handled, 0);  // held back until the terminal is put back
    std::string line;
    EXPECT_EQ(prompt.ReadLine(&line, 10), PromptRead::kInterrupted);
    // Input that comes later is no answer either.
    ASSERT_EQ(write(in.fds[1], "late\n", 5), 5);
    EXPECT_EQ(prompt.ReadLine(&line, 10), PromptRead::kInterrupted);
    EXPECT_EQ(g_handled, 0);
  }
  EXPECT_EQ(g_handled, 1);
  ASSERT_EQ(sigaction(SIGTERM, nullptr, &seen), 0);
  EXPECT_EQ(seen.sa_handler, &CountSignal);
  // The next prompt reads again.
  Prompt next(in.fds[0], PromptMode::kShown);
  std::string line;
  EXPECT_EQ(next.ReadLine(&line, 10), PromptRead::kAnswer);
  EXPECT_EQ(line, "late");
  signal(SIGTERM, SIG_DFL);
}

TEST(Prompt, AnIgnoredSignalStaysIgnored) {
  signal(SIGHUP, SIG_IGN);
  Input in("x\n", true);
  Prompt prompt(in.fds[0], PromptMode::kShown);
  raise(SIGHUP);
  std::string line;
  EXPECT_EQ(prompt.ReadLine(&line, 10), PromptRead::kAnswer);
  EXPECT_EQ(line, "x");
  signal(SIGHUP, SIG_DFL);
}

// Ends by SIGINT's default action once the terminal is back, else exits
// with the step that went wrong.
void InterruptHiddenRead() {
  int master, slave;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) _exit(2);
  {
    Prompt prompt(slave, PromptMode::kHidden);
    raise(SIGINT);
    std::string line;
    if (prompt.ReadLine(&line, 10) != PromptRead::kInterrupted) _exit(3);
    termios during{};
    tcgetattr(slave, &during);
    if (during.c_lflag & ECHO) _exit(4);  // silent until the prompt ends
  }
  _exit(5);  // never: the signal acted when the prompt ended
}

TEST(PromptDeathTest, ADefaultActionEndsTheProcessOnceTheTerminalIsBack) {
  EXPECT_EXIT(InterruptHiddenRead(), testing::KilledBySignal(SIGINT), "");
}

bool SameMode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

TEST(Prompt, ATerminalIsSilentForTheReadAndExactlyAsBeforeAfter) {
  int master, slave;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios before{};
  ASSERT_EQ(tcgetattr(slave, &before), 0);
  ASSERT_TRUE(before.c_lflag & ECHO);
  ASSERT_TRUE(before.c_lflag & ICANON);
  // A terminal that echoes the line end even without echo: off for the read too.
  before.c_lflag |= ECHONL;
  ASSERT_EQ(tcsetattr(slave, TCSANOW, &before), 0);
  ASSERT_EQ(tcgetattr(slave, &before), 0);
  for (PromptMode mode : {PromptMode::kHidden, PromptMode::kHiddenKeys}) {
    termios during{}, after{};
    {
      Prompt prompt(slave, mode);
      EXPECT_TRUE(prompt.silent());
      ASSERT_EQ(tcgetattr(slave, &during), 0);
      EXPECT_FALSE(during.c_lflag & (ECHO | ECHONL));
      EXPECT_EQ(bool(during.c_lflag & ICANON), mode == PromptMode::kHidden);
      // The end-of-file key: the terminal's own at a line start, read as a
      // key and taken as the end when the prompt reads keys.
      const char end = char(before.c_cc[VEOF]);
      ASSERT_EQ(write(master, &end, 1), 1);
      char c;
      EXPECT_EQ(prompt.ReadByte(&c), PromptRead::kEnded);
    }
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_TRUE(SameMode(after, before));
  }
  // Keys are read one at a time, unechoed; Enter is a key like another.
  {
    Prompt prompt(slave, PromptMode::kHiddenKeys);
    ASSERT_EQ(write(master, "a\n", 2), 2);
    char c;
    ASSERT_EQ(prompt.ReadByte(&c), PromptRead::kAnswer);
    EXPECT_EQ(c, 'a');
    ASSERT_EQ(prompt.ReadByte(&c), PromptRead::kAnswer);
    EXPECT_EQ(c, '\n');
  }
  // Without an end-of-file key a NUL byte is a key like another.
  {
    termios noEof = before;
    noEof.c_cc[VEOF] = _POSIX_VDISABLE;
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &noEof), 0);
    {
      Prompt prompt(slave, PromptMode::kHiddenKeys);
      ASSERT_EQ(write(master, "\0", 1), 1);
      char c = 'x';
      ASSERT_EQ(prompt.ReadByte(&c), PromptRead::kAnswer);
      EXPECT_EQ(c, '\0');
    }
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &before), 0);
  }
  char echoed[16];
  // Nothing came back to the screen.
  ASSERT_EQ(fcntl(master, F_SETFL, O_NONBLOCK), 0);
  EXPECT_LT(read(master, echoed, sizeof echoed), 1);
  close(master);
  close(slave);
}

// Exits 0 when a stop signal the program took ends the prompt being read
// and every later one, else with the step that went wrong.
void TakeStopSignal() {
  signal(SIGTERM, SIG_DFL);
  Input in("", false);
  std::string line;
  {
    Prompt prompt(in.fds[0], PromptMode::kShown);
    bool taken = false;
    std::thread([&taken] { taken = qel::PromptSignalled(); }).join();
    if (!taken) _exit(2);
    if (prompt.ReadLine(&line, 10) != PromptRead::kInterrupted) _exit(3);
  }  // nothing is raised: the program has the signal already
  if (write(in.fds[1], "x\n", 2) != 2) _exit(4);
  Prompt later(in.fds[0], PromptMode::kShown);
  if (later.ReadLine(&line, 10) != PromptRead::kInterrupted) _exit(5);
  if (qel::PromptSignalled()) _exit(6);  // no prompt is being read now
  _exit(0);
}

TEST(PromptDeathTest, AStopSignalTakenByTheProgramEndsThisPromptAndEveryLaterOne) {
  EXPECT_EXIT(TakeStopSignal(), testing::ExitedWithCode(0), "");
}

}  // namespace
