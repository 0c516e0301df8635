/*
 * Maps reader results to SCSI status and sense bytes by searching a table, with a fallback row for
 * codes it does not hold. Readers call SetScsiStatus once the result and data length are final,
 * since it writes both into the response.
 */
#include "readers/reader_result.h"

#include <array>

#include "common/byteorder.h"
#include "readers/scsi_layout.h"

namespace morbay {
namespace {

constexpr std::array<SenseRow, 11> kSenseTable{{
    {kResultGood, 0, 0, 0x00, 0x00},
    {kResultBlockOutOfRange, 1, 5, 0x21, 0x00},
    {kResultUnknownFormat, 0, 3, 0x30, 0x01},
    {kResultMediumChanged, 1, 6, 0x28, 0x00},
    {kResultReadError, 1, 3, 0x11, 0x00},
    {kResultNoMedium, 1, 2, 0x3A, 0x00},
    {kResultInvalidField, 1, 5, 0x26, 0x00},
    {kResultIncompatibleFormat, 1, 3, 0x30, 0x02},
    {kResultRemovalPrevented, 1, 5, 0x53, 0x02},
    {kResultWriteProtected, 1, 7, 0x27, 0x00},
    {kResultNoMediumAlt, 1, 2, 0x3A, 0x00},
}};
constexpr SenseRow kInvalidCommand{kResultUnsupported, 1, 5, 0x20, 0x00};
// Kept out of the table because it applies only with driveMapping; otherwise -14 answers as an
// invalid command.
constexpr SenseRow kDriveMediumChanged{kResultDriveMediumChanged, 1, 6, 0x28, 0x00};

// SenseForResult stops at the first match, so a repeated code would hide its later row; this is
// checked at compile time.
constexpr bool UniqueResults() {
  for (size_t i = 0; i < kSenseTable.size(); ++i)
    for (size_t j = i + 1; j < kSenseTable.size(); ++j)
      if (kSenseTable[i].result == kSenseTable[j].result) return false;
  return true;
}
static_assert(UniqueResults(), "each result has one sense row");

}  // namespace

SenseRow SenseForResult(int32_t result, bool driveMapping) {
  for (const SenseRow& row : kSenseTable)
    if (row.result == result) return row;
  if (driveMapping && result == kResultDriveMediumChanged) return kDriveMediumChanged;
  // The copy carries the caller's own code: -10 gives status 1 and sense 5/20/00 with result -10.
  SenseRow row = kInvalidCommand;
  row.result = result;
  return row;
}

void SetScsiStatus(std::span<uint8_t> response, int32_t result, uint32_t n, bool driveMapping) {
  const SenseRow row = SenseForResult(result, driveMapping);
  response[kScsiStatusOffset] = row.status;
  response[kScsiStatusOffset + 1] = row.key;
  response[kScsiStatusOffset + 2] = row.asc;
  response[kScsiStatusOffset + 3] = row.ascq;
  qel::PutLe32(response.data() + kScsiDataLengthOffset, n);
}

}  // namespace morbay
