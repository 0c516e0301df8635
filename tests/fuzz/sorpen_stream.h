// The controller's side of a ZVMP/ZPCP connection, played from the input.
#pragma once

#include "common/byteorder.h"
#include "foundation/streams.h"
#include "fuzz_support.h"

namespace qelfuzz {

// Feeds the fuzz input to protocol code as a controller's replies. All reads draw on one Cursor
// held by reference, so each call continues where the last one stopped and the Cursor must outlive
// the stream. When the input runs short, a read returns -1.
class InputStream : public sorpen::AInputStream {
 public:
  explicit InputStream(Cursor& in) : in_(in) {}
  virtual ~InputStream() = default;
  int32_t read(uint8_t* buffer, size_t offset, size_t size) override {
    // A short read is fine here, unlike in readFully.
    return in_.left() ? int32_t(in_.Take(buffer + offset, size)) : -1;
  }
  int32_t readInt(uint32_t& value) override {
    uint8_t b[4];
    if (!in_.TakeExact(b, 4)) return -1;
    value = qel::GetBe32(b);
    return 0;
  }
  int32_t readShort(int16_t& value) override {
    uint8_t b[2];
    if (!in_.TakeExact(b, 2)) return -1;
    value = int16_t(qel::GetBe16(b));
    return 0;
  }
  int32_t readByte(uint8_t& value) override { return in_.TakeExact(&value, 1) ? 0 : -1; }
  int32_t readFully(uint8_t* buffer, size_t offset, size_t count) override {
    return in_.TakeExact(buffer + offset, count) ? int32_t(count) : -1;
  }

 private:
  Cursor& in_;
};

}  // namespace qelfuzz
