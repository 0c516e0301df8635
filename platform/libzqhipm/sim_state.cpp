#include "sim_state.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>  // renameat2
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <algorithm>
#include <atomic>
#include <string>

#include "common/nowait_file.h"
#include "sim_times.h"
#include "platform/state/state_folder.h"

namespace qelsim {
namespace {

const char* StateFolderName() { return standin::SettingOf(standin::kQelsimFolder); }
bool StateFolderUsable(bool again = false) { return standin::FolderUsable(standin::kQelsimFolder, again); }

constexpr const char* kLockFile = ".lock";
constexpr const char* kStoreDir = "store";
constexpr const char* kLogFile = "requests.log";
constexpr const char* kAccountFile = "account";
constexpr size_t kAccountItems = 3;

// The lock file stays open between locks of a thread: taking the lock is one
// flock and one fstat. Each thread has its own open file, so threads exclude
// each other as processes do.
struct HeldLockFile {
  std::string path;
  int fd = -1;
  ~HeldLockFile() {
    if (fd >= 0) close(fd);
  }
};

thread_local int t_lockDepth = 0;
thread_local HeldLockFile t_lockFile;
// Closes the thread's lock file. Also run in a forked child, which would
// otherwise share the parent's open lock file, and so its lock.
void DropLockFile() {
  if (t_lockFile.fd >= 0) close(t_lockFile.fd);
  t_lockFile.fd = -1;
  t_lockFile.path.clear();
}

std::string StateDirName() { return StateFolderName(); }

std::string StoreDir() { return StateDirName() + "/" + kStoreDir; }

// Makes the state directory again (checked as at first use), and the store
// when the path lies in it, for a file about to be created there.
bool MakeDirsFor(const std::string& path) {
  const std::string dir = StateDirName();
  if (path.compare(0, dir.size() + 1, dir + "/") != 0) return true;
  if (!StateFolderUsable(true)) return false;
  const std::string store = StoreDir();
  if (path.compare(0, store.size() + 1, store + "/") == 0) mkdir(store.c_str(), 0700);
  return true;
}

// Runs open_file in a usable state directory; when a directory on the way
// is missing (a first use, or one removed meanwhile) creates it and runs
// open_file once more.
template <class Open>
int OpenCreatingDirs(const std::string& path, Open open_file) {
  if (!StateFolderUsable()) {
    errno = EACCES;
    return -1;
  }
  int fd = open_file();
  if (fd < 0 && errno == ENOENT && MakeDirsFor(path)) fd = open_file();
  return fd;
}

bool WriteAll(int fd, const char* bytes, size_t length) {
  size_t done = 0;
  while (done < length) {
    ssize_t w = write(fd, bytes + done, length - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    done += size_t(w);
  }
  return true;
}

// Opens the lock file of path into t_lockFile unless it is open already.
void OpenLockFile(const std::string& path) {
  if (t_lockFile.fd >= 0 && t_lockFile.path == path) return;
  if (t_lockFile.fd >= 0) close(t_lockFile.fd);
  t_lockFile.path = path;
  t_lockFile.fd =
      OpenCreatingDirs(path, [&] { return open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600); });
}


// The shared page <state>/account: the answer account and a count of the
// changes made to the state's files (other than the log) through this code.
enum SharedSlot : size_t { kSlotHanded, kSlotFreed, kSlotBadFree, kSlotChanges, kSharedSlots };

bool FileGone(int fd) {
  struct stat st {};
  return fstat(fd, &st) != 0 || st.st_nlink == 0;
}

struct SharedPage {
  std::mutex mutex;
  std::string dir;  // the state directory mapped
  int fd = -1;
  uint64_t* slots = nullptr;

  void Unmap() {
    if (slots != nullptr) munmap(slots, kSharedSlots * sizeof(uint64_t));
    if (fd >= 0) close(fd);
    slots = nullptr;
    fd = -1;
    dir.clear();
  }
  // The page of the current state directory, mapped again when the
  // directory changed, or (with `strict`, or after `suspect`) when its file
  // was removed. nullptr when it cannot be made.
  uint64_t* Slots(bool strict) {
    const char* current = StateFolderName();
    std::lock_guard<std::mutex> guard(mutex);
    if (slots != nullptr && dir == current && !((strict || suspect) && FileGone(fd))) {
      suspect = false;
      return slots;
    }
    suspect = false;
    Unmap();
    const std::string want = std::string(current) + "/" + kAccountFile;
    const int f =
        OpenCreatingDirs(want, [&] { return open(want.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600); });
    if (f < 0) return nullptr;
    struct stat st {};
    const off_t size = off_t(kSharedSlots * sizeof(uint64_t));
    if (fstat(f, &st) != 0 || (st.st_size < size && ftruncate(f, size) != 0)) {
      close(f);
      return nullptr;
    }
    void* map = mmap(nullptr, size_t(size), PROT_READ | PROT_WRITE, MAP_SHARED, f, 0);
    if (map == MAP_FAILED) {
      close(f);
      return nullptr;
    }
    fd = f;
    dir = current;
    slots = static_cast<uint64_t*>(map);
    return slots;
  }
  // Set when the log had to be opened anew: the directory may be new too.
  std::atomic<bool> suspect{false};
};
SharedPage g_shared;

// The request log, kept open while the state directory stays the same and
// nothing was removed from it (StateChanges), and the lines gathered for it.
constexpr size_t kLogGathered = 32 * 1024;
struct KeptLog {
  std::mutex mutex;
  std::string dir;
  int fd = -1;
  uint64_t changes = 0;
  std::string pending;

  // `create`: make the state directory again if it is missing (not for a
  // directory left behind, whose lines are then dropped).
  void WritePending(bool create = true) {
    if (pending.empty()) return;
    if (fd < 0) {
      const std::string path = dir + "/" + kLogFile;
      auto openLog = [&] { return open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666); };
      fd = create ? OpenCreatingDirs(path, openLog) : openLog();
      g_shared.suspect = true;
    }
    // Whole lines in one write: O_APPEND keeps lines of processes writing at once whole.
    if (fd >= 0) WriteAll(fd, pending.data(), pending.size());
    pending.clear();
  }
  // Lines gathered so far belong to the log as it was; after a change, the
  // log is opened again if it is not the file of that name any more.
  void Follow(const char* current, uint64_t now) {
    if (changes == now && dir == current) return;
    WritePending(dir == current);
    if (fd >= 0 && (dir != current || FileGone(fd))) {
      close(fd);
      fd = -1;
    }
    dir = current;
    changes = now;
  }
  ~KeptLog() {
    WritePending(false);
    if (fd >= 0) close(fd);
  }
};
KeptLog g_log;

void FlushLog() {
  std::lock_guard<std::mutex> guard(g_log.mutex);
  g_log.WritePending();
}

void NoteChange() {
  if (uint64_t* slots = g_shared.Slots(false)) __atomic_fetch_add(&slots[kSlotChanges], 1, __ATOMIC_RELAXED);
}
}  // namespace

std::string StateDir() {
  StateFolderUsable();
  return StateDirName();
}

bool StateUsable() { return StateFolderUsable(); }

std::string StatePath(const char* name) { return StateDirName() + "/" + name; }

StateLock::StateLock() {
  if (t_lockDepth++ > 0) return;
  SimTimesEnter();
  static std::once_flag atFork;
  std::call_once(atFork, [] { pthread_atfork(nullptr, nullptr, &DropLockFile); });
  const std::string path = StatePath(kLockFile);
  // A lock file removed while open (the state directory was removed) no
  // longer excludes anyone: it is opened again by its name.
  for (int attempt = 0; attempt < 3; ++attempt) {
    OpenLockFile(path);
    if (t_lockFile.fd < 0) return;
    while (flock(t_lockFile.fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    struct stat st {};
    if (fstat(t_lockFile.fd, &st) != 0 || st.st_nlink > 0) return;
    DropLockFile();
  }
}

StateLock::~StateLock() {
  if (--t_lockDepth > 0) return;
  if (t_lockFile.fd >= 0) flock(t_lockFile.fd, LOCK_UN);
  SimTimesLeave();
}

bool StoreKeyValid(const std::string& key) {
  if (key.empty() || key.size() > 200 || key[0] == '.') return false;
  for (char c : key) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
              c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

namespace {
// Reads fd to its end into text and closes it.
bool ReadAll(int fd, std::string* text) {
  text->clear();
  if (fd < 0) return false;
  constexpr size_t kStep = 4096;
  for (;;) {
    const size_t at = text->size();
    text->resize(at + kStep);
    ssize_t n = read(fd, text->data() + at, kStep);
    if (n < 0 && errno == EINTR) {
      text->resize(at);
      continue;
    }
    text->resize(at + size_t(n > 0 ? n : 0));
    // A short read of a regular file is its end.
    if (n < ssize_t(kStep)) break;
  }
  close(fd);
  return true;
}
}  // namespace

bool ReadTextFile(const std::string& path, std::string* text) {
  return ReadAll(qel::OpenNoWait(path.c_str(), O_RDONLY, qel::kFileRegular), text);
}

bool ReadStateFile(const std::string& path, std::string* text) {
  text->clear();
  if (!StateFolderUsable()) return false;
  return ReadAll(qel::OpenNoWait(path.c_str(), O_RDONLY | O_NOFOLLOW, qel::kFileRegular), text);
}

bool WriteFileAtomic(const std::string& path, std::span<const uint8_t> bytes) {
  const std::string tmp = path + ".tmpXXXXXX";
  std::vector<char> name;
  int fd = OpenCreatingDirs(path, [&] {
    name.assign(tmp.begin(), tmp.end());
    name.push_back('\0');
    return mkostemp(name.data(), O_CLOEXEC);
  });
  if (fd < 0) return false;
  if (!WriteAll(fd, reinterpret_cast<const char*>(bytes.data()), bytes.size())) {
    close(fd);
    unlink(name.data());
    return false;
  }
  close(fd);
  // An existing record is swapped with the new file, then the old one is
  // removed: a reader sees the old or the new record, never a part. Plain
  // rename over it would do the same, but ext4 then writes the new file out
  // at once, which costs more than the whole request.
  if (renameat2(AT_FDCWD, name.data(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0) {
    unlink(name.data());
    NoteChange();
    return true;
  }
  if (rename(name.data(), path.c_str()) != 0) {
    unlink(name.data());
    return false;
  }
  NoteChange();
  return true;
}

void AppendLog(const std::string& line, bool now) {
  static std::once_flag atFork;
  std::call_once(atFork, [] { pthread_atfork(&FlushLog, nullptr, nullptr); });
  const uint64_t changes = StateChanges();
  const char* current = StateFolderName();
  std::lock_guard<std::mutex> guard(g_log.mutex);
  g_log.Follow(current, changes);
  g_log.pending += line;
  if (now || g_log.pending.size() >= kLogGathered) g_log.WritePending();
}

void AccountAdd(AccountItem item) {
  if (uint64_t* slots = g_shared.Slots(false)) __atomic_fetch_add(&slots[size_t(item)], 1, __ATOMIC_RELAXED);
}

uint64_t AccountCount(AccountItem item) {
  uint64_t* slots = g_shared.Slots(true);
  return slots != nullptr ? __atomic_load_n(&slots[size_t(item)], __ATOMIC_RELAXED) : 0;
}

void AccountClear() {
  if (uint64_t* slots = g_shared.Slots(true)) {
    for (size_t i = kSlotHanded; i <= kSlotBadFree; ++i) __atomic_store_n(&slots[i], 0, __ATOMIC_RELAXED);
  }
}

uint64_t StateChanges() {
  static std::atomic<uint64_t> unmapped{0};
  uint64_t* slots = g_shared.Slots(false);
  // Without the page every call counts as a change.
  return slots != nullptr ? __atomic_load_n(&slots[kSlotChanges], __ATOMIC_RELAXED) : ~unmapped++;
}

bool StateRemove(const char* name) {
  if (!StateFolderUsable()) return false;
  FlushLog();
  const bool removed = unlink(StatePath(name).c_str()) == 0;
  NoteChange();
  return removed;
}

void AppendText(const std::string& path, const std::string& text) {
  int fd = OpenCreatingDirs(
      path, [&] { return open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666); });
  if (fd < 0) return;
  WriteAll(fd, text.data(), text.size());
  close(fd);
  NoteChange();
}

bool StoreGet(const std::string& key, std::vector<uint8_t>* value) {
  value->clear();
  if (!StoreKeyValid(key)) return false;
  std::string text;
  if (!ReadStateFile(StoreDir() + "/" + key, &text)) return false;
  value->assign(text.begin(), text.end());
  return true;
}

bool StorePut(const std::string& key, std::span<const uint8_t> value) {
  if (!StoreKeyValid(key)) return false;
  StateLock lock;
  return WriteFileAtomic(StoreDir() + "/" + key, value);
}

bool StoreErase(const std::string& key) {
  if (!StoreKeyValid(key)) return false;
  StateLock lock;
  if (!StateFolderUsable()) return false;
  const bool removed = unlink((StoreDir() + "/" + key).c_str()) == 0;
  NoteChange();
  return removed;
}

std::vector<std::string> StoreKeys() {
  std::vector<std::string> keys;
  if (!StateFolderUsable()) return keys;
  DIR* dir = opendir(StoreDir().c_str());
  if (dir == nullptr) return keys;
  while (struct dirent* e = readdir(dir)) {
    std::string name = e->d_name;
    if (StoreKeyValid(name) && name.find(".tmp") == std::string::npos) keys.push_back(name);
  }
  closedir(dir);
  std::sort(keys.begin(), keys.end());
  return keys;
}

uint64_t StoreCounter(const std::string& key) {
  std::vector<uint8_t> value;
  if (!StoreGet(key, &value)) return 0;
  std::string text(value.begin(), value.end());
  return std::strtoull(text.c_str(), nullptr, 10);
}

void StoreAddCounter(const std::string& key, uint64_t delta) {
  StateLock lock;
  std::string text = std::to_string(StoreCounter(key) + delta);
  StorePut(key, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

std::vector<uint8_t> StoreGetOr(const std::string& key, std::span<const uint8_t> fallback) {
  std::vector<uint8_t> value;
  StoreGet(key, &value);
  std::vector<uint8_t> out(fallback.begin(), fallback.end());
  for (size_t i = 0; i < out.size() && i < value.size(); ++i) out[i] = value[i];
  return out;
}

void StateClear() {
  StateLock lock;
  for (const std::string& key : StoreKeys()) StoreErase(key);
  for (const char* name : {kLogFile, "faults", "journal"}) StateRemove(name);
  AccountClear();
}

void Journal(const std::string& line) { AppendText(StatePath("journal"), line + "\n"); }

std::string HexBytes(std::span<const uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 3);
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i != 0) out += ' ';
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 0x0F];
  }
  return out;
}

bool ParseHexBytes(const std::string& text, std::vector<uint8_t>* bytes) {
  bytes->clear();
  int high = -1;
  for (char c : text) {
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else if (c == ' ' || c == ':' || c == ',') {
      if (high >= 0) return false;
      continue;
    } else {
      return false;
    }
    if (high < 0) {
      high = v;
    } else {
      bytes->push_back(uint8_t(high << 4 | v));
      high = -1;
    }
  }
  return high < 0;
}

}  // namespace qelsim
