// Explicit byte order and the bounded reader: every width in both orders,
// and each read at the reader's exact end and one byte past it.
#include "common/byteorder.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace {

enum class Read { kU8, kBe16, kLe16, kBe32, kLe32, kBe64, kLe64 };

uint64_t Take(qel::ByteReader& r, Read what) {
  switch (what) {
    case Read::kU8: return r.U8();
    case Read::kBe16: return r.Be16();
    case Read::kLe16: return r.Le16();
    case Read::kBe32: return r.Be32();
    case Read::kLe32: return r.Le32();
    case Read::kBe64: return r.Be64();
    case Read::kLe64: return r.Le64();
  }
  return 0;
}

TEST(ByteReader, ReadsEndAtTheLastByte) {
  const uint8_t bytes[9] = {0xAA, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
  const struct {
    Read what;
    size_t width;
    uint64_t value;  // of bytes[1...]
  } cases[] = {
      {Read::kU8, 1, 0x01},
      {Read::kBe16, 2, 0x0102},
      {Read::kLe16, 2, 0x0201},
      {Read::kBe32, 4, 0x01020304},
      {Read::kLe32, 4, 0x04030201},
      {Read::kBe64, 8, 0x0102030405060708},
      {Read::kLe64, 8, 0x0807060504030201},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    // After one byte, exactly the field is left: read whole, nothing left.
    qel::ByteReader whole({bytes, 1 + c.width});
    EXPECT_EQ(whole.U8(), 0xAA);
    EXPECT_EQ(Take(whole, c.what), c.value);
    EXPECT_TRUE(whole.ok());
    EXPECT_EQ(whole.remaining(), 0u);
    // One byte short: nothing is read, and the reader stays failed.
    qel::ByteReader cut({bytes, c.width});
    EXPECT_EQ(cut.U8(), 0xAA);
    EXPECT_EQ(Take(cut, c.what), 0u);
    EXPECT_FALSE(cut.ok());
    EXPECT_EQ(cut.remaining(), 0u);
    EXPECT_EQ(cut.U8(), 0u);
  }
}

TEST(ByteReader, SkipsAndCopiesUpToTheLastByte) {
  const uint8_t bytes[4] = {1, 2, 3, 4};
  qel::ByteReader r({bytes, 4});
  EXPECT_TRUE(r.Skip(1));
  uint8_t out[4] = {9, 9, 9, 9};
  EXPECT_FALSE(r.Bytes(out, 4));  // one more than is left: nothing copied
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{9, 9, 9, 9}));
  qel::ByteReader again({bytes, 4});
  EXPECT_TRUE(again.Skip(1));
  EXPECT_TRUE(again.Bytes(out, 3));
  EXPECT_EQ(std::vector<uint8_t>(out, out + 3), (std::vector<uint8_t>{2, 3, 4}));
  EXPECT_EQ(again.offset(), 4u);
  EXPECT_TRUE(again.Skip(0));
  EXPECT_FALSE(again.Skip(1));
}

// The put functions write what the get functions read, byte by byte.
TEST(ByteOrder, PutAndGetAgree) {
  uint8_t b[8] = {};
  qel::PutBe16(b, 0x0102);
  EXPECT_EQ((std::vector<uint8_t>(b, b + 2)), (std::vector<uint8_t>{1, 2}));
  qel::PutLe16(b, 0x0102);
  EXPECT_EQ((std::vector<uint8_t>(b, b + 2)), (std::vector<uint8_t>{2, 1}));
  qel::PutBe32(b, 0x01020304);
  EXPECT_EQ((std::vector<uint8_t>(b, b + 4)), (std::vector<uint8_t>{1, 2, 3, 4}));
  qel::PutLe32(b, 0x01020304);
  EXPECT_EQ((std::vector<uint8_t>(b, b + 4)), (std::vector<uint8_t>{4, 3, 2, 1}));
  qel::PutBe64(b, 0x0102030405060708);
  EXPECT_EQ((std::vector<uint8_t>(b, b + 8)), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(qel::GetBe64(b), 0x0102030405060708u);
  qel::PutLe64(b, 0x0102030405060708);
  EXPECT_EQ((std::vector<uint8_t>(b, b + 8)), (std::vector<uint8_t>{8, 7, 6, 5, 4, 3, 2, 1}));
  EXPECT_EQ(qel::GetLe64(b), 0x0102030405060708u);
  // The high bytes of each width, where a shift one bit short shows.
  const uint8_t high[8] = {0xFF, 0xFE, 0xFD, 0xFC, 0xFB, 0xFA, 0xF9, 0xF8};
  EXPECT_EQ(qel::GetBe16(high), 0xFFFEu);
  EXPECT_EQ(qel::GetLe16(high), 0xFEFFu);
  EXPECT_EQ(qel::GetBe32(high), 0xFFFEFDFCu);
  EXPECT_EQ(qel::GetLe32(high), 0xFCFDFEFFu);
}

}  // namespace
