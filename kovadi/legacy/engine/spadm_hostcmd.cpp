// localauthenable and setqel: a controller setting read or written by
// object, and the managed host's clock, names and OS type copied over.
#include <cstring>
#include <iterator>
#include <string>

#include "legacy/engine/spadm_ctl.h"

namespace {

// Handles two commands that work through the loaded library's function table. localauthenable
// checks the firmware version first, then reads or writes one object addressed by group and object
// number. setqel turns its options into a set of wanted items and passes them one by one to
// CopyItem, which reads a value from the host and, unless only showing, writes it to the
// controller. The report text is collected along the way and printed after the last item succeeds;
// the first failure ends the command.
constexpr uint32_t kSecurityGroup = 18;
// In the built-in table this is cfgQelSecAuthLocalOsEnable of cfgQelSecurity.
constexpr uint32_t kLocalAuthObject = 13;
constexpr uint32_t kLocalAuthSize = 10;
constexpr size_t kVersionMax = 64;
constexpr size_t kHostTextSize = 256;
constexpr char kLastLocalAuthVersion[] = "3.20";

// The format must take the prefix first and may take rc second; texts without %d leave the extra
// argument unused, which printf rules permit. Returning the code lets callers refuse in one
// statement.
int Refuse(const char* format, int rc = 0) {
  spadm_printf(kSpadmErr, format, g_hdr, rc);
  return kSpadmRefused;
}

// What setqel copies, in this order, with its refusal texts.
enum Item { kTime, kHostName, kOsName, kOsType, kItems };
struct ItemTexts {
  const char* noGetter;
  const char* noSetter;
  const char* getFailed;
  const char* setFailed;
};
// Rows are indexed by Item, so their order must match the enum.
constexpr ItemTexts kItemTexts[kItems] = {
    {"%s ERROR: GetOsTime function invalid for current OS\n",
     "%s ERROR: SetTimeOnPumo function invalid for current OS\n",
     "%s ERROR: getting time from OS RC=%d\n", "%s ERROR: setting time to QEL RC=%d\n"},
    {"%s ERROR: GetOsHostname function invalid for current OS\n",
     "%s ERROR: SetHostnameOnPumo function invalid for current OS\n", "%s ERROR: getting hostname from OS RC=%d\n",
     "%s ERROR: setting hostname to QEL RC=%d\n"},
    {"%s ERROR: GetOsName function invalid for current OS\n",
     "%s ERROR: SetOsNameOnPumo function invalid for current OS\n", "%s ERROR: getting OS name from OS RC=%d\n",
     "%s ERROR: setting OS name to QEL RC=%d\n"},
    {"%s ERROR: GetOsType function invalid for current OS\n",
     "%s ERROR: SetOsTypeOnPumo function invalid for current OS\n", "%s ERROR: getting OS type from OS RC=%d\n",
     "%s ERROR: setting OS type to QEL RC=%d\n"},
};
static_assert(std::size(kItemTexts) == kItems);

// Reads one item from the host, reports it and, unless only shown, writes it.
int CopyItem(const LibqelInterfaceRecord& lib, Item item, bool write, std::string* report) {
  const ItemTexts& t = kItemTexts[item];
  // These arrays follow the order of Item as well. Both checks come before the host is read, and a
  // missing setter does not matter when values are only shown.
  const bool hasGet[] = {lib.libqelGetHostTime != nullptr, lib.libqelGetHostName != nullptr,
                         lib.libqelGetOsName != nullptr, lib.libqelGetOsType != nullptr};
  const bool hasSet[] = {lib.libqelSetTime != nullptr, lib.libqelSetHostName != nullptr,
                         lib.libqelSetOsName != nullptr, lib.libqelSetOsType != nullptr};
  if (!hasGet[item]) return Refuse(t.noGetter);
  if (write && !hasSet[item]) return Refuse(t.noSetter);
  // The extra 32 bytes leave room for the label, newline and terminator around a full text buffer;
  // "Host Name=" needs 12 in total.
  char line[kHostTextSize + 32];
  char text[kHostTextSize] = {};
  uint32_t seconds = 0, type = 0;
  int32_t offset = 0;
  int rc = 0;
  switch (item) {
    case kTime:
      rc = int(lib.libqelGetHostTime(&seconds, &offset));
      // The signed offset is printed as its unsigned bit pattern: -3600 shows as 0xFFFFF1F0.
      std::snprintf(line, sizeof line, "OS utc time=0x%X offset=0x%X\n", seconds, uint32_t(offset));
      break;
    case kHostName:
      rc = int(lib.libqelGetHostName(text));
      std::snprintf(line, sizeof line, "Host Name=%s\n", text);
      break;
    case kOsName:
      rc = int(lib.libqelGetOsName(text));
      std::snprintf(line, sizeof line, "OS Name=%s\n", text);
      break;
    default:
      rc = int(lib.libqelGetOsType(&type));
      std::snprintf(line, sizeof line, "OS Type=0x%X\n", type);
      break;
  }
  // The line was formatted before the result was known, but joins the report only if the read
  // succeeded.
  if (rc != 0) return Refuse(t.getFailed, rc);
  *report += line;
  if (!write) return 0;
  switch (item) {
    case kTime:
      rc = int(lib.libqelSetTime(g_zubType, seconds, offset));
      break;
    case kHostName:
      rc = int(lib.libqelSetHostName(g_zubType, text));
      break;
    case kOsName:
      rc = int(lib.libqelSetOsName(g_zubType, text));
      break;
    default:
      rc = int(lib.libqelSetOsType(g_zubType, type));
      break;
  }
  return rc != 0 ? Refuse(t.setFailed, rc) : 0;
}

}  // namespace

int spadm_localauthenable(int argc, char** argv) {
  (void)argv;
  char version[kVersionMax];
  if (const int rc = spadm_firmware_version("ERROR: Could not determine target firmware version\n", version,
                                            sizeof version))
    return rc;
  // Version 3.20 itself is already refused, since equal versions compare as 0.
  if (spadm_compare_versions(version, kLastLocalAuthVersion) >= 0) {
    spadm_print(kSpadmErr, "ERROR: This command is not supported in QEL firmware 3.20 and later\n");
    return kSpadmRefused;
  }
  const LibqelInterfaceRecord* lib = spadm_ctl_lib();
  uint32_t status = 0;
  if (argc == 1) {
    // The buffer is zeroed and one byte larger than the size passed to the read, which keeps the
    // value terminated for strcmp.
    char value[kLocalAuthSize + 1] = {};
    const LibqelStatus rc =
        lib->libqelObjectIdGet(3, kSecurityGroup, kLocalAuthObject, 0, value, kLocalAuthSize, &status);
    // Two results are checked: rc for the library call, then status as reported for the object
    // access.
    if (rc != kLibqelSuccess) return spadm_print_error(rc);
    if (status != 0) return Refuse("%s FIRMWARE: Failure reading localauthenable internal setting.\n");
    // Any other spelling, including "True" or an empty value, is reported as FALSE.
    const bool on = std::strcmp(value, "TRUE") == 0 || std::strcmp(value, "true") == 0 || std::strcmp(value, "1") == 0;
    spadm_printf(kSpadmOut, "localauthenable setting is %s\n", on ? "TRUE" : "FALSE");
    return 0;
  }
  // A wrong argument count becomes an empty word, which matches neither setting and so leads to
  // the usage text.
  const char* word = argc == 2 ? argv[1] : "";
  const char* value = nullptr;
  // Both accepted spellings are sent in upper case.
  if (std::strcmp(word, "TRUE") == 0 || std::strcmp(word, "true") == 0) value = "TRUE";
  else if (std::strcmp(word, "FALSE") == 0 || std::strcmp(word, "false") == 0) value = "FALSE";
  if (!value) return Refuse("%s ERROR: Usage: kovadi  localauthenable [<TRUE | FALSE>]\n");
  const LibqelStatus rc = lib->libqelObjectIdSet(3, kSecurityGroup, kLocalAuthObject, 0, value, &status);
  if (rc != kLibqelSuccess) return spadm_print_error(rc);
  if (status != 0) return Refuse("%s FIRMWARE: Failure writing localauthenable setting.\n");
  return 0;
}

int spadm_setqel(int argc, char** argv) {
  if (g_bRemote) {
    spadm_printf(kSpadmErr, "%s:ERROR: The setqel command is not available for remote QEL administration.\n",
                 "kovadi");
    return kSpadmRefused;
  }
  bool wanted[kItems] = {};
  bool showOnly = false, any = false;
  spadm_getopt_reset();
  // Case matters: -t is the time and -T the OS type. -d does not set any, so given alone it shows
  // the full default set.
  for (int c; (c = spadm_getopt(argc, argv, "thoTd")) != -1;) {
    switch (c) {
      case 't': wanted[kTime] = any = true; break;
      case 'h': wanted[kHostName] = any = true; break;
      case 'o': wanted[kOsName] = any = true; break;
      case 'T': wanted[kOsType] = any = true; break;
      case 'd': showOnly = true; break;
      default: return kSpadmRefused;
    }
  }
  const bool pumo4 = card_type == kCardPumo4;
  // An explicit -t is refused on this card, whereas the default set below just leaves the time
  // out.
  if (wanted[kTime] && pumo4) return Refuse("%s ERROR: -t is not a valid option for the target QEL\n");
  if (!any) {
    for (bool& w : wanted) w = true;
    wanted[kTime] = !pumo4;
  }
  std::string report;
  for (int item = 0; item < kItems; ++item) {
    if (!wanted[item]) continue;
    // Items written before a failure stay written, but their report lines are not printed. If the
    // OS name fails, the host name may already have been copied.
    if (CopyItem(*spadm_ctl_lib(), Item(item), !showOnly, &report) != 0) return kSpadmRefused;
  }
  spadm_print(kSpadmOut, showOnly ? "\nReading Host parameters only:\n" : "\nHost parameters written to QEL:\n");
  spadm_print(kSpadmOut, report.c_str());
  return 0;
}
