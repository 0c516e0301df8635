#include "sim_state.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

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
  errno = 0;
  char* end = nullptr;
  unsigned long long v = std::strtoull(text.c_str(), &end, 0);
  if (errno != 0 || end == text.c_str() || *end != '\0') return fallback;
  return v;
}

std::string StateDir() {
  const char* dir = std::getenv("NVMESIM_STATE");
  return (dir && *dir) ? dir : "nvmesim";
}

bool LoadState(State& state) {
  state = State{};
  std::ifstream in(StateDir() + "/state.txt");
  if (!in) return false;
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
  const std::string text = out.str();
  const std::string path = StateDir() + "/state.txt";
  std::string tmp = path + ".XXXXXX";
  int fd = mkstemp(tmp.data());
  if (fd < 0) return false;
  bool ok = write(fd, text.data(), text.size()) == ssize_t(text.size());
  ok = (close(fd) == 0) && ok;
  if (ok && rename(tmp.c_str(), path.c_str()) == 0) return true;
  unlink(tmp.c_str());
  return false;
}

std::string ImagePath(const std::string& adapter, const std::string& what) {
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : adapter) { hex += kHex[c >> 4]; hex += kHex[c & 15]; }
  return StateDir() + "/fw-" + hex + "." + what;
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& out) {
  out.clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
  return bool(out);
}

void LogLine(const std::string& line) {
  const std::string path = StateDir() + "/requests.log";
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  std::string text = line + "\n";
  (void)!write(fd, text.data(), text.size());
  close(fd);
}

}  // namespace nvmesim
