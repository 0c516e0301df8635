// Typed calls with their time-out retries and raw requests, against the
// stand-in's fault script.
#include <array>

#include "access_fixture.h"

namespace {

struct TimeoutCase {
  const char* rule;
  QelIpmiStatus result;
  size_t calls;
  size_t sleeps;
};

TEST_F(AccessTest, TypedCallRetriesTimeouts) {
  // A rule names the function, how often it fires and the fault. The sleep follows every timed-out
  // try, the fourth included: four time-outs give four calls and four sleeps, while three give a
  // fourth call that succeeds and three sleeps. The plain time-out and 0x10c3 are retried alike.
  const TimeoutCase cases[] = {
      {"ZQHIPMGetSensorReading 4 timeout", QELIPMI_COMMAND_FAILED, 4, 4},
      {"ZQHIPMGetSensorReading 4 timeout 0x10c3", QELIPMI_COMMAND_FAILED, 4, 4},
      {"ZQHIPMGetSensorReading 1 timeout", QELIPMI_SUCCESS, 2, 1},
      {"ZQHIPMGetSensorReading 3 timeout 0x10c3", QELIPMI_SUCCESS, 4, 3},
      {"ZQHIPMGetSensorReading 1 cc 0xc1", QELIPMI_COMMAND_FAILED, 1, 0},
      {"ZQHIPMGetSensorReading 1 null", QELIPMI_COMMAND_FAILED, 1, 0},
  };
  Start();
  for (const TimeoutCase& c : cases) {
    ClearLog();
    qelsim::StateRemove("faults");
    Fault(c.rule);
    g_sleeps.clear();
    uint32_t word = 0;
    EXPECT_EQ(getQelStatus(table_, &word), c.result) << c.rule;
    EXPECT_EQ(word, kQelReadinessBits) << c.rule;
    EXPECT_EQ(Calls("ZQHIPMGetSensorReading"), c.calls) << c.rule;
    EXPECT_EQ(g_sleeps, std::vector<uint32_t>(c.sleeps, 1000)) << c.rule;
  }
}

TEST_F(AccessTest, FifthTimeoutIsNeverTried) {
  Start();
  Fault("ZQHIPMGetSensorReading 5 timeout");
  uint32_t word = 0;
  // Uses up four of the five scripted time-outs and gives up.
  EXPECT_EQ(getQelStatus(table_, &word), QELIPMI_COMMAND_FAILED);
  // The next call starts its own count and takes the one time-out left.
  ClearLog();
  g_sleeps.clear();
  EXPECT_EQ(getQelStatus(table_, &word), QELIPMI_SUCCESS);
  EXPECT_EQ(Calls("ZQHIPMGetSensorReading"), 2u);
  EXPECT_EQ(g_sleeps.size(), 1u);
}

TEST_F(AccessTest, TypedSetRetriesTimeouts) {
  Start();
  const QuibFunctionTable* quib = QelIpmiQuib(table_);
  Fault("ZQHIPMSetChannelAccessInfo 2 timeout");
  uint32_t last = 0;
  // The request is passed as a callable because the retry loop has to send it again: two
  // time-outs, two sleeps, then a third call that succeeds.
  QelIpmiStatus status = QuibTypedSet(
      "ZQHIPMSetChannelAccessInfo",
      [&] { return quib->ZQHIPMSetChannelAccessInfo(0, 1, 0x42, 0x44, kQuibTimeout); }, &last);
  EXPECT_EQ(status, QELIPMI_SUCCESS);
  EXPECT_EQ(Calls("ZQHIPMSetChannelAccessInfo"), 3u);
  EXPECT_EQ(g_sleeps.size(), 2u);
  Fault("ZQHIPMSetChannelAccessInfo 1 cc 0xcc");
  status = QuibTypedSet(
      "ZQHIPMSetChannelAccessInfo",
      [&] { return quib->ZQHIPMSetChannelAccessInfo(0, 1, 0x42, 0x44, kQuibTimeout); }, &last);
  EXPECT_EQ(status, QELIPMI_COMMAND_FAILED);
  // The completion code 0xCC is reported in the low byte, with 0x1000 added.
  EXPECT_EQ(last, 0x10CCu);
}

struct RawCase {
  const char* rule;
  QuibRawCheck check;
  QelIpmiStatus result;
};

TEST_F(AccessTest, RawRequestNeedsResultStatusesAndCompletionCode) {
  // kStatusOnly overlooks the completion code, so the same 0xc1 fault passes there and fails under
  // kFull. The result still counts: 0 and 2 both fail, so a test for nonzero would not be enough.
  const RawCase cases[] = {
      {"", QuibRawCheck::kFull, QELIPMI_SUCCESS},
      {"ZQHIPMCommand 1 cc 0xc1", QuibRawCheck::kFull, QELIPMI_COMMAND_FAILED},
      {"ZQHIPMCommand 1 cc 0xc1", QuibRawCheck::kStatusOnly, QELIPMI_SUCCESS},
      {"ZQHIPMCommand 1 result 0", QuibRawCheck::kFull, QELIPMI_COMMAND_FAILED},
      {"ZQHIPMCommand 1 result 2", QuibRawCheck::kStatusOnly, QELIPMI_COMMAND_FAILED},
      {"ZQHIPMCommand 1 bqv 1", QuibRawCheck::kStatusOnly, QELIPMI_COMMAND_FAILED},
      {"ZQHIPMCommand 1 ioctl 1", QuibRawCheck::kFull, QELIPMI_COMMAND_FAILED},
      {"ZQHIPMCommand 1 timeout", QuibRawCheck::kFull, QELIPMI_COMMAND_FAILED},
  };
  Start();
  SeedModuleState(0x8F);
  const std::array<uint8_t, 1> sensor = {0x70};
  for (const RawCase& c : cases) {
    ClearLog();
    if (c.rule[0] != '\0') Fault(c.rule);
    std::vector<uint8_t> answer;
    EXPECT_EQ(QuibSendRaw(QelIpmiQuib(table_), 0x04, 0x2D, sensor, 7, &answer, c.check), c.result) << c.rule;
    // Raw requests are never repeated.
    EXPECT_EQ(Calls("ZQHIPMCommand"), 1u) << c.rule;
    // The answer has the requested size even after a failure, so its size says nothing about
    // success.
    ASSERT_EQ(answer.size(), 7u);
    if (c.result == QELIPMI_SUCCESS && c.check == QuibRawCheck::kFull) {
      // The network function sits above two low bits: 0x04 shifted left by two is 0x10.
      EXPECT_EQ(answer[0], 0x10);
      EXPECT_EQ(answer[1], 0x2D);
      EXPECT_EQ(answer[QuibRawAnswerByte(3)], 0x8F);
    }
  }
  EXPECT_TRUE(g_sleeps.empty());
}

TEST_F(AccessTest, RawRequestBytesOnTheWire) {
  Start();
  ClearLog();
  const std::array<uint8_t, 1> sensor = {0x70};
  std::vector<uint8_t> answer;
  ASSERT_EQ(QuibSendRaw(QelIpmiQuib(table_), 0x04, 0x2D, sensor, 7, &answer), QELIPMI_SUCCESS);
  std::string log;
  qelsim::ReadTextFile(qelsim::StatePath("requests.log"), &log);
  // Type 11 to the BMC, request length 3 (netFn, command, one data byte).
  EXPECT_NE(log.find("type=0xb rsSA=0x20 reqlen=0x3 rsplen=0x7\treq=04/2d 70\tans=00 00 c0 01 00"),
            std::string::npos)
      << log;
}

TEST_F(AccessTest, DebugDumpOfPassThroughBytes) {
  TraceSetMask(kTraceAll);
  TraceSetEnable(1);
  TraceSetDestination(kTraceToStdout);
  const uint8_t bytes[] = {0x0A, 0xFF};
  testing::internal::CaptureStdout();
  // Neither 2 nor 7 as the last argument may label the bytes as request data.
  KcsPtDumpData(bytes, 2, 2);
  KcsPtDumpData(bytes, 1, 7);
  std::string out = testing::internal::GetCapturedStdout();
  // Trace settings are process-wide and would otherwise carry over into later tests.
  TraceSetEnable(0);
  TraceSetMask(0);
  EXPECT_NE(out.find("Response data = \n"), std::string::npos);
  EXPECT_NE(out.find("]:  0a\n"), std::string::npos);
  EXPECT_NE(out.find("]:  ff\n"), std::string::npos);
  EXPECT_EQ(out.find("Request data"), std::string::npos);
}

}  // namespace
