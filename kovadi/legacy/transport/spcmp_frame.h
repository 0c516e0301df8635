// SPCMP frames: request layout, reply checks. Multi-byte fields little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

#include "legacy/transport/libqel_status.h"

constexpr uint8_t kSpcmpTypeObject = 3;
constexpr uint8_t kSpcmpTypeCommand = 5;
constexpr uint8_t kSpcmpTypeFile = 7;
constexpr uint8_t kSpcmpLongCommandFlag = 0x08;
constexpr size_t kSpcmpRequestOverhead = 5;   // type, length, sequence, checksum
constexpr size_t kSpcmpReplyOverhead = 9;     // type, length, sequence, status, 3 bytes, checksum
constexpr size_t kSpcmpReplyHeaderSize = 4;   // type, length, sequence
constexpr size_t kSpcmpReplyTextOffset = 8;
constexpr size_t kSpcmpMaxFrame = 0xFFFF;

// Writes the frame into out; its length, or 0 when it does not fit.
size_t SpcmpBuildFrame(uint8_t type, bool longCommand, uint8_t sequence, const uint8_t* payload, size_t payloadLength,
                       uint8_t* out, size_t outSize);

// Object read payload {group | 0x80, index, object, 0}.
void SpcmpObjectReadPayload(uint8_t group, uint8_t index, uint8_t object, uint8_t out[4]);

struct SpcmpReply {
  uint8_t status = 0;
  const uint8_t* text = nullptr;
  size_t textLength = 0;
};

// Checks a whole received reply frame against the request: sequence (523),
// type (524), at least minLength bytes, the length field and the checksum
// (525). The text is the bytes from offset 8 up to the checksum.
LibqelStatus SpcmpCheckReply(const uint8_t* frame, size_t length, uint8_t requestType, uint8_t sequence,
                             size_t minLength, SpcmpReply* reply);

// Copies the text into the caller's buffer, NUL-terminated when room is
// left; 526 when it does not fit (a text filling the buffer must end in NUL).
LibqelStatus SpcmpCopyText(const SpcmpReply& reply, char* output, size_t outputLength);

// Checks the reply, copies its text and stores the controller's status.
LibqelStatus SpcmpTakeReply(const uint8_t* frame, size_t length, uint8_t requestType, uint8_t sequence,
                            size_t minLength, char* output, uint32_t outputLength, uint32_t* status);

// The request payload of an object write over TCP: {group, index, object},
// the value, two zero bytes; its length, or 0 when it does not fit.
size_t SpcmpObjectWritePayload(uint8_t group, uint8_t index, uint8_t object, const char* value, uint8_t* out,
                               size_t outSize);
