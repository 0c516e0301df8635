// SPCMP over TCP: one connection per request, CHAP login, one frame each way.
#include <cstring>
#include <memory>
#include <new>

#include "common/byteorder.h"
#include "legacy/os/oscommon_trace.h"
#include "legacy/sockets/csocket.h"
#include "legacy/transport/chap.h"
#include "legacy/transport/libqel_types.h"
#include "legacy/transport/spcmp_frame.h"

// Read anew for each request, so a change to it takes effect at the next connection. While it is
// still all zeros, the authentication kind selects the plain port.
LibqelSessionInfo g_spcmpTcpSession{};

namespace {

uint8_t g_tcpSequence = 0;
constexpr uint32_t kTcpReplyTimeoutMs = 5000;
// Reply text a request without an output buffer accepts.
constexpr size_t kTcpUnwantedTextLimit = 1024;
// Header, status and checksum: the least a reply can be.
constexpr size_t kTcpReplyMinimum = kSpcmpReplyHeaderSize + 2;

LibqelStatus ReadFailure(int rc) { return rc == kCSocketTimeout ? kLibqelTimeout : kLibqelReadFailed; }

// Runs one request on a fresh socket: connect, log in, send the frame, read the reply header, then
// read the rest. Every early return leaves the socket to Request, which closes it.
LibqelStatus Exchange(CSocket& socket, uint8_t type, uint8_t sequence, const uint8_t* frame, size_t frameLength,
                      char* output, uint32_t outputLength, uint32_t* status) {
  const int port = (g_spcmpTcpSession.authenticationKind == 3 || g_spcmpTcpSession.authenticationKind == 4)
                       ? kSpcmpPort
                       : kSpcmpPlainPort;
  // The host is terminated in a local copy, leaving the session record as it was; the user and
  // password below are terminated in place.
  char host[sizeof g_spcmpTcpSession.host];
  std::memcpy(host, g_spcmpTcpSession.host, sizeof host);
  host[sizeof host - 1] = '\0';
  if (socket.Connect(host, port, kSpcmpConnectTimeoutMs) != 0) {
    LEGACY_TRACE_ERROR(kTraceUnknown, "Unable to connect to Pumo\n");
    return kLibqelConnectFailed;
  }
  g_spcmpTcpSession.user[sizeof g_spcmpTcpSession.user - 1] = '\0';
  g_spcmpTcpSession.password[sizeof g_spcmpTcpSession.password - 1] = '\0';
  LibqelStatus rc = ChapLogin(socket, g_spcmpTcpSession.user, g_spcmpTcpSession.password);
  if (rc != kLibqelSuccess) {
    LEGACY_TRACE_ERROR(kTraceUnknown, "User authentication failed\n");
    // A lost or silent connection keeps its own code.
    if (rc == kLibqelReadFailed || rc == kLibqelWriteFailed || rc == kLibqelTimeout) return rc;
    return kLibqelAuthenticationFailed;
  }
  // Sent only once the login has succeeded. A short write counts as a failure, since the peer
  // would be left waiting for the rest of the frame.
  if (socket.Write(frame, frameLength) != int(frameLength)) return kLibqelWriteFailed;

  uint8_t head[kSpcmpReplyHeaderSize];
  // TCP keeps no message boundaries, so the fixed 4-byte header is read first and its length field
  // tells how much is still to come.
  int got = socket.ReadExact(head, sizeof head, kTcpReplyTimeoutMs);
  if (got != int(sizeof head)) return ReadFailure(got);
  if (head[3] != sequence) {
    LEGACY_TRACE_ERROR(kTraceUnknown, "Invalid message ID\n");
    return kLibqelInvalidMessageId;
  }
  // The mask keeps the expected value within the four bits that the type occupies; 3 gives 4 and 5
  // gives 6.
  if ((head[0] >> 4) != ((type + 1) & 0x0F)) {
    LEGACY_TRACE_ERROR(kTraceUnknown, "Invalid message type\n");
    return kLibqelInvalidMessageType;
  }
  const size_t total = qel::GetLe16(head + 1);
  // The length includes the header already read, so this minimum also keeps the later subtraction
  // of the header size from wrapping.
  if (total < kTcpReplyMinimum) return kLibqelInvalidResponse;
  const size_t textLimit = output ? outputLength : kTcpUnwantedTextLimit;
  // Tested before the allocation, so the length a peer announces cannot make this function reserve
  // more than the caller could take. A total of 20 means 11 bytes of text; totals of 9 or less
  // have none and skip the subtraction.
  if (total > kSpcmpReplyOverhead && total - kSpcmpReplyOverhead > textLimit) {
    LEGACY_TRACE_ERROR(kTraceUnknown, "User buffer too small [%d]\n", int(outputLength));
    return kLibqelBufferTooSmall;
  }
  std::unique_ptr<uint8_t[]> reply(new (std::nothrow) uint8_t[total]);
  if (!reply) return kLibqelNoMemory;
  // The header goes back in front because the checksum covers the whole frame.
  std::memcpy(reply.get(), head, sizeof head);
  // Reads what follows the header, 16 bytes for a total of 20. The timeout is passed afresh, so
  // this read does not share the header's allowance.
  got = socket.ReadExact(reply.get() + sizeof head, total - sizeof head, kTcpReplyTimeoutMs);
  if (got != int(total - sizeof head)) return ReadFailure(got);
  // Sequence and type were already checked on the header; this pass adds the checksum, then copies
  // the text and stores the status.
  return SpcmpTakeReply(reply.get(), total, type, sequence, kTcpReplyMinimum, output, outputLength, status);
}

// One request: builds the frame, exchanges it and closes; the sequence
// counter moves on whatever the result.
LibqelStatus Request(uint8_t type, const uint8_t* payload, size_t payloadLength, char* output,
                     uint32_t outputLength, uint32_t* status) {
  const uint8_t sequence = g_tcpSequence++;
  const size_t frameSize = payloadLength + kSpcmpRequestOverhead;
  std::unique_ptr<uint8_t[]> frame(new (std::nothrow) uint8_t[frameSize]);
  if (!frame) {
    LEGACY_TRACE_ERROR(kTraceUnknown, "Unable to allocate memory\n");
    return kLibqelNoMemory;
  }
  // The long-command flag is never set over TCP, whatever the command.
  const size_t frameLength = SpcmpBuildFrame(type, false, sequence, payload, payloadLength, frame.get(), frameSize);
  if (frameLength == 0) return kLibqelInvalidParameter;
  CSocket socket;
  LibqelStatus rc = Exchange(socket, type, sequence, frame.get(), frameLength, output, outputLength, status);
  // Reached on success and failure alike, so no connection is carried over to the next request.
  socket.Close();
  return rc;
}

// True when the three numbers fit their payload bytes, with group held to seven bits because the
// eighth tells reads from writes. Callers must test this before narrowing.
bool ObjectAddress(uint32_t group, uint32_t object, uint32_t index) {
  return group <= 0x7F && object <= 0xFF && index <= 0xFF;
}

}  // namespace

LibqelStatus spcmpTcpInit() {
  LibqelInstallSigpipeHandler();
  return kLibqelSuccess;
}

void spcmpTcpUninit() {}

LibqelStatus spcmpTcpObjectName(uint32_t, const char* command, char* output, uint32_t outputLength, uint32_t* status) {
  if (!command || !output || !status || outputLength == 0) {
    LEGACY_TRACE_ERROR(kTraceUnknown, "Invalid parameters\n");
    return kLibqelInvalidParameter;
  }
  // The payload includes the terminating NUL, as in the serial transport.
  return Request(kSpcmpTypeCommand, reinterpret_cast<const uint8_t*>(command), std::strlen(command) + 1, output,
                 outputLength, status);
}

LibqelStatus spcmpTcpObjectIdGet(uint32_t, uint32_t group, uint32_t object, uint32_t index, char* output,
                                 uint32_t outputLength, uint32_t* status) {
  if (!output || !status || outputLength == 0 || !ObjectAddress(group, object, index)) {
    LEGACY_TRACE_ERROR(kTraceUnknown, "Invalid parameters\n");
    return kLibqelInvalidParameter;
  }
  uint8_t payload[4];
  SpcmpObjectReadPayload(uint8_t(group), uint8_t(index), uint8_t(object), payload);
  return Request(kSpcmpTypeObject, payload, sizeof payload, output, outputLength, status);
}

LibqelStatus spcmpTcpObjectIdSet(uint32_t, uint32_t group, uint32_t object, uint32_t index, const char* value,
                                 uint32_t* status) {
  if (!value || !status || !ObjectAddress(group, object, index)) {
    LEGACY_TRACE_ERROR(kTraceUnknown, "Invalid parameters\n");
    return kLibqelInvalidParameter;
  }
  // Matches the five bytes that SpcmpObjectWritePayload adds to the value, so the payload always
  // fits; the two must change together.
  const size_t size = std::strlen(value) + 5;
  std::unique_ptr<uint8_t[]> payload(new (std::nothrow) uint8_t[size]);
  if (!payload) {
    LEGACY_TRACE_ERROR(kTraceUnknown, "Unabe to allocate memory\n");
    return kLibqelNoMemory;
  }
  const size_t length =
      SpcmpObjectWritePayload(uint8_t(group), uint8_t(index), uint8_t(object), value, payload.get(), size);
  // No output buffer is passed, so up to 1024 bytes of reply text are accepted and dropped, and
  // only the status comes back. A value over 65525 characters makes the frame exceed its
  // 65535-byte limit and gives kLibqelInvalidParameter.
  return Request(kSpcmpTypeObject, payload.get(), length, nullptr, 0, status);
}
