// An INI file held as its lines, so comments, blank lines and order survive a
// rewrite. Sections and keys are matched exactly (case-sensitive).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zqsupt {

class IniFile {
 public:
  // Parses text; lines keep their original form.
  static IniFile Parse(const std::string& text);
  std::string Serialize() const;

  std::vector<std::string> Sections() const;
  // Keys of the first section of that name; nullopt when there is none.
  std::optional<std::vector<std::string>> Keys(const std::string& section) const;
  std::optional<std::string> Value(const std::string& section, const std::string& key) const;

  // Sets a key, appending it at the end of its section (and the section at
  // the end of the file) when new.
  void Set(const std::string& section, const std::string& key, const std::string& value);
  // Both return false when there was nothing to remove.
  bool RemoveKey(const std::string& section, const std::string& key);
  bool RemoveSection(const std::string& section);

 private:
  struct Line {
    enum Kind { kOther, kSection, kKey } kind = kOther;
    std::string raw;
    std::string name;   // section name or key
    std::string value;  // key value
  };
  // Index of the section's header line, or -1.
  long FindSection(const std::string& section) const;
  // One past the last line of the section that starts at header.
  size_t SectionEnd(size_t header) const;
  long FindKey(size_t header, const std::string& key) const;

  std::vector<Line> lines_;
};

// Names and values that would change the file's structure are refused.
bool IniValidSection(const std::string& section);
bool IniValidKey(const std::string& key);
bool IniValidValue(const std::string& value);

// Reads the whole file: 0, 260 when it does not exist, 270 when access is
// denied, 11 on another failure.
int32_t IniLoad(const std::string& path, IniFile* ini);

// Runs change on the file's current content under a directory lock and
// writes the result through a temporary file in the same directory, keeping
// the mode and owner, then renames it over the original. The change returns
// a status; 0 commits. A missing file is created (mode 0600) when create is
// set, else 260 is returned.
template <typename F>
int32_t IniUpdate(const std::string& path, bool create, const char* section, const char* key, F change);
int32_t IniUpdateImpl(const std::string& path, bool create, const char* section, const char* key,
                      int32_t (*change)(IniFile&, void*), void* arg);

template <typename F>
int32_t IniUpdate(const std::string& path, bool create, const char* section, const char* key, F change) {
  return IniUpdateImpl(path, create, section, key,
                       [](IniFile& ini, void* arg) -> int32_t { return (*static_cast<F*>(arg))(ini); }, &change);
}

}  // namespace zqsupt
