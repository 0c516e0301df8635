// Checks and conversions of the string services.
#include "base/strutil.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <string>

#include "base/trace.h"

namespace {

// text may be null here, which is why the printing code below replaces it with "(null)" before it
// reaches the stream.
struct TypeCase {
  const char* text;
  PropertyTypeCode code;
  int valid;
};

void PrintTo(const TypeCase& c, std::ostream* os) { *os << (c.text ? c.text : "(null)") << " code " << c.code; }

class StrIsTypeTable : public testing::TestWithParam<TypeCase> {};

// The comparison is exact, so StrIsType has to return 1 for a valid text and not just something
// nonzero.
TEST_P(StrIsTypeTable, AcceptsExactlyTheValidTexts) {
  const TypeCase& c = GetParam();
  EXPECT_EQ(StrIsType(c.text, c.code), c.valid) << (c.text ? c.text : "(null)") << " code " << c.code;
}

// Narrow types are checked by value, so 255 passes as kTypeUint8 and 256 does not. The 32-bit rows
// turn on the number of characters: "9999999999" with ten passes as kTypeUint32, eleven characters
// are refused, and so is "-2147483648", which has eleven with its sign. A null text is accepted
// for kTypeString alone, and the 64-bit codes are refused even for "1".
INSTANTIATE_TEST_SUITE_P(
    Cases, StrIsTypeTable,
    testing::Values(
        TypeCase{nullptr, kTypeString, 1}, TypeCase{"anything", kTypeString, 1},
        TypeCase{"0x", kTypeUint8, 1}, TypeCase{"0x1F", kTypeUint8, 1}, TypeCase{"0xFFF", kTypeUint8, 0},
        TypeCase{"010", kTypeUint8, 1}, TypeCase{"255", kTypeUint8, 1}, TypeCase{"256", kTypeUint8, 0},
        TypeCase{"-1", kTypeUint8, 0}, TypeCase{"-1", kTypeSint8, 1}, TypeCase{"-1", kTypeUint32, 1},
        TypeCase{"-128", kTypeSint8, 1}, TypeCase{"-129", kTypeSint8, 0}, TypeCase{"127", kTypeSint8, 1},
        TypeCase{"128", kTypeSint8, 0}, TypeCase{"65535", kTypeUint16, 1}, TypeCase{"65536", kTypeUint16, 0},
        TypeCase{"0x10", kTypeUint16, 1}, TypeCase{"-32768", kTypeSint16, 1},
        TypeCase{"32768", kTypeSint16, 0}, TypeCase{"9999999999", kTypeUint32, 1},
        TypeCase{"99999999999", kTypeUint32, 0}, TypeCase{"4294967296", kTypeUint32, 1},
        TypeCase{"-2147483648", kTypeSint32, 0}, TypeCase{"-999999999", kTypeSint32, 1},
        TypeCase{"", kTypeUint8, 0}, TypeCase{nullptr, kTypeUint8, 0}, TypeCase{"12a", kTypeUint8, 0},
        TypeCase{"0xG", kTypeUint8, 0}, TypeCase{" 1", kTypeUint8, 0}, TypeCase{"1", 1, 0},
        TypeCase{"1", kTypeUint64, 0}, TypeCase{"1", kTypeSint64, 0}, TypeCase{"1", 11, 0},
        TypeCase{"1", 15, 0}, TypeCase{"1", kTypeBoolean, 1}, TypeCase{"0", kTypeBoolean, 1},
        TypeCase{"true", kTypeBoolean, 0}, TypeCase{"2", kTypeBoolean, 0},
        TypeCase{nullptr, kTypeBoolean, 0}, TypeCase{"1.2.3.4", kTypeIPv4, 1},
        TypeCase{"1.2.3", kTypeIPv4, 0}));

// Both conversions get the same text, so a row shows where the signed and unsigned results part.
struct ConvCase {
  const char* text;
  uint32_t u32;
  int32_t s32;
  bool range;  // ERANGE expected from StrToUint32
};

void PrintTo(const ConvCase& c, std::ostream* os) { *os << c.text; }

class ConversionTable : public testing::TestWithParam<ConvCase> {};

TEST_P(ConversionTable, BehavesLikeThe32BitCLibrary) {
  const ConvCase& c = GetParam();
  // Library conversions set errno on failure but do not clear it on success, so it is zeroed
  // before the call to make the check below mean something.
  errno = 0;
  EXPECT_EQ(StrToUint32(c.text), c.u32) << c.text;
  EXPECT_EQ(errno, c.range ? ERANGE : 0) << c.text;
  // Cleared again so that an ERANGE from the unsigned call does not carry over. The errno of the
  // signed call is checked in a separate test.
  errno = 0;
  EXPECT_EQ(StrToSint32(c.text), c.s32) << c.text;
}

// "010" is ten, not octal eight. In the signed conversion hex keeps its bit pattern, so
// "0xFFFFFFFF" is -1, while decimal "4294967295" saturates at INT32_MAX. In the unsigned one a
// minus sign wraps modulo 2^32 without ERANGE: "-2147483649" becomes 4294967296 - 2147483649 =
// 2147483647.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConversionTable,
    testing::Values(ConvCase{"0", 0, 0, false}, ConvCase{"010", 10, 10, false},
                    ConvCase{"0x10", 16, 16, false}, ConvCase{"0x1F", 31, 31, false},
                    ConvCase{"0xFFFFFFFF", 0xFFFFFFFFu, -1, false}, ConvCase{"-1", 0xFFFFFFFFu, -1, false},
                    ConvCase{"4294967295", 0xFFFFFFFFu, INT32_MAX, false},
                    ConvCase{"4294967296", 0xFFFFFFFFu, INT32_MAX, true},
                    ConvCase{"2147483648", 2147483648u, INT32_MAX, false},
                    ConvCase{"-2147483648", 2147483648u, INT32_MIN, false},
                    ConvCase{"-2147483649", 2147483647u, INT32_MIN, false},
                    ConvCase{"12abc", 12, 12, false}, ConvCase{"abc", 0, 0, false}, ConvCase{"0x", 0, 0, false}));

// Both ends are covered: one above the maximum gives INT32_MAX, and a value far below the minimum
// gives INT32_MIN.
TEST(StrConversions, SignedOverflowSetsErangeAndSaturates) {
  errno = 0;
  EXPECT_EQ(StrToSint32("2147483648"), INT32_MAX);
  EXPECT_EQ(errno, ERANGE);
  errno = 0;
  EXPECT_EQ(StrToSint32("-99999999999"), INT32_MIN);
  EXPECT_EQ(errno, ERANGE);
}

TEST(StrConversions, NarrowConversionsKeepTheLowBits) {
  // 0x12345 needs 17 bits; the low 16 are 0x2345. In the same way 256 keeps a low byte of 0.
  EXPECT_EQ(StrToUint16("0x12345"), 0x2345);
  EXPECT_EQ(StrToUint16("65535"), 65535);
  EXPECT_EQ(StrToUint8("256"), 0);
  EXPECT_EQ(StrToUint8("010"), 10);
  EXPECT_EQ(StrToUint32(nullptr), 0u);
  EXPECT_EQ(StrToBoolean("1"), 1u);
  // The number is passed through and not reduced to 0 or 1, so callers may see values above 1.
  EXPECT_EQ(StrToBoolean("7"), 7u);
  EXPECT_EQ(StrToBoolean("yes"), 0u);
}

TEST(StrConversions, TraceInsideAConversionKeepsErrno) {
  // Tracing must be on for this test, because writing a trace line is I/O that can change errno
  // between the conversion and its return.
  TraceSetMask(kTraceAll);
  testing::internal::CaptureStdout();
  errno = 0;
  EXPECT_EQ(StrToUint32("4294967296"), 0xFFFFFFFFu);
  EXPECT_EQ(errno, ERANGE);
  // The first call showed that ERANGE survives; this one shows that the trace line written for the
  // trailing "abc" does not leave an error behind on a success.
  errno = 0;
  EXPECT_EQ(StrToUint32("12abc"), 12u);  // asserts, converts anyway
  EXPECT_EQ(errno, 0);
  const std::string out = testing::internal::GetCapturedStdout();
  // The mask outlives the test, so it is cleared before the last check to keep later tests quiet.
  TraceSetMask(0);
  EXPECT_NE(out.find("** ASSERT FAILED"), std::string::npos);
}

// The check is a function pointer, so one table serves several functions that share this
// signature.
struct CheckCase {
  int (*check)(const char*);
  const char* text;
  int expected;
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << (c.text ? c.text : "(null)"); }

class CharacterSetTable : public testing::TestWithParam<CheckCase> {};

TEST_P(CharacterSetTable, Answers) {
  const CheckCase& c = GetParam();
  EXPECT_EQ(c.check(c.text), c.expected) << (c.text ? c.text : "(null)");
}

// "0x" alone passes StrIsDecimal but not StrIsHex, which wants the lower case prefix and at least
// one digit after it. A minus sign is accepted in front and refused in the middle. A host name may
// contain '-' and '.' but may not start with either.
INSTANTIATE_TEST_SUITE_P(
    Cases, CharacterSetTable,
    testing::Values(CheckCase{StrIsDecimal, "123", 1}, CheckCase{StrIsDecimal, "-123", 1},
                    CheckCase{StrIsDecimal, "0x", 1}, CheckCase{StrIsDecimal, "0x12", 1},
                    CheckCase{StrIsDecimal, "", 0}, CheckCase{StrIsDecimal, nullptr, 0},
                    CheckCase{StrIsDecimal, "1-2", 0}, CheckCase{StrIsHex, "0x1aF", 1},
                    CheckCase{StrIsHex, "0x", 0}, CheckCase{StrIsHex, "1F", 0}, CheckCase{StrIsHex, "0X1F", 0},
                    CheckCase{StrIsAlpha, "abcXYZ", 1}, CheckCase{StrIsAlpha, "ab1", 0},
                    CheckCase{StrIsAlphaNumeric, "ab1", 1}, CheckCase{StrIsAlphaNumeric, "a_b", 0},
                    CheckCase{StrIsIdentifier, "a_b1", 1}, CheckCase{StrIsIdentifier, "a-b", 0},
                    CheckCase{StrIsHostName, "host-1.example", 1}, CheckCase{StrIsHostName, "-host", 0},
                    CheckCase{StrIsHostName, ".host", 0}, CheckCase{StrIsHostName, "ho_st", 0},
                    CheckCase{StrIsHostName, "", 0}, CheckCase{StrIsBoolean, "1", 1},
                    CheckCase{StrIsBoolean, "0", 1}, CheckCase{StrIsBoolean, "10", 0},
                    CheckCase{StrIsBoolean, nullptr, 0}));

// An empty text gives 0 from both functions, so one is not the negation of the other. "0x" passes
// even with an empty set, as the prefix is not held against the set.
TEST(StrContainsOnly, FollowsTheZeroXRule) {
  EXPECT_EQ(StrContainsOnly("", "abc"), 0);
  EXPECT_EQ(StrContainsOnly("0x", ""), 1);
  EXPECT_EQ(StrContainsOnly("a", ""), 0);
  EXPECT_EQ(StrContainsOnly("abc", nullptr), 0);
  EXPECT_EQ(StrContainsNone("abc", ""), 1);
  EXPECT_EQ(StrContainsNone("abc", "xyz"), 1);
  EXPECT_EQ(StrContainsNone("abc", "c"), 0);
  EXPECT_EQ(StrContainsNone("", ""), 0);
}

TEST(StrCompare, ExactAndCaseBlind) {
  EXPECT_EQ(StrEqual("abc", "abc"), 1);
  EXPECT_EQ(StrEqual("abc", "ABC"), 0);
  EXPECT_EQ(StrEqual("abc", "abcd"), 0);
  // Null counts as unequal, not as an error the caller could tell apart.
  EXPECT_EQ(StrEqual(nullptr, "a"), 0);
  EXPECT_EQ(StrEqualNoCase("cfgLanNetworking", "CFGLANNETWORKING"), 1);
  EXPECT_EQ(StrEqualNoCase("ab", "abc"), 0);
  // '[' is 0x5B and '{' is 0x7B, 0x20 apart just like a letter and its other case, so folding by
  // that bit alone would match them.
  EXPECT_EQ(StrEqualNoCase("a[", "A{"), 0);  // only letters fold
  EXPECT_EQ(StrContains("UserName", "Name"), 1);
  EXPECT_EQ(StrContains("UserName", "name"), 0);
  EXPECT_EQ(StrIsEmpty(""), 1);
  // Null is not an empty string here, although StrLength gives 0 for both.
  EXPECT_EQ(StrIsEmpty(nullptr), 0);
  EXPECT_EQ(StrLength(nullptr), 0u);
  EXPECT_EQ(StrLength("abc"), 3u);
  // The conversion works in place, so the text has to be a writable array. The byte 0xE9 lies
  // outside ASCII and must come through unchanged.
  char text[] = "abc-\xe9z";
  EXPECT_EQ(StrToUpper(text), 1);
  EXPECT_STREQ(text, "ABC-\xe9Z");
  EXPECT_EQ(StrToUpper(nullptr), 0);
}

TEST(StrIsType, TraceLinesAreGated) {
  TraceSetMask(kTraceDebug);
  testing::internal::CaptureStdout();
  // Eleven characters are one too many for kTypeUint32, which brings out the first of the three
  // lines looked for below.
  StrIsType("12345678901", kTypeUint32);
  StrIsType("1", kTypeBoolean);
  StrIsType("true", kTypeBoolean);
  // The output is collected and the mask cleared before the checks, so a failing check cannot
  // leave tracing on.
  const std::string out = testing::internal::GetCapturedStdout();
  TraceSetMask(0);
  EXPECT_NE(out.find("Value is too long for datatype\n"), std::string::npos);
  EXPECT_NE(out.find(":  A VALID BOOLEAN VALUE\n"), std::string::npos);
  EXPECT_NE(out.find(":  AN  INVALID BOOLEAN VALUE\n"), std::string::npos);
}

}  // namespace
