// State of the simulated controller's flash engine (the libipmi.so.1
// stand-in). It lives beside the host-library stand-in's state, in the
// directory named by QELSIM_STATE (default /tmp/qelsim-state):
//   flash/controller  key=value lines: the SCSI generic name that reaches
//                     the controller, flash layout, engine mode
//   flash/faults      fault script, one "point count value" per line; count
//                     is a number of answers or "*" for every answer
//   flash/journal     one line per call, appended
//   flash/image.bin   the uploaded image
// and two records of the host-library stand-in's store (one file per key
// under store/, written under the lock file .lock). The folder is found and
// checked as the host-library stand-in does (a refused one fails the
// session); its files are opened without following links, and read without
// waiting.
//   device.id         the Get Device ID answer: firmware revision 1 and 2 at
//                     bytes 2 and 3, the build at byte 12; a finished update
//                     writes the new firmware there
//   flasher.attached  1 once the virtual USB device is attached
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/nowait_file.h"
#include "platform/state/state_folder.h"

namespace flashsim {

inline std::string BaseDir() { return standin::SettingOf(standin::kQelsimFolder); }

inline bool FolderUsable(bool again = false) { return standin::FolderUsable(standin::kQelsimFolder, again); }

inline std::string PathOf(const std::string& name) { return BaseDir() + "/flash/" + name; }

using standin::ReadStateText;
using standin::WriteStateText;

// Device ID answer bytes that carry the running firmware.
constexpr size_t kDeviceIdRev1 = 2;
constexpr size_t kDeviceIdRev2 = 3;
constexpr size_t kDeviceIdBuild = 12;
constexpr size_t kDeviceIdSize = 15;

inline std::optional<std::vector<uint8_t>> StoreRead(const std::string& key) {
  std::string text;
  if (!ReadStateText(BaseDir() + "/store/" + key, &text)) return std::nullopt;
  return std::vector<uint8_t>(text.begin(), text.end());
}

// Replaces a record whole, under the store's lock.
inline bool StoreWrite(const std::string& key, const std::vector<uint8_t>& value) {
  const std::string base = BaseDir();
  if (!FolderUsable(true)) return false;
  mkdir((base + "/store").c_str(), 0700);
  int lock = open((base + "/.lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (lock >= 0) flock(lock, LOCK_EX);
  const std::string path = base + "/store/" + key;
  const std::string temp = path + ".flash-tmp";
  bool ok = WriteStateText(temp, std::string(value.begin(), value.end()));
  ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
  if (lock >= 0) close(lock);
  return ok;
}

// Defaults of a fresh controller.
inline const std::map<std::string, std::string>& Defaults() {
  static const std::map<std::string, std::string> defaults = {
      {"sg", "sg3"},              {"erase_block", "0x10000"}, {"flash_start", "0"},
      {"flash_size", "0x4000000"}, {"used_start", "0x100000"}, {"used_size", "0x3f00000"},
      {"env_start", "0x1f00000"}, {"env_size", "0x10000"},    {"name", "ujt-fw"},
      {"update_polls", "3"},      {"keep_version", "0"},      {"mode", "normal"},
      {"polls", "0"},             {"next_offset", "0"},
  };
  return defaults;
}

class Controller {
 public:
  Controller() {
    values_ = Defaults();
    std::string text;
    ReadStateText(PathOf("controller"), &text);
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
      size_t eq = line.find('=');
      if (eq != std::string::npos) values_[line.substr(0, eq)] = line.substr(eq + 1);
    }
  }
  std::string Text(const std::string& key) const {
    auto it = values_.find(key);
    return it == values_.end() ? std::string() : it->second;
  }
  long long Number(const std::string& key) const { return std::strtoll(Text(key).c_str(), nullptr, 0); }
  void Set(const std::string& key, const std::string& value) { values_[key] = value; }
  void Set(const std::string& key, long long value) { values_[key] = std::to_string(value); }
  // A state that cannot be kept is named once per process: the engine then
  // refuses what needs it (qelsim seed makes the folder).
  void Save() const {
    std::string text;
    for (const auto& [k, v] : values_) text += k + '=' + v + '\n';
    static bool named = false;
    if (!WriteStateText(PathOf("controller"), text) && !named) {
      named = true;
      std::fprintf(stderr, "libipmi.so.1: the flash engine's state cannot be written in %s\n",
                   (BaseDir() + "/flash").c_str());
    }
  }

 private:
  std::map<std::string, std::string> values_;
};

// Takes one answer of the fault script for the point; true when a fault
// applies, with its value.
inline bool TakeFault(const std::string& point, long long* value) {
  std::vector<std::string> lines;
  {
    std::string text;
    ReadStateText(PathOf("faults"), &text);
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
  }
  bool hit = false;
  for (std::string& line : lines) {
    std::istringstream fields(line);
    std::string name, count, v;
    if (!(fields >> name >> count >> v) || name != point || hit) continue;
    if (count == "*") {
      hit = true;
    } else {
      long long left = std::strtoll(count.c_str(), nullptr, 0);
      if (left <= 0) continue;
      hit = true;
      line = name + " " + std::to_string(left - 1) + " " + v;
    }
    *value = std::strtoll(v.c_str(), nullptr, 0);
  }
  if (hit) {
    std::string text;
    for (const std::string& line : lines) text += line + '\n';
    WriteStateText(PathOf("faults"), text);
  }
  return hit;
}

inline void Journal(const std::string& line) { WriteStateText(PathOf("journal"), line + '\n', true); }

inline uint8_t ToBcd(long long v) { return uint8_t(((v / 10) % 10) * 16 + v % 10); }

}  // namespace flashsim
