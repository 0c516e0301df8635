// INI commands: the shared setter, adddareg, removedareg, inicopydata,
// inisetdata and the two placeholders.
#include <cstring>
#include <string>

#include "lumvek.h"

namespace {

// Edits INI files entry by entry and copies one INI into another. The two registration commands
// and the general set command turn their parameters into a path, section, key and value, then hand
// over to IniSetEntry, which makes the final checks and the write or removal. The copy command
// goes its own way: it walks the source's sections and keys as NUL-separated lists, leaves out
// what the skip lists name, and writes each value to the destination at once. Nothing is kept
// between commands; what they share is the path limit and the message for names that exceed it.
constexpr const char* kDaIni = "zqdady32.ini";
constexpr const char* kDaSection = "NDXRegistry";
// Counts characters without the terminating NUL, which is why the folder buffer in CmdIniSetData
// is one byte larger.
constexpr size_t kMaxPathName = 255;
constexpr const char* kTooLongMsg = "Error! Value (%s) exceeds max length of (%u)\n";

// The last number in the descriptor below is the length of this table, so the two must change
// together. The same goes for the other tables here.
constexpr CVCmdParamDesc kRemoveDaRegParams[] = {
    {"prefix", CVCMD_TYPE_STRING, 0, "(required) NDX prefix to be removed; example \"cv\""},
};
constexpr CVCmdDescriptor kRemoveDaRegDesc = {"Removes product registration from Data Accessor INI", nullptr,
                                              kRemoveDaRegParams, 1};

constexpr CVCmdParamDesc kAddDaRegParams[] = {
    {"prefix", CVCMD_TYPE_STRING, 0, "(required) the Index Prefix"},
    {"product", CVCMD_TYPE_STRING, 0, "(required) Product name; example \"morlet\""},
    {"enable", CVCMD_TYPE_BOOLN, 0, "enable the product, default is TRUE"},
};
constexpr CVCmdDescriptor kAddDaRegDesc = {"Register a product and enable it in the Data Accessor INI", nullptr,
                                           kAddDaRegParams, 3};

constexpr CVCmdParamDesc kIniCopyParams[] = {
    {"srcpfname", CVCMD_TYPE_STRING, 0, "(required) source pathfile name"},
    {"dstpfname", CVCMD_TYPE_STRING, 0, "(required) destination pathfile name"},
    {"skipsections", CVCMD_TYPE_STRING, 0, "list of sections to skip"},
    {"skipkeys", CVCMD_TYPE_STRING, 0, "list of section.keys to skip"},
    {"verbose", CVCMD_TYPE_BOOLN, 0, "display verbose message"},
};
constexpr CVCmdDescriptor kIniCopyDesc = {
    "Copies INI data from source to destination",
    "Data from source INI is copied over to destination INI (created if does not\n"
    "exist. Note that comments and empty sections are ignored (not copied).\n"
    "If skipsections is specified the named sections are not copied. If skipkeys\n"
    "is specified the named keys are not copied. The skipsections and skipkeys\n"
    "are in comma separated values. An item in skipkeys is of format SECTION.KEY.\n"
    "For example: 'skipsections=sec1,sec2' will skip section sec1 and sec2;\n"
    "skipkeys=sec2.key2,sec3.key3 will skip key2 in section sec2 and key3 in\n"
    "section sec3. Limit the pathfile name length to 255.",
    kIniCopyParams, 5};

constexpr CVCmdParamDesc kIniSetParams[] = {
    {"pathfname", CVCMD_TYPE_STRING, 0, "the source pathfile name"},
    {"overwrite", CVCMD_TYPE_BOOLN, 0, "overwrite old values; TRUE by default"},
    {"remove", CVCMD_TYPE_BOOLN, 0, "if TRUE, removes a key or a section"},
    {"section", CVCMD_TYPE_STRING, 0, "the section name"},
    {"key", CVCMD_TYPE_STRING, 0, "the key name"},
    {"value", CVCMD_TYPE_STRING, 0, "the value of the key"},
    {"fname", CVCMD_TYPE_STRING, 0, "the source file name"},
    {"productid", CVCMD_TYPE_U32, 0, "the product ID used to get path"},
};
constexpr CVCmdDescriptor kIniSetDesc = {
    "Add, modify, or remove INI Data",
    "The file name is required; either specify pathfname or both fname and\n"
    "productid. By default, an existing value is overwritten; specify overwrite\n"
    "to FALSE otherwise. The section, key and value parameters are required to\n"
    "set the INI. To remove an entry in the INI, specify remove to TRUE;\n"
    "specifying just the section removes the entire section in the INI; specifying\n"
    "the section and key removes the key entry in that section in the INI.\n"
    "Parameter pathfname supercedes fname if both are specified\n"
    "Limit the path/file name length to 255",
    kIniSetParams, 8};

// A comma-separated list as a NUL-separated one; lists of two characters or fewer are ignored.
int32_t CsvToMultiStr(const char* text, SMSSUTF8Str* out) {
  if (!text || std::strlen(text) <= 2) return 0;
  if (!SMSSUTF8StrNCatUTF8Str(out, text, uint32_t(std::strlen(text)))) return -1;
  // Items are split exactly at the commas and not trimmed: "sec1, sec2" yields "sec1" and " sec2",
  // and the second, with its leading space, does not match section sec2.
  for (uint32_t i = 0; i < out->length; ++i)
    if (out->pStr[i] == ',') out->pStr[i] = '\0';
  if (!SMSSUTF8StrNCatUTF8Str(out, "", 0)) return -1;
  return 0;
}

// Walks the items by jumping over each one's NUL, comparing case-sensitively. The walk ends at the
// first empty item, so from "a,,b" only "a" can match. A list that was never filled has a null
// pStr and contains nothing.
bool IniMultiStrContains(const char* text, const SMSSUTF8Str& list) {
  if (!list.pStr) return false;
  for (const char* item = list.pStr; item < list.pStr + list.length && *item; item += std::strlen(item) + 1)
    if (std::strcmp(item, text) == 0) return true;
  return false;
}

// Frees the list on each way out of CmdIniCopyData, including the early error returns. It starts
// zeroed, so a list that was not given stays empty.
struct MultiStr {
  SMSSUTF8Str s{};
  ~MultiStr() { SMSSUTF8StrFree(&s); }
};

}  // namespace

int32_t IniSetEntry(CVCmdContext* ctx, const char* path, const char* section, const char* key, const char* value,
                    bool overwrite, bool remove) {
  if (!ctx || !path || !section) return CVCMD_STATUS_CANNOT_RUN;
  // Both messages are printed before returning, so a caller who left out key and value learns of
  // both at once. A removal needs neither: without a key it applies to the whole section.
  if (!remove) {
    if (!key) CVCmdPrintErrorf(ctx, "A value for key parameter is required to set the INI.\n");
    if (!value) CVCmdPrintErrorf(ctx, "A value for value parameter is required to set the INI.\n");
    if (!key || !value) return CVCMD_STATUS_INVALID;
  }
  if (!overwrite) {
    std::string existing;
    // With a key, the probe reads that key; without one, it lists the section's keys. Only a
    // successful read counts as existing.
    int32_t s = key ? IniReadText(path, section, key, &existing, kIniListSize) : IniReadList(path, section, &existing);
    if (s == 0) {
      CVCmdPrintErrorf(ctx, "The key: %s under section %s exist\n", key ? key : "", section);
      return CVCMD_STATUS_INVALID;
    }
  }
  // A null value of size 0 asks for removal. When setting, value was checked above to be non-null,
  // so strlen may be called; the size passed includes the NUL, so "abc" is written with size 4.
  int32_t s = remove ? SMWriteINIPathFileValue(section, key, SM_INI_TYPE_UTF8, nullptr, 0, path, 1)
                     : SMWriteINIPathFileValue(section, key, SM_INI_TYPE_UTF8, value, uint32_t(std::strlen(value) + 1),
                                               path, 1);
  // Nothing to remove gets no error message, but its nonzero status still goes back to the caller.
  if (s == 0 || (remove && s == SM_STATUS_NOTHING_TO_REMOVE)) return s;
  CVCmdPrintErrorf(ctx, remove ? "Remove INI entry operation failed, status (%d)\n"
                               : "Add/Update INI entry operation failed, status (%d)\n",
                   s);
  return s;
}

int32_t CmdAddDaReg(CVCmdContext* ctx, int32_t count, char** params) {
  if (CVCmdPrintHelpIfRequested(ctx, &kAddDaRegDesc)) return 0;
  if (!CVCmdValidateParams(ctx, count, params, &kAddDaRegDesc)) return CVCMD_STATUS_INVALID;
  const char* prefix = CVCmdGetText(count, params, "prefix");
  const char* product = CVCmdGetText(count, params, "product");
  if (!prefix || !*prefix || !product) return CVCMD_STATUS_INVALID;
  std::string sid = product;
  // A leading digit means the product was given by number, which is turned into its name form
  // first. Both forms then pass the same lookup below.
  if (product[0] >= '0' && product[0] <= '9') {
    uint32_t id = 0;
    // The limit comes before the cast to 16 bits. Otherwise 65570 would wrap to 34 and register a
    // different product.
    if (CVCmdGetParam(count, params, "product", CVCMD_TYPE_U32, &id) != 0 || id > 0xFFFF) return CVCMD_STATUS_INVALID;
    SMText text(SMProductIDToSID(uint16_t(id)));
    if (!text) return CVCMD_STATUS_INVALID;
    sid = text.get();
  }
  // An ID of 0 means the name is not a known product, so nothing is written for it.
  if (SMProductSIDToID(sid.c_str()) == 0) return CVCMD_STATUS_INVALID;
  bool ok = true;
  bool enable = BoolParam(count, params, "enable", true, &ok);
  if (!ok) return CVCMD_STATUS_INVALID;
  std::string path = ProductIniPath(kCorvaneProduct, kDaIni);
  if (path.empty()) return CVCMD_STATUS_CANNOT_RUN;
  // The entry pairs the name with its switch: prefix "cv" with product "morlet" gives the key cv
  // and the value "morlet,true".
  std::string value = sid + (enable ? ",true" : ",false");
  return IniSetEntry(ctx, path.c_str(), kDaSection, prefix, value.c_str(), true, false);
}

int32_t CmdRemoveDaReg(CVCmdContext* ctx, int32_t count, char** params) {
  if (CVCmdPrintHelpIfRequested(ctx, &kRemoveDaRegDesc)) return 0;
  if (!CVCmdValidateParams(ctx, count, params, &kRemoveDaRegDesc)) return CVCMD_STATUS_INVALID;
  const char* prefix = CVCmdGetText(count, params, "prefix");
  if (!prefix || !*prefix) return CVCMD_STATUS_INVALID;
  std::string path = ProductIniPath(kCorvaneProduct, kDaIni);
  if (path.empty()) return CVCMD_STATUS_CANNOT_RUN;
  // The null value is allowed because remove is true; overwrite is true so that the existence
  // check does not stop the removal.
  return IniSetEntry(ctx, path.c_str(), kDaSection, prefix, nullptr, true, true);
}

int32_t CmdIniCopyData(CVCmdContext* ctx, int32_t count, char** params) {
  if (CVCmdPrintHelpIfRequested(ctx, &kIniCopyDesc)) return 0;
  if (!CVCmdValidateParams(ctx, count, params, &kIniCopyDesc)) return CVCMD_STATUS_INVALID;
  const char* src = CVCmdGetText(count, params, "srcpfname");
  const char* dst = CVCmdGetText(count, params, "dstpfname");
  if (!src || !dst) return CVCMD_STATUS_INVALID;
  // Both names are checked before either file is touched.
  for (const char* name : {src, dst}) {
    if (std::strlen(name) > kMaxPathName) {
      CVCmdPrintErrorf(ctx, kTooLongMsg, name, unsigned(kMaxPathName));
      return CVCMD_STATUS_INVALID;
    }
  }
  MultiStr skipSections, skipKeys;
  if (CsvToMultiStr(CVCmdGetText(count, params, "skipsections"), &skipSections.s) != 0 ||
      CsvToMultiStr(CVCmdGetText(count, params, "skipkeys"), &skipKeys.s) != 0)
    return CVCMD_STATUS_CANNOT_RUN;
  bool ok = true;
  bool verbose = BoolParam(count, params, "verbose", false, &ok);
  if (!ok) return CVCMD_STATUS_INVALID;
  // verbose governs this line only; the skip notices below are printed regardless.
  if (verbose) CVCmdPrintf(ctx, "Processing source (%s) destination (%s)\n", src, dst);

  std::string sections;
  int32_t s = IniReadList(src, nullptr, &sections);
  // A source without sections is a warning and a success, and the destination is left untouched.
  if (s == SM_STATUS_NO_SECTIONS) {
    CVCmdPrintErrorf(ctx, "Warning, there are no sections to process\n");
    return 0;
  }
  if (s != 0) {
    CVCmdPrintErrorf(ctx, "Failed to read the source (%s) status (%d)\n", src, s);
    return s;
  }
  // The list holds names separated by NULs. c_str() guarantees a NUL after the last character, so
  // an empty name ends the walk and an empty list never enters it.
  for (const char* section = sections.c_str(); *section; section += std::strlen(section) + 1) {
    // Tested before the keys are read, so a section that is skipped cannot fail the copy.
    if (IniMultiStrContains(section, skipSections.s)) {
      CVCmdPrintf(ctx, "Section (%s) skipped\n", section);
      continue;
    }
    std::string keys;
    s = IniReadList(src, section, &keys);
    // An empty section is passed over, while other read errors end the copy.
    if (s == SM_STATUS_NO_KEYS) {
      CVCmdPrintf(ctx, "The section: %s is empty, it will be skipped.\n", section);
      continue;
    }
    if (s != 0) {
      CVCmdPrintErrorf(ctx, "Failed to read the source (%s) status (%d)\n", src, s);
      return s;
    }
    for (const char* key = keys.c_str(); *key; key += std::strlen(key) + 1) {
      // Joined in the form used by skipkeys: section sec2 and key key2 become "sec2.key2". Names
      // may hold dots themselves, so "a.b.c" matches key c in section a.b as well as key b.c in
      // section a.
      std::string sectionKey = std::string(section) + "." + key;
      if (IniMultiStrContains(sectionKey.c_str(), skipKeys.s)) {
        CVCmdPrintf(ctx, "Section.Key (%s) skipped\n", sectionKey.c_str());
        continue;
      }
      std::string value;
      s = IniReadText(src, section, key, &value, kIniListSize);
      if (s != 0) {
        CVCmdPrintErrorf(ctx, "Failed to read the source (%s) status (%d)\n", src, s);
        return s;
      }
      // Values are written as they are read, so an error later on leaves the earlier ones in the
      // destination. Destination keys that the source does not have are not touched.
      s = IniWriteText(dst, section, key, value);
      if (s != 0) {
        CVCmdPrintErrorf(ctx, "Can't write to INI (%s) section (%s) key(%s)\n", dst, section, key);
        return s;
      }
    }
  }
  return 0;
}

int32_t CmdIniSetData(CVCmdContext* ctx, int32_t count, char** params) {
  if (CVCmdPrintHelpIfRequested(ctx, &kIniSetDesc)) return 0;
  if (!CVCmdValidateParams(ctx, count, params, &kIniSetDesc)) return CVCMD_STATUS_INVALID;
  std::string file;
  // pathfname wins when it is given; fname and productid are not even looked at then.
  if (const char* pathfname = CVCmdGetText(count, params, "pathfname")) {
    if (std::strlen(pathfname) > kMaxPathName) {
      CVCmdPrintErrorf(ctx, kTooLongMsg, pathfname, unsigned(kMaxPathName));
      return CVCMD_STATUS_INVALID;
    }
    file = pathfname;
  } else {
    const char* fname = CVCmdGetText(count, params, "fname");
    uint32_t productId = 0;
    if (!fname || CVCmdGetParam(count, params, "productid", CVCMD_TYPE_U32, &productId) != 0) {
      CVCmdPrintErrorf(ctx, "Please specify either pathfname or fname and productid\n");
      return CVCMD_STATUS_INVALID;
    }
    char folder[kMaxPathName + 1];
    uint32_t size = sizeof folder;
    // IDs above 65535 are turned into a not-found status instead of being cut to 16 bits, so they
    // end in the same message as an unknown product.
    int32_t s = productId <= 0xFFFF
                    ? SMGetPathByProductIDandType(uint16_t(productId), SM_PATH_TYPE_INI, folder, &size)
                    : SM_STATUS_NOT_FOUND;
    if (s != 0) {
      CVCmdPrintErrorf(ctx, "Failed to get path from product ID(%u)\n", productId);
      return s;
    }
    file = std::string(folder) + "/ini/" + fname;
    // The folder fits its buffer by itself, but "/ini/" and fname can still push the whole path
    // over the limit.
    if (file.size() > kMaxPathName) {
      CVCmdPrintErrorf(ctx, kTooLongMsg, folder, unsigned(kMaxPathName));
      return CVCMD_STATUS_INVALID;
    }
  }
  const char* section = CVCmdGetText(count, params, "section");
  if (!section) {
    CVCmdPrintErrorf(ctx, "The section parameter is required.\n");
    return CVCMD_STATUS_INVALID;
  }
  // Two flags, so that the second call cannot cover up a bad value found by the first.
  bool ok1 = true, ok2 = true;
  bool overwrite = BoolParam(count, params, "overwrite", true, &ok1);
  bool remove = BoolParam(count, params, "remove", false, &ok2);
  if (!ok1 || !ok2) return CVCMD_STATUS_INVALID;
  // key and value may be null here. IniSetEntry decides whether they are needed, because that
  // depends on remove.
  return IniSetEntry(ctx, file.c_str(), section, CVCmdGetText(count, params, "key"),
                     CVCmdGetText(count, params, "value"), overwrite, remove);
}

// Placeholders: they print nothing, not even help.
int32_t CmdPropGetData(CVCmdContext*, int32_t, char**) { return 1; }
int32_t CmdPropSetData(CVCmdContext*, int32_t, char**) { return 1; }
