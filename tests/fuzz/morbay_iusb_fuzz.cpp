// IUSB packets from the controller: the authentication answer as the
// redirection receives and reads it.
#include <cstdlib>
#include <vector>

#include "iusb/iusb_packet.h"
#include "morbay_stream.h"

// Takes packets off the input until the receiver returns something other than kOk, parsing each as
// an authentication answer and then finishing a response header from it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::vector<uint8_t> packet(morbay::kPacketBufferSize);
  static std::vector<uint8_t> response(morbay::kPacketBufferSize);
  qelfuzz::Cursor in(data, size);
  qelfuzz::InputMediaStream stream(in);
  for (;;) {
    size_t length = 0;
    const morbay::ReceiveStatus status = morbay::ReceivePacket(stream, packet, &length, 1000);
    if (status != morbay::ReceiveStatus::kOk) break;
    // Checked first because the span below trusts this length.
    if (length < morbay::kIusbHeaderSize || length > packet.size()) std::abort();
    morbay::Ack ack = morbay::ParseAck(std::span<const uint8_t>(packet.data(), length));
    if (ack.holder.size() > length) std::abort();
    // The remainder keeps the size within 0 to 4095: 5000 would give 904.
    morbay::FinishResponseHeader(packet.data(), response.data(), uint32_t(length % 4096));
  }
  return 0;
}
