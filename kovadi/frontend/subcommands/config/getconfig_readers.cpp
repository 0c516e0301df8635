// getconfig's readers: one object, one group, value texts, users, the group list.
#include <cstring>
#include <string>

#include "frontend/cfgfile.h"
#include "frontend/output.h"
#include "frontend/subcommands/config/config_common.h"
#include "frontend/subcommands/config/config_tables.h"
#include "base/strutil.h"
#include "base/trace.h"


namespace {

// Reads configuration objects from the controller's object manager and shows them as a bare value,
// a labelled line, or object=value lines that config -f can take back. The object and group
// readers follow one path: check the group, find its row in the mapping table, check the index,
// build the object path, read the property. The user lookup only finds an index and hands over to
// the group reader. When the context has an output file, the group reader writes its lines there
// instead of the screen and counts them in one tally.
constexpr uint16_t kMaxUsers = 16;
constexpr char kMsgNoUser[] = "The specified user does not exist.";
constexpr char kWriteOnlyLine[] = "# %s=******** (Write-Only)";
// Compared as exact text, so a longer spelling of the same address, such as 0:0:0:0:0:0:0:0, does
// not match.
constexpr char kUnspecifiedAddress[] = "::";

// Ties an object name to its screen label. A null prefixObject means the value is printed alone.
struct Label {
  const char* object;
  const char* label;
  const char* prefixObject;  // the prefix length printed behind the address
};
// Searched from the top by object name. An object that has no entry prints nothing in labelled
// mode, though the read still returns 0. cfgIPv6Address1 names no prefix object because
// cfgIPv6PrefixLength has a line of its own.
constexpr Label kIpv6Labels[] = {
    {"cfgIPv6Enable", "IPv6 Enabled", nullptr},
    {"cfgIPv6AutoConfig", "DHCP6 Enabled", nullptr},
    {"cfgIPv6Address1", "IP Address 1", nullptr},
    {"cfgIPv6PrefixLength", "Prefix Length", nullptr},
    {"cfgIPv6Address2", "IP Address 2", "cfgIPv6PrefixLength2"},
    {"cfgIPv6Address3", "IP Address 3", "cfgIPv6PrefixLength3"},
    {"cfgIPv6Address4", "IP Address 4", "cfgIPv6PrefixLength4"},
    {"cfgIPv6Address5", "IP Address 5", "cfgIPv6PrefixLength5"},
    {"cfgIPv6Address6", "IP Address 6", "cfgIPv6PrefixLength6"},
    {"cfgIPv6Address7", "IP Address 7", "cfgIPv6PrefixLength7"},
    {"cfgIPv6Address8", "IP Address 8", "cfgIPv6PrefixLength8"},
    {"cfgIPv6Address9", "IP Address 9", "cfgIPv6PrefixLength9"},
    {"cfgIPv6Address10", "IP Address 10", "cfgIPv6PrefixLength10"},
    {"cfgIPv6Address11", "IP Address 11", "cfgIPv6PrefixLength11"},
    {"cfgIPv6Address12", "IP Address 12", "cfgIPv6PrefixLength12"},
    {"cfgIPv6Address13", "IP Address 13", "cfgIPv6PrefixLength13"},
    {"cfgIPv6Address14", "IP Address 14", "cfgIPv6PrefixLength14"},
    {"cfgIPv6Address15", "IP Address 15", "cfgIPv6PrefixLength15"},
    {"cfgIPv6LinkLocalAddress", "Link Local Address", "cfgIPv6LinkLocationPrefixLength"},
    {"cfgIPv6Gateway", "Gateway", nullptr},
};

// Clearing the buffer first matters because callers reuse it from row to row: after a failed read
// no text of the previous property is left. The status goes back unchanged, and each caller turns
// it into its own message and code.
ObjMgrStatus Read(KovadiContext* context, const std::string& path, const char* property, char* buffer,
                  uint16_t length) {
  std::memset(buffer, 0, length);
  return context->mapApiTable->ops.GetProperty(context->session, path.c_str(), property, length, buffer);
}

// Only the presence of the qualifier counts; its value is not looked at.
bool HasQualifier(KovadiContext* context, const char* className, const char* property, const char* qualifier) {
  return context->mapApiTable->ops.GetPropertyQualifier(className, property, qualifier) != nullptr;
}

// A property whose value is printed with the prefix length of the next row.
bool PairsWithPrefix(const char* property) {
  // The match is by name alone, so it relies on the mapping table placing the prefix length
  // directly behind the address row.
  if (StrEqual(property, "LinkLocalAddress")) return true;
  // Covers ExtendedAddress2 to ExtendedAddress15; a name with 1 or 16 falls through to false.
  for (int n = 2; n <= 15; ++n)
    if (StrEqual(property, ("ExtendedAddress" + std::to_string(n)).c_str())) return true;
  return false;
}

// An address that carries no prefix length: the unspecified one, or none
// at all (an empty entry of the controller's list).
bool NoAddress(const char* value) { return value[0] == '\0' || StrEqual(value, kUnspecifiedAddress); }

// Index rules of the readers: 0 when the index fits the group.
int CheckIndex(const KovadiConfigGroup* group, uint16_t index, uint16_t maxIndex, int plainCode) {
  // An indexed group takes 1 to maxIndex: with a maximum of 16, both 0 and 17 print a message and
  // give 2. A group without an index takes only 0.
  if (group->indexObject != nullptr) {
    if (index == 0) {
      KovadiPrintError("%s", kCfgMsgNeedsIndex);
      return 2;
    }
    if (index > maxIndex) {
      KovadiPrintError(KOVADI_CFG_MSG_INDEX_RANGE, 1, int(maxIndex));
      return 2;
    }
  } else if (index != 0) {
    KovadiPrintError("%s", kCfgMsgNotIndexed);
    // The code is the caller's choice: the single-object readers pass 6, the group reader 2.
    return plainCode;
  }
  return 0;
}

// False when config -f would refuse the value of a writable object.
// Judged as config -f judges the line: an object that the setting it
// depends on keeps config from setting (an address while auto configuration
// is on) stays as it is, whatever its value.
bool Restorable(KovadiContext* context, const KovadiConfigMapping* row, uint16_t index, const std::string& value) {
  // 12 is the answer for an object held back by the setting it depends on. It has to be tested
  // before the validation, which could otherwise drop a value that config would not set anyway.
  if (KovadiConfigCheckDependencies(context, row->groupName, row->objectName, index, value.c_str()) == 12)
    return true;
  const ObjMgrStatus status =
      context->mapApiTable->ops.ValidateProperty(row->className, row->propertyName, value.c_str());
  // Denied access says nothing about the value itself, so it does not push the object out of the
  // file.
  if (status != OBJMGR_OK && status != OBJMGR_ACCESS_DENIED) {
    QEL_TRACE_ERROR("ValidateProperty %s %s [%s]: %u\n", row->className, row->propertyName, value.c_str(),
                    unsigned(status));
    return false;
  }
  return true;
}

// Prints one value behind its label, padded to 18 characters, the length of "Link Local Address".
// The prefix length costs a second read on the same path; if that read fails, the address is
// printed without it and no error is raised.
void PrintLabelled(KovadiContext* context, const std::string& path, const char* group, const char* object,
                   const char* value) {
  for (const Label& l : kIpv6Labels) {
    if (!StrEqual(l.object, object)) continue;
    // The heading hangs on this one object, so a caller listing the settings must ask for it
    // first.
    if (StrEqual(object, "cfgIPv6Enable")) {
      KovadiPrint("%s", "");
      KovadiPrint("IPv6 settings:");
    }
    const char* prefixProperty = l.prefixObject ? KovadiConfigMappingProperty(group, l.prefixObject) : nullptr;
    char prefix[kCfgValueBuffer];
    if (prefixProperty != nullptr && !NoAddress(value) &&
        Read(context, path, prefixProperty, prefix, sizeof prefix) == OBJMGR_OK) {
      KovadiPrint("%-18s = %s/%s", l.label, value, prefix);
    } else {
      KovadiPrint("%-18s = %s", l.label, value);
    }
    return;
  }
}

}  // namespace

// The static lives as long as the process and is shared by all callers. The group reader only adds
// to it, so the counts run on from group to group.
KovadiCfgFileCounts& KovadiCfgFileTally() {
  static KovadiCfgFileCounts counts;
  return counts;
}

// Returns to the line start, overwrites it with 79 blanks and returns again, so the next message
// starts in column one. 79 characters stay short of wrapping on an 80 column screen.
void KovadiCfgEraseProgress() { KovadiPrintPartial("\r%79s\r", ""); }

// The result tells only whether the text is a number. A number out of range still returns true,
// with kCfgBadIndex in *index, so callers have to look at both. On false *index is left untouched.
bool KovadiCfgParseIndex(const char* text, uint16_t absent, uint16_t* index) {
  // No text means the option was not given, and the caller's own default is used.
  if (text == nullptr) {
    *index = absent;
    return true;
  }
  if (!StrIsDecimal(text) && !StrIsHex(text)) return false;
  // A negative number is forced to the largest value so that the range test below catches it. "16"
  // gives 16, while "0" and "65536" both give kCfgBadIndex.
  const uint32_t value = text[0] == '-' ? 0xffffffffu : StrToUint32(text);
  *index = (value > 0xffff || (value & 0xffff) == 0) ? kCfgBadIndex : uint16_t(value);
  return true;
}

// Reads one object and prints it. The checks run from group to object to index, so the first one
// that fails decides the code: 4 for the group, 5 for the object, 2 or 6 for the index.
int KovadiGetconfigObject(KovadiContext* context, const char* group, const char* object, uint16_t index,
                          int displayMode) {
  if (!KovadiConfigGroupAddinAllowed(group)) {
    // While a configuration file is in use, a group ruled out by this check is passed over quietly
    // with 0 instead of failing.
    if (KovadiCfgFileInUse(context)) return 0;
    KovadiPrintError("%s", kCfgMsgInvalidGroup);
    return 4;
  }
  const KovadiConfigGroup* g = KovadiConfigFindGroup(group);
  if (g == nullptr || !KovadiConfigGroupMiddlewareAllowed(group)) {
    KovadiPrintError("%s", kCfgMsgInvalidGroup);
    return 4;
  }
  const KovadiConfigMapping* row = KovadiConfigFindMapping(group, object);
  if (row == nullptr) {
    KovadiPrint("%s", kCfgMsgInvalidObject);
    return 5;
  }
  // The low 16 bits of flags hold the highest index. Zero in an indexed group would put each index
  // out of range, so it is treated as a table error and only traced.
  if (g->indexObject != nullptr && (g->flags & 0xffff) == 0) {
    QEL_TRACE_ERROR("group %s has no maximum index\n", g->groupName);
    return 2;
  }
  if (int rc = CheckIndex(g, index, uint16_t(g->flags & 0xffff), 6)) return rc;
  const std::string path = KovadiConfigObjectPath(group, row->className, index);
  if (!KovadiConfigObjectKindAllowed(group, row->controllerMask, false)) {
    KovadiPrintError("%s", kCfgMsgNotSupported);
    return 11;
  }
  char value[kCfgValueBuffer];
  const ObjMgrStatus status = Read(context, path, row->propertyName, value, sizeof value);
  switch (status) {
    case OBJMGR_OK:
      break;
    case OBJMGR_ACCESS_DENIED:
      KovadiPrintError("%s", kCfgMsgNoPrivilege);
      return 9;
    case OBJMGR_NOT_SUPPORTED:
      KovadiPrintError("%s", kCfgMsgNotSupported);
      return 11;
    case OBJMGR_SD_MESSAGE_PRINTED:
      // The status says that a message is already out, so none is added; 1000 tells the caller so.
      return 1000;
    default:
      QEL_TRACE_ERROR("GetProperty %s %s: %u\n", path.c_str(), row->propertyName, unsigned(status));
      KovadiPrintError("%s", kCfgMsgGetFailed);
      return 1;
  }
  // Mode 0 prints the bare value; other modes go through the label table.
  if (displayMode == 0)
    KovadiPrint("%s", value);
  else
    PrintLabelled(context, path, row->groupName, object, value);
  return 0;
}

// Gives 1 only when the read succeeds and the text is exactly "::". Errors print a message and
// give 0, the same as an address that is set, so the result alone does not tell them apart. An
// empty value also gives 0, unlike in NoAddress.
int KovadiGetconfigIsUnspecified(KovadiContext* context, const char* group, const char* object, uint16_t index) {
  const KovadiConfigGroup* g = KovadiConfigFindGroup(group);
  if (g == nullptr) {
    KovadiPrintError("%s", kCfgMsgInvalidGroup);
    return 0;
  }
  const KovadiConfigMapping* row = KovadiConfigFindMapping(group, object);
  if (row == nullptr) {
    KovadiPrintError("%s", kCfgMsgInvalidObject);
    return 0;
  }
  if (CheckIndex(g, index, uint16_t(g->flags & 0xffff), 6) != 0) return 0;
  if (!KovadiConfigListingAllowed(row->controllerMask)) {
    KovadiPrintError("%s", kCfgMsgNotSupported);
    return 0;
  }
  char value[kCfgValueBuffer];
  const ObjMgrStatus status =
      Read(context, KovadiConfigObjectPath(group, row->className, index), row->propertyName, value, sizeof value);
  if (status == OBJMGR_OK) return StrEqual(value, kUnspecifiedAddress) ? 1 : 0;
  if (status == OBJMGR_ACCESS_DENIED)
    KovadiPrintError("%s", kCfgMsgNoPrivilege);
  else if (status == OBJMGR_NOT_SUPPORTED)
    KovadiPrintError("%s", kCfgMsgNotSupported);
  else
    KovadiPrintError("%s", kCfgMsgGetFailed);
  return 0;
}

// Walks the group's rows in table order and builds one line per object, for the file or the
// screen. Rows that are denied or not supported are skipped, while other read errors end the whole
// group at once.
int KovadiGetconfigGroup(KovadiContext* context, const char* group, uint16_t index, bool verbose) {
  if (!KovadiConfigGroupAddinAllowed(group)) {
    if (KovadiCfgFileInUse(context)) return 0;
    KovadiPrintError("%s", kCfgMsgInvalidGroup);
    return 4;
  }
  const KovadiConfigGroup* g = KovadiConfigFindGroup(group);
  if (g == nullptr) {
    KovadiPrintError("%s", kCfgMsgInvalidGroup);
    return 4;
  }
  if (!KovadiConfigGroupKindAllowed(group)) return 11;
  if (!KovadiConfigGroupMiddlewareAllowed(group)) {
    KovadiPrintError("%s", kCfgMsgInvalidGroup);
    return 4;
  }
  const KovadiConfigMapping* first = KovadiConfigFirstMapping(group);
  if (first == nullptr) {
    KovadiPrintError("%s", kCfgMsgInvalidObject);
    return 5;
  }
  if (int rc = CheckIndex(g, index, KovadiConfigMaxIndex(group), 2)) return rc;

  char probe[kCfgProbeBuffer];
  // A trial read for the two groups that depend on the SD card. If it reports that a message was
  // already printed, the group ends with 0 here, before the row loop would turn the same status
  // into 1000. The value read is thrown away.
  if (StrEqual(g->groupName, "cfgKinletPartition") &&
      Read(context, KovadiConfigObjectPath(group, "OEM_VORN_KinletPartition", index), "KinletPartitionSize", probe,
           sizeof probe) == OBJMGR_SD_MESSAGE_PRINTED)
    return 0;
  if (StrEqual(g->groupName, "cfgKinletSD") &&
      Read(context, "OEM_VORN_KinletSD", "KinletSDAvailableSize", probe, sizeof probe) == OBJMGR_SD_MESSAGE_PRINTED)
    return 0;

  // Null means that the lines go to the screen; the tests of out below choose between the two.
  std::FILE* out = KovadiCfgOutputFile(context);
  std::string path = KovadiConfigObjectPath(group, first->className, index);
  char value[kCfgValueBuffer];
  const char* indexProperty = g->indexObject != nullptr ? KovadiConfigGroupIndexProperty(group) : nullptr;
  bool served = false;       // a row read from the controller
  bool unsupported = false;  // a row this controller does not serve
  // Stops at the first row of another group or at the null end row, so the rows of a group must
  // stay next to each other in the table.
  for (const KovadiConfigMapping* row = first; row->groupName != nullptr && StrEqual(row->groupName, first->groupName);
       ++row) {
    // Such rows are left out of group listings; KovadiGetconfigObject has no such test.
    if ((row->controllerMask & 0xffff) == kCfgMaskByNameOnly) continue;
    // Rows of a group without an index may belong to different classes, so the path follows the
    // row. An indexed group keeps the path built from its first row, which means its rows must
    // share that class.
    if (g->indexObject == nullptr) path = row->className;
    // Keeps hold of the address row, because row moves on to the prefix row below while the
    // messages and the line still need the address's names.
    const KovadiConfigMapping* current = row;
    std::string line;
    bool haveValue = false;
    bool restorable = false;  // a value config -f sets
    // A write-only property is never read. Its line starts with "#" and is not counted as written.
    if (HasQualifier(context, row->className, row->propertyName, "Write")) {
      line = "# " + std::string(row->objectName) + "=" + kCfgWriteOnlyPlaceholder;
    } else {
      if (!KovadiConfigListingAllowed(row->controllerMask)) continue;
      const ObjMgrStatus status = Read(context, path, row->propertyName, value, sizeof value);
      if (status == OBJMGR_SD_MESSAGE_PRINTED) return 1000;
      // Remembered only for the result after the loop; the row itself is skipped.
      if (status == OBJMGR_NOT_SUPPORTED) unsupported = true;
      if (status == OBJMGR_ACCESS_DENIED || status == OBJMGR_NOT_SUPPORTED) continue;
      // The index of an indexed group is the path's own key, not the controller's.
      if (indexProperty == nullptr || !StrEqual(row->propertyName, indexProperty)) served = true;
      // While a file is written, a failure message replaces the progress text.
      if (status != OBJMGR_OK && out != nullptr) KovadiCfgEraseProgress();
      // In an indexed group this is taken to mean that no object exists at the index, hence the
      // different message.
      if (status == OBJMGR_NO_SUCH_PROPERTY) {
        if (g->indexObject != nullptr)
          KovadiPrintError(KOVADI_CFG_MSG_NO_OBJECT_AT, unsigned(index));
        else
          KovadiPrintError("%s", kCfgMsgNotRecognized);
        return 8;
      }
      if (status != OBJMGR_OK) {
        QEL_TRACE_ERROR("GetProperty %s %s: %u\n", path.c_str(), row->propertyName, unsigned(status));
        KovadiPrintError("%s", kCfgMsgGetFailed);
        return 1;
      }
      std::string shown = value;
      // The row after the last group is the end row with a null name, so that must be tested
      // before the names are compared.
      const KovadiConfigMapping* next = row + 1;
      if (PairsWithPrefix(row->propertyName) && next->groupName != nullptr &&
          StrEqual(next->groupName, row->groupName)) {
        char prefix[kCfgValueBuffer];
        // Here a failed prefix read ends the group with 1, where PrintLabelled would print the
        // bare address.
        const ObjMgrStatus prefixStatus = Read(context, path, next->propertyName, prefix, sizeof prefix);
        if (prefixStatus != OBJMGR_OK) {
          if (out != nullptr) KovadiCfgEraseProgress();
          QEL_TRACE_ERROR("GetProperty %s %s: %u\n", path.c_str(), next->propertyName, unsigned(prefixStatus));
          KovadiPrintError("%s", kCfgMsgGetFailed);
          return 1;
        }
        // Address 2001:db8::5 with prefix 64 becomes 2001:db8::5/64. "::" and an empty value stay
        // as they are.
        if (!NoAddress(value)) shown += std::string("/") + prefix;
        // The prefix row is used up even when nothing was appended, so it gets no line of its own.
        ++row;
      }
      const bool readOnly = HasQualifier(context, current->className, current->propertyName, "Read");
      // Judges the joined text, since that is what config -f will read. Screen output and
      // read-only lines, which start with "#", are not judged.
      if (out != nullptr && !readOnly && !Restorable(context, current, index, shown)) {
        // A failed read may still answer 0, with a value config -f refuses.
        KovadiCfgEraseProgress();
        if (g->indexObject != nullptr)
          KovadiPrintError("Object %s of group %s at index %u has no valid value and was left out of the file.",
                           current->objectName, current->groupName, unsigned(index));
        else
          KovadiPrintError("Object %s of group %s has no valid value and was left out of the file.",
                           current->objectName, current->groupName);
        ++KovadiCfgFileTally().leftOut;
        continue;
      }
      line = std::string(readOnly ? "# " : "") + current->objectName + "=" + shown;
      haveValue = true;
      restorable = !readOnly;
    }
    if (out != nullptr) {
      if (std::fprintf(out, "%s\n", line.c_str()) < 0) return 1;
      // Counts only the lines that config -f sets, not the ones starting with "#".
      if (restorable) ++KovadiCfgFileTally().written;
      continue;
    }
    char text[kCfgValueTextBuffer];
    // The lookup uses the raw value, not the joined text, and is made for the screen only. A value
    // without a known text is printed plain.
    if (verbose && haveValue &&
        KovadiGetconfigValueText(context, current->className, current->propertyName, value, text, sizeof text) == 0 &&
        text[0] != '\0')
      line += std::string(" (") + text + ")";
    KovadiPrint("%s", line.c_str());
  }
  // An index that reads back does not count as served, so an indexed group whose other rows are
  // all unsupported still ends here. One served row is enough for 0.
  if (unsupported && !served) {
    // Nothing of the group is served here: say so rather than print nothing.
    if (out == nullptr) KovadiPrintError("%s", kCfgMsgNotSupported);
    return kCfgGroupNotServed;
  }
  return 0;
}

// Finds the readable text for a raw value from the property's own description. Returns 0 with the
// text, 1 when there is none, and 2 for a null argument or a buffer shorter than
// kCfgValueTextBuffer.
int KovadiGetconfigValueText(KovadiContext* context, const char* className, const char* property, const char* value,
                             char* buffer, uint16_t length) {
  if (context == nullptr || className == nullptr || property == nullptr || value == nullptr || buffer == nullptr ||
      length < kCfgValueTextBuffer)
    return 2;
  std::memset(buffer, 0, length);
  const PropertyRecord* record = context->mapApiTable->ops.GetClassProperty(className, property);
  if (record == nullptr) return 1;
  // Booleans need no value map. Text that is not a valid boolean also comes out as FALSE.
  if (record->type == kTypeBoolean) {
    std::snprintf(buffer, length, "%s", StrIsBoolean(value) && StrToBoolean(value) ? "TRUE" : "FALSE");
    return 0;
  }
  const QualifierRecord* map = context->mapApiTable->ops.GetPropertyQualifier(className, property, "ValueMap");
  const QualifierRecord* values = context->mapApiTable->ops.GetPropertyQualifier(className, property, "Values");
  if (map == nullptr || values == nullptr) return 1;
  char token[255];
  // The two qualifiers are parallel lists: if the value equals the third token of ValueMap, the
  // third token of Values is its text. The loop ends when the map runs out of tokens.
  for (uint16_t i = 0; StrGetToken(map->value, i, sizeof token, token) == kStrOk; ++i) {
    if (!StrEqualNoCase(token, value)) continue;
    // Reuses the token buffer, as the matched entry is no longer needed. A Values list shorter
    // than the map gives 1.
    if (StrGetToken(values->value, i, sizeof token, token) != kStrOk) return 1;
    std::snprintf(buffer, length, "%s", token);
    return 0;
  }
  return 1;
}

// Tries the user slots 1 to 16 in order and shows the first whose name matches exactly, case
// included. The result is then that of the group reader; 8 means no slot matched.
int KovadiGetconfigUser(KovadiContext* context, const char* userName, bool verbose) {
  if (userName == nullptr || userName[0] == '\0') return 2;
  char name[kCfgValueBuffer];
  for (uint16_t index = 1; index <= kMaxUsers; ++index) {
    const std::string path = "OEM_VORN_User.UserID=" + std::to_string(index);
    const ObjMgrStatus status = Read(context, path, "UserName", name, sizeof name);
    // Tested before the exception for user 1, so denied access ends the search at once on that
    // slot too.
    if (status == OBJMGR_ACCESS_DENIED) {
      KovadiPrintError("%s", kCfgMsgNoPrivilege);
      return 9;
    }
    if (status != OBJMGR_OK) {
      QEL_TRACE_ERROR("UserName of user %u: %u\n", unsigned(index), unsigned(status));
      // User 1 is the null user: its name is fixed and empty, and controllers
      // may refuse to read it.
      if (index == 1) continue;
      KovadiPrintError("%s", kCfgMsgGetFailed);
      return 1;
    }
    // Slots with an empty name cannot match, because an empty userName was turned away at the
    // start.
    if (StrEqual(name, userName)) return KovadiGetconfigGroup(context, "cfgUserAdmin", index, verbose);
  }
  KovadiPrintError("%s", kMsgNoUser);
  return 8;
}

// Prints each group name when its block of rows begins. Comparing with the previous name is enough
// only while a group's rows are adjacent; a split group would be listed twice.
int KovadiGetconfigListGroups(KovadiContext*) {
  const char* last = nullptr;
  for (const KovadiConfigMapping* row = kovadiConfigMappingTable; row->groupName != nullptr; ++row) {
    if (last != nullptr && StrEqual(last, row->groupName)) continue;
    last = row->groupName;
    // The same three checks that KovadiGetconfigGroup makes, so a group it would turn away there
    // is not listed.
    if (KovadiConfigGroupAddinAllowed(last) && KovadiConfigGroupMiddlewareAllowed(last) &&
        KovadiConfigGroupKindAllowed(last))
      KovadiPrint("%s", last);
  }
  return 0;
}
