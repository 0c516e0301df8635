// Field helpers over a settings record: every field stays inside its record;
// one that would not is refused before the controller is asked.
#include "property/record_props.h"

#include <gtest/gtest.h>

#include <cstring>

#include "access/qelipmi.h"

namespace {

using recprop::Num;

// Takes the place of the two table functions the helpers call. The counters tell whether the
// controller was asked at all, and written keeps a copy because the record pointer is only known
// to be valid during the call.
struct RecordSpy {
  static inline int sets = 0;
  static inline int gets = 0;
  static inline QelSmartCardCfg written{};
  static QelIpmiStatus Set(QelIpmi*, uint16_t, const QelSmartCardCfg* record) {
    ++sets;
    written = *record;
    return QELIPMI_SUCCESS;
  }
  static QelIpmiStatus Get(QelIpmi*, QelSmartCardCfg* record) {
    ++gets;
    // Read as a little-endian 16-bit number these bytes are 7 + 1 * 256 = 263; read as text, the
    // first is a length and the second a character.
    record->bytes[0] = 7;
    record->bytes[1] = 1;
    return QELIPMI_SUCCESS;
  }
};

class RecordPropsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RecordSpy::sets = RecordSpy::gets = 0;
    RecordSpy::written = {};
    table_.setQelSmartCardCfg = &RecordSpy::Set;
    table_.getQelSmartCardCfg = &RecordSpy::Get;
    // The helpers reach the controller through this global. TearDown puts the old pointer back, so
    // that none is left to a destroyed fixture.
    saved_ = g_pQelIpmi;
    g_pQelIpmi = &table_;
  }
  void TearDown() override { g_pQelIpmi = saved_; }
  // Pointers to members: they tell a helper which slot of the current table to call.
  static constexpr auto kSet = &QelIpmi::setQelSmartCardCfg;
  static constexpr auto kGet = &QelIpmi::getQelSmartCardCfg;
  QelIpmi table_{};
  QelIpmi* saved_ = nullptr;
};

TEST_F(RecordPropsTest, NumberInsideTheRecordIsStoredLittleEndian) {
  EXPECT_EQ(recprop::SetNumber(kSet, 0x1, 0, Num::kU16, 0x0201), SYSCORE_SUCCESS);
  EXPECT_EQ(RecordSpy::sets, 1);
  EXPECT_EQ(RecordSpy::written.bytes[0], 0x01);
  EXPECT_EQ(RecordSpy::written.bytes[1], 0x02);
  // Only the low byte of 0x1FF is kept. Byte 0 is zero again, so the record is built afresh and
  // not carried over from the write before.
  EXPECT_EQ(recprop::SetNumber(kSet, 0x2, 1, Num::kU8, 0x1FF), SYSCORE_SUCCESS);
  EXPECT_EQ(RecordSpy::written.bytes[0], 0x00);
  EXPECT_EQ(RecordSpy::written.bytes[1], 0xFF);
}

struct OutsideCase {
  size_t offset;
  Num width;
};
// The record has two bytes, so each row ends beyond it. SIZE_MAX guards against wrap-around:
// offset plus width would come to 0 and pass a plain comparison of the sum.
constexpr OutsideCase kOutside[] = {{0, Num::kU32}, {0, Num::kS32}, {1, Num::kU16}, {2, Num::kU8}, {SIZE_MAX, Num::kU8}};

TEST_F(RecordPropsTest, NumberOutsideTheRecordFailsAndAsksNothing) {
  for (const OutsideCase& c : kOutside) {
    SCOPED_TRACE(c.offset);
    EXPECT_EQ(recprop::SetNumber(kSet, 0x1, c.offset, c.width, 0xAABBCCDD), SYSCORE_FAILED);
    char buffer[16] = "X";
    EXPECT_EQ(recprop::GetNumber(kGet, buffer, sizeof buffer, 2, c.offset, c.width), SYSCORE_FAILED);
    EXPECT_STREQ(buffer, "X");
  }
  char buffer[16] = "X";
  EXPECT_EQ(recprop::GetFlag(kGet, buffer, sizeof buffer, 2, 2), SYSCORE_FAILED);
  EXPECT_EQ(RecordSpy::sets, 0);
  EXPECT_EQ(RecordSpy::gets, 0);
  // The widest number that fits, through the same getter, shows that the refusals above came from
  // the bounds.
  EXPECT_EQ(recprop::GetNumber(kGet, buffer, sizeof buffer, 2, 0, Num::kU16), SYSCORE_SUCCESS);
  EXPECT_STREQ(buffer, "263");
}

TEST_F(RecordPropsTest, TextMustFitItsRecord) {
  // The length goes to offset 0 and the text to offset 1, which leaves room for one character.
  EXPECT_EQ(recprop::SetText(kSet, 0x1, 0, 1, "a"), SYSCORE_SUCCESS);
  EXPECT_EQ(RecordSpy::written.bytes[0], 1);
  EXPECT_EQ(RecordSpy::written.bytes[1], 'a');
  EXPECT_EQ(recprop::SetText(kSet, 0x1, 0, 1, "ab"), SYSCORE_FAILED);
  // Even an empty text is refused when its offset, 2, lies at the end of the record.
  EXPECT_EQ(recprop::SetText(kSet, 0x1, 1, 2, ""), SYSCORE_FAILED);
  EXPECT_EQ(RecordSpy::sets, 1);
  char buffer[16] = "X";
  // Two bytes of text from offset 1 would end at 3, past the record, so the read is refused before
  // the getter runs.
  EXPECT_EQ(recprop::GetText(kGet, buffer, sizeof buffer, 0, 0, 1, 2), SYSCORE_FAILED);
  EXPECT_EQ(RecordSpy::gets, 0);
  EXPECT_EQ(recprop::GetText(kGet, buffer, sizeof buffer, 0, 0, 1, 1), SYSCORE_SUCCESS);
  // The stored length is 7 but the field holds one byte, so just that byte and a terminator come
  // back.
  EXPECT_EQ(std::memcmp(buffer, "\x01", 2), 0);
}

}  // namespace
