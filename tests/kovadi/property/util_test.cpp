// Address, boolean and list utilities.
#include "property/util.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// bytes is compared only when status is 0, so rows that fail leave it empty.
struct ParseCase {
  const char* text;
  SyscoreStatus status;
  std::vector<uint8_t> bytes;
};
// Names a failing case by its text rather than by a dump of its bytes.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.text; }
class ParseIpTable : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseIpTable, ReadsFourNumbers) {
  // No expected address contains a 9, so a number that was never stored would show.
  uint8_t out[4] = {9, 9, 9, 9};
  EXPECT_EQ(UtilParseIpAddress(GetParam().text, out), GetParam().status);
  if (GetParam().status == 0) {
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), GetParam().bytes);
  }
}

// Fewer than four readable numbers give 14; four numbers with one above 255 give 2. 4294967296 is
// 2^32, which would wrap to 0 in 32 bits and pass as 0.0.0.1. Text after the fourth number is
// ignored.
INSTANTIATE_TEST_SUITE_P(Cases, ParseIpTable,
                         testing::Values(ParseCase{"10.0.0.1", 0, {10, 0, 0, 1}},
                                         ParseCase{"10.0.0.1x", 0, {10, 0, 0, 1}},
                                         ParseCase{"255.255.255.255", 0, {255, 255, 255, 255}},
                                         ParseCase{"10.0.0", 14, {}}, ParseCase{"10.0.0.256", 2, {}},
                                         ParseCase{"a.b.c.d", 14, {}}, ParseCase{"10..0.1", 14, {}},
                                         ParseCase{"4294967296.0.0.1", 2, {}}, ParseCase{"", 14, {}}));

TEST(UtilFormatIpAddress, DottedDecimal) {
  // Sixteen bytes are exactly enough for the longest address, 15 characters, and its terminator.
  char buffer[16];
  const uint8_t zero[4] = {0, 0, 0, 0};
  EXPECT_EQ(UtilFormatIpAddress(buffer, zero), 0u);
  EXPECT_STREQ(buffer, "0.0.0.0");
  const uint8_t full[4] = {255, 255, 255, 255};
  EXPECT_EQ(UtilFormatIpAddress(buffer, full), 0u);
  EXPECT_STREQ(buffer, "255.255.255.255");
}

TEST(UtilIsBooleanString, OnlyZeroAndOne) {
  EXPECT_EQ(UtilIsBooleanString("0"), 1);
  EXPECT_EQ(UtilIsBooleanString("1"), 1);
  for (const char* text : {"true", "01", " 1", "", "2"}) EXPECT_EQ(UtilIsBooleanString(text), 0) << text;
  EXPECT_EQ(UtilIsBooleanString(nullptr), 0);
}

TEST(UtilSplitString, StopsAtTheFirstEmptyPiece) {
  UtilStringList list{};
  // The empty piece between the two commas ends the split, so c is never added and the count is 2.
  ASSERT_EQ(UtilSplitString("a,b,,c", ',', &list), 0u);
  ASSERT_EQ(list.count, 2u);
  EXPECT_STREQ(list.items[0], "a");
  EXPECT_STREQ(list.items[1], "b");
  // The list owns its pieces, so they are released before it is filled again.
  UtilFreeStringList(&list);
  ASSERT_EQ(UtilSplitString("one", ',', &list), 0u);
  ASSERT_EQ(list.count, 1u);
  EXPECT_STREQ(list.items[0], "one");
  UtilFreeStringList(&list);
  // A separator at the start makes the first piece empty: the split succeeds with no items.
  ASSERT_EQ(UtilSplitString(",a", ',', &list), 0u);
  EXPECT_EQ(list.count, 0u);
  UtilFreeStringList(&list);
  EXPECT_EQ(UtilSplitString(nullptr, ',', &list), 2u);
  // The terminator cannot serve as separator, so it is refused with 2, as a null text is.
  EXPECT_EQ(UtilSplitString("a", '\0', &list), 2u);
  UtilFreeStringList(nullptr);
}

}  // namespace
