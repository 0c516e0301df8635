// config's core: checks one object against the tables, the index rules,
// read-only objects and the dependencies between settings, then validates or
// sets it through the object model.
#include <string>

#include "frontend/output.h"
#include "frontend/subcommands/config/config_common.h"
#include "frontend/subcommands/config/config_tables.h"
#include "base/strutil.h"
#include "base/trace.h"

namespace {

constexpr char kMsgReadOnly[] = "The specified object is READ ONLY and cannot be modified.";
constexpr char kMsgReadOnlyAtIndex[] = "The specified object is READ ONLY for this index and cannot be modified";
constexpr char kMsgUserIndexOne[] = "Modifying the user configuration at index 1 is not allowed.";
constexpr char kMsgBadEmail[] = "The Destination Email Address is invalid.";
constexpr char kMsgBlankUser[] =
    "The specified value is not allowed to be configured if the user name \nor password is blank.";
constexpr char kMsgSetFailed[] = "Failed to set the object value.";
constexpr char kMsgBadValue[] = "The specified object value is not valid.";
constexpr char kMsgLastUser[] = "Removal of last user is not allowed.";
constexpr char kMsgDuplicateUser[] = "The specified user already exists. Duplicate user names are not allowed.";
constexpr char kMsgDuplicate[] =
    "Another object exists with the specified value. Duplicate values are\nnot allowed for the requested object.";
constexpr char kMsgNoCard[] = "Unable to perform the requested operation. Make sure SD card is inserted.";
constexpr char kMsgBusy[] = "Resource currently in use by another process. Please retry again later.";
constexpr char kMsgLocalDisabled[] =
    "The specified object value cannot be configured if local configuration is disabled or smart card logon is "
    "enabled. If smart card logon is enabled, serial, SSH, telnet and IPMIoverLAN is disabled by force and cannot "
    "be enabled.";

// Ignores case, as the table lookups do. Values and property names are compared with StrEqual
// instead.
bool Is(const char* a, const char* b) { return StrEqualNoCase(a, b) != 0; }

// One dependency: while `property` of `path` reads as `refuseWhen`, the
// object is refused with `message`.
struct Dependency {
  const char* group;
  // Unused slots are nullptr, and Applies skips them.
  const char* objects[3];
  const char* onlyForValue;  // the rule holds only when the new value is this
  // nullptr stands for the event filter at the index being set; CheckDependencies then builds the
  // path itself.
  const char* path;
  const char* property;
  // The flag state that blocks the set: true for "not while DHCP is on", false for "only while
  // DHCP is on".
  bool refuseWhen;
  // nullptr makes the row a traced read that does not refuse by its value, though a failed read
  // still ends the set.
  const char* message;
};
// Rows are tested in order, and the first one that refuses supplies the message. In the row
// limited to "1", setting cfgDNSServersFromDHCP to 1 needs DhcpEnabled to be true on the NIC,
// while setting it to 0 skips the row.
constexpr Dependency kDependencies[] = {
    {"cfgIPv6LanNetworking", {"cfgIPv6Address1", "cfgIPv6Gateway", "cfgIPv6PrefixLength"}, nullptr,
     "OEM_VORN_IPv6LanNetworking", "AutoConfig", true,
     "The requested object is not allowed to be configured if Auto Config \nis enabled."},
    {"cfgLanNetworking", {"cfgNicIpAddress", "cfgNicNetmask", "cfgNicGateway"}, nullptr, "OEM_VORN_NIC",
     "DhcpEnabled", true, "The requested object is not allowed to be configured if DHCP \nis enabled."},
    {"cfgLanNetworking", {"cfgDNSServersFromDHCP", "cfgDNSDomainNameFromDHCP", nullptr}, "1", "OEM_VORN_NIC",
     "DhcpEnabled", false,
     "DHCP is required to be enabled on the NIC before DHCP can be \nenabled for DNS server or domain name objects."},
    {"cfgLanNetworking", {"cfgDNSServer1", "cfgDNSServer2", nullptr}, nullptr, "OEM_VORN_DNS", "DhcpEnabled", true,
     "The DNS server IP address is not allowed to be configured \nif DNS server DHCP (cfgDNSServersFromDHCP) is "
     "enabled."},
    {"cfgLanNetworking", {"cfgDNSDomainName", nullptr, nullptr}, nullptr, "OEM_VORN_DNS", "DomainNameDhcp", true,
     "The DNS domain name is not allowed to be configured if \ndomain name DHCP (cfgDNSDomainNameFromDHCP) is "
     "enabled."},
    {"cfgIpmiPef", {"cfgIpmiPefAction", nullptr, nullptr}, nullptr, nullptr, "FilterKeyValue", false, nullptr},
    {"cfgIPv6LanNetworking", {"cfgIPv6DNSServer1", "cfgIPv6DNSServer2", nullptr}, nullptr,
     "OEM_VORN_IPv6LanNetworking", "AutoDns", true,
     "The IPv6 DNS Server IP address is not allowed to be configured if\n IPv6 DNS Server DHCP "
     "(cfgIPv6DNSServersFromDHCP6) is enabled"},
};

// The value is compared as exact text, so a row limited to "1" does not apply to "01" or "true".
bool Applies(const Dependency& d, const char* group, const char* object, const char* value) {
  if (!Is(d.group, group)) return false;
  if (d.onlyForValue != nullptr && !StrEqual(value, d.onlyForValue)) return false;
  for (const char* o : d.objects)
    if (o != nullptr && Is(o, object)) return true;
  return false;
}

// 0 to go on; otherwise the code that ends the set.
int CheckDependencies(KovadiContext* context, const char* group, const char* object, uint16_t index,
                      const char* value, bool quiet, bool reportReadFailure = true) {
  // `quiet` silences the refusal message only; a failed read has its own switch,
  // reportReadFailure. Both end the loop, with 12 for a refusal and 1 for a failed read.
  for (const Dependency& d : kDependencies) {
    if (!Applies(d, group, object, value)) continue;
    // For index 5 the path becomes "OEM_VORN_PEF.FilterIndex=5".
    const std::string path = d.path != nullptr ? d.path : "OEM_VORN_PEF.FilterIndex=" + std::to_string(index);
    char read[kCfgProbeBuffer] = {};
    const ObjMgrStatus status =
        context->mapApiTable->ops.GetProperty(context->session, path.c_str(), d.property, sizeof read, read);
    // A setting that cannot be read blocks the set, since the rule can be neither confirmed nor
    // ruled out.
    if (status != OBJMGR_OK) {
      QEL_TRACE_ERROR("GetProperty %s %s: %u\n", path.c_str(), d.property, unsigned(status));
      if (reportReadFailure) KovadiPrintError("%s", kKovadiLocalConfigDisabledText);
      return 1;
    }
    if (d.message == nullptr) {
      QEL_TRACE_DEBUG("%s of %s: %s\n", d.property, path.c_str(), read);
      continue;
    }
    if (!StrIsBoolean(read)) QEL_TRACE_ERROR("%s of %s is not a flag: %s\n", d.property, path.c_str(), read);
    // Text that is not a boolean counts as false. With such an answer for DhcpEnabled,
    // cfgNicIpAddress goes through, but cfgDNSServersFromDHCP=1 is refused.
    const bool flag = StrIsBoolean(read) && StrToBoolean(read) != 0;
    if (flag == d.refuseWhen) {
      if (!quiet) KovadiPrintError("%s", d.message);
      return 12;
    }
  }
  return 0;
}

// Turns the object model's status into config's result code and prints the matching message. Some
// messages and failures are dropped while a file is in use, so one user or card entry does not
// stop the run. The switch settles statuses whose meaning does not need the class; the tests after
// it depend on the row.
int MapSetStatus(KovadiContext* context, ObjMgrStatus status, const char* group, const KovadiConfigMapping& row,
                 uint16_t index, bool fileMode) {
  const bool fileInUse = KovadiCfgFileInUse(context);
  switch (status) {
    case OBJMGR_OK:
      return 0;
    case OBJMGR_SD_MESSAGE_PRINTED:
      // Returns its own code and prints nothing here, so the user does not get a second message.
      return 1000;
    case OBJMGR_ACCESS_DENIED:
      if (!fileInUse) KovadiPrintError("%s", kCfgMsgNoPrivilege);
      return 9;
    case OBJMGR_BAD_PARAMETER:
      KovadiPrintError("%s", kMsgBadValue);
      return 2;
    case OBJMGR_NO_SUCH_PROPERTY:
      // An index is named only from 1 to 254. Index 0 and kCfgNoIndex (65535) mean there was none,
      // so the general text is used.
      if (index == 0 || index > 254)
        KovadiPrintError("%s", kCfgMsgNotRecognized);
      else
        KovadiPrintError(KOVADI_CFG_MSG_NO_OBJECT_AT, unsigned(index));
      return 8;
    case OBJMGR_EXISTS:
      // A duplicate user name is silent while a file is in use, but other duplicates are reported
      // there as well. Both return 14.
      if (Is(row.objectName, "cfgUserAdminUserName")) {
        if (!fileInUse) KovadiPrintError("%s", kMsgDuplicateUser);
      } else {
        KovadiPrintError("%s", kMsgDuplicate);
      }
      return 14;
    case OBJMGR_NO_STORAGE_CARD:
      // A missing card counts as done while a file is in use, so the remaining settings can still
      // be applied.
      if (fileInUse) return 0;
      KovadiPrintError("%s", kMsgNoCard);
      return 8;
    case OBJMGR_VMEDIA_LOCK_FAILED:
      KovadiPrintError("%s", kMsgBusy);
      return 18;
    default:
      break;
  }
  // OBJMGR_NOT_SUPPORTED on a user row has two readings: for a property other than UserName the
  // entry still lacks a name or password, for UserName itself it is the last user. While a file is
  // in use neither test matches and the status reaches the final return.
  if (status == OBJMGR_NOT_SUPPORTED && Is(row.className, "OEM_VORN_User") && !StrEqual(row.propertyName, "UserName") &&
      !fileInUse) {
    KovadiPrintError("%s", kMsgBlankUser);
    return 12;
  }
  // Clearing a user name is refused only for the last named user.
  if (status == OBJMGR_NOT_SUPPORTED && Is(row.className, "OEM_VORN_User") && StrEqual(row.propertyName, "UserName") &&
      !fileInUse) {
    KovadiPrintError("%s", kMsgLastUser);
    return 1;
  }
  if (status == OBJMGR_FAILED && Is(row.objectName, "cfgServerFirstBootDevice")) {
    KovadiPrintError("%s", kMsgSetFailed);
    return 1000;
  }
  // These four objects share one text, because local configuration being disabled or smart card
  // logon blocks them alike.
  if (status == OBJMGR_FAILED &&
      (Is(row.objectName, "cfgSerialSshEnable") || Is(row.objectName, "cfgSerialTelnetEnable") ||
       Is(row.objectName, "cfgSerialConsoleEnable") || Is(row.objectName, "cfgIpmiLanEnable"))) {
    KovadiPrint("%s", kMsgLocalDisabled);
    return 1;
  }
  QEL_TRACE_ERROR("SetProperty %s %s: %u (group %s, file %d)\n", row.className, row.propertyName, unsigned(status),
                  group, int(fileMode));
  // In file mode a leftover failure in cfgUserAdmin is traced and returned as 0; elsewhere it is
  // 1.
  return fileMode && Is(group, "cfgUserAdmin") ? 0 : 1;
}

}  // namespace

int KovadiConfigCheckDependencies(KovadiContext* context, const char* group, const char* object, uint16_t index,
                                  const char* value) {
  // Passes quiet as true and reportReadFailure as false, so neither a refusal nor a failed read
  // prints.
  return CheckDependencies(context, group, object, index, value, true, false);
}

// Checks run from group to object to index, then the special cases, the dependencies and the
// read-only qualifier, and only then is the value validated or set. A later step relies on the
// earlier ones: `g` and `row` are known to be non-null once the lookups pass. `value` must not be
// null, as its first character is read. A result of 0 can also mean that the object was passed
// over.
int KovadiConfigSetObject(KovadiContext* context, const char* group, const char* object, uint16_t index,
                          const char* value, bool validateOnly) {
  // Two separate states: fileMode comes from the global file_flag, fileInUse from the context.
  // They silence different messages, so one cannot replace the other.
  const bool fileMode = file_flag == 1;
  const bool fileInUse = KovadiCfgFileInUse(context);
  if (!KovadiConfigGroupAddinAllowed(group)) {
    // A file that names a group of the absent module is not an error; its objects are passed over
    // with 0.
    if (fileMode) return 0;
    KovadiPrintError("%s", kCfgMsgInvalidGroup);
    return 4;
  }
  const KovadiConfigGroup* g = KovadiConfigFindGroup(group);
  if (g == nullptr) {
    KovadiPrintError("%s", kCfgMsgInvalidGroup);
    return 4;
  }
  if (!KovadiConfigGroupKindAllowed(group)) {
    QEL_TRACE_DEBUG("group %s is not on this controller kind\n", group);
    // Prints nothing; the caller learns from 11 that the controller kind leaves the group or
    // object out.
    return 11;
  }
  if (!KovadiConfigGroupMiddlewareAllowed(group)) {
    KovadiPrintError("%s", kCfgMsgInvalidGroup);
    return 4;
  }
  const KovadiConfigMapping* row = KovadiConfigFindMapping(group, object);
  if (row == nullptr) {
    KovadiPrintError("%s", kCfgMsgInvalidObject);
    return 5;
  }
  // With forConfig true, the modular kind accepts any row of a middleware group.
  if (!KovadiConfigObjectKindAllowed(group, row->controllerMask, true)) {
    QEL_TRACE_DEBUG("object %s is not on this controller kind\n", object);
    return 11;
  }
  if (g->indexObject == nullptr) {
    // A plain group accepts 0 and kCfgNoIndex (0xffff) as "no index". Everything from 1 to 0xfffe
    // was asked for with -i, the invalid index included, and is refused.
    if (index >= 1 && index <= kCfgBadIndex) {
      KovadiPrintError("%s", kCfgMsgNotIndexed);
      return 2;
    }
  } else if (index == kCfgNoIndex) {
    // Tested before the range, because 0xffff would otherwise be reported as an index out of range
    // instead of a missing one.
    KovadiPrintError("%s", kCfgMsgNeedsIndex);
    return 2;
  } else if (index == 0 || index > KovadiConfigMaxIndex(group)) {
    // kCfgBadIndex ends here too. With a limit of 15, index 16 is refused and the message names 1
    // - 15.
    KovadiPrintError(KOVADI_CFG_MSG_INDEX_RANGE, 1, int(KovadiConfigMaxIndex(group)));
    return 2;
  }
  if (Is(group, "cfgEmailAlert") && Is(object, "cfgEmailAlertAddress") && value[0] == '@') {
    KovadiPrintError("%s", kMsgBadEmail);
    return 2;
  }
  // User 1 is refused in file mode as well, but silently, so the caller has to treat 12 as "left
  // as it is".
  if (Is(group, "cfgUserAdmin") && index == 1) {
    if (!fileMode) KovadiPrintError("%s", kMsgUserIndexOne);
    return 12;
  }
  // Outside file mode the action of filters 20 to 22 is refused before the object model is asked;
  // in file mode the set goes on.
  if (Is(group, "cfgIpmiPef") && Is(object, "cfgIpmiPefAction") && index >= 20 && index <= 22 && !fileMode) {
    KovadiPrintError("%s", kMsgReadOnlyAtIndex);
    return 1000;
  }
  // fileMode is passed as `quiet`: a refused dependency returns 12 without text, while a failed
  // read still prints.
  if (int rc = CheckDependencies(context, group, object, index, value, fileMode)) return rc;
  // Succeeds without reaching the object model, so a check and a set both leave this object
  // unchanged.
  if (Is(group, "cfgSensorRedundancy") && Is(object, "cfgSensorRedundancyPolicy")) return 0;

  const std::string path = KovadiConfigObjectPath(group, row->className, index);
  // A non-null "Read" qualifier marks the property as read-only. It is asked on the class, so no
  // index path is needed. In file mode the object is skipped with 0, letting the rest of the file
  // apply.
  if (context->mapApiTable->ops.GetPropertyQualifier(row->className, row->propertyName, "Read") != nullptr) {
    if (fileMode) return 0;
    KovadiPrintError("%s", kMsgReadOnly);
    return 2;
  }
  // Validation does not write. A bad value returns 5 without a message here, whereas the real set
  // reports it and returns 2.
  if (validateOnly) {
    const ObjMgrStatus status = context->mapApiTable->ops.ValidateProperty(row->className, row->propertyName, value);
    if (status == OBJMGR_OK) return 0;
    if (status == OBJMGR_ACCESS_DENIED) {
      if (!fileInUse) KovadiPrintError("%s", kCfgMsgNoPrivilege);
      return 9;
    }
    if (status == OBJMGR_BAD_PARAMETER) return 5;
    QEL_TRACE_ERROR("ValidateProperty %s %s: %u\n", row->className, row->propertyName, unsigned(status));
    return 2;
  }
  const ObjMgrStatus status =
      context->mapApiTable->ops.SetProperty(context->session, path.c_str(), row->propertyName, value);
  return MapSetStatus(context, status, group, *row, index, fileMode);
}
