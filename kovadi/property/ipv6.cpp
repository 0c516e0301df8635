// IPv6 properties over the IPv6 record with extended addresses, and the
// IPv6 URL. Addresses travel as text; a written address must be an IPv6
// address (or empty, which clears it).
#include <cstring>

#include "property/ipv6.h"
#include "property/netprop.h"
#include "property/record_props.h"

namespace {

using recprop::Num;
using namespace qelnet;

// Binds text properties to the fields of one IPv6 record. Small wrappers fix the record's get and
// set slots, the sizes and the kind of failure, so a public function adds little more than its
// offset, mask bit or minimum length. Setters check the text before the controller is called and
// send one field with its bit. Getters for the extended addresses 3 to 15 come from a macro, and
// the URL goes through slots of its own. The two tables at the end tie property names to these
// functions.
constexpr auto kGet = &QelIpmi::getQelIPv6ExtGroup;
constexpr auto kSet = &QelIpmi::setQelIPv6ExtGroup;
constexpr uint32_t kPrefixMin = 1, kPrefixMax = 128;

SyscoreStatus Flag(size_t offset, char* buffer, uint16_t length) {
  return recprop::GetFlag(kGet, buffer, length, 2, offset);
}
// The byte prints as one to three digits, so 2 is just the least length: "128" needs 4.
SyscoreStatus Number(size_t offset, char* buffer, uint16_t length) {
  return recprop::GetNumber(kGet, buffer, length, 2, offset, Num::kU8, SyscoreFit::InvalidParam);
}
// Address texts share one area size, but the minimum differs by caller: the main address and the
// gateway ask for 41 bytes up front, the others for 2.
SyscoreStatus Text(size_t offset, char* buffer, uint16_t length, uint16_t minimum = 2) {
  return recprop::GetText(kGet, buffer, length, minimum, offset, 1, kV6AddressArea, SyscoreFit::InvalidParam);
}

// The flag is parsed before anything is sent, and travels as a one-byte number.
SyscoreStatus SetFlag(size_t offset, uint16_t mask, const char* value) {
  uint8_t flag = 0;
  const SyscoreStatus status = recprop::ParseBoolean(value, &flag);
  if (status != SYSCORE_SUCCESS) return status;
  return recprop::SetNumber(kSet, mask, offset, Num::kU8, flag);
}

SyscoreStatus SetAddress(size_t offset, uint16_t mask, const char* value) {
  // The null test must come first, as strlen reads the text. A text as long as the area is refused
  // because it would leave no room for the terminator.
  if (value == nullptr || std::strlen(value) >= kV6AddressArea || !netprop::IsIpv6Text(value))
    return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  return recprop::SetText(kSet, mask, offset, 1, value);
}

}  // namespace

int Ipv6GetEnabled(char* buffer, uint16_t length) { return int(Flag(kV6Enabled, buffer, length)); }
int Ipv6SetEnabled(const char* value) { return int(SetFlag(kV6Enabled, 0x1, value)); }
int Ipv6GetAddress(char* buffer, uint16_t length) { return int(Text(kV6Address, buffer, length, 41)); }
int Ipv6SetAddress(const char* value) { return int(SetAddress(kV6Address, 0x2, value)); }
int Ipv6GetGateway(char* buffer, uint16_t length) { return int(Text(kV6Gateway, buffer, length, 41)); }
int Ipv6SetGateway(const char* value) { return int(SetAddress(kV6Gateway, 0x4, value)); }
int Ipv6GetPrefixLen(char* buffer, uint16_t length) { return int(Number(kV6PrefixLen, buffer, length)); }

int Ipv6SetPrefixLen(const char* value) {
  // With at most four characters, the number cannot pass 9999, so it cannot overflow the 32-bit
  // value.
  if (value == nullptr || std::strlen(value) >= 5) return int(SYSCORE_FAIL(SYSCORE_INVALID_PARAM));
  uint32_t prefix = 0;
  const SyscoreStatus status = SyscoreScanUnsigned(value, &prefix);
  if (status != SYSCORE_SUCCESS) return int(status);
  // Digits only, 1 to 128: a sign, a blank, "0x" or trailing text is refused.
  for (const char* p = value; *p != '\0'; ++p) {
    // Checked on the text itself, since the scanned number no longer shows how it was written.
    if (*p < '0' || *p > '9') return int(SYSCORE_FAIL(SYSCORE_INVALID_PARAM));
  }
  // Stops values such as 0 and 129, which pass the length and digit checks. What remains fits the
  // one-byte field.
  if (prefix < kPrefixMin || prefix > kPrefixMax) return int(SYSCORE_FAIL(SYSCORE_INVALID_PARAM));
  return int(recprop::SetNumber(kSet, 0x8, kV6PrefixLen, Num::kU8, prefix));
}

int Ipv6GetAutoConfig(char* buffer, uint16_t length) { return int(Flag(kV6AutoConfig, buffer, length)); }
int Ipv6SetAutoConfig(const char* value) { return int(SetFlag(kV6AutoConfig, 0x10, value)); }
int Ipv6GetLinkLocalAddress(char* buffer, uint16_t length) { return int(Text(kV6LinkLocalAddress, buffer, length)); }
int Ipv6GetExtendedAddress2(char* buffer, uint16_t length) { return int(Text(kV6ExtendedAddress2, buffer, length)); }
// Read as a plain number, while Enabled and AutoConfig are read through Flag; the setter still
// uses the boolean parser.
int Ipv6GetAutoDns(char* buffer, uint16_t length) { return int(Number(kV6AutoDns, buffer, length)); }
// The mask jumps from 0x10 to 0x80 here: no setter uses 0x20 or 0x40.
int Ipv6SetAutoDns(const char* value) { return int(SetFlag(kV6AutoDns, 0x80, value)); }
int Ipv6GetDnsServer1(char* buffer, uint16_t length) { return int(Text(kV6DnsServer1, buffer, length)); }
int Ipv6SetDnsServer1(const char* value) { return int(SetAddress(kV6DnsServer1, 0x100, value)); }
int Ipv6GetDnsServer2(char* buffer, uint16_t length) { return int(Text(kV6DnsServer2, buffer, length)); }
int Ipv6SetDnsServer2(const char* value) { return int(SetAddress(kV6DnsServer2, 0x200, value)); }
int Ipv6GetExtAddr2PrefixLength(char* buffer, uint16_t length) {
  return int(Number(kV6ExtAddr2PrefixLength, buffer, length));
}
int Ipv6GetLinkLocalPrefixLength(char* buffer, uint16_t length) {
  return int(Number(kV6LinkLocalPrefixLength, buffer, length));
}

// Pastes n into two getter names: IPV6_EXT(3) gives Ipv6GetExtAddr3PrefixLength and
// Ipv6GetExtendedAddress3. The table rows are built from the same names, so both lists must cover
// the same numbers.
#define IPV6_EXT(n)                                                                                   \
  int Ipv6GetExtAddr##n##PrefixLength(char* buffer, uint16_t length) {                               \
    return int(Number(V6ExtPrefixLength(n), buffer, length));                                        \
  }                                                                                                   \
  int Ipv6GetExtendedAddress##n(char* buffer, uint16_t length) { return int(Text(V6ExtAddress(n), buffer, length)); }
IPV6_EXT(3)
IPV6_EXT(4)
IPV6_EXT(5)
IPV6_EXT(6)
IPV6_EXT(7)
IPV6_EXT(8)
IPV6_EXT(9)
IPV6_EXT(10)
IPV6_EXT(11)
IPV6_EXT(12)
IPV6_EXT(13)
IPV6_EXT(14)
IPV6_EXT(15)
#undef IPV6_EXT

int Ipv6URLGetURL(char* buffer, uint16_t length) {
  // Passes 82 as the least buffer length, whatever the length of the stored URL.
  return int(recprop::GetText(&QelIpmi::getQelIPv6URLGroup, buffer, length, 82, kUrl, 1, kUrlArea,
                              SyscoreFit::InvalidParam));
}
int Ipv6URLSetURL(const char* value) {
  // Up to kUrlArea - 1 characters pass, the empty text included.
  if (value == nullptr || std::strlen(value) >= kUrlArea) return int(SYSCORE_FAIL(SYSCORE_INVALID_PARAM));
  return int(recprop::SetText(&QelIpmi::setQelIPv6URLGroup, 0x1, kUrl, 1, value));
}

#define IPV6_EXT_ROWS(n)                                                   \
  {"ExtAddr" #n "PrefixLength", Ipv6GetExtAddr##n##PrefixLength, nullptr}, \
      {"ExtendedAddress" #n, Ipv6GetExtendedAddress##n, nullptr},
// Twelve single rows, two for each number from 3 to 15 and the closing null row make 12 + 26 + 1 =
// 39. The header declares the same size, so both must change together.
const PropertyTableEntry oemIpv6PropertyTable[39] = {
    {"Enabled", Ipv6GetEnabled, Ipv6SetEnabled},
    {"Address", Ipv6GetAddress, Ipv6SetAddress},
    {"Gateway", Ipv6GetGateway, Ipv6SetGateway},
    {"PrefixLen", Ipv6GetPrefixLen, Ipv6SetPrefixLen},
    {"AutoConfig", Ipv6GetAutoConfig, Ipv6SetAutoConfig},
    {"LinkLocalAddress", Ipv6GetLinkLocalAddress, nullptr},
    {"ExtendedAddress2", Ipv6GetExtendedAddress2, nullptr},
    {"AutoDns", Ipv6GetAutoDns, Ipv6SetAutoDns},
    {"DnsServer1", Ipv6GetDnsServer1, Ipv6SetDnsServer1},
    {"DnsServer2", Ipv6GetDnsServer2, Ipv6SetDnsServer2},
    {"ExtAddr2PrefixLength", Ipv6GetExtAddr2PrefixLength, nullptr},
    {"LinkLocalPrefixLength", Ipv6GetLinkLocalPrefixLength, nullptr},
    IPV6_EXT_ROWS(3) IPV6_EXT_ROWS(4) IPV6_EXT_ROWS(5) IPV6_EXT_ROWS(6) IPV6_EXT_ROWS(7) IPV6_EXT_ROWS(8)
    IPV6_EXT_ROWS(9) IPV6_EXT_ROWS(10) IPV6_EXT_ROWS(11) IPV6_EXT_ROWS(12) IPV6_EXT_ROWS(13) IPV6_EXT_ROWS(14)
    IPV6_EXT_ROWS(15)
    {nullptr, nullptr, nullptr},
};
#undef IPV6_EXT_ROWS

const PropertyTableEntry oemIpv6URLPropertyTable[2] = {
    {"URL", Ipv6URLGetURL, Ipv6URLSetURL},
    {nullptr, nullptr, nullptr},
};
