// getconfig: prints a group, a user entry, the group list, or saves every
// group entry of the controller to a configuration file.
#include <cstring>
#include <string>
#include <vector>

#include "base/cfgtempfile.h"
#include "frontend/cfgfile.h"
#include "legacy/engine/spadm.h"
#include "legacy/engine/spadm_groups.h"

namespace {

// Reads configuration from the controller and either prints it or saves it. spadm_getconfig
// collects the options, requires exactly one of -f, -g and -u, and passes on to SaveAll,
// PrintOneGroup or PrintUser; -h lists the groups at once. The two printing paths meet in
// PrintGroup, while SaveAll builds the whole configuration in memory and writes it after the last
// read succeeded. Helpers return a code and may fill a shared message, which the command prints at
// the end; an empty message adds no output.
constexpr size_t kMaxFileName = 160;
// This limit is exclusive, unlike kMaxFileName: a group or user name may have 255 characters, a
// file name the full 160.
constexpr size_t kMaxName = 256;
constexpr uint32_t kUserGroup = 8;
constexpr uint32_t kUserNameObject = 3;

bool Viewable(const ObjectValue& o) {
  return (o.flags() & kObjShown) && !(o.flags() & kObjHidden) && o.name != "UNKNOWN";
}

// An object with an empty name ends the list. Objects that cannot be written are printed behind "#
// ", and a group with nothing to show gets a line saying so instead of empty output.
int PrintGroup(const char* group, int index, std::string* message) {
  std::vector<ObjectValue> list;
  const int rc = fetchGroupObjects(group, index, &list, message);
  if (rc != 0) return rc;
  bool put = false;
  for (const ObjectValue& o : list) {
    if (o.name.empty()) break;
    if (!Viewable(o)) continue;
    spadm_printf(kSpadmOut, o.writable() ? "%s=%s\n" : "# %s=%s\n", o.name.c_str(), o.value.c_str());
    put = true;
  }
  if (!put) spadm_print(kSpadmOut, "Specified group has no viewable objects\n");
  return 0;
}

int PrintOneGroup(const char* group, int index, std::string* message) {
  int max = 0;
  const int rc = lookupGroupIndexMax(group, &max, message);
  if (rc != 0) return rc;
  // Index 0 means that no -i was given. A group with at most one entry can do without it; with
  // more, the entry would be ambiguous.
  if (index == 0 && max > 1) {
    *message = "ERROR: -i <index> required for indexed group set";
    return 12;
  }
  return PrintGroup(group, index, message);
}

// Finds the entry by reading the name object of one entry after another, from 1 up to the group's
// maximum, and prints the first exact match. A failed read ends the search with its own code,
// since the remaining entries could not prove that the user is absent.
int PrintUser(const char* user, std::string* message) {
  int max = 0;
  if (lookupGroupIndexMax("cfgUserAdmin", &max, message) != 0) {
    *message = "ERROR: getting getGroupIndexMax";
    return 12;
  }
  // The maximum may be 0 in the text form, and the loop would then try no entry at all.
  if (max == 0) max = 1;
  for (int entry = 1; entry <= max; ++entry) {
    std::string name;
    const int rc = spadm_read_object(kUserGroup, kUserNameObject, uint32_t(entry), &name, true);
    if (rc != 0) return rc;
    if (name == user) return PrintGroup("cfgUserAdmin", entry, message);
  }
  *message = std::string("ERROR: username \"") + user + "\" is not found";
  return 23;
}

// Adds one entry's section; false when the model refuses a line.
bool AddSection(CfgFile* model, const GroupRecord& g, const std::vector<ObjectValue>& list) {
  CfgGroup* section = CfgFileAddGroup(model, g.name.c_str());
  if (!section) return false;
  spadm_print(kSpadmOut, kSpadmClearLine);
  spadm_printf(kSpadmOut, "\r[%s]", g.name.c_str());
  for (const ObjectValue& o : list) {
    if (o.name.empty()) break;
    // Unlike Viewable, this test does not look at kObjHidden, so the saved file can hold objects
    // that printing leaves out.
    if (!(o.flags() & kObjShown) || o.name == "UNKNOWN") continue;
    const bool password = o.flags() & kObjPassword;
    // Read-only objects are kept under a name with "#" in front. Passwords get the same mark and
    // an empty value, so their text does not reach the file.
    const std::string name = (!o.writable() || password) ? "#" + o.name : o.name;
    if (CfgGroupSetValue(section, name.c_str(), password ? "" : o.value.c_str()) != kCfgOk) return false;
  }
  return true;
}

int SaveAll(const char* path, std::string* message) {
  // A link that may not be followed is refused before anything is read.
  std::string refused;
  if (CfgResolveLinks(path, &refused).empty() && !refused.empty()) {
    *message = CfgLinkRefusalText(refused);
    return kCfgCannotWrite;
  }
  std::vector<GroupRecord> table;
  int rc = fetchGroupTable(&table, kGroupCapacity, message);
  if (rc != 0) return rc;
  CfgFilePtr model(CfgFileCreate());
  if (!model) {
    *message = "Failed to allocate memory";
    return 37;
  }
  spadm_print(kSpadmOut, "Generating configuration file, please wait...\n");
  const bool pumo4 = spadm_is_pumo4_form();
  for (const GroupRecord& g : table) {
    if (g.name.empty()) continue;
    // A maximum of 0 gives one pass with entry 0, the form without an index. A maximum of 16 gives
    // entries 1 to 16.
    const int last = g.maxIndex > 0 ? g.maxIndex : 0;
    for (int entry = last > 0 ? 1 : 0; entry <= last; ++entry) {
      if (last > 0) {
        std::string key;
        rc = spadm_read_object(g.id, g.keyObject, uint32_t(entry), &key, true);
        if (rc != 0) return rc;
        // An empty key object, or one holding "0", marks an unused entry, which gets no section.
        if (key.empty() || key == "0") continue;
      }
      std::vector<ObjectValue> list;
      // The quiet flag holds back the numbered form's own error text, because the line below names
      // the group and entry. The text form has already printed its error, hence the early return.
      rc = fetchGroupObjects(g.name.c_str(), entry, &list, message, true);
      if (rc != 0) {
        if (pumo4) return rc;
        // A failed read never leaves a file that looks complete.
        spadm_printf(kSpadmErr, "%s ERROR: cannot read group [%s] entry %d\n", g_hdr, g.name.c_str(), entry);
        return rc;
      }
      if (!AddSection(model.get(), g, list)) {
        *message = "ERROR: cannot add a configuration file entry";
        return 12;
      }
    }
  }
  spadm_print(kSpadmOut, kSpadmClearLine);
  // This is reached only after every wanted entry was read and added, so a failed read does not
  // touch the target file.
  const int written = CfgFileWrite(model.get(), path);
  if (written == kCfgOk) {
    spadm_print(kSpadmOut, "Configuration file created successfully\n");
  } else {
    spadm_printf(kSpadmErr, "ERROR saving INI file!, status = %d\n", written);
    rc = written;
  }
  spadm_print(kSpadmOut, kSpadmClearLine);
  return rc;
}

}  // namespace

// At most two digits are accepted, so the sum stays below 100 and cannot overflow. "07" gives 7,
// while "0", "+1" and "123" give -1.
int spadm_parse_index(const char* text) {
  if (!text || !*text || std::strlen(text) > 2) return -1;
  int value = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return -1;
    value = value * 10 + (*p - '0');
  }
  return value >= 1 && value <= kMaxGroupIndex ? value : -1;
}

int spadm_getconfig(int argc, char** argv) {
  std::string message;
  const char* file = nullptr;
  const char* group = nullptr;
  const char* user = nullptr;
  int index = 0;
  bool indexGiven = false;
  int result = 0;
  spadm_getopt_reset();
  int c;
  // A bad option does not stop the scan, so the last error found supplies both message and result.
  // -h returns the group list even behind an earlier error.
  while ((c = spadm_getopt(argc, argv, "f:pg:i:u:h")) != -1) {
    switch (c) {
      case 'f':
        file = spadm::optarg;
        if (std::strlen(file) > kMaxFileName) message = "ERROR: filename too long", result = 2;
        break;
      case 'g':
        group = spadm::optarg;
        if (std::strlen(group) >= kMaxName) message = "ERROR: excessive length for group name", result = 6;
        break;
      case 'i':
        indexGiven = true;
        index = spadm_parse_index(spadm::optarg);
        if (index < 0) message = "ERROR: index must be between 1-16", result = 7;
        break;
      case 'u':
        user = spadm::optarg;
        if (std::strlen(user) >= kMaxName) message = "ERROR: excessive length for user name", result = 6;
        break;
      case 'h':
        return listGroups();
      case 'p':
        break;
      default:
        message = "ERROR: unknown option, or argument", result = 8;
        break;
    }
  }
  if (result == 0) {
    const int modes = (file ? 1 : 0) + (group ? 1 : 0) + (user ? 1 : 0);
    // An index makes sense only together with a group. The sum of modes refuses both a call
    // without a mode and a call with several.
    if ((indexGiven && !group) || modes != 1) {
      spadm_usage("getconfig");
      return 9;
    }
    if (group) result = PrintOneGroup(group, index, &message);
    else if (user) result = PrintUser(user, &message);
    else result = SaveAll(file, &message);
  }
  if (result != 0 && !message.empty()) spadm_printf(kSpadmErr, "%s\n", message.c_str());
  return result;
}
