// An argument vector that handlers under test may write into.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace legacy_test {

struct Argv {
  explicit Argv(std::vector<std::string> w) : words(std::move(w)) {
    for (auto& s : words) ptrs.push_back(s.data());
    ptrs.push_back(nullptr);
  }
  int argc() const { return int(words.size()); }
  char** argv() { return ptrs.data(); }
  std::vector<std::string> words;
  std::vector<char*> ptrs;
};

}  // namespace legacy_test
