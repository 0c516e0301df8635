// The older stack's readers of controller bytes: an SPCMP reply frame
// checked against a request and its text taken into a small buffer, and
// message-handler envelopes read from the service's socket. The first input
// byte picks the request's sequence, the second the output buffer's size.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "legacy/msghandler/qelaccess.h"
#include "legacy/transport/spcmp_frame.h"

namespace {

void Frames(const uint8_t* data, size_t size) {
  if (size < 2) return;
  const uint8_t sequence = data[0];
  const uint32_t room = data[1];
  const uint8_t* frame = data + 2;
  const size_t length = size - 2;
  for (uint8_t type : {kSpcmpTypeObject, kSpcmpTypeCommand, kSpcmpTypeFile}) {
    std::vector<char> output(room + 1, '\x7f');
    uint32_t status = 0;
    if (SpcmpTakeReply(frame, length, type, sequence, kSpcmpReplyOverhead, output.data(), room, &status) == 0 &&
        room > 0 && std::memchr(output.data(), '\0', room) == nullptr)
      std::abort();  // a text taken must end within the buffer
    if (output[room] != '\x7f') std::abort();  // nothing past the buffer
  }
}

void Envelopes(const uint8_t* data, size_t size) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) std::abort();
  size_t done = 0;
  while (done < size) {
    const ssize_t n = write(fds[1], data + done, size - done);
    if (n <= 0) break;
    done += size_t(n);
  }
  shutdown(fds[1], SHUT_WR);
  OSCommonPipe pipe(fds[0]);
  QelAccess access{&pipe};
  uint8_t buffer[256];
  for (int i = 0; i < 8; ++i) {
    QelAccessReadInfo info;
    const int n = QelAccessRead(&access, buffer, sizeof buffer, 20, &info);
    if (!info.isStatus && n > int(sizeof buffer)) std::abort();  // never more than the buffer
    if (n < 0) break;
  }
  access.pipe = nullptr;
  close(fds[1]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Frames(data, size);
  Envelopes(data, size);
  return 0;
}
