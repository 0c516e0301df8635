// The SDR repository and the SEL of the simulated controller (storage,
// 0x20-0x23 and 0x40-0x47), answered from the records of sim_repos.h.
#include <algorithm>
#include <vector>

#include "common/byteorder.h"
#include "sim_registry.h"
#include "sim_repos.h"
#include "sim_state.h"

namespace {

using namespace qelsim;

constexpr uint8_t kRepoVersion = 0x51;
constexpr uint16_t kLast = 0xFFFF;
constexpr uint8_t kWholeRecord = 0xFF;
constexpr uint8_t kCcNoSuchRecord = kCcNotPresent;
constexpr uint8_t kCcCannotReturn = 0xCA;
constexpr uint8_t kEraseStart = 0xAA;
constexpr uint8_t kEraseStatus = 0x00;
constexpr uint8_t kEraseCompleted = 0x01;
// Both reserve commands hand out this one id and nothing changes it, so a reservation does not
// expire when entries are added.
constexpr uint16_t kReservation = 0x0001;

// Shared by both info commands, which differ in slot size and times. The count must not exceed
// kRepoMaxRecords, or the unsigned subtraction for the free space wraps.
void PutInfo(SimAnswer& an, size_t count, size_t slot, uint32_t added, uint32_t erased, uint8_t support) {
  an.data.assign(14, 0);
  an.data[0] = kRepoVersion;
  qel::PutLe16(&an.data[1], uint16_t(count));
  // The free space has to fit 16 bits, so 80,000 free bytes are reported as 65,534.
  qel::PutLe16(&an.data[3], uint16_t((kRepoMaxRecords - count) * slot > 0xFFFE ? 0xFFFE
                                                                                : (kRepoMaxRecords - count) * slot));
  qel::PutLe32(&an.data[5], added);
  qel::PutLe32(&an.data[9], erased);
  an.data[13] = support;
}

void SdrInfo(const SimRequest&, SimAnswer& an) { PutInfo(an, SdrView()->records.size(), kSdrSlot, 0, 0, 0x02); }

void SelInfo(const SimRequest&, SimAnswer& an) {
  PutInfo(an, SelView()->records.size(), kSelEntry, SelAddTime(), SelEraseTime(), 0x02);
}

void Reserve(const SimRequest&, SimAnswer& an) { an.data = {uint8_t(kReservation), uint8_t(kReservation >> 8)}; }

// Get SDR / Get SEL Entry: reservation (2), record id (2, 0 = first,
// 0xFFFF = last), offset, byte count (0xFF = to the end).
template <size_t N>
void GetRecord(const SimRequest& rq, SimAnswer& an, const RecordFile<N>& file, size_t Length(const uint8_t*)) {
  if (rq.data.size() != 6) {
    an.completionCode = kCcRequestLengthInvalid;
    return;
  }
  const auto& records = file.records;
  const uint16_t id = qel::GetLe16(&rq.data[2]);
  // The record count doubles as the "not found" mark. First and last are taken only from a file
  // with records, which keeps size() - 1 from wrapping.
  size_t at = records.size();
  if (id == 0 && !records.empty()) at = 0;
  else if (id == kLast && !records.empty()) at = records.size() - 1;
  else if (const std::optional<size_t> found = file.Find(id)) at = *found;
  if (at == records.size()) {
    an.completionCode = kCcNoSuchRecord;
    return;
  }
  const uint8_t* record = records[at].data();
  const size_t length = Length(record);
  const size_t offset = rq.data[4];
  // For a whole read the count is what remains after the offset: length 40 and offset 30 give 10.
  // An offset past the end gives 0 instead of wrapping, and the next check refuses it. An offset
  // equal to the length passes and returns just the next id.
  const size_t count = rq.data[5] == kWholeRecord ? length - (offset < length ? offset : length) : rq.data[5];
  if (offset > length || offset + count > length) {
    an.completionCode = kCcCannotReturn;
    return;
  }
  // A client walks the file by sending this id in its next request until it gets 0xFFFF.
  const uint16_t next = at + 1 < records.size() ? qel::GetLe16(records[at + 1].data()) : kLast;
  an.data = {uint8_t(next), uint8_t(next >> 8)};
  an.data.insert(an.data.end(), record + offset, record + offset + count);
}

// Byte 4 counts what follows the five-byte header, so 43 means 48 bytes. The cap at the slot size
// keeps a large length byte from reading past the slot.
size_t SdrLength(const uint8_t* r) { return std::min(kSdrSlot, size_t(5) + r[4]); }
size_t SelLength(const uint8_t*) { return kSelEntry; }

// What SdrView returns lives until this whole call ends, by which time GetRecord has copied the
// bytes into the answer.
void GetSdr(const SimRequest& rq, SimAnswer& an) { GetRecord(rq, an, *SdrView(), SdrLength); }
void GetSel(const SimRequest& rq, SimAnswer& an) { GetRecord(rq, an, *SelView(), SelLength); }

void AddSel(const SimRequest& rq, SimAnswer& an) {
  uint16_t id = 0;
  // The size is checked first, so SelAppend sees only full entries, and the id is answered only
  // once it succeeded.
  if (rq.data.size() != kSelEntry) {
    an.completionCode = kCcRequestLengthInvalid;
  } else if (!SelAppend(rq.data, &id)) {
    an.completionCode = 0xC4;  // out of space
  } else {
    an.data = {uint8_t(id), uint8_t(id >> 8)};
  }
}

void ClearSel(const SimRequest& rq, SimAnswer& an) {
  if (rq.data.size() != 6) {
    an.completionCode = kCcRequestLengthInvalid;
    return;
  }
  // Comes before the other checks, so even a status query needs the id from Reserve SEL.
  if (qel::GetLe16(&rq.data[0]) != kReservation) {
    an.completionCode = 0xC5;  // reservation cancelled or invalid
    return;
  }
  if (rq.data[2] != 'C' || rq.data[3] != 'L' || rq.data[4] != 'R' ||
      (rq.data[5] != kEraseStart && rq.data[5] != kEraseStatus)) {
    an.completionCode = kCcInvalidDataField;
    return;
  }
  // The erase finishes within this call, so start and status both answer "completed"; a status
  // query leaves the records alone.
  if (rq.data[5] == kEraseStart) SelErase();
  an.data = {kEraseCompleted};
}

// Reserve serves both repositories, as the reservation id is the same for each.
constexpr SimHandlerRow kRows[] = {
    {.netFn = 0x0A, .command = 0x20, .name = "Get SDR Repository Info", .handle = SdrInfo},
    {.netFn = 0x0A, .command = 0x22, .name = "Reserve SDR Repository", .handle = Reserve},
    {.netFn = 0x0A, .command = 0x23, .name = "Get SDR", .handle = GetSdr},
    {.netFn = 0x0A, .command = 0x40, .name = "Get SEL Info", .handle = SelInfo},
    {.netFn = 0x0A, .command = 0x42, .name = "Reserve SEL", .handle = Reserve},
    {.netFn = 0x0A, .command = 0x43, .name = "Get SEL Entry", .handle = GetSel},
    {.netFn = 0x0A, .command = 0x44, .name = "Add SEL Entry", .handle = AddSel},
    {.netFn = 0x0A, .command = 0x47, .name = "Clear SEL", .handle = ClearSel},
};
const SimHandlerTable kTable{kRows};

}  // namespace
