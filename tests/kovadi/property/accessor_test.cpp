// The getter and setter helpers: bounded output, flags, number readings with
// 32-bit semantics, and the firmware command-line form.
#include "property/accessor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fake_access.h"

namespace {

// The capacity counts the terminator: "120" needs four bytes, so 3 is refused and 4 succeeds. The
// fit argument only picks the refusal status, 2 for InvalidParam and 10 for BufferTooSmall.
TEST(SyscoreFormat, WritesOnlyWhatFits) {
  char buffer[8];
  std::memset(buffer, 'X', sizeof buffer);
  EXPECT_EQ(SyscoreFormat(buffer, 3, SyscoreFit::InvalidParam, "%u", 120u), 2u);
  EXPECT_EQ(buffer[0], 'X');  // untouched
  EXPECT_EQ(SyscoreFormat(buffer, 3, SyscoreFit::BufferTooSmall, "%u", 120u), 10u);
  EXPECT_EQ(SyscoreFormat(buffer, 4, SyscoreFit::InvalidParam, "%u", 120u), 0u);
  EXPECT_STREQ(buffer, "120");
  // Eight hex digits plus the 0x prefix make ten characters, so eight bytes are too few although
  // the format names a width of 8.
  EXPECT_EQ(SyscoreFormat(buffer, 8, SyscoreFit::InvalidParam, "0x%08x", 0x1ffu), 2u);
  char wide[16];
  EXPECT_EQ(SyscoreFormat(wide, sizeof wide, SyscoreFit::InvalidParam, "0x%08x", 0x1ffu), 0u);
  EXPECT_STREQ(wide, "0x000001ff");
}

TEST(SyscoreCopyText, StoredLengthMustBeShorterThanTheBuffer) {
  char buffer[4];
  std::memset(buffer, 'X', sizeof buffer);
  // A stored length of 4 in a buffer of 4 leaves no room for the terminator, so the call fails
  // before it changes the first byte.
  EXPECT_EQ(SyscoreCopyText(buffer, 4, "abcd", 4, SyscoreFit::BufferTooSmall), 10u);
  EXPECT_EQ(buffer[0], 'X');
  // The length argument, not the terminator of the source, decides how much is copied: 3
  // characters of "abcd" give "abc".
  EXPECT_EQ(SyscoreCopyText(buffer, 4, "abcd", 3, SyscoreFit::BufferTooSmall), 0u);
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(SyscoreCopyText(buffer, 1, "", 0, SyscoreFit::BufferTooSmall), 0u);
  EXPECT_STREQ(buffer, "");
}

TEST(SyscoreFlags, TextAndParsing) {
  // The third X is a guard: it must survive a write of one digit and its terminator.
  char buffer[4] = "XXX";
  EXPECT_EQ(SyscoreFlagText(buffer, 1, 1), 2u);
  EXPECT_EQ(SyscoreFlagText(buffer, 2, 1), 0u);
  EXPECT_EQ(std::string(buffer, 3), std::string("1\0X", 3));  // exactly two bytes written
  // The value 2 reads as "0" by default, and as "1" once the last argument is true.
  EXPECT_EQ(SyscoreFlagText(buffer, 2, 2), 0u);
  EXPECT_STREQ(buffer, "0");
  EXPECT_EQ(SyscoreFlagText(buffer, 2, 2, true), 0u);
  EXPECT_STREQ(buffer, "1");
  // 7 is neither possible result, so both parses below must really store their value.
  uint8_t flag = 7;
  EXPECT_EQ(SyscoreParseFlag("1", &flag), 0u);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(SyscoreParseFlag("0", &flag), 0u);
  EXPECT_EQ(flag, 0);
  for (const char* bad : {"true", "01", " 1", ""}) EXPECT_EQ(SyscoreParseFlag(bad, &flag), 2u) << bad;
  EXPECT_EQ(SyscoreParseFlag(nullptr, &flag), 2u);
}

TEST(SyscoreNumbers, ThirtyTwoBitSemanticsOnEveryBuild) {
  uint32_t u = 0;
  // One above the largest 32-bit value gives 14 even where long has 64 bits, while the largest
  // value itself passes.
  EXPECT_EQ(SyscoreParseUint32Checked("4294967296", &u), 14u);
  EXPECT_EQ(SyscoreParseUint32Checked("4294967295", &u), 0u);
  EXPECT_EQ(u, 4294967295u);
  EXPECT_EQ(SyscoreParseUint32Checked("0x1F", &u), 0u);
  EXPECT_EQ(u, 31u);
  int32_t s = 0;
  // The signed range is uneven: 2147483648 is out of range, but its negative is exactly INT32_MIN.
  EXPECT_EQ(SyscoreParseSint32Checked("2147483648", &s), 14u);
  EXPECT_EQ(SyscoreParseSint32Checked("-2147483648", &s), 0u);
  EXPECT_EQ(s, INT32_MIN);
  // The scan takes leading digits and ignores what follows, so "12abc" gives 12. Text without a
  // leading number gives 14.
  EXPECT_EQ(SyscoreScanUnsigned("12abc", &u), 0u);
  EXPECT_EQ(u, 12u);
  EXPECT_EQ(SyscoreScanUnsigned("abc", &u), 14u);
  // The scan reports no range error, unlike the checked parse: -1 wraps to 4294967295 and
  // 99999999999 is held at that same value.
  EXPECT_EQ(SyscoreScanUnsigned("-1", &u), 0u);
  EXPECT_EQ(u, 4294967295u);
  EXPECT_EQ(SyscoreScanUnsigned("99999999999", &u), 0u);
  EXPECT_EQ(u, 4294967295u);
  uint8_t quad[4] = {};
  EXPECT_EQ(SyscoreScanDottedQuad("1.2.3.260", 16, quad), 0u);
  EXPECT_EQ(quad[3], 4);  // low 8 bits
  EXPECT_EQ(SyscoreScanDottedQuad("1.2.3", 16, quad), 14u);
  // The text has 15 characters and the limit is 15, so it is refused: the limit has to leave room
  // for a terminator.
  EXPECT_EQ(SyscoreScanDottedQuad("100.100.100.100", 15, quad), 2u);
  // Here the limit is the longest length allowed, so four of four pass. Five give 9, or the status
  // passed as the last argument.
  EXPECT_EQ(SyscoreCheckText("abcd", 4), 0u);
  EXPECT_EQ(SyscoreCheckText("abcde", 4), 9u);
  EXPECT_EQ(SyscoreCheckText("abcde", 4, SYSCORE_INVALID_PARAM), 2u);
}

TEST_F(SyscoreTest, CommandLineProperties) {
  ASSERT_EQ(SyscoreInit(), 0u);
  ScriptedAccess::reply = "1\r\n";
  char buffer[8];
  EXPECT_EQ(SyscoreCliGet("cfgLogging", kSyscoreNoIndex, "cfgLoggingSELOEMEventFilterEnable", buffer, sizeof buffer,
                          SyscoreFit::InvalidParam),
            0u);
  EXPECT_STREQ(buffer, "1");  // the reply without its last two characters
  EXPECT_EQ(ScriptedAccess::lastCommand, "kovadi getconfig -g cfgLogging -o cfgLoggingSELOEMEventFilterEnable");
  // A reply shorter than the two characters to be dropped gives an empty value and success, so the
  // length must not go below zero.
  ScriptedAccess::reply = "x";
  EXPECT_EQ(SyscoreCliGet("g", 2, "o", buffer, sizeof buffer, SyscoreFit::InvalidParam), 0u);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(ScriptedAccess::lastCommand, "kovadi getconfig -g g -i 2 -o o");
  // The middleware fills an internal buffer of this size, not the caller's eight bytes, so a long
  // reply can be judged before it is copied.
  EXPECT_EQ(ScriptedAccess::lastReplyLength, kSyscoreCliBuffer);
  // A refused read is no value: 2, the buffer untouched.
  ScriptedAccess::reply = "ERROR: Invalid object name specified.\r\n";
  std::strcpy(buffer, "keep");
  EXPECT_EQ(SyscoreCliGet("g", 2, "o", buffer, sizeof buffer, SyscoreFit::InvalidParam), 2u);
  EXPECT_STREQ(buffer, "keep");
  // A value longer than the caller's buffer is refused, never cut or overrun.
  ScriptedAccess::reply = "123456789\r\n";
  // Without its line ending the value has nine characters and needs ten bytes, two more than the
  // buffer has.
  EXPECT_EQ(SyscoreCliGet("g", 2, "o", buffer, sizeof buffer, SyscoreFit::InvalidParam), 2u);
  EXPECT_STREQ(buffer, "keep");

  ScriptedAccess::reply = "Object value modified successfully";
  // The last argument puts the value in quotes, which keeps "a b" together as one word. With false
  // the value is sent bare.
  EXPECT_EQ(SyscoreCliSet("cfgKMSProfile", 1, "cfgDevGroup", "a b", true), 0u);
  EXPECT_EQ(ScriptedAccess::lastCommand, "kovadi config -g cfgKMSProfile -i 1 -o cfgDevGroup \"a b\"");
  // The error word is found inside the reply, not just at its start, and fails the write although
  // the command status is 0.
  ScriptedAccess::reply = "x ERROR: refused";
  EXPECT_EQ(SyscoreCliSet("g", kSyscoreNoIndex, "o", "1", false), 2u);
  EXPECT_EQ(ScriptedAccess::lastCommand, "kovadi config -g g -o o 1");
  ScriptedAccess::commandStatus = 11;
  // The reply still holds the error text, which alone would give 2, so 11 shows that the command
  // status takes precedence.
  EXPECT_EQ(SyscoreCliSet("g", kSyscoreNoIndex, "o", "1", false), 11u);
  // A command that does not fit its 512-byte buffer is refused, never cut.
  const std::string huge(600, 'v');
  // Emptied first, so that an empty string afterwards proves that nothing was sent.
  ScriptedAccess::lastCommand.clear();
  EXPECT_EQ(SyscoreCliSet("g", kSyscoreNoIndex, "o", huge.c_str(), false), 2u);
  EXPECT_TRUE(ScriptedAccess::lastCommand.empty());
}

}  // namespace
