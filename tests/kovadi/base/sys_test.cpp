// File test, tick arithmetic and the sleep that survives signals.
#include "base/sys.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace {

TEST(SysServices, FileExists) {
  EXPECT_EQ(FileExists("/proc/self/status"), 1);
  EXPECT_EQ(FileExists("/nonexistent/file"), 0);
  EXPECT_EQ(FileExists(nullptr), 0);
  // A FIFO without a writer answers at once; a waiting open is let go by a
  // writer after five seconds.
  char dir[] = "/tmp/fileexistsXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string fifo = std::string(dir) + "/marker";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::atomic<int> got{-1};
  // The call runs in its own thread, so an open that blocks on the FIFO cannot hang the whole
  // test.
  std::thread probe([&] { got = FileExists(fifo.c_str()); });
  // 500 waits of 10 ms make the five seconds; the loop ends as soon as an answer is in.
  for (int i = 0; i < 500 && got == -1; ++i) usleep(10000);
  const bool waited = got == -1;
  // Opening the write end releases a blocked reader so that join can return. O_NONBLOCK makes this
  // open fail at once if no reader is there.
  if (waited) close(open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
  probe.join();
  EXPECT_FALSE(waited);
  EXPECT_EQ(got, 1);
  unlink(fifo.c_str());
  rmdir(dir);
}

TEST(SysServices, ElapsedOfTheCurrentTickIsSmall) {
  const uint32_t now = SysGetTickMs();
  EXPECT_LT(SysElapsedMs(now), 1000u);
  EXPECT_EQ(SysIsRoot(), geteuid() == 0 ? 1 : 0);
}

// The handler must exist though it does nothing: the default action of SIGUSR1 ends the process,
// and an ignored signal would not interrupt a sleep.
extern "C" void IgnoreSignal(int) {}

TEST(SysServices, SleepResumesAfterSignals) {
  struct sigaction action {};
  action.sa_handler = IgnoreSignal;
  sigemptyset(&action.sa_mask);
  struct sigaction old {};
  sigaction(SIGUSR1, &action, &old);
  const pthread_t sleeper = pthread_self();
  std::atomic<bool> done{false};
  std::thread interrupter([&] {
    // Up to five signals about 20 ms apart fall well inside the 250 ms sleep.
    for (int i = 0; i < 5 && !done; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      pthread_kill(sleeper, SIGUSR1);
    }
  });
  const auto start = std::chrono::steady_clock::now();
  SysSleepMs(250);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  done = true;
  // The thread is joined before the old action returns, since a late signal would then meet the
  // default action.
  interrupter.join();
  sigaction(SIGUSR1, &old, nullptr);
  EXPECT_GE(elapsed, std::chrono::milliseconds(250));
}

// A lambda with a capture cannot become a plain function pointer, so the hook stores its argument
// here.
uint32_t g_hookedMs = 0;
TEST(SysServices, SleepHookReplacesTheSleep) {
  SysSetSleepHook([](uint32_t ms) { g_hookedMs = ms; });
  SysSleepMs(60000);
  SysSetSleepHook(nullptr);
  EXPECT_EQ(g_hookedMs, 60000u);
}

}  // namespace
