// The simulated driver's state: a directory (named by NVMESIM_STATE, default
// "nvmesim" of the working folder, held to the rule of
// platform/state/state_folder.h) with "state.txt", firmware image files and
// "requests.log". A missing folder holds no adapters.
//
// state.txt holds "key=value" lines. Lines before the first "[adapter]"
// are global settings; each "[adapter]" starts one adapter, in the order
// the driver lists them. '#' starts a comment line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nvmesim {

struct Setting {
  std::string key;
  std::string value;
};

class Section {
 public:
  std::optional<std::string> Get(const std::string& key) const;
  std::string Text(const std::string& key, const std::string& fallback = "") const;
  uint64_t Number(const std::string& key, uint64_t fallback = 0) const;
  void Set(const std::string& key, const std::string& value);
  std::vector<std::string> All(const std::string& key) const;
  const std::vector<Setting>& Settings() const { return settings_; }
  std::vector<Setting>& Settings() { return settings_; }

 private:
  std::vector<Setting> settings_;
};

struct State {
  Section global;
  std::vector<Section> adapters;

  Section* FindAdapter(const std::string& name);
  Section* FindByMgmtName(const std::string& mgmt);
};

// Reads a number in C notation (0x for hexadecimal); bad text gives the fallback.
uint64_t ParseNumber(const std::string& text, uint64_t fallback);

std::string StateDir();
// Whether the folder can be used (`again`: checked anew); a refusal is named
// on stderr once, and the management calls then fail.
bool StateUsable(bool again = false);
bool LoadState(State& state);
bool SaveState(const State& state);

// File that holds an adapter's firmware download buffer or the image of one slot.
std::string ImagePath(const std::string& adapter, const std::string& what);
bool ReadFile(const std::string& path, std::vector<uint8_t>& out);
bool WriteFile(const std::string& path, const std::vector<uint8_t>& data);

void LogLine(const std::string& line);

}  // namespace nvmesim
