// Strips the password lines of a configuration file (config -p).
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "frontend/cfgfile.h"
#include "frontend/cfgtempfile.h"
#include "frontend/output.h"
#include "base/trace.h"

namespace {

constexpr char kCannotRewriteText[] = "Unable to open config file for writing.";

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// A spelling counts when the line has it and no ';' comes before it.
bool HasLiveWord(const char* line, const char* word) {
  const char* at = std::strstr(line, word);
  if (at == nullptr) return false;
  const char* semicolon = std::strchr(line, ';');
  return semicolon == nullptr || semicolon > at;
}

bool IsPasswordLine(const char* line) {
  if (line[0] == '#') return false;
  const bool lower = std::strstr(line, "password") != nullptr;
  const bool upper = std::strstr(line, "Password") != nullptr;
  if (!lower && !upper) return false;
  return (!lower || HasLiveWord(line, "password")) && (!upper || HasLiveWord(line, "Password"));
}

}  // namespace

int KovadiConfigRemovePasswords(const char* path) {
  if (path == nullptr) return kCfgPasswordStripFailed;
  std::unique_ptr<std::FILE, FileCloser> in(std::fopen(path, "r"));
  if (!in) return kCfgPasswordStripFailed;
  CfgTempFile temp(path);
  if (!temp.ok()) {
    KovadiPrintError("%s", kCannotRewriteText);
    return kCfgPasswordStripFailed;
  }
  struct stat st {};
  const mode_t mode = fstat(fileno(in.get()), &st) == 0 ? (st.st_mode & 07777) : 0600;

  char* line = nullptr;
  size_t capacity = 0;
  ssize_t got;
  int lineNumber = 0;
  int removed = 0;
  bool ok = true;
  while ((got = getline(&line, &capacity, in.get())) >= 0) {
    ++lineNumber;
    if (IsPasswordLine(line)) {
      QEL_TRACE_DEBUG("Removed password line %d\n", lineNumber);
      ++removed;
      continue;
    }
    if (std::fwrite(line, 1, size_t(got), temp.stream()) != size_t(got)) ok = false;
  }
  std::free(line);
  if (std::ferror(in.get())) ok = false;
  in.reset();
  if (removed == 0 && ok) return 0;  // unchanged; the copy goes with `temp`
  if (!ok || !temp.Commit(mode)) {
    KovadiPrintError("%s", kCannotRewriteText);
    return kCfgPasswordStripFailed;
  }
  return 0;
}
