// ZVMP packets from the controller: the receiver reads the stream packet by
// packet and makes each message from its bytes.
#include <cstdint>
#include <cstdlib>

#include "foundation/error.h"
#include "session/packet_receiver.h"
#include "sorpen_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qelfuzz::Cursor in(data, size);
  qelfuzz::InputStream stream(in);
  sorpen::PacketReceiver receiver;
  try {
    while (in.left()) {
      auto message = receiver.receive(stream);
      if (message && message->getName() == nullptr) std::abort();
    }
  } catch (const sorpen::TextError&) {
  } catch (int32_t) {
  }
  return 0;
}
