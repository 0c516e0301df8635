// The sixteen partitions of the Kinlet SD card: the indexed property table
// and the check, create, delete, format, list and status methods. Every
// accessor refuses an index outside 1 to 16 before any request.
#include <cstdio>
#include <cstring>

#include "property/accessor.h"
#include "property/kinlet_call.h"
#include "property/vmedia.h"

namespace {

// Reads and changes card partitions, turning controller values into text and back through the
// KinletCall helpers. Two results travel separately: the returned int tells whether the arguments
// and the request were good, while `status` receives the controller's word, so 0 with a non-zero
// word is a refusal. The table at the end serves properties of one partition by index; create,
// delete, list and status stand outside it. Nothing is remembered between calls.
constexpr uint8_t kOpInProgress = 26, kOpUnknownError = 99, kNoOperation = 8;
// Longest values with their terminators: "%d MB" or "%d " of a 32-bit value.
constexpr uint16_t kNumberText = 15, kLabelText = 7, kFlagText = 2;

struct OperationName {
  const char* name;
  uint8_t code;
};
// KinletOperationName searches this by code, so the order of the rows does not matter.
constexpr OperationName kinletpartCmdmap[] = {
    {"Initialize SD Card", 0x01}, {"Attach Partition", 0x12}, {"Detach Partition", 0x13},
    {"Create Partition", 0x20},   {"Format Partition", 0x21}, {"Delete Partition", 0x23},
};
static_assert(std::size(kinletpartCmdmap) == 6);

// The position is the controller's format code, so the order is fixed: 3 is FAT16.
constexpr const char* kFormatNames[] = {"RAW", "EXT2", "EXT3", "FAT16", "FAT32"};
// The same codes padded to five characters for KinletPartitionList. The assertion below compares
// only the lengths, so the order must be kept in step by hand.
constexpr const char* kFormatList[] = {"RAW  ", "EXT2 ", "EXT3 ", "FAT16", "FAT32"};
static_assert(std::size(kFormatNames) == std::size(kFormatList));

bool ValidIndex(uint32_t index) { return index >= 1 && index <= kKinletPartitionMax; }
// Partition 1 is bit 0 and partition 16 is bit 15, so index 3 gives 0x0004. The index must have
// passed ValidIndex, since 0 would shift by a negative count.
uint16_t Bit(uint8_t index) { return uint16_t(1u << (index - 1)); }

// The common checks of a getter: index, buffer and length, status word.
bool Accept(uint8_t index, const char* b, uint16_t n, uint16_t minimum, const uint32_t* status) {
  return ValidIndex(index) && b != nullptr && n >= minimum && status != nullptr;
}

// The state text of an operation record; `padded` fills it to 15 characters.
void StateText(const KinletOperationStatus& r, bool padded, char* out) {
  // Stays empty when sdStatus is 0 and progress is below 100.
  const char* state = "";
  if (r.sdStatus == kOpInProgress) {
    state = "In Progress";
  } else if (r.sdStatus == kOpUnknownError) {
    state = "Unknown Error";
  } else if (r.sdStatus != 0) {
    state = "Failed";
  } else if (r.progress == 100) {
    state = "Complete";
  }
  // Padding turns "Complete" into eight letters and seven spaces; an empty state stays an empty
  // string, so callers can still test for it.
  if (padded && state[0] != '\0') {
    std::snprintf(out, kKinletText, "%-15s", state);
  } else {
    std::snprintf(out, kKinletText, "%s", state);
  }
}

// One KinletOperationStatusText: index, progress, operation name, state.
void OperationText(const KinletOperationStatus& r, bool padded, char* out) {
  // `out` must have room for four consecutive slots of kKinletText characters, each ended by its
  // own terminator.
  std::snprintf(out, kKinletText, "%d", int(r.index));
  std::snprintf(out + kKinletText, kKinletText, "%d %%", int(r.progress));
  KinletOperationName(r.operation, out + 2 * kKinletText);
  StateText(r, padded, out + 3 * kKinletText);
}

// The partition's label as at most six characters.
void LabelText(const uint8_t label[kKinletLabelSize], char* out, size_t n) {
  // A label may use all its bytes without a terminator; the extra zero byte ends the string before
  // "%s" reads it.
  char text[kKinletLabelSize + 1] = {};
  std::memcpy(text, label, kKinletLabelSize);
  std::snprintf(out, n, "%s", text);
}

// Takes no buffer length, so `b` must hold at least two bytes. Only a flag of exactly 1 reads as
// "1". After a refusal the buffer is left untouched and `status` holds the word.
int CheckFlag(KinletU32Fn QelIpmi::*slot, char* b, uint32_t* status) {
  if (b == nullptr || status == nullptr) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  uint32_t flag = 0;
  KinletStatus word = 0;
  if (!KinletCall(slot, &flag, &word)) return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  *status = word;
  if (word == 0) std::snprintf(b, kFlagText, "%s", flag == 1 ? "1" : "0");
  return SYSCORE_SUCCESS;
}

}  // namespace

// Writes text in both cases: returns 0 for a known code, or 1 with "<UNKNOWN>".
int KinletOperationName(uint8_t code, char out[kKinletText]) {
  for (const OperationName& row : kinletpartCmdmap) {
    if (row.code != code) continue;
    std::snprintf(out, kKinletText, "%s", row.name);
    return 0;
  }
  std::snprintf(out, kKinletText, "<UNKNOWN>");
  return 1;
}

int KinletPartitionGetIndex(uint8_t index, char* b, uint16_t n, uint32_t* status) {
  // Four bytes is the smallest accepted length; the longest index, "16", takes three with its
  // terminator.
  if (!ValidIndex(index) || b == nullptr || n <= 3 || status == nullptr) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  // Answered from the argument alone, without a request, so it says nothing about whether the
  // partition exists.
  std::snprintf(b, n, "%d", int(index));
  *status = 0;
  return SYSCORE_SUCCESS;
}

int KinletPartitionGetSize(uint8_t index, char* b, uint16_t n, uint32_t* status) {
  // The size is printed as a signed number, so the longest text is "-2147483648 MB": 14 characters
  // and a terminator make kNumberText 15.
  if (!Accept(index, b, n, kNumberText, status)) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  int result = 0;
  // When this step stops the getter it has already set `status` if the controller answered. An
  // absent card therefore returns 0 with the word 0x10000, and only a failed request makes
  // `result` non-zero.
  if (!KinletCardPresentStep(b, n, status, &result)) return result;
  KinletStatus word = 0;
  uint32_t size = 0;
  if (!KinletCall(&QelIpmi::getKinletPartitionSize, index, &size, &word))
    return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  *status = word;
  if (word != 0) {
    // A refusal gives "0" without the unit, while a partition of size 0 reads "0 MB".
    std::snprintf(b, n, "0");
  } else {
    std::snprintf(b, n, "%d MB", int(size));
  }
  return SYSCORE_SUCCESS;
}

int KinletPartitionGetEmulationType(uint8_t index, char* b, uint16_t n, uint32_t* status) {
  if (!Accept(index, b, n, kLabelText, status)) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  uint32_t type = 0;
  KinletStatus word = 0;
  if (!KinletCall(&QelIpmi::getKinletPartitionEmulationType, index, &type, &word))
    return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  if (word != 0) {
    *status = word;
    // A single space stands for no type; the word in `status` gives the reason.
    std::snprintf(b, n, " ");
    return SYSCORE_SUCCESS;
  }
  *status = 0;
  if (type == 1) std::snprintf(b, n, "HDD");
  if (type == 2) std::snprintf(b, n, "Floppy");
  // Types other than 0 need no second request.
  if (type != 0) return SYSCORE_SUCCESS;
  // Type 0 is also the answer of an empty entry: the size confirms the partition.
  uint32_t size = 0;
  // The first word was 0 by now, so reusing the variable loses nothing.
  if (!KinletCall(&QelIpmi::getKinletPartitionSize, index, &size, &word))
    return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  *status = word;
  // `status` now carries the size request's word, so an empty entry reports a blank instead of
  // "CD-DVD".
  std::snprintf(b, n, "%s", word != 0 ? " " : "CD-DVD");
  return SYSCORE_SUCCESS;
}

int KinletPartitionGetFlashOSVolLabel(uint8_t index, char* b, uint16_t n, uint32_t* status) {
  if (!Accept(index, b, n, kLabelText, status)) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  uint8_t label[kKinletLabelSize] = {};
  KinletStatus word = 0;
  if (!KinletCall(&QelIpmi::getKinletPartitionOSVolLabel, index, label, &word))
    return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  // Drops anything the refused request may have left in the label, so the caller gets an empty
  // string.
  if (word != 0) std::memset(label, 0, sizeof label);
  LabelText(label, b, n);
  *status = word;
  return SYSCORE_SUCCESS;
}

int KinletPartitionGetFormatType(uint8_t index, char* b, uint16_t n, uint32_t* status) {
  // sizeof counts the terminator, so the minimum is 6, enough for the longest name.
  if (!Accept(index, b, n, sizeof "FAT32", status)) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  uint32_t format = 0;
  KinletStatus word = 0;
  if (!KinletCall(&QelIpmi::getKinletPartitionFormatType, index, &format, &word))
    return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  if (word != 0) {
    b[0] = '\0';
  } else if (format < std::size(kFormatNames)) {
    // The bound check above keeps an unexpected code from reading past the five names; 4 gives
    // "FAT32".
    std::snprintf(b, n, "%s", kFormatNames[format]);
  }
  *status = word;
  return SYSCORE_SUCCESS;
}

int KinletPartitionGetAccessType(uint8_t index, char* b, uint16_t n, uint32_t* status) {
  if (!Accept(index, b, n, kFlagText, status)) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  uint32_t access = 0;
  KinletStatus word = 0;
  if (!KinletCall(&QelIpmi::getKinletPartitionAccessType, index, &access, &word))
    return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  QEL_TRACE_DEBUG("Returned Data = %d\n", int(access));
  // A refusal and access 0 both read "0"; only the word in `status` tells them apart.
  if (word != 0 || access == 0) {
    std::snprintf(b, n, "0");
  } else if (access == 1) {
    std::snprintf(b, n, "1");
  }
  *status = word;
  return SYSCORE_SUCCESS;
}

int KinletPartitionGetAttachState(uint8_t index, char* b, uint16_t n, uint32_t* status) {
  if (!Accept(index, b, n, kNumberText, status)) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  uint32_t state = 0;
  KinletStatus word = 0;
  if (!KinletCall(&QelIpmi::getKinletPartitionAttachState, index, &state, &word))
    return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  *status = word;
  if (word != 0) {
    std::snprintf(b, n, "0");
  } else {
    // The raw number is followed by a space, so state 1 reads "1 ". Code comparing this text must
    // allow for it, as KinletPartitionSetAttachState takes only "1" or "0".
    std::snprintf(b, n, "%d ", int(state));
  }
  return SYSCORE_SUCCESS;
}

int KinletPartitionSetAttachState(uint8_t index, const char* v, uint32_t* status) {
  if (!ValidIndex(index) || v == nullptr || status == nullptr) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  // The controller takes a mask, here with a single bit: index 5 sends 0x0010.
  const uint16_t mask = Bit(index);
  QEL_TRACE_DEBUG("Data = %d , Index = %d, String = %s\n", int(mask), int(index), v);
  const bool attach = std::strcmp(v, "1") == 0;
  // Other text, including "01" or "1 ", is refused before anything is sent.
  if (!attach && std::strcmp(v, "0") != 0) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  KinletStatus word = 0;
  // Attach and detach are separate requests with the same mask, not one request with a flag.
  const bool sent = attach ? KinletCall(&QelIpmi::setKinletPartitionAttach, mask, &word)
                           : KinletCall(&QelIpmi::setKinletPartitionDetach, mask, &word);
  if (!sent) return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  *status = word;
  return SYSCORE_SUCCESS;
}

int KinletPartitionSetAccessType(uint8_t index, const char* v, uint32_t* status) {
  if (!ValidIndex(index) || v == nullptr || status == nullptr) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  // Held in 32 bits because this request takes the mask by pointer; the access value goes in front
  // of it.
  const uint32_t mask = Bit(index);
  const bool readWrite = std::strcmp(v, "1") == 0;
  if (!readWrite && std::strcmp(v, "0") != 0) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  KinletStatus word = 0;
  if (!KinletCall(&QelIpmi::setKinletPartitionAccessType, uint8_t(readWrite ? 1 : 0), &mask, &word))
    return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  QEL_TRACE_DEBUG("Index = %d , Data = %d, String = %s\n", int(index), int(readWrite), v);
  *status = word;
  return SYSCORE_SUCCESS;
}

// Through the controller's command interpreter; the partition is confirmed first.
int KinletPartitionSetEmulationType(uint8_t index, const char* v, uint32_t* status) {
  if (!ValidIndex(index) || v == nullptr || status == nullptr) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  QEL_TRACE_DEBUG("Index = %d, String = %s\n", int(index), v);
  uint32_t type = 0;
  KinletStatus word = 0;
  // The type read here is not used: the request only shows whether the controller accepts the
  // index. A refusal returns 0 with its word, and no command is issued.
  if (!KinletCall(&QelIpmi::getKinletPartitionEmulationType, index, &type, &word))
    return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  if (word != 0) {
    *status = word;
    return SYSCORE_SUCCESS;
  }
  const SyscoreStatus rc = SyscoreCliSet("cfgKinletPartition", index, "cfgKinletPartitionEmulationType", v, false);
  // A command failure is returned as it is, with `status` left as the caller had it.
  if (rc != SYSCORE_SUCCESS) return int(rc);
  *status = 0;
  return SYSCORE_SUCCESS;
}

// The length is ignored, so the buffer must hold two bytes whatever length is passed.
int KinletPartitionCheckPresent(char* b, uint16_t, uint32_t* status) {
  return CheckFlag(&QelIpmi::getQelKinletSDPresent, b, status);
}
int KinletPartitionCheckEnabled(char* b, uint16_t, uint32_t* status) {
  return CheckFlag(&QelIpmi::getQelKinletSDEnabled, b, status);
}

int KinletPartitionCreatePartition(uint32_t index, const uint8_t label[6], uint8_t emulation, uint8_t format,
                                   uint8_t readWrite, uint32_t size, uint32_t* status) {
  // The index arrives in 32 bits and is checked before it is narrowed; otherwise 257 would become
  // partition 1.
  if (!ValidIndex(index) || label == nullptr || status == nullptr) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  KinletStatus word = 0;
  const uint32_t rc = KinletCallStatus(&QelIpmi::kinletPartitionCreate, uint8_t(index), label, emulation, format,
                                       readWrite, size, &word);
  // Passes on the request's own failure code, where the single-property accessors turn a failed
  // request into SYSCORE_LOWER_LAYER_FAILED.
  if (rc != 0) return SYSCORE_FAIL(rc);
  *status = word;
  return SYSCORE_SUCCESS;
}

int KinletPartitionDeletePartition(uint32_t mask, uint32_t* status) {
  // One bit per partition, as in Bit: 0x0005 names partitions 1 and 3. Values above 0xFFFF are
  // refused here because the narrowing below would silently drop their high bits.
  if (mask == 0 || mask > 0xFFFF || status == nullptr) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  KinletStatus word = 0;
  const uint32_t rc = KinletCallStatus(&QelIpmi::kinletPartitionDelete, uint16_t(mask), &word);
  if (rc != 0) return SYSCORE_FAIL(rc);
  *status = word;
  return SYSCORE_SUCCESS;
}

int KinletPartitionFormatPartition(uint8_t, uint32_t* status) {
  if (status != nullptr) *status = 0;
  return SYSCORE_FAIL(SYSCORE_FAILED);
}

// Asks which partitions exist, then gathers seven text fields for each. `out` must hold
// kKinletListSize bytes, and only the first `*count` entries are complete.
int KinletPartitionList(char* out, uint16_t* count, uint32_t* status) {
  if (out == nullptr || count == nullptr || status == nullptr) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  uint16_t mask = 0;
  KinletStatus word = 0;
  const uint32_t rc = KinletCallStatus(&QelIpmi::getQelKinletPartitionIndexInfo, &mask, &word);
  if (rc != 0) return SYSCORE_FAIL(rc);
  if (word != 0) {
    *count = 0;
    *status = word;
    QEL_TRACE_ASSERT();
    return SYSCORE_SUCCESS;
  }
  // Clearing the whole list first makes a field that is skipped below, such as an attach value of
  // 2, read as an empty string.
  std::memset(out, 0, kKinletListSize);
  uint16_t done = 0;
  for (uint8_t i = 1; i <= kKinletPartitionMax; ++i) {
    if ((mask & Bit(i)) == 0) continue;
    // Entries are packed by `done`, not by partition number: mask 0x0005 puts partitions 1 and 3
    // in entries 0 and 1. Field 0 keeps the real number.
    char* entry = out + done * kKinletListEntrySize;
    const auto field = [entry](int k) { return entry + k * kKinletText; };
    uint8_t label[kKinletLabelSize] = {};
    uint32_t size = 0, attach = 0, access = 0, emulation = 0, format = 0;
    std::snprintf(field(0), kKinletText, "%d", int(i));
    // `ok` tells only whether a request went through. After the first failure the short-circuit
    // skips the remaining requests for this partition. Each request overwrites `word`, so the
    // caller sees the word of the last one.
    bool ok = KinletCall(&QelIpmi::getKinletPartitionOSVolLabel, i, label, &word);
    if (ok) LabelText(label, field(1), kKinletText);
    ok = ok && KinletCall(&QelIpmi::getKinletPartitionSize, i, &size, &word);
    if (ok) std::snprintf(field(2), kKinletText, "%d MB", int(size));
    ok = ok && KinletCall(&QelIpmi::getKinletPartitionAttachState, i, &attach, &word);
    if (ok && attach <= 1) std::snprintf(field(3), kKinletText, "%s", attach == 1 ? "Attached" : "Detached");
    ok = ok && KinletCall(&QelIpmi::getKinletPartitionAccessType, i, &access, &word);
    if (ok && access <= 1) std::snprintf(field(4), kKinletText, "%s", access == 1 ? "Read/Write" : "Read Only ");
    ok = ok && KinletCall(&QelIpmi::getKinletPartitionEmulationType, i, &emulation, &word);
    // Indexed by type code and padded to six characters, so the column keeps its width.
    static constexpr const char* kEmulation[] = {"CD-DVD", "HDD   ", "Floppy"};
    if (ok && emulation < std::size(kEmulation)) std::snprintf(field(5), kKinletText, "%s", kEmulation[emulation]);
    ok = ok && KinletCall(&QelIpmi::getKinletPartitionFormatType, i, &format, &word);
    // The unfinished entry is not counted and later partitions are not tried, yet the method still
    // returns 0 with the entries completed before it.
    if (!ok) {
      QEL_TRACE_ASSERT();
      break;
    }
    if (format < std::size(kFormatList)) std::snprintf(field(6), kKinletText, "%s", kFormatList[format]);
    ++done;
  }
  *count = done;
  *status = word;
  return SYSCORE_SUCCESS;
}

// `value` works both ways: it brings in the partition index and takes back 1 when text was written
// or 0 when there is no operation to report.
int KinletPartitionGetStatusIndex(char* out, uint32_t* value) {
  if (out == nullptr || value == nullptr) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  // Comes before the index check, so a refused index also leaves the text empty.
  std::memset(out, 0, kKinletOpTextSize);
  if (!ValidIndex(*value)) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  KinletOperationStatus record{};
  KinletStatus word = 0;
  const uint32_t rc = KinletCallStatus(&QelIpmi::getQelKinletPartitionStatusIndex, &record, *value, &word);
  if (rc != 0) return SYSCORE_FAIL(rc);
  if (record.sdStatus == kNoOperation) {
    *value = 0;
    return SYSCORE_SUCCESS;
  }
  // Pads the state here; KinletPartitionGetStatusAll asks for it unpadded.
  OperationText(record, true, out);
  *value = 1;
  return SYSCORE_SUCCESS;
}

int KinletPartitionGetStatusAll(char* out, uint16_t* count) {
  if (out == nullptr || count == nullptr) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  std::memset(out, 0, kKinletOpAllSize);
  // One request fills the records of all partitions, so the array must have kKinletPartitionMax
  // elements.
  KinletOperationStatus records[kKinletPartitionMax] = {};
  KinletStatus word = 0;
  const uint32_t rc = KinletCallStatus(&QelIpmi::getQelKinletPartitionStatus, records, &word);
  if (rc != 0) return SYSCORE_FAIL(rc);
  uint16_t filled = 0;
  for (const KinletOperationStatus& r : records) {
    // Idle records are skipped and the rest packed together: if only the second and seventh are
    // active, they become entries 0 and 1. The index text inside each entry identifies the
    // partition.
    if (r.sdStatus == kNoOperation) continue;
    OperationText(r, false, out + filled * kKinletOpTextSize);
    ++filled;
  }
  *count = filled;
  return SYSCORE_SUCCESS;
}

// Seven properties and an all-null closing row make up the bound of 8. A null setter means the
// property can only be read.
const IndexedSdPropertyTableEntry oemKinletPartitionPropTable[8] = {
    {"KinletPartitionIndex", KinletPartitionGetIndex, nullptr},
    {"KinletPartitionSize", KinletPartitionGetSize, nullptr},
    {"KinletEmulationType", KinletPartitionGetEmulationType, KinletPartitionSetEmulationType},
    {"KinletPartitionFlashOSVolLabel", KinletPartitionGetFlashOSVolLabel, nullptr},
    {"KinletPartitionFormatType", KinletPartitionGetFormatType, nullptr},
    {"KinletPartitionAccessType", KinletPartitionGetAccessType, KinletPartitionSetAccessType},
    {"KinletPartitionAttachState", KinletPartitionGetAttachState, KinletPartitionSetAttachState},
    {nullptr, nullptr, nullptr},
};
