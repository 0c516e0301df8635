// The log classes through the object model over the real controller-access
// layer and the stand-in: keys, statuses, privileges and record fields.
#include <gtest/gtest.h>

#include <string>

#include "model_fixture.h"
#include "objmodel/instance.h"
#include "sim_repos.h"

namespace {

// Fills the simulated controller with two text logs and two event entries, starts the object model
// over it, and then reads counts and records by object path. Text turns a string into the bytes
// the store takes. The tests compare property values and status codes under varying privileges,
// and each path goes through key parsing, the privilege check and the log itself.
std::vector<uint8_t> Text(const std::string& t) { return {t.begin(), t.end()}; }

// A temperature event at a time stamp.
std::vector<uint8_t> SelEntry(uint32_t stamp) {
  // The first two bytes are left zero and receive the record number on appending. The stamp takes
  // bytes 3 to 6, low byte first.
  return {0, 0, 2, uint8_t(stamp), uint8_t(stamp >> 8), uint8_t(stamp >> 16), uint8_t(stamp >> 24),
          0x20, 0, 4, 1, 0x30, 1, 0x59, 0, 0};
}

class LogClassTest : public ModelTest {
 protected:
  void SetUp() override {
    // Calls this SetUp directly, so that the model starts only with StartModel at the end, when
    // the logs are already filled.
    AccessTest::SetUp();
    SeedModuleState(0x01);
    std::string lines;
    // This store entry is read as QELLOG and the four lines below as TRACELOG. Numbering the lines
    // lets a test tell which record it got.
    for (int i = 0; i < 120; ++i) lines += "Jan  5 10:00:00 host kernel: 2009 line " + std::to_string(i) + "\n";
    qelsim::StorePut("log.1", Text(lines));
    qelsim::StorePut("log.3", Text("Jan  5 10:00:00 host app: 2009 a\nJan  5 10:00:00 host app: 2009 b\n"
                                   "Jan  5 10:00:00 host app: 2009 c\nJan  5 10:00:00 host app: 2009 d\n"));
    uint16_t id = 0;
    ASSERT_TRUE(qelsim::SelAppend(SelEntry(0), &id));                                   // 1970: boot time
    ASSERT_TRUE(qelsim::SelAppend(SelEntry(1704164645), &id));                          // 2024-01-02 03:04:05
    StartModel();
  }
  // Two results come back: the return value says whether the call was delivered, methodStatus what
  // the method itself answered.
  ObjMgrStatus Clear(const char* path, const char* method, uint32_t* methodStatus) {
    return ObjMgrInvokeMethod(session_, path, method, nullptr, 0, nullptr, methodStatus);
  }
  // Sets up the shared buffer afresh for each read, so no property of an earlier record remains.
  // The pointer handed out refers to that buffer and its content lasts until the next call.
  ObjMgrStatus Record(const std::string& path, InstanceBuffer** out) {
    *out = InstanceInit(instance_, sizeof instance_);
    return ObjMgrGetInstance(session_, path.c_str(), nullptr, *out);
  }
  // The buffer object is laid over these raw bytes, hence the explicit alignment.
  alignas(8) char instance_[1024] = {};
};

TEST_F(LogClassTest, MessageLogCountsAndRefusals) {
  ObjMgrStatus s = 0;
  EXPECT_EQ(Get("OEM_VORN_MessageLog.Name=QELLOG", "NumRecords", &s), "120");
  EXPECT_EQ(s, 0u);
  EXPECT_EQ(Get("OEM_VORN_MessageLog.Name=SEL", "NumRecords", &s), "2");
  EXPECT_EQ(Get("OEM_VORN_MessageLog.Name=TRACELOG", "Name", &s), "TRACELOG");
  // Log names are case-sensitive, so this is an unknown instance (1), while a surplus or misnamed
  // key below is a bad path (4).
  Get("OEM_VORN_MessageLog.Name=sel", "NumRecords", &s);
  EXPECT_EQ(s, 1u);
  Get("OEM_VORN_MessageLog.Name=SEL,Other=1", "NumRecords", &s);
  EXPECT_EQ(s, 4u);
  Get("OEM_VORN_MessageLog.Title=SEL", "NumRecords", &s);
  EXPECT_EQ(s, 4u);
  Get("OEM_VORN_MessageLog.Name=SEL", "Colour", &s);
  EXPECT_EQ(s, 6u);
  Get("OEM_VORN_MessageLog.Name=QELLOG", "NumRecords", &s, 3);
  EXPECT_EQ(s, 504u);
  Privileges(0x2);
  Get("OEM_VORN_MessageLog.Name=SEL", "NumRecords", &s);
  EXPECT_EQ(s, 2u);
}

TEST_F(LogClassTest, ClearNeedsItsBitAndItsName) {
  uint32_t ms = 99;
  // 0x7 lacks only the bit 0x8, which on its own is enough for the calls that follow.
  Privileges(0x7);
  EXPECT_EQ(Clear("OEM_VORN_MessageLog.Name=SEL", "Clear", &ms), 2u);
  Privileges(0x8);
  // The call is delivered, but the method answers 2: this log cannot be cleared.
  EXPECT_EQ(Clear("OEM_VORN_MessageLog.Name=TRACELOG", "Clear", &ms), 0u);
  EXPECT_EQ(ms, 2u);
  EXPECT_EQ(Clear("OEM_VORN_MessageLog.Name=SEL", "clear", &ms), 4u);
  EXPECT_EQ(Clear("OEM_VORN_MessageLog.Name=NOLOG", "Clear", &ms), 4u);
  EXPECT_EQ(Clear("OEM_VORN_MessageLog.Name=SEL", "Clear", &ms), 0u);
  EXPECT_EQ(ms, 0u);
  // Widened before reading, so the check depends on the emptied log and not on the right to read
  // it.
  Privileges(0x1FF);
  ObjMgrStatus s = 0;
  EXPECT_EQ(Get("OEM_VORN_MessageLog.Name=SEL", "NumRecords", &s), "0");
}

TEST_F(LogClassTest, RecordKeysAndNumbers) {
  InstanceBuffer* r = nullptr;
  EXPECT_EQ(Record("OEM_VORN_LogRecord.LogName=TRACELOG", &r), 4u);
  EXPECT_EQ(Record("OEM_VORN_LogRecord.LogName=TRACELOG,RecordNum=1,A=1,B=2", &r), 4u);
  // The log has four lines, so number 5 is past its end.
  EXPECT_EQ(Record("OEM_VORN_LogRecord.LogName=TRACELOG,RecordNum=5", &r), 4u);
  EXPECT_EQ(Record("OEM_VORN_LogRecord.LogName=TRACELOG,Other=5", &r), 4u);
  EXPECT_EQ(Record("OEM_VORN_LogRecord.LogName=NOLOG,RecordNum=1", &r), 1u);
  // Of two equal keys the last one counts, so QELLOG is read. 007 is parsed as 7 but returned as
  // written, and since records count from 1 it is the line numbered 6.
  ASSERT_EQ(Record("OEM_VORN_LogRecord.LogName=TRACELOG,RecordNum=007,LogName=QELLOG", &r), 0u);
  EXPECT_STREQ(InstanceGetPropertyValue(r, "LogName"), "QELLOG");
  EXPECT_STREQ(InstanceGetPropertyValue(r, "RecordNum"), "007");
  EXPECT_STREQ(InstanceGetPropertyValue(r, "Description"), "line 6");
  EXPECT_STREQ(InstanceGetPropertyValue(r, "Severity"), "255");
  EXPECT_STREQ(InstanceGetPropertyValue(r, "Source"), "kernel");
  // Only event records carry raw bytes; for a text log the property is missing, not empty.
  EXPECT_EQ(InstanceGetPropertyValue(r, "LogData"), nullptr);
}

TEST_F(LogClassTest, SelRecordsCarryTheirStampAndRawBytes) {
  InstanceBuffer* r = nullptr;
  ASSERT_EQ(Record("OEM_VORN_LogRecord.LogName=SEL,RecordNum=1", &r), 0u);
  EXPECT_STREQ(InstanceGetPropertyValue(r, "Timestamp"), "<System Boot>");
  EXPECT_STREQ(InstanceGetPropertyValue(r, "Source"), "system");
  EXPECT_STREQ(InstanceGetPropertyValue(r, "Severity"), "4");
  ASSERT_EQ(Record("OEM_VORN_LogRecord.LogName=SEL,RecordNum=2", &r), 0u);
  EXPECT_STREQ(InstanceGetPropertyValue(r, "Timestamp"), "01/02/2024 03:04:05");
  // Bytes 0x02 0x00 are the record number given on appending, and 0x25 0x7d 0x93 0x65 is
  // 1704164645 with its low byte first.
  EXPECT_STREQ(InstanceGetPropertyValue(r, "LogData"),
               "0x02 0x00 0x02 0x25 0x7d 0x93 0x65 0x20 0x00 0x04 0x01 0x30 0x01 0x59 0x00 0x00");
  // An optional third key changes only how the stamp is written.
  ASSERT_EQ(Record("OEM_VORN_LogRecord.LogName=SEL,RecordNum=2,TimestampFormat=YYYYMMDDHHMMSS", &r), 0u);
  EXPECT_STREQ(InstanceGetPropertyValue(r, "Timestamp"), "20240102030405.000000");
  EXPECT_EQ(Record("OEM_VORN_LogRecord.LogName=SEL,RecordNum=3", &r), 4u);
  Privileges(0x2);
  EXPECT_EQ(Record("OEM_VORN_LogRecord.LogName=SEL,RecordNum=1", &r), 2u);
}

}  // namespace
