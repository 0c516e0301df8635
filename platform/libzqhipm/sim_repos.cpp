/*
 * Keeps the SDR and SEL records as flat files of fixed-size slots and hands out parsed, shared
 * snapshots of them. Reads go through a KeptFile, which compares the state's change count, the
 * path and a file stamp before it reuses the last parse. Appends take the state lock, read the
 * whole file, number the new record after the last one and write the file back. That write moves
 * the change count, so the next read parses again.
 */
#include "sim_repos.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <mutex>
#include <string>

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
std::shared_ptr<const RecordFile<N>> Parse(const char* key) {
  // A missing file leaves bytes empty and gives a file with no records. Trailing bytes short of a
  // full slot are dropped: 40 bytes of 16-byte entries give 2 records.
  std::vector<uint8_t> bytes;
  StoreGet(key, &bytes);
  auto file = std::make_shared<RecordFile<N>>();
  file->records.resize(bytes.size() / N);
  // One place for each 16-bit id, so Find can index with whatever id a request carries.
  file->firstById.assign(0x10000, 0);
  for (size_t i = 0; i < file->records.size(); ++i) {
    std::copy(bytes.begin() + long(i * N), bytes.begin() + long(i * N + N), file->records[i].begin());
    // Stores the index plus one, as 0 means no record. When an id occurs twice, the earlier record
    // keeps the place.
    uint32_t& first = file->firstById[qel::GetLe16(&bytes[i * N])];
    if (first == 0) first = uint32_t(i + 1);
  }
  return file;
}

// What tells one version of a file from another.
struct FileStamp {
  bool present = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};
  bool operator==(const FileStamp& o) const {
    return present == o.present && device == o.device && inode == o.inode && size == o.size &&
           modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
           changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
  }
};

FileStamp Stamp(const std::string& path) {
  struct stat st {};
  // A file that cannot be examined gets the default stamp, so a missing file equals itself and its
  // empty parse is kept too.
  if (stat(path.c_str(), &st) != 0) return {};
  return {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

// A store file's records, parsed again only when the file changed: a
// change counted by the state (which files changed by this code add to), or
// another file, size or time under the same name.
template <size_t N>
class KeptFile {
 public:
  explicit KeptFile(const char* key) : key_(key) {}
  std::shared_ptr<const RecordFile<N>> Get() {
    // The count first, then the file: a change made after either is seen
    // by the next call.
    const uint64_t changes = StateChanges();
    const std::string path = StatePath((std::string("store/") + key_).c_str());
    const FileStamp stamp = Stamp(path);
    std::lock_guard<std::mutex> guard(mutex_);
    if (!file_ || changes != changes_ || path != path_ || !(stamp == stamp_)) {
      file_ = Parse<N>(key_);
      changes_ = changes;
      path_ = path;
      stamp_ = stamp;
    }
    // The caller shares ownership: a later parse replaces file_, but a snapshot already handed out
    // stays valid and unchanged.
    return file_;
  }

 private:
  const char* key_;
  std::mutex mutex_;
  std::shared_ptr<const RecordFile<N>> file_;
  uint64_t changes_ = 0;
  std::string path_;
  FileStamp stamp_;
};

KeptFile<kSdrSlot> g_sdrFile(kSdrKey);
KeptFile<kSelEntry> g_selFile(kSelKey);

// Looks only at the last slot, since records lie in append order. An empty file starts at 1, a
// last id of 0x0005 gives 6, and 0xFFFE or above gives 0, which callers take as no id left.
uint16_t NextId(const std::vector<uint8_t>& bytes, size_t slot) {
  if (bytes.size() < slot) return 1;
  uint16_t last = qel::GetLe16(&bytes[bytes.size() - slot]);
  return last >= 0xFFFE ? 0 : uint16_t(last + 1);
}

bool Append(const char* key, size_t slot, std::span<const uint8_t> record, uint16_t* id) {
  // Held from the read to the write, so that two processes cannot both take the same next id.
  // StorePut locks again inside, which nests.
  StateLock lock;
  std::vector<uint8_t> bytes;
  StoreGet(key, &bytes);
  if (bytes.size() / slot >= kRepoMaxRecords) return false;
  const uint16_t next = NextId(bytes, slot);
  if (next == 0) return false;
  std::vector<uint8_t> padded(slot, 0);
  for (size_t i = 0; i < record.size() && i < slot; ++i) padded[i] = record[i];
  // Overwrites whatever id the caller's record carried in bytes 0-1.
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
  // A missing value, or one that is not 4 bytes long, reads as 0.
  return StoreGet(key, &v) && v.size() == 4 ? qel::GetLe32(v.data()) : 0;
}

}  // namespace

std::shared_ptr<const SdrFile> SdrView() { return g_sdrFile.Get(); }
std::shared_ptr<const SelFile> SelView() { return g_selFile.Get(); }
// Copies the records out; SdrView avoids that copy.
std::vector<SdrSlot> SdrRecords() { return SdrView()->records; }
std::vector<SelEntry> SelRecords() { return SelView()->records; }

bool SdrAppend(std::span<const uint8_t> record, uint16_t* id) {
  // Byte 4 counts the bytes after the header, so at most 59 fit: 5 + 59 = 64. The size test comes
  // first because record[4] needs it.
  if (record.size() < kSdrHeader || kSdrHeader + record[4] > kSdrSlot || record.size() > kSdrSlot) return false;
  return Append(kSdrKey, kSdrSlot, record, id);
}

bool SelAppend(std::span<const uint8_t> entry, uint16_t* id) {
  if (entry.size() != kSelEntry) return false;
  // Spans both writes, so the entry and its addition time change under one lock.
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
    // Returning here leaves the stored log untouched, as the new entries are so far only in
    // memory: either the whole batch is added or none of it.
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
