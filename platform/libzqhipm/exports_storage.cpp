// Typed functions of the storage network function (0x0A): the SDR
// repository and SEL caches, the SEL clock and FRU inventory areas. Each
// builds the standard requests (repository info, Get SDR / Get SEL Entry
// walks by record id, FRU reads in pieces) and runs them through the engine.
#include <cstring>
#include <vector>

#include "common/byteorder.h"
#include "exports_common.h"

using namespace qelsim;

namespace {

constexpr uint8_t kStorage = 0x0A;
constexpr uint16_t kLastRecord = 0xFFFF;
constexpr size_t kSdrSize = 64;
constexpr size_t kSelSize = 16;
constexpr size_t kMaxRecords = 4096;
constexpr uint8_t kFruPiece = 16;

// Runs a request; true with the answer data when it succeeded.
bool Run(const char* function, const std::string& args, const SimRequest& rq, std::vector<uint8_t>* data,
         uint32_t* status = nullptr) {
  SimOutcome out = SimRun(function, args, rq);
  uint32_t st = SimTypedStatus(out);
  if (status != nullptr) *status = st;
  if (st != 0 || out.nullAnswer) return false;
  *data = out.answer.data;
  return true;
}

uint8_t* Copy(const std::vector<uint8_t>& data, size_t from, size_t length) {
  uint8_t* answer = SimAllocAnswer(length);
  for (size_t i = 0; answer != nullptr && i < length && from + i < data.size(); ++i) answer[i] = data[from + i];
  return answer;
}

// Count from a repository / SEL info answer (bytes 1-2).
uint32_t InfoCount(const char* function, uint8_t command) {
  std::vector<uint8_t> info;
  if (!Run(function, "", Request(kStorage, command, {}), &info) || info.size() < 3) return 0;
  return qel::GetLe16(&info[1]);
}

// Record ids of a Get SDR (0x23) or Get SEL Entry (0x43) walk, in order.
std::vector<uint16_t> Walk(const char* function, uint8_t command, size_t stopAt = kMaxRecords) {
  std::vector<uint16_t> ids;
  uint16_t id = 0;
  while (ids.size() < stopAt && ids.size() < kMaxRecords) {
    std::vector<uint8_t> a;
    SimRequest rq = Request(kStorage, command, {0, 0, uint8_t(id), uint8_t(id >> 8), 0, 0xFF});
    if (!Run(function, SimArg("id", id), rq, &a) || a.size() < 4) break;
    ids.push_back(qel::GetLe16(&a[2]));
    uint16_t next = qel::GetLe16(&a[0]);
    if (next == kLastRecord || next == id) break;
    id = next;
  }
  return ids;
}

uint8_t* Record(const char* function, uint8_t command, uint16_t id, size_t size) {
  std::vector<uint8_t> a;
  SimRequest rq = Request(kStorage, command, {0, 0, uint8_t(id), uint8_t(id >> 8), 0, 0xFF});
  if (!Run(function, SimArg("id", id), rq, &a)) return nullptr;
  return Copy(a, 2, size);
}

}  // namespace

extern "C" {

ZQHIPM_API uint32_t ZQHIPMSDRCacheAttach(void) {
  std::vector<uint8_t> info;
  uint32_t status = 0;
  Run("ZQHIPMSDRCacheAttach", "", Request(kStorage, 0x20, {}), &info, &status);
  return status;
}

ZQHIPM_API uint32_t ZQHIPMSDRCacheDetach(void) { return SimTypedStatus(SimRunLocal("ZQHIPMSDRCacheDetach", "")); }

ZQHIPM_API uint32_t ZQHIPMGetNumSDREntries(void) { return InfoCount("ZQHIPMGetNumSDREntries", 0x20); }

ZQHIPM_API uint16_t* ZQHIPMGetSDRHandleList(void) {
  std::vector<uint16_t> ids = Walk("ZQHIPMGetSDRHandleList", 0x23);
  std::vector<uint16_t> words{uint16_t(ids.size()), 0};
  words.insert(words.end(), ids.begin(), ids.end());
  uint8_t* list = SimAllocAnswer(words.size() * sizeof(uint16_t));
  if (list != nullptr) std::memcpy(list, words.data(), words.size() * sizeof(uint16_t));
  return reinterpret_cast<uint16_t*>(list);
}

ZQHIPM_API uint8_t* ZQHIPMGetSDR(uint16_t handle) { return Record("ZQHIPMGetSDR", 0x23, handle, kSdrSize); }

ZQHIPM_API uint8_t* ZQHIPMGetSDRByIndex(uint32_t index) {
  if (index == 0) return nullptr;
  std::vector<uint16_t> ids = Walk("ZQHIPMGetSDRByIndex", 0x23, index);
  if (ids.size() < index) return nullptr;
  return Record("ZQHIPMGetSDRByIndex", 0x23, ids[index - 1], kSdrSize);
}

ZQHIPM_API uint32_t ZQHIPMSELCacheAttach(void) {
  std::vector<uint8_t> info;
  uint32_t status = 0;
  Run("ZQHIPMSELCacheAttach", "", Request(kStorage, 0x40, {}), &info, &status);
  return status;
}

ZQHIPM_API uint32_t ZQHIPMSELCacheDetach(void) { return SimTypedStatus(SimRunLocal("ZQHIPMSELCacheDetach", "")); }

ZQHIPM_API uint32_t ZQHIPMGetNumSELEntries(void) { return InfoCount("ZQHIPMGetNumSELEntries", 0x40); }

ZQHIPM_API uint8_t* ZQHIPMGetSELEntryByIndex(uint32_t index) {
  if (index == 0) return nullptr;
  std::vector<uint16_t> ids = Walk("ZQHIPMGetSELEntryByIndex", 0x43, index);
  if (ids.size() < index) return nullptr;
  return Record("ZQHIPMGetSELEntryByIndex", 0x43, ids[index - 1], kSelSize);
}

ZQHIPM_API uint32_t ZQHIPMSetSELTime(uint32_t seconds, uint32_t timeout) {
  return TypedSet("ZQHIPMSetSELTime", Args({{"time", seconds}, {"timeout", timeout}}),
                  Request(kStorage, 0x49,
                          {uint8_t(seconds), uint8_t(seconds >> 8), uint8_t(seconds >> 16), uint8_t(seconds >> 24)}));
}

ZQHIPM_API uint8_t* ZQHIPMGetSELTime(uint32_t* status, uint32_t timeout) {
  return TypedGet("ZQHIPMGetSELTime", Args({{"timeout", timeout}}), Request(kStorage, 0x48, {}), 4, status);
}

ZQHIPM_API uint32_t ZQHIPMClearSEL(uint8_t eraseCode, uint8_t* eraseStatus) {
  if (eraseStatus != nullptr) *eraseStatus = 1;
  std::vector<uint8_t> reservation, progress;
  uint32_t status = 0;
  if (!Run("ZQHIPMClearSEL", "", Request(kStorage, 0x42, {}), &reservation, &status)) return status;
  if (reservation.size() < 2) return 0x1000u | kCcRequestLengthInvalid;
  SimRequest rq = Request(kStorage, 0x47, {reservation[0], reservation[1], 'C', 'L', 'R', eraseCode});
  if (!Run("ZQHIPMClearSEL", SimArg("erase", eraseCode), rq, &progress, &status)) return status;
  if (eraseStatus != nullptr) *eraseStatus = 0;
  return 0;
}

ZQHIPM_API uint8_t* ZQHIPMReadFRUData(uint8_t slaveAddress, uint8_t channel, uint8_t device, uint8_t areaType,
                                      uint8_t record, uint32_t* status, uint32_t timeout) {
  const std::string args = Args({{"sa", slaveAddress}, {"ch", channel}, {"device", device}, {"area", areaType},
                                 {"record", record}, {"timeout", timeout}});
  uint32_t st = 0;
  auto fail = [&](uint32_t code) -> uint8_t* {
    if (status != nullptr) *status = code;
    return nullptr;
  };
  std::vector<uint8_t> info;
  if (!Run("ZQHIPMReadFRUData", args, Request(kStorage, 0x10, {device}, slaveAddress), &info, &st)) return fail(st);
  if (info.size() < 2) return fail(0x1000u | kCcRequestLengthInvalid);
  const size_t size = qel::GetLe16(&info[0]);
  // Reads `count` bytes at `offset` in pieces; false on any failure.
  auto read = [&](size_t offset, size_t count, std::vector<uint8_t>* out) {
    out->clear();
    while (out->size() < count) {
      size_t at = offset + out->size();
      uint8_t n = uint8_t(count - out->size() < kFruPiece ? count - out->size() : kFruPiece);
      std::vector<uint8_t> a;
      SimRequest rq = Request(kStorage, 0x11, {device, uint8_t(at), uint8_t(at >> 8), n}, slaveAddress);
      if (!Run("ZQHIPMReadFRUData", args, rq, &a, &st)) return false;
      if (a.empty() || a[0] == 0 || a[0] > n || a.size() < size_t(1 + a[0])) {
        st = 0x1000u | kCcRequestLengthInvalid;
        return false;
      }
      out->insert(out->end(), a.begin() + 1, a.begin() + 1 + a[0]);
    }
    return true;
  };
  std::vector<uint8_t> header, area;
  if (areaType < 1 || areaType > 5) return fail(0x1000u | kCcInvalidDataField);
  if (!read(0, 8, &header)) return fail(st);
  const size_t offset = size_t(header[areaType]) * 8;
  if (offset == 0 || offset + 2 > size) return fail(0x1000u | kCcNotPresent);
  if (!read(offset, 2, &area)) return fail(st);
  const size_t length = size_t(area[1]) * 8;
  if (length < 2 || offset + length > size) return fail(0x1000u | kCcNotPresent);
  if (!read(offset, length, &area)) return fail(st);
  if (status != nullptr) *status = 0;
  return Copy(area, 0, length);
}

}  // extern "C"
