// A fresh state directory of the simulated controller for each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace qelsim_test {

class StateDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/zqhipm-test-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    setenv("QELSIM_STATE", dir, 1);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    unsetenv("QELSIM_STATE");
  }
  std::string dir_;
};

}  // namespace qelsim_test
