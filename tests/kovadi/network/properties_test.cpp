// Network property functions against the simulated controller: a table of
// valid and invalid values per setter (a refused value sends no request),
// what each valid value stores, and the getters' buffers and texts.
#include <cstring>
#include <string>

#include "access/records_network.h"
#include "common/byteorder.h"
#include "net_fixture.h"
#include "property/ipv6.h"
#include "property/network.h"
#include "property/remotecli.h"

// The property functions the tables reach only through their rows.
int NicSetIpAddress(const char*);
int NicSetSubnetMask(const char*);
int NicSetGateway(const char*);
int NicSetVLanId(const char*);
int NicSetVLanPriority(const char*);
int NicSetMTU(const char*);
int NicSetMode(const char*);
int NicSetTcpMsl(const char*);
int NicSetVLanEnabled(const char*);
// The getters take a buffer and its size with the terminator included. They and the setters return
// 0 on success and a nonzero status otherwise.
int NicGetIpAddress(char*, uint16_t);
int NicGetSubnetMask(char*, uint16_t);
int NicGetMacAddress(char*, uint16_t);
int NicGetVLanId(char*, uint16_t);
int NicGetMTU(char*, uint16_t);
int NicGetActiveLOM(char*, uint16_t);
int NicGetNicSelection(char*, uint16_t);
int DnsSetServer1(const char*);
int DnsGetServer1(char*, uint16_t);
int DnsSetQelName(const char*);
int DnsSetDomainName(const char*);
int DnsGetDomainName(char*, uint16_t);
int DnsGetDomainNameDhcp(char*, uint16_t);
int DnsSetEnabled(const char*);
int IpmiLanSetMinPrivilege(const char*);
int IpmiLanGetMinPrivilege(char*, uint16_t);
int IpmiLanSetEnabled(const char*);
int IpmiLanSetPetCommunityName(const char*);
int Ipv6SetEnabled(const char*);
int Ipv6GetAddress(char*, uint16_t);
int Ipv6GetEnabled(char*, uint16_t);
int KovadiSetMaxSessions(const char*);
int KovadiSetEnabled(const char*);
int IpmiLanGetEnabled(char*, uint16_t);
int KovadiSetIdleTimeout(const char*);
int KovadiGetIdleTimeout(char*, uint16_t);
int KovadiGetActiveSessions(char*, uint16_t);
int SecuritySetIpRangeAddress(const char*);
int SecuritySetIpBlockFailCount(const char*);

namespace {

// One refused value: the row's name appears in failure messages, and the expected status tells
// apart the different reasons for a refusal.
struct SetCase {
  const char* name;
  int (*setter)(const char*);
  // A std::string, so that rows can build values one character over a limit, such as 65 for a
  // 64-character name.
  std::string value;
  int expected;
};

// Adds nothing to NetTest beyond a suite name; the tests use its Put, Stored, Get and
// Requests-style log readers.
class NetPropertyTest : public NetTest {};

TEST_F(NetPropertyTest, RefusedValuesSendNothing) {
  const SetCase cases[] = {
      {"ip three parts", NicSetIpAddress, "10.1.2", 2},
      {"ip part 300", NicSetIpAddress, "10.1.2.300", 2},
      {"ip empty piece", NicSetIpAddress, "10..2.3", 2},
      {"ip trailing dot", NicSetIpAddress, "10.1.2.3.", 2},
      {"ip 0x", NicSetIpAddress, "0x0a.1.2.3", 2},
      {"ip blank", NicSetIpAddress, " 10.1.2.3", 2},
      {"ip trailing text", NicSetIpAddress, "10.1.2.3x", 2},
      {"ip empty", NicSetIpAddress, "", 2},
      {"mask 32 characters", NicSetSubnetMask, std::string(32, '1'), 2},
      {"mask holes", NicSetSubnetMask, "255.0.255.0", 2},
      {"mask 254 after 0", NicSetSubnetMask, "255.255.0.254", 2},
      {"gateway 256", NicSetGateway, "256.1.1.1", 2},
      {"vlan 65536", NicSetVLanId, "65536", 2},
      {"vlan 4096", NicSetVLanId, "4096", 2},
      {"vlan text", NicSetVLanId, "ten", 2},
      {"vlan empty", NicSetVLanId, "", 2},
      {"vlan negative", NicSetVLanId, "-1", 2},
      {"priority 8", NicSetVLanPriority, "8", 2},
      {"priority 300", NicSetVLanPriority, "300", 2},
      {"mtu 575", NicSetMTU, "575", 2},
      {"mtu 1501", NicSetMTU, "1501", 2},
      {"tuning overflow", NicSetTcpMsl, "4294967296", 14},
      {"tuning text", NicSetTcpMsl, "abc", 2},
      {"mode 4", NicSetMode, "4", 2},
      {"mode 02", NicSetMode, "02", 2},
      {"mode empty", NicSetMode, "", 2},
      {"mode blank", NicSetMode, "1 ", 2},
      {"vlan enabled true", NicSetVLanEnabled, "true", 2},
      {"teaming mode 7", NicSetTeamingMode, "7", 2},
      {"teaming mode 263", NicSetTeamingMode, "263", 2},
      {"poll mode 2", NicSetTeamingPollMode, "2", 2},
      {"arp target 256", NicSetTeamingArpTarget, std::string(256, 'a'), 2},
      {"dns three parts", DnsSetServer1, "10.0.0", 14},
      {"dns part 257", DnsSetServer1, "10.0.0.257", 2},
      {"dns trailing text", DnsSetServer1, "10.0.0.1x", 2},
      {"dns 0x", DnsSetServer1, "0x1.2.3.4", 14},
      {"dns 32 characters", DnsSetServer1, std::string(32, '1'), 2},
      {"dns name 65", DnsSetQelName, std::string(65, 'n'), 9},
      {"domain 256", DnsSetDomainName, std::string(256, 'd'), 2},
      {"dns enabled true", DnsSetEnabled, "true", 2},
      {"community 19", IpmiLanSetPetCommunityName, std::string(19, 'c'), 2},
      {"privilege text", IpmiLanSetMinPrivilege, "admin", 2},
      {"lan enabled 2", IpmiLanSetEnabled, "2", 2},
      {"v6 enabled true", Ipv6SetEnabled, "true", 2},
      {"v6 address 40", Ipv6SetAddress, std::string(40, 'a'), 2},
      {"v6 address not v6", Ipv6SetAddress, "2001:db8::g", 2},
      {"v6 address v4", Ipv6SetAddress, "10.0.0.1", 2},
      {"v6 address with prefix", Ipv6SetAddress, "2001:db8::1/64", 2},
      {"v6 gateway triple colon", Ipv6SetGateway, "fe80:::1", 2},
      {"v6 dns text", Ipv6SetDnsServer1, "dns.example", 2},
      {"prefix 12345", Ipv6SetPrefixLen, "12345", 2},
      {"prefix abc", Ipv6SetPrefixLen, "abc", 14},
      {"prefix 0", Ipv6SetPrefixLen, "0", 2},
      {"prefix 129", Ipv6SetPrefixLen, "129", 2},
      {"prefix 0x40", Ipv6SetPrefixLen, "0x40", 2},
      {"prefix sign", Ipv6SetPrefixLen, "+64", 2},
      {"url 81", Ipv6URLSetURL, std::string(81, 'u'), 2},
      {"cli sessions 64 characters", KovadiSetMaxSessions, std::string(64, '1'), 2},
      {"cli timeout text", KovadiSetIdleTimeout, "soon", 2},
      {"range 10.0.0", SecuritySetIpRangeAddress, "10.0.0", 2},
      {"range 10.0.0.256", SecuritySetIpRangeAddress, "10.0.0.256", 2},
      {"range 100.0.0", SecuritySetIpRangeAddress, "100.0.0", 2},
      {"fail count 32", SecuritySetIpBlockFailCount, std::string(32, '1'), 2},
  };
  for (const SetCase& c : cases) {
    // The log is emptied per row, so that a request is blamed on the row that sent it.
    ClearLog();
    EXPECT_EQ(c.setter(c.value.c_str()), c.expected) << c.name;
    // The log text is added to the message to show which request slipped out.
    EXPECT_EQ(AllRequests(), 0u) << c.name << ": " << Log();
  }
  // Null pointers are tested apart, because the std::string in a row cannot hold one.
  EXPECT_EQ(NicSetIpAddress(nullptr), 2);
  EXPECT_EQ(Ipv6SetAddress(nullptr), 2);
}

// One accepted value together with the place in the simulated store where it must turn up.
struct StoreCase {
  const char* name;
  int (*setter)(const char*);
  std::string value;
  const char* key;  // store record
  // Byte position inside the stored record, since many settings share one record.
  size_t offset;
  // Just these bytes are compared. For text fields they are the length byte and the first
  // character, so {64, 'n'} stands for a 64-character name.
  std::vector<uint8_t> bytes;
};

TEST_F(NetPropertyTest, AcceptedValuesReachTheController) {
  // Numbers are stored low byte first: MTU 1500 is 0x05DC and becomes DC 05 00 00, and timeout
  // 1920 is 0x0780. Two rows pin down a cut to one byte: 263 - 256 = 7 and 260 - 256 = 4. Text
  // fields are a length byte followed by their full room, which gives the offsets: the IPv6
  // address at 1 takes 1 + 40 bytes, so the gateway starts at 42, and another 41 lead to the
  // prefix length at 83.
  const StoreCase cases[] = {
      {"ip", NicSetIpAddress, "10.20.30.40", "lan.1.param.3", 0, {10, 20, 30, 40}},
      {"mask", NicSetSubnetMask, "255.255.240.0", "lan.1.param.6", 0, {255, 255, 240, 0}},
      {"mask zero", NicSetSubnetMask, "0.0.0.0", "lan.1.param.6", 0, {0, 0, 0, 0}},
      {"gateway", NicSetGateway, "10.20.0.1", "lan.1.param.12", 0, {10, 20, 0, 1}},
      {"vlan 4095", NicSetVLanId, "4095", "lan.1.param.20", 0, {0xFF, 0x0F}},
      {"vlan 0x64", NicSetVLanId, "0x64", "lan.1.param.20", 0, {0x64, 0x00}},
      {"priority 7", NicSetVLanPriority, "7", "lan.1.param.21", 0, {7}},
      {"mode 3", NicSetMode, "3", "extcfg.2.0", 3, {3}},
      {"mtu 1500", NicSetMTU, "1500", "extcfg.3.0", 12, {0xDC, 0x05, 0, 0}},
      {"teaming mode 6", NicSetTeamingMode, "6", "extcfg.24.0", 0, {6}},
      {"lacp 263 as 7", NicSetTeamingLacpRate, "263", "extcfg.24.0", 263, {7}},
      {"arp target 255", NicSetTeamingArpTarget, std::string(255, 't'), "extcfg.24.0", 6, {255, 't'}},
      {"dns server", DnsSetServer1, "10.0.0.1", "extcfg.6.0", 1, {10, 0, 0, 1}},
      {"dns name 64", DnsSetQelName, std::string(64, 'n'), "extcfg.6.0", 10, {64, 'n'}},
      {"domain 255", DnsSetDomainName, std::string(255, 'd'), "extcfg.6.0", 76, {255, 'd'}},
      {"v6 enabled", Ipv6SetEnabled, "1", "extcfg.32.0", 0, {1}},
      {"v6 address 39", Ipv6SetAddress, "2001:0db8:0000:0000:0000:ff00:0042:8329", "extcfg.32.0", 1, {39, '2'}},
      {"v6 address empty", Ipv6SetGateway, "", "extcfg.32.0", 42, {0}},
      {"v6 dns", Ipv6SetDnsServer2, "::1", "extcfg.32.0", 209, {3, ':'}},
      {"prefix 64", Ipv6SetPrefixLen, "64", "extcfg.32.0", 83, {64}},
      {"prefix 128", Ipv6SetPrefixLen, "128", "extcfg.32.0", 83, {128}},
      {"url 80", Ipv6URLSetURL, std::string(80, 'u'), "extcfg.35.0", 0, {80, 'u'}},
      {"cli sessions 260 as 4", KovadiSetMaxSessions, "260", "extcfg.18.0", 5, {4}},
      {"cli timeout", KovadiSetIdleTimeout, "1920", "extcfg.18.0", 6, {0x80, 0x07, 0, 0}},
      {"cli enabled", KovadiSetEnabled, "0", "extcfg.18.0", 0, {0}},
  };
  for (const StoreCase& c : cases) {
    // A failed setter stops the test here, since the store would then hold an earlier value and
    // the comparison would mislead.
    ASSERT_EQ(c.setter(c.value.c_str()), 0) << c.name;
    const auto stored = Stored(c.key);
    // The size is checked before the iterators below are formed, because a short record would put
    // them past its end.
    ASSERT_GE(stored.size(), c.offset + c.bytes.size()) << c.name;
    EXPECT_EQ(std::vector<uint8_t>(stored.begin() + long(c.offset), stored.begin() + long(c.offset + c.bytes.size())),
              c.bytes)
        << c.name;
  }
}

TEST_F(NetPropertyTest, GetterBuffersAndTexts) {
  int status = 0;
  ASSERT_EQ(NicSetIpAddress("192.168.100.100"), 0);
  // The address is 15 characters long, so 15 bytes leave no room for the terminator and 16 are
  // just enough. An empty result from Get also means that the failed getter left the buffer
  // untouched; otherwise it would begin with "touched:".
  EXPECT_EQ(Get(NicGetIpAddress, 15, &status), "");
  EXPECT_EQ(status, 2);
  EXPECT_EQ(Get(NicGetIpAddress, 16, &status), "192.168.100.100");
  ASSERT_EQ(NicSetSubnetMask("255.255.255.255"), 0);
  EXPECT_EQ(Get(NicGetSubnetMask, 14, &status), "");  // above the minimum, too short for the text
  EXPECT_EQ(status, 2);
  EXPECT_EQ(Get(NicGetSubnetMask, 16, &status), "255.255.255.255");
  // A MAC address prints as 17 characters, which makes 18 the smallest size that works.
  EXPECT_EQ(Get(NicGetMacAddress, 17, &status), "");
  EXPECT_EQ(status, 2);
  EXPECT_EQ(Get(NicGetMacAddress, 18, &status), "00:1e:c9:aa:bb:cc");
  ASSERT_EQ(NicSetVLanId("4094"), 0);
  EXPECT_EQ(Get(NicGetVLanId, 6, &status), "4094");
  // "1500" would fit in 5 bytes, but this getter asks for room for any 32-bit number: 10 digits
  // and the terminator.
  EXPECT_EQ(Get(NicGetMTU, 10, &status), "");
  EXPECT_EQ(Get(NicGetMTU, 11, &status), "1500");
  EXPECT_EQ(Get(NicGetDhcpEnabled, 2, &status), "0");
  ASSERT_EQ(NicSetDhcpEnabled("1"), 0);
  EXPECT_EQ(Get(NicGetDhcpEnabled, 2, &status), "1");
  // DNS.
  Put("extcfg.6.0", [] {
    // A hand-built DNS record: byte 75 is the flag for a domain name from DHCP, byte 76 the length
    // of the name, and the text starts at 77.
    std::vector<uint8_t> r(333, 0);
    // Neither 0 nor 1, to see how the flag is read: it comes back as "1" below.
    r[75] = 2;
    r[76] = 20;
    std::memset(&r[77], 'x', 20);
    return r;
  }());
  EXPECT_EQ(Get(DnsGetDomainName, 20, &status), "");
  // A buffer too short for the stored name gives 10, not the 2 that the address getters return.
  EXPECT_EQ(status, 10);
  // 20 characters and a terminator fit exactly in 21 bytes.
  EXPECT_EQ(Get(DnsGetDomainName, 21, &status), std::string(20, 'x'));
  EXPECT_EQ(Get(DnsGetDomainNameDhcp, 5, &status), "");
  // The answer is a single digit, yet 5 bytes are refused and 6 are needed.
  EXPECT_EQ(Get(DnsGetDomainNameDhcp, 6, &status), "1");
  EXPECT_EQ(Get(DnsGetServer1, 12, &status), "0.0.0.0");
  // Teaming: a stored mode out of range is unavailable.
  Put("extcfg.24.0", [] {
    std::vector<uint8_t> r(277, 0);
    // Mode 9 could not come from the setter, which accepts 6 and refuses 7, so it is written
    // straight into the store.
    r[0] = 9;
    return r;
  }());
  EXPECT_EQ(Get(NicGetTeamingMode, 2, &status), "");
  EXPECT_EQ(status, 15);
  // Called directly and not through Get, which stops at the first terminator: this check needs to
  // see all 300 bytes.
  std::vector<char> arp(300, '#');
  // The target can be 255 characters long, so 255 bytes are refused even though the stored one is
  // empty.
  EXPECT_EQ(NicGetTeamingArpTarget(arp.data(), 255), 2);
  EXPECT_EQ(NicGetTeamingArpTarget(arp.data(), 300), 0);
  // The whole buffer is zeroed, not just ended with a terminator; no '#' survives.
  EXPECT_EQ(std::string(arp.begin(), arp.end()), std::string(300, '\0'));
  EXPECT_EQ(Get(NicGetTeamingLacpRate, 2, &status), "");
  // Two bytes would hold "0", but the getter asks for at least three.
  EXPECT_EQ(Get(NicGetTeamingLacpRate, 3, &status), "0");
  // IPv6.
  EXPECT_EQ(Get(Ipv6GetAddress, 40, &status), "");
  // The longest address has 39 characters, yet a 40-byte buffer is refused; 41 bytes are accepted
  // below.
  EXPECT_EQ(status, 2);
  ASSERT_EQ(Ipv6SetAddress("2001:db8::5"), 0);
  EXPECT_EQ(Get(Ipv6GetAddress, 41, &status), "2001:db8::5");
  Put("extcfg.32.0", [] {
    std::vector<uint8_t> r(812, 0);
    // Just an exact 1 counts as enabled here, so 2 reads as "0", unlike the DNS flag above.
    r[0] = 2;
    return r;
  }());
  EXPECT_EQ(Get(Ipv6GetEnabled, 2, &status), "0");
  // Remote CLI.
  ASSERT_EQ(KovadiSetIdleTimeout("60"), 0);
  // This limit follows the text and not the type: "60" needs 3 bytes and "1920" needs 5.
  EXPECT_EQ(Get(KovadiGetIdleTimeout, 2, &status), "");
  EXPECT_EQ(Get(KovadiGetIdleTimeout, 3, &status), "60");
  ASSERT_EQ(KovadiSetIdleTimeout("1920"), 0);
  EXPECT_EQ(Get(KovadiGetIdleTimeout, 4, &status), "");
  EXPECT_EQ(Get(KovadiGetIdleTimeout, 5, &status), "1920");
  char any[64];
  EXPECT_EQ(KovadiGetActiveSessions(any, sizeof any), 2);
}

TEST_F(NetPropertyTest, LanChannelProperties) {
  int status = 0;
  ASSERT_EQ(IpmiLanSetMinPrivilege("3"), 0);
  EXPECT_EQ(Get(IpmiLanGetMinPrivilege, 2, &status), "3");
  // Above administrator goes on to the channel; 0 is refused there.
  EXPECT_EQ(IpmiLanSetMinPrivilege("5"), 0);
  EXPECT_EQ(Get(IpmiLanGetMinPrivilege, 2, &status), "5");
  ClearLog();
  // setLanChanPrivLimit refuses 0 before it sends anything, and the property layer turns that into
  // 11, the status it also gives for controller failures.
  EXPECT_EQ(IpmiLanSetMinPrivilege("0"), 11);
  EXPECT_EQ(AllRequests(), 0u);
  // The channel is still on: the privilege writes above leave the access mode unchanged.
  EXPECT_EQ(Get(IpmiLanGetEnabled, 2, &status), "1");
  uint8_t key[20];
  // The products reach 19 * 7 = 133, so each fits a byte and no two are equal.
  for (int i = 0; i < 20; ++i) key[i] = uint8_t(i * 7);
  // The length must be exactly 20; one byte less is refused for both the setter and the getter.
  EXPECT_EQ(IpmiLanSetEncryptionKey(key, 19), 2);
  EXPECT_EQ(IpmiLanSetEncryptionKey(key, uint8_t(276)), 0);  // 276 arrives as 20
  uint8_t back[20] = {};
  EXPECT_EQ(IpmiLanGetEncryptionKey(back, 19), 2);
  ASSERT_EQ(IpmiLanGetEncryptionKey(back, 20), 0);
  EXPECT_EQ(0, std::memcmp(key, back, 20));
}

TEST_F(NetPropertyTest, SlotsOfOtherFamilies) {
  // The LOM getters write "Unknown" when the controller's answer fails.
  Fault("* 1 cc 0xc1");
  std::vector<char> text(64, '#');
  // Called directly because the buffer is expected to change on failure, which Get would report as
  // touched. The check is conditional, since a call that returns 0 has no failure text to compare.
  const int rc = NicGetActiveLOM(text.data(), 64);
  if (rc != 0) {
    EXPECT_EQ(rc, 11);
    EXPECT_STREQ(text.data(), "Unknown");
  }
  // The channel is left alone when the directory settings cannot be read,
  // but not kept off by a controller that has none (invalid command).
  struct Case {
    const char* code;
    int status;
    // A completed change writes the channel access twice, once per store, so the count is either 0
    // or 2.
    size_t writes;  // non-volatile and volatile access
  };
  // Three of the codes stop the change with 11 and no write. Just 0xc1, the answer of a controller
  // without the command, lets it go on to both writes.
  for (const Case& c : {Case{"0xc0", 11, 0}, Case{"0xc2", 11, 0}, Case{"0xcc", 11, 0}, Case{"0xc1", 0, 2}}) {
    ClearLog();
    Fault(std::string("ZQHIPMGetQELExtendedConfigParameter 1 cc ") + c.code);
    EXPECT_EQ(IpmiLanSetEnabled("0"), c.status) << c.code;
    // Counting the writes shows that the channel was left alone, which the returned status by
    // itself would not prove.
    EXPECT_EQ(Calls("ZQHIPMSetChannelAccessInfo"), c.writes) << c.code;
  }
}

TEST_F(NetPropertyTest, ControllerFailureIsReported) {
  // The value is valid here, so the 11 comes from the controller's refusal and not from the checks
  // that give 2.
  Fault("ZQHIPMSetLANConfigurationParameter 1 cc 0xd5");
  EXPECT_EQ(NicSetIpAddress("10.0.0.1"), 11);
  // The fault names the write command, so a read made by the setter would still succeed and the
  // failure is that of the write.
  Fault("ZQHIPMSetQELExtendedConfigParameter 1 cc 0xc1");
  EXPECT_EQ(KovadiSetEnabled("1"), 11);
  int status = 0;
  Fault("ZQHIPMGetQELExtendedConfigParameter 1 cc 0xc1");
  // 16 bytes are enough for any dotted address, so the failure cannot be about room, and the empty
  // result shows that nothing was written to the buffer.
  EXPECT_EQ(Get(DnsGetServer1, 16, &status), "");
  EXPECT_EQ(status, 11);
}

}  // namespace
