// IPv4 text, token and key=value lists, display time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/strutil.h"

namespace {

// The text goes to StrIsIPv4 as it stands, and valid is compared with the returned int, so it has
// to be exactly 0 or 1.
struct Ipv4Case {
  const char* text;
  int valid;
};
// googletest finds this by argument lookup and prints the text in place of the raw bytes of the
// struct.
void PrintTo(const Ipv4Case& c, std::ostream* os) { *os << c.text; }
class Ipv4Table : public testing::TestWithParam<Ipv4Case> {};

TEST_P(Ipv4Table, ChecksDottedText) { EXPECT_EQ(StrIsIPv4(GetParam().text), GetParam().valid) << GetParam().text; }

// Leading zeros are read as decimal but count toward the three digit limit: "001" passes as 1,
// while "0004" and "0255" are refused for their four digits although their values fit in a byte.
// Signs, hex prefixes and a dot at either end are refused too.
INSTANTIATE_TEST_SUITE_P(Cases, Ipv4Table,
                         testing::Values(Ipv4Case{"1.2.3.4", 1}, Ipv4Case{"255.255.255.255", 1},
                                         Ipv4Case{"0.0.0.0", 1}, Ipv4Case{"10.0.0", 0}, Ipv4Case{"1.2..34", 0},
                                         Ipv4Case{"1.2.3.256", 0}, Ipv4Case{"1.2.3.4.5", 0},
                                         Ipv4Case{"1.2.3.1234", 0}, Ipv4Case{"1.2.3.4.", 0},
                                         Ipv4Case{".1.2.3.4", 0}, Ipv4Case{"a.b.c.d", 0},
                                         Ipv4Case{"0x1.2.3.4", 0}, Ipv4Case{"1.2.3.-4", 0},
                                         Ipv4Case{"001.002.003.004", 1}, Ipv4Case{"1.2.3.0004", 0},
                                         Ipv4Case{"0255.1.1.1", 0}, Ipv4Case{"", 0}));

TEST(StrIsIPv4, RefusesNull) { EXPECT_EQ(StrIsIPv4(nullptr), 0); }

TEST(StrToIPv4Bytes, FillsFourBytes) {
  uint8_t out[4] = {};
  EXPECT_EQ(StrToIPv4Bytes("192.168.0.120", out, 4), 1);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{192, 168, 0, 120}));
  EXPECT_EQ(StrToIPv4Bytes("1.2.3.300", out, 4), 1);  // callers check with StrIsIPv4 first
  // The conversion does not check the range of a part: 300 is 0x12C, so the byte keeps 0x2C, which
  // is 44.
  EXPECT_EQ(out[3], uint8_t(300 & 0xFF));
  // The shape is still checked. These have too few parts, too many, an empty part, a four digit
  // part and an empty last part.
  for (const char* bad : {"1.2.3", "1.2.3.4.5", "1..3.4", "1.2.3.4444", "1.2.3."})
    EXPECT_EQ(StrToIPv4Bytes(bad, out, 4), 0) << bad;
  // The last argument is the room in the output; three bytes cannot hold an address, so the call
  // is refused.
  EXPECT_EQ(StrToIPv4Bytes("1.2.3.4", out, 3), 0);
  EXPECT_EQ(StrToIPv4Bytes(nullptr, out, 4), 0);
  EXPECT_EQ(StrToIPv4Bytes("1.2.3.4", nullptr, 4), 0);
}

// One StrGetToken call: length is the buffer size with the terminator counted in, result the
// status and token the text the buffer must hold afterwards, on failures as well.
struct TokenCase {
  const char* text;
  uint16_t index;
  uint8_t length;
  uint32_t result;
  const char* token;
};
void PrintTo(const TokenCase& c, std::ostream* os) { *os << c.text << " #" << c.index; }
class TokenTable : public testing::TestWithParam<TokenCase> {};

TEST_P(TokenTable, ReadsTheToken) {
  const TokenCase& c = GetParam();
  char buffer[16];
  // The fill leaves no terminator in the buffer, so the string comparison passes only if the call
  // wrote one itself.
  std::memset(buffer, 'X', sizeof buffer);
  EXPECT_EQ(StrGetToken(c.text, c.index, c.length, buffer), c.result);
  EXPECT_STREQ(buffer, c.token);
}

// An empty item in the middle, as in "a,,b" at index 1, is a normal result 0, but an empty last
// item gives 0x0FFFFFFF and an index past the end gives 2. A name that does not fit is cut and
// reported with 3: "abcde" in five bytes leaves "abcd" and the terminator.
INSTANTIATE_TEST_SUITE_P(Cases, TokenTable,
                         testing::Values(TokenCase{"a=1,b=2", 0, 16, 0, "a"}, TokenCase{"a=1,b=2", 1, 16, 0, "b"},
                                         TokenCase{"a=1,b=2", 2, 16, 2, ""}, TokenCase{"a,", 1, 16, 0x0FFFFFFF, ""},
                                         TokenCase{"a,,b", 1, 16, 0, ""}, TokenCase{"a,,b", 2, 16, 0, "b"},
                                         TokenCase{"abcd", 0, 5, 0, "abcd"}, TokenCase{"abcde", 0, 5, 3, "abcd"},
                                         TokenCase{"abc", 0, 1, 3, ""}, TokenCase{"", 0, 16, 0x0FFFFFFF, ""},
                                         TokenCase{"=x", 0, 16, 0, ""}));

TEST(StrGetToken, NullText) {
  char buffer[4];
  EXPECT_EQ(StrGetToken(nullptr, 0, 4, buffer), 1u);
}

// One key lookup; length again counts the terminator, and value is what the buffer must hold even
// when the lookup fails.
struct KeyCase {
  const char* list;
  const char* key;
  uint16_t length;
  uint32_t result;
  const char* value;
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.list << " / " << c.key; }
class KeyValueTable : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyValueTable, FindsTheValue) {
  const KeyCase& c = GetParam();
  char buffer[16];
  std::memset(buffer, 'X', sizeof buffer);
  EXPECT_EQ(StrGetKeyValue(c.list, c.key, c.length, buffer), c.result) << c.list << " / " << c.key;
  EXPECT_STREQ(buffer, c.value);
  // The second lookup starts from the same unterminated fill. It has to return the same status;
  // its buffer is not compared.
  std::memset(buffer, 'X', sizeof buffer);
  EXPECT_EQ(StrGetKeyValue2(c.list, c.key, c.length, buffer), c.result);
}

// A key must match the whole name, so "User" does not stop at "UserName". A malformed pair met
// before the key gives 1, and an absent key gives 4. A value that does not fit gives 3 and an
// empty string, not a cut value as with StrGetToken: "12345" needs six bytes and has five.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyValueTable,
    testing::Values(KeyCase{"User=a,UserName=b", "UserName", 16, 0, "b"},
                    KeyCase{"User=a,UserName=b", "User", 16, 0, "a"}, KeyCase{"a=1=2", "a", 16, 1, ""},
                    KeyCase{",a=1", "a", 16, 1, ""}, KeyCase{"a=1,,b=2", "b", 16, 1, ""},
                    KeyCase{"a,b=2", "b", 16, 1, ""}, KeyCase{"a=1", "b", 16, 4, ""}, KeyCase{"", "a", 16, 4, ""},
                    KeyCase{"a=1234", "a", 5, 0, "1234"}, KeyCase{"a=12345", "a", 5, 3, ""},
                    KeyCase{"a=", "a", 16, 0, ""}, KeyCase{"a=1,", "b", 16, 4, ""}));

TEST(StrToDisplayTime, FormatsTheStamp) {
  // The display form has 19 characters, so 20 bytes is the smallest buffer that works; the call
  // with 19 below is refused.
  char out[20];
  EXPECT_EQ(StrToDisplayTime("20240131235959", out, sizeof out), 1);
  EXPECT_STREQ(out, "01/31/2024 23:59:59");
  // Thirteen digits are one short of a stamp. The refusal also empties the buffer, so the text of
  // the previous call does not linger.
  EXPECT_EQ(StrToDisplayTime("2024013123595", out, sizeof out), 0);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(StrToDisplayTime("20240131235959", out, 19), 0);
  // Fourteen characters that are no time stamp.
  for (const char* text : {"Not Applicable", "2024013123595x", " 2024013123595", "2024-01-3123:5"}) {
    EXPECT_EQ(StrToDisplayTime(text, out, sizeof out), 0) << text;
    EXPECT_STREQ(out, "") << text;
  }
  EXPECT_EQ(StrToDisplayTime(nullptr, out, sizeof out), 0);
  EXPECT_EQ(StrToDisplayTime("20240131235959", nullptr, 20), 0);
}

// Lists split by a plain model: each item of the comma list, in order.
std::vector<std::string> Items(const std::string& text, char separator) {
  // A text with n separators gives n + 1 items, empty ones included: "a," gives "a" and "", and an
  // empty text gives one empty item.
  std::vector<std::string> items;
  size_t at = 0;
  // The condition stores the position of the next separator and ends the loop when there is none;
  // the step then moves just past it.
  for (size_t next; (next = text.find(separator, at)) != std::string::npos; at = next + 1)
    items.push_back(text.substr(at, next - at));
  items.push_back(text.substr(at));
  return items;
}

// What a model predicts: the status and the text left in the buffer.
struct Expected {
  uint32_t result;
  std::string text;
};

Expected TokenModel(const std::string& text, size_t index, size_t length) {
  const std::vector<std::string> items = Items(text, ',');
  if (index >= items.size()) return {kStrNoSuchToken, ""};
  const std::string& item = items[index];
  // Position decides what an empty item means. In "a,,b" index 1 is an ordinary empty token, while
  // in "a," index 1 is the end of the list.
  if (item.empty()) return {index + 1 == items.size() ? kStrEndOfList : kStrOk, ""};
  // Without a '=' find returns npos, and substr then takes the whole item.
  const std::string name = item.substr(0, item.find('='));
  // An item such as "=x" has an empty name, which is a success even for a length below 2, so this
  // comes before the length test.
  if (name.empty()) return {kStrOk, ""};
  // Length 1 has room for the terminator alone, and length 0 would wrap around in the subtraction
  // below.
  if (length < 2) return {kStrTooLong, ""};
  if (name.size() > length - 1) return {kStrTooLong, name.substr(0, length - 1)};
  return {kStrOk, name};
}

Expected KeyValueModel(const std::string& list, const std::string& key, size_t length) {
  // Items would turn an empty list into one empty pair, which the loop would call malformed, so
  // this case is settled first.
  if (list.empty()) return {kStrKeyAbsent, ""};
  const std::vector<std::string> pairs = Items(list, ',');
  // Pairs are judged in order and the search ends at the first match, so what follows it does not
  // matter: "a=1,,b=2" yields 1 for key "a" but is malformed for key "b".
  for (size_t i = 0; i < pairs.size(); ++i) {
    const size_t eq = pairs[i].find('=');
    // A pair needs exactly one '='; none, or a second one as in "a=1=2", makes the list malformed.
    if (eq == std::string::npos || pairs[i].find('=', eq + 1) != std::string::npos) return {kStrMalformed, ""};
    if (pairs[i].substr(0, eq) == key) {
      const std::string value = pairs[i].substr(eq + 1);
      // Adding the terminator on the left avoids a subtraction that would wrap for length 0.
      if (value.size() + 1 > length) return {kStrTooLong, ""};
      return {kStrOk, value};
    }
    // A list that ends in ',' ends there.
    if (i + 2 == pairs.size() && pairs[i + 1].empty()) break;
  }
  return {kStrKeyAbsent, ""};
}

// The bytes are complete only when this returns 1; a later bad part leaves the earlier ones
// already written.
int Ipv4Model(const std::string& text, uint8_t bytes[4]) {
  const std::vector<std::string> parts = Items(text, '.');
  if (parts.size() != 4) return 0;
  for (size_t i = 0; i < 4; ++i) {
    const std::string& part = parts[i];
    // Digits alone, and no more than three of them, also keep std::stoi from throwing.
    if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string::npos) return 0;
    const int value = std::stoi(part);
    if (value > 255) return 0;
    bytes[i] = uint8_t(value);
  }
  return 1;
}

// Garbage lists give what the plain model of the list gives, never read
// past their text nor write past the buffer, and leave the buffer a string.
TEST(StrLists, RandomInputStaysInBounds) {
  // The fixed seed gives the same texts in each run, so a failure can be repeated.
  std::mt19937 rng(12345);
  // '=' and ',' stand in twice, which makes separators and broken pairs frequent. The terminator
  // is left out of the draw by sizeof minus one.
  const char alphabet[] = "ab=,= ,x0";
  for (int round = 0; round < 3000; ++round) {
    std::string text(rng() % 24, 'a');
    for (char& ch : text) ch = alphabet[rng() % (sizeof alphabet - 1)];
    const uint8_t length = uint8_t(rng() % 8);
    const uint16_t index = uint16_t(rng() % 6);
    SCOPED_TRACE(testing::Message() << "\"" << text << "\" #" << index << " length " << int(length));
    // One guard byte past the buffer must stay as it was.
    std::vector<char> buffer(size_t(length == 0 ? 1 : length) + 1, '#');
    // Index of the guard byte. For length 0 the buffer still has one ordinary byte in front of it.
    const size_t room = buffer.size() - 1;
    const uint32_t token = StrGetToken(text.c_str(), index, length, buffer.data());
    const Expected wantToken = TokenModel(text, index, length);
    EXPECT_EQ(token, wantToken.result);
    EXPECT_EQ(buffer[room], '#');
    if (length > 0) {
      // This must stop the test before std::string reads the buffer, since without a terminator
      // that read would run past the end.
      ASSERT_LT(strnlen(buffer.data(), length), size_t(length));
      EXPECT_EQ(std::string(buffer.data()), wantToken.text);
    }
    // A fresh fill keeps the token text from passing for the output of the next call.
    std::fill(buffer.begin(), buffer.end(), '#');
    const uint32_t pair = StrGetKeyValue(text.c_str(), "a", length, buffer.data());
    const Expected wantPair = KeyValueModel(text, "a", length);
    EXPECT_EQ(pair, wantPair.result);
    EXPECT_EQ(buffer[room], '#');
    if (length > 0) {
      ASSERT_LT(strnlen(buffer.data(), length), size_t(length));
      EXPECT_EQ(std::string(buffer.data()), wantPair.text);
    }
  }
}

// Dotted texts near the limits: at most three digits a part, parts up to 255.
TEST(StrLists, RandomDottedTextsMatchTheModel) {
  std::mt19937 rng(4242);
  // Dots, 5 and 2 are repeated so that four part texts and values around 255 come up more often.
  const char alphabet[] = "0123456789..5552x";
  for (int round = 0; round < 4000; ++round) {
    std::string text(7 + rng() % 11, '0');
    for (char& ch : text) ch = alphabet[rng() % (sizeof alphabet - 1)];
    SCOPED_TRACE(text);
    uint8_t want[4] = {};
    const int valid = Ipv4Model(text, want);
    EXPECT_EQ(StrIsIPv4(text.c_str()), valid);
    uint8_t got[4] = {};
    const int read = StrToIPv4Bytes(text.c_str(), got, 4);
    // The bytes are compared for valid texts only, because StrToIPv4Bytes also accepts parts such
    // as 300 that the model refuses.
    if (valid) {
      EXPECT_EQ(read, 1);
      EXPECT_EQ(std::vector<uint8_t>(got, got + 4), std::vector<uint8_t>(want, want + 4));
    }
  }
}

}  // namespace
