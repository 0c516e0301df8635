// Group tables and entry reads of the older controllers, in both forms.
#include "legacy/engine/spadm_groups.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "legacy/engine/spadm.h"

// Reads groups and objects from controllers that answer in two forms, chosen by
// spadm_is_pumo4_form. In the text form the controller sends the group table and object lines
// itself through "getoid"; in the numbered form names and properties come from built-in tables and
// the controller supplies bare values. fetchGroupTable, lookupGroupIndexMax and fetchGroupObjects
// hide the difference behind common records. They return 0 or an error code, and each request uses
// a fresh answer buffer.
const char kSpadmClearLine[] =
    "\r                                                                               \r";
static_assert(sizeof kSpadmClearLine == 82, "a carriage return, 79 blanks and a carriage return");

namespace {

// Longer names and values are cut to these lengths in the text form; the numbered form applies the
// value limit.
constexpr size_t kMaxObjectName = 255;
constexpr size_t kMaxObjectValue = 511;

std::unique_ptr<char[]> AnswerBuffer() { return std::unique_ptr<char[]>(new (std::nothrow) char[kSpadmAnswerSize]()); }

// Splits one text-form object line; false when a field is missing.
bool ParseObjectLine(const std::string& line, ObjectValue* object) {
  unsigned group, index, id, kind, typeFlags, access;
  int used = 0;
  // "1 2 3 4 5 6 name some text" gives id 3, kind 4, typeFlags 5, access 6, the name "name" and
  // the value "some text". The group and index fields are read but not kept. %n is stored only
  // after all six numbers matched, so used marks where the name begins.
  if (std::sscanf(line.c_str(), "%x %x %x %x %x %x %n", &group, &index, &id, &kind, &typeFlags, &access, &used) <
          6 ||
      used == 0)
    return false;
  std::string rest = line.substr(size_t(used));
  const size_t blank = rest.find(' ');
  if (rest.empty() || blank == 0) return false;
  object->id = uint8_t(id);
  object->kind = uint8_t(kind);
  object->typeFlags = uint8_t(typeFlags);
  object->access = uint8_t(access);
  object->name = rest.substr(0, blank).substr(0, kMaxObjectName);
  object->value = blank == std::string::npos ? std::string() : rest.substr(blank + 1).substr(0, kMaxObjectValue);
  return true;
}

std::string WithoutCr(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != '\r') out += c;
  return out;
}

int FetchTextObjects(const char* group, int index, std::vector<ObjectValue>* list) {
  // With a 255-character group name and a two-digit index the command takes 271 characters, which
  // fits.
  char command[320];
  if (index) std::snprintf(command, sizeof command, "getoid -g %s -i %d", group, index);
  else std::snprintf(command, sizeof command, "getoid -g %s", group);
  auto answer = AnswerBuffer();
  if (!answer) return 37;
  uint32_t status = 0;
  const int rc = spadm_send_rec_cmd(command, answer.get(), &status);
  if (rc != 0 || status != 0) {
    spadm_print(kSpadmOut, kSpadmClearLine);
    return rc != 0 ? spadm_print_error(uint32_t(rc)) : spadm_print_result(status, answer.get());
  }
  answer[kSpadmAnswerSize - 1] = '\0';
  const std::string text = answer.get();
  size_t at = 0;
  while (at < text.size() && list->size() < size_t(kObjectCapacity)) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    ObjectValue object;
    // The first line that does not parse ends the list without an error; the objects before it are
    // kept.
    if (!ParseObjectLine(WithoutCr(text.substr(at, end - at)), &object)) break;
    at = end + 1;
    // The object that describes capabilities is left out. Its id is 1 in a read without an index
    // and 2 in one with an index, and its name must match as well, so another object with that id
    // stays.
    const bool capabilityLine = object.id == (index == 0 ? 1 : 2) &&
                                object.name.find("Capabilities") != std::string::npos;
    if (!capabilityLine) list->push_back(std::move(object));
  }
  return 0;
}

int FetchNumberedObjects(const char* group, int index, std::vector<ObjectValue>* list, std::string* message,
                         bool quiet) {
  const GroupRow* row = FindBuiltinGroup(group);
  if (!row) {
    *message = std::string("ERROR: group \"") + group + "\" is not found";
    return 11;
  }
  auto answer = AnswerBuffer();
  if (!answer) return 37;
  uint32_t status = 0;
  const LibqelInterfaceRecord* lib = spadm_lib();
  if (!lib) return kSpadmRefused;
  const LibqelStatus rc =
      lib->libqelObjectIdGet(g_zubType, row->id, 0, uint32_t(index), answer.get(), kSpadmAnswerSize, &status);
  if (rc != kLibqelSuccess || status != 0) {
    spadm_print(kSpadmOut, kSpadmClearLine);
    if (rc != kLibqelSuccess) {
      if (!quiet) spadm_print_error(rc);
      return 14;
    }
    if (!quiet) spadm_print_result(status, answer.get());
    return int(status);
  }
  answer[kSpadmAnswerSize - 1] = '\0';
  const char* at = answer.get();
  // The answer holds values without names, each ended by a carriage return, so the nth value
  // belongs to the nth row of the built-in table. The order of those rows must therefore match the
  // controller's. An answer with fewer values gives a shorter list.
  for (int n = 0; n < row->objectCount && list->size() < size_t(kObjectCapacity); ++n) {
    const char* cr = std::strchr(at, '\r');
    if (!cr) break;
    const ObjectRow& o = row->objects[n];
    ObjectValue object;
    object.id = o.id;
    object.kind = o.kind;
    object.access = o.access;
    object.typeFlags = o.typeFlags;
    // A row without a name gets an empty one, which callers can take as the end of the list.
    object.name = o.name ? o.name : "";
    object.value.assign(at, size_t(cr - at));
    if (object.value.size() > kMaxObjectValue) object.value.resize(kMaxObjectValue);
    list->push_back(std::move(object));
    at = cr + 1;
  }
  return 0;
}

}  // namespace

bool spadm_is_pumo4_form() { return (card_type & kCardPumo4) || g_spadmTransportType == 4; }

// The numbered form copies the built-in table up to its first nameless row; the text form asks the
// controller with "getoid -t". Both stop at the given capacity without reporting an error.
int fetchGroupTable(std::vector<GroupRecord>* table, int capacity, std::string* message) {
  if (!table || capacity <= 0) {
    *message = "ERROR: Invalid internal parameters\n";
    return 39;
  }
  table->clear();
  if (!spadm_is_pumo4_form()) {
    for (const GroupRow& g : groupTbl) {
      if (!g.name || int(table->size()) >= capacity) break;
      table->push_back({g.id, g.maxIndex, g.name, g.keyObject});
    }
    return 0;
  }
  auto answer = AnswerBuffer();
  if (!answer) {
    *message = "Failed to allocate memory";
    return 37;
  }
  uint32_t status = 0;
  const int rc = spadm_send_rec_cmd("getoid -t", answer.get(), &status);
  if (rc != 0) return spadm_print_error(uint32_t(rc));
  if (status != 0) return spadm_print_result(status, answer.get());
  answer[kSpadmAnswerSize - 1] = '\0';
  const char* at = answer.get();
  while (int(table->size()) < capacity) {
    const char* lf = std::strchr(at, '\n');
    if (!lf) break;  // a last line without a line feed is dropped
    const std::string line = WithoutCr(std::string(at, size_t(lf - at)));
    at = lf + 1;
    unsigned id, max, key;
    char name[128];
    // Each number is at most two hexadecimal digits: "08 10 03 name" gives id 8, a maximum index
    // of 16 and key object 3. A line of another shape is skipped, and reading goes on.
    if (std::sscanf(line.c_str(), "%02x %02x %02x %127s", &id, &max, &key, name) != 4) continue;
    table->push_back({uint8_t(id), uint8_t(max), name, key});
  }
  return 0;
}

// The two forms differ for groups without an index: the text form passes on the controller's 0,
// while the numbered form reports 1. Callers must accept both.
int lookupGroupIndexMax(const char* group, int* max, std::string* message) {
  if (spadm_is_pumo4_form()) {
    std::vector<GroupRecord> table;
    const int rc = fetchGroupTable(&table, kGroupCapacity, message);
    if (rc != 0) return rc;
    for (const GroupRecord& g : table) {
      if (g.name == group) {
        *max = g.maxIndex;
        return 0;
      }
    }
    *message = std::string("ERROR: specified group \"") + group + "\" is not valid";
    return 40;
  }
  const GroupRow* row = FindBuiltinGroup(group);
  if (!row) {
    *message = std::string("ERROR: group \"") + group + "\" is not found";
    return 40;
  }
  *max = row->maxIndex == 0 ? 1 : row->maxIndex;
  return 0;
}

int listGroups() {
  std::vector<GroupRecord> table;
  std::string message;
  const int rc = fetchGroupTable(&table, kGroupCapacity, &message);
  if (rc != 0) {
    if (!message.empty()) spadm_printf(kSpadmErr, "%s\n", message.c_str());
    return rc;
  }
  if (spadm_is_pumo4_form()) spadm_print(kSpadmOut, "\nAvailable QEL Configuration Groups:\n\n");
  for (const GroupRecord& g : table) spadm_printf(kSpadmOut, "%s\n", g.name.c_str());
  return 0;
}

int fetchGroupObjects(const char* group, int index, std::vector<ObjectValue>* list, std::string* message,
                      bool quiet) {
  list->clear();
  const int rc = spadm_is_pumo4_form() ? FetchTextObjects(group, index, list)
                                       : FetchNumberedObjects(group, index, list, message, quiet);
  // The list is emptied on failure, so a caller cannot take a partial read for a whole group.
  if (rc != 0) list->clear();
  return rc;
}

// The value is assigned only on success. Trailing carriage returns and line feeds are removed,
// because callers compare the text with user names and "0".
int spadm_read_object(uint32_t group, uint32_t object, uint32_t index, std::string* value, bool printErrors) {
  auto answer = AnswerBuffer();
  const LibqelInterfaceRecord* lib = spadm_lib();
  if (!answer || !lib) return 37;
  uint32_t status = 0;
  const LibqelStatus rc =
      lib->libqelObjectIdGet(g_zubType, group, object, index, answer.get(), kSpadmAnswerSize, &status);
  if (rc != kLibqelSuccess) {
    if (printErrors) spadm_print_error(rc);
    return 14;
  }
  if (status != 0) {
    if (printErrors) spadm_print_result(status, answer.get());
    return int(status);
  }
  answer[kSpadmAnswerSize - 1] = '\0';
  value->assign(answer.get());
  while (!value->empty() && (value->back() == '\r' || value->back() == '\n')) value->pop_back();
  return 0;
}
