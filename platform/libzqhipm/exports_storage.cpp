// Typed functions of the storage network function (0x0A): the SDR
// repository and SEL caches, the SEL clock and FRU inventory areas. Each
// builds the standard requests (repository info, Get SDR / Get SEL Entry
// walks by record id, FRU reads in pieces) and runs them through the engine.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <unordered_map>
#include <vector>

#include "common/byteorder.h"
#include "exports_common.h"

using namespace qelsim;

namespace {

constexpr uint8_t kStorage = 0x0A;
constexpr uint16_t kLastRecord = 0xFFFF;
constexpr size_t kSdrSize = 64;
constexpr size_t kSelSize = 16;
constexpr size_t kMaxRecords = 65535;
constexpr uint8_t kFruPiece = 16;

// Status of a request that answered no data although it succeeded.
constexpr uint32_t kNoAnswer = 0x10FF;
constexpr uint32_t kShortAnswer = 0x1000u | kCcRequestLengthInvalid;

// Runs a request; true with the answer data when it succeeded.
bool Run(const char* function, const std::string& args, const SimRequest& rq, std::vector<uint8_t>* data,
         uint32_t* status = nullptr) {
  SimOutcome out = SimRun(function, args, rq);
  uint32_t st = SimTypedStatus(out);
  if (st == 0 && out.nullAnswer) st = kNoAnswer;
  if (status != nullptr) *status = st;
  if (st != 0) return false;
  *data = out.answer.data;
  return true;
}

uint8_t* Copy(const std::vector<uint8_t>& data, size_t from, size_t length) {
  uint8_t* answer = SimAllocAnswer(length);
  for (size_t i = 0; answer != nullptr && i < length && from + i < data.size(); ++i) answer[i] = data[from + i];
  return answer;
}

// Count from a repository / SEL info answer (bytes 1-2): 0, or the status.
uint32_t InfoCount(const char* function, uint8_t command, uint32_t* count) {
  std::vector<uint8_t> info;
  uint32_t status = 0;
  if (!Run(function, "", Request(kStorage, command, {}), &info, &status)) return status;
  if (info.size() < 3) return kShortAnswer;
  *count = qel::GetLe16(&info[1]);
  return 0;
}

// Completion codes of a Get SDR asked for more bytes than the controller
// answers at once: cannot return that many, request or response length.
bool PieceTooLarge(uint32_t status) {
  return status == (0x1000u | 0xCA) || status == (0x1000u | kCcRequestLengthInvalid) || status == (0x1000u | 0xC8) ||
         status == (0x1000u | 0xFF);
}

// One record by id: Get SDR (0x23) reads the 5-byte header and then the
// body in pieces, Get SEL Entry (0x43) the whole entry. 0, or the status.
uint32_t ReadRecord(const char* function, uint8_t command, uint16_t id, std::vector<uint8_t>* record,
                    uint16_t* next) {
  std::vector<uint8_t> a;
  uint32_t status = 0;
  const uint8_t first = command == 0x23 ? 5 : 0xFF;
  SimRequest rq = Request(kStorage, command, {0, 0, uint8_t(id), uint8_t(id >> 8), 0, first});
  if (!Run(function, SimArg("id", id), rq, &a, &status)) return status;
  if (a.size() < 2 + (command == 0x23 ? 5u : kSelSize)) return kShortAnswer;
  *next = qel::GetLe16(&a[0]);
  record->assign(a.begin() + 2, a.end());
  if (command != 0x23) return 0;
  const size_t length = std::min<size_t>(kSdrSize, 5u + (*record)[4]);
  // The body in one request; a controller that cannot answer that many
  // bytes at once gets it asked for in pieces.
  size_t piece = length - record->size();
  while (record->size() < length) {
    const uint8_t count = uint8_t(std::min(piece, length - record->size()));
    rq = Request(kStorage, command, {0, 0, uint8_t(id), uint8_t(id >> 8), uint8_t(record->size()), count});
    if (!Run(function, SimArg("id", id), rq, &a, &status)) {
      if (piece > kFruPiece && PieceTooLarge(status)) {
        piece = kFruPiece;
        continue;
      }
      return status;
    }
    if (a.size() < 3) return kShortAnswer;
    record->insert(record->end(), a.begin() + 2, a.end());
  }
  record->resize(kSdrSize, 0);
  return 0;
}

struct CachedRecord {
  uint16_t id;
  std::vector<uint8_t> bytes;
};

// A walk by record id from the first record. It ends at the last-record
// mark, at an id met before (a loop), or after `bound` records. 0, or the
// status of the read that failed.
uint32_t Walk(const char* function, uint8_t command, size_t bound, std::vector<CachedRecord>* records) {
  records->clear();
  std::set<uint16_t> seen;
  uint16_t id = 0;
  while (records->size() < bound) {
    CachedRecord r{};
    uint16_t next = kLastRecord;
    const uint32_t status = ReadRecord(function, command, id, &r.bytes, &next);
    if (status != 0) return status;
    r.id = qel::GetLe16(r.bytes.data());
    if (!seen.insert(r.id).second) break;
    records->push_back(std::move(r));
    if (next == kLastRecord || seen.count(next) != 0) break;
    id = next;
  }
  return 0;
}

// A repository or log copied at attach: the records in order, found by
// index or by record id, until the detach.
struct Cache {
  bool attached = false;
  std::vector<CachedRecord> records;
  std::unordered_map<uint16_t, size_t> byId;  // the first record of each id
};

std::mutex g_cacheMutex;
Cache g_sdr;
Cache g_sel;

uint32_t Attach(const char* function, uint8_t infoCommand, uint8_t getCommand, Cache* cache) {
  uint32_t count = 0;
  uint32_t status = InfoCount(function, infoCommand, &count);
  std::vector<CachedRecord> records;
  if (status == 0 && count != 0) status = Walk(function, getCommand, std::min<size_t>(count + 1, kMaxRecords), &records);
  std::lock_guard<std::mutex> guard(g_cacheMutex);
  // A copy that could not be made leaves the cache detached.
  cache->attached = status == 0;
  if (status != 0) records.clear();
  cache->records = std::move(records);
  cache->byId.clear();
  for (size_t i = 0; i < cache->records.size(); ++i) cache->byId.emplace(cache->records[i].id, i);
  return status;
}

uint32_t Detach(const char* function, Cache* cache) {
  {
    std::lock_guard<std::mutex> guard(g_cacheMutex);
    cache->attached = false;
    cache->records.clear();
    cache->byId.clear();
  }
  return SimTypedStatus(SimRunLocal(function, ""));
}

// The status of a call answered from an attached cache: journalled, and a
// fault rule may still fail it (a null answer counts as 0x10FF).
uint32_t LocalStatus(const char* function, const std::string& args = "") {
  SimOutcome out = SimRunLocal(function, args);
  const uint32_t status = SimTypedStatus(out);
  return status != 0 ? status : out.nullAnswer ? kNoAnswer : 0;
}

uint32_t Count(const char* function, uint8_t infoCommand, const Cache& cache, uint32_t* status) {
  uint32_t count = 0, st = 0;
  bool attached;
  {
    std::lock_guard<std::mutex> guard(g_cacheMutex);
    attached = cache.attached;
    count = uint32_t(cache.records.size());
  }
  if (attached) {
    st = LocalStatus(function);
  } else {
    st = InfoCount(function, infoCommand, &count);
  }
  if (status != nullptr) *status = st;
  return st == 0 ? count : 0;
}

// A copy of one cached record (by index, or by id when `byId`), or false.
bool Cached(const Cache& cache, uint32_t key, bool byId, std::vector<uint8_t>* bytes) {
  std::lock_guard<std::mutex> guard(g_cacheMutex);
  size_t at = key;
  if (byId) {
    auto found = cache.byId.find(uint16_t(key));
    if (key > 0xFFFF || found == cache.byId.end()) return false;
    at = found->second;
  }
  if (at >= cache.records.size()) return false;
  *bytes = cache.records[at].bytes;
  return true;
}

bool Attached(const Cache& cache) {
  std::lock_guard<std::mutex> guard(g_cacheMutex);
  return cache.attached;
}

// A record by index, from the cache or, when it is not attached, from a walk.
uint8_t* ByIndex(const char* function, uint8_t getCommand, const Cache& cache, uint32_t index, size_t size) {
  std::vector<uint8_t> bytes;
  if (Attached(cache)) {
    if (LocalStatus(function, SimArg("index", index)) != 0 || !Cached(cache, index, false, &bytes)) return nullptr;
    return Copy(bytes, 0, size);
  }
  std::vector<CachedRecord> records;
  if (Walk(function, getCommand, kMaxRecords, &records) != 0 || index >= records.size()) return nullptr;
  return Copy(records[index].bytes, 0, size);
}

// The handle list's words: the number of records, zero, the record ids.
std::vector<uint16_t> HandleWords(const std::vector<CachedRecord>& records) {
  std::vector<uint16_t> words{uint16_t(records.size()), 0};
  words.reserve(2 + records.size());
  for (const CachedRecord& r : records) words.push_back(r.id);
  return words;
}

}  // namespace

extern "C" {

ZQHIPM_API uint32_t ZQHIPMSDRCacheAttach(void) { return Attach("ZQHIPMSDRCacheAttach", 0x20, 0x23, &g_sdr); }

ZQHIPM_API uint32_t ZQHIPMSDRCacheDetach(void) { return Detach("ZQHIPMSDRCacheDetach", &g_sdr); }

ZQHIPM_API uint32_t ZQHIPMGetNumSDREntries(uint32_t* status) {
  return Count("ZQHIPMGetNumSDREntries", 0x20, g_sdr, status);
}

ZQHIPM_API uint16_t* ZQHIPMGetSDRHandleList(void) {
  std::vector<uint16_t> words;
  if (Attached(g_sdr)) {
    if (LocalStatus("ZQHIPMGetSDRHandleList") != 0) return nullptr;
    std::lock_guard<std::mutex> guard(g_cacheMutex);
    words = HandleWords(g_sdr.records);
  } else {
    std::vector<CachedRecord> records;
    if (Walk("ZQHIPMGetSDRHandleList", 0x23, kMaxRecords, &records) != 0) return nullptr;
    words = HandleWords(records);
  }
  uint8_t* list = SimAllocAnswer(words.size() * sizeof(uint16_t));
  if (list != nullptr) std::memcpy(list, words.data(), words.size() * sizeof(uint16_t));
  return reinterpret_cast<uint16_t*>(list);
}

ZQHIPM_API uint8_t* ZQHIPMGetSDR(uint16_t handle) {
  std::vector<uint8_t> bytes;
  if (Attached(g_sdr)) {
    if (LocalStatus("ZQHIPMGetSDR", SimArg("id", handle)) != 0 || !Cached(g_sdr, handle, true, &bytes))
      return nullptr;
    return Copy(bytes, 0, kSdrSize);
  }
  uint16_t next = 0;
  if (ReadRecord("ZQHIPMGetSDR", 0x23, handle, &bytes, &next) != 0) return nullptr;
  return Copy(bytes, 0, kSdrSize);
}

ZQHIPM_API uint8_t* ZQHIPMGetSDRByIndex(uint32_t index) {
  return ByIndex("ZQHIPMGetSDRByIndex", 0x23, g_sdr, index, kSdrSize);
}

ZQHIPM_API uint32_t ZQHIPMSELCacheAttach(void) { return Attach("ZQHIPMSELCacheAttach", 0x40, 0x43, &g_sel); }

ZQHIPM_API uint32_t ZQHIPMSELCacheDetach(void) { return Detach("ZQHIPMSELCacheDetach", &g_sel); }

ZQHIPM_API uint32_t ZQHIPMGetNumSELEntries(uint32_t* status) {
  return Count("ZQHIPMGetNumSELEntries", 0x40, g_sel, status);
}

ZQHIPM_API uint8_t* ZQHIPMGetSELEntryByIndex(uint32_t index) {
  return ByIndex("ZQHIPMGetSELEntryByIndex", 0x43, g_sel, index, kSelSize);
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
