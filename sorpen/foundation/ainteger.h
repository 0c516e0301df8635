// AInteger: big-endian readers of a byte array at an offset. A read that
// would pass the end of the array raises an error text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "common/byteorder.h"
#include "foundation/error.h"

namespace sorpen {

class AInteger {
 public:
  static int16_t readShort(std::span<const uint8_t> bytes, size_t offset) {
    check(bytes, offset, 2);
    return int16_t(qel::GetBe16(bytes.data() + offset));
  }
  static uint32_t readInt(std::span<const uint8_t> bytes, size_t offset) {
    check(bytes, offset, 4);
    return qel::GetBe32(bytes.data() + offset);
  }

 private:
  static void check(std::span<const uint8_t> bytes, size_t offset, size_t width) {
    if (offset > bytes.size() || bytes.size() - offset < width) throw TextError("Integer read past the end of the data.");
  }
};

}  // namespace sorpen
