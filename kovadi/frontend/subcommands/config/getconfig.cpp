// getconfig: the handler, the configuration-file writer and the help text.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frontend/argtable.h"
#include "base/cfgtempfile.h"
#include "frontend/output.h"
#include "frontend/subcommands.h"
#include "frontend/subcommands/config/config_common.h"
#include "frontend/subcommands/config/config_tables.h"
#include "base/strutil.h"
#include "base/trace.h"

namespace {

// Cap on the saved cfgIpmiPef indexes when the controller's name is "Tovik"; WriteFile takes the
// smaller of this and the group's limit.
constexpr uint16_t kPefMaxOnTovik = 9;
constexpr char kRule[] = "-------------------------------------------------------------------------------";
// sizeof counts the terminating zero, hence the minus 1. The build stops if the rule is no longer
// 79 characters wide.
static_assert(sizeof kRule - 1 == 79);

// Groups left out of a file written on this controller firmware.
bool SkippedOnFirmware(const char* group, const std::string& name, const std::string& version) {
  // Both texts must match exactly. If either could not be read it is empty, so nothing is skipped.
  if (name != "Tovik" || version != "02.10") return false;
  return StrEqual(group, "cfgLDAP") || StrEqual(group, "cfgLdapRoleGroup") || StrEqual(group, "cfgSensorRedundancy");
}

// A failed read is traced and gives an empty text; it does not end the save, and the rules that
// depend on the text simply do not match.
std::string ReadQelText(KovadiContext* context, const char* property) {
  char buffer[kCfgProbeBuffer] = {};
  if (context->mapApiTable->ops.GetProperty(context->session, "OEM_VORN_QEL", property, sizeof buffer, buffer) !=
      OBJMGR_OK) {
    QEL_TRACE_ERROR("cannot read %s of the controller\n", property);
    return {};
  }
  return buffer;
}

// 0: the index has data to write; 1: nothing there (no partition, no card, no
// user or a free entry).
bool IndexIsEmpty(KovadiContext* context, const char* group, uint16_t index) {
  char probe[kCfgProbeBuffer] = {};
  const auto read = [&](const std::string& path, const char* property) {
    // The buffer is shared by the reads below, so it is cleared first: an earlier answer must not
    // pass for the result of a failed read.
    std::memset(probe, 0, sizeof probe);
    return context->mapApiTable->ops.GetProperty(context->session, path.c_str(), property, sizeof probe, probe);
  };
  if (StrEqual(group, "cfgKinletPartition"))
    return read(KovadiConfigObjectPath(group, "OEM_VORN_KinletPartition", index), "KinletPartitionSize") ==
           OBJMGR_SD_MESSAGE_PRINTED;
  // The card has no index in its path. As with partitions, only this one status means there is
  // nothing to save; after another failure the section is still attempted, so that its reader can
  // report it.
  if (StrEqual(group, "cfgKinletSD")) return read("OEM_VORN_KinletSD", "KinletSDSize") == OBJMGR_SD_MESSAGE_PRINTED;
  if (StrEqual(group, "cfgUserAdmin")) {
    // An unreadable name is not taken for a free user: the group reader
    // reports it. User 1 is the null user, whose name controllers may refuse
    // to read; config -f passes over its section anyway.
    const ObjMgrStatus status = read(KovadiConfigObjectPath(group, "OEM_VORN_User", index), "UserName");
    // User 1 counts as empty after a failed read, while user 5 with the same status is written and
    // its failure reported.
    return (status == OBJMGR_OK && probe[0] == '\0') || (status != OBJMGR_OK && index == 1);
  }
  const char* className = KovadiConfigMappingClass(group);
  const char* property = KovadiConfigGroupIndexProperty(group);
  // An entry the controller does not have (fewer event filters than the
  // group's limit, say) is not saved.
  if (index != 0 && className != nullptr && property != nullptr &&
      read(KovadiConfigObjectPath(group, className, index), property) == OBJMGR_NO_SUCH_PROPERTY)
    return true;
  // The remaining test compares with the group's empty value. It returns false for index 0, so a
  // plain group is not taken for empty.
  return KovadiGetConfigIsEmptyGroup(context, group, index);
}

// One section of the file, gathered before it is written: a group the
// controller does not serve leaves no empty section behind.
class Section {
 public:
  Section() : stream_(open_memstream(&text_, &size_)) {}
  // The stream is closed before the buffer is freed, because closing may still update the buffer
  // through the stored addresses. open_memstream leaves freeing it to the caller.
  ~Section() {
    if (stream_ != nullptr) std::fclose(stream_);
    std::free(text_);
  }
  // Copying is barred because the stream keeps the addresses of this object's text_ and size_, and
  // two owners would free one buffer twice.
  Section(const Section&) = delete;
  Section& operator=(const Section&) = delete;
  std::FILE* stream() const { return stream_; }
  // Appends the section to `out`; false when either stream failed.
  bool CopyTo(std::FILE* out) {
    // text_ and size_ are valid only after a flush, so it has to come before the fwrite. A short
    // write counts as failure. The stream must not be null, which WriteFile checks first.
    const bool ok = std::fflush(stream_) == 0 && !std::ferror(stream_);
    return ok && std::fwrite(text_, 1, size_, out) == size_;
  }

 private:
  char* text_ = nullptr;
  size_t size_ = 0;
  // Must stay declared after text_ and size_: members are initialized in declaration order, and
  // their defaults would otherwise overwrite what open_memstream stored.
  std::FILE* stream_;
};

// Walks the mapping table, visits a group once at its first row and saves its indexes one by one.
// A section is gathered in memory while context->fileInUse points to it, then copied to `out`.
// Returns 0, 1 for a stream failure, or the group reader's own code.
int WriteFile(KovadiContext* context, std::FILE* out, const char* groupFilter) {
  const std::string name = ReadQelText(context, "Name");
  const std::string version = ReadQelText(context, "FirmwareVersion");
  const char* last = nullptr;
  for (const KovadiConfigMapping* row = kovadiConfigMappingTable; row->groupName != nullptr; ++row) {
    // Compares with the previous group only, so the rows of one group must stay together in the
    // table; a split group would be saved twice.
    if (last != nullptr && StrEqual(last, row->groupName)) continue;
    const char* group = row->groupName;
    last = group;
    if (!KovadiConfigGroupMiddlewareAllowed(group) || SkippedOnFirmware(group, name, version)) continue;
    // A plain group keeps 0 and 0, so the loop runs once with index 0. An indexed group runs from
    // 1 to its limit.
    uint16_t first = 0, lastIndex = 0;
    if (KovadiConfigGroupIndexObject(group) != nullptr) {
      first = 1;
      // The limit the group readers and config apply, so every saved index
      // reads (the modular kind has fewer filters).
      lastIndex = KovadiConfigMaxIndex(group);
      if (StrEqual(group, "cfgIpmiPef") && name == "Tovik") lastIndex = std::min(lastIndex, kPefMaxOnTovik);
    }
    bool served = false, notServed = false;
    // The counter is wider than the limit on purpose: a 16-bit one would wrap at 65535 and the
    // loop would not end.
    for (uint32_t index = first; index <= lastIndex; ++index) {
      if (groupFilter != nullptr && !StrEqualNoCase(group, groupFilter)) continue;
      if (!KovadiConfigGroupKindAllowed(group)) continue;
      KovadiCfgEraseProgress();
      KovadiPrintPartial("[%s]", group);
      // Set before the first probe, so that the card providers stay silent about absent cards and
      // partitions. KovadiGetconfigToFile clears it after the walk.
      file_flag_getconfig = 1;
      if (IndexIsEmpty(context, group, uint16_t(index))) continue;
      Section section;
      if (section.stream() == nullptr) return 1;
      // The group reader takes its output stream from the context, so this sends its lines into
      // the section.
      context->fileInUse = reinterpret_cast<uintptr_t>(section.stream());
      std::fprintf(section.stream(), "[%s]\n", group);
      const int rc = KovadiGetconfigGroup(context, group, uint16_t(index), false);
      std::fprintf(section.stream(), "\n");
      // Restored before `section` is destroyed at the end of this pass; otherwise the context
      // would keep a pointer to a closed stream.
      context->fileInUse = reinterpret_cast<uintptr_t>(out);
      // Nothing is copied, so the header line written above vanishes with the section. Later
      // indexes of the group are still tried.
      if (rc == kCfgGroupNotServed) {
        notServed = true;
        ++KovadiCfgFileTally().notServed;
        continue;
      }
      served = true;
      ++KovadiCfgFileTally().sections;
      if (!section.CopyTo(out)) return 1;
      // The first failure ends the walk: a later index cannot hide it.
      if (rc != 0) return rc;
    }
    // Reported once after the last index, and not for each one. `served` tells a group that is
    // partly missing from one that is missing altogether.
    if (notServed) {
      KovadiCfgEraseProgress();
      if (served)
        KovadiPrintError("Group %s is served only in part by this controller; the rest was left out of the file.",
                         group);
      else
        KovadiPrintError("Group %s is not served by this controller and was left out of the file.", group);
    }
  }
  return 0;
}

}  // namespace

// True only if the index property was read and equals the group's empty value, and the group is
// one of the three named at the end. The class lookup needs the table's spelling; with another
// spelling the answer is false.
bool KovadiGetConfigIsEmptyGroup(KovadiContext* context, const char* group, uint16_t index) {
  if (index == 0) return false;
  const char* className = KovadiConfigMappingClass(group);
  const char* property = KovadiConfigGroupIndexProperty(group);
  const char* key = KovadiConfigGroupIndexObject(group);
  const char* empty = KovadiConfigGroupEmptyValue(group);
  if (className == nullptr || property == nullptr || key == nullptr || empty == nullptr) {
    QEL_TRACE_DEBUG("group %s has no index to test\n", group ? group : "");
    return false;
  }
  char value[kCfgProbeBuffer] = {};
  const std::string path = KovadiConfigObjectPath(group, className, index);
  const ObjMgrStatus status =
      context->mapApiTable->ops.GetProperty(context->session, path.c_str(), property, sizeof value, value);
  if (status != OBJMGR_OK) {
    // Unknown is not free: the entry is written and its reader reports the failure.
    QEL_TRACE_ERROR("GetProperty %s %s: %u\n", path.c_str(), property, unsigned(status));
    return false;
  }
  // A matching value is not enough: in a group outside the list below, such as cfgIpmiPef, the
  // entry is still written.
  if (!StrEqual(value, empty)) return false;
  return StrEqual(group, "cfgUserAdmin") || StrEqual(group, "cfgIpmiPet") || StrEqual(group, "cfgEmailAlert");
}

// Writes to a temporary and commits it only if the walk, the tallies and the stream all came out
// well. The filter is checked first, so a wrong group name returns 4 before a file is opened.
int KovadiGetconfigToFile(KovadiContext* context, const char* path, const char* groupFilter) {
  if (groupFilter != nullptr && KovadiConfigFindGroup(groupFilter) == nullptr) {
    KovadiPrintError("%s", kCfgMsgInvalidGroup);
    return 4;
  }
  CfgTempFile temp(path != nullptr ? path : "");
  if (path == nullptr || !temp.ok()) {
    // A refusal text from the temporary file explains more than the general message, so it takes
    // precedence.
    if (!temp.refusal().empty())
      KovadiPrintError("%s", temp.refusal().c_str());
    else
      KovadiPrintError("Unable to open file %s for writing", path != nullptr ? path : "");
    file_flag_getconfig = 0;
    return 1;
  }
  context->fileInUse = reinterpret_cast<uintptr_t>(temp.stream());
  // The tally outlives a single run. Without this reset, counts from an earlier save would decide
  // the result below.
  KovadiCfgFileTally() = {};
  int rc = WriteFile(context, temp.stream(), groupFilter);
  // Cleared before the messages below and before the temporary goes away, so that nothing later
  // writes to its stream.
  context->fileInUse = 0;
  file_flag_getconfig = 0;
  // With 0 lines written and 12 left out the save fails; with 1 written and 11 left out the file
  // is kept. Both at 0 is no failure here, since no writable line was met.
  if (rc == 0 && KovadiCfgFileTally().written == 0 && KovadiCfgFileTally().leftOut != 0) {
    // Nothing could be read: there is nothing to save.
    KovadiCfgEraseProgress();
    KovadiPrintError("%s", kCfgMsgGetFailed);
    rc = 1;
  }
  // The controller serves nothing asked for (the groups are named above).
  if (rc == 0 && KovadiCfgFileTally().sections == 0 && KovadiCfgFileTally().notServed != 0) rc = kCfgGroupNotServed;
  // The stream is tested before the commit, because an earlier write error must not end up in the
  // final file. 0600 lets only the owner read and write it. With rc already set, Commit is not
  // called.
  if (rc == 0 && (std::ferror(temp.stream()) || !temp.Commit(0600))) {
    KovadiCfgEraseProgress();
    KovadiPrintError("Unable to open file %s for writing", path);
    rc = 1;
  }
  if (rc != 0) {
    // The earlier file, if any, stays as it was.
    temp.Discard();
    return rc;
  }
  KovadiCfgEraseProgress();
  KovadiPrint("QEL configuration saved to file successfully");
  return 0;
}

int KovadiGetconfig(KovadiContext* context, int argc, char** argv) {
  // Makes the middleware and add-in rules ask the controller again, as answers from an earlier
  // subcommand may be out of date.
  KovadiConfigResetRules();
  auto* file = arg_str0("f", nullptr, "<filename>", "");
  auto* group = arg_str0("g", nullptr, "<group>", "");
  auto* object = arg_str0("o", nullptr, "<object>", "");
  auto* index = arg_str0("i", nullptr, "<index>", "");
  auto* user = arg_str0("u", nullptr, "<username>", "");
  auto* list = arg_lit0("h", nullptr, "");
  auto* verbose = arg_lit0("v", nullptr, "");
  ArgTable table({file, group, object, index, user, list, verbose, arg_end(kArgEndErrors)});
  if (argc <= 1) {
    KovadiPrintError("%s", kCfgMsgSyntax);
    return 2;
  }
  // Must come before parsing and before a `count` is read, since an argument that could not be
  // allocated would be null.
  if (table.NullCheck() != 0) {
    QEL_TRACE_ERROR("no memory for the argument table\n");
    return 2;
  }
  uint16_t idx = 0;
  // Without -i the index is 0. An explicit "-i 0" or "-i 65536" becomes the invalid index instead,
  // so it is not mistaken for a missing option.
  if (table.Parse(argc, argv) != 0 || !KovadiCfgParseIndex(index->count ? index->sval[0] : nullptr, 0, &idx)) {
    KovadiPrintError("%s", kCfgMsgSyntax);
    return 2;
  }
  // Leaves out -u, so that -u demands a sum of 0. The -h count is included, which is why -h
  // compares the sum with its own count.
  const int others = file->count + group->count + object->count + index->count + list->count + verbose->count;
  if (user->count) {
    if (others != 0) {
      KovadiPrintError("Invalid syntax. The -u option is not valid with any other options.");
      return 2;
    }
    return KovadiGetconfigUser(context, user->sval[0], false);
  }
  if (list->count) {
    if (others != list->count) {
      KovadiPrintError("Invalid syntax. The -h option is not valid with any other options.");
      return 2;
    }
    return KovadiGetconfigListGroups(context);
  }
  // Tested before -g, because next to -f a group is the filter for the file and not a group to
  // display.
  if (file->count) {
    if (index->count) {
      KovadiPrintError("Invalid syntax. The -f is not valid with the option specified.");
      return 2;
    }
    return KovadiGetconfigToFile(context, file->sval[0], group->count ? group->sval[0] : nullptr);
  }
  // A group alone lists its objects; with -o it falls through to the single-object read below.
  if (group->count && !object->count) return KovadiGetconfigGroup(context, group->sval[0], idx, verbose->count != 0);
  if (object->count) {
    if (!group->count) {
      KovadiPrintError("The -o option requires that -g also be specified.");
      return 2;
    }
    return KovadiGetconfigObject(context, group->sval[0], object->sval[0], idx, 0);
  }
  return 0;
}

int KovadiGetconfigHelp(KovadiContext*) {
  // The first entry is printed above the title line and the loop starts at 1, so the blank line
  // has to stay first.
  static constexpr const char* kLines[] = {
      "",
      "\nUsage:\n",
      "kovadi getconfig -g <group>",
      "kovadi getconfig -g <group> -v",
      "kovadi getconfig -g <group> -o <object>",
      "kovadi getconfig -g <group> -i <index>",
      "kovadi getconfig -u <username>",
      "kovadi getconfig -h",
      "kovadi getconfig -f <filename>",
      "",
      kRule,
      "",
      "Valid Options:\n",
      "-g : specifies the configuration group to display",
      "-o : specifies the configuration object to display (used with -g)",
      "-i : index of indexed group (used with -g)",
      "-u : display group associated with a specific user",
      "-h : display all available configuration groups",
      "-v : show detailed object value information",
      "-f : save QEL configuration to a file",
      "",
      kRule,
      "",
      "Usage Examples:\n",
      "- Display an entire group, in this case the serial configuration:",
      "  kovadi getconfig -g cfgSerial\n",
      "- Display a single object from a particular group:",
      "  kovadi getconfig -g cfgSerial -o cfgSerialBaudRate\n",
      "- Display an indexed group:",
      "  kovadi getconfig -g cfgUserAdmin -o cfgUserAdminUserName -i 2\n",
      "- Display information about a particular user configuration:",
      "  kovadi getconfig -u user55\n",
      "- Display detailed object value information for a group:",
      "  kovadi getconfig -g cfgUserAdmin -i 2 -v",
      "- Save QEL configuration to a file:\n",
      "  kovadi getconfig -f config.txt",
      "",
      kRule,
      "",
  };
  KovadiPrint("%s", kLines[0]);
  KovadiPrint("getconfig -- %s", "display QEL configuration properties");
  for (size_t i = 1; i < sizeof kLines / sizeof kLines[0]; ++i) KovadiPrint("%s", kLines[i]);
  return 0;
}
