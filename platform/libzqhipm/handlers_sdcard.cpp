// The SD card (Kinlet storage) of the simulated controller: OEM request
// 0x30/0xA4 by subcommand. Answers: completion code, SD status, data.
//   store "sd.card"    flags, size (4, LE), available (4, LE)
//   store "sd.part.N"  label (6), attributes, size (4, LE), format byte
//   store "sd.boot"    index, label (6)
//   store "sd.op.N"    the last operation of partition N (0: the card):
//                      status, progress, value (4), code, start (8, LE,
//                      seconds), duration in seconds; it runs (status 26)
//                      until the duration has passed on the clock
// A partition without an operation answers SD status 8.
#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <string>

#include "sim_registry.h"
#include "sim_state.h"

namespace {

using namespace qelsim;

// These values travel in the first data byte of an answer, apart from the completion code. A
// stored operation never holds kSdPending: OperationStatus puts it in only while the duration is
// running.
constexpr uint8_t kSdOk = 0, kSdAbsent = 1, kSdNoPartition = 8, kSdPending = 26;
// Seconds the long operations take on the simulated card.
constexpr uint8_t kInitialiseSeconds = 30, kCreateSeconds = 10;
// Seven bytes that are answered, eight of start time and one of duration. OperationStatus treats a
// record of another length as no operation.
constexpr size_t kOpSize = 16;
constexpr uint8_t kCcRefused = 0x80;
// Initialised, enabled, present, good health; 2048 MB with 1536 free.
constexpr uint8_t kDefaultCard[9] = {0x94, 0x00, 0x08, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00};

std::string PartKey(unsigned index) { return "sd.part." + std::to_string(index); }
std::string OpKey(unsigned index) { return "sd.op." + std::to_string(index); }

std::vector<uint8_t> Card() { return StoreGetOr("sd.card", kDefaultCard); }
// Bit 0x04 is set in the default flags 0x94, so a card is present until the store holds flags
// without it.
bool Present() { return (Card()[0] & 0x04) != 0; }

// True only for indexes 1 to 16 with a full 12-byte record, so callers may read up to part[11]
// after it succeeds.
bool Partition(unsigned index, std::vector<uint8_t>* part) {
  return index >= 1 && index <= 16 && StoreGet(PartKey(index), part) && part->size() == 12;
}

// Bit i-1 stands for partition i: partitions 1 and 3 give 0x0005.
uint16_t Existing() {
  uint16_t mask = 0;
  std::vector<uint8_t> part;
  for (unsigned i = 1; i <= 16; ++i) {
    if (Partition(i, &part)) mask = uint16_t(mask | 1u << (i - 1));
  }
  return mask;
}

// Records an operation that started now and takes `seconds`.
void Started(unsigned index, uint8_t code, uint8_t seconds) {
  // The stored status and progress are already the final ones, 0 and 100. Nothing has to update
  // the record when the time is up, because OperationStatus overrides both until then.
  std::vector<uint8_t> op = {0, 100, 0, 0, 0, 0, code};
  const uint64_t now = uint64_t(std::time(nullptr));
  for (int b = 0; b < 8; ++b) op.push_back(uint8_t(now >> (8 * b)));
  op.push_back(seconds);
  StorePut(OpKey(index), op);
}
// With a duration of zero no elapsed time is below it, so the operation reads as finished at once.
void Done(unsigned index, uint8_t code) { Started(index, code, 0); }

// Replaces the data but leaves the completion code alone; a handler that wants both to signal a
// failure sets the code itself.
void Answer(SimAnswer& an, uint8_t sd, std::initializer_list<uint8_t> data = {}) {
  an.data = {sd};
  an.data.insert(an.data.end(), data);
}

// On false the answer is already filled in and the caller just returns.
bool NeedCard(SimAnswer& an) {
  if (Present()) return true;
  Answer(an, kSdAbsent);
  return false;
}

void CardInfo(const SimRequest&, SimAnswer& an) {
  const std::vector<uint8_t> card = Card();
  an.data = {kSdOk};
  an.data.insert(an.data.end(), card.begin(), card.end());
}

void Enable(const SimRequest& rq, SimAnswer& an) {
  if (rq.data.size() != 4 || rq.data[1] > 2) {
    an.completionCode = kCcInvalidDataField;
    return;
  }
  if (!NeedCard(an)) return;
  // All three actions change this copy, which is stored once at the end.
  std::vector<uint8_t> card = Card();
  if (rq.data[1] == 0) card[0] &= uint8_t(~0x10);
  if (rq.data[1] == 1) card[0] |= 0x10;
  if (rq.data[1] == 2) {
    card[0] |= 0x80;
    // The boot choice names a partition by index and label, so it goes together with the
    // partitions.
    for (unsigned i = 1; i <= 16; ++i) StoreErase(PartKey(i));
    StoreErase("sd.boot");
    // Copies the size over the available space: the default card goes from 1536 MB free back to
    // 2048.
    std::memcpy(&card[5], &card[1], 4);
    Journal("sd initialise");
    // The effects are stored at once; for 30 seconds only the reported status says the card is
    // still busy.
    Started(0, 0x01, kInitialiseSeconds);
  }
  StorePut("sd.card", card);
  Answer(an, kSdOk);
}

void IndexInfo(const SimRequest& rq, SimAnswer& an) {
  if (!NeedCard(an)) return;
  // A four-byte request asks whether one partition exists and gets the status alone. Other lengths
  // get the mask of existing partitions, high byte first: partitions 1 and 10 answer 0x02, 0x01.
  if (rq.data.size() == 4) {
    std::vector<uint8_t> part;
    Answer(an, Partition(rq.data[1], &part) ? kSdOk : kSdNoPartition);
    return;
  }
  const uint16_t mask = Existing();
  Answer(an, kSdOk, {uint8_t(mask >> 8), uint8_t(mask)});
}

void Attributes(const SimRequest& rq, SimAnswer& an) {
  std::vector<uint8_t> part;
  if (rq.data.size() < 2 || !Partition(rq.data[1], &part)) {
    an.completionCode = kCcRefused;
    Answer(an, kSdNoPartition);
    return;
  }
  an.data = {kSdOk};
  an.data.insert(an.data.end(), part.begin(), part.end());
  // The format is stored in the low three bits but answered in the top three: format 2 is sent as
  // 0x40.
  an.data.back() = uint8_t(part[11] << 5);
}

// Used for journal text only; the default covers 0x23, the one other code passed in.
const char* MaskOperationName(uint8_t code) {
  switch (code) {
    case 0x12: return "attach";
    case 0x13: return "detach";
    case 0x22: return "access";
    default: return "delete";
  }
}

// Applies `change` to each partition of the request's mask (bytes 1-2).
template <typename Change>
void EachOfMask(const SimRequest& rq, SimAnswer& an, uint8_t code, Change change) {
  if (rq.data.size() < 4) {
    an.completionCode = kCcRequestLengthInvalid;
    return;
  }
  const uint16_t mask = uint16_t(rq.data[1] << 8 | rq.data[2]);
  // All or nothing: one bit without a partition refuses the request before anything changes. With
  // partitions 1 and 3 present, mask 0x0003 is refused because of bit 0x0002.
  if (mask == 0 || (mask & ~Existing()) != 0) {
    Answer(an, kSdNoPartition);
    return;
  }
  for (unsigned i = 1; i <= 16; ++i) {
    if ((mask & (1u << (i - 1))) == 0) continue;
    std::vector<uint8_t> part;
    Partition(i, &part);
    // The change must store or erase the record itself; this loop only records the operation and
    // journals it.
    change(i, part);
    Done(i, code);
    Journal(std::string("sd ") + MaskOperationName(code) + " " + std::to_string(i));
  }
  Answer(an, kSdOk);
}

void Attach(const SimRequest& rq, SimAnswer& an) {
  EachOfMask(rq, an, 0x12, [](unsigned i, std::vector<uint8_t>& p) {
    // The top two bits become 01 for attached and 00 for detached, and the lower six stay: 0x09
    // becomes 0x49.
    p[6] = uint8_t((p[6] & 0x3F) | 0x40);
    StorePut(PartKey(i), p);
  });
}

void Detach(const SimRequest& rq, SimAnswer& an) {
  EachOfMask(rq, an, 0x13, [](unsigned i, std::vector<uint8_t>& p) {
    p[6] &= 0x3F;
    StorePut(PartKey(i), p);
  });
}

void SetAccess(const SimRequest& rq, SimAnswer& an) {
  if (rq.data.size() != 4 || rq.data[3] > 1) {
    an.completionCode = kCcInvalidDataField;
    return;
  }
  const uint8_t access = rq.data[3];
  EachOfMask(rq, an, 0x22, [access](unsigned i, std::vector<uint8_t>& p) {
    // Clears bits 3 and 4, then puts the access value in bit 3: 0x49 with access 0 becomes 0x41,
    // still attached.
    p[6] = uint8_t((p[6] & ~0x18) | access << 3);
    StorePut(PartKey(i), p);
  });
}

void Delete(const SimRequest& rq, SimAnswer& an) {
  EachOfMask(rq, an, 0x23, [](unsigned i, std::vector<uint8_t>& p) {
    // Read afresh for each partition, since the previous pass stored a new free size; a copy taken
    // before the loop would lose the space already given back.
    std::vector<uint8_t> card = Card();
    const uint32_t free = uint32_t(card[5] | card[6] << 8 | card[7] << 16 | uint32_t(card[8]) << 24) +
                          uint32_t(p[7] | p[8] << 8 | p[9] << 16 | uint32_t(p[10]) << 24);
    for (int b = 0; b < 4; ++b) card[5 + b] = uint8_t(free >> (8 * b));
    StorePut("sd.card", card);
    StoreErase(PartKey(i));
  });
}

void SetBoot(const SimRequest& rq, SimAnswer& an) {
  if (rq.data.size() != 11) {
    an.completionCode = kCcRequestLengthInvalid;
    return;
  }
  const uint8_t byLabel = rq.data[1];
  uint8_t index = rq.data[2];
  const std::vector<uint8_t> label(rq.data.begin() + 3, rq.data.begin() + 9);
  // Index 0 without a label search removes the boot choice, and succeeds even when none was set.
  if (byLabel == 0 && index == 0) {
    StoreErase("sd.boot");
    Answer(an, kSdOk);
    return;
  }
  std::vector<uint8_t> part;
  if (byLabel == 1) {
    // A search by label ignores the index in the request. The lowest matching partition wins, and
    // with no match the index stays 0, which Partition rejects below.
    index = 0;
    for (unsigned i = 1; i <= 16 && index == 0; ++i) {
      if (Partition(i, &part) && std::equal(label.begin(), label.end(), part.begin())) index = uint8_t(i);
    }
  }
  if (!Partition(index, &part)) {
    Answer(an, kSdNoPartition);
    return;
  }
  // The label is copied from the partition, not the request, so a choice by index stores it too.
  // GetBoot returns this copy without looking at the partition again.
  std::vector<uint8_t> boot{index};
  boot.insert(boot.end(), part.begin(), part.begin() + 6);
  StorePut("sd.boot", boot);
  Answer(an, kSdOk);
}

void GetBoot(const SimRequest&, SimAnswer& an) {
  std::vector<uint8_t> boot;
  if (!StoreGet("sd.boot", &boot) || boot.size() != 7) {
    Answer(an, kSdNoPartition);
    return;
  }
  an.data = {kSdOk};
  an.data.insert(an.data.end(), boot.begin(), boot.end());
}

void Create(const SimRequest& rq, SimAnswer& an) {
  if (rq.data.size() != 15) {
    an.completionCode = kCcRequestLengthInvalid;
    return;
  }
  if (!NeedCard(an)) return;
  const uint8_t index = rq.data[1];
  std::vector<uint8_t> part;
  // An index in use is refused like one out of range; a partition has to be deleted before its
  // index can be created again.
  if (index == 0 || index > 16 || Partition(index, &part)) {
    Answer(an, 99);
    return;
  }
  const uint8_t afd = rq.data[8];
  const uint32_t size = uint32_t(rq.data[9] | rq.data[10] << 8 | rq.data[11] << 16 | uint32_t(rq.data[12]) << 24);
  std::vector<uint8_t> card = Card();
  const uint32_t free = uint32_t(card[5] | card[6] << 8 | card[7] << 16 | uint32_t(card[8]) << 24);
  // Checked before the subtraction below, which would otherwise wrap. From 1536 MB free, a
  // partition of 512 leaves 1024.
  if (size == 0 || size > free) {
    Answer(an, 99);
    return;
  }
  for (int b = 0; b < 4; ++b) card[5 + b] = uint8_t((free - size) >> (8 * b));
  StorePut("sd.card", card);
  part.assign(rq.data.begin() + 2, rq.data.begin() + 8);
  // Repacks the request byte: bits 0-2 stay, bit 7 moves to the access bit 3, and bits 3-5 become
  // the format byte. 0x8A gives attributes 0x0A and format 1. Bits 6 and 7 are clear, so a new
  // partition starts detached.
  part.push_back(uint8_t((afd & 7) | ((afd >> 7) & 1) << 3));
  for (int b = 0; b < 4; ++b) part.push_back(uint8_t(size >> (8 * b)));
  part.push_back(uint8_t((afd >> 3) & 7));
  StorePut(PartKey(index), part);
  Journal("sd create " + std::to_string(index) + " size " + std::to_string(size));
  Started(index, 0x20, kCreateSeconds);
  Answer(an, kSdOk);
}

void OperationStatus(const SimRequest& rq, SimAnswer& an) {
  if (rq.data.size() != 4) {
    an.completionCode = kCcRequestLengthInvalid;
    return;
  }
  const uint8_t index = rq.data[1];
  std::vector<uint8_t> op;
  if (!StoreGet(OpKey(index), &op) || op.size() != kOpSize) {
    // Without a record the card itself counts as idle and well, while a partition answers status
    // 8.
    op = {uint8_t(index == 0 ? kSdOk : kSdNoPartition), 0, 0, 0, 0, 0, 0};
  } else {
    uint64_t start = 0;
    for (int b = 0; b < 8; ++b) start |= uint64_t(op[7 + b]) << (8 * b);
    const uint64_t now = uint64_t(std::time(nullptr));
    // A clock set back behind the start counts as no time elapsed instead of wrapping to a huge
    // value.
    const uint64_t elapsed = now > start ? now - start : 0;
    if (elapsed < op[15]) {
      op[0] = kSdPending;
      // Three seconds into a ten-second create gives 30. The divisor cannot be zero here, as
      // elapsed is below it.
      op[1] = uint8_t(elapsed * 100 / op[15]);
    }
    // Start and duration stay internal; with the index appended, both branches answer eight bytes.
    op.resize(7);
  }
  an.data = op;
  an.data.push_back(index);
}

#define SD_ROW(sub, label, fn) {.netFn = 0x30, .command = 0xA4, .subCommand = sub, .name = label, .handle = fn}
constexpr SimHandlerRow kRows[] = {
    SD_ROW(0x00, "SD card information", CardInfo),     SD_ROW(0x01, "SD card enable", Enable),
    SD_ROW(0x10, "SD partition index", IndexInfo),     SD_ROW(0x11, "SD partition attributes", Attributes),
    SD_ROW(0x12, "SD partition attach", Attach),       SD_ROW(0x13, "SD partition detach", Detach),
    SD_ROW(0x14, "SD set boot partition", SetBoot),    SD_ROW(0x15, "SD get boot partition", GetBoot),
    SD_ROW(0x20, "SD partition create", Create),       SD_ROW(0x22, "SD partition access", SetAccess),
    SD_ROW(0x23, "SD partition delete", Delete),       SD_ROW(0x25, "SD operation status", OperationStatus),
};
const SimHandlerTable kTable{kRows};

}  // namespace
