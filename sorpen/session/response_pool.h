// The read buffer of the request processor: a few chunks, each laid out as
// the bytes a read puts on the wire (ReadResponse prefixes with the blocks
// read straight behind them, and after the last one of a request its
// ClientStatus). The send thread writes a chunk from where the medium was
// read and gives it back, so nothing is copied or allocated per packet.
//
// The pool holds at most kChunkCount chunks: a reader that has all of them
// queued waits for one to be written, so a controller that never reads
// cannot make the client hold more than kChunkCount * kChunkBytes of the
// medium in memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "foundation/monitor.h"

namespace sorpen {

class ResponsePool;

class ResponseChunk {
 public:
  uint8_t* bytes() { return storage_.get(); }
  const uint8_t* bytes() const { return storage_.get(); }
  // Bytes laid out so far, from the start.
  size_t length() const { return length_; }
  void setLength(size_t length) { length_ = length; }
  ResponsePool* pool() const { return pool_; }

 private:
  friend class ResponsePool;
  std::unique_ptr<uint8_t[]> storage_;
  size_t length_ = 0;
  bool inUse_ = false;
  ResponsePool* pool_ = nullptr;
};

class ResponsePool {
 public:
  static constexpr size_t kChunkCount = 4;
  // One largest ReadResponse (kMostDataBytes of blocks) with its prefix and
  // the status behind it fits.
  static constexpr size_t kMostDataBytes = size_t(1) << 20;
  static constexpr size_t kChunkBytes = kMostDataBytes + 4096;

  ResponsePool();
  ResponsePool(const ResponsePool&) = delete;
  ResponsePool& operator=(const ResponsePool&) = delete;

  // A free chunk of kChunkBytes, length 0; waits while all are in use. Null
  // once stop() was called (until restart()).
  ResponseChunk* take();
  // Back from the send thread (or from a read that sends nothing).
  void give(ResponseChunk* chunk);
  // Wakes and refuses every taker; restart() accepts them again.
  void stop();
  void restart();
  // Frees the storage of the chunks not in use.
  void release();

 private:
  Monitor monitor_;
  std::array<ResponseChunk, kChunkCount> chunks_;
  bool stopped_ = false;
};

}  // namespace sorpen
