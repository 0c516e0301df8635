// The controller's side of a media connection, played from the input.
#pragma once

#include "fuzz_support.h"
#include "iusb/media_stream.h"

namespace qelfuzz {

class InputMediaStream : public morbay::MediaStream {
 public:
  explicit InputMediaStream(Cursor& in) : in_(in) {}
  bool ReadExact(uint8_t* buffer, size_t length, int) override { return in_.TakeExact(buffer, length); }
  bool WriteAll(const uint8_t*, size_t) override { return true; }
  void Shutdown() override {}

 private:
  Cursor& in_;
};

}  // namespace qelfuzz
