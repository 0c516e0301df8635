// The stand-in host library through its exported functions: raw record
// decoding, typed answers, the fault script, the request log and the
// answer account.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/byteorder.h"
#include "sim_faults.h"
#include "sim_repos.h"
#include "sim_state.h"
#include "state_dir_fixture.h"
#include "zqhipm.h"

namespace {

using qelsim::AccountCount;

// Gives the tests access to the two text files they share with the library: the fault script they
// write and the request log they read. Both are read afresh on every call, so changes by the
// library or by another process are seen.
class Sim : public qelsim_test::StateDirTest {
 protected:
  // Adds one rule as a line of its own. A rule stays in the script until calls have used up its
  // count, so one left over would also affect later calls of the same test.
  void Fault(const std::string& rule) { qelsim::AppendText(qelsim::StatePath("faults"), rule + "\n"); }
  std::string Log() {
    std::string text;
    qelsim::ReadTextFile(qelsim::StatePath("requests.log"), &text);
    return text;
  }
  std::string Faults() {
    std::string text;
    qelsim::ReadTextFile(qelsim::StatePath("faults"), &text);
    return text;
  }
};

using Record = std::array<uint8_t, 64>;

// Builds a type 11 request record. The message starts at offset 32 with the netFn/LUN byte and the
// command, then the data from 34, which leaves space for at most 30 data bytes in the 64-byte
// record. `room` is the answer length the caller allows, counted from offset 32 as well.
Record Raw(uint8_t netFnLun, uint8_t command, std::vector<uint8_t> data, uint32_t room) {
  Record r{};
  qel::PutLe32(&r[16], 11);
  r[20] = 0x20;
  // The length includes the netFn/LUN and command bytes: one data byte gives 3.
  qel::PutLe32(&r[24], uint32_t(2 + data.size()));
  qel::PutLe32(&r[28], room);
  r[32] = netFnLun;
  r[33] = command;
  for (size_t i = 0; i < data.size(); ++i) r[34 + i] = data[i];
  return r;
}

TEST_F(Sim, RawSensorReadingInOneBuffer) {
  qelsim::StorePut("sensor.70", std::vector<uint8_t>{0x00, 0xC0, 0x8F, 0x00});
  // Room for exactly this answer: two header bytes, the completion code and the four stored sensor
  // bytes make 7.
  Record r = Raw(0x10, 0x2D, {0x70}, 7);
  r[0] = 0xAA;  // reserved words stay as the caller left them
  ASSERT_EQ(ZQHIPMCommand(r.data(), r.data()), 1);
  EXPECT_EQ(r[0], 0xAA);
  EXPECT_EQ(qel::GetLe32(&r[8]), 0u);
  EXPECT_EQ(qel::GetLe32(&r[12]), 0u);
  EXPECT_EQ(qel::GetLe32(&r[28]), 7u);
  EXPECT_EQ(r[34], 0x00);  // completion code
  EXPECT_EQ(r[37], 0x8F);  // answer byte 3: the state byte
}

// Five bytes of room cover offsets 32 to 36: two header bytes, the completion code and two data
// bytes. The separate answer record is filled with 0xEE so that a write past the room shows at 37.
TEST_F(Sim, RawAnswerNeverExceedsTheRoomGiven) {
  Record rq = Raw(0x18, 0x01, {}, 5);
  Record rs{};
  rs.fill(0xEE);
  ASSERT_EQ(ZQHIPMCommand(rq.data(), rs.data()), 1);
  EXPECT_EQ(qel::GetLe32(&rs[28]), 5u);
  EXPECT_EQ(rs[34], 0x00);
  EXPECT_EQ(rs[35], 0x20);  // device id
  EXPECT_EQ(rs[37], 0xEE);  // beyond the 5 bytes of room: untouched
}

// Type 10 records have the lengths at 20 and 24 and the message at 28, four bytes earlier than
// type 11, so the completion code is at 30. The controller's address goes in the last byte, 63.
TEST_F(Sim, RawAddressedForm) {
  std::array<uint8_t, ZQHIPM_RAW10_RECORD_SIZE> r{};
  qel::PutLe32(&r[16], 10);
  qel::PutLe32(&r[20], 2);
  qel::PutLe32(&r[24], 14);
  r[28] = 0x18;
  r[29] = 0x01;
  r[63] = 0x20;
  ASSERT_EQ(ZQHIPMCommand(r.data(), r.data()), 1);
  EXPECT_EQ(r[30], 0x00);
  EXPECT_EQ(r[31], 0x20);
  EXPECT_EQ(qel::GetLe32(&r[24]), 14u);
  EXPECT_EQ(r[63], 0x20);
  // No controller answers at another address.
  r[63] = 0xC2;
  // The first answer went into this same record, so the request's length and header bytes are set
  // again. The room at 24 still holds 14, as checked above.
  qel::PutLe32(&r[20], 2);
  r[28] = 0x18;
  r[29] = 0x01;
  ASSERT_EQ(ZQHIPMCommand(r.data(), r.data()), 1);
  EXPECT_EQ(r[30], 0xC1);
  // The log gives the netFn without its LUN bits: 0x18 >> 2 is 06.
  EXPECT_NE(Log().find("req=06/01@c2"), std::string::npos);
}

// A refused record makes the call return 0. Type 7 is not known, and a length of 1 cannot hold
// both the netFn/LUN and the command byte.
TEST_F(Sim, RawRefusesUnknownTypeAndBadLength) {
  Record r = Raw(0x18, 0x01, {}, 18);
  qel::PutLe32(&r[16], 7);
  EXPECT_EQ(ZQHIPMCommand(r.data(), r.data()), 0);
  r = Raw(0x18, 0x01, {}, 18);
  qel::PutLe32(&r[24], 1);
  EXPECT_EQ(ZQHIPMCommand(r.data(), r.data()), 0);
  EXPECT_EQ(ZQHIPMCommand(nullptr, r.data()), 0);
}

// A rule and what one call must then show: its return value, the words at offsets 8 and 12 of the
// answer record, and the completion code at 34.
struct RawFaultCase {
  const char* rule;
  uint16_t result;
  uint32_t ioctl;
  uint32_t bqv;
  uint8_t cc;
};

TEST_F(Sim, RawFaultsAppearInTheRecord) {
  // The rules show the ways to name a target: by function, by netFn/command ("04/2d", from 0x10 >>
  // 2), by those plus the first data byte (sensor 0x70), or "*" for any call. The number after it
  // is how many calls the rule applies to.
  const RawFaultCase cases[] = {
      {"ZQHIPMCommand 1 cc 0xc9", 1, 0, 0, 0xC9},
      {"04/2d 1 ioctl 5", 1, 5, 0, 0x00},
      {"04/2d/70 1 bqv 0x22", 1, 0, 0x22, 0x00},
      {"* 1 timeout", 1, 0, 0, 0xC3},
      {"ZQHIPMCommand 1 result 0", 0, 0, 0, 0x55},
  };
  for (const RawFaultCase& c : cases) {
    Fault(c.rule);
    Record rq = Raw(0x10, 0x2D, {0x70}, 7);
    Record r{};
    // A call that returns 0 must leave the answer record alone, so the last case expects this mark
    // to survive.
    r[34] = 0x55;
    EXPECT_EQ(ZQHIPMCommand(rq.data(), r.data()), c.result) << c.rule;
    if (c.result == 1) {
      EXPECT_EQ(qel::GetLe32(&r[8]), c.ioctl) << c.rule;
      EXPECT_EQ(qel::GetLe32(&r[12]), c.bqv) << c.rule;
    }
    EXPECT_EQ(r[34], c.cc) << c.rule;
    // The single use is spent and the rule gone from the script; otherwise it would also hit the
    // next case.
    EXPECT_EQ(Faults(), "") << c.rule;
  }
}

TEST_F(Sim, RawShortAnswer) {
  Fault("ZQHIPMCommand 1 short 3");
  Record r = Raw(0x10, 0x2D, {0x70}, 7);
  ASSERT_EQ(ZQHIPMCommand(r.data(), r.data()), 1);
  // Two header bytes and the completion code, with no data behind them.
  EXPECT_EQ(qel::GetLe32(&r[28]), 3u);
}

TEST_F(Sim, TypedDeviceIdAndUnknownCommand) {
  uint32_t status = 99;
  uint8_t* id = ZQHIPMGetDeviceID(0x20, 0, &status, 320);
  ASSERT_NE(id, nullptr);
  EXPECT_EQ(status, 0u);
  // Typed answers start after the completion code, so index 0 is the device id that a raw record
  // holds at offset 35.
  EXPECT_EQ(id[0], 0x20);
  EXPECT_EQ(id[4], 0x02);
  ZQHIPMIFreeGeneric(id);
  uint8_t* guid = ZQHIPMGetSystemGUID(0, &status, 320);
  EXPECT_EQ(guid, nullptr);
  // A failing completion code comes back as 0x1000 plus the code: 0xC1 becomes 0x10C1.
  EXPECT_EQ(status, 0x10C1u);
  uint8_t major = 0, minor = 9;
  // The two numbers are the digits of the version byte checked above, low digit first: 0x02 is
  // major 2, minor 0.
  EXPECT_EQ(ZQHIPMGetIPMIVersion(&major, &minor), 0u);
  EXPECT_EQ(major, 2);
  EXPECT_EQ(minor, 0);
}

// A count of 2 fails the first two calls and lets the third through. The failed calls return null,
// which is passed to the free function as well.
TEST_F(Sim, TimeoutsAreConsumedOnePerCall) {
  Fault("ZQHIPMGetSensorReading 2 timeout 0x10c3");
  const uint32_t expected[] = {0x10C3, 0x10C3, 0};
  for (uint32_t want : expected) {
    uint32_t status = 1;
    uint8_t* a = ZQHIPMGetSensorReading(0x20, 0, 0x70, &status, 320);
    EXPECT_EQ(status, want);
    EXPECT_EQ(a != nullptr, want == 0);
    ZQHIPMIFreeGeneric(a);
  }
  EXPECT_EQ(Faults(), "");
}

// Status 0 does not promise an answer, so a caller has to check the pointer too.
TEST_F(Sim, NullAnswerWithStatusZero) {
  Fault("ZQHIPMGetChannelInfo 1 null");
  uint32_t status = 1;
  EXPECT_EQ(ZQHIPMGetChannelInfo(0, 1, &status, 320), nullptr);
  EXPECT_EQ(status, 0u);
}

TEST_F(Sim, ChannelInfoAndAccess) {
  uint32_t status = 0;
  uint8_t* info = ZQHIPMGetChannelInfo(0, 1, &status, 320);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info[0], 1);
  EXPECT_EQ(info[1], 4);
  ZQHIPMIFreeGeneric(info);
  EXPECT_EQ(ZQHIPMGetChannelInfo(0, 3, &status, 320), nullptr);
  EXPECT_EQ(status, 0x10CCu);

  // Non-volatile access 0x62 (alerting off); the volatile store keeps its own.
  EXPECT_EQ(ZQHIPMSetChannelAccessInfo(0, 1, 0x40 | 0x22, 0x40 | 0x03, 320), 0u);
  // The top two bits of the type choose the store: 0x40 the non-volatile one, 0x80 the volatile
  // one.
  uint8_t* nv = ZQHIPMGetChannelAccessInfo(0, 1, 0x40, &status, 320);
  uint8_t* vol = ZQHIPMGetChannelAccessInfo(0, 1, 0x80, &status, 320);
  ASSERT_NE(nv, nullptr);
  ASSERT_NE(vol, nullptr);
  // The bits that chose the store are not part of what is read back: 0x62 was written and 0x22
  // returns, 0x43 was written and 0x03 returns.
  EXPECT_EQ(nv[0], 0x22);
  EXPECT_EQ(nv[1], 0x03);
  EXPECT_EQ(vol[0], 0x02);
  EXPECT_EQ(vol[1], 0x04);
  ZQHIPMIFreeGeneric(nv);
  ZQHIPMIFreeGeneric(vol);
}

TEST_F(Sim, LogHidesPasswordsAndKeys) {
  const uint8_t password[16] = {'s', 'e', 'c', 'r', 'e', 't'};
  ZQHIPMSetUserPassword(0, 2, 2, 16, password, 320);
  uint8_t key[20] = {0x5A, 0x5A, 0x5A};
  uint32_t status = 0;
  ZQHIPMIFreeGeneric(ZQHIPMSetChannelSecurityKeys(1, 1, 1, key, 20, &status, 320));
  std::string log = Log();
  // The call must be in the log at all, or the checks for absent bytes below would pass on an
  // empty log.
  EXPECT_NE(log.find("ZQHIPMSetUserPassword"), std::string::npos);
  EXPECT_NE(log.find("bytes hidden"), std::string::npos);
  EXPECT_EQ(log.find("73 65 63"), std::string::npos);  // "sec"
  EXPECT_EQ(log.find("5a 5a"), std::string::npos);
}

TEST_F(Sim, AccountCountsAnswersAndForeignFrees) {
  uint32_t status = 0;
  uint8_t* a = ZQHIPMGetDeviceID(0x20, 0, &status, 320);
  uint8_t* b = ZQHIPMGetSensorReading(0x20, 0, 0x70, &status, 320);
  ZQHIPMIFreeGeneric(a);
  // Two answers handed out and one freed: the difference is what the caller still holds.
  EXPECT_EQ(AccountCount(qelsim::AccountItem::kHanded), 2u);
  EXPECT_EQ(AccountCount(qelsim::AccountItem::kFreed), 1u);
  ZQHIPMIFreeGeneric(b);
  ZQHIPMIFreeGeneric(b);  // twice: counted, not freed again
  int local = 0;
  ZQHIPMIFreeGeneric(&local);
  // Of the four frees, two released an answer. The repeated one and the one of a local variable
  // are only counted as bad.
  EXPECT_EQ(AccountCount(qelsim::AccountItem::kFreed), 2u);
  EXPECT_EQ(AccountCount(qelsim::AccountItem::kBadFree), 2u);
}

// A key that could lead out of the store directory, or that names the lock file, is refused before
// anything is written. Dots, dashes and underscores inside a name are allowed.
TEST_F(Sim, StoreRefusesKeysOutsideTheStore) {
  EXPECT_FALSE(qelsim::StorePut("../escape", std::vector<uint8_t>{1}));
  EXPECT_FALSE(qelsim::StorePut("a/b", std::vector<uint8_t>{1}));
  EXPECT_FALSE(qelsim::StorePut(".lock", std::vector<uint8_t>{1}));
  EXPECT_TRUE(qelsim::StorePut("ok.key-1_x", std::vector<uint8_t>{1}));
}

// Two processes at once: the fault script, the record store, the log and
// the account are shared, no rule use is lost or taken twice, and a rule
// added by one while the other runs is taken by the other's next call.
TEST_F(Sim, ProcessesAtOnceShareFaultsRecordsLogAndAccount) {
  constexpr int kCalls = 200;
  // Fewer than the calls of either process, so the rule is certain to be used up, and small enough
  // for the count to travel in one char.
  constexpr int kTimeouts = 50;
  uint32_t status = 0;
  ZQHIPMIFreeGeneric(ZQHIPMGetDeviceID(0x20, 0, &status, 320));  // the script read while empty
  Fault("ZQHIPMGetDeviceID " + std::to_string(kTimeouts) + " timeout");
  // Makes the calls of one process and returns how many timed out. A timeout rule without a status
  // of its own gives status 3.
  auto calls = [] {
    int timeouts = 0;
    for (int i = 0; i < kCalls; ++i) {
      uint32_t st = 0;
      uint8_t* a = ZQHIPMGetDeviceID(0x20, 0, &st, 320);
      timeouts += st == 3 ? 1 : 0;
      ZQHIPMIFreeGeneric(a);
    }
    return timeouts;
  };
  // Made before the fork so that both processes hold its ends.
  int pipefd[2];
  ASSERT_EQ(pipe(pipefd), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child leaves through _exit, so it never returns into the test framework or runs the
  // fixture's cleanup on the directory the parent still uses.
  if (child == 0) {
    const int theirs = calls();
    // A write of the child, read by the parent once it has ended.
    const bool written = ZQHIPMSetChannelAccessInfo(0, 1, 0x40 | 0x22, 0x40 | 0x03, 320) == 0;
    // -1 tells the parent that the child's write failed; a real count lies between 0 and 50.
    const char byte = char(written ? theirs : -1);
    _exit(write(pipefd[1], &byte, 1) == 1 ? 0 : 1);
  }
  const int ours = calls();
  int wstatus = 0;
  ASSERT_EQ(waitpid(child, &wstatus, 0), child);
  ASSERT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0);
  char theirs = 0;
  ASSERT_EQ(read(pipefd[0], &theirs, 1), 1);
  close(pipefd[0]);
  close(pipefd[1]);
  ASSERT_GE(theirs, 0);
  // How the timeouts divide between the processes depends on timing; only the sum is fixed.
  EXPECT_EQ(ours + theirs, kTimeouts);
  EXPECT_EQ(Faults(), "");
  uint8_t* nv = ZQHIPMGetChannelAccessInfo(0, 1, 0x40, &status, 320);
  ASSERT_NE(nv, nullptr);
  EXPECT_EQ(nv[0], 0x22);
  ZQHIPMIFreeGeneric(nv);
  // Every line whole, one for each call of both.
  std::istringstream log(Log());
  int lines = 0;
  for (std::string line; std::getline(log, line);) {
    // The tab ends the function name. Lines of the other calls, such as the child's channel access
    // write, are passed over.
    if (line.rfind("ZQHIPMGetDeviceID\t", 0) != 0) continue;
    ++lines;
    EXPECT_NE(line.find("\tstatus=0x"), std::string::npos) << line;
  }
  EXPECT_EQ(lines, 1 + 2 * kCalls);
  // 352 answers: the first call, 400 from both loops less 50 timeouts, and the channel access
  // read. Setting the access hands out none.
  const uint64_t answers = 1 + 2 * kCalls - kTimeouts + 1;
  EXPECT_EQ(AccountCount(qelsim::AccountItem::kHanded), answers);
  EXPECT_EQ(AccountCount(qelsim::AccountItem::kFreed), answers);

  // A rule another process adds while this one runs.
  const pid_t adder = fork();
  ASSERT_GE(adder, 0);
  if (adder == 0) {
    qelsim::AppendText(qelsim::StatePath("faults"), "ZQHIPMGetDeviceID 1 cc 0xc0\n");
    _exit(0);
  }
  ASSERT_EQ(waitpid(adder, &wstatus, 0), adder);
  // This process last saw the script empty, so it has to notice that the file has changed since.
  EXPECT_EQ(ZQHIPMGetDeviceID(0x20, 0, &status, 320), nullptr);
  EXPECT_EQ(status, 0x10C0u);
}

// Calls the library answers itself are gathered and written with the next
// request, into the log as it was when they were made.
TEST_F(Sim, CacheAnswersReachTheLogWithTheNextRequest) {
  ASSERT_EQ(ZQHIPMSELCacheAttach(), 0u);
  uint32_t status = 1;
  EXPECT_EQ(ZQHIPMGetNumSELEntries(&status), 0u);
  EXPECT_EQ(status, 0u);
  // The count came from the cache without a request, so its line is still held back.
  EXPECT_EQ(Log().find("ZQHIPMGetNumSELEntries"), std::string::npos);
  // The first count belongs to the log removed here and must not turn up in the new one. Only the
  // second count is expected there, ahead of the request that caused the writing.
  qelsim::StateRemove("requests.log");
  EXPECT_EQ(ZQHIPMGetNumSELEntries(&status), 0u);
  ZQHIPMIFreeGeneric(ZQHIPMGetDeviceID(0x20, 0, &status, 320));
  const std::string log = Log();
  EXPECT_EQ(log.find("ZQHIPMGetNumSELEntries"), 0u) << log;
  EXPECT_EQ(log.find("ZQHIPMGetNumSELEntries", 1), std::string::npos) << log;
  EXPECT_NE(log.find("\nZQHIPMGetDeviceID\t"), std::string::npos) << log;
  EXPECT_EQ(ZQHIPMSELCacheDetach(), 0u);
}

// The entry counts and the cache attach give the status of the request that
// failed; a cache that could not be copied stays detached.
TEST_F(Sim, CountsAndAttachReportFailure) {
  // With one entry stored, a count of 1 can only be a real answer, since failures give 0.
  qelsim::SelAppend(std::vector<uint8_t>(16, 0x11));
  struct Case {
    const char* rule;
    uint32_t status;
  };
  // The 0a/40 rules fail the request for the log's size and the 0a/43 rule the reading of an
  // entry, so attaching reports errors from both steps. A failure that brings no completion code
  // gives 0x10FF.
  const Case cases[] = {
      {"0a/40 1 timeout 0x10c3", 0x10C3}, {"0a/40 1 cc 0xc1", 0x10C1},
      {"0a/43 1 cc 0xcb", 0x10CB},        {"0a/40 1 result 0", 0x10FF},
      {"ZQHIPMSELCacheAttach 1 null", 0x10FF},
  };
  for (const Case& c : cases) {
    Fault(c.rule);
    EXPECT_EQ(ZQHIPMSELCacheAttach(), c.status) << c.rule;
    // Not attached: the count asks the controller again.
    const std::string earlier = Log();
    const size_t before = size_t(std::count(earlier.begin(), earlier.end(), '\n'));
    uint32_t status = 7;
    EXPECT_EQ(ZQHIPMGetNumSELEntries(&status), 1u) << c.rule;
    EXPECT_EQ(status, 0u) << c.rule;
    const std::string log = Log();
    // Exactly one more log line shows that the count made a request of its own; an attached cache
    // would have added none yet.
    EXPECT_EQ(size_t(std::count(log.begin(), log.end(), '\n')), before + 1) << c.rule;
    EXPECT_NE(log.rfind("ZQHIPMGetNumSELEntries\t\treq=0a/40"), std::string::npos) << c.rule;
  }
  // The return value 0 alone could mean an empty log; only the status tells a failed request
  // apart.
  Fault("0a/40 1 cc 0xc0");
  uint32_t status = 0;
  EXPECT_EQ(ZQHIPMGetNumSELEntries(&status), 0u);
  EXPECT_EQ(status, 0x10C0u);
  Fault("0a/20 1 timeout");
  EXPECT_EQ(ZQHIPMGetNumSDREntries(&status), 0u);
  EXPECT_EQ(status, 3u);
  // The status pointer may be null.
  EXPECT_EQ(ZQHIPMGetNumSDREntries(nullptr), 0u);
}

// A rule needs a target, a count of at least 1 and a known effect with arguments that fit it: "cc"
// requires a number, and "null" does not accept two. Each refusal must also explain itself in the
// error text. A timeout is complete without a status, as the last rule shows.
TEST(SimFaultRules, MalformedRulesAreRefused) {
  const char* bad[] = {"", "x", "x 0 cc 1", "x 1 bogus", "x 1 cc", "x 1 cc zz", "x 1 null 1 2"};
  for (const char* rule : bad) {
    std::string error;
    EXPECT_FALSE(qelsim::ParseFaultRule(rule, &error)) << rule;
    EXPECT_FALSE(error.empty()) << rule;
  }
  std::string error;
  EXPECT_TRUE(qelsim::ParseFaultRule("ZQHIPMGetSensorReading 4 timeout", &error));
}

}  // namespace
