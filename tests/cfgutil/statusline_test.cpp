// The status-line reporter: wrapping, dots and tags.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "statusline.h"

namespace {

// Checks the exact bytes a status line produces by pointing it at a temporary file and reading
// that file back. SetUp gives each test a new file and a zeroed StatusLine, so column, flags and
// start carry over only within a test. Written flushes and rereads the whole file from its
// beginning, so it returns everything printed so far, not just the latest text. It reads up to end
// of file, which is also what lets a test print again afterwards without repositioning the stream.
class StatusLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = std::tmpfile();
    StatusLineInit(&sl_, file_);
  }
  void TearDown() override { std::fclose(file_); }
  std::string Written() {
    std::fflush(file_);
    std::rewind(file_);
    std::string s;
    for (int c; (c = std::fgetc(file_)) != EOF;) s += char(c);
    return s;
  }
  FILE* file_ = nullptr;
  StatusLine sl_{};
};

TEST_F(StatusLineTest, TagsAndWidth) {
  struct Case {
    int32_t status;
    const char* tag;
  } cases[] = {{0, "[  OK  ]"}, {302, "[ WARN ]"}, {-1, "[FAILED]"}, {1, "[FAILED]"}};
  std::string expected;
  for (const auto& c : cases) {
    EXPECT_EQ(StatusLineEnd(&sl_, c.status), 1);
    // Each end call starts at column 0, so all 69 columns before the 8-character tag are dots. Of
    // the nonzero statuses here, 302 alone gives a warning.
    expected += std::string(69, '.') + c.tag + "\n";
  }
  EXPECT_EQ(Written(), expected);
  EXPECT_EQ(std::string(69, '.').size() + 8, 77u);
}

TEST_F(StatusLineTest, ShortTextThenTag) {
  EXPECT_EQ(StatusLinePrintf(&sl_, "Step %d", 1), 1);
  StatusLineEnd(&sl_, 0);
  std::string line = Written();
  EXPECT_EQ(line, "Step 1" + std::string(63, '.') + "[  OK  ]\n");
  EXPECT_EQ(line.size() - 1, 77u);
}

TEST_F(StatusLineTest, LongTextWrapsAt66) {
  std::string text(100, 'x');
  EXPECT_EQ(StatusLinePrintf(&sl_, "%s", text.c_str()), 1);
  EXPECT_EQ(sl_.column, 34);
  StatusLineEnd(&sl_, 0);
  // 100 characters break after 66, leaving 34 in the column; 35 dots then bring the second row to
  // 69.
  EXPECT_EQ(Written(), std::string(66, 'x') + "\n" + std::string(34, 'x') + std::string(35, '.') + "[  OK  ]\n");
}

TEST_F(StatusLineTest, EmbeddedNewlineAndNoWrapFlag) {
  StatusLinePrintf(&sl_, "abc\nde");
  EXPECT_EQ(sl_.column, 2);
  sl_.flags |= kStatusLineNoWrap;
  std::string text(80, 'y');
  StatusLinePrintf(&sl_, "%s", text.c_str());
  EXPECT_EQ(sl_.column, 0);
  EXPECT_EQ(sl_.flags & kStatusLineNoWrap, 0u);
  EXPECT_EQ(Written(), "abc\nde" + text);
  EXPECT_EQ(StatusLinePrintf(&sl_, "%s", ""), 0);
}

// StatusLineVPrint takes a va_list, so this variadic wrapper is needed to pass true as its second
// argument.
int32_t PrintWithElapsed(StatusLine* sl, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int32_t r = StatusLineVPrint(sl, true, fmt, ap);
  va_end(ap);
  return r;
}

TEST_F(StatusLineTest, ElapsedTicksAreAppended) {
  sl_.flags |= kStatusLineTimed;
  StatusLinePrintfTimed(&sl_, "timed ");
  EXPECT_GE(sl_.start, 0);
  EXPECT_EQ(PrintWithElapsed(&sl_, "done "), 1);
  EXPECT_EQ(sl_.start, -1);
  std::string out = Written();
  ASSERT_EQ(out.substr(0, 11), "timed done ");
  EXPECT_GT(out.size(), 11u);
  // Nothing but digits may follow the 11 characters of text, which rules out a line end too; hence
  // column equals the output's size.
  EXPECT_EQ(out.find_first_not_of("0123456789", 11), std::string::npos) << out;
  EXPECT_EQ(sl_.column, int32_t(out.size()));
  // Untimed: no number.
  sl_.flags = 0;
  StatusLinePrintfTimed(&sl_, "x");
  EXPECT_EQ(sl_.start, -1);
  int64_t now = 0, elapsed = 0;
  EXPECT_EQ(CurrentSeconds(&now), 0);
  EXPECT_EQ(ElapsedSeconds(now, &elapsed), 0);
  EXPECT_GE(elapsed, 0);
  EXPECT_EQ(ElapsedSeconds(now, nullptr), -1);
}

}  // namespace
