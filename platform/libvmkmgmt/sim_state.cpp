/*
 * Holds the simulated driver's settings as ordered key=value lists, parsed from state.txt into one
 * global section and one section per adapter, and written back whole. Lookups hand out pointers
 * into the loaded State, so a caller alters a section in place and then saves that same State.
 * Text, Number and the adapter searches all go through Get and so agree on which duplicate counts.
 * Each file access asks StateUsable first, and SaveState and WriteFile have it check anew.
 */
#include "sim_state.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "platform/state/state_folder.h"

namespace nvmesim {

// A key given twice takes its last value.
std::optional<std::string> Section::Get(const std::string& key) const {
  for (auto it = settings_.rbegin(); it != settings_.rend(); ++it)
    if (it->key == key) return it->value;
  return std::nullopt;
}

std::string Section::Text(const std::string& key, const std::string& fallback) const {
  return Get(key).value_or(fallback);
}

uint64_t Section::Number(const std::string& key, uint64_t fallback) const {
  auto v = Get(key);
  return v ? ParseNumber(*v, fallback) : fallback;
}

// Searches from the back like Get, so the entry rewritten is the one Get returns; earlier
// duplicates stay as they were.
void Section::Set(const std::string& key, const std::string& value) {
  for (auto it = settings_.rbegin(); it != settings_.rend(); ++it)
    if (it->key == key) { it->value = value; return; }
  settings_.push_back({key, value});
}

std::vector<std::string> Section::All(const std::string& key) const {
  std::vector<std::string> out;
  for (const Setting& s : settings_)
    if (s.key == key) out.push_back(s.value);
  return out;
}

// The pointer refers into the adapters vector, so reloading the State or adding an adapter
// invalidates it. Of equal names the first adapter wins.
Section* State::FindAdapter(const std::string& name) {
  for (Section& a : adapters)
    if (a.Text("name") == name) return &a;
  return nullptr;
}

Section* State::FindByMgmtName(const std::string& mgmt) {
  for (Section& a : adapters)
    if (a.Text("mgmt") == mgmt) return &a;
  return nullptr;
}

uint64_t ParseNumber(const std::string& text, uint64_t fallback) {
  if (text.empty()) return fallback;
  // strtoull reports overflow through errno but does not clear it on success, so an old error
  // would look like a new one.
  errno = 0;
  char* end = nullptr;
  // Base 0 follows the prefix: "0x10" gives 16, "010" gives 8 and "10" gives 10. Trailing text, as
  // in "12k", gives the fallback.
  unsigned long long v = std::strtoull(text.c_str(), &end, 0);
  if (errno != 0 || end == text.c_str() || *end != '\0') return fallback;
  return v;
}

std::string StateDir() { return standin::SettingOf(standin::kNvmesimFolder); }

bool StateUsable(bool again) { return standin::FolderUsable(standin::kNvmesimFolder, again); }

bool LoadState(State& state) {
  // Cleared before the read, so a failed load leaves no adapters behind.
  state = State{};
  std::string text;
  if (!StateUsable() || !standin::ReadStateText(StateDir() + "/state.txt", &text)) return false;
  std::istringstream in(text);
  std::string line;
  Section* current = &state.global;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (line == "[adapter]") {
      state.adapters.emplace_back();
      current = &state.adapters.back();
      continue;
    }
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    // Splits at the first '=', so "a=b=c" gives key "a" and value "b=c".
    current->Settings().push_back({line.substr(0, eq), line.substr(eq + 1)});
  }
  return true;
}

bool SaveState(const State& state) {
  std::ostringstream out;
  for (const Setting& s : state.global.Settings()) out << s.key << '=' << s.value << '\n';
  for (const Section& a : state.adapters) {
    out << "[adapter]\n";
    for (const Setting& s : a.Settings()) out << s.key << '=' << s.value << '\n';
  }
  return StateUsable(true) && standin::ReplaceStateText(StateDir() + "/state.txt", out.str());
}

std::string ImagePath(const std::string& adapter, const std::string& what) {
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  // Hex digits keep any adapter name valid as a file name and distinct names apart: "A1" becomes
  // "fw-4131".
  for (unsigned char c : adapter) { hex += kHex[c >> 4]; hex += kHex[c & 15]; }
  return StateDir() + "/fw-" + hex + "." + what;
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& out) {
  out.clear();
  std::string text;
  if (!StateUsable() || !standin::ReadStateText(path, &text)) return false;
  out.assign(text.begin(), text.end());
  return true;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& data) {
  return StateUsable(true) && standin::WriteStateText(path, std::string(data.begin(), data.end()));
}

void LogLine(const std::string& line) {
  if (StateUsable()) standin::WriteStateText(StateDir() + "/requests.log", line + "\n", true);
}

}  // namespace nvmesim
