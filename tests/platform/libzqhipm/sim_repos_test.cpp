// The simulated controller's SEL and SDR repository as the requests read
// them: parsed once and kept while the store file stays the same, read
// again after any change, and found by record id.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <vector>

#include "common/byteorder.h"
#include "sim_repos.h"
#include "sim_state.h"
#include "state_dir_fixture.h"
#include "zqhipm.h"

namespace {

using Repos = qelsim_test::StateDirTest;

// Entries with the given ids, the rest of each filled with 0x10 + its index.
std::vector<uint8_t> Entries(std::initializer_list<uint16_t> ids) {
  std::vector<uint8_t> bytes;
  for (uint16_t id : ids) {
    std::array<uint8_t, 16> e{};
    e.fill(uint8_t(0x10 + bytes.size() / 16));
    qel::PutLe16(e.data(), id);
    bytes.insert(bytes.end(), e.begin(), e.end());
  }
  return bytes;
}

TEST_F(Repos, ParsedSelIsKeptUntilItsFileChanges) {
  ASSERT_TRUE(qelsim::StorePut("sel.records", Entries({1, 2})));
  const auto first = qelsim::SelView();
  ASSERT_EQ(first->records.size(), 2u);
  EXPECT_EQ(qelsim::SelView().get(), first.get());
  // A change through the state's own code.
  ASSERT_TRUE(qelsim::SelAppend(std::vector<uint8_t>(16, 0x33)));
  const auto appended = qelsim::SelView();
  EXPECT_NE(appended.get(), first.get());
  ASSERT_EQ(appended->records.size(), 3u);
  EXPECT_EQ(appended->records[2][0], 3);
  EXPECT_EQ(first->records.size(), 2u);  // a reader's view stays whole
  // Another process.
  const pid_t child = fork();
  if (child == 0) _exit(qelsim::SelAppend(std::vector<uint8_t>(16, 0x44)) ? 0 : 1);
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(qelsim::SelView()->records.size(), 4u);
  // A file written by other means, and one removed.
  {
    std::ofstream out(qelsim::StatePath("store/sel.records"), std::ios::binary | std::ios::trunc);
    const std::vector<uint8_t> bytes = Entries({9});
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  ASSERT_EQ(qelsim::SelView()->records.size(), 1u);
  EXPECT_EQ(qelsim::SelView()->records[0][0], 9);
  qelsim::SelErase();
  EXPECT_EQ(qelsim::SelView()->records.size(), 0u);
  // Another state directory.
  ASSERT_TRUE(qelsim::SelAppend(std::vector<uint8_t>(16, 0x55)));
  const std::string other = dir_ + "/other";
  setenv("QELSIM_STATE", other.c_str(), 1);
  EXPECT_EQ(qelsim::SelView()->records.size(), 0u);
  setenv("QELSIM_STATE", dir_.c_str(), 1);
  EXPECT_EQ(qelsim::SelView()->records.size(), 1u);
}

TEST_F(Repos, SdrRepositoryIsKeptTheSameWay) {
  std::vector<uint8_t> sdr(8, 0);
  sdr[4] = 3;
  ASSERT_TRUE(qelsim::SdrAppend(sdr));
  const auto first = qelsim::SdrView();
  EXPECT_EQ(qelsim::SdrView().get(), first.get());
  ASSERT_TRUE(qelsim::SdrAppend(sdr));
  EXPECT_EQ(qelsim::SdrView()->records.size(), 2u);
  qelsim::SdrErase();
  EXPECT_EQ(qelsim::SdrView()->records.size(), 0u);
}

// Get SEL Entry by record id: 0 the first, 0xFFFF the last, any other the
// first entry with that id; the next id is the following entry's.
TEST_F(Repos, GetSelEntryFindsTheFirstEntryOfAnId) {
  ASSERT_TRUE(qelsim::StorePut("sel.records", Entries({5, 7, 5, 9})));
  struct Case {
    uint16_t id;
    uint8_t completionCode;
    uint16_t next;
    uint8_t fill;  // the entry answered, by its filling
  };
  const Case cases[] = {
      {0x0000, 0x00, 7, 0x10},      {0x0005, 0x00, 7, 0x10},      {0x0007, 0x00, 5, 0x11},
      {0x0009, 0x00, 0xFFFF, 0x13}, {0xFFFF, 0x00, 0xFFFF, 0x13}, {0x0008, 0xCB, 0, 0},
      {0x0105, 0xCB, 0, 0},
  };
  for (const Case& c : cases) {
    std::array<uint8_t, 64> r{};
    qel::PutLe32(&r[16], 11);
    r[20] = 0x20;
    qel::PutLe32(&r[24], 8);
    qel::PutLe32(&r[28], 19);
    r[32] = 0x28;  // storage
    r[33] = 0x43;  // Get SEL Entry
    const uint8_t data[6] = {0, 0, uint8_t(c.id), uint8_t(c.id >> 8), 0, 0xFF};
    std::copy(data, data + 6, &r[34]);
    ASSERT_EQ(ZQHIPMCommand(r.data(), r.data()), 1) << c.id;
    ASSERT_EQ(r[34], c.completionCode) << c.id;
    if (c.completionCode != 0) continue;
    EXPECT_EQ(qel::GetLe16(&r[35]), c.next) << c.id;
    EXPECT_EQ(r[39], c.fill) << c.id;
  }
}

}  // namespace
