// A controller-access table started against the stand-in host library, in a
// state directory of its own, with the sleep seam recording every sleep.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "access/identity.h"
#include "access/qelipmi.h"
#include "access/quib.h"
#include "base/sys.h"
#include "base/trace.h"
#include "property/syscore.h"
#include "sim_records.h"
#include "sim_state.h"

inline std::vector<uint32_t> g_sleeps;

class AccessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/access-test-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    setenv("QELSIM_STATE", dir, 1);
    g_sleeps.clear();
    SysSetSleepHook([](uint32_t ms) { g_sleeps.push_back(ms); });
    ovlekPresent = 0;
    g_IpmiQelRSSA = kQelDefaultRssa;
    table_ = static_cast<QelIpmi*>(std::calloc(1, sizeof(QelIpmi)));
  }
  void TearDown() override {
    if (table_ != nullptr) {
      QelIpmiUninit(table_);
      std::free(table_);
    }
    // Every answer the layer was handed went back to the library.
    EXPECT_EQ(qelsim::AccountCount(qelsim::AccountItem::kHanded), qelsim::AccountCount(qelsim::AccountItem::kFreed));
    EXPECT_EQ(qelsim::AccountCount(qelsim::AccountItem::kBadFree), 0u);
    SysSetSleepHook(nullptr);
    std::filesystem::remove_all(dir_);
    unsetenv("QELSIM_STATE");
  }

  void Fault(const std::string& rule) { qelsim::AppendText(qelsim::StatePath("faults"), rule + "\n"); }
  void SeedModuleState(uint8_t state) {
    qelsim::StorePut(qelsim::SensorKey(qelsim::kModuleStatusSensor), std::vector<uint8_t>{0x00, 0xC0, state, 0x00});
  }
  void SeedChannel(uint8_t channel, uint8_t medium) {
    auto info = qelsim::ChannelInfo(channel, medium);
    qelsim::StorePut(qelsim::ChannelKey(channel, "info"), std::vector<uint8_t>(info.begin(), info.end()));
  }
  void Start() { ASSERT_EQ(QelIpmiInit(table_, config_), QELIPMI_SUCCESS); }
  // Lines of the request log that a function sent.
  size_t Calls(const std::string& function) {
    std::string log;
    qelsim::ReadTextFile(qelsim::StatePath("requests.log"), &log);
    size_t count = 0;
    for (size_t at = 0; (at = log.find(function + "\t", at)) != std::string::npos; at += function.size()) ++count;
    return count;
  }
  void ClearLog() { qelsim::StateRemove("requests.log"); }

  std::string dir_;
  QelIpmi* table_ = nullptr;
  uint8_t config_[kQelIpmiConfigBlockSize] = {};
};

// A started table that the property layer uses, with an empty request log.
class BoundAccessTest : public AccessTest {
 protected:
  void SetUp() override {
    AccessTest::SetUp();
    Start();
    g_pQelIpmi = table_;
    ClearLog();
  }
  void TearDown() override {
    g_pQelIpmi = nullptr;
    AccessTest::TearDown();
  }
};
