// config: writes one object, or every object of a configuration file that
// is first validated whole; passwords go as MD5 digests.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "frontend/cfgfile.h"
#include "base/cfgtempfile.h"
#include "legacy/engine/spadm.h"
#include "legacy/engine/spadm_config.h"
#include "legacy/engine/spadm_groups.h"
#include "legacy/transport/md5.h"

namespace {

// Option parsing in spadm_config fills a ConfigRun, loads the group table into it and hands over
// to ApplyFile or SetOne. ApplyFile goes over the parsed file twice: ValidateFile checks the
// objects, then ApplySection picks an entry for each section and writes its values. Both routes
// end in setObjectValue, which sends a setoid text or makes a library call, depending on
// spadm_is_pumo4_form(). Functions return 0 or an error code, with the text left in
// ConfigRun::message unless a lower step has printed it. The group table must be loaded before any
// lookup.
constexpr size_t kMaxFileName = 160;
constexpr size_t kMaxName = 256;
constexpr size_t kMaxValue = 256;
constexpr size_t kMaxPassword = 20;
constexpr size_t kMaxRemembered = 256;

// State of one config call, passed by reference down the chain. A step that fails leaves its text
// in message; a step that prints the text itself clears it, so that spadm_config does not print it
// again.
struct ConfigRun {
  std::string message;
  std::vector<GroupRecord> groups;
  // Lines of hidden objects met by ApplySection, as numbered by the parser; RemoveLines compares
  // them with its own count of the file's lines, which starts at 1.
  std::vector<int> passwordLines;
};

// Exact, case-sensitive match. The result points into run.groups, so it holds only while that
// vector is left as fetchGroupTable filled it; null means an unknown group.
const GroupRecord* FindGroup(const ConfigRun& run, const char* name) {
  for (const GroupRecord& g : run.groups)
    if (g.name == name) return &g;
  return nullptr;
}

// The result points into the caller's list, which must outlive it and must not be refilled while
// the pointer is in use.
const ObjectValue* FindObject(const std::vector<ObjectValue>& list, const char* name) {
  for (const ObjectValue& o : list)
    if (o.name == name) return &o;
  return nullptr;
}

// Base 0 lets strtoul go by the prefix: "255" and "0xFF" both give 255, while "010" is octal and
// gives 8. Trailing text, as in "12a", leaves end short of the terminator and fails.
bool ParseWhole(const char* text, unsigned long* value) {
  if (!*text) return false;
  char* end = nullptr;
  // strtoul reports overflow through errno and does not reset it on success, so an older error has
  // to be cleared first.
  errno = 0;
  *value = std::strtoul(text, &end, 0);
  // strtoul takes a leading minus and wraps the result, so without the last test "-1" would pass
  // as the largest unsigned long.
  return errno == 0 && *end == '\0' && text[0] != '-';
}

// The length and digit tests come first and keep atoi within range: "0001" is refused for its
// length, "256" gets as far as the comparison and fails there.
bool IpPart(const std::string& part) {
  if (part.empty() || part.size() > 3) return false;
  for (char c : part)
    if (c < '0' || c > '9') return false;
  return std::atoi(part.c_str()) <= 255;
}

// Longest text for the type codes 0x50 to 0xB0, indexed by the high four bits less 5: 0x50 takes
// entry 0 (3 characters), 0xB0 entry 6 (254). The range test in checkObjectValue must change
// together with this table.
constexpr int kTextLimits[] = {3, 15, 19, 31, 63, 95, 254};

// Names the object that identifies an entry, so that ApplySection can leave it alone when the
// entry already exists. A group outside the table gets "", which equals no real object name, so
// none of its lines is skipped.
const char* KeyObjectName(const char* group) {
  static constexpr const char* kKeys[][2] = {{"cfgUserAdmin", "cfgUserAdminUserName"},
                                             {"cfgTraps", "cfgTrapsDestIpAddr"},
                                             {"cfgDemandDial", "cfgDemandDialIpAddr"},
                                             {"cfgDialinUsers", "cfgDialinUsrPppUserName"}};
  for (const auto& k : kKeys)
    if (std::strcmp(k[0], group) == 0) return k[1];
  return "";
}

// A value as the text setoid commands quote it: a backslash before every
// double quote and apostrophe.
std::string QuotedValue(const char* value) {
  std::string escaped;
  for (const char* p = value; *p; ++p) {
    if (*p == '"' || *p == '\'') escaped += '\\';
    escaped += *p;
  }
  return escaped;
}

// The text form of an object write (mode "-c " only checks the value), built whole.
std::string TextSetoid(const char* mode, const char* group, int index, const char* object, const char* value) {
  // A mode brings its own trailing blank, so an empty mode leaves no gap: group g, index 2, object
  // o and value a'b give setoid -g g -i 2 -o o "a\'b".
  std::string command = std::string("setoid ") + mode + "-g " + group;
  // Index 0 means no entry number, and the option is left out; the check-only call in
  // validateObject passes 0 for indexed groups too.
  if (index) command += " -i " + std::to_string(index);
  return command + " -o " + object + " \"" + QuotedValue(value) + "\"";
}

}  // namespace

// Writes message only on a refusal. A type code with no rule here, such as one above 0xB0, passes
// with any value.
int checkObjectValue(uint8_t type, const char* value, std::string* message) {
  char text[512];
  switch (type) {
    case 0x10: {
      const std::string v = value;
      std::vector<std::string> parts;
      size_t at = 0;
      // Splits at each dot and keeps empty parts: "10.0.0" gives three parts and fails the count,
      // "1.2..4" gives four and fails in IpPart on the empty third one.
      for (size_t dot; (dot = v.find('.', at)) != std::string::npos; at = dot + 1) parts.push_back(v.substr(at, dot - at));
      parts.push_back(v.substr(at));
      if (parts.size() != 4) {
        *message = "invalid IP field, expecting dotted decimal, a.b.c.d format\n";
        return 1;
      }
      for (const std::string& p : parts) {
        if (!IpPart(p)) {
          *message = "invalid IP field, expecting dotted decimal format range of 0-255\n";
          return 1;
        }
      }
      return 0;
    }
    case 0x20:
      // The comparison is case-sensitive, so "true" is refused.
      if (std::strcmp(value, "TRUE") && std::strcmp(value, "FALSE") && std::strcmp(value, "0") &&
          std::strcmp(value, "1")) {
        *message = "invalid entry, expecting <0 | 1 | TRUE | FALSE>\n";
        return 1;
      }
      return 0;
    case 0x30:
    case 0x40: {
      unsigned long n = 0;
      if (!ParseWhole(value, &n)) {
        // The value is cut to 400 characters so that it fits with the words around it into the 512
        // bytes of text.
        std::snprintf(text, sizeof text, "invalid integer \"%.400s\"\n", value);
        *message = text;
        return 1;
      }
      // Both codes share the parse, but only 0x30 has the 8-bit limit: 256 passes as 0x40 and
      // fails as 0x30.
      if (type == 0x30 && n > 255) {
        std::snprintf(text, sizeof text, "invalid integer \"%.400s\", only 8 bit, 0-255 is allowed\n", value);
        *message = text;
        return 1;
      }
      return 0;
    }
    default:
      if (type >= 0x50 && type <= 0xB0) {
        // The low four bits do not count: 0x7F shifts to 7, less 5 is entry 2, a limit of 19. The
        // range test above keeps the index between 0 and 6.
        const int limit = kTextLimits[(type >> 4) - 5];
        const int length = int(std::strlen(value));
        if (length > limit) {
          std::snprintf(text, sizeof text, "invalid string length of %d, expected up to %d characters\n", length,
                        limit);
          *message = text;
          return 1;
        }
      }
      return 0;
  }
}

// Replaces the text in place and leaves it untouched on failure. Call it once per value: the
// digest has 32 characters, so a second call would find it longer than the 20 allowed and return
// 6.
int hashPassword(std::string* value, std::string* message) {
  if (value->size() > kMaxPassword) {
    *message = "ERROR: password length exceeds max length allowed [" + std::to_string(kMaxPassword) + "]";
    return 6;
  }
  Md5Context context;
  uint8_t digest[kMd5DigestSize];
  if (!Md5Init(&context) || !Md5Update(&context, value->data(), value->size()) || !Md5Final(&context, digest)) {
    *message = "ERROR: unable to compute the password digest";
    return 37;
  }
  char hex[2 * kMd5DigestSize + 1];
  // Each call writes two digits and a terminator, and the next call overwrites that terminator;
  // the last one lands in the extra byte of hex. A byte of 10 becomes "0A", so the length never
  // varies.
  for (size_t i = 0; i < kMd5DigestSize; ++i) std::snprintf(hex + 2 * i, 3, "%02X", digest[i]);
  *value = hex;
  return 0;
}

// Makes no type or read-only check of its own; validateObject and SetOne do that beforehand.
// Refusals found here go into message, while transport errors and controller refusals are printed
// on the spot and leave message alone.
int setObjectValue(const char* group, const char* object, int index, const char* value, std::string* message) {
  // The lower bound also matters for the library call, where a negative index would turn into a
  // huge unsigned one.
  if (!group || !object || !value || index < 0 || index > kMaxGroupIndex) {
    *message = "ERROR: Invalid parameters passed into setoid";
    return 39;
  }
  if (std::strlen(value) > kMaxValue) {
    *message = "ERROR: object value string is too long";
    return 39;
  }
  uint32_t status = 0;
  int rc = 0;
  // The trailing () zeroes the buffer. The library branch does not fill it, so a refusal there
  // hands spadm_print_result an empty text and not stray bytes.
  std::unique_ptr<char[]> answer(new (std::nothrow) char[kSpadmAnswerSize]());
  if (!answer) {
    *message = "ERROR: unable to allocate memory";
    return 37;
  }
  if (spadm_is_pumo4_form()) {
    rc = spadm_send_rec_cmd(TextSetoid("", group, index, object, value).c_str(), answer.get(), &status);
  } else {
    // The library call takes numeric ids, so both names are first resolved in the built-in table;
    // the text form sends the names as they are.
    const GroupRow* row = FindBuiltinGroup(group);
    if (!row) {
      *message = std::string("ERROR: group \"") + group + "\" is not found";
      return 11;
    }
    const ObjectRow* found = nullptr;
    // Slots without a name are skipped, because strcmp must not be given a null pointer.
    for (int i = 0; i < row->objectCount; ++i)
      if (row->objects[i].name && std::strcmp(row->objects[i].name, object) == 0) found = &row->objects[i];
    if (!found) {
      *message = std::string("ERROR: objectname \"") + object + "\" is not found";
      return 21;
    }
    // A group with maxIndex 1 may be written with index 0; from two entries on the caller has to
    // say which one is meant.
    if (row->maxIndex > 1 && index == 0) {
      *message = "ERROR: -i <index> required for indexed group set";
      return 13;
    }
    const LibqelInterfaceRecord* lib = spadm_lib();
    if (!lib) return kSpadmRefused;
    rc = int(lib->libqelObjectIdSet(g_zubType, row->id, found->id, uint32_t(index), QuotedValue(value).c_str(),
                                    &status));
  }
  // rc is the result of the exchange and status the controller's verdict on the command, so status
  // is looked at only when rc is 0.
  if (rc != 0) {
    spadm_print(kSpadmOut, kSpadmClearLine);
    spadm_print_error(uint32_t(rc));
    return 15;
  }
  if (status != 0) {
    spadm_print(kSpadmOut, kSpadmClearLine);
    return spadm_print_result(status, answer.get());
  }
  return 0;
}

namespace {

// Goes from the cheap checks to the costly one: group, object, access, type, password length, then
// on the text form a check-only command to the controller. Codes 40 and 1004 leave a text in
// run.message; code 15 and a controller status have already been printed.
int validateObject(ConfigRun& run, const char* group, const char* object, const char* value) {
  const GroupRecord* g = FindGroup(run, group);
  if (!g) {
    run.message = std::string("ERROR - Invalid group name specified \"") + group + "\"";
    return 40;
  }
  // Entries of an indexed group share their objects: the first one tells
  // their kinds, so those values are checked before anything is written too.
  std::vector<ObjectValue> list;
  const int rc = fetchGroupObjects(group, g->maxIndex > 0 ? 1 : 0, &list, &run.message);
  if (rc != 0) return rc;
  const ObjectValue* o = FindObject(list, object);
  if (!o) {
    run.message = std::string("ERROR - Invalid object name specified \"") + object + "\"";
    return 1004;
  }
  if (!o->writable()) {
    run.message = std::string("ERROR - Cannot set read-only object \"") + object + "\"";
    return 1004;
  }
  std::string check;
  // An empty value is let through for object 3 of groups 9 and 10, which allows it to be cleared.
  // The type check could refuse it: as an IP field, "" splits into one part where four are needed.
  // SetOne keeps the same rule.
  const bool clearable = value[0] == '\0' && o->id == 3 && (g->id == 9 || g->id == 10);
  const int bad = clearable ? 0 : checkObjectValue(o->typeCode(), value, &check);
  // Measures the password as typed, since hashing waits until ApplySection; a digest would have 32
  // characters whatever the password was.
  if ((o->flags() & kObjPassword) && std::strlen(value) > kMaxPassword) {
    run.message = "ERROR: password length exceeds max length allowed [" + std::to_string(kMaxPassword) + "]";
    return 1004;
  }
  if (spadm_is_pumo4_form()) {
    // The check quotes the value as the write does, so that a quote in it
    // cannot end the value early.
    const std::string command = TextSetoid("-c ", group, 0, object, value);
    std::unique_ptr<char[]> answer(new (std::nothrow) char[kSpadmAnswerSize]());
    if (!answer) return 37;
    uint32_t status = 0;
    const int sent = spadm_send_rec_cmd(command.c_str(), answer.get(), &status);
    if (sent != 0) {
      spadm_print_error(uint32_t(sent));
      return 15;
    }
    if (status != 0) return spadm_print_result(status, answer.get());
    if (bad) run.message = check;
    return 0;
  }
  if (bad) {
    run.message = check;
    return 1004;
  }
  return 0;
}

// Every object of the file, checked before anything is written.
int ValidateFile(ConfigRun& run, const CfgFile* model, const char* progress) {
  for (int gi = 0; gi < CfgFileGetGroupCount(model); ++gi) {
    const CfgGroup* section = CfgFileGetGroup(model, gi);
    for (int oi = 0; oi < CfgGroupGetObjectCount(section); ++oi) {
      const CfgObject* o = CfgGroupGetObject(section, oi);
      spadm_print(kSpadmOut, kSpadmClearLine);
      // progress is a format with two %s, filled with the section name and then the object name.
      spadm_printf(kSpadmOut, progress, CfgGroupGetName(section), CfgObjectGetName(o));
      const int rc = validateObject(run, CfgGroupGetName(section), CfgObjectGetName(o), CfgObjectGetValue(o));
      // These codes concern a line of the file, so the text is printed here with its line number
      // and then cleared, or spadm_config would print it again. Other codes leave run.message for
      // that final print.
      if (rc == 40 || rc == 1001 || rc == 1004) {
        spadm_print(kSpadmOut, kSpadmClearLine);
        if (!run.message.empty()) spadm_printf(kSpadmErr, "%s\n", run.message.c_str());
        run.message.clear();
        spadm_printf(kSpadmErr, "Problem exists on line %d of config file\n", CfgObjectGetLine(o));
      }
      if (rc != 0) return rc;
    }
  }
  return 0;
}

// Returns the entry whose key equals the section's key, else the first entry with an empty key,
// else -1. With the keys "root", "" and "bob", a section for bob gets entry 3 with existing set,
// and one for amy gets entry 2.
int chooseEntry(ConfigRun& run, const CfgGroup* section, bool* existing) {
  *existing = false;
  const GroupRecord* g = FindGroup(run, CfgGroupGetName(section));
  // Entry 0 addresses a group without an index.
  if (!g || g->maxIndex == 0) return 0;
  int freeEntry = -1;
  for (int entry = 1; entry <= g->maxIndex; ++entry) {
    std::vector<ObjectValue> list;
    if (fetchGroupObjects(g->name.c_str(), entry, &list, &run.message) != 0) return -1;
    std::string key;
    for (const ObjectValue& o : list)
      if (o.id == g->keyObject) key = o.value;
    if (!key.empty()) {
      for (const ObjectValue& o : list) {
        if (o.id != g->keyObject) continue;
        // The file's key line is found by the key object's name; a section without that line
        // matches no entry and falls to a free one.
        const CfgObject* line = CfgGroupFindObject(section, o.name.c_str());
        if (line && key == CfgObjectGetValue(line)) {
          *existing = true;
          return entry;
        }
      }
    } else if (freeEntry < 0) {
      freeEntry = entry;
    }
  }
  return freeEntry;
}

// Writes the section's lines in file order and stops at the first failure; values written before
// it stay written.
int ApplySection(ConfigRun& run, const CfgGroup* section) {
  bool existing = false;
  const int entry = chooseEntry(run, section, &existing);
  if (entry < 0) {
    run.message = std::string("ERROR: no free entry for group ") + CfgGroupGetName(section);
    return 1006;
  }
  std::vector<ObjectValue> list;
  // Read after the entry is chosen, since the flags that decide about hashing and line removal
  // come from this list.
  int rc = fetchGroupObjects(CfgGroupGetName(section), entry, &list, &run.message);
  if (rc != 0) return rc;
  const char* key = KeyObjectName(CfgGroupGetName(section));
  for (int oi = 0; oi < CfgGroupGetObjectCount(section); ++oi) {
    const CfgObject* line = CfgGroupGetObject(section, oi);
    const char* name = CfgObjectGetName(line);
    spadm_print(kSpadmOut, kSpadmClearLine);
    spadm_printf(kSpadmOut, "Configuring: [%s] %s", CfgGroupGetName(section), name);
    // An entry found through its key already holds this value, so only its other objects are
    // written.
    if (existing && std::strcmp(name, key) == 0) continue;
    const ObjectValue* o = FindObject(list, name);
    if (!o) {
      run.message = std::string("ERROR: object name '") + name + "' not found";
      return 14;
    }
    // A copy, because hashPassword replaces the text and the parsed file must stay as read.
    std::string value = CfgObjectGetValue(line);
    if (o->flags() & kObjPassword) {
      rc = hashPassword(&value, &run.message);
      if (rc != 0) return rc;
    }
    // Hashing and removal hang on two separate flags: an object with only kObjHidden is written as
    // typed but its line is remembered, and one with only kObjPassword is hashed but its line
    // stays.
    if ((o->flags() & kObjHidden) && run.passwordLines.size() < kMaxRemembered)
      run.passwordLines.push_back(CfgObjectGetLine(line));
    rc = setObjectValue(CfgGroupGetName(section), name, entry, value.c_str(), &run.message);
    if (rc != 0) return rc;
  }
  return 0;
}

// Rewrites the file without the remembered lines; the original stays until
// the copy is complete.
int RemoveLines(ConfigRun& run, const char* path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(qel::FopenReadNoWait(path, qel::kFileRegular), std::fclose);
  if (!in) {
    run.message = std::string("Unable to open file for reading: ") + path;
    return 255;
  }
  CfgTempFile temp(path);
  if (!temp.ok()) {
    run.message = !temp.refusal().empty() ? temp.refusal() : std::string("Unable to create a temporary copy of ") + path;
    return 255;
  }
  struct stat st {};
  // Without the file's own mode the copy falls back to reading and writing by the owner alone.
  if (fstat(fileno(in.get()), &st) != 0) st.st_mode = 0600;
  int number = 0;
  int removed = 0;
  std::string line;
  int c;
  bool more = true;
  while (more) {
    line.clear();
    while ((c = std::fgetc(in.get())) != EOF && c != '\n') line += char(c);
    // A file that ends in a newline gives one last empty read, which is not a line. Text before
    // the end without a newline still counts, and clearing more ends the loop after it.
    if (c == EOF && line.empty()) break;
    more = c != EOF;
    ++number;
    bool drop = false;
    // Numbers are matched against a second reading of the path, so the file must be the same as
    // when it was parsed.
    for (int n : run.passwordLines) drop = drop || n == number;
    if (drop) {
      ++removed;
      continue;
    }
    // The reading loop drops the newline; it goes back only where there was one, so an unfinished
    // last line stays unfinished.
    if (more) line += '\n';
    if (std::fputs(line.c_str(), temp.stream()) < 0) {
      run.message = std::string("Failed to write to file: ") + temp.target();
      temp.Discard();
      return 255;
    }
  }
  // A read error also looks like EOF in the loop, so it is tested before Commit; otherwise a
  // shortened copy would replace the file.
  if (std::ferror(in.get()) || !temp.Commit(st)) {
    run.message = std::string("Failed to rename file -> ") + path;
    return 255;
  }
  run.message = std::to_string(removed) + " lines removed from config file\n";
  return 0;
}

// The order is fixed: parse, validate everything, write everything, and only then remove lines. A
// failure at any step returns before the file is touched, so the passwords are still there for
// another run.
int ApplyFile(ConfigRun& run, const char* path, bool validateOnly, bool removePasswords) {
  CfgFile* raw = nullptr;
  int errorLine = 0;
  // Only a regular file: a FIFO or device is refused without waiting.
  if (CfgFileReadRegular(path, &raw, &errorLine) != kCfgReadOk) {
    run.message = std::string("Unable to open specified file: ") + path;
    if (errorLine) run.message += " (line " + std::to_string(errorLine) + ")";
    return 1000;
  }
  // Takes ownership at once, so that the early returns below free the parsed file.
  CfgFilePtr model(raw);
  int rc = ValidateFile(run, model.get(), validateOnly ? "Validating [%s] %s" : "Validating: [%s] %s");
  if (rc != 0) return rc;
  spadm_print(kSpadmOut, kSpadmClearLine);
  if (validateOnly) {
    spadm_print(kSpadmOut, "Configuration file validated successfully");
    return 0;
  }
  for (int gi = 0; gi < CfgFileGetGroupCount(model.get()); ++gi) {
    rc = ApplySection(run, CfgFileGetGroup(model.get(), gi));
    if (rc != 0) return rc;
  }
  spadm_print(kSpadmOut, kSpadmClearLine);
  model.reset();
  // Reached only when all sections were written. On success run.message holds the count of removed
  // lines, which is printed and cleared here.
  if (removePasswords && !run.passwordLines.empty()) {
    rc = RemoveLines(run, path);
    if (rc != 0) return rc;
    spadm_print(kSpadmOut, run.message.c_str());
    run.message.clear();
  }
  spadm_print(kSpadmOut, "Configuration completed\n");
  return 0;
}

// Takes the value by copy because a password is replaced by its digest before the write.
int SetOne(ConfigRun& run, const char* group, const char* object, int index, std::string value) {
  const GroupRecord* g = FindGroup(run, group);
  if (!g) {
    run.message = std::string("ERROR: group \"") + group + "\" is not found";
    return 11;
  }
  if (g->maxIndex > 1 && index == 0) {
    run.message = "ERROR: -i <index> required for indexed group set";
    return 13;
  }
  std::vector<ObjectValue> list;
  std::string ignored;
  if (fetchGroupObjects(group, index, &list, &ignored) == 0) {
    const ObjectValue* o = FindObject(list, object);
    if (!o) {
      run.message = std::string("ERROR: specified object name \"") + object + "\" is not valid";
      return 14;
    }
    if (!o->writable()) {
      run.message = "ERROR: cannot write to a read only object";
      return 36;
    }
    int rc = 0;
    // Hashing precedes the type check, so the 20-character limit applies to the typed password and
    // the check sees the digest.
    if (o->flags() & kObjPassword) {
      rc = hashPassword(&value, &run.message);
      if (rc != 0) return rc;
    }
    const bool clearable = value.empty() && o->id == 3 && (g->id == 9 || g->id == 10);
    std::string check;
    if (!clearable && checkObjectValue(o->typeCode(), value.c_str(), &check) != 0) {
      run.message = std::string(g_hdr) + " ERROR: " + check;
      return 33;
    }
  }
  const int rc = setObjectValue(group, object, index, value.c_str(), &run.message);
  if (rc == 0) spadm_print(kSpadmOut, "Object value successfully modified\n");
  return rc;
}

}  // namespace

int spadm_config(int argc, char** argv) {
  ConfigRun run;
  const char* file = nullptr;
  const char* group = nullptr;
  const char* object = nullptr;
  int index = 0;
  bool indexGiven = false, pflag = false, cflag = false;
  int result = 0;
  spadm_getopt_reset();
  int c;
  while ((c = spadm_getopt(argc, argv, "f:psg:i:o:wc")) != -1) {
    switch (c) {
      case 'f':
        file = spadm::optarg;
        // The comma keeps both assignments under the if; with a semicolon the code would be set
        // for every name.
        if (std::strlen(file) > kMaxFileName) run.message = "ERROR: filename too long", result = 2;
        break;
      case 'g':
        group = spadm::optarg;
        if (std::strlen(group) > kMaxName) run.message = "ERROR: groupname too long", result = 19;
        break;
      case 'o':
        object = spadm::optarg;
        if (std::strlen(object) > kMaxName) run.message = "ERROR: objectname too long", result = 20;
        break;
      case 'i':
        indexGiven = true;
        index = spadm_parse_index(spadm::optarg);
        // Parsing goes on after a bad option, so with several of them the last one decides the
        // text and the exit code.
        if (index < 0) run.message = "ERROR: index must be between 1-16", result = 7;
        break;
      case 'p': pflag = true; break;
      case 'c': cflag = true; break;
      // Both options are accepted and have no effect.
      case 's':
      case 'w': break;
      default:
        run.message = "ERROR: unknown option, or argument", result = 8;
        break;
    }
  }
  if (result != 0) {
    spadm_printf(kSpadmOut, "%s\n", run.message.c_str());
    return result;
  }
  result = fetchGroupTable(&run.groups, kGroupCapacity, &run.message);
  if (result == 0) {
    const int words = argc - spadm::optind;
    // Without a file exactly one word, the value, must remain, along with a group and an object;
    // -p and -c make sense only with a file, and a file excludes a group.
    const bool usage = (!file && words != 1) || (indexGiven && !group) || (group && !object) || (pflag && !file) ||
                       (cflag && !file) || (file && group) || (!file && !group);
    if (usage) {
      spadm_usage("config");
      return 9;
    }
    if (file) {
      result = ApplyFile(run, file, cflag, pflag);
    } else if (std::strlen(argv[spadm::optind]) > kMaxValue) {
      run.message = "ERROR: argument exceeds max length", result = 6;
    } else {
      result = SetOne(run, group, object, index, argv[spadm::optind]);
    }
  }
  // The message of a failure only; a success has printed its own line.
  if (result != 0 && !run.message.empty()) spadm_printf(kSpadmOut, "%s\n", run.message.c_str());
  return result;
}
