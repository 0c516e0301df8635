// Object path parsing and key lookup.
#include "base/objpath.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Parses "host/namespace:Class.key=value,..." into a record of limited length and looks keys up,
// either in a parsed record or straight from the text. A successful parse sets the magic number,
// which the record lookup demands before it reads any key. Status 0 is success, 4 a bad argument
// or malformed path, 504 a record too small for the path, and 6 a key that is not there. The last
// parse test feeds random text and lengths to the same parser.
TEST(ObjPathParse, ClassAndOneKeyWithDefaultNamespace) {
  ParsedObjectPath rec;
  ASSERT_EQ(ObjPathParse(&rec, sizeof rec, "OEM_VORN_User.UserID=3"), 0u);
  EXPECT_EQ(rec.magic, kObjPathMagic);
  EXPECT_STREQ(rec.host, "");
  EXPECT_STREQ(rec.nameSpace, "root/cimv2");
  EXPECT_STREQ(rec.className, "OEM_VORN_User");
  ASSERT_EQ(rec.keyCount, 1);
  EXPECT_STREQ(rec.keys[0].name, "UserID");
  EXPECT_STREQ(rec.keys[0].value, "3");
}

// With a nonzero status the remaining fields are not compared, so those rows leave them empty.
struct PathCase {
  const char* text;
  uint32_t status;
  const char* host;
  const char* nameSpace;
  const char* className;
  std::vector<std::pair<std::string, std::string>> keys;
};
// GoogleTest finds this by its name and prints the path for a failing case instead of the raw
// bytes of the struct.
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.text; }
class ObjPathTable : public testing::TestWithParam<PathCase> {};

TEST_P(ObjPathTable, Parses) {
  const PathCase& c = GetParam();
  ParsedObjectPath rec;
  ASSERT_EQ(ObjPathParse(&rec, sizeof rec, c.text), c.status) << c.text;
  if (c.status != 0) {
    // A failed parse must not leave a record that ObjPathFindKey would accept.
    EXPECT_NE(rec.magic, kObjPathMagic);
    return;
  }
  EXPECT_STREQ(rec.host, c.host);
  EXPECT_STREQ(rec.nameSpace, c.nameSpace);
  EXPECT_STREQ(rec.className, c.className);
  // The count has to match before the loop indexes the record's keys.
  ASSERT_EQ(rec.keyCount, c.keys.size());
  for (size_t i = 0; i < c.keys.size(); ++i) {
    EXPECT_EQ(rec.keys[i].name, c.keys[i].first);
    EXPECT_EQ(rec.keys[i].value, c.keys[i].second);
  }
}

// In "srv/root/cimv2:" the part before the namespace is the host, while "root/qel:" has no host.
// The prefix "other/ns" is not kept: the default namespace is used and the host stays empty. The
// first "=" ends the key name, so "a=1=2" gives the value "1=2". "C." is a class with no keys and
// parses, but a path without the dot is refused, as is a space in a key name.
INSTANTIATE_TEST_SUITE_P(
    Cases, ObjPathTable,
    testing::Values(
        PathCase{"srv/root/cimv2:OEM_VORN_User.UserID=3", 0, "srv", "root/cimv2", "OEM_VORN_User", {{"UserID", "3"}}},
        PathCase{"root/qel:C.a=1,b=two", 0, "", "root/qel", "C", {{"a", "1"}, {"b", "two"}}},
        PathCase{"other/ns:C.a=1", 0, "", "root/cimv2", "C", {{"a", "1"}}},
        PathCase{"C.", 0, "", "root/cimv2", "C", {}},
        PathCase{"C.a=1=2,b=3", 0, "", "root/cimv2", "C", {{"a", "1=2"}, {"b", "3"}}},
        PathCase{"OEM_VORN_User", 4, "", "", "", {}},
        PathCase{"root/cimv2:NoDot", 4, "", "", "", {}},
        PathCase{"C.User ID=3", 4, "", "", "", {}}));

TEST(ObjPathParse, BadArgumentsAndSmallRecords) {
  ParsedObjectPath rec;
  EXPECT_EQ(ObjPathParse(nullptr, sizeof rec, "C.a=1"), 4u);
  EXPECT_EQ(ObjPathParse(&rec, sizeof rec, nullptr), 4u);
  // A length of 0 is a bad argument, whereas 24 is valid but too small to hold the result, hence
  // the two statuses.
  EXPECT_EQ(ObjPathParse(&rec, 0, "C.a=1"), 4u);
  EXPECT_EQ(ObjPathParse(&rec, 24, "C.a=1"), 504u);
  // The path is 308 characters long, more than even a full record can take.
  const std::string longPath = "Class." + std::string(300, 'k') + "=1";
  EXPECT_EQ(ObjPathParse(&rec, sizeof rec, longPath.c_str()), 504u);
  EXPECT_NE(rec.magic, kObjPathMagic);
}

TEST(ObjPathParse, RecordLengthBoundsEveryWrite) {
  // Fill a record up to the limit byte by byte: the bytes behind the usable
  // length stay untouched whatever the outcome.
  const char* path = "srv/root/cimv2:OEM_VORN_User.UserID=3,Name=abc";
  // Starts one above the 24 that the test before shows to be too small, and ends with the full
  // record.
  for (uint16_t length = 25; length <= sizeof(ParsedObjectPath); ++length) {
    ParsedObjectPath rec;
    // The fill pattern makes a write behind the given length visible, on success and on failure
    // alike.
    std::memset(&rec, 0xA5, sizeof rec);
    const uint32_t status = ObjPathParse(&rec, length, path);
    EXPECT_TRUE(status == 0 || status == 504) << length;
    const auto* bytes = reinterpret_cast<const unsigned char*>(&rec);
    for (size_t i = length; i < sizeof rec; ++i) ASSERT_EQ(bytes[i], 0xA5) << "length " << length;
  }
}

TEST(ObjPathGetKeyValue, CopiesWhenItFits) {
  char value[8];
  // The buffer length includes the closing null: "123" needs 4 bytes, so 3 is refused.
  EXPECT_EQ(ObjPathGetKeyValue("C.UserID=123", "UserID", value, 3), 4u);
  EXPECT_EQ(ObjPathGetKeyValue("C.UserID=123", "UserID", value, 4), 0u);
  EXPECT_STREQ(value, "123");
  // Key names are case sensitive. A well-formed path without the key gives 6, and a path that does
  // not parse gives 4.
  EXPECT_EQ(ObjPathGetKeyValue("C.UserID=123", "userid", value, 8), 6u);
  EXPECT_EQ(ObjPathGetKeyValue("C.", "UserID", value, 8), 6u);
  EXPECT_EQ(ObjPathGetKeyValue("NoDot", "UserID", value, 8), 4u);
  EXPECT_EQ(ObjPathGetKeyValue(nullptr, "UserID", value, 8), 4u);
  EXPECT_EQ(ObjPathGetKeyValue("C.a=1", nullptr, value, 8), 4u);
  EXPECT_EQ(ObjPathGetKeyValue("C.a=1", "a", nullptr, 8), 4u);
}

TEST(ObjPathFindKey, NeedsAParsedRecord) {
  ParsedObjectPath rec;
  // The key "a" appears twice on purpose: the lookup returns the first match, "1" and not "3".
  ASSERT_EQ(ObjPathParse(&rec, sizeof rec, "C.a=1,b=2,a=3"), 0u);
  EXPECT_STREQ(ObjPathFindKey(&rec, "a"), "1");
  EXPECT_STREQ(ObjPathFindKey(&rec, "b"), "2");
  EXPECT_EQ(ObjPathFindKey(&rec, "c"), nullptr);
  EXPECT_EQ(ObjPathFindKey(nullptr, "a"), nullptr);
  // The keys are still in the record, so the refusal below comes from the magic number alone.
  rec.magic = 0;
  EXPECT_EQ(ObjPathFindKey(&rec, "a"), nullptr);
}

TEST(ObjPathParse, RandomInputStaysInBounds) {
  // The fixed seed gives the same inputs in each run, so a failing round can be repeated.
  std::mt19937 rng(4242);
  // Separators are frequent, so many texts get past the first checks, and the letters of "root"
  // can form a namespace. The closing null of the array is left out of the draw below.
  const char alphabet[] = "ab.:=,/ root";
  for (int round = 0; round < 4000; ++round) {
    std::string text(rng() % 80, 'a');
    for (char& ch : text) ch = alphabet[rng() % (sizeof alphabet - 1)];
    std::vector<char> exact(text.begin(), text.end());  // no spare bytes behind the text
    exact.push_back('\0');
    ParsedObjectPath rec;
    // The length runs from 1 to the full record, so small records are mixed with odd texts; 0 is
    // left out because it is refused as an argument.
    const uint16_t length = uint16_t(1 + rng() % sizeof rec);
    const uint32_t status = ObjPathParse(&rec, length, exact.data());
    ASSERT_TRUE(status == 0 || status == 4 || status == 504);
    if (status == 0) {
      // Keys are read just after success. An empty name or value must still be a string, never a
      // null pointer.
      for (uint16_t i = 0; i < rec.keyCount; ++i) {
        ASSERT_NE(rec.keys[i].name, nullptr);
        ASSERT_NE(rec.keys[i].value, nullptr);
      }
    }
  }
}

}  // namespace
