// System information subcommands: getsysinfo (a table-driven report of up
// to seven sections), getsvctag, getqeltime and qeldump.
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>

#include "access/identity.h"
#include "base/trace.h"
#include "frontend/argtable.h"
#include "frontend/output.h"
#include "frontend/subcommands.h"

namespace {

constexpr const char* kPrivilegeText = "Insufficient user privileges to perform operation.";
constexpr const char* kNoOptionsText = "Invalid syntax. The specified subcommand does not require any options.";
constexpr const char* kSyntaxText = "The syntax of the command specified is not correct.";
constexpr const char* kMemoryText = "Unable to allocate memory needed to perform operation.";
// Stands in for a property that could not be read, so its row stays in the report.
constexpr const char* kUnknown = "<UNKNOWN>";
// Upper limit for the text of the whole report. KovadiSysinfoReport tests it before it adds a
// title or an item and leaves out what would not fit.
constexpr size_t kReportSize = 4096;
// Size of one property value. Read takes an array of exactly this size by reference, so its sizeof
// gives the full buffer length and not that of a pointer.
constexpr uint16_t kValueSize = 1024;
// Size of the buffer that qeldump allocates once and reuses for its diagnostic methods.
constexpr uint32_t kDumpSize = 32768;

// One row of a section: the label to show and the class and property to read. A row with a null
// label ends its list, so the loops need no count.
struct SysinfoItem {
  const char* label;
  const char* className;
  const char* property;
};

// Expands to one braced row with the class filled in, for use inside an array of SysinfoItem.
#define IPV6(label, property) {label, "OEM_VORN_IPv6LanNetworking", property}
// Yields two rows, address first and prefix length second; the report relies on this order to join
// them. IPV6_EXT(3) gives "Current IP Address 3" with ExtendedAddress3, then "Prefix Length IP 3"
// with ExtAddr3PrefixLength.
#define IPV6_EXT(n) IPV6("Current IP Address " #n, "ExtendedAddress" #n), IPV6("Prefix Length IP " #n, "ExtAddr" #n "PrefixLength")

// The rows are printed in this order. In the -A output they carry no label, so a reader of that
// form depends on the position and moving a row changes its meaning.
constexpr SysinfoItem kQelItems[] = {
    {"QEL Date/Time", "OEM_VORN_QEL", "QelTime"},
    {"Firmware Version", "OEM_VORN_QEL", "FirmwareVersion"},
    {"Firmware Build", "OEM_VORN_QEL", "BuildVersion"},
    {"Last Firmware Update", "OEM_VORN_QEL", "FirmwareUpdated"},
    {"Hardware Version", "OEM_VORN_QEL", "HardwareVersion"},
    {"MAC Address", "OEM_VORN_NIC", "MacAddress"},
    {nullptr, nullptr, nullptr},
};
constexpr SysinfoItem kCommonItems[] = {
    {"Register DNS QEL Name", "OEM_VORN_DNS", "Enabled"},
    {"DNS QEL Name", "OEM_VORN_DNS", "QelName"},
    {"Current DNS Domain", "OEM_VORN_DNS", "DomainName"},
    {"Domain Name from DHCP", "OEM_VORN_DNS", "DomainNameDhcp"},
    {nullptr, nullptr, nullptr},
};
// Mixes two classes on purpose of display: DhcpEnabled appears twice, once for the address from
// the NIC class and once for the name servers from the DNS class.
constexpr SysinfoItem kIpv4Items[] = {
    {"Enabled", "OEM_VORN_NIC", "IPv4Enabled"},
    {"Current IP Address", "OEM_VORN_NIC", "IpAddress"},
    {"Current IP Gateway", "OEM_VORN_NIC", "Gateway"},
    {"Current IP Netmask", "OEM_VORN_NIC", "SubnetMask"},
    {"DHCP Enabled", "OEM_VORN_NIC", "DhcpEnabled"},
    {"Current DNS Server 1", "OEM_VORN_DNS", "Server1"},
    {"Current DNS Server 2", "OEM_VORN_DNS", "Server2"},
    {"DNS Servers from DHCP", "OEM_VORN_DNS", "DhcpEnabled"},
    {nullptr, nullptr, nullptr},
};
// Row order matters beyond display. The rows after Gateway, LinkLocalAddress and the extended
// addresses must hold the matching prefix length, since the report consumes them together.
constexpr SysinfoItem kIpv6Items[] = {
    IPV6("Enabled", "Enabled"),
    IPV6("Current IP Address 1", "Address"),
    IPV6("Current IP Gateway", "Gateway"),
    IPV6("Prefix Length", "PrefixLen"),
    IPV6("Autoconfig", "AutoConfig"),
    IPV6("Link Local IP Address", "LinkLocalAddress"),
    IPV6("Link Location Prefix Length", "LinkLocalPrefixLength"),
    IPV6_EXT(2), IPV6_EXT(3), IPV6_EXT(4), IPV6_EXT(5), IPV6_EXT(6), IPV6_EXT(7), IPV6_EXT(8),
    IPV6_EXT(9), IPV6_EXT(10), IPV6_EXT(11), IPV6_EXT(12), IPV6_EXT(13), IPV6_EXT(14), IPV6_EXT(15),
    IPV6("DNS Servers from DHCPv6", "AutoDns"),
    IPV6("Current DNS Server 1", "DnsServer1"),
    IPV6("Current DNS Server 2", "DnsServer2"),
    {nullptr, nullptr, nullptr},
};
// Seven single rows, 14 macro pairs for the numbers 2 to 15, three DNS rows and the end row: 7 +
// 28 + 3 + 1 = 39. It catches a forgotten or doubled pair at compile time.
static_assert(std::size(kIpv6Items) == 7 + 28 + 3 + 1);
// The label "BMC Firmware Version" is also compared in KovadiSysinfoReport to hide that row on
// some controllers, so the two texts must stay the same.
constexpr SysinfoItem kSystemItems[] = {
    {"System Model", "OEM_VORN_System", "Description"},
    {"System Revision", "OEM_VORN_System", "SystemRevision"},
    {"System BIOS Version", "OEM_VORN_System", "BiosVersion"},
    {"BMC Firmware Version", "OEM_VORN_BMC", "FirmwareVersion"},
    {"Service Tag", "OEM_VORN_System", "ServiceTag"},
    {"Express Svc Code", "OEM_VORN_System", "ExpressSvcCode"},
    {"Host Name", "OEM_VORN_System", "HostName"},
    {"OS Name", "OEM_VORN_System", "OSName"},
    {"Power Status", "OEM_VORN_System", "PowerStatus"},
    {nullptr, nullptr, nullptr},
};
// The two countdown properties are matched by name in the report, which adds the unit to their
// values.
constexpr SysinfoItem kWatchdogItems[] = {
    {"Recovery Action", "OEM_VORN_Watchdog", "RecoveryAction"},
    {"Present countdown value", "OEM_VORN_Watchdog", "PresentCountdown"},
    {"Initial countdown value", "OEM_VORN_Watchdog", "InitialCountdown"},
    {nullptr, nullptr, nullptr},
};
constexpr SysinfoItem kNicItems[] = {
    {"NIC1 Ethernet", "OEM_VORN_System", "Eth1Mac"}, {"        iSCSI", "OEM_VORN_System", "iSCSI1"},
    {"NIC2 Ethernet", "OEM_VORN_System", "Eth2Mac"}, {"        iSCSI", "OEM_VORN_System", "iSCSI2"},
    {"NIC3 Ethernet", "OEM_VORN_System", "Eth3Mac"}, {"        iSCSI", "OEM_VORN_System", "iSCSI3"},
    {"NIC4 Ethernet", "OEM_VORN_System", "Eth4Mac"}, {"        iSCSI", "OEM_VORN_System", "iSCSI4"},
    {nullptr, nullptr, nullptr},
};

// Ties a title to its list of rows and to the bit that selects it. A null title ends the table.
struct SysinfoSection {
  const char* title;
  const SysinfoItem* items;
  uint32_t mask;  // section bit in the low byte; all controller kinds above
};
// Sets bits 16 to 27, well clear of the section bits in the low byte.
constexpr uint32_t kAllKinds = 0x0fffu << 16;
// The order here is the order of the report, independent of the bit values: common settings use
// bit 0x20 but come second.
constexpr SysinfoSection sysinfoTable[] = {
    {"QEL Information", kQelItems, kAllKinds | 0x01},
    {"Common settings", kCommonItems, kAllKinds | 0x20},
    {"IPv4 settings", kIpv4Items, kAllKinds | 0x08},
    {"IPv6 settings", kIpv6Items, kAllKinds | 0x10},
    {"System Information", kSystemItems, kAllKinds | 0x02},
    {"Watchdog Information", kWatchdogItems, kAllKinds | 0x04},
    {"Embedded NIC MAC Addresses", kNicItems, kAllKinds | 0x40},
    {nullptr, nullptr, 0},
};

// Tells whether the row after this one holds the prefix length of this address. Gateway also needs
// the class check, because the IPv4 list has a Gateway property with no prefix row behind it.
bool Paired(const SysinfoItem& item) {
  const std::string_view property = item.property;
  if (std::strcmp(item.className, "OEM_VORN_IPv6LanNetworking") == 0 && property == "Gateway") return true;
  if (property == "LinkLocalAddress") return true;
  // Covers the addresses made by IPV6_EXT(2) to IPV6_EXT(15). Extending that range in the table
  // needs the same change here, or the new prefix lengths would appear as rows of their own.
  for (int n = 2; n <= 15; ++n)
    if (property == "ExtendedAddress" + std::to_string(n)) return true;
  return false;
}

// 0 with the value, 2 access denied, 1 another failure ("<UNKNOWN>").
int Read(KovadiContext* context, const SysinfoItem& item, char (&value)[kValueSize]) {
  // Clears the value of the previous row, so a getter that succeeds without writing anything
  // yields empty text.
  std::memset(value, 0, sizeof value);
  const uint32_t status =
      context->mapApiTable->ops.GetProperty(context->session, item.className, item.property, sizeof value, value);
  if (status == 0) {
    value[sizeof value - 1] = '\0';
    return 0;
  }
  // Leaves before the placeholder is written, since the caller abandons the section on denied
  // access and does not use the value.
  if (status == 2) return 2;
  QEL_TRACE_DEBUG("GetProperty FAILED - %s->%s, CIM_STATUS = %d\n", item.className, item.property, int(status));
  // Replaces the value so the caller can print the row as usual; the code 1 still tells it that
  // the read failed.
  std::strcpy(value, kUnknown);
  return 1;
}

}  // namespace

// Collects the selected sections in one string and prints it at the end; error messages for denied
// access come out earlier, while it is still collecting. The low byte of sections is matched with
// the table masks, and machine selects quoted values without labels.
int KovadiSysinfoReport(KovadiContext* context, uint32_t sections, bool machine) {
  std::string report;
  report.reserve(kReportSize);
  const unsigned kind = getSpecificQelType();
  // For these kinds the BMC firmware row is left out further down.
  const bool hideBmc = kind == 1 || kind == 2 || kind == 4;
  int result = 0;
  char value[kValueSize], prefix[kValueSize];
  for (const SysinfoSection* row = sysinfoTable; row->title; ++row) {
    // Only the low byte selects sections; a row whose bit was not asked for is passed over without
    // reading its properties.
    if ((row->mask & sections & 0xFF) == 0) continue;
    // The 6 covers the characters put round the title, which are four in the quoted form and three
    // in the plain one.
    if (report.size() + std::strlen(row->title) + 6 > kReportSize) break;
    report += machine ? std::string("\"") + row->title + ":\" " : std::string("\n") + row->title + ":\n";
    for (const SysinfoItem* item = row->items; item->label; ++item) {
      int status = Read(context, *item, value);
      if (status == 2) {
        KovadiPrintError("%s", kPrivilegeText);
        result = 9;
        // Leaves the loop over this section's rows only; the remaining selected sections are still
        // attempted.
        break;
      }
      if (status == 1) result = 1;
      // The second condition keeps the end row of a list from being taken for a prefix length.
      const bool paired = Paired(*item) && item[1].label != nullptr;
      if (paired) {
        // Moves on to the prefix row, so the loop's own increment then skips it and it does not
        // show up as a separate line.
        ++item;
        status = Read(context, *item, prefix);
        if (status == 2) {
          KovadiPrintError("%s", kPrivilegeText);
          result = 9;
          break;
        }
        if (status == 1) result = 1;
        // No address (none at all, or the unspecified one): no prefix length.
        if (value[0] != '\0' && std::strcmp(value, "::") != 0) {
          // Joins in a separate string first, because printing value into itself with snprintf
          // would be undefined. With "64" as prefix the result is the address followed by "/64";
          // the value "::" is left alone.
          std::string joined = std::string(value) + "/" + prefix;
          std::snprintf(value, sizeof value, "%s", joined.c_str());
        }
      }
      std::string text = value;
      // The 30 is an allowance for the label and the separators. A value that would pass the limit
      // ends its section, and the next title is then tested on its own.
      if (report.size() + text.size() + 30 > kReportSize) break;
      if (std::strcmp(item->property, "InitialCountdown") == 0 || std::strcmp(item->property, "PresentCountdown") == 0)
        text += " seconds";
      // After a pair, item points at the prefix row, so the label has to be taken from the address
      // row before it.
      const SysinfoItem& shown = paired ? item[-1] : *item;
      if (hideBmc && std::strcmp(shown.label, "BMC Firmware Version") == 0) continue;
      if (machine) {
        report += "\"" + text + "\" ";
      } else {
        // Leaves 64 bytes beyond the largest value for the label, the separator, the unit, the
        // newline and the terminator.
        char line[kValueSize + 64];
        // Pads the label to 23 characters, so the equals signs line up; a longer label shifts its
        // own line.
        std::snprintf(line, sizeof line, "%-23s = %s\n", shown.label, text.c_str());
        report += line;
      }
    }
  }
  if (!report.empty()) KovadiPrint("%s", report.c_str());
  return result;
}

// Maps the options to section bits in two steps: first one or more bits for each option, then the
// mask that KovadiSysinfoReport expects. This leaves one place where the default can be filled in.
int KovadiGetsysinfo(KovadiContext* context, int argc, char** argv) {
  if (context == nullptr || argv == nullptr) {
    QEL_TRACE_ASSERT();
    return 2;
  }
  auto* d = arg_lit0("d", nullptr, "");
  auto* c = arg_lit0("c", nullptr, "");
  auto* v4 = arg_lit0("4", nullptr, "");
  auto* v6 = arg_lit0("6", nullptr, "");
  auto* r = arg_lit0("r", nullptr, "");
  auto* w = arg_lit0("w", nullptr, "");
  auto* s = arg_lit0("s", nullptr, "");
  auto* a = arg_lit0("A", nullptr, "");
  ArgTable table({d, c, v4, v6, r, w, s, a, arg_end(kArgEndErrors)});
  if (table.NullCheck() != 0) return 2;
  if (table.Parse(argc, argv) != 0) {
    KovadiPrintError("%s", kSyntaxText);
    return 2;
  }
  // The option bits are numbered differently from the section bits. -s sets two of them, 0x108,
  // because it covers both the system section and the NIC addresses; -A sets 0x010, which selects
  // no section.
  uint32_t bits = (d->count ? 0x001 : 0) | (r->count ? 0x002 : 0) | (w->count ? 0x004 : 0) |
                  (s->count ? 0x108 : 0) | (a->count ? 0x010 : 0) | (c->count ? 0x020 : 0) |
                  (v4->count ? 0x040 : 0) | (v6->count ? 0x080 : 0);
  // Without an option, or with -A alone, the full report is wanted. 0x1ed sets the bits of all
  // seven sections: -A alone becomes 0x1fd and then the mask 0x7f, still with the -A bit set.
  if (bits == 0 || bits == 0x010) bits |= 0x1ed;
  uint32_t sections = 0;
  // -d and -r lead to the same section, so either bit is enough.
  if (bits & 0x003) sections |= 0x01;
  if (bits & 0x008) sections |= 0x02;
  if (bits & 0x004) sections |= 0x04;
  if (bits & 0x040) sections |= 0x08;
  if (bits & 0x080) sections |= 0x10;
  if (bits & 0x020) sections |= 0x20;
  if (bits & 0x100) sections |= 0x40;
  // "-s -A" arrives here as 0x118, which gives the sections 0x42 and the quoted form.
  return KovadiSysinfoReport(context, sections, (bits & 0x010) != 0);
}

// Reads a single property and prints it bare. Extra arguments are refused before anything is read.
int KovadiGetsvctag(KovadiContext* context, int argc, char**) {
  if (argc > 1) {
    KovadiPrintError("%s", kNoOptionsText);
    return 2;
  }
  char tag[64] = {};
  const uint32_t status = context->mapApiTable->ops.GetProperty(context->session, "OEM_VORN_System", "ServiceTag",
                                                                sizeof tag, tag);
  if (status != 0) {
    QEL_TRACE_DEBUG("GetProperty FAILED - %s->%s, CIM_STATUS = %d\n", "OEM_VORN_System", "ServiceTag", int(status));
    return 1;
  }
  tag[sizeof tag - 1] = '\0';
  // An empty tag is a valid answer and not an error: the user gets a sentence instead of a blank
  // line, and the command returns 0.
  if (tag[0] == '\0')
    KovadiPrint("The service tag is not currently populated.");
  else
    KovadiPrint("%s", tag);
  return 0;
}

int KovadiGetqeltime(KovadiContext* context, int argc, char** argv) {
  if (context == nullptr || argv == nullptr) {
    QEL_TRACE_ASSERT();
    return 2;
  }
  auto* u = arg_lit0("u", nullptr, "");
  auto* d = arg_lit0("d", nullptr, "");
  ArgTable table({u, d, arg_end(kArgEndErrors)});
  if (table.NullCheck() != 0) return 2;
  if (table.Parse(argc, argv) != 0) {
    KovadiPrintError("%s", kSyntaxText);
    return 2;
  }
  // -u stays in the argument table so that it gets this specific message and not the general
  // syntax error.
  if (u->count) {
    KovadiPrintError("The -u option is not supported on the current QEL configuration.");
    return 2;
  }
  // Sent only with -d. Without it the method receives a null input and answers in its default
  // format.
  char input[] = "Format=YYYYMMDDHHMMSS";
  char output[255] = {};
  uint32_t methodStatus = 0;
  const uint32_t status = context->mapApiTable->ops.InvokeMethod(
      context->session, "OEM_VORN_QEL", "GetQelTime", d->count ? input : nullptr, sizeof output, output, &methodStatus);
  // Denied access has its own exit code 9, so it is singled out before the general check on the
  // two status values.
  if (status == 2) {
    KovadiPrintError("%s", kPrivilegeText);
    return 9;
  }
  if (status != 0 || methodStatus != 0) {
    QEL_TRACE_DEBUG("InvokeMethod GetQelTime failed, status = %u, method status = %u\n", status, methodStatus);
    KovadiPrintError("%s", kKovadiLocalConfigDisabledText);
    return 2;
  }
  // Terminates the text even if the reply filled the buffer, since it is printed as a string.
  output[sizeof output - 1] = '\0';
  KovadiPrint("%s", output);
  return 0;
}

namespace {
// One diagnostic method of the dump; 9 on access denied.
int DumpMethod(KovadiContext* context, char* buffer, const char* method, const char* emptyText) {
  // The buffer is shared between calls; clearing it keeps text from the previous method out of
  // this one and makes an unwritten reply count as empty.
  std::memset(buffer, 0, kDumpSize);
  uint32_t methodStatus = 0;
  const uint32_t status = context->mapApiTable->ops.InvokeMethod(context->session, "OEM_VORN_QEL", method, nullptr,
                                                                 kDumpSize, buffer, &methodStatus);
  if (status == 2) {
    KovadiPrintError("%s", kPrivilegeText);
    return 9;
  }
  if (status != 0) {
    // Skips the leading "Get" for the trace, so GetBuildLog is logged as BuildLog. Method names
    // passed in must start with those three letters for this to read well.
    QEL_TRACE_ERROR("InvokeMethod failed for %s operation, status = %d\n", method + 3, int(status));
    // Does not return: a failure other than denied access is reported and the dump goes on, with 0
    // as the result of this step.
    KovadiPrintError("%s", kKovadiLocalConfigDisabledText);
  }
  buffer[kDumpSize - 1] = '\0';
  if (methodStatus != 0)
    KovadiPrintError("%s", kKovadiLocalConfigDisabledText);
  else if (status == 0)
    KovadiPrint("%s", buffer[0] ? buffer : emptyText);
  KovadiPrint("%s", "");
  return 0;
}
}  // namespace

// Runs other subcommands and two diagnostic methods one after another under section titles. A
// failing section does not stop the ones after it, except that denied access to the process list
// also skips the build log.
int KovadiQeldump(KovadiContext* context, int argc, char** argv) {
  if (context == nullptr || argv == nullptr) {
    QEL_TRACE_ASSERT();
    return 2;
  }
  if (argc > 1) {
    KovadiPrintError("%s", kNoOptionsText);
    return 2;
  }
  // Allocated once, before the first title is printed, so a shortage of memory leaves no
  // half-finished dump behind. There is no return between here and the free below.
  char* buffer = static_cast<char*>(std::malloc(kDumpSize));
  if (buffer == nullptr) {
    KovadiPrintError("%s", kMemoryText);
    return 7;
  }
  KovadiPrintSectionTitle("General System/QEL Information");
  // An argument count of 1 makes the subcommand see only its own name, which selects the full
  // report.
  KovadiGetsysinfo(context, 1, argv);
  KovadiPrint("%s", "");
  KovadiPrintSectionTitle("Coredump Information");
  KovadiCoredump(context, 1, argv);
  KovadiPrint("%s", "");
  KovadiPrintSectionTitle("Network Interface Statistics");
  // The one embedded subcommand whose result is kept; it becomes the exit code unless one of the
  // methods below is denied.
  const int result = KovadiNetstat(context, 1, argv);
  KovadiPrint("%s", "");
  KovadiPrintSectionTitle("Process Information");
  int denied = DumpMethod(context, buffer, "GetProcessInfo", "No process information is currently available.");
  // Both methods belong to the same class, so after a denial the second is not tried and the
  // message is not repeated.
  if (denied == 0) {
    KovadiPrintSectionTitle("QEL Firmware Build Log");
    denied = DumpMethod(context, buffer, "GetBuildLog", "No build information is currently available.");
  }
  std::free(buffer);
  // A denial by the diagnostic methods, which is 9, takes precedence over the network statistics
  // result.
  return denied != 0 ? denied : result;
}

int KovadiGetsysinfoHelp(KovadiContext*) {
  KovadiPrint("getsysinfo -- %s", "display general QEL and system information");
  // The braces form a list of string literals that the loop prints one by one; a new option needs
  // just one more entry.
  for (const char* line : {"\nUsage:\n", "kovadi getsysinfo [-d] [-c] [-4] [-6] [-s] [-w] [-A]\n",
                           "-d : show QEL information", "-c : show Common settings", "-4 : show IPv4 settings",
                           "-6 : show IPv6 settings", "-s : show system information", "-w : show watchdog information",
                           "-A : do not show headers or labels\n"})
    KovadiPrint("%s", line);
  return 0;
}

int KovadiGetsvctagHelp(KovadiContext*) {
  KovadiPrint("getsvctag -- %s", "display service tag information");
  KovadiPrint("%s", "\nUsage:\n");
  KovadiPrint("%s", "kovadi getsvctag\n");
  return 0;
}

int KovadiQeldumpHelp(KovadiContext*) {
  KovadiPrint("qeldump -- %s", "display QEL diagnostic information");
  KovadiPrint("%s", "\nUsage:\n");
  KovadiPrint("%s", "kovadi qeldump\n");
  return 0;
}

int KovadiGetqeltimeHelp(KovadiContext*) {
  // Kept in a named string because it is printed three times; its c_str() stays valid for the
  // whole function.
  const std::string rule(79, '-');
  KovadiPrint("%s", "");
  KovadiPrint("getqeltime -- %s", "display the current QEL time");
  // The empty last entry sets a blank text before the first rule; the option list below ends in
  // the same way.
  for (const char* line : {"\nUsage:\n", " kovadi getqeltime", " kovadi getqeltime -d", ""}) KovadiPrint("%s", line);
  KovadiPrint("%s", rule.c_str());
  for (const char* line : {"", "Valid Options:", "", " -d : display time in YYYYMMDDHHMMSS format", ""})
    KovadiPrint("%s", line);
  KovadiPrint("%s", rule.c_str());
  for (const char* line : {"", "Usage Examples:", "", "- Display QEL time in default format:\n", "  kovadi getqeltime\n",
                           "- Display QEL time in YYYYMMDDHHMMSS format:\n", "  kovadi getqeltime -d\n"})
    KovadiPrint("%s", line);
  KovadiPrint("%s", rule.c_str());
  KovadiPrint("%s", "");
  return 0;
}
