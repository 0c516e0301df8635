// State of the simulated controller's flash engine, shared by the
// stand-ins that play the controller for the flasher (libipmi.so.1 and the
// flasher's answers inside libzqhipm.so.8). Everything lives in files of
// one directory, "$QELSIM_STATE/flash" (default /tmp/qelsim-state/flash):
//   controller  key=value lines: firmware, model, generation, attach state,
//               the SCSI generic name that reaches the controller, flash
//               layout, engine mode
//   faults      fault script, one "point count value" per line; count is a
//               number of answers or "*" for every answer; each answer that
//               uses a line counts it down
//   journal     one line per call, appended
//   image.bin   the uploaded image
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace flashsim {

inline std::string Dir() {
  const char* base = std::getenv("QELSIM_STATE");
  return std::string(base && *base ? base : "/tmp/qelsim-state") + "/flash";
}

inline std::string PathOf(const std::string& name) { return Dir() + "/" + name; }

// Defaults of a fresh controller.
inline const std::map<std::string, std::string>& Defaults() {
  static const std::map<std::string, std::string> defaults = {
      {"fw_rev1", "1"},           {"fw_rev2", "0x20"},        {"fw_build", "1"},
      {"model", "3"},             {"generation", "6"},        {"attached", "0"},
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
    std::ifstream in(PathOf("controller"));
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
  void Save() const {
    std::ofstream out(PathOf("controller"), std::ios::trunc);
    for (const auto& [k, v] : values_) out << k << '=' << v << '\n';
  }

 private:
  std::map<std::string, std::string> values_;
};

// Takes one answer of the fault script for the point; true when a fault
// applies, with its value.
inline bool TakeFault(const std::string& point, long long* value) {
  std::vector<std::string> lines;
  {
    std::ifstream in(PathOf("faults"));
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
    std::ofstream out(PathOf("faults"), std::ios::trunc);
    for (const std::string& line : lines) out << line << '\n';
  }
  return hit;
}

inline void Journal(const std::string& line) {
  std::ofstream out(PathOf("journal"), std::ios::app);
  out << line << '\n';
}

inline uint8_t ToBcd(long long v) { return uint8_t(((v / 10) % 10) * 16 + v % 10); }

}  // namespace flashsim
