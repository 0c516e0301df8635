/*
 * Turns Kinlet status codes into message texts and prints such a text as an error line. Two
 * constant tables, one for SD status and one for Trask status, are searched by the same template,
 * and a code without a row gives a null pointer. The lookups print nothing themselves: the caller
 * picks the table, checks the result and then hands the text to the print function. The texts are
 * string literals, so the caller must not free them.
 */
#include "objmodel/providers/kinlet_messages.h"

#include <cstdio>
#include <iterator>

namespace {

struct KinletMessage {
  uint32_t code;
  const char* text;
};

// The codes have gaps (34 is followed by 48, then 96), so a row is found by its code and not by
// its position.
constexpr KinletMessage arrstKinletError[] = {
    {0, "SUCCESS"},
    {1, "SD card not present."},
    {2, "SD card busy."},
    {3, "Kinlet not disabled."},
    {4, "Kinlet not enabled."},
    {5, "NEED_FORCE"},
    {6, "SD card is read only."},
    {7, "SD card not initialized."},
    {8, "Partition does not exist."},
    {9, "Not enough space available on the SD card."},
    {10, "Exceeded maximum number of partitions."},
    {11, "Exceeded maximum partition size."},
    {12, "Partition size below minimum."},
    {13, "Incorrect lock handle."},
    {14, "Partition with this label exists, duplicate labels are not supported."},
    {15, "Partition busy."},
    {16, "Partition is read only."},
    {17, "Partition index not unique. The requested partition is in use."},
    {18, "Partition is already attached."},
    {19, "Partition descritption is too long."},
    {20, "This partition cannot be used as bootable partition."},
    {21, "Partition is corrupted."},
    {22, "Invalid partition Label."},
    {23, "Invalid partition emulation type."},
    {24, "Invalid partition format type."},
    {25, "Invalid partition access type."},
    {26, "Status pending. Requested operation in progress."},
    {27, "INVALID_URI"},
    {28, "Partition does not exist."},
    {29, "One or more partitions busy."},
    {30, "One or more partitions index not unique."},
    {31, "One or more partitions already attached."},
    {32, "One or more partitions already detached."},
    {33, "One or more partitions has Read-Only file system."},
    {34, "Invalid image specified."},
    {48, "Media not ready."},
    {96, "Insufficient permission to perform the requested operation."},
    {97, "Invalid password."},
    {98, "Not a Kinlet SD Card."},
    {99, "Unknown error."},
};
// Codes 0 to 34 make 35 rows, and 48 and 96 to 99 add five. Adding or dropping a row breaks the
// build until this count is changed too.
static_assert(std::size(arrstKinletError) == 40);

// A numbering of its own: 3 is an invalid handle here but "Kinlet not disabled." in the SD table,
// so the two halves of a status word must not be swapped.
constexpr KinletMessage arrstKinletTraskError[] = {
    {0, "Kinlet - success"},
    {1, "Kinlet - operation failed."},
    {2, "Kinlet - status pending"},
    {3, "Kinlet - invalid handle"},
    {4, "Kinlet - data overflow"},
    {5, "Kinlet - disabled"},
    {6, "Kinlet - invalid image."},
    {7, "Kinlet - session in progress."},
    {8, "Kinlet - partitions are attached."},
    {9, "Kinlet - not in manufacturing mode."},
};
static_assert(std::size(arrstKinletTraskError) == 10);

template <size_t N>
const char* Find(const KinletMessage (&table)[N], uint32_t code) {
  for (const KinletMessage& row : table)
    if (row.code == code) return row.text;
  return nullptr;
}

}  // namespace

const char* KinletErrorText(uint32_t sdStatus) { return Find(arrstKinletError, sdStatus); }
const char* KinletTraskErrorText(uint32_t traskStatus) { return Find(arrstKinletTraskError, traskStatus); }

void KinletPrintMessage(const char* text) {
  // Standard output is flushed first so that text already written there comes out before the error
  // line.
  std::fflush(stdout);
  std::fprintf(stderr, "ERROR: %s\n", text);
  std::fflush(stderr);
}
