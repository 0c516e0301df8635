/*
 * Wraps payloads into request frames, and checks reply frames before handing out their text. A
 * transport makes a payload, frames it with SpcmpBuildFrame, sends it and passes the answer to
 * SpcmpTakeReply, which validates the frame before copying anything. Nothing here allocates or
 * keeps state between calls. A SpcmpReply points into the received frame, so that buffer must
 * outlive it.
 */
#include "legacy/transport/spcmp_frame.h"

#include "common/byteorder.h"
#include "legacy/os/oscommon_sys.h"

size_t SpcmpBuildFrame(uint8_t type, bool longCommand, uint8_t sequence, const uint8_t* payload, size_t payloadLength,
                       uint8_t* out, size_t outSize) {
  const size_t total = payloadLength + kSpcmpRequestOverhead;
  if (!out || total > outSize || total > kSpcmpMaxFrame || (payloadLength && !payload)) return 0;
  // The type fills the high four bits and the flag sits below it: a long command of type 5 gives
  // 0x58.
  out[0] = uint8_t((type << 4) | (longCommand ? kSpcmpLongCommandFlag : 0));
  // The length counts the whole frame, checksum included: a 10-byte payload gives 15, stored as 0F
  // 00.
  qel::PutLe16(out + 1, uint16_t(total));
  out[3] = sequence;
  for (size_t i = 0; i < payloadLength; ++i) out[4 + i] = payload[i];
  // Computed last because it covers every byte before it, header included.
  out[total - 1] = OSCommonGetChecksum(out, int(total - 1));
  return total;
}

void SpcmpObjectReadPayload(uint8_t group, uint8_t index, uint8_t object, uint8_t out[4]) {
  // Bit 7 marks a read, so group 2 goes out as 0x82; the write payload clears the same bit. That
  // leaves groups 0 to 127.
  out[0] = uint8_t(group | 0x80);
  out[1] = index;
  out[2] = object;
  out[3] = 0;
}

LibqelStatus SpcmpCheckReply(const uint8_t* frame, size_t length, uint8_t requestType, uint8_t sequence,
                             size_t minLength, SpcmpReply* reply) {
  if (!frame || length < kSpcmpReplyHeaderSize) return kLibqelInvalidResponse;
  if (frame[3] != sequence) return kLibqelInvalidMessageId;
  // A reply carries the request type plus one, 3 giving 4 and 5 giving 6, except that file replies
  // keep type 7.
  const uint8_t expectedType = requestType == kSpcmpTypeFile ? kSpcmpTypeFile : uint8_t(requestType + 1);
  if ((frame[0] >> 4) != expectedType) return kLibqelInvalidMessageType;
  // Status byte and checksum at least, whatever minLength says.
  if (length < minLength || length < kSpcmpReplyHeaderSize + 2) return kLibqelInvalidResponse;
  // Demands an exact match, so both a truncated frame and one with extra bytes at the end are
  // refused.
  if (qel::GetLe16(frame + 1) != length) return kLibqelInvalidResponse;
  // All bytes, checksum included, must add up to 0 modulo 256: if the others sum to 0xF0, the
  // checksum has to be 0x10.
  uint8_t sum = 0;
  for (size_t i = 0; i < length; ++i) sum = uint8_t(sum + frame[i]);
  if (sum != 0) return kLibqelInvalidResponse;
  if (reply) {
    reply->status = frame[4];
    reply->text = frame + kSpcmpReplyTextOffset;
    // Replies of 6 to 9 bytes have no text, and the test keeps the unsigned subtraction from
    // wrapping. A 12-byte reply has 3 text bytes.
    reply->textLength = length > kSpcmpReplyOverhead ? length - kSpcmpReplyOverhead : 0;
  }
  return kLibqelSuccess;
}

LibqelStatus SpcmpCopyText(const SpcmpReply& reply, char* output, size_t outputLength) {
  if (!output) return kLibqelSuccess;
  const size_t m = reply.textLength;
  // With a 4-byte buffer, "abc" plus its NUL fits exactly, while "abcd" without one is refused
  // because the result would not be terminated.
  if (m > outputLength || (m == outputLength && m > 0 && reply.text[m - 1] != 0)) return kLibqelBufferTooSmall;
  for (size_t i = 0; i < m; ++i) output[i] = char(reply.text[i]);
  if (m < outputLength) output[m] = '\0';
  return kLibqelSuccess;
}

LibqelStatus SpcmpTakeReply(const uint8_t* frame, size_t length, uint8_t requestType, uint8_t sequence,
                            size_t minLength, char* output, uint32_t outputLength, uint32_t* status) {
  SpcmpReply reply;
  LibqelStatus rc = SpcmpCheckReply(frame, length, requestType, sequence, minLength, &reply);
  if (rc != kLibqelSuccess) return rc;
  // The copy comes before the status is stored, so on any failure the caller's status keeps its
  // old value.
  rc = SpcmpCopyText(reply, output, outputLength);
  if (rc != kLibqelSuccess) return rc;
  if (status) *status = reply.status;
  return kLibqelSuccess;
}

size_t SpcmpObjectWritePayload(uint8_t group, uint8_t index, uint8_t object, const char* value, uint8_t* out,
                               size_t outSize) {
  size_t valueLength = 0;
  while (value[valueLength]) ++valueLength;
  // The five extra bytes are the three address bytes and the two closing zeros, so the value "12"
  // takes 7.
  const size_t total = valueLength + 5;
  if (total > outSize) return 0;
  out[0] = uint8_t(group & 0x7F);
  out[1] = index;
  out[2] = object;
  for (size_t i = 0; i < valueLength; ++i) out[3 + i] = uint8_t(value[i]);
  out[3 + valueLength] = 0;
  out[4 + valueLength] = 0;
  return total;
}
