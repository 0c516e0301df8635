/*
 * Holds an INI file as a list of lines, so comments, blanks and unrecognised lines survive a
 * rewrite. Parse sorts the lines into sections, keys and others; lookups scan that list, comparing
 * names with case, and the first match wins. Set and the Remove calls edit the list, and Serialize
 * writes out the raw texts. IniUpdateImpl wraps such an edit in a load, a change and a whole-file
 * replacement, under a lock on the folder.
 */
#include "ini_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "common/user_file.h"
#include "settings.h"
#include "zqsupt.h"

namespace zqsupt {
namespace {

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// Owns one descriptor and closes it on scope exit; for the folder's descriptor that also drops the
// lock. Copying is barred, since two owners would close it twice.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { if (fd_ >= 0) ::close(fd_); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() { int f = fd_; fd_ = -1; return f; }
 private:
  int fd_;
};

int32_t ErrnoStatus(int err) {
  // ENOTDIR counts as not found: a part of the path is no folder, so the file cannot exist.
  if (err == ENOENT || err == ENOTDIR) return SM_STATUS_FILE_NOT_FOUND;
  if (err == EACCES || err == EPERM || err == EROFS) return SM_STATUS_NO_RIGHTS;
  return SM_STATUS_FAILED;
}


}  // namespace

IniFile IniFile::Parse(const std::string& text) {
  IniFile ini;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    // The last line may lack its newline; Serialize then adds one.
    std::string raw = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    pos = nl == std::string::npos ? text.size() : nl + 1;
    // Every carriage return that ends the line goes, so a rewrite reads back the same.
    while (!raw.empty() && raw.back() == '\r') raw.pop_back();
    Line line;
    line.raw = raw;
    std::string t = Trim(raw);
    // Text after the first ']' is ignored for the name but stays in `raw`, so "[ A ] x" is section
    // "A".
    if (!t.empty() && t[0] == '[' && t.find(']') != std::string::npos) {
      line.kind = Line::kSection;
      line.name = Trim(t.substr(1, t.find(']') - 1));
    } else if (!t.empty() && t[0] != ';' && t[0] != '#' && t.find('=') != std::string::npos) {
      // The first '=' splits the line: "k = a=b" gives key "k" and value "a=b".
      line.kind = Line::kKey;
      line.name = Trim(t.substr(0, t.find('=')));
      line.value = Trim(t.substr(t.find('=') + 1));
    }
    ini.lines_.push_back(std::move(line));
  }
  return ini;
}

// Only `raw` is written, so a line whose name or value changes needs a matching `raw`.
std::string IniFile::Serialize() const {
  std::string out;
  for (const Line& l : lines_) out += l.raw + "\n";
  return out;
}

long IniFile::FindSection(const std::string& section) const {
  for (size_t i = 0; i < lines_.size(); ++i)
    if (lines_[i].kind == Line::kSection && lines_[i].name == section) return long(i);
  return -1;
}

// Index of the next header, or the line count for the last section; the section's lines lie
// between `header` and it.
size_t IniFile::SectionEnd(size_t header) const {
  size_t i = header + 1;
  while (i < lines_.size() && lines_[i].kind != Line::kSection) ++i;
  return i;
}

long IniFile::FindKey(size_t header, const std::string& key) const {
  for (size_t i = header + 1; i < SectionEnd(header); ++i)
    if (lines_[i].kind == Line::kKey && lines_[i].name == key) return long(i);
  return -1;
}

std::vector<std::string> IniFile::Sections() const {
  std::vector<std::string> names;
  for (const Line& l : lines_) {
    if (l.kind != Line::kSection) continue;
    bool seen = false;
    for (const auto& n : names) seen = seen || n == l.name;
    if (!seen) names.push_back(l.name);
  }
  return names;
}

// Nothing for a missing section, an empty list for one without keys.
std::optional<std::vector<std::string>> IniFile::Keys(const std::string& section) const {
  long h = FindSection(section);
  if (h < 0) return std::nullopt;
  std::vector<std::string> keys;
  // A repeated key is listed once: its line counts only if FindKey finds that same line first.
  for (size_t i = size_t(h) + 1; i < SectionEnd(size_t(h)); ++i)
    if (lines_[i].kind == Line::kKey && FindKey(size_t(h), lines_[i].name) == long(i)) keys.push_back(lines_[i].name);
  return keys;
}

std::optional<std::string> IniFile::Value(const std::string& section, const std::string& key) const {
  long h = FindSection(section);
  if (h < 0) return std::nullopt;
  long k = FindKey(size_t(h), key);
  if (k < 0) return std::nullopt;
  return lines_[size_t(k)].value;
}

void IniFile::Set(const std::string& section, const std::string& key, const std::string& value) {
  Line line;
  line.kind = Line::kKey;
  line.name = key;
  line.value = value;
  line.raw = key + "=" + value;
  long h = FindSection(section);
  if (h < 0) {
    // A blank line sets the new section apart, unless the file is empty or already ends in one.
    if (!lines_.empty() && !Trim(lines_.back().raw).empty()) lines_.push_back(Line{});
    Line head;
    head.kind = Line::kSection;
    head.name = section;
    head.raw = "[" + section + "]";
    lines_.push_back(head);
    lines_.push_back(line);
    return;
  }
  long k = FindKey(size_t(h), key);
  if (k >= 0) {
    // Only the first line of that key is replaced, the one Value reads.
    lines_[size_t(k)] = line;
    return;
  }
  // After the section's last key (or its header), before trailing blanks and comments.
  size_t at = size_t(h) + 1;
  // With the header at 0, keys at 1 and 2 and a blank at 3, `at` ends as 3 and the new key goes
  // before the blank.
  for (size_t i = size_t(h) + 1; i < SectionEnd(size_t(h)); ++i)
    if (lines_[i].kind == Line::kKey) at = i + 1;
  lines_.insert(lines_.begin() + long(at), line);
}

bool IniFile::RemoveKey(const std::string& section, const std::string& key) {
  long h = FindSection(section);
  if (h < 0) return false;
  bool removed = false;
  // Erasing shifts the later lines, so each round searches anew. Repeats go too, or Value would
  // then find the next one.
  for (long k; (k = FindKey(size_t(h), key)) >= 0; removed = true) lines_.erase(lines_.begin() + k);
  return removed;
}

bool IniFile::RemoveSection(const std::string& section) {
  bool removed = false;
  // Sections of the same name are all removed, each up to the next header, with the comments
  // inside it.
  for (long h; (h = FindSection(section)) >= 0; removed = true) {
    size_t end = SectionEnd(size_t(h));
    // A blank line that separated it from the section before goes too.
    size_t begin = size_t(h);
    if (begin > 0 && Trim(lines_[begin - 1].raw).empty()) --begin;
    lines_.erase(lines_.begin() + long(begin), lines_.begin() + long(end));
  }
  return removed;
}

// Refuses names that Parse would not read back unchanged, such as one with outer blanks or a ']'.
bool IniValidSection(const std::string& s) {
  return !s.empty() && s.size() < 4096 && s.find_first_of("[]\r\n") == std::string::npos && Trim(s) == s;
}

bool IniValidKey(const std::string& k) {
  // A key starting with ';' or '#' would read back as a comment, and an '=' would cut it short.
  return !k.empty() && k.size() < 4096 && k.find_first_of("=\r\n") == std::string::npos && Trim(k) == k &&
         k[0] != '[' && k[0] != ';' && k[0] != '#';
}

bool IniValidValue(const std::string& v) { return v.find_first_of("\r\n") == std::string::npos; }

int32_t IniLoad(const std::string& path, IniFile* ini) {
  // Never waits on a FIFO or device: only a regular file is read.
  Fd fd(qel::OpenNoWait(path.c_str(), O_RDONLY, qel::kFileRegular));
  if (fd.get() < 0) return ErrnoStatus(errno);
  std::string text;
  char buf[8192];
  while (true) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    // A signal interrupted the read before any data came; it is simply tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ErrnoStatus(errno);
    if (n == 0) break;
    text.append(buf, size_t(n));
  }
  *ini = IniFile::Parse(text);
  return SM_STATUS_SUCCESS;
}

int32_t IniUpdateImpl(const std::string& given, bool create, const char* section, const char* key,
                      int32_t (*change)(IniFile&, void*), void* arg) {
  // The file a link names is rewritten, not the link; a link is followed
  // only as the protected-links rule allows, else the caller has no rights.
  std::string refused;
  const std::string path = qel::ResolveLinks(given, &refused);
  if (path.empty()) return refused.empty() ? SM_STATUS_FAILED : SM_STATUS_NO_RIGHTS;
  size_t slash = path.rfind('/');
  // "a.ini" gives ".", "/a.ini" gives "/" and "/d/a.ini" gives "/d".
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);

  // Writers of one folder take turns.
  Fd dirfd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dirfd.get() < 0) return ErrnoStatus(errno);
  // Held until return, so it spans load, change and rename; otherwise two writers could start from
  // the same text and one change would be lost. The folder is locked because the rename puts a
  // different file in place of the old one.
  if (::flock(dirfd.get(), LOCK_EX) != 0) return SM_STATUS_FAILED;

  IniFile ini;
  struct stat st {};
  bool exists = ::lstat(path.c_str(), &st) == 0;
  if (exists) {
    int32_t s = IniLoad(path, &ini);
    if (s != SM_STATUS_SUCCESS) return s;
  } else if (errno != ENOENT) {
    return ErrnoStatus(errno);
  } else if (!create) {
    return SM_STATUS_FILE_NOT_FOUND;
  }
  // A change that reports a failure, such as nothing to remove, leaves the file untouched.
  int32_t s = change(ini, arg);
  if (s != SM_STATUS_SUCCESS) return s;

  // Written whole beside the file and renamed over it: mode and owner kept.
  qel::WholeFileWriter out(path, ".tmp");
  if (!out.ok()) return ErrnoStatus(out.error());
  const std::string text = ini.Serialize();
  bool ok = std::fwrite(text.data(), 1, text.size(), out.stream()) == text.size();
  // A simulated failure sets errno itself, since the error path below takes its status from there.
  if (ok && IniWriteShouldFail(section, key)) {
    ok = false;
    errno = EIO;
  }
  // An existing file passes on its recorded attributes; a new one is readable and writable by its
  // owner only.
  ok = ok && (exists ? out.Commit(st, true) : out.Commit(0600));
  if (!ok) {
    // Saved first, because Discard may change errno.
    int err = errno;
    out.Discard();
    return err == EACCES || err == EPERM || err == EROFS ? SM_STATUS_NO_RIGHTS : SM_STATUS_FAILED;
  }
  ::fsync(dirfd.get());
  return SM_STATUS_SUCCESS;
}

}  // namespace zqsupt
