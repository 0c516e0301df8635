// The read buffer of the request processor: a few chunks, each laid out as
// the bytes a read puts on the wire (ReadResponse prefixes with the blocks
// read straight behind them, and after the last one of a request its
// ClientStatus). The send thread writes a chunk from where the medium was
// read and gives it back, so nothing is copied or allocated per packet.
//
// On a plain connection some of a chunk's blocks may instead be in its pipe,
// moved there from the medium's pages without a copy (pipedSpans(), in
// order); the rest of the chunk is in memory, laid out as if all of it were.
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
#include <vector>

#include <sys/uio.h>

#include "foundation/monitor.h"

namespace sorpen {

class ResponsePool;

class ResponseChunk {
 public:
  // Bytes of the chunk, by their offset from its start, that a pipe holds.
  struct Span {
    size_t offset;
    size_t length;
    int pipeFd;
  };
  static constexpr size_t kPipeCount = 2;

  ResponseChunk() = default;
  ResponseChunk(const ResponseChunk&) = delete;
  ResponseChunk& operator=(const ResponseChunk&) = delete;
  ~ResponseChunk();

  uint8_t* bytes() { return storage_.get(); }
  const uint8_t* bytes() const { return storage_.get(); }
  // Bytes laid out so far, from the start.
  size_t length() const { return length_; }
  void setLength(size_t length) { length_ = length; }
  // The controller is waiting for these bytes (the first of a read on an
  // idle connection): they leave as soon as the connection allows.
  bool awaited() const { return awaited_; }
  void setAwaited(bool awaited) { awaited_ = awaited; }
  ResponsePool* pool() const { return pool_; }

  // The chunk's pipes, made on first use; 0 when the system gives none
  // large enough (the chunk is then sent from memory only).
  size_t openPipes();
  // Pages pipe i holds; each write into it, and each page of a medium
  // moved into it, takes one.
  size_t pipePages(size_t i) const { return pipes_[i].pages; }
  int pipeIn(size_t i) const { return pipes_[i].fds[1]; }
  // The length bytes at offset are in pipe i now.
  void addPiped(size_t i, size_t offset, size_t length);
  // The chunk's bytes the pipes hold, in order.
  const std::vector<Span>& pipedSpans() const { return piped_; }
  // Forgets what the pipes hold: they are made anew on the next use.
  void dropPipes();

 private:
  friend class ResponsePool;
  struct Pipe {
    int fds[2] = {-1, -1};
    size_t pages = 0;
  };
  void closePipes();

  std::unique_ptr<uint8_t[]> storage_;
  size_t length_ = 0;
  bool awaited_ = false;
  bool inUse_ = false;
  ResponsePool* pool_ = nullptr;
  std::array<Pipe, kPipeCount> pipes_;
  size_t pipesOpen_ = 0;
  std::vector<Span> piped_;
};

// The ReadResponse prefixes of a chunk on their way into its pipes: written
// here together, then moved one at a time between the blocks. A prefix so
// takes a slot of the chunk's pipe and a share of one page, not a page of
// its own.
class PrefixPipe {
 public:
  PrefixPipe() = default;
  PrefixPipe(const PrefixPipe&) = delete;
  PrefixPipe& operator=(const PrefixPipe&) = delete;
  ~PrefixPipe();

  // Takes the prefixes in order (each shorter than a page), none across a
  // page, so each one moves into a single slot; what an earlier call left
  // is dropped first. Never waits; false when the pipe cannot be made or
  // takes less.
  bool put(const iovec* prefixes, size_t count);
  // Moves the next prefix, length bytes, into the pipe written through
  // pipeFd, never waiting; false when it moves less.
  bool moveTo(int pipeFd, size_t length);
  // Drops what was not moved.
  void clear();

 private:
  bool makePipe();
  void close();

  int fds_[2] = {-1, -1};
  size_t held_ = 0;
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

  // A free chunk of kChunkBytes, length 0, nothing piped; waits while all
  // are in use. Null once stop() was called (until restart()).
  ResponseChunk* take();
  // Back from the send thread, sent: all it held was written. Otherwise
  // (not written, or not all of it) its pipes are dropped.
  void give(ResponseChunk* chunk, bool sent = false);
  // Waits until no chunk taken holds a medium's pages in its pipe, so a
  // write to the medium cannot change blocks read before it and not yet
  // sent. False once the deadline (MonotonicMs(), 0: none) has passed, or
  // at once after stop().
  bool waitPipesSent(int64_t deadline);
  // Wakes and refuses every taker; restart() accepts them again.
  void stop();
  void restart();
  // Frees the storage and pipes of the chunks not in use.
  void release();

 private:
  Monitor monitor_;
  std::array<ResponseChunk, kChunkCount> chunks_;
  bool stopped_ = false;
};

}  // namespace sorpen
