// SPCMP through the host's message-handler service: each frame in one data
// envelope over the service's socket, one connection per request.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "legacy/msghandler/qelaccess.h"
#include "legacy/os/oscommon_trace.h"
#include "legacy/transport/libqel_types.h"
#include "legacy/transport/spcmp_frame.h"

namespace {

// Wraps from 255 to 0, which is harmless because a reply is only compared for equality with the
// request just sent.
uint8_t g_serialSequence = 0;
uint32_t timeout = 5000;
constexpr uint32_t kLongCommandTimeoutMs = 60000;
constexpr int kConnectBudgetMs = 1000;
// One more than the reply overhead of 9, so a reply here must have at least one text byte; a
// shorter one gives kLibqelInvalidResponse.
constexpr size_t kSerialReplyMinimum = 10;
constexpr size_t kSetoidLineSize = 512;
constexpr uint32_t kSetoidOutputSize = 1024;

// Turns a failed read into a status code. The timeout is tested first, then a status envelope, and
// only then the reason a data envelope was rejected; anything left over counts as a read failure.
LibqelStatus ReadResult(int got, const QelAccessReadInfo& info) {
  if (got == -2) return kLibqelTimeout;
  if (info.isStatus) return info.status == kQelAccessStatusResetting ? kLibqelControllerResetting : kLibqelReadFailed;
  if (info.problem == QelAccessProblem::Oversized) return kLibqelBufferTooSmall;
  if (info.problem == QelAccessProblem::BadSignature || info.problem == QelAccessProblem::Malformed)
    return kLibqelInvalidResponse;
  return kLibqelReadFailed;
}

// Connects, sends one frame and reads one reply. It returns early at each failing step and leaves
// the disconnect to Request.
LibqelStatus Exchange(QelAccess& access, const uint8_t* frame, size_t frameLength, uint8_t type, uint8_t sequence,
                      uint8_t* reply, size_t replySize, char* output, uint32_t outputLength, uint32_t* status) {
  if (QelAccessConnect(&access, kConnectBudgetMs) != 0) {
    LEGACY_TRACE_ERROR(kTraceUnknown, "Unable to connect to Pumo\n");
    return kLibqelConnectFailed;
  }
  if (QelAccessWrite(&access, frame, frameLength) != int(frameLength)) {
    LEGACY_TRACE_ERROR(kTraceUnknown, "Unable to write to Pumo\n");
    return kLibqelWriteFailed;
  }
  QelAccessReadInfo info;
  const int got = QelAccessRead(&access, reply, replySize, timeout, &info);
  // A status envelope is turned away here even when the byte count is positive, since its content
  // must not be parsed as an SPCMP frame.
  if (got <= 0 || info.isStatus) {
    LEGACY_TRACE_ERROR(kTraceUnknown, "Unable to read from Pumo\n");
    return ReadResult(got, info);
  }
  const LibqelStatus rc =
      SpcmpTakeReply(reply, size_t(got), type, sequence, kSerialReplyMinimum, output, outputLength, status);
  // Reading reply[3] for the trace is valid here: this code is only returned after SpcmpCheckReply
  // has seen at least four bytes.
  if (rc == kLibqelInvalidMessageId)
    LEGACY_TRACE_ERROR(kTraceUnknown, "Invalid message ID, got %d, expected %d\n\n", int(reply[3]), int(sequence));
  else if (rc == kLibqelInvalidMessageType)
    LEGACY_TRACE_ERROR(kTraceUnknown, "Invalid message type\n");
  else if (rc == kLibqelInvalidResponse)
    LEGACY_TRACE_ERROR(kTraceUnknown, "Invalid response message received from Pumo\n");
  else if (rc == kLibqelBufferTooSmall)
    LEGACY_TRACE_ERROR(kTraceUnknown, "User buffer too small [%d]\n", int(outputLength));
  return rc;
}

LibqelStatus Request(uint8_t type, const uint8_t* payload, size_t payloadLength, char* output,
                     uint32_t outputLength, uint32_t* status) {
  const size_t frameSize = payloadLength + kSpcmpRequestOverhead;
  // Sized for the longest reply whose text could fit the caller's buffer: an output of 1024 bytes
  // gives 1033.
  const size_t replySize = size_t(outputLength) + kSpcmpReplyOverhead;
  std::unique_ptr<uint8_t[]> frame(new (std::nothrow) uint8_t[frameSize]);
  std::unique_ptr<uint8_t[]> reply(new (std::nothrow) uint8_t[replySize]);
  if (!frame || !reply) {
    LEGACY_TRACE_ERROR(kTraceUnknown, "Unable to allocate memory\n");
    return kLibqelNoMemory;
  }
  bool longCommand = false;
  // Compares the first nine characters only, so "getevents" followed by arguments also counts as a
  // long command. The length test comes first so that memcmp does not read past a shorter payload.
  if (type == kSpcmpTypeCommand && payloadLength >= 9 && std::memcmp(payload, "getevents", 9) == 0) {
    longCommand = true;
    timeout = kLongCommandTimeoutMs;
  }
  // Taken after both allocations, so running out of memory uses up no sequence number.
  const uint8_t sequence = g_serialSequence++;
  const size_t frameLength =
      SpcmpBuildFrame(type, longCommand, sequence, payload, payloadLength, frame.get(), frameSize);
  if (frameLength == 0) return kLibqelInvalidParameter;
  QelAccess access;
  LibqelStatus rc = Exchange(access, frame.get(), frameLength, type, sequence, reply.get(), replySize, output,
                             outputLength, status);
  // Runs whatever Exchange returned, a failed connect included, so the early returns there need no
  // cleanup of their own.
  QelAccessDisconnect(&access);
  return rc;
}

}  // namespace

LibqelStatus spcmpSerialInit() {
  LibqelInstallSigpipeHandler();
  return kLibqelSuccess;
}

// Nothing to release, because each request closes its own connection.
void spcmpSerialUninit() {}

LibqelStatus spcmpSerialObjectName(uint32_t, const char* command, char* output, uint32_t outputLength,
                                   uint32_t* status) {
  if (!command || !output || !status || outputLength == 0) {
    LEGACY_TRACE_ERROR(kTraceUnknown, "Invalid parameters\n");
    return kLibqelInvalidParameter;
  }
  // The terminating NUL is sent as part of the payload: "help" makes 5 payload bytes and a 10-byte
  // frame.
  return Request(kSpcmpTypeCommand, reinterpret_cast<const uint8_t*>(command), std::strlen(command) + 1, output,
                 outputLength, status);
}

LibqelStatus spcmpSerialObjectIdGet(uint32_t, uint32_t group, uint32_t object, uint32_t index, char* output,
                                    uint32_t outputLength, uint32_t* status) {
  // The ranges are checked before the values are narrowed to bytes; an object of 0x101 would
  // otherwise silently address object 1. Group stops at 0x7F because bit 7 is the read mark.
  if (!output || !status || outputLength == 0 || group > 0x7F || object > 0xFF || index > 0xFF) {
    LEGACY_TRACE_ERROR(kTraceUnknown, "Invalid parameters\n");
    return kLibqelInvalidParameter;
  }
  uint8_t payload[4];
  SpcmpObjectReadPayload(uint8_t(group), uint8_t(index), uint8_t(object), payload);
  return Request(kSpcmpTypeObject, payload, sizeof payload, output, outputLength, status);
}

// Writes an object by sending a text command instead of an object frame, so the request goes out
// with the command type.
LibqelStatus spcmpSerialObjectIdSet(uint32_t zubType, uint32_t group, uint32_t object, uint32_t index,
                                    const char* value, uint32_t* status) {
  // Indexes above 16 are refused here, although a read accepts up to 255.
  if (!value || !status || index > 16) {
    LEGACY_TRACE_ERROR(kTraceUnknown, "Invalid parameters\n");
    return kLibqelInvalidParameter;
  }
  std::unique_ptr<char[]> line(new (std::nothrow) char[kSetoidLineSize]);
  std::unique_ptr<char[]> output(new (std::nothrow) char[kSetoidOutputSize]);
  if (!line || !output) {
    LEGACY_TRACE_ERROR(kTraceUnknown, "Failed to allocate memory\n");
    return kLibqelNoMemory;
  }
  // Index 0 leaves the -i option out. Group 2, object 5, index 1 and value x give: setoid -G 2 -O
  // 5 -i 1 "x".
  const int n = index ? std::snprintf(line.get(), kSetoidLineSize, "setoid -G %u -O %u -i %u \"%s\"", group, object,
                                      index, value)
                      : std::snprintf(line.get(), kSetoidLineSize, "setoid -G %u -O %u \"%s\"", group, object, value);
  // A value too long for the line is refused rather than cut.
  if (n < 0 || size_t(n) >= kSetoidLineSize) {
    LEGACY_TRACE_ERROR(kTraceUnknown, "Invalid parameters\n");
    return kLibqelInvalidParameter;
  }
  // The buffer is there because spcmpSerialObjectName requires one. Its text is dropped and only
  // the status reaches the caller, yet a reply text over 1024 bytes still fails the write.
  return spcmpSerialObjectName(zubType, line.get(), output.get(), kSetoidOutputSize, status);
}
