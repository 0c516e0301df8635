// Strips the password lines of a configuration file (config -p).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "common/nowait_file.h"
#include "frontend/cfgfile.h"
#include "base/cfgtempfile.h"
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
  // Only a regular file can be rewritten; the open never waits.
  std::unique_ptr<std::FILE, FileCloser> in(qel::FopenReadNoWait(path, qel::kFileRegular));
  if (!in) return kCfgPasswordStripFailed;
  CfgTempFile temp(path);
  if (!temp.ok()) {
    KovadiPrintError("%s", temp.refusal().empty() ? kCannotRewriteText : temp.refusal().c_str());
    return kCfgPasswordStripFailed;
  }
  // The file the path names (through its links) keeps its mode and owner.
  struct stat st {};
  if (fstat(fileno(in.get()), &st) != 0) {
    st = {};
    st.st_mode = 0600;
    st.st_uid = geteuid();
    st.st_gid = getegid();
  }

  std::unique_ptr<char[]> line(new (std::nothrow) char[kCfgMaxLine + 1]);
  size_t length = 0;
  bool newline = false;
  qel::LineStatus got;
  int lineNumber = 0;
  int removed = 0;
  bool ok = line != nullptr;
  while (ok && (got = qel::ReadBoundedLine(in.get(), line.get(), kCfgMaxLine + 1, &length, &newline)) !=
                   qel::LineStatus::kEnd) {
    ++lineNumber;
    // A line too long to hold, or a NUL byte, leaves the file as it is.
    if (got != qel::LineStatus::kLine) {
      ok = false;
      break;
    }
    if (IsPasswordLine(line.get())) {
      QEL_TRACE_DEBUG("Removed password line %d\n", lineNumber);
      ++removed;
      continue;
    }
    if (std::fwrite(line.get(), 1, length, temp.stream()) != length ||
        (newline && std::fputc('\n', temp.stream()) == EOF))
      ok = false;
  }
  if (std::ferror(in.get())) ok = false;
  in.reset();
  if (removed == 0 && ok) return 0;  // unchanged; the copy goes with `temp`
  if (!ok || !temp.Commit(st)) {
    KovadiPrintError("%s", kCannotRewriteText);
    return kCfgPasswordStripFailed;
  }
  return 0;
}
