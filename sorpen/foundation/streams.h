// The byte-stream interfaces the connection offers: big-endian integers,
// texts and blocks.
#pragma once

#include <sys/uio.h>

#include <cstddef>
#include <cstdint>

namespace sorpen {

// One piece of a gathered write: length bytes in memory, or, with a pipe
// (pipeFd >= 0), the next length bytes that pipe holds.
struct OutPiece {
  const uint8_t* bytes;
  size_t length;
  int pipeFd;
};

class AOutputStream {
 public:
  virtual void write(const uint8_t* bytes, size_t length) = 0;
  virtual void writeInt(uint32_t value) = 0;
  // The text's bytes without the terminating zero; null does nothing.
  virtual void writeString(const char* text) = 0;
  virtual void flush() = 0;
  virtual void close() = 0;
  virtual ~AOutputStream() = default;
  virtual void writeByte(uint32_t value) = 0;
  virtual void writeShort(uint32_t value) = 0;
  // The buffers' bytes in order, as one write where the stream allows.
  virtual void writeVec(const iovec* buffers, size_t count) {
    for (size_t i = 0; i < count; ++i) write(static_cast<const uint8_t*>(buffers[i].iov_base), buffers[i].iov_len);
  }
  // The pieces' bytes in order.
  virtual void writePieces(const OutPiece* pieces, size_t count) = 0;
  // As writePieces, for bytes the peer is waiting for: a stream that works
  // on the bytes before they leave (TLS) lets the first of them go as soon
  // as they are ready, so the peer starts on them while the rest is done.
  virtual void writePiecesAwaited(const OutPiece* pieces, size_t count) { writePieces(pieces, count); }
};

class AInputStream {
 public:
  // Bytes read (at most size) into buffer + offset; 0 when not connected,
  // -1 on error.
  virtual int32_t read(uint8_t* buffer, size_t offset, size_t size) = 0;
  // 0 or more when all of them arrived, -1 otherwise; the output is left
  // unchanged on failure.
  virtual int32_t readInt(uint32_t& value) = 0;
  virtual int32_t readShort(int16_t& value) = 0;
  virtual int32_t readByte(uint8_t& value) = 0;
  virtual int32_t readFully(uint8_t* buffer, size_t offset, size_t count) = 0;

 protected:
  ~AInputStream() = default;
};

}  // namespace sorpen
