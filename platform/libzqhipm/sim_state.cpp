#include "sim_state.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>

namespace qelsim {
namespace {

constexpr const char* kStateVariable = "QELSIM_STATE";
constexpr const char* kDefaultState = "/tmp/qelsim-state";
constexpr const char* kLockFile = ".lock";
constexpr const char* kStoreDir = "store";

thread_local int t_lockDepth = 0;
thread_local int t_lockFd = -1;

void MakeDir(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "qelsim: cannot create %s: %s\n", path.c_str(), std::strerror(errno));
  }
}

std::string StoreDir() {
  std::string dir = StateDir() + "/" + kStoreDir;
  MakeDir(dir);
  return dir;
}

}  // namespace

std::string StateDir() {
  const char* value = std::getenv(kStateVariable);
  std::string dir = (value != nullptr && value[0] != '\0') ? value : kDefaultState;
  MakeDir(dir);
  return dir;
}

std::string StatePath(const char* name) { return StateDir() + "/" + name; }

StateLock::StateLock() {
  if (t_lockDepth++ > 0) return;
  std::string path = StatePath(kLockFile);
  t_lockFd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (t_lockFd < 0) return;
  while (flock(t_lockFd, LOCK_EX) != 0 && errno == EINTR) {
  }
}

StateLock::~StateLock() {
  if (--t_lockDepth > 0) return;
  if (t_lockFd >= 0) {
    flock(t_lockFd, LOCK_UN);
    close(t_lockFd);
    t_lockFd = -1;
  }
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

bool ReadTextFile(const std::string& path, std::string* text) {
  text->clear();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  char chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text->append(chunk, n);
  std::fclose(f);
  return true;
}

bool WriteFileAtomic(const std::string& path, std::span<const uint8_t> bytes) {
  std::string tmp = path + ".tmpXXXXXX";
  std::vector<char> name(tmp.begin(), tmp.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t w = write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      close(fd);
      unlink(name.data());
      return false;
    }
    done += size_t(w);
  }
  close(fd);
  if (rename(name.data(), path.c_str()) != 0) {
    unlink(name.data());
    return false;
  }
  return true;
}

void AppendText(const std::string& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "ab");
  if (f == nullptr) return;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

bool StoreGet(const std::string& key, std::vector<uint8_t>* value) {
  value->clear();
  if (!StoreKeyValid(key)) return false;
  std::string text;
  if (!ReadTextFile(StoreDir() + "/" + key, &text)) return false;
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
  return unlink((StoreDir() + "/" + key).c_str()) == 0;
}

std::vector<std::string> StoreKeys() {
  std::vector<std::string> keys;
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
  for (const char* name : {"requests.log", "faults", "journal"}) unlink(StatePath(name).c_str());
}

void Journal(const std::string& line) { AppendText(StatePath("journal"), line + "\n"); }

std::string HexBytes(std::span<const uint8_t> bytes) {
  std::string out;
  char part[4];
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(part, sizeof part, i ? " %02x" : "%02x", bytes[i]);
    out += part;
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
