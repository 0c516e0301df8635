// Bytes appended at the end and taken as a whole: storage that grows and is
// kept, filled by plain copies (no zeroing of the room first).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

namespace sorpen {

class ByteQueue {
 public:
  void append(const void* bytes, size_t length) {
    if (length == 0) return;
    if (capacity_ - size_ < length) grow(size_ + length);
    std::memcpy(storage_.get() + size_, bytes, length);
    size_ += length;
  }
  void clear() { size_ = 0; }
  bool empty() const { return size_ == 0; }
  size_t size() const { return size_; }
  uint8_t* data() { return storage_.get(); }
  void swap(ByteQueue& other) noexcept {
    std::swap(storage_, other.storage_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

 private:
  void grow(size_t needed) {
    size_t capacity = capacity_ < 4096 ? 4096 : capacity_;
    while (capacity < needed) capacity *= 2;
    auto storage = std::make_unique_for_overwrite<uint8_t[]>(capacity);
    if (size_ > 0) std::memcpy(storage.get(), storage_.get(), size_);
    storage_ = std::move(storage);
    capacity_ = capacity;
  }

  std::unique_ptr<uint8_t[]> storage_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace sorpen
