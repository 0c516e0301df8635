// Explicit byte order for wire formats and records: every field is read and
// written byte by byte, never through a cast struct.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace qel {

inline uint16_t GetBe16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
inline uint32_t GetBe32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline uint64_t GetBe64(const uint8_t* p) { return (uint64_t(GetBe32(p)) << 32) | GetBe32(p + 4); }
inline uint16_t GetLe16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t GetLe32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint64_t GetLe64(const uint8_t* p) { return uint64_t(GetLe32(p)) | (uint64_t(GetLe32(p + 4)) << 32); }

inline void PutBe16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v >> 8); p[1] = uint8_t(v); }
inline void PutBe32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24); p[1] = uint8_t(v >> 16); p[2] = uint8_t(v >> 8); p[3] = uint8_t(v);
}
inline void PutBe64(uint8_t* p, uint64_t v) { PutBe32(p, uint32_t(v >> 32)); PutBe32(p + 4, uint32_t(v)); }
inline void PutLe16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
inline void PutLe32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); p[2] = uint8_t(v >> 16); p[3] = uint8_t(v >> 24);
}
inline void PutLe64(uint8_t* p, uint64_t v) { PutLe32(p, uint32_t(v)); PutLe32(p + 4, uint32_t(v >> 32)); }

// A bounded reader over received bytes: a read past the end fails and sets
// the reader's error, it never touches memory outside the span.
class ByteReader {
 public:
  explicit ByteReader(std::span<const uint8_t> data) : data_(data) {}
  bool ok() const { return ok_; }
  size_t offset() const { return pos_; }
  size_t remaining() const { return ok_ ? data_.size() - pos_ : 0; }

  bool Skip(size_t n) { return Take(n) != nullptr; }
  uint8_t U8() { const uint8_t* p = Take(1); return p ? p[0] : 0; }
  uint16_t Be16() { const uint8_t* p = Take(2); return p ? GetBe16(p) : 0; }
  uint32_t Be32() { const uint8_t* p = Take(4); return p ? GetBe32(p) : 0; }
  uint64_t Be64() { const uint8_t* p = Take(8); return p ? GetBe64(p) : 0; }
  uint16_t Le16() { const uint8_t* p = Take(2); return p ? GetLe16(p) : 0; }
  uint32_t Le32() { const uint8_t* p = Take(4); return p ? GetLe32(p) : 0; }
  uint64_t Le64() { const uint8_t* p = Take(8); return p ? GetLe64(p) : 0; }
  // Copies n bytes out; on a short span copies nothing and fails.
  bool Bytes(uint8_t* out, size_t n) {
    const uint8_t* p = Take(n);
    if (!p) return false;
    for (size_t i = 0; i < n; ++i) out[i] = p[i];
    return true;
  }

 private:
  const uint8_t* Take(size_t n) {
    if (!ok_ || n > data_.size() - pos_) { ok_ = false; return nullptr; }
    const uint8_t* p = data_.data() + pos_;
    pos_ += n;
    return p;
  }
  std::span<const uint8_t> data_;
  size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace qel
