// Configuration-file model: tree, access operations, readers and writer.
#include "frontend/cfgfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "common/nowait_file.h"
#include "base/cfgtempfile.h"
#include "base/trace.h"

// ReadTree skips an object whose whole value is this text in the ConfigDashF and Controller
// dialects, so that the placeholder does not enter the tree as if it were the real value. The
// Generic dialect keeps it.
const char kCfgWriteOnlyPlaceholder[] = "******** (Write-Only)";

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The magic tests let the access functions answer a null or foreign record with null, 0 or -1
// rather than use its fields.
bool ValidFile(const CfgFile* file) { return file != nullptr && file->magic == kCfgFileMagic; }
bool ValidGroup(const CfgGroup* group) { return group != nullptr && group->magic == kCfgGroupMagic; }
bool ValidObject(const CfgObject* object) { return object != nullptr && object->magic == kCfgObjectMagic; }

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Generic: the common reader. ConfigDashF: config -f of the local path.
// Controller: files the controller writes, whose index and two password
// lines stand behind "#".
enum class Dialect { Generic, ConfigDashF, Controller };

// Commented lines the controller's files carry that are read all the same.
constexpr const char* kControllerCommentedObjects[] = {"Index", "cfgUserAdminPassword", "cfgLdapBindPassword"};
constexpr size_t kControllerMaxValue = 255;
static_assert(kControllerMaxValue <= kCfgMaxValue);

// The words are matched anywhere in the line and with case, so a plain remark that mentions Index
// is uncommented too. It then still needs an '=' to become an object.
bool ReadsCommentedLine(const char* line) {
  for (const char* word : kControllerCommentedObjects)
    if (std::strstr(line, word) != nullptr) return true;
  return false;
}

// A ';' starts a remark at the line start or after a blank, so values that
// hold one (passwords, community strings) are kept whole.
void CutAtRemark(char* text) {
  for (char* p = text; (p = std::strchr(p, ';')) != nullptr; ++p) {
    // In "pw=ab;cd ; note" the first ';' follows a letter and stays, while the second follows a
    // blank and cuts the line to "pw=ab;cd ". A tab counts as well, so this must run before tabs
    // are removed from the line.
    if (p == text || p[-1] == ' ' || p[-1] == '\t') {
      // The remark is not traced: it may be the tail of a password.
      if (p != text) QEL_TRACE_DEBUG("Remark cut from line at column %d\n", int(p - text) + 1);
      *p = '\0';
      return;
    }
  }
}

// Strips the leading blanks (and for config -f the '#' marks) of a text.
void StripLead(char* text, Dialect dialect) {
  // ConfigDashF loses its '#' marks here, before the comment test in ReadTree. Commented objects
  // are therefore read in that dialect, and only ';' starts a comment line.
  if (dialect != Dialect::ConfigDashF)
    CfgTrimLeft(text);
  else
    KovadiConfigStripLead(text);
}

void Trim(char* text, Dialect dialect) {
  StripLead(text, dialect);
  CfgTrimRight(text);
}

void CutAt(char* text, const char* marker) {
  if (char* at = std::strstr(text, marker)) *at = '\0';
}

// Reads a whole file line by line, each line bounded by kCfgMaxLine; a longer
// line that is no comment, or a NUL byte, is a bad line.
int ReadTree(const char* path, CfgFile** out, int* errorLine, Dialect dialect, bool regularOnly) {
  if (errorLine != nullptr) *errorLine = 0;
  if (out != nullptr) *out = nullptr;
  if (path == nullptr || out == nullptr || std::strlen(path) > kCfgMaxPath) return kCfgReadCannotOpen;
  // A FIFO or device opens without waiting; a directory cannot be opened.
  const unsigned kinds =
      regularOnly ? qel::kFileRegular : qel::kFileRegular | qel::kFileBlock | qel::kFileChar | qel::kFileFifo;
  FilePtr in(qel::FopenReadNoWait(path, kinds));
  if (!in) return kCfgReadCannotOpen;
  // The tree stays with this pointer until the successful end, so each failing return below frees
  // what was read so far.
  CfgFilePtr file(CfgFileCreate());
  if (!file) return kCfgReadNoMemory;

  const auto fail = [&](int status, int line) {
    if (errorLine != nullptr) *errorLine = line;
    return status;
  };
  try {
    file->path = path;
    CfgGroup* current = nullptr;
    std::unique_ptr<char[]> buffer(new char[kCfgMaxLine + 2]);  // room to put the "\n" back
    int lineNumber = 0;
    while (true) {
      size_t length = 0;
      bool newline = false;
      const qel::LineStatus got = qel::ReadBoundedLine(in.get(), buffer.get(), kCfgMaxLine + 1, &length, &newline);
      if (got == qel::LineStatus::kEnd) {
        // kEnd covers the end of the file and a read error alike; ferror tells them apart. The
        // error is reported for the line that could not be read.
        if (std::ferror(in.get())) return fail(kCfgReadBadLine, lineNumber + 1);
        break;
      }
      ++lineNumber;
      if (got == qel::LineStatus::kBinary) return fail(kCfgReadBadLine, lineNumber);
      char* line = buffer.get();
      // The line end goes back, so that the cuts below see it as before.
      if (newline && got == qel::LineStatus::kLine) std::memcpy(line + length, "\n", 2);
      StripLead(line, dialect);
      // The blanks are already gone, so a '#' stands first even on an indented line. Only lines
      // naming one of the listed objects lose the mark; the others fall to the comment test below.
      if (dialect == Dialect::Controller && line[0] == '#' && ReadsCommentedLine(line))
        KovadiConfigStripLead(line);
      // This test comes before the length test, so an overlong comment is skipped while other
      // overlong lines end the read.
      if (line[0] == '#' || line[0] == ';') continue;
      if (got == qel::LineStatus::kTooLong) return fail(kCfgReadBadLine, lineNumber);
      // The pair is cut first so that the '\r' goes with it; the second cut serves lines that end
      // in '\n' alone.
      CutAt(line, "\r\n");
      CutAt(line, "\n");
      if (dialect == Dialect::Controller)
        CutAtRemark(line);
      else
        CutAt(line, ";");
      // Tabs are removed from the whole line, inside values too: "a=x\ty" gives the value "xy".
      CfgStripChar(line, '\t');

      // Text after the ']' is ignored. A '[' without a ']' is no header, and the line is then
      // treated as a possible object.
      char* close = line[0] == '[' ? std::strchr(line + 1, ']') : nullptr;
      if (close != nullptr) {
        *close = '\0';
        char* name = line + 1;
        Trim(name, dialect);
        if (std::strlen(name) > kCfgMaxName) return fail(kCfgReadBadLine, lineNumber);
        // A repeated header adds a second group of the same name. Both are kept in file order, but
        // CfgFileFindGroup returns the first.
        CfgGroup* group = CfgFileAddGroup(file.get(), name);
        if (group == nullptr) return fail(kCfgReadNoMemory, lineNumber);
        group->line = lineNumber;
        current = group;
        continue;
      }
      // The first '=' splits the line, so "a=b=c" gives the name "a" and the value "b=c". A line
      // without one is skipped without an error.
      char* eq = std::strchr(line, '=');
      if (eq == nullptr) continue;
      *eq = '\0';
      char* name = line;
      char* value = eq + 1;
      Trim(name, dialect);
      Trim(value, dialect);
      const size_t maxValue = dialect == Dialect::Controller ? kControllerMaxValue : kCfgMaxValue;
      // The lengths are checked after trimming, so surrounding blanks do not count. The check also
      // covers objects before the first header, which are otherwise dropped just below.
      if (std::strlen(name) > kCfgMaxName || std::strlen(value) > maxValue) {
        QEL_TRACE_ERROR("Name or value too long in line %d\n", lineNumber);
        return fail(kCfgReadBadLine, lineNumber);
      }
      if (current == nullptr) continue;
      if (dialect != Dialect::Generic && std::strcmp(value, kCfgWriteOnlyPlaceholder) == 0) continue;
      auto object = std::make_unique<CfgObject>();
      object->name = name;
      object->value = value;
      object->line = lineNumber;
      // Duplicates within a group are not merged: each is kept with its line, and a lookup by name
      // finds the first.
      current->objects.push_back(std::move(object));
    }
  } catch (const std::bad_alloc&) {
    // Strings, vectors and the line buffer report lack of memory by throwing; it becomes a status
    // here, so this exception does not reach the caller.
    return fail(kCfgReadNoMemory, 0);
  }
  *out = file.release();
  return kCfgReadOk;
}

}  // namespace

void CfgFileDeleter::operator()(CfgFile* file) const { CfgFileFree(file); }

CfgFile* CfgFileCreate() { return new (std::nothrow) CfgFile(); }

int CfgFileFree(CfgFile* file) {
  if (file == nullptr) return kCfgNullArgument;
  if (file->magic != kCfgFileMagic) return kCfgBadRecord;
  // The magic is cleared before the record goes, so that its memory no longer carries the mark of
  // a valid tree.
  file->magic = 0;
  delete file;
  return kCfgOk;
}

// Unlike the three readers below, this one also accepts block and character devices and FIFOs.
int CfgFileRead(const char* path, CfgFile** out, int* errorLine) {
  return ReadTree(path, out, errorLine, Dialect::Generic, false);
}

int CfgFileReadRegular(const char* path, CfgFile** out, int* errorLine) {
  return ReadTree(path, out, errorLine, Dialect::Generic, true);
}

int KovadiConfigReadFile(const char* path, CfgFile** out, int* errorLine) {
  return ReadTree(path, out, errorLine, Dialect::ConfigDashF, true);
}

int RemoteConfigFileRead(const char* path, CfgFile** out, int* errorLine) {
  return ReadTree(path, out, errorLine, Dialect::Controller, true);
}

// Writes through a CfgTempFile and commits only when every print succeeded. Comments, blank lines
// and unread lines of a source file are not in the tree, so reading a file and writing it back
// loses them.
int CfgFileWrite(const CfgFile* file, const char* path) {
  if (file == nullptr) return kCfgNullArgument;
  if (file->magic != kCfgFileMagic) return kCfgBadRecord;
  if (path == nullptr) return kCfgCannotWrite;
  CfgTempFile temp(path);
  if (!temp.ok()) return kCfgCannotWrite;
  std::FILE* out = temp.stream();
  bool ok = true;
  for (size_t g = 0; g < file->groups.size(); ++g) {
    const CfgGroup& group = *file->groups[g];
    // Once ok is false, the && stops further printing. A group with an empty name gets no header,
    // but its objects are still written.
    if (!group.name.empty()) ok = ok && std::fprintf(out, "[%s]\n", group.name.c_str()) >= 0;
    for (const auto& object : group.objects) {
      if (object->name.empty()) continue;
      ok = ok && std::fprintf(out, "%s=%s\n", object->name.c_str(), object->value.c_str()) >= 0;
    }
    // The blank line stands between groups only, not after the last one.
    if (g + 1 < file->groups.size()) ok = ok && std::fputc('\n', out) != EOF;
  }
  if (!ok || !temp.Commit(0600)) return kCfgCannotWrite;
  return kCfgOk;
}

int CfgFileGetGroupCount(const CfgFile* file) { return ValidFile(file) ? int(file->groups.size()) : 0; }

// The tree keeps ownership of the returned group. Each group is allocated separately, so the
// pointer stays valid when more groups are added, which ReadTree relies on for its current group.
CfgGroup* CfgFileGetGroup(const CfgFile* file, int n) {
  if (!ValidFile(file) || n < 0 || size_t(n) >= file->groups.size()) return nullptr;
  return file->groups[size_t(n)].get();
}

CfgGroup* CfgFileFindGroup(const CfgFile* file, const char* name) {
  if (!ValidFile(file) || name == nullptr) return nullptr;
  for (const auto& group : file->groups) {
    if (group->name == name) return group.get();
  }
  return nullptr;
}

CfgGroup* CfgFileAddGroup(CfgFile* file, const char* name) {
  // The name is limited but not checked for duplicates; a caller that wants one group per name
  // must call CfgFileFindGroup first.
  if (!ValidFile(file) || name == nullptr || std::strlen(name) > kCfgMaxName) return nullptr;
  try {
    auto group = std::make_unique<CfgGroup>();
    group->name = name;
    file->groups.push_back(std::move(group));
    return file->groups.back().get();
  } catch (const std::bad_alloc&) {
    return CfgFileFindGroup(file, name);
  }
}

const char* CfgGroupGetName(const CfgGroup* group) { return ValidGroup(group) ? group->name.c_str() : nullptr; }
int CfgGroupGetLine(const CfgGroup* group) { return ValidGroup(group) ? group->line : -1; }
int CfgGroupGetObjectCount(const CfgGroup* group) { return ValidGroup(group) ? int(group->objects.size()) : 0; }

CfgObject* CfgGroupGetObject(const CfgGroup* group, int n) {
  if (!ValidGroup(group) || n < 0 || size_t(n) >= group->objects.size()) return nullptr;
  return group->objects[size_t(n)].get();
}

CfgObject* CfgGroupFindObject(const CfgGroup* group, const char* name) {
  if (!ValidGroup(group) || name == nullptr) return nullptr;
  for (const auto& object : group->objects) {
    if (object->name == name) return object.get();
  }
  return nullptr;
}

// Replaces the first object of that name or appends a new one. The checks come before any change,
// and running out of memory leaves the group as it was. A replaced object keeps its line number.
int CfgGroupSetValue(CfgGroup* group, const char* name, const char* value) {
  if (!ValidGroup(group)) return kCfgBadRecord;
  if (name == nullptr || value == nullptr) return kCfgNullArgument;
  if (std::strlen(name) > kCfgMaxName) return kCfgNameTooLong;
  if (std::strlen(value) > kCfgMaxValue) return kCfgValueTooLong;
  try {
    if (CfgObject* existing = CfgGroupFindObject(group, name)) {
      existing->value = value;
      return kCfgOk;
    }
    auto object = std::make_unique<CfgObject>();
    object->name = name;
    object->value = value;
    group->objects.push_back(std::move(object));
  } catch (const std::bad_alloc&) {
    return kCfgNoMemory;
  }
  return kCfgOk;
}

const char* CfgObjectGetName(const CfgObject* object) { return ValidObject(object) ? object->name.c_str() : nullptr; }
// The pointer leads into the object's own string, so a later CfgGroupSetValue on that name may
// invalidate it.
const char* CfgObjectGetValue(const CfgObject* object) {
  return ValidObject(object) ? object->value.c_str() : nullptr;
}
int CfgObjectGetLine(const CfgObject* object) { return ValidObject(object) ? object->line : -1; }

void CfgStripChar(char* text, char c) {
  if (text == nullptr) return;
  char* to = text;
  // Works in place: the write position never passes the read position, so no character is
  // overwritten before it is read.
  for (const char* from = text; *from != '\0'; ++from) {
    if (*from != c) *to++ = *from;
  }
  *to = '\0';
}

void CfgTrimLeft(char* text) {
  if (text == nullptr) return;
  size_t skip = 0;
  while (IsBlank(text[skip])) ++skip;
  // Source and target overlap, which memmove allows and memcpy does not. The extra byte carries
  // the terminator along.
  if (skip > 0) std::memmove(text, text + skip, std::strlen(text + skip) + 1);
}

void CfgTrimRight(char* text) {
  if (text == nullptr) return;
  // The n > 0 test in the loop stops it at the start when the text is empty or all blanks.
  size_t n = std::strlen(text);
  while (n > 0 && IsBlank(text[n - 1])) text[--n] = '\0';
}

void KovadiConfigStripLead(char* text) {
  if (text == nullptr) return;
  // Blanks and '#' marks go in any mixture, so " # #Index=1" becomes "Index=1". A '#' after the
  // first other character stays.
  size_t skip = 0;
  while (IsBlank(text[skip]) || text[skip] == '#') ++skip;
  if (skip > 0) std::memmove(text, text + skip, std::strlen(text + skip) + 1);
}
