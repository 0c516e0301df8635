// The INI engine: a file read by IniLoad, then one change by names taken
// from the input. What is set reads back after a rewrite, what is removed
// is gone, and a rewrite of a rewrite changes nothing.
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "ini_file.h"

namespace {

// The input as NUL-separated fields: file text, section, key, value.
std::vector<std::string> Fields(const uint8_t* data, size_t size) {
  std::vector<std::string> out(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0 && out.size() < 4) out.emplace_back();
    else out.back().push_back(char(data[i]));
  }
  out.resize(4);
  return out;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

std::string Trimmed(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qelfuzz::MemFile file;
  std::vector<std::string> f = Fields(data, size);
  const std::string& text = f[0];
  file.Set(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  zqsupt::IniFile ini;
  Check(zqsupt::IniLoad(file.path(), &ini) == 0);
  for (const std::string& section : ini.Sections())
    if (auto keys = ini.Keys(section))
      for (const std::string& key : *keys) Check(ini.Value(section, key).has_value());

  const std::string once = ini.Serialize();
  Check(zqsupt::IniFile::Parse(once).Serialize() == once);

  const std::string &section = f[1], &key = f[2], &value = f[3];
  if (!zqsupt::IniValidSection(section) || !zqsupt::IniValidKey(key) || !zqsupt::IniValidValue(value)) return 0;
  ini.Set(section, key, value);
  zqsupt::IniFile again = zqsupt::IniFile::Parse(ini.Serialize());
  Check(again.Value(section, key) == Trimmed(value));
  again.RemoveKey(section, key);
  Check(!zqsupt::IniFile::Parse(again.Serialize()).Value(section, key).has_value());
  again.RemoveSection(section);
  Check(!zqsupt::IniFile::Parse(again.Serialize()).Keys(section).has_value());
  return 0;
}
