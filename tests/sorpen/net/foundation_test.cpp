#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/ainteger.h"
#include "foundation/athread.h"
#include "foundation/byte_queue.h"
#include "foundation/atrace.h"
#include "foundation/monitor.h"
#include "test_support.h"

namespace sorpen {
namespace {

// Waits on its monitor until told to go; polls the stop flag only when woken.
class WaitingThread : public AThread {
 public:
  void run() override {
    MonitorLock lock = monitor.lock();
    waiting = true;
    while (!isStopRequested()) monitor.wait(lock);
    finished = true;
  }
  Monitor monitor;
  std::atomic<bool> waiting{false};
  std::atomic<bool> finished{false};
};

TEST(AThread, StopTakesEffectOnlyOnceTheMonitorIsSignalled) {
  WaitingThread t;
  ASSERT_EQ(t.start(), 0);
  EXPECT_TRUE(t.isStarted());
  while (!t.waiting) std::this_thread::yield();
  {
    // The thread holds the monitor from setting `waiting` until it waits, so
    // once we hold it the thread is inside wait().
    MonitorLock lock = t.monitor.lock();
    t.stop();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(t.finished);
  {
    MonitorLock lock = t.monitor.lock();
    t.monitor.notify();
  }
  t.join();
  EXPECT_TRUE(t.finished);
  EXPECT_TRUE(t.isStarted());  // stays set after the end
}

class SelfJoiningThread : public AThread {
 public:
  void run() override {
    join();  // must return at once
    done = true;
  }
  std::atomic<bool> done{false};
};

TEST(AThread, NeverWaitsForItselfAndCanStartAgainAfterJoin) {
  SelfJoiningThread t;
  ASSERT_EQ(t.start(), 0);
  t.join();
  EXPECT_TRUE(t.done);
  t.done = false;
  ASSERT_EQ(t.start(), 0);
  t.join();
  EXPECT_TRUE(t.done);
}

TEST(Monitor, EarlyUnlockReleasesOnceAndIdsCount) {
  Monitor m;
  Monitor next;
  EXPECT_EQ(next.id(), m.id() + 1);
  {
    MonitorLock lock = m.lock();
    lock.unlock();
    EXPECT_TRUE(lock.isReleased());
    // Another thread can take the monitor while the released lock still exists.
    std::thread other([&] { MonitorLock inner = m.lock(); });
    other.join();
  }
  MonitorLock again = m.lock();
  EXPECT_FALSE(again.isReleased());
}

TEST(ATrace, GateTruncatesOnFirstLineAndPrefixesTime) {
  sorpen_test::TempDir dir;
  const std::string path = dir.file("trace.txt");
  { std::ofstream(path) << "old content\n"; }
  ATrace trace;
  trace.trace(0, "disabled\n");  // not yet initialised: nothing
  EXPECT_EQ(sorpen_test::ReadFile(path), "old content\n");
  trace.Init(1, path.c_str());
  trace.trace(0, "level %d\n", 0);
  trace.trace(1, "level %d\n", 1);
  trace.trace(9, "level %d\n", 9);
  std::string text = sorpen_test::ReadFile(path);
  EXPECT_EQ(text.find("old content"), std::string::npos);
  EXPECT_NE(text.find("ATrace::Init: Trace Starting\n"), std::string::npos);
  EXPECT_NE(text.find(" level 0\n"), std::string::npos);
  EXPECT_NE(text.find(" level 1\n"), std::string::npos);
  EXPECT_EQ(text.find("level 9"), std::string::npos);
  // Every line starts with "YYYY/MM/DD hh:mm:ss_mmm ".
  EXPECT_EQ(text[4], '/');
  EXPECT_EQ(text[10], ' ');
  EXPECT_EQ(text[19], '_');
  EXPECT_EQ(text[23], ' ');
}

TEST(ATrace, PrefixFormatAndMissingFileName) {
  std::tm t{};
  t.tm_year = 124;
  t.tm_mon = 2;
  t.tm_mday = 2;
  t.tm_hour = 10;
  t.tm_min = 4;
  t.tm_sec = 5;
  EXPECT_EQ(ATrace::formatPrefix(t, 123), "2024/03/02 10:04:05_123 ");
  ATrace trace;
  testing::internal::CaptureStdout();
  trace.Init(9, nullptr);
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Trace File Name Missing\n");
  EXPECT_FALSE(trace.isEnabled());
}

TEST(AInteger, BigEndianReadersStayInBounds) {
  const uint8_t bytes[] = {0xFF, 0xFE, 0x12, 0x34, 0x56, 0x78};
  EXPECT_EQ(AInteger::readShort(bytes, 0), -2);
  EXPECT_EQ(AInteger::readInt(bytes, 2), 0x12345678u);
  EXPECT_THROW(AInteger::readInt(bytes, 3), TextError);
  EXPECT_THROW(AInteger::readShort(bytes, 5), TextError);
  EXPECT_THROW(AInteger::readShort(bytes, 99), TextError);
}

// Appends that end exactly at the storage's size, one past it, and across
// several doublings keep every byte in order (the sanitizer sees a byte
// written past the storage).
TEST(ByteQueue, AppendsAtEachEdgeOfTheStorageKeepEveryByte) {
  const std::vector<std::vector<size_t>> rows = {
      {4096}, {4096, 1}, {4095, 1}, {4095, 2}, {1, 4095, 1}, {8192, 1}, {8191, 1, 1}, {0, 5}, {1, 16384}, {40000, 24},
  };
  for (const std::vector<size_t>& lengths : rows) {
    ByteQueue queue;
    std::string want;
    for (size_t length : lengths) {
      std::string part(length, '\0');
      for (size_t i = 0; i < length; ++i) part[i] = char((want.size() + i) * 131 % 251);
      queue.append(part.data(), part.size());
      want += part;
    }
    ASSERT_EQ(queue.size(), want.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(queue.data()), queue.size()), want);
    ByteQueue other;
    other.swap(queue);
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(other.data()), other.size()), want);
    other.clear();
    other.append("ab", 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(other.data()), other.size()), "ab");
  }
}

}  // namespace
}  // namespace sorpen
