// DNS and dynamic DNS properties over the DNS settings record.
#include <cstring>

#include "base/strutil.h"
#include "property/netprop.h"
#include "property/network.h"
#include "property/record_props.h"

// Presents the controller's DNS settings as text properties. Getters fetch the settings record
// through kGet and format one field of it. Setters check the text first and then write through
// kSet with a mask bit for the one field that changes, so refused text does not reach the
// controller. The table at the end ties property names to these pairs. Two of the default texts
// here also supply the buffer figure for the server and domain-name getters.
const char szDnsPrimaryServerAddress[32] = "192.168.0.5";
const char szDnsSecondaryServerAddress[32] = "192.168.0.5";
const char szDnsDomainName[32] = "MYDOMAIN";
const char szDnsDomainNameFromDhcp[32] = "0";

namespace {

using recprop::Num;
using namespace qelnet;

constexpr auto kGet = &QelIpmi::getQelDnsDdnsGroup;
constexpr auto kSet = &QelIpmi::setQelDnsDdnsGroup;

uint16_t After(const char* sample) { return uint16_t(std::strlen(sample) + 1); }

SyscoreStatus GetServer(size_t offset, char* buffer, uint16_t length) {
  // The figure of 12 comes from the sample, while the longest dotted address needs 16 bytes, so
  // FormatIpv4 is given the real length as well.
  SyscoreStatus status = recprop::CheckBuffer(buffer, length, After(szDnsPrimaryServerAddress));
  if (status != SYSCORE_SUCCESS) return status;
  SyscoreRecord<QelDnsDdnsGroup> record;
  if ((status = recprop::Read(kGet, &record)) != SYSCORE_SUCCESS) return status;
  return netprop::FormatIpv4(buffer, length, record->bytes + offset);
}

// Fewer than four numbers give 14; any other text that is not a dotted
// address (a part above 255, text after it, empty parts) gives 2.
SyscoreStatus SetServer(size_t offset, uint16_t mask, const char* value) {
  // Null is ruled out before strlen runs. The bound of 32 is the same one handed to the scan
  // below.
  if (value == nullptr || std::strlen(value) >= 32) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  uint8_t address[4] = {};
  if (StrIsIPv4(value) == 0) {
    // The scan just picks the status for text already known not to be an address. Even if it
    // succeeds, the setter still fails and writes nothing.
    SyscoreStatus status = SyscoreScanDottedQuad(value, 32, address);
    return status != SYSCORE_SUCCESS ? status : SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  }
  StrToIPv4Bytes(value, address, 4);
  // Copies the four address bytes to the field's offset; the mask (0x2 or 0x4) tells which server
  // is meant.
  return recprop::Write(kSet, mask, [&](uint8_t* bytes) { std::memcpy(bytes + offset, address, 4); });
}

SyscoreStatus SetFlag(size_t offset, uint16_t mask, const char* value) {
  uint8_t flag = 0;
  const SyscoreStatus status = recprop::ParseBoolean(value, &flag);
  if (status != SYSCORE_SUCCESS) return status;
  return recprop::SetNumber(kSet, mask, offset, Num::kU8, flag);
}

}  // namespace

int DnsGetEnabled(char* buffer, uint16_t length) { return int(recprop::GetFlag(kGet, buffer, length, 2, kDnsEnabled)); }
// Mask bits do not follow the order of the table: Enabled is 0x8 and DhcpEnabled is 0x1, so a bit
// cannot be derived from a row's position.
int DnsSetEnabled(const char* value) { return int(SetFlag(kDnsEnabled, 0x8, value)); }
int DnsGetDhcpEnabled(char* buffer, uint16_t length) {
  return int(recprop::GetFlag(kGet, buffer, length, 2, kDnsDhcpEnabled));
}
int DnsSetDhcpEnabled(const char* value) { return int(SetFlag(kDnsDhcpEnabled, 0x1, value)); }
int DnsGetDomainNameDhcp(char* buffer, uint16_t length) {
  return int(recprop::GetFlag(kGet, buffer, length, 6, kDnsDomainNameDhcp, true));
}
int DnsSetDomainNameDhcp(const char* value) { return int(SetFlag(kDnsDomainNameDhcp, 0x20, value)); }

int DnsGetServer1(char* buffer, uint16_t length) { return int(GetServer(kDnsServer1, buffer, length)); }
int DnsSetServer1(const char* value) { return int(SetServer(kDnsServer1, 0x2, value)); }
int DnsGetServer2(char* buffer, uint16_t length) { return int(GetServer(kDnsServer2, buffer, length)); }
int DnsSetServer2(const char* value) { return int(SetServer(kDnsServer2, 0x4, value)); }

int DnsGetQelName(char* buffer, uint16_t length) {
  return int(recprop::GetText(kGet, buffer, length, 65, kDnsQelName, 1, kDnsQelNameArea, SyscoreFit::InvalidParam));
}
int DnsSetQelName(const char* value) {
  // A name over its area is given its own status here, VALUE_TOO_LONG, whereas the domain name
  // passes INVALID_PARAM for the same check.
  const SyscoreStatus status = SyscoreCheckText(value, kDnsQelNameArea, SYSCORE_VALUE_TOO_LONG);
  if (status != SYSCORE_SUCCESS) return int(status);
  return int(recprop::SetText(kSet, 0x10, kDnsQelName, 1, value));
}

int DnsGetDomainName(char* buffer, uint16_t length) {
  // The buffer figure is 9, from the sample, although up to 255 characters may be stored; a longer
  // name needs a larger buffer than that figure suggests.
  return int(recprop::GetText(kGet, buffer, length, After(szDnsDomainName), kDnsDomainName, 1, 255));
}
int DnsSetDomainName(const char* value) {
  const SyscoreStatus status = SyscoreCheckText(value, 255, SYSCORE_INVALID_PARAM);
  if (status != SYSCORE_SUCCESS) return int(status);
  return int(recprop::SetText(kSet, 0x40, kDnsDomainName, 1, value));
}

// Seven properties and a closing null row fill the eight entries, so a new property also needs a
// larger array size.
const PropertyTableEntry oemDnsPropertyTable[8] = {
    {"Enabled", DnsGetEnabled, DnsSetEnabled},
    {"DhcpEnabled", DnsGetDhcpEnabled, DnsSetDhcpEnabled},
    {"Server1", DnsGetServer1, DnsSetServer1},
    {"Server2", DnsGetServer2, DnsSetServer2},
    {"QelName", DnsGetQelName, DnsSetQelName},
    {"DomainNameDhcp", DnsGetDomainNameDhcp, DnsSetDomainNameDhcp},
    {"DomainName", DnsGetDomainName, DnsSetDomainName},
    {nullptr, nullptr, nullptr},
};
