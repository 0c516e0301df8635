// Trace gating, verbatim output, size cap, trace file and the hex dump.
#include "base/trace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "base/sys.h"

namespace {

class TraceTest : public testing::Test {
 protected:
  // Mask, switch and destination are process-wide settings, so each test starts from known values:
  // nothing selected, tracing enabled, output to stdout. The capture starts last and is ended by
  // Output.
  void SetUp() override {
    TraceSetMask(0);
    TraceSetEnable(1);
    TraceSetDestination(kTraceToStdout);
    testing::internal::CaptureStdout();
  }
  // Ends the capture, so it can be called once per CaptureStdout. It also clears the mask and
  // restores stdout as the destination, which means a test that goes on tracing must set them
  // again.
  std::string Output() {
    std::string out = testing::internal::GetCapturedStdout();
    TraceSetMask(0);
    TraceSetDestination(kTraceToStdout);
    return out;
  }
};

TEST_F(TraceTest, MaskGatesEveryCategory) {
  // The mask is still 0 from SetUp, so this line must not appear.
  TracePrint(kTraceError, "masked out\n");
  TraceSetMask(kTraceDebug);
  TracePrint(kTraceError, "error line\n");
  TracePrint(kTraceDebug, "debug line\n");
  TraceSetEnable(0);
  TracePrint(kTraceDebug, "switched off\n");
  TraceSetEnable(1);
  TraceSetDestination(0);
  TracePrint(kTraceDebug, "no destination\n");
  const std::string out = Output();
  EXPECT_EQ(out.find("masked out"), std::string::npos);
  EXPECT_EQ(out.find("error line"), std::string::npos);
  EXPECT_EQ(out.find("switched off"), std::string::npos);
  EXPECT_EQ(out.find("no destination"), std::string::npos);
  // The match covers the whole output, so the debug line must be the single thing written, with a
  // tick of at least eight digits in front.
  EXPECT_TRUE(std::regex_match(out, std::regex("[0-9]{8,} debug line\n"))) << out;
}

TEST_F(TraceTest, TextIsWrittenVerbatim) {
  TraceSetMask(kTraceAll);
  // The percent signs arrive through an argument. They would be interpreted if the finished text
  // were used as a format a second time.
  TracePrint(kTraceInfo, "INFO: value %s\n", "50%s%n%d");
  QEL_TRACE_ASSERT();
  const std::string out = Output();
  EXPECT_NE(out.find(" INFO: value 50%s%n%d\n"), std::string::npos) << out;
  // The assert line carries the bare file name, without its directories.
  EXPECT_NE(out.find("ERROR: trace_test.cpp ["), std::string::npos) << out;
  EXPECT_NE(out.find("]: ** ASSERT FAILED\n"), std::string::npos) << out;
}

// FixedTick returns this, which lets the test choose the width of the prefix.
uint32_t g_tick = 0;
uint32_t FixedTick() { return g_tick; }

// The limit counts the tick prefix, which is as wide as the tick needs
// ("%08u ": nine bytes up to eight digits, eleven for a ten-digit tick).
TEST_F(TraceTest, OverlongLineIsDroppedWhole) {
  struct Row {
    uint32_t tick;
    const char* prefix;
  };
  // The rows cover prefixes of 9, 9, 10 and 11 bytes, on both sides of the step from eight to nine
  // digits and at the largest 32-bit tick.
  static constexpr Row kRows[] = {
      {0u, "00000000 "}, {99999999u, "99999999 "}, {100000000u, "100000000 "}, {4294967295u, "4294967295 "}};
  SysSetTickHook(FixedTick);
  for (const Row& row : kRows) {
    g_tick = row.tick;
    const size_t prefix = std::strlen(row.prefix);
    // This one is over the limit even without its prefix.
    const std::string big(70000, 'x');
    // For tick 0 this is 65535 - 9 = 65526 characters, for the largest tick 65535 - 11 = 65524.
    // One more character, as in over, and the line is dropped.
    const std::string fits(65535 - prefix, 'y');  // with the prefix: exactly the limit
    const std::string over(65535 - prefix + 1, 'z');
    TraceSetMask(kTraceAll);
    TracePrint(kTraceDebug, "%s", big.c_str());
    TracePrint(kTraceDebug, "%s", over.c_str());
    TracePrint(kTraceDebug, "%s", fits.c_str());
    TracePrint(kTraceDebug, "next\n");
    const std::string out = Output();
    // Neither long line leaves a trace, not even its prefix, and the lines after them are
    // unaffected. fits has no newline, so the next prefix follows it directly.
    EXPECT_EQ(out, row.prefix + fits + row.prefix + "next\n") << row.tick;
    // Output ended the capture, so the next row needs a new one; after the last row it serves the
    // check with the real tick.
    testing::internal::CaptureStdout();
  }
  SysSetTickHook(nullptr);
  TraceSetMask(kTraceAll);
  TracePrint(kTraceDebug, "real tick\n");
  const std::string out = Output();
  EXPECT_TRUE(std::regex_match(out, std::regex("[0-9]{8,} real tick\n"))) << out;
}

TEST_F(TraceTest, FileDestinationAppendsAndRefusesLinks) {
  char dir[] = "/tmp/tracetestXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string file = std::string(dir) + "/trace.txt";
  const std::string link = std::string(dir) + "/link.txt";
  const std::string target = std::string(dir) + "/target.txt";
  TraceSetFileName(file.c_str());
  TraceSetMask(kTraceAll);
  TraceSetDestination(kTraceToFile);
  TracePrint(kTraceInfo, "one\n");
  TracePrint(kTraceInfo, "two\n");
  // The link points to a file that does not exist. An open that followed it would create the
  // target, and that is what the access check near the end looks for.
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  TraceSetFileName(link.c_str());
  TracePrint(kTraceInfo, "through link\n");
  // The file name is kept beyond this test, so it is moved off the temporary directory before that
  // is removed.
  TraceSetFileName("/tmp/tracelog.txt");
  EXPECT_EQ(Output(), "");
  std::ifstream in(file);
  std::stringstream content;
  content << in.rdbuf();
  EXPECT_TRUE(std::regex_match(content.str(), std::regex("[0-9]{8,} one\n[0-9]{8,} two\n"))) << content.str();
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  // The trace file has to be readable and writable by its owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_NE(access(target.c_str(), F_OK), 0);
  unlink(file.c_str());
  unlink(link.c_str());
  rmdir(dir);
}

TEST_F(TraceTest, HexDumpGolden) {
  TraceSetMask(kTraceDebug);
  uint8_t bytes[20];
  for (int i = 0; i < 20; ++i) bytes[i] = uint8_t(0x41 + i);
  // Zero and 0x7F are not printable, so the text column must show dots where 'D' and 'J' would
  // stand.
  bytes[3] = 0x00;
  bytes[9] = 0x7f;
  TraceHexDump(kTraceDebug, "Caption:\n", bytes, sizeof bytes);
  // A dump of zero bytes prints nothing, not even its caption.
  TraceHexDump(kTraceDebug, "Nothing", bytes, 0);
  TraceHexDump(kTraceError, "Gated", bytes, sizeof bytes);
  const std::string out = Output();
  // The dump shows addresses with eight hex digits, so a 64-bit address is reduced to its low 32
  // bits before comparing.
  const unsigned base = unsigned(reinterpret_cast<uintptr_t>(bytes));
  char expected[1024];
  // Twenty bytes make a full row of 16 and a row of 4 starting at base + 16; the twelve unused
  // places show as "__" and as blanks in the text column.
  std::snprintf(expected, sizeof expected,
                "Caption:\n"
                "             Starting Address: 0x%08X   Length: 20(0x14)\n"
                "   %08X  41 42 43 00 45 46 47 48-49 7F 4B 4C 4D 4E 4F 50|ABC.EFGH-I.KLMNOP|\n"
                "   %08X  51 52 53 54 __ __ __ __-__ __ __ __ __ __ __ __|QRST    -        |\n"
                "\n",
                base, base, base + 16);
  EXPECT_EQ(out, expected);
}

}  // namespace
