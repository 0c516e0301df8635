// config: the handler, configuration files (validated whole, then applied)
// and the help text.
#include <cstring>
#include <string>

#include "common/secret_args.h"
#include "frontend/argtable.h"
#include "frontend/cfgfile.h"
#include "frontend/output.h"
#include "frontend/subcommands.h"
#include "frontend/subcommands/config/config_common.h"
#include "frontend/subcommands/config/config_tables.h"
#include "base/strutil.h"
#include "base/sys.h"
#include "base/trace.h"

namespace {

// Changes configuration objects either one at a time (-g and -o) or from a file (-f), with
// KovadiConfig choosing the path and KovadiConfigSetObject doing the work in both. For a file,
// KovadiConfigFromFile runs RunPass over the parsed sections up to twice: the pass that writes
// starts only after a validating pass returned 0. Each section goes through
// KovadiConfigApplyGroup, which raises file_flag meanwhile, and an indexed group first has its
// entry looked up by KovadiConfigFindIndex. Results travel up as plain numbers, and the first
// failure ends the passes.
constexpr uint32_t kObjectPauseMs = 50;
constexpr size_t kMaxNegativeValue = 254;
constexpr char kMsgSetFailedLocal[] =
    "Failed to set the object value. \nPossible reason may be that Local Configuration using KOVADI is disabled.";
constexpr char kMsgNotOnThisKind[] = "This option is not supported on this type of PUMO.";
constexpr char kRule[] = "-------------------------------------------------------------------------------";
static_assert(sizeof kRule - 1 == 79);

bool Is(const char* a, const char* b) { return StrEqualNoCase(a, b) != 0; }

// Values shown in messages: secrets are masked.
const char* Shown(const char* object, const char* value) {
  // The mask has a fixed width, so the length of a secret is not shown either.
  return object != nullptr && qel::IsSecretObjectName(object) ? "********" : value;
}

// Returns the first match in section order, so of duplicate lines the earlier one decides; null
// when there is none.
const CfgObject* FindObjectNoCase(const CfgGroup* section, const char* name) {
  for (int i = 0; const CfgObject* o = CfgGroupGetObject(section, i); ++i)
    if (Is(CfgObjectGetName(o), name)) return o;
  return nullptr;
}

// Clears file_flag on every return of a section.
struct FileFlagScope {
  // The earlier value is not saved: an inner scope would clear the flag while an outer one still
  // needs it, so do not nest them.
  FileFlagScope() { file_flag = 1; }
  ~FileFlagScope() { file_flag = 0; }
};

int ApplySection(KovadiContext* context, const CfgGroup* section, bool validateOnly) {
  const char* name = CfgGroupGetName(section);
  const KovadiConfigGroup* g = KovadiConfigFindGroup(name);
  // A known group goes on under the table's spelling, which the exact comparison with cfgUserAdmin
  // below uses; an unknown one is passed on as the file has it.
  const char* group = g != nullptr ? g->groupName : name;
  uint16_t index = 0;
  if (g != nullptr && g->indexProperty != nullptr) {
    const char* indexObject = KovadiConfigMappingObject(group, g->indexProperty);
    const CfgObject* indexLine = indexObject != nullptr ? FindObjectNoCase(section, indexObject) : nullptr;
    const char* indexValue = indexLine != nullptr ? CfgObjectGetValue(indexLine) : nullptr;
    // A cfgUserAdmin section with index value "1" is skipped whole and counts as success. This has
    // to precede the search, which passes over entry 1 and could otherwise offer a free entry for
    // the value "1".
    if (StrEqual(group, "cfgUserAdmin") && indexValue != nullptr && StrEqual(indexValue, "1")) return 0;
    if (indexValue == nullptr || indexValue[0] == '\0') {
      KovadiCfgEraseProgress();
      KovadiPrintError("Object %s in %s group must be specified. Line: [%d]", g->indexProperty, group,
                       CfgGroupGetLine(section));
      return 1;
    }
    index = KovadiConfigFindIndex(context, group, indexObject, indexValue);
    // 13 is returned without a message because RunPass prints it. Index 0 means the group cannot
    // be searched; the section is then skipped with a trace line only.
    if (index == kCfgNoIndex) return 13;
    if (index == 0) {
      QEL_TRACE_ERROR("no index found for section %s\n", group);
      return 0;
    }
  }
  for (int i = 0; const CfgObject* o = CfgGroupGetObject(section, i); ++i) {
    const char* object = CfgObjectGetName(o);
    const char* value = CfgObjectGetValue(o);
    KovadiCfgEraseProgress();
    if (!validateOnly)
      KovadiPrintPartial("Configuring: [%s] %s", group, object);
    else if (!(index != 0 && Is(object, "cfgUserDomainIndex")))
      KovadiPrintPartial("Validating: [%s] %s", group, object);
    // This object is announced but not set, and the continue also passes over the pause below.
    if (Is(object, "cfgSSADRoleGroupIndex")) continue;
    const int rc = KovadiConfigSetObject(context, group, object, index, value, validateOnly);
    switch (rc) {
      // 12 and 14 do not stop a file, while KovadiConfig returns them unchanged for a single
      // object.
      case 0:
      case 12:
      case 14:
        break;
      case 9:
        // Refused for privilege: the file cannot be applied whole, and the
        // run ends here as on a failure.
        KovadiCfgEraseProgress();
        KovadiPrintError("%s", kCfgMsgNoPrivilege);
        return 9;
      case 1:
        KovadiCfgEraseProgress();
        KovadiPrintError("%s", kMsgSetFailedLocal);
        return 1;
      case 5:
        KovadiCfgEraseProgress();
        KovadiPrintError("Invalid value in config file. \nGroup: %s, Object: %s, Value: \"%s\", Line [%d]", group,
                         object, Shown(object, value), CfgObjectGetLine(o));
        return 5;
      // Codes without a case of their own, 11 among them, all leave here as 1.
      default:
        KovadiCfgEraseProgress();
        KovadiPrintError("Failed to configure object. Group: %s, Object = %s", group, object);
        return 1;
    }
    // Spaces the controller writes.
    if (CfgGroupGetObject(section, i + 1) != nullptr) SysSleepMs(kObjectPauseMs);
  }
  return 0;
}

// One pass over the file; 0 or the code that ends it.
int RunPass(KovadiContext* context, const CfgFile* file, bool validateOnly) {
  // A failure ends the pass at that section; in the writing pass the sections before it stay as
  // written, as nothing here takes them back.
  for (int i = 0; const CfgGroup* section = CfgFileGetGroup(file, i); ++i) {
    const int rc = KovadiConfigApplyGroup(context, section, validateOnly);
    if (rc == 13) {
      KovadiCfgEraseProgress();
      KovadiPrintError("No indexes are available to configure additional groups.");
      return 13;
    }
    if (rc != 0) return rc;
  }
  return 0;
}

}  // namespace

int KovadiConfigApplyGroup(KovadiContext* context, const CfgGroup* section, bool validateOnly) {
  FileFlagScope scope;
  return ApplySection(context, section, validateOnly);
}

// Returns the entry that holds indexValue, else the first free one, else kCfgNoIndex; 0 means the
// group cannot be searched. A free entry is only remembered until the loop ends, because a match
// may come later: with entry 2 "amy", 3 empty and 4 "bob", "bob" gives 4 and "carl" gives 3.
uint16_t KovadiConfigFindIndex(KovadiContext* context, const char* group, const char* indexObject,
                               const char* indexValue) {
  const char* className = KovadiConfigMappingObjectClass(group, indexObject);
  const char* property = KovadiConfigMappingProperty(group, indexObject);
  const KovadiConfigGroup* g = KovadiConfigFindGroup(group);
  const uint16_t maxIndex = KovadiConfigMaxIndex(group);
  if (className == nullptr || property == nullptr || g == nullptr || g->indexObject == nullptr ||
      g->indexProperty == nullptr || g->emptyValue == nullptr || maxIndex == 0 || indexValue == nullptr) {
    QEL_TRACE_ERROR("group %s cannot be searched by index\n", group ? group : "");
    return 0;
  }
  uint16_t firstFree = kCfgNoIndex;
  for (uint16_t index = 1; index <= maxIndex; ++index) {
    if (index == 1 && StrEqual(g->groupName, "cfgUserAdmin")) continue;
    const std::string path = KovadiConfigObjectPath(group, className, index);
    // Declared inside the loop so that each probe starts from an empty string, not from the
    // previous entry's text.
    char value[kCfgProbeBuffer] = {};
    const ObjMgrStatus status =
        context->mapApiTable->ops.GetProperty(context->session, path.c_str(), g->indexProperty, sizeof value, value);
    if (status != OBJMGR_OK) {
      // Neither free nor a match: an unreadable entry is never overwritten.
      QEL_TRACE_ERROR("GetProperty %s %s: %u\n", path.c_str(), g->indexProperty, unsigned(status));
      continue;
    }
    // The empty test comes first, so an indexValue equal to emptyValue yields the first free entry
    // rather than a match.
    if (StrEqual(value, g->emptyValue)) {
      if (firstFree == kCfgNoIndex) firstFree = index;
    } else if (StrEqual(value, indexValue)) {
      return index;
    }
  }
  return firstFree;
}

int KovadiConfigFromFile(KovadiContext* context, const char* path, uint32_t optionBits) {
  CfgFile* read = nullptr;
  int errorLine = 0;
  const int status = KovadiConfigReadFile(path, &read, &errorLine);
  if (status == kCfgReadBadLine) {
    KovadiCfgEraseProgress();
    KovadiPrintError("Unable to read the configuration file. Line [%d] is too long or cannot be read.", errorLine);
    return 5;
  }
  if (status != kCfgReadOk) {
    QEL_TRACE_ERROR("cannot read %s: %d\n", path ? path : "", status);
    KovadiPrintError("Unable to open file.");
    KovadiCfgEraseProgress();
    return 17;
  }
  CfgFilePtr file(read);
  int rc = 0;
  // A file without sections gets 17, and the non-zero rc then keeps the writing pass from running.
  if (CfgFileGetGroup(file.get(), 0) == nullptr) {
    KovadiCfgEraseProgress();
    KovadiPrintError("%s", kCfgMsgNoGroups);
    rc = 17;
  } else {
    // Raised for both passes and cleared below on success and failure alike; the early returns
    // above never set it.
    context->fileInUse = 1;
    rc = RunPass(context, file.get(), true);
  }
  if (rc == 0 && (optionBits & kConfigOptCheckOnly) != 0) {
    KovadiCfgEraseProgress();
    KovadiPrint("QEL configuration file is valid");
  } else if (rc == 0) {
    rc = RunPass(context, file.get(), false);
    if (rc == 0) {
      KovadiCfgEraseProgress();
      KovadiPrint("QEL configuration from file completed successfully");
    }
  }
  context->fileInUse = 0;
  file.reset();
  // Runs whatever the passes returned, with -c as well. An earlier failure code is kept; the
  // strip's code shows only when rc is 0.
  if ((optionBits & kConfigOptStripPasswords) != 0) {
    // A strip that fails leaves the passwords in the file: no success.
    const int stripped = KovadiConfigRemovePasswords(path);
    if (rc == 0) rc = stripped;
  }
  return rc;
}

// Finds the first word of the form -<decimal>, such as "-5"; "--5" is not one. Returns its
// position or -1. The word after -i is left alone, being that option's value.
int KovadiCfgNegativeValueWord(int argc, char* const* argv, int first) {
  for (int i = first; i < argc && argv[i] != nullptr; ++i) {
    const char* a = argv[i];
    if (a[0] != '-' || a[1] == '-' || !StrIsDecimal(a + 1)) continue;
    if (i > 0 && std::strncmp(argv[i - 1], "-i", 2) == 0) continue;
    return i;
  }
  return -1;
}

int KovadiConfig(KovadiContext* context, int argc, char** argv) {
  KovadiConfigResetRules();
  auto* file = arg_str0("f", nullptr, "<filename>", "");
  auto* group = arg_str0("g", nullptr, "<group>", "");
  auto* object = arg_str0("o", nullptr, "<object>", "");
  auto* index = arg_str0("i", nullptr, "<index>", "");
  auto* strip = arg_lit0("p", nullptr, "");
  auto* check = arg_lit0("c", nullptr, "");
  auto* value = arg_str0(nullptr, nullptr, "<value>", "");
  ArgTable table({file, group, object, index, strip, check, value, arg_end(kArgEndErrors)});
  if (table.NullCheck() != 0) {
    QEL_TRACE_ERROR("no memory for the argument table\n");
    return 2;
  }
  if ((context->privileges & kPrivWrite) == 0) {
    KovadiPrintError("%s", kCfgMsgNoPrivilege);
    return 9;
  }
  // A negative value would be taken for an option: its sign is held back
  // from the parser and put back afterwards.
  const int negativeAt = KovadiCfgNegativeValueWord(argc, argv, 0);
  const bool negative = negativeAt >= 0;
  // Shifts the word left by one in the caller's argv: for "-5" strlen is 2, which moves the '5'
  // and the terminator. The ranges overlap, hence memmove, and the word stays "5" afterwards.
  if (negative) std::memmove(argv[negativeAt], argv[negativeAt] + 1, std::strlen(argv[negativeAt]));
  uint16_t idx = kCfgNoIndex;
  if (table.Parse(argc, argv) != 0 ||
      !KovadiCfgParseIndex(index->count ? index->sval[0] : nullptr, kCfgNoIndex, &idx)) {
    KovadiPrintError("%s", kCfgMsgSyntax);
    return 2;
  }
  std::string newValue = value->count ? value->sval[0] : "";
  // Only the std::string copy gets the sign back. A value past the limit returns 2 with no
  // message.
  if (negative && value->count && newValue[0] != '-') {
    if (newValue.size() > kMaxNegativeValue) return 2;
    newValue.insert(newValue.begin(), '-');
  }
  uint32_t bits = 0;
  if (file->count) bits |= kConfigOptFile;
  if (index->count) bits |= kConfigOptIndex;
  if (group->count) bits |= kConfigOptGroup;
  if (object->count) bits |= kConfigOptObject;
  if (strip->count) bits |= kConfigOptStripPasswords;
  if (check->count) bits |= kConfigOptCheckOnly;
  if (bits == 0) {
    KovadiPrintError("No options were specified. The subcommand requires options to be used.");
    return 2;
  }
  if (bits & kConfigOptGroup) {
    if (bits & (kConfigOptFile | kConfigOptStripPasswords)) {
      KovadiPrintError("Invalid syntax. The -g option is only valid with -o, -i, and -c.");
      return 2;
    }
    if (!(bits & kConfigOptObject)) {
      KovadiPrintError("Invalid syntax. The -g option requires -o to also be specified.");
      return 2;
    }
    if (!value->count) {
      KovadiPrintError("Invalid syntax. An object value must be specified.");
      return 2;
    }
    const bool validateOnly = (bits & kConfigOptCheckOnly) != 0;
    const int rc =
        KovadiConfigSetObject(context, group->sval[0], object->sval[0], idx, newValue.c_str(), validateOnly);
    // Failures other than 1 and 11 are returned with no message from this function.
    if (rc == 0) {
      if (validateOnly)
        KovadiPrint("Object value is valid");
      else if (Is(object->sval[0], "cfgQelTuneLocalServerVideo") && newValue == "0")
        KovadiPrint("If the local server video is turned ON it will take 15 seconds to turn OFF");
      else
        KovadiPrint("Object value modified successfully");
    } else if (rc == 1) {
      KovadiPrintError("%s", kMsgSetFailedLocal);
    } else if (rc == 11) {
      KovadiPrintError("%s", kMsgNotOnThisKind);
    }
    return rc;
  }
  if (bits & kConfigOptFile) {
    if (bits & (kConfigOptIndex | kConfigOptObject)) {
      KovadiPrintError("Invalid syntax. The -f option is only valid with -p and -c.");
      return 2;
    }
    return KovadiConfigFromFile(context, file->sval[0], bits);
  }
  // Without -g and -f nothing valid is left, so the result is 2. When several options are present,
  // -c is reported ahead of -p, and -p ahead of -i.
  if (bits & kConfigOptCheckOnly) {
    KovadiPrintError("Invalid syntax. The -c option is only valid with -f or -g.");
    return 2;
  }
  if (bits & kConfigOptStripPasswords)
    KovadiPrintError("Invalid syntax. The -p option is only valid with -f.");
  else if (bits & kConfigOptIndex)
    KovadiPrintError("Invalid syntax. The -i option is only valid with -g and -o.");
  return 2;
}

int KovadiConfigHelp(KovadiContext*) {
  // KovadiPrint ends the line itself, so a trailing \n in an entry makes a blank line after it.
  static constexpr const char* kLines[] = {
      "\nUsage:\n",
      " kovadi config -g <group> -o <object> <value>",
      " kovadi config -g <group> -o <object> -i <index> <value>",
      " kovadi config -f <filename> [-c] [-p]",
      "",
      kRule,
      "",
      "Valid Options:\n",
      " -g    : specifies the configuration group the object belongs to",
      " -o    : specifies the configuration object to configure",
      " -i    : index of indexed group (used with -g and -o)",
      " value : indicates value to set to configuration object",
      " -c    : perform validation but do not configure",
      " -p    : remove passwords from configuration file",
      " -f    : filename to use as configuration source",
      "",
      kRule,
      "",
      "Usage Examples:\n",
      "- Configure a single property of a group:",
      "  kovadi config -g cfgSerial -o cfgSerialBaudRate\n",
      "- Modify a user password:",
      "  kovadi config -g cfgUserAdmin -o cfgUserAdminPassword -i 3 newpassword",
      "- Configure a QEL from a configuration file: \n",
      "  kovadi config -f config.txt",
      "",
      kRule,
      "",
  };
  KovadiPrint("%s", "");
  KovadiPrint("config -- %s", "modify QEL configuration properties");
  for (const char* line : kLines) KovadiPrint("%s", line);
  return 0;
}
