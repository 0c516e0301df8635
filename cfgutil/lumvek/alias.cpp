// Adding, removing and listing aliases in an index section and their
// attribute sections.
#include "alias.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

// The index section maps numbered keys to alias names, and the attributes of an alias sit in a
// section of the same file named after it. The null before the product is dependKey: this kind and
// the MIB kind store no dependencies.
const AliasKindDesc kEpiKind = {"zqemdy32.ini", "Event Plugin Implementers", "epialias", "image.pathfilename",
                                "display.name", "epiexport.dispatchfn", "disabled", "manual", "automatic",
                                "startup.type", nullptr, kCorvaneProduct};
const AliasKindDesc kMpiKind = {"zqsndy32.ini", "MIB Implementers", "mpialias", "image.pathfilename",
                                "display.name", "mpiexport.dispatchfn", "disabled", "manual", "automatic",
                                "startup.type", nullptr, kCorvaneProduct};
const AliasKindDesc kPopKind = {"zqdmdy32.ini", "Data Populators", "popalias", "image.pathfilename",
                                "display.name", "popexport.dispatchfn", "disabled", "manual", "automatic",
                                "startup.type", "depend.on.popalias", kCorvaneProduct};

namespace {

constexpr const char* kNoEntriesMsg = "Error! There are no entries for alias name (%s)\n";

// Reads the index key names, printing the failure.
int32_t ReadIndexKeys(CVCmdContext* ctx, const AliasKindDesc& kind, const std::string& path, std::string* keys) {
  // The message is printed here, so callers just pass the status on.
  int32_t s = IniReadList(path, kind.indexSection, keys);
  if (s == SM_STATUS_FILE_NOT_FOUND) CVCmdPrintErrorf(ctx, "Failed to find INI: %s\n", kind.iniFile);
  else if (s == SM_STATUS_NO_SECTIONS || s == SM_STATUS_NO_KEYS) CVCmdPrintErrorf(ctx, "The INI %s has no entries\n", kind.iniFile);
  else if (s != 0) CVCmdPrintErrorf(ctx, "Failed to read INI: %s status: %d\n", kind.iniFile, s);
  return s;
}

using KeyValues = std::vector<std::pair<std::string, std::string>>;

// Keeps the entries in the order of keys, which the load-before code relies on. A key whose value
// cannot be read is left out.
KeyValues ReadIndex(const std::string& path, const AliasKindDesc& kind, const std::string& keys) {
  KeyValues entries;
  // Each name must bring its own NUL, so that the one c_str() adds reads as an empty name and ends
  // the walk: a, NUL, b, NUL gives a, then b, then stops.
  for (const char* key = keys.c_str(); *key; key += std::strlen(key) + 1) {
    std::string value;
    if (IniReadText(path, kind.indexSection, key, &value) == 0) entries.emplace_back(key, value);
  }
  return entries;
}

void PrintAlias(CVCmdContext* ctx, const std::string& path, const char* name, bool details) {
  CVCmdPrintf(ctx, "%s\n", name);
  if (!details) return;
  std::string keys;
  // If the attribute section cannot be read, the name alone is the output.
  if (IniReadList(path, name, &keys) != 0) return;
  for (const char* key = keys.c_str(); *key; key += std::strlen(key) + 1) {
    std::string value;
    if (IniReadText(path, name, key, &value) == 0) CVCmdPrintf(ctx, "...%s=%s\n", key, value.c_str());
  }
}

}  // namespace

// Finds the key whose value is the load-before alias.
static long AliasFindKeyByValue(const KeyValues& entries, const char* value) {
  // The first exact match wins, with case counting; value must not be null.
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i].second == value) return long(i);
  return -1;
}

// Puts the new alias in the load-before alias's key and moves the values
// from there on one key down. The alias's own key is taken out of the
// sequence first, so an update keeps every alias exactly once; a failed
// write puts back the values already changed.
static int32_t AliasShiftValues(CVCmdContext* ctx, const AliasKindDesc& kind, const std::string& path,
                                const KeyValues& entries, const std::string& ownKey, const char* aliasName,
                                const char* loadBefore) {
  // Say keys 0 to 3 hold A, B, C and the new D, and D is to load before B. order starts as A, B, C
  // and becomes A, D, B, C, so keys 1 to 3 are rewritten and key 0 is left alone. The key names
  // keep their places; only values move.
  std::vector<std::string> order;
  for (const auto& e : entries)
    if (e.first != ownKey) order.push_back(e.second);
  size_t at = 0;
  while (at < order.size() && order[at] != loadBefore) ++at;
  order.insert(order.begin() + long(at), aliasName);
  // Positions written so far. The write that fails is not among them, so the undo goes only to
  // keys that were changed.
  std::vector<size_t> changed;
  for (size_t i = 0, k = 0; i < entries.size() && k < order.size(); ++i, ++k) {
    if (entries[i].second == order[k]) continue;
    int32_t s = IniWriteText(path, kind.indexSection, entries[i].first.c_str(), order[k]);
    if (s != 0) {
      for (size_t j : changed) IniWriteText(path, kind.indexSection, entries[j].first.c_str(), entries[j].second);
      CVCmdPrintErrorf(ctx, "Failed to write INI: %s status: %d\n", kind.iniFile, s);
      return s;
    }
    changed.push_back(i);
  }
  return 0;
}

// Reads the index afresh, because AliasAdd has just written ownKey and the shift needs it among
// the entries. request.loadBefore must not be null.
int32_t AliasInsertBefore(CVCmdContext* ctx, const AliasKindDesc& kind, const AliasSpec& request,
                          const std::string& path, const std::string& ownKey) {
  std::string keys;
  int32_t s = ReadIndexKeys(ctx, kind, path, &keys);
  if (s != 0) return s;
  KeyValues entries = ReadIndex(path, kind, keys);
  // An unknown loadBefore, or one naming the alias itself, is no error: the alias stays under the
  // key it has.
  if (AliasFindKeyByValue(entries, request.loadBefore) < 0 || std::strcmp(request.loadBefore, request.aliasName) == 0)
    return 0;
  return AliasShiftValues(ctx, kind, path, entries, ownKey, request.aliasName, request.loadBefore);
}

// Writes the index entry first, then settles the order, then stores the attributes. The first
// failing step ends the call with its status, and what was written before it stays.
int32_t AliasAdd(CVCmdContext* ctx, const AliasKindDesc& kind, const AliasSpec& request) {
  std::string path = ProductIniPath(kind.product, kind.iniFile);
  if (path.empty()) return CVCMD_STATUS_CANNOT_RUN;
  int32_t number = CVCmdLoadINIAliasOrdinalMap(ctx, request.aliasName, request.flags, path.c_str(), kind.indexSection);
  if (number == -2) return kAliasDuplicate;
  if (number < 0) return CVCMD_STATUS_CANNOT_RUN;
  char key[kIniValueSize];
  // Number 10 with the prefix popalias gives popalias.0x0A; from 256 on the hex part has three
  // digits.
  std::snprintf(key, sizeof key, "%s.0x%02X", kind.keyPrefix, unsigned(number));
  int32_t s = IniWriteText(path, kind.indexSection, key, request.aliasName);
  if (s != 0) return s;
  if (request.loadBefore) {
    s = AliasInsertBefore(ctx, kind, request, path, key);
    if (s != 0) return s;
  }
  const std::pair<const char*, const char*> attributes[] = {
      {kind.imageKey, request.imagePathName},
      {kind.displayKey, request.displayName},
      {kind.dispatchKey, request.dispatchFn},
  };
  for (const auto& [attrKey, value] : attributes) {
    // Null means not given, so on an update the stored value is kept.
    if (!value) continue;
    s = IniWriteText(path, request.aliasName, attrKey, value);
    if (s != 0) return s;
  }
  // If several bits are set, automatic wins over manual and manual over disabled. With none set,
  // the stored type is left alone.
  uint32_t startup = request.flags & (kAliasStartupDisabled | kAliasStartupAutomatic | kAliasStartupManual);
  if (startup) {
    const char* type = startup & kAliasStartupAutomatic ? kind.startupAutomatic
                       : startup & kAliasStartupManual  ? kind.startupManual
                                                        : kind.startupDisabled;
    s = IniWriteText(path, request.aliasName, kind.startupKey, type);
    if (s != 0) return s;
  }
  if (kind.dependKey && request.dependList) return IniWriteText(path, request.aliasName, kind.dependKey, request.dependList);
  return 0;
}

// Takes out the index key and the attribute section. Either may exist without the other, and
// finding one is enough for success. An index that is missing or empty returns its status before
// the section is looked at.
int32_t AliasRemove(CVCmdContext* ctx, const AliasKindDesc& kind, const char* aliasName) {
  std::string path = ProductIniPath(kind.product, kind.iniFile);
  if (path.empty()) return CVCMD_STATUS_CANNOT_RUN;
  std::string keys;
  int32_t s = ReadIndexKeys(ctx, kind, path, &keys);
  if (s != 0) return s;
  bool foundKey = false;
  // The loop runs over a list read beforehand, so the write inside does not disturb it. It stops
  // at the first match.
  for (const auto& [key, value] : ReadIndex(path, kind, keys)) {
    if (value != aliasName) continue;
    s = SMWriteINIPathFileValue(kind.indexSection, key.c_str(), SM_INI_TYPE_UTF8, nullptr, 0, path.c_str(), 1);
    if (s != 0) {
      CVCmdPrintErrorf(ctx, "Failed to write INI: %s status: %d\n", kind.iniFile, s);
      return s;
    }
    foundKey = true;
    break;
  }
  std::string attrs;
  bool foundSection = false;
  s = IniReadList(path, aliasName, &attrs);
  // SM_STATUS_NO_KEYS still means that the section exists, so it is removed too. The null key name
  // makes the call address the whole section.
  if (s == 0 || s == SM_STATUS_NO_KEYS) {
    foundSection = true;
    if (SMWriteINIPathFileValue(aliasName, nullptr, SM_INI_TYPE_UTF8, nullptr, 0, path.c_str(), 1) != 0)
      return CVCMD_STATUS_CANNOT_RUN;
  }
  if (foundKey || foundSection) return 0;
  CVCmdPrintErrorf(ctx, kNoEntriesMsg, aliasName);
  return kAliasNoSuchAlias;
}

// A null aliasName lists the whole index. A given name is looked up in the index first and then as
// an attribute section on its own, so attributes left without an index key are still shown.
int32_t AliasList(CVCmdContext* ctx, const AliasKindDesc& kind, const char* aliasName, bool details) {
  std::string path = ProductIniPath(kind.product, kind.iniFile);
  if (path.empty()) return CVCMD_STATUS_CANNOT_RUN;
  std::string keys;
  int32_t s = ReadIndexKeys(ctx, kind, path, &keys);
  if (s != 0) return s;
  for (const auto& entry : ReadIndex(path, kind, keys)) {
    if (aliasName && entry.second != aliasName) continue;
    PrintAlias(ctx, path, entry.second.c_str(), details);
    if (aliasName) return 0;
  }
  if (!aliasName) return 0;
  std::string attrs;
  s = IniReadList(path, aliasName, &attrs);
  if (s == 0) {
    PrintAlias(ctx, path, aliasName, details);
    return 0;
  }
  if (s == SM_STATUS_NO_KEYS) {
    CVCmdPrintf(ctx, "Attribute section (%s) exist but no entries\n", aliasName);
    return 0;
  }
  CVCmdPrintErrorf(ctx, kNoEntriesMsg, aliasName);
  return kAliasNoSuchAlias;
}
