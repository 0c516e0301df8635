// The log-line parser and the controller and trace log records against the
// simulated controller.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core_fixture.h"
#include "property/logs.h"

namespace {

// One row pairs a raw line and the flag handed to LogsParseLine with the exact text expected in
// three fields. An empty string means the field must come back empty, not unchecked.
struct ParseCase {
  const char* line;
  bool controllerLog;
  const char* timestamp;
  const char* source;
  const char* description;
};

// With the flag set, the number after the colon is taken off as a year: 2009 disappears from the
// description. The 1987 and 1988 rows sit on either side of the limit below which the date gives
// way to "System Boot" and just the time stays. With the flag clear, the year remains in the
// description and the stamp is untouched. A line without a colon yields no source, except the
// "last message repeated" notice, which is credited to "logger".
constexpr ParseCase kParseCases[] = {
    {"Jan  5 10:00:00 host kernel: 2009 Link up\n", true, "Jan  5 10:00:00", "kernel", "Link up"},
    {"Jan  5 10:00:00 host kernel: 1970 Link up\n", true, "System Boot 10:00:00", "kernel", "Link up"},
    {"Jan  5 10:00:00 host kernel: 1987 x", true, "System Boot 10:00:00", "kernel", "x"},
    {"Jan  5 10:00:00 host kernel: 1988 x", true, "Jan  5 10:00:00", "kernel", "x"},
    {"Jan  5 10:00:00 host kernel: 2009 Link up\n", false, "Jan  5 10:00:00", "kernel", "2009 Link up"},
    {"Jan  5 10:00:00 host last message repeated 3 times\n", true, "Jan  5 10:00:00", "logger",
     "last message repeated 3 times"},
    {"Jan  5 10:00:00 host no colon here\n", true, "Jan  5 10:00:00", "", ""},
    {"Jan 5 10:00:00 host sshd[12]: 2011 a: b %s\n", true, "Jan 5 10:00:00", "sshd[12]", "a: b %s"},
    // A colon at the very end, or a year cut short, never walks past the line.
    {"Jan 5 10:00:00 host kernel:", true, "System Boot 0:00:00", "kernel", ""},
    {"Jan 5 10:00:00 host kernel: 20", true, "System Boot 0:00:00", "kernel", ""},
    {"Jan 5 10:00:00 host kernel:", false, "Jan 5 10:00:00", "kernel", ""},
    {"", true, "", "", ""},
    {"one two", true, "", "", ""},
};

TEST(LogsParse, LinesSplitIntoTheirFields) {
  for (const ParseCase& c : kParseCases) {
    // A fresh zeroed record per row keeps text of the previous row from showing up in a field this
    // row should leave empty.
    LogRecord r{};
    LogsParseLine(c.line, c.controllerLog, &r);
    EXPECT_STREQ(r.Timestamp, c.timestamp) << c.line;
    EXPECT_STREQ(r.Source, c.source) << c.line;
    EXPECT_STREQ(r.Description, c.description) << c.line;
  }
}

TEST(LogsParse, LongFieldsAreCutToTheirSize) {
  const std::string stamp(100, 'a');
  const std::string source(100, 's');
  const std::string rest(400, 'd');
  // The first three words form the stamp, so it runs to 100 + 4 = 104 characters here and 63 of
  // them are kept, all from the first word. Year 2010 keeps the stamp from being replaced by
  // "System Boot".
  const std::string line = stamp + " b c host " + source + ": 2010 " + rest;
  LogRecord r{};
  std::memset(&r, 0, sizeof r);
  LogsParseLine(line.c_str(), true, &r);
  EXPECT_EQ(std::string(r.Timestamp), stamp.substr(0, 63) );
  EXPECT_EQ(std::string(r.Source), source.substr(0, 63));
  EXPECT_EQ(std::string(r.Description), rest.substr(0, 255));
  // A repeat notice that is too long is not cut like the fields above: its 22 fixed characters
  // plus 400 more leave the description empty, while the source is still filled in.
  const std::string repeated = "a b c host last message repeated " + rest;
  LogRecord s{};
  LogsParseLine(repeated.c_str(), true, &s);
  EXPECT_STREQ(s.Source, "logger");
  EXPECT_STREQ(s.Description, "");
}

class LogsTest : public CoreTest {
 protected:
  // Stores the text as the whole content of log n. The tests below read log 1 through the QelLog
  // calls and log 3 through the TraceLog calls.
  void Log(uint8_t n, const std::string& text) { Put("log." + std::to_string(n), Text(text)); }
};

// kLine yields a full record; kNoColon parses to an empty source, which makes the record calls
// pass over it.
constexpr char kLine[] = "Jan  5 10:00:00 host kernel: 2009 Link up\n";
constexpr char kNoColon[] = "Jan  5 10:00:00 host no colon\n";

TEST_F(LogsTest, SkippedLinesLeaveTheirSlotFree) {
  Log(1, std::string(kNoColon) + kLine + kNoColon);
  // The count goes in as the room in the array and comes back as the number of records filled,
  // here 3 in and 1 out.
  uint16_t count = 3;
  LogRecord records[3] = {};
  ASSERT_EQ(QelLogGetRecords(1, &count, records), 0u);
  EXPECT_EQ(count, 1);
  // The good line is the second of three, yet its record lands in slot 0.
  EXPECT_STREQ(records[0].Source, "kernel");
  EXPECT_STREQ(records[0].Severity, "255");
  uint16_t lines = 0;
  ASSERT_EQ(QelLogGetNumRecords(&lines), 0u);
  // This call counts lines, not usable records, so the two skipped ones are included.
  EXPECT_EQ(lines, 3);
}

TEST_F(LogsTest, RunsAreBoundedByTheLog) {
  Log(3, std::string(kLine) + kLine + kLine + "Feb  1 01:02:03 host app: 1970 last\n");
  LogRecord records[10] = {};
  uint16_t count = 1;
  // Log 3 has four lines, so a start of 5 lies past its end; the call fails and leaves the count
  // as it was.
  EXPECT_EQ(TraceLogGetRecords(5, &count, records), 1u);
  EXPECT_EQ(count, 1);
  count = 10;
  ASSERT_EQ(TraceLogGetRecords(3, &count, records), 0u);
  EXPECT_EQ(count, 2);
  // The trace log keeps its year in the description.
  EXPECT_STREQ(records[1].Description, "1970 last");
  EXPECT_STREQ(records[1].Timestamp, "Feb  1 01:02:03");
  count = 1;
  EXPECT_EQ(TraceLogGetRecords(0, &count, records), 11u);
  count = 0;
  EXPECT_EQ(TraceLogGetRecords(1, &count, records), 2u);
  // The count is still 0 from above, so this call is refused just as the trace log call was.
  EXPECT_EQ(LogsGetRecords(3, 1, &count, records), 2u);
  EXPECT_EQ(LogsGetNumRecords(0, &count), 2u);
}

TEST_F(LogsTest, OnlyTheControllerLogIsCleared) {
  EXPECT_EQ(TraceLogClear(), 2u);
  // An empty journal shows that the refused trace clear never became a controller action.
  EXPECT_TRUE(Journal().empty());
  EXPECT_EQ(QelLogClear(), 0u);
  EXPECT_EQ(Journal(), std::vector<std::string>{"action clear-log index 0"});
  // Starting from 9 makes sure the 0 below was written by the call.
  uint16_t lines = 9;
  ASSERT_EQ(QelLogGetNumRecords(&lines), 0u);
  EXPECT_EQ(lines, 0);
  Put("actions.refuse", {0xD5});
  // A refusal by the controller itself comes back as 11, distinct from the 2 given for the trace
  // log.
  EXPECT_EQ(QelLogClear(), 11u);
}

}  // namespace
