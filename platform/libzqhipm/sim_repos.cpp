#include "sim_repos.h"

#include <ctime>

#include "common/byteorder.h"
#include "sim_state.h"

namespace qelsim {
namespace {

constexpr const char* kSdrKey = "sdr.records";
constexpr const char* kSelKey = "sel.records";
constexpr const char* kSelAdded = "sel.added";
constexpr const char* kSelErased = "sel.erased";
constexpr size_t kSdrHeader = 5;

template <size_t N>
std::vector<std::array<uint8_t, N>> Slots(const char* key) {
  std::vector<uint8_t> bytes;
  StoreGet(key, &bytes);
  std::vector<std::array<uint8_t, N>> slots(bytes.size() / N);
  for (size_t i = 0; i < slots.size(); ++i) {
    for (size_t j = 0; j < N; ++j) slots[i][j] = bytes[i * N + j];
  }
  return slots;
}

uint16_t NextId(const std::vector<uint8_t>& bytes, size_t slot) {
  if (bytes.size() < slot) return 1;
  uint16_t last = qel::GetLe16(&bytes[bytes.size() - slot]);
  return last >= 0xFFFE ? 0 : uint16_t(last + 1);
}

bool Append(const char* key, size_t slot, std::span<const uint8_t> record, uint16_t* id) {
  StateLock lock;
  std::vector<uint8_t> bytes;
  StoreGet(key, &bytes);
  if (bytes.size() / slot >= kRepoMaxRecords) return false;
  const uint16_t next = NextId(bytes, slot);
  if (next == 0) return false;
  std::vector<uint8_t> padded(slot, 0);
  for (size_t i = 0; i < record.size() && i < slot; ++i) padded[i] = record[i];
  qel::PutLe16(&padded[0], next);
  bytes.insert(bytes.end(), padded.begin(), padded.end());
  if (!StorePut(key, bytes)) return false;
  if (id != nullptr) *id = next;
  return true;
}

void PutTime(const char* key) {
  uint8_t now[4];
  qel::PutLe32(now, uint32_t(std::time(nullptr)));
  StorePut(key, now);
}

uint32_t GetTime(const char* key) {
  std::vector<uint8_t> v;
  return StoreGet(key, &v) && v.size() == 4 ? qel::GetLe32(v.data()) : 0;
}

}  // namespace

std::vector<SdrSlot> SdrRecords() { return Slots<kSdrSlot>(kSdrKey); }
std::vector<SelEntry> SelRecords() { return Slots<kSelEntry>(kSelKey); }

bool SdrAppend(std::span<const uint8_t> record, uint16_t* id) {
  if (record.size() < kSdrHeader || kSdrHeader + record[4] > kSdrSlot || record.size() > kSdrSlot) return false;
  return Append(kSdrKey, kSdrSlot, record, id);
}

bool SelAppend(std::span<const uint8_t> entry, uint16_t* id) {
  if (entry.size() != kSelEntry) return false;
  StateLock lock;
  if (!Append(kSelKey, kSelEntry, entry, id)) return false;
  PutTime(kSelAdded);
  return true;
}

bool SelAppendMany(std::span<const uint8_t> entries, size_t* added) {
  if (entries.size() % kSelEntry != 0) return false;
  StateLock lock;
  std::vector<uint8_t> bytes;
  StoreGet(kSelKey, &bytes);
  size_t count = 0;
  for (size_t at = 0; at < entries.size(); at += kSelEntry) {
    const uint16_t next = NextId(bytes, kSelEntry);
    if (next == 0 || bytes.size() / kSelEntry >= kRepoMaxRecords) return false;
    bytes.insert(bytes.end(), entries.begin() + long(at), entries.begin() + long(at + kSelEntry));
    qel::PutLe16(&bytes[bytes.size() - kSelEntry], next);
    ++count;
  }
  if (!StorePut(kSelKey, bytes)) return false;
  PutTime(kSelAdded);
  if (added != nullptr) *added = count;
  return true;
}

void SelErase() {
  StateLock lock;
  StoreErase(kSelKey);
  PutTime(kSelErased);
}

void SdrErase() { StoreErase(kSdrKey); }

uint32_t SelAddTime() { return GetTime(kSelAdded); }
uint32_t SelEraseTime() { return GetTime(kSelErased); }

}  // namespace qelsim
