// Class files of the network classes: OEM_VORN_NIC, OEM_VORN_IPv6LanNetworking,
// OEM_VORN_IPv6URL, OEM_VORN_DNS, OEM_VORN_IPMILan and OEM_VORN_Security.
#include "objmodel/classes/network_classes.h"

#include "access/identity.h"
#include "objmodel/class_pattern.h"
#include "objmodel/classes/qualifiers.h"

namespace {

// Network settings are declared as constant property tables whose rows point to small qualifier
// lists, many of them built by the range and choice macros below. The NIC class has two property
// tables made from one shared block of rows, and a function picks one by controller kind at
// registration. The other classes have one table each. Size checks guard the tables built by
// macros, where a lost row would be hard to spot. Tables declared in network_classes.h stand
// outside the unnamed namespace so that other sources can link to them.
#define QEL_RANGE(name, lo, hi) \
  constexpr QualifierEntry name[] = {QEL_Q("Min", kTypeUint32, lo), QEL_Q("Max", kTypeUint32, hi), QEL_QUALIFIER_END}
// The same bounds as QEL_RANGE with a Read qualifier in front, for rows that one controller kind
// reports under the Read mark.
#define QEL_READ_RANGE(name, lo, hi)                                                                    \
  constexpr QualifierEntry name[] = {QEL_Q("Read", kTypeUint32, "1"), QEL_Q("Min", kTypeUint32, lo), \
                                     QEL_Q("Max", kTypeUint32, hi), QEL_QUALIFIER_END}
// Both arguments are comma-separated strings that pair up by position. The commas sit inside
// string literals, so the preprocessor still sees three arguments.
#define QEL_CHOICES(name, map, values)                                                             \
  constexpr QualifierEntry name[] = {QEL_Q("ValueMap", kTypeString, map), QEL_Q("Values", kTypeString, values), \
                                     QEL_QUALIFIER_END}

// OEM_VORN_NIC
constexpr QualifierEntry oemNicClassQualifierTable[] = QEL_CLASS_QUALIFIERS("A class to manage NIC configurations");
constexpr QualifierEntry kMacRead[] = {QEL_Q("Read", kTypeUint32, ""), QEL_QUALIFIER_END};
// Speed and Duplex share this range and both start at "1".
QEL_RANGE(kZeroOne, "0", "1");
// The default 1500 is also the upper bound, the usual Ethernet payload size. The lower bound 576
// is the datagram size every IPv4 host must be able to accept.
QEL_RANGE(kMtu, "576", "1500");
QEL_RANGE(kRetransMin, "2", "1024");
QEL_RANGE(kRetransMax, "8", "1024");
// Serves both TcpMsl and ReassTtl, so a new bound applies to the two of them.
QEL_RANGE(kZero200, "0", "200");
// The IP header keeps this value in eight bits, hence 255; starting at 1 rules out packets that
// could not be forwarded at all.
QEL_RANGE(kTtl, "1", "255");
QEL_RANGE(kSrttBase, "0", "256");
QEL_RANGE(kSrttDefault, "6", "384");
// 0 is what the controller reports while VLAN is off; a saved configuration
// must apply back, so the ID range starts there.
QEL_RANGE(kVlanId, "0", "4094");
// Eight levels, as the priority field of an 802.1Q tag has three bits.
QEL_RANGE(kVlanPriority, "0", "7");
// Repeats the bounds of kVlanId; keep the two in step, or the controller kinds will declare
// different ID ranges.
QEL_READ_RANGE(kVlanIdRead, "0", "4094");
QEL_READ_RANGE(kVlanPriorityRead, "0", "7");
QEL_RANGE(kArpInterval, "500", "65535");
// Shared by the down and up delays. Zero is allowed and is the default of both.
QEL_RANGE(kDelay, "0", "65535");
QEL_RANGE(kMiiMon, "100", "65535");
constexpr QualifierEntry kMaxLen255[] = {QEL_Q("MaxLen", kTypeUint32, "255"), QEL_QUALIFIER_END};
// The default Mode "2" is the third entry, QEL Dedicated NIC.
QEL_CHOICES(kNicMode, "0,1,2,3",
            "Shared NIC,Shared NIC with Teaming-LOM2,QEL Dedicated NIC,Shared NIC with Teaming-All LOMs");
// The numbers follow the mode numbering of the Linux bonding driver, so the order of the names
// matters. The default "1" selects Active-Backup.
QEL_CHOICES(kTeamingMode, "0,1,2,3,4,5,6",
            "Balance-RR,Active-Backup,Balance XOR,Broadcast,802.3ad,Balance-TLB,Balance-ALB");
QEL_CHOICES(kPollMode, "0,1", "Link Status,ARP");
QEL_CHOICES(kLacpRate, "0,1", "Slow,Fast");
// Zero stands for no primary, which lets the value 1 pair with the name "1" and 2 with "2".
QEL_CHOICES(kPrimary, "0,1,2", "None,1,2");
// Marks VLanEnabled in the Tovik table; the other table passes nullptr for that row.
constexpr QualifierEntry kReadFlag[] = {QEL_Q("Read", kTypeUint32, "1"), QEL_QUALIFIER_END};

// The rows both kinds share; `vlan*` carry the kind's VLAN qualifiers.
#define QEL_NIC_ROWS(vlanEnabled, vlanId, vlanPriority)                \
  {"Enabled", "0", kTypeBoolean, nullptr},                             \
      {"IPv4Enabled", "0", kTypeBoolean, nullptr},                     \
      {"IpAddress", "", kTypeIPv4, nullptr},                           \
      {"SubnetMask", "", kTypeIPv4, nullptr},                          \
      {"Gateway", "", kTypeIPv4, nullptr},                             \
      {"MacAddress", "", kTypeString, kMacRead},                       \
      {"DhcpEnabled", "0", kTypeBoolean, nullptr},                     \
      {"Speed", "1", kTypeUint8, kZeroOne},                            \
      {"Duplex", "1", kTypeUint8, kZeroOne},                           \
      {"MTU", "1500", kTypeUint16, kMtu},                              \
      {"AutoNegotiation", "1", kTypeBoolean, nullptr},                 \
      {"TcpRetransmitMin", "6", kTypeUint32, kRetransMin},             \
      {"TcpRetransmitMax", "128", kTypeUint32, kRetransMax},           \
      {"TcpMsl", "60", kTypeUint32, kZero200},                         \
      {"IpTtl", "64", kTypeUint32, kTtl},                              \
      {"ReassTtl", "60", kTypeUint32, kZero200},                       \
      {"SrttBase", "0", kTypeUint32, kSrttBase},                       \
      {"SrttDefault", "6", kTypeUint32, kSrttDefault},                 \
      {"IpSubnetsLocal", "1", kTypeBoolean, nullptr},                  \
      {"VLanEnabled", "0", kTypeBoolean, vlanEnabled},                 \
      {"VLanId", "0", kTypeUint16, vlanId},                            \
      {"VLanPriority", "0", kTypeUint8, vlanPriority},                 \
      {"Mode", "2", kTypeUint8, kNicMode},                             \
      {"TeamingMode", "1", kTypeUint8, kTeamingMode},                  \
      {"TeamingPollMode", "0", kTypeUint8, kPollMode},                 \
      {"TeamingArpInterval", "1000", kTypeUint32, kArpInterval},       \
      {"TeamingArpTarget", "", kTypeString, kMaxLen255},               \
      {"TeamingLacpRate", "0", kTypeUint8, kLacpRate},                 \
      {"TeamingDownDelay", "0", kTypeUint32, kDelay},                  \
      {"TeamingUpDelay", "0", kTypeUint32, kDelay},                    \
      {"TeamingMiiMon", "500", kTypeUint32, kMiiMon},                  \
  {                                                                    \
    "TeamingPrimary", "0", kTypeUint8, kPrimary                        \
  }

// OEM_VORN_IPv6LanNetworking
constexpr QualifierEntry oemIPv6ClassQualifierTable[] = QEL_CLASS_QUALIFIERS("A class to manage IPv6 configurations");
// A full IPv6 address takes 39 characters: eight groups of four digits and seven colons. The limit
// leaves room for one more.
constexpr QualifierEntry kLen40[] = {QEL_Q("MaxLen", kTypeString, "40"), QEL_QUALIFIER_END};
constexpr QualifierEntry kReadLen40[] = {QEL_Q("Read", kTypeBoolean, "1"), QEL_Q("MaxLen", kTypeString, "40"),
                                         QEL_QUALIFIER_END};
// An IPv6 address has 128 bits, which sets the upper bound.
constexpr QualifierEntry kPrefix[] = {QEL_Q("Min", kTypeUint32, "1"), QEL_Q("Max", kTypeUint32, "128"),
                                      QEL_QUALIFIER_END};
constexpr QualifierEntry kExt2Prefix[] = {QEL_Q("Read", kTypeBoolean, "1"), QEL_Q("MaxLen", kTypeBoolean, "1"),
                                          QEL_QUALIFIER_END};
constexpr QualifierEntry kReadPrefix[] = {QEL_Q("Read", kTypeBoolean, "1"), QEL_Q("Min", kTypeString, "1"),
                                          QEL_Q("Max", kTypeString, "128"), QEL_QUALIFIER_END};
constexpr QualifierEntry kReadCount[] = {QEL_Q("Read", kTypeBoolean, "1"), QEL_Q("Min", kTypeString, "1"),
                                         QEL_Q("Max", kTypeString, "255"), QEL_QUALIFIER_END};
// Makes two rows from one number, the prefix length first: QEL_EXT(3) gives ExtAddr3PrefixLength
// and ExtendedAddress3. The comma between them is part of the macro, but the one after the pair
// comes from the table.
#define QEL_EXT(n) {"ExtAddr" #n "PrefixLength", "0", kTypeString, kReadPrefix}, {"ExtendedAddress" #n, "", kTypeString, kReadLen40}

// OEM_VORN_IPv6URL
constexpr QualifierEntry oemIPv6URLClassQualifierTable[] =
    QEL_CLASS_QUALIFIERS("A class to manage IPv6URL configurations");
constexpr QualifierEntry kUrl[] = {QEL_Q("Read", kTypeBoolean, "1"), QEL_Q("MaxLen", kTypeUint32, "80"),
                                   QEL_QUALIFIER_END};
constexpr ClassPropertyEntry oemIPv6URLClassPropertyTable[] = {{"URL", "", kTypeString, kUrl}, QEL_PROPERTY_END};

// OEM_VORN_DNS
constexpr QualifierEntry oemDnsClassQualifierTable[] = QEL_CLASS_QUALIFIERS("A class to manage DNS configurations");
// 63 characters is the longest single label DNS allows, which suits a host name; the full domain
// name gets the larger limit below.
constexpr QualifierEntry kMaxLen63[] = {QEL_Q("MaxLen", kTypeUint32, "63"), QEL_QUALIFIER_END};
constexpr QualifierEntry kMaxLen254[] = {QEL_Q("MaxLen", kTypeUint32, "254"), QEL_QUALIFIER_END};
constexpr ClassPropertyEntry oemDnsClassPropertyTable[] = {
    {"Enabled", "0", kTypeBoolean, nullptr},       {"DhcpEnabled", "0", kTypeBoolean, nullptr},
    {"Server1", "192.168.0.5", kTypeIPv4, nullptr}, {"Server2", "192.168.0.6", kTypeIPv4, nullptr},
    {"QelName", "0", kTypeString, kMaxLen63},      {"DomainNameDhcp", "0", kTypeBoolean, nullptr},
    {"DomainName", "0", kTypeString, kMaxLen254},  QEL_PROPERTY_END,
};

// OEM_VORN_IPMILan
constexpr QualifierEntry oemIpmiLanClassPropQualifierTable[] =
    QEL_CLASS_QUALIFIERS("A class to manage IPMI-Over-LAN configurations");
// The list starts at 2, so position and value differ: "2" is the first entry and means User, the
// default of MinPrivilege.
QEL_CHOICES(kMinPrivilege, "2,3,4", "User,Operator,Admin");
constexpr QualifierEntry kMaxLen18[] = {QEL_Q("MaxLen", kTypeUint32, "18"), QEL_QUALIFIER_END};
constexpr QualifierEntry kMaxLen40[] = {QEL_Q("MaxLen", kTypeUint32, "40"), QEL_QUALIFIER_END};
// IPMI over LAN starts disabled while its alerts start enabled; the two flags are separate rows.
constexpr ClassPropertyEntry oemIpmiLanClassPropertyTable[] = {
    {"Enabled", "0", kTypeBoolean, nullptr},
    {"MinPrivilege", "2", kTypeUint8, kMinPrivilege},
    {"PetCommunityName", "nimbus", kTypeString, kMaxLen18},
    {"AlertsEnabled", "1", kTypeBoolean, nullptr},
    {"EncryptionKey", "", kTypeString, kMaxLen40},
    QEL_PROPERTY_END,
};

// OEM_VORN_Security
constexpr QualifierEntry oemSecClassPropQualifierTable[] =
    QEL_CLASS_QUALIFIERS("A class to manage security configurations");
// At least two failures are needed, so a count of 1 is out of range. The default is 5.
QEL_RANGE(kFailCount, "2", "16");
// Shared by the fail window and the penalty time, with defaults 60 and 300. The upper bound is the
// largest value their kTypeUint16 can hold.
QEL_RANGE(kSeconds, "10", "65535");
constexpr ClassPropertyEntry oemSecClassPropertyTable[] = {
    {"IpRangeEnabled", "0", kTypeBoolean, nullptr}, {"IpRangeAddress", "0.0.0.0", kTypeIPv4, nullptr},
    {"IpRangeMask", "0.0.0.0", kTypeIPv4, nullptr}, {"IpBlockEnabled", "0", kTypeBoolean, nullptr},
    {"IpBlockFailCount", "5", kTypeUint8, kFailCount}, {"IpBlockFailWindow", "60", kTypeUint16, kSeconds},
    {"IpBlockPenaltyTime", "300", kTypeUint16, kSeconds}, QEL_PROPERTY_END,
};

}  // namespace

// The leading rows come from QEL_NIC_ROWS, here with writable-style VLAN qualifiers that carry no
// Read mark. The five LOM and selection rows after them exist in this variant only.
const ClassPropertyEntry oemNicClassPropertyTable[] = {
    QEL_NIC_ROWS(nullptr, kVlanId, kVlanPriority),
    {"NicSelection", "", kTypeString, nullptr},
    {"ActiveLOM", "", kTypeString, nullptr},
    {"LOMLinkStatus", "", kTypeString, nullptr},
    {"LOMLinkSpeed", "", kTypeString, nullptr},
    {"LOMLinkMode", "", kTypeString, nullptr},
    QEL_PROPERTY_END,
};
// Same shared rows, but the three VLAN rows carry Read. A property added to QEL_NIC_ROWS appears
// in both variants and requires both counts below to be raised.
const ClassPropertyEntry oemNicClassTovikModPropertyTable[] = {
    QEL_NIC_ROWS(kReadFlag, kVlanIdRead, kVlanPriorityRead),
    QEL_PROPERTY_END,
};
// 32 shared rows plus 5 extra ones, and 1 for the end marker.
static_assert(sizeof oemNicClassPropertyTable / sizeof oemNicClassPropertyTable[0] == 37 + 1);
static_assert(sizeof oemNicClassTovikModPropertyTable / sizeof oemNicClassTovikModPropertyTable[0] == 32 + 1);

// Extended address 2 is written out by hand, with its address and prefix rows apart from each
// other; the macro supplies numbers 3 to 15.
const ClassPropertyEntry oemIPv6ClassPropertyTable[] = {
    {"Enabled", "0", kTypeBoolean, nullptr},
    {"Address", "", kTypeString, kLen40},
    {"Gateway", "", kTypeString, kLen40},
    {"PrefixLen", "0", kTypeUint32, kPrefix},
    {"AutoConfig", "0", kTypeBoolean, nullptr},
    {"LinkLocalAddress", "", kTypeString, kReadLen40},
    {"ExtendedAddress2", "", kTypeString, kReadLen40},
    {"AutoDns", "0", kTypeBoolean, nullptr},
    {"DnsServer1", "", kTypeString, kLen40},
    {"DnsServer2", "", kTypeString, kLen40},
    {"ExtAddr2PrefixLength", "0", kTypeBoolean, kExt2Prefix},
    {"LinkLocalPrefixLength", "0", kTypeString, kReadPrefix},
    {"NumberOfExtendedIP", "0", kTypeString, kReadCount},
    QEL_EXT(3), QEL_EXT(4), QEL_EXT(5), QEL_EXT(6), QEL_EXT(7), QEL_EXT(8), QEL_EXT(9), QEL_EXT(10), QEL_EXT(11),
    QEL_EXT(12), QEL_EXT(13), QEL_EXT(14), QEL_EXT(15),
    QEL_PROPERTY_END,
};
// 13 rows written out, plus 13 uses of QEL_EXT at two rows each, make 39; the end marker adds 1.
static_assert(sizeof oemIPv6ClassPropertyTable / sizeof oemIPv6ClassPropertyTable[0] == 39 + 1);

// Chooses by controller kind: type 1 gets the Tovik table, any other value falls back to the
// longer one. The result points to a static table, so callers must not free it.
const ClassPropertyEntry* OemNicClassPropertyTable() {
  return getQelType() == 1 ? oemNicClassTovikModPropertyTable : oemNicClassPropertyTable;
}

// The NIC entry passes the result of a call where the others name a table, so its rows depend on
// the controller kind.
QEL_CLASS_FILE_DEF(OemNic, "OEM_VORN_NIC", oemNicClassQualifierTable, OemNicClassPropertyTable())
QEL_CLASS_FILE_DEF(OemIpv6, "OEM_VORN_IPv6LanNetworking", oemIPv6ClassQualifierTable, oemIPv6ClassPropertyTable)
QEL_CLASS_FILE_DEF(OemIpv6Url, "OEM_VORN_IPv6URL", oemIPv6URLClassQualifierTable, oemIPv6URLClassPropertyTable)
QEL_CLASS_FILE_DEF(OemDns, "OEM_VORN_DNS", oemDnsClassQualifierTable, oemDnsClassPropertyTable)
QEL_CLASS_FILE_DEF(OemIpmiLan, "OEM_VORN_IPMILan", oemIpmiLanClassPropQualifierTable, oemIpmiLanClassPropertyTable)
QEL_CLASS_FILE_DEF(OemSecurity, "OEM_VORN_Security", oemSecClassPropQualifierTable, oemSecClassPropertyTable)
