// Reader result codes and the SCSI status and sense each one answers with.
#pragma once

#include <cstdint>
#include <span>

namespace morbay {

enum ReaderResult : int32_t {
  kResultGood = 0,
  kResultBlockOutOfRange = -1,
  kResultUnknownFormat = -2,
  kResultMediumChanged = -3,
  kResultReadError = -4,
  kResultNoMedium = -5,
  kResultInvalidField = -6,
  kResultIncompatibleFormat = -7,
  kResultRemovalPrevented = -8,
  kResultUnsupported = -9,
  kResultPathTooLong = -10,
  kResultAlreadyOpen = -12,
  kResultWriteProtected = -13,
  kResultDriveMediumChanged = -14,
  kResultNoMediumAlt = -15,
};

struct SenseRow {
  int32_t result;
  uint8_t status;
  uint8_t key;
  uint8_t asc;
  uint8_t ascq;
};

// Sense for a result; unknown results answer "invalid command". The drive
// reader of CD/DVD media also maps -14 to a medium change.
SenseRow SenseForResult(int32_t result, bool driveMapping = false);

// Writes status, sense and the data length n into a response packet.
void SetScsiStatus(std::span<uint8_t> response, int32_t result, uint32_t n, bool driveMapping = false);

}  // namespace morbay
