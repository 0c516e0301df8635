// The INI engine's parse and rewrite on texts that once changed on a
// rewrite: what a file reads as, and that a rewrite of a rewrite is stable.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ini_file.h"

namespace {

struct Case {
  const char* text;
  const char* section;
  const char* key;
  std::optional<std::string> value;
};

const Case kCases[] = {
    {"\r\r", "s", "k", std::nullopt},
    {"[s]\r\nk=v\r\r\n", "s", "k", "v"},
    {"[s]\nk=v\r\r\r", "s", "k", "v"},
    {"[s]\r\n k = two words \r\n", "s", "k", "two words"},
    // A comment holding "=" is no key, with blanks before its mark or not.
    {"[s]\n#k=v\n", "s", "#k", std::nullopt},
    {"[s]\n;k=v\n", "s", ";k", std::nullopt},
    {"[s]\n  # k = v\n", "s", "# k", std::nullopt},
    {"[s]\n#k=v\nk=w\n", "s", "k", "w"},
    // The mark starts a comment only at the line's start.
    {"[s]\nk=v#w;x\n", "s", "k", "v#w;x"},
    {"[s]\nk#=v\n", "s", "k#", "v"},
};

TEST(IniFileParse, RewriteReadsBackTheSame) {
  for (const Case& c : kCases) {
    zqsupt::IniFile ini = zqsupt::IniFile::Parse(c.text);
    EXPECT_EQ(ini.Value(c.section, c.key), c.value) << c.text;
    const std::string once = ini.Serialize();
    zqsupt::IniFile again = zqsupt::IniFile::Parse(once);
    EXPECT_EQ(again.Serialize(), once) << c.text;
    EXPECT_EQ(again.Value(c.section, c.key), c.value) << c.text;
  }
}

TEST(IniFileParse, CommentsHoldNoKeys) {
  const zqsupt::IniFile ini = zqsupt::IniFile::Parse("[s]\n#a=1\n ;b=2\nc=3\n\t# d = 4\n");
  EXPECT_EQ(ini.Keys("s"), std::optional<std::vector<std::string>>({"c"}));
}

}  // namespace
