// The stand-in's state store under concurrent use: threads and processes
// exclude each other, and a state directory removed under a running
// process is created again.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "sim_state.h"
#include "state_dir_fixture.h"

namespace {

constexpr int kRounds = 300;

using SimState = qelsim_test::StateDirTest;

void AddMany(int rounds) {
  for (int i = 0; i < rounds; ++i) qelsim::StoreAddCounter("count", 1);
}

// A child process and this one add kRounds each at the same time.
void AddManyHereAndInAChild() {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    AddMany(kRounds);
    _exit(0);
  }
  AddMany(kRounds);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(SimState, ThreadsDoNotLoseCounterUpdates) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) threads.emplace_back(AddMany, kRounds);
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(qelsim::StoreCounter("count"), uint64_t(4 * kRounds));
}

TEST_F(SimState, ForkedChildLocksOnItsOwn) {
  // The parent has its lock file open before the fork: the child must not
  // share it, or both would hold the lock at once and lose updates.
  AddMany(1);
  AddManyHereAndInAChild();
  EXPECT_EQ(qelsim::StoreCounter("count"), uint64_t(2 * kRounds + 1));
}

TEST_F(SimState, RemovedDirectoryIsCreatedAgain) {
  AddMany(2);
  std::filesystem::remove_all(dir_);
  // The lock file kept open is gone with the directory: a new one is made,
  // and the record store and the log come back with it.
  AddMany(1);
  EXPECT_EQ(qelsim::StoreCounter("count"), 1u);
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/.lock"));
  qelsim::AppendText(qelsim::StatePath("requests.log"), "line\n");
  std::string text;
  ASSERT_TRUE(qelsim::ReadTextFile(qelsim::StatePath("requests.log"), &text));
  EXPECT_EQ(text, "line\n");
  // Another process locks the new lock file, so it excludes this one again.
  AddManyHereAndInAChild();
  EXPECT_EQ(qelsim::StoreCounter("count"), uint64_t(2 * kRounds + 1));
}

TEST_F(SimState, ReadsRecordsLongerThanOneStep) {
  std::vector<uint8_t> big(10000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i * 7);
  ASSERT_TRUE(qelsim::StorePut("big", big));
  std::vector<uint8_t> back;
  ASSERT_TRUE(qelsim::StoreGet("big", &back));
  EXPECT_EQ(back, big);
  EXPECT_FALSE(qelsim::StoreGet("absent", &back));
  EXPECT_TRUE(back.empty());
}

}  // namespace
