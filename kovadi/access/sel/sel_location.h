// Location texts of SEL event sentences: which component an event is about,
// from SDR names, entity names and the maker's OEM event data; SDR field
// reads and the decoder's small text and number utilities.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace sel {

constexpr size_t kSdrRecordSize = 64;
constexpr size_t kSelRecordSize = 16;
constexpr size_t kNameBuffer = 64;
constexpr size_t kLocationBuffer = 128;

// Location flags of an event row.
constexpr uint8_t kLocEntityName = 0x01;
constexpr uint8_t kLocSensorName = 0x02;
constexpr uint8_t kLocEntityInstance = 0x04;
constexpr uint8_t kLocInstanceOffset = 0x08;
constexpr uint8_t kLocOem = 0x10;

// A copy of an SDR record into 64 bytes, used for every field read when set.
using SdrCopyFn = void (*)(const uint8_t* record, uint8_t* copy);

// SDR field codes.
enum SdrFieldCode : uint8_t {
  kSdrRecordType = 0,
  kSdrEntityId = 6,
  kSdrEntityInstance = 7,
  kSdrShareCount = 10,
  kSdrOwnerId = 11,
  kSdrThresholdMask = 12,
  kSdrSensorNumber = 15,
};
constexpr uint8_t kSdrFull = 0x01;
constexpr uint8_t kSdrCompact = 0x02;
constexpr uint8_t kSdrEntityAssociation = 0x08;
constexpr uint8_t kSdrFruLocator = 0x11;
constexpr uint8_t kSdrMcLocator = 0x12;

uint8_t sdrField(const uint8_t* record, uint8_t code, SdrCopyFn copy);
// The record's name, cleaned: 0, 1 (no record/buffer or no name), 2 (too long).
int sdrNameText(const uint8_t* record, char* buffer, size_t length, SdrCopyFn copy);
// Removes the noise words and rewrites the words of the clean-up tables in
// place: 0, or 2 when the buffer is too long or a rewrite did not fit.
int selCleanName(char* text, size_t length);

using SdrFirstFn = const uint8_t* (*)(uint32_t context);
using SdrNextFn = const uint8_t* (*)(const uint8_t* current, uint32_t context);
const uint8_t* sdrFindFruLocator(SdrFirstFn first, SdrNextFn next, SdrCopyFn copy, const uint8_t* record,
                                 uint32_t context);

// Generic name of an IPMI entity id ("unspecified" for unknown ids).
const char* selEntityName(uint8_t entityId);

// Instance offset "none".
constexpr int kNoOffset = -1;

// The location text into `out` (cut to length - 1 characters); returns 0.
int selLocationText(const uint8_t* record, const char* sensorName, int instanceOffset, const char* entityName,
                    uint8_t entityInstance, uint8_t flags, char* out, size_t length);

// The controller identity that steers the OEM texts (16 bytes).
const uint8_t* selIdentity();
void selSetIdentity(const uint8_t* identity);

// Utilities.
int selNumberToText(int64_t value, char* buffer, unsigned base, bool isSigned);
long selTextToNumber(const char* text);
struct SelDivResult {
  long quotient;
  long remainder;
};
SelDivResult selDivMod(long dividend, long divisor);
const char* selFindText(const char* text, const char* pattern);
int selReformatDate(const char* text, char* out);

}  // namespace sel
