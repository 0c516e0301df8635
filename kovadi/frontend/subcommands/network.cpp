// Network subcommands: getniccfg and setniccfg on the controller's own
// interface, and ping, arp, netstat and ifconfig, which print the text a
// NIC method returns.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "access/identity.h"
#include "base/strutil.h"
#include "base/trace.h"
#include "frontend/argtable.h"
#include "frontend/output.h"
#include "frontend/subcommands.h"
#include "frontend/subcommands/config/config_common.h"
#include "frontend/subcommands/method_call.h"
#include "objmodel/map.h"

namespace {

constexpr char kNic[] = "OEM_VORN_NIC";
constexpr char kIpv6[] = "OEM_VORN_IPv6LanNetworking";
constexpr char kIpv6Group[] = "cfgIPv6LanNetworking";
constexpr char kMsgNoOptions[] = "Invalid syntax. The specified subcommand does not require any options.";
constexpr uint32_t kInstanceBuffer = 1024;
constexpr uint16_t kPropertyBuffer = 256;

// Prints the text and hands the code back, so a caller can report and leave in one return
// statement.
int Error(const char* text, int code) {
  KovadiPrintError("%s", text);
  return code;
}
int LocalConfig(int code) { return Error(kKovadiLocalConfigDisabledText, code); }

const MapApiTable& Api(KovadiContext* context) { return context->mapApiTable->ops; }

// IPv4 rows of getniccfg: label and property.
struct NicLine {
  const char* label;
  const char* property;
};
constexpr NicLine kIpv4Lines[] = {{"NIC Enabled", "Enabled"}, {"IPv4 Enabled", "IPv4Enabled"},
                                  {"DHCP Enabled", "DhcpEnabled"}, {"IP Address", "IpAddress"},
                                  {"Subnet Mask", "SubnetMask"}, {"Gateway", "Gateway"}};
// Requested and required by getniccfg on non-modular systems only. A name added here must also go
// into the long filter there, or its value may be missing and the whole command fails.
constexpr const char* kLomProperties[] = {"NicSelection", "ActiveLOM", "LOMLinkStatus", "LOMLinkSpeed", "LOMLinkMode"};
constexpr const char* kIpv6Tail[] = {"cfgIPv6Gateway",   "cfgIPv6LinkLocalAddress", "cfgIPv6Address2",
                                     "cfgIPv6Address3",  "cfgIPv6Address4",         "cfgIPv6Address5",
                                     "cfgIPv6Address6",  "cfgIPv6Address7",         "cfgIPv6Address8",
                                     "cfgIPv6Address9",  "cfgIPv6Address10",        "cfgIPv6Address11",
                                     "cfgIPv6Address12", "cfgIPv6Address13",        "cfgIPv6Address14",
                                     "cfgIPv6Address15"};
static_assert(std::size(kIpv6Tail) == 16);

// Reads the IPv6 group object by object. The two switches and each entry of kIpv6Tail must read
// with 0, otherwise the local-config text is printed and 1 returned. The results for address 1 and
// the prefix length are ignored, so a failure there does not stop the rest.
int PrintIpv6(KovadiContext* context) {
  const auto read = [&](const char* object) { return KovadiGetconfigObject(context, kIpv6Group, object, 0, 1); };
  for (const char* object : {"cfgIPv6Enable", "cfgIPv6AutoConfig"}) {
    if (read(object) != 0) {
      QEL_TRACE_ASSERT();
      return LocalConfig(1);
    }
  }
  read("cfgIPv6Address1");
  // The prefix length belongs to address 1, so it is read only when the check on that address
  // returns 0. Both calls use index 0 of the same group.
  if (KovadiGetconfigIsUnspecified(context, kIpv6Group, "cfgIPv6Address1", 0) == 0) read("cfgIPv6PrefixLength");
  for (const char* object : kIpv6Tail) {
    if (read(object) != 0) {
      QEL_TRACE_ASSERT();
      return LocalConfig(1);
    }
  }
  return 0;
}

// getQelType 1 is the modular kind.
bool Modular() { return getQelType() == 1; }

// Reads a boolean property; 0 with `value` set, else the object model's status.
uint32_t ReadFlag(KovadiContext* context, const char* className, const char* property, bool* value) {
  char buffer[kPropertyBuffer] = {};
  const uint32_t status = Api(context).GetProperty(context->session, className, property, sizeof buffer, buffer);
  // The caller's flag is written only on success, so after a failure it keeps the value it was
  // initialised with. Callers must look at the status before they trust the flag.
  if (status == 0) *value = StrToBoolean(buffer) != 0;
  return status;
}

// Common end of a failed property write: the class, property and status go to the trace, and the
// user sees only a general text. Status 2 becomes exit code 9, every other failure becomes 1.
int SetFailed(const char* className, const char* property, uint32_t status) {
  QEL_TRACE_ERROR("SetProperty FAILED - %s->%s, CIM_STATUS = %d\n", className, property, int(status));
  return status == 2 ? Error(kMsgPrivilege, 9) : LocalConfig(1);
}

// Reads the present state and writes the opposite, so the command takes no on or off argument. If
// the state can't be read nothing is written, because there would be no known value to invert.
int Toggle(KovadiContext* context) {
  bool enabled = false;
  uint32_t status = ReadFlag(context, kNic, "Enabled", &enabled);
  if (status == 2) return Error(kMsgPrivilege, 9);
  if (status != 0) {
    QEL_TRACE_ERROR("GetProperty FAILED - %s->%s, CIM_STATUS = %d\n", kNic, "Enabled", int(status));
    return Error("Unable to determine current NIC state.", 1);
  }
  status = Api(context).SetProperty(context->session, kNic, "Enabled", enabled ? "0" : "1");
  if (status != 0) return SetFailed(kNic, "Enabled", status);
  // The flag still holds the state from before the write, hence the inverted wording: true means
  // the NIC has just been switched off.
  KovadiPrint("%s", enabled ? "NIC is now DISABLED" : "NIC is now ENABLED");
  return 0;
}

// Serves both address families with the same steps; only class, property and texts differ. For
// IPv6 the automatic state is AutoConfig, for IPv4 it is DhcpEnabled. If it is already on, no
// write is made and the command succeeds.
int EnableDhcp(KovadiContext* context, bool v6) {
  const char* className = v6 ? kIpv6 : kNic;
  const char* property = v6 ? "AutoConfig" : "DhcpEnabled";
  bool on = false;
  uint32_t status = ReadFlag(context, className, property, &on);
  if (status == 2) return Error(kMsgPrivilege, 9);
  if (status != 0) {
    QEL_TRACE_ERROR("GetProperty FAILED - %s->%s, CIM_STATUS = %d\n", className, property, int(status));
    return LocalConfig(1);
  }
  if (on) {
    KovadiPrint("%s", v6 ? "DHCP6 is already ENABLED" : "DHCP is already ENABLED");
    return 0;
  }
  status = Api(context).SetProperty(context->session, className, property, "1");
  if (status != 0) return SetFailed(className, property, status);
  KovadiPrint("%s", v6 ? "DHCP6 is now ENABLED" : "DHCP is now ENABLED");
  return 0;
}

// Switches from automatic to static addressing. The argument `second` is the subnet mask for IPv4
// and the prefix length for IPv6. The order matters: check the values, remember the automatic
// state, switch it off, write the addresses, and on failure call restore.
int StaticAddress(KovadiContext* context, bool v6, const char* address, const char* second, const char* gateway) {
  if (!v6) {
    const struct {
      const char* property;
      const char* value;
      const char* message;
    } checks[] = {{"IpAddress", address, "Invalid IP address specified."},
                  {"SubnetMask", second, "Invalid subnet mask specified."},
                  {"Gateway", gateway, "Invalid gateway address specified."}};
    // Runs before the first write, so a rejected value leaves the configuration untouched. Only
    // status 4 counts as a bad value; any other status lets the loop go on. IPv6 values get no
    // such check here and are left to KovadiConfigSetObject.
    for (const auto& check : checks)
      if (Api(context).ValidateProperty(kNic, check.property, check.value) == 4) return Error(check.message, 2);
  }
  const char* className = v6 ? kIpv6 : kNic;
  const char* property = v6 ? "AutoConfig" : "DhcpEnabled";
  // The automatic state is put back when the static write fails, so the
  // controller stays reachable.
  bool wasOn = false;
  // A failed read is not fatal. It leaves `known` false, and restore then does nothing, since
  // switching the automatic state on without knowing that it was on before could change the setup.
  const bool known = ReadFlag(context, className, property, &wasOn) == 0;
  uint32_t status = Api(context).SetProperty(context->session, className, property, "0");
  if (status != 0) return SetFailed(className, property, status);
  const auto restore = [&] {
    // Nothing is written back if the automatic state was off already. A failure to write it back
    // is only traced, so the user sees the error of the address write that caused it.
    if (!known || !wasOn) return;
    const uint32_t back = Api(context).SetProperty(context->session, className, property, "1");
    if (back != 0) QEL_TRACE_ERROR("SetProperty FAILED - %s->%s, CIM_STATUS = %d\n", className, property, int(back));
  };
  int code = 0;
  if (!v6) {
    // The fixed text \"IpAddress=\", \",SubnetMask=\" and \",Gateway=\" takes 10 + 12 + 9 = 31
    // characters. With the end byte that leaves 768 - 32 = 736 characters for the three values;
    // snprintf cuts off anything beyond.
    char list[3 * kPropertyBuffer] = {};
    std::snprintf(list, sizeof list, "%s=%s,%s=%s,%s=%s", "IpAddress", address, "SubnetMask", second, "Gateway",
                  gateway);
    status = Api(context).ModifyInstance(context->session, kNic, list);
    if (status != 0) {
      restore();
      return KovadiPrintStatus(status);
    }
  } else {
    const struct {
      const char* object;
      const char* value;
    } sets[] = {{"cfgIPv6Address1", address}, {"cfgIPv6PrefixLength", second}, {"cfgIPv6Gateway", gateway}};
    // Unlike the IPv4 branch, which sends its three values in one call, this writes one object at
    // a time and stops at the first nonzero code. restore acts on the automatic switch alone, not
    // on objects already written.
    for (const auto& set : sets) {
      code = KovadiConfigSetObject(context, kIpv6Group, set.object, 0, set.value, false);
      if (code != 0) {
        restore();
        // Code 1 gets the local-config text here; other codes are passed on with no further text
        // from this function.
        return code == 1 ? LocalConfig(1) : code;
      }
    }
  }
  KovadiPrint("Static IP configuration enabled and modified successfully");
  return 0;
}

// One NIC method and the size of its text reply. RunMethod uses the size for the allocation, the
// length given to the method and the position of the end byte, so it must be at least 1.
struct NicMethodCall {
  const char* method;
  uint32_t size;
};

// Runs a method and prints its text. A failed dispatch prints the caller's `failure` text and
// returns 2, while a method that ran but reported an error gives the local-config text and 1. The
// separate codes tell the two cases apart.
int RunMethod(KovadiContext* context, const NicMethodCall& call, char* input, const char* failure) {
  // calloc memory has to go back through free, hence the custom deleter, which covers every early
  // return. The zero fill means a short or empty reply is already terminated.
  std::unique_ptr<char, decltype(&std::free)> output(static_cast<char*>(std::calloc(call.size, 1)), &std::free);
  if (!output) return Error(kMsgNoMemory, 7);
  uint32_t methodStatus = 0;
  const uint32_t status =
      Api(context).InvokeMethod(context->session, kNic, call.method, input, call.size, output.get(), &methodStatus);
  if (status == 2) return Error(kMsgPrivilege, 9);
  if (status != 0) {
    QEL_TRACE_ERROR("InvokeMethod failed, status = %d\n", int(status));
    return Error(failure, 2);
  }
  if (methodStatus != 0) return LocalConfig(1);
  // Covers a reply that fills the whole buffer: for a size of 8192 the byte at index 8191 becomes
  // the end of the text, at the cost of the last character.
  output.get()[call.size - 1] = '\0';
  KovadiPrint("%s", output.get());
  return 0;
}

// Shared by the commands without arguments. The subcommand's own name counts in argc, so 1 means
// that nothing was added. The method gets a null input.
int NoOptionMethod(KovadiContext* context, int argc, const NicMethodCall& call, const char* failure) {
  if (context == nullptr) {
    QEL_TRACE_ASSERT();
    return 2;
  }
  if (argc != 1) return Error(kMsgNoOptions, 2);
  return RunMethod(context, call, nullptr, failure);
}

}  // namespace

// Fetches the NIC properties in one GetInstance call, checks that they are all there, then prints
// IPv4, IPv6 and, on non-modular systems, the LOM part.
int KovadiGetniccfg(KovadiContext* context, int argc, char**) {
  if (context == nullptr) {
    QEL_TRACE_ASSERT();
    return 2;
  }
  if (argc != 1) return Error(kMsgNoOptions, 2);
  const bool modular = Modular();
  // The filter has to name each property looked up below. The long form of 11 names takes 112
  // characters plus 10 commas, 122 in all, so it fits in 256 with its end byte; check this sum
  // when adding names.
  char filter[256] = {};
  if (modular)
    std::snprintf(filter, sizeof filter, "%s,%s,%s,%s,%s,%s", "Enabled", "IPv4Enabled", "DhcpEnabled", "IpAddress",
                  "SubnetMask", "Gateway");
  else
    std::snprintf(filter, sizeof filter, "%s,%s,%s,%s,%s,%s,%s,%s,%s,%s,%s", "Enabled", "IPv4Enabled", "DhcpEnabled",
                  "IpAddress", "SubnetMask", "Gateway", "NicSelection", "ActiveLOM", "LOMLinkStatus", "LOMLinkSpeed",
                  "LOMLinkMode");
  // `storage` must live until the last lookup, because the instance is set up on its bytes and the
  // values are printed from the instance.
  std::unique_ptr<char[]> storage(new char[kInstanceBuffer]());
  InstanceBuffer* instance = Api(context).InstanceInit(storage.get(), kInstanceBuffer);
  if (instance == nullptr) {
    QEL_TRACE_ASSERT();
    return 1;
  }
  const uint32_t status = Api(context).GetInstance(context->session, kNic, filter, instance);
  if (status == 2) return Error(kMsgPrivilege, 9);
  if (status != 0) {
    QEL_TRACE_ERROR("GetProperty FAILED - %s->%s, CIM_STATUS = %d\n", kNic, filter, int(status));
    return 1;
  }
  const auto value = [&](const char* name) { return Api(context).InstanceGetPropertyValue(instance, name); };
  bool complete = true;
  // Presence is checked for all values before the first line is printed, so a missing property
  // gives an error instead of half a listing, and the print calls below never get a null string
  // for these names.
  for (const NicLine& line : kIpv4Lines) complete = complete && value(line.property) != nullptr;
  if (!modular)
    for (const char* name : kLomProperties) complete = complete && value(name) != nullptr;
  if (!complete) {
    QEL_TRACE_ASSERT();
    return LocalConfig(1);
  }
  KovadiPrint("%s", "");
  KovadiPrint("IPv4 settings:");
  for (const NicLine& line : kIpv4Lines) KovadiPrint("%-15s = %s", line.label, value(line.property));
  // By now the IPv4 block is already printed, so an IPv6 failure ends the command with that block
  // on screen and without the LOM part.
  if (const int code = PrintIpv6(context); code != 0) return code;
  if (modular) return 0;
  const char* selection = value("NicSelection");
  KovadiPrint("%s", "");
  KovadiPrint("LOM Status:");
  KovadiPrint("%-15s = %s", "NIC Selection", selection);
  KovadiPrint("%-15s = %s", "Link Detected", value("LOMLinkStatus"));
  KovadiPrint("%-15s = %s", "Speed", value("LOMLinkSpeed"));
  KovadiPrint("%-15s = %s", "Duplex Mode", value("LOMLinkMode"));
  // Left out when the selection is \"Dedicated\" in any letter case. The label has 25 characters,
  // more than the 15 of the column, so its equals sign stands further right than in the lines
  // above.
  if (!StrEqualNoCase(selection, "Dedicated")) KovadiPrint("%-15s = %s", "Active LOM in Shared Mode", value("ActiveLOM"));
  return 0;
}

// Parses the options, folds them into a bit set, rejects bad combinations and then runs one of
// three actions. All combination checks come before the first action, so a refused command line
// changes nothing.
int KovadiSetniccfg(KovadiContext* context, int argc, char** argv) {
  if (context == nullptr || argv == nullptr) {
    QEL_TRACE_ASSERT();
    return 2;
  }
  if (argc == 1) return Error(kMsgSyntax, 2);
  auto* setniccfg_d = arg_lit0("d", nullptr, "enable DHCP");
  auto* setniccfg_6 = arg_lit0("6", nullptr, "Configure IPv6 parameters");
  auto* setniccfg_o = arg_lit0("o", nullptr, "enable or disable NIC");
  auto* setniccfg_s = arg_lit0("s", "static address", "set static IP address");
  // Takes the values after -s. Zero is allowed so that the other options parse without them, and
  // the exact count of three is checked later with its own message.
  auto* setniccfg_p = arg_strn(nullptr, nullptr, nullptr, 0, 3, "test");
  ArgTable table({setniccfg_d, setniccfg_6, setniccfg_o, setniccfg_s, setniccfg_p, arg_end(kArgEndErrors)});
  if (table.NullCheck() != 0) return 2;
  if (table.Parse(argc, argv) != 0) return Error(kMsgSyntax, 2);
  const bool modular = Modular();
  // Modular systems refuse -6 in any combination, in line with the modular help text, which lists
  // neither -d6 nor -s6.
  if (modular && setniccfg_6->count > 0) return Error(kMsgSyntax, 2);
  // The bits are -d 0x01, -o 0x02, -s 0x04, plain values 0x08 and -6 0x10. For example, -s6 with
  // three values gives 0x04 + 0x08 + 0x10 = 0x1C, and -d6 gives 0x11.
  uint32_t bits = 0;
  if (setniccfg_d->count) bits |= 0x01;
  if (setniccfg_o->count) bits |= 0x02;
  if (setniccfg_s->count) bits |= 0x04;
  if (setniccfg_p->count) bits |= 0x08;
  if (setniccfg_6->count) bits |= 0x10;
  // The mask 0x15 keeps -d, -s and -6. A result of 0x10 means -6 came without either of the
  // others, while -d6 leaves 0x11 and passes.
  if ((bits & 0x15) == 0x10) return Error("The -6 option can only be used in combination with the -d or -s option.", 2);
  // -o must stand alone, plain values included: -o with -d gives 0x03 and -o with a value gives
  // 0x0A, and both are refused.
  if ((bits & 0x02) && bits != 0x02) return Error("The -o option cannot be used with any other options.", 2);
  if (bits & 0x04) {
    if (bits & 0x01) return Error("The -s option cannot be used with any other options.", 2);
    if (setniccfg_p->count != 3) return Error("The -s option requires IP address, subnet mask, and gateway.", 2);
  } else if (bits & 0x08) {
    return Error(kMsgSyntax, 2);
  }
  const bool v6 = (bits & 0x10) != 0;
  if (bits & 0x02) return Toggle(context);
  if (bits & 0x01) return EnableDhcp(context, v6);
  return StaticAddress(context, v6, setniccfg_p->sval[0], setniccfg_p->sval[1], setniccfg_p->sval[2]);
}

// The address is checked here because argv[1] itself becomes the method's input. argc of 2 means
// the subcommand name and exactly one address.
int KovadiPing(KovadiContext* context, int argc, char** argv) {
  if (context == nullptr) {
    QEL_TRACE_ASSERT();
    return 2;
  }
  if (argc != 2 || argv == nullptr) return Error(kMsgSyntax, 2);
  if (!StrIsIPv4(argv[1])) return Error("Invalid IP address specified.", 2);
  return RunMethod(context, {"SendPing", 8192}, argv[1], kKovadiLocalConfigDisabledText);
}
int KovadiArp(KovadiContext* context, int argc, char**) {
  return NoOptionMethod(context, argc, {"GetArpInfo", 8192}, kKovadiLocalConfigDisabledText);
}
int KovadiNetstat(KovadiContext* context, int argc, char**) {
  return NoOptionMethod(context, argc, {"GetNetworkInfo", 16384}, kKovadiLocalConfigDisabledText);
}
// Differs from its siblings in the text for a failed dispatch; a nonzero method status still
// prints the local-config text.
int KovadiIfconfig(KovadiContext* context, int argc, char**) {
  return NoOptionMethod(context, argc, {"GetInterfaceInfo", 8192}, "Unable to get NIC interface information");
}

int KovadiGetniccfgHelp(KovadiContext*) {
  return KovadiPrintHelpText("getniccfg", "display current network settings", {"kovadi getniccfg\n"});
}
int KovadiPingHelp(KovadiContext*) {
  return KovadiPrintHelpText("ping", "send ICMP echo packets on the network",
                             {"kovadi ping <ipaddress>\n", "ipaddress : the IP address of the remote endpoint to ping\n"});
}
int KovadiArpHelp(KovadiContext*) {
  return KovadiPrintHelpText("arp", "display the networking ARP table", {"kovadi arp\n"});
}
int KovadiNetstatHelp(KovadiContext*) {
  return KovadiPrintHelpText("netstat", "display routing table and network statistics", {"kovadi netstat\n"});
}
int KovadiIfconfigHelp(KovadiContext*) {
  return KovadiPrintHelpText("ifconfig", "display network interface information", {"kovadi ifconfig\n"});
}
int KovadiSetniccfgHelp(KovadiContext*) {
  constexpr char kName[] = "setniccfg";
  constexpr char kText[] = "modify network configuration properties";
  // Keep both variants in step with the checks in KovadiSetniccfg: the -6 forms are shown only
  // where the parser lets them through.
  if (Modular())
    return KovadiPrintHelpText(kName, kText,
                               {"kovadi setniccfg -d", "kovadi setniccfg -o",
                                "kovadi setniccfg -s <ipv4_address> <subnetmask> <ipv4_gateway>\n",
                                "-d  : enable DHCP", "-o  : enable/disable NIC",
                                "-s  : enable static IPv4 address and set parameters\n"});
  return KovadiPrintHelpText(kName, kText,
                             {"kovadi setniccfg -d", "kovadi setniccfg -d6", "kovadi setniccfg -o",
                              "kovadi setniccfg -s <ipv4_address> <subnetmask> <ipv4_gateway>",
                              "kovadi setniccfg -s6 <ipv6_address> <prefix_length> <ipv6_gateway>\n",
                              "-d  : enable DHCP", "-d6 : enable DHCP6", "-o  : enable/disable NIC",
                              "-s  : enable static IPv4 address and set parameters",
                              "-s6 : enable static IPv6 address and set parameters\n"});
}
