// Secrets given on the command line (passwords, PINs, keys, communities):
// the program works on its own copy of the words, and the argument text,
// which every local user can read (/proc/<pid>/cmdline, ps), loses them
// before the first connect or request.
#pragma once

#include <string.h>

#include <cctype>
#include <cstring>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

// Zeroes a word of the argument text from byte `from` on. The word keeps
// its length, so no other word moves; "-pSECRET" keeps its "-p".
inline void WipeArg(char* word, size_t from = 0) {
  if (word == nullptr) return;
  const size_t length = std::strlen(word);
  if (from < length) explicit_bzero(word + from, length - from);
}

// The text of a word from byte `from` on, copied before it is wiped.
inline std::string TakeArg(char* word, size_t from = 0) {
  if (word == nullptr) return {};
  const size_t length = std::strlen(word);
  std::string copy(from < length ? word + from : "", from < length ? length - from : 0);
  WipeArg(word, from);
  return copy;
}

// A private copy of an argument vector (null-terminated like argv), wiped
// when it goes: the program reads it while the original loses its secrets.
class ArgCopy {
 public:
  ArgCopy(int argc, char** argv) {
    text_.reserve(size_t(argc > 0 ? argc : 0));
    for (int i = 0; i < argc; ++i) text_.emplace_back(argv[i] != nullptr ? argv[i] : "");
    for (int i = 0; i < argc; ++i) pointers_.push_back(argv[i] != nullptr ? text_[size_t(i)].data() : nullptr);
    pointers_.push_back(nullptr);
  }
  ArgCopy(const ArgCopy&) = delete;
  ArgCopy& operator=(const ArgCopy&) = delete;
  ~ArgCopy() {
    for (std::string& word : text_) explicit_bzero(word.data(), word.size());
  }
  char** argv() { return pointers_.data(); }

 private:
  std::vector<std::string> text_;
  std::vector<char*> pointers_;
};

// Whether a configuration object's name names a secret: a password, a
// passphrase, an encryption key or a community string (any letter case).
// The type of a password ("...PasswdType") is no secret.
inline bool IsSecretObjectName(std::string_view name) {
  std::string lower;
  lower.reserve(name.size());
  for (char c : name) lower += char(std::tolower(static_cast<unsigned char>(c)));
  if (lower.size() >= 4 && lower.compare(lower.size() - 4, 4, "type") == 0) return false;
  for (const char* word : {"password", "passwd", "passphrase", "encryptionkey", "community"})
    if (lower.find(word) != std::string::npos) return true;
  return false;
}

}  // namespace qel
