// The simulated controller's SDR repository and SEL, kept in the store:
// "sdr.records" holds 64-byte slots (a record and zero padding), "sel.records"
// 16-byte SEL entries, both in record order. Record ids are the entries' own
// bytes 0-1; appending gives the next id.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace qelsim {

constexpr size_t kSdrSlot = 64;
constexpr size_t kSelEntry = 16;
constexpr size_t kRepoMaxRecords = 65534;  // ids 1..0xFFFE

using SdrSlot = std::array<uint8_t, kSdrSlot>;
using SelEntry = std::array<uint8_t, kSelEntry>;

// The records of a store file in order, with the first record of each id.
template <size_t N>
struct RecordFile {
  std::vector<std::array<uint8_t, N>> records;
  std::vector<uint32_t> firstById;  // 1 + the index, 0 when no record has the id
  std::optional<size_t> Find(uint16_t id) const {
    if (firstById.empty() || firstById[id] == 0) return std::nullopt;
    return firstById[id] - 1;
  }
};
using SdrFile = RecordFile<kSdrSlot>;
using SelFile = RecordFile<kSelEntry>;

// The repository and the log as parsed, kept while the store file stays
// the same (no change counted in StateChanges, the same file, size and
// times): requests read them without reading the file again.
std::shared_ptr<const SdrFile> SdrView();
std::shared_ptr<const SelFile> SelView();
std::vector<SdrSlot> SdrRecords();
std::vector<SelEntry> SelRecords();
// Append with the next record id written into bytes 0-1; false when full or
// the record is malformed (an SDR needs its 5-byte header and must fit 64).
bool SdrAppend(std::span<const uint8_t> record, uint16_t* id = nullptr);
bool SelAppend(std::span<const uint8_t> entry, uint16_t* id = nullptr);
bool SelAppendMany(std::span<const uint8_t> entries, size_t* added);
void SelErase();
void SdrErase();
// Seconds of the last SEL addition and erasure (0 before any).
uint32_t SelAddTime();
uint32_t SelEraseTime();

}  // namespace qelsim
