// Network settings records against the simulated controller: the packed
// bytes each write sends, the caches, indexes and the token 32 forms.
#include <cstring>

#include "access/records_network.h"
#include "common/byteorder.h"
#include "net_fixture.h"

namespace {

using namespace qelnet;

// Adds helpers that turn the logged requests back into bytes. Tests use them to check what was
// sent as well as what a later read returns, because a wrong packing could go unseen if the read
// undid it in the same way.
class NetRecordsTest : public NetTest {
 protected:
  // The data bytes of the last extended-configuration write (after the
  // 11-byte request head and the 5-byte object header).
  std::vector<uint8_t> LastWrite() {
    const auto all = Requests("ZQHIPMSetQELExtendedConfigParameter");
    EXPECT_FALSE(all.empty());
    // EXPECT_FALSE lets the function go on after a failure, so it must return here before back()
    // is called on an empty list.
    if (all.empty()) return {};
    std::vector<uint8_t> bytes;
    // The first six characters of a log line are not data; after them come hex bytes separated by
    // spaces.
    std::istringstream in(all.back().substr(6));
    for (std::string hex; in >> hex;) bytes.push_back(uint8_t(std::stoul(hex, nullptr, 16)));
    return std::vector<uint8_t>(bytes.begin() + 16, bytes.end());
  }
  // The mask is the last two bytes of the object header, low byte first. Call this only after a
  // write has been logged, since it takes the last request without looking for an empty log.
  uint16_t LastMask() {
    const auto all = Requests("ZQHIPMSetQELExtendedConfigParameter");
    std::vector<uint8_t> bytes;
    std::istringstream in(all.back().substr(6));
    for (std::string hex; in >> hex;) bytes.push_back(uint8_t(std::stoul(hex, nullptr, 16)));
    return qel::GetLe16(&bytes[14]);
  }
  // Counts the read requests that reached the controller; a read served from the cache leaves the
  // number unchanged.
  size_t Reads() { return Calls("ZQHIPMGetQELExtendedConfigParameter"); }
};

TEST_F(NetRecordsTest, DnsNameLimitAndPackedLength) {
  QelDnsDdnsGroup dns{};
  // Text fields start with a length byte. A length of 65 is over the limit of 64 and must be
  // refused before anything is sent.
  dns.bytes[kDnsQelName] = 65;
  EXPECT_EQ(setQelDnsDdnsGroup(table_, 0x10, &dns), QELIPMI_BAD_LENGTH);
  EXPECT_EQ(ExtWrites(), 0u);
  dns.bytes[kDnsQelName] = 64;
  std::memset(dns.bytes + kDnsQelName + 1, 'n', 64);
  dns.bytes[kDnsEnabled] = 1;  // not masked: sent as 0
  ASSERT_EQ(setQelDnsDdnsGroup(table_, 0x10, &dns), 0u);
  const auto sent = LastWrite();
  // Texts travel at their real length, not at the width of the record: ten bytes come before the
  // name, then its length byte, its 64 characters and two more bytes, 77 together.
  ASSERT_EQ(sent.size(), 77u);
  EXPECT_EQ(sent[9], 0);
  EXPECT_EQ(sent[10], 64);
  EXPECT_EQ(LastMask(), 0x10);
  QelDnsDdnsGroup back{};
  // The read shows that the mask decides what the controller takes over: the name is new, while
  // the 0 sent for Enabled did not replace the stored 1.
  ASSERT_EQ(getQelDnsDdnsGroup(table_, &back), 0u);
  EXPECT_EQ(back.bytes[kDnsQelName], 64);
  EXPECT_EQ(back.bytes[kDnsEnabled], 1);  // the controller's own value stays
  EXPECT_EQ(std::string(reinterpret_cast<char*>(back.bytes + kDnsDomainName + 1), back.bytes[kDnsDomainName]),
            "example.test");
}

TEST_F(NetRecordsTest, IkeAndIpsecPackedBytes) {
  QelIkeGroup ike{};
  qel::PutLe16(ike.bytes + kIkeSaLifetime, 28800);
  ASSERT_EQ(setQelIkeGroup(table_, 2, 0x8, &ike), 0u);
  // 28800 is 0x7080, which goes out low byte first as 0x80 0x70 at offsets 3 and 4.
  EXPECT_EQ(LastWrite(), (std::vector<uint8_t>{0, 0, 0x00, 0x80, 0x70, 0, 0, 0, 0, 0}));
  QelIPSecGroup ipsec{};
  qel::PutLe32(ipsec.bytes + kIpsecTransformGroupSetting, 5);
  ASSERT_EQ(setQelIPSecGroup(table_, 16, 0x400, &ipsec), 0u);
  const auto sent = LastWrite();
  ASSERT_EQ(sent.size(), 23u);
  // Bytes 13 to 16 hold the setting as four bytes, low byte first. The offset holds because the
  // texts ahead of it are empty; a longer text would move it.
  EXPECT_EQ(std::vector<uint8_t>(sent.begin() + 13, sent.begin() + 17), (std::vector<uint8_t>{5, 0, 0, 0}));
  QelIPSecGroup back{};
  ASSERT_EQ(getQelIPSecGroup(table_, 16, &back), 0u);
  EXPECT_EQ(qel::GetLe32(back.bytes + kIpsecTransformGroupSetting), 5u);
  // A length of 41 is too long for the tunnel address and is refused because its mask bit is set.
  ipsec.bytes[kIpsecTunnelAddress] = 41;
  EXPECT_EQ(setQelIPSecGroup(table_, 1, 0x800, &ipsec), QELIPMI_BAD_LENGTH);
  for (uint8_t bad : {0, 17}) EXPECT_EQ(getQelIPSecGroup(table_, bad, &back), QELIPMI_INVALID_PARAM);
  QelIkeGroup ikeBack{};
  for (uint8_t bad : {0, 5}) EXPECT_EQ(getQelIkeGroup(table_, bad, &ikeBack), QELIPMI_INVALID_PARAM);
}

TEST_F(NetRecordsTest, CachePerGroupAndIndex) {
  QelIkeGroup ike{};
  ASSERT_EQ(getQelIkeGroup(table_, 1, &ike), 0u);
  ASSERT_EQ(getQelIkeGroup(table_, 2, &ike), 0u);
  // Both policies are now cached, so the two reads that follow must not raise this count.
  const size_t reads = Reads();
  ASSERT_EQ(getQelIkeGroup(table_, 1, &ike), 0u);
  ASSERT_EQ(getQelIkeGroup(table_, 2, &ike), 0u);
  EXPECT_EQ(Reads(), reads);
  ike.bytes[kIkeHash] = 3;
  // At this point ike still holds policy 2's values, but the mask 0x100 covers the hash alone, so
  // nothing else of policy 2 is written into policy 1.
  ASSERT_EQ(setQelIkeGroup(table_, 1, 0x100, &ike), 0u);
  ASSERT_EQ(getQelIkeGroup(table_, 2, &ike), 0u);
  EXPECT_EQ(Reads(), reads);  // policy 2 stays cached
  ASSERT_EQ(getQelIkeGroup(table_, 1, &ike), 0u);
  // The write dropped the cached copy of policy 1, so this read had to go to the controller and
  // sees the new hash.
  EXPECT_GT(Reads(), reads);
  EXPECT_EQ(ike.bytes[kIkeHash], 3);
  EXPECT_EQ(qel::GetLe16(ike.bytes + kIkeSaLifetime), 28800u);
}

// These records have no texts of varying length, so a write has a fixed size, 36, 6 or 49 bytes
// here, even when the mask selects one field.
TEST_F(NetRecordsTest, FixedRecordsTravelWhole) {
  QelLanTuneGroup tune{};
  qel::PutLe32(tune.bytes + kTuneMtu, 1400);
  ASSERT_EQ(setQelLanTuneGroup(table_, 0x8, &tune), 0u);
  EXPECT_EQ(LastWrite().size(), 36u);
  QelLanTuneGroup back{};
  ASSERT_EQ(getQelLanTuneGroup(table_, &back), 0u);
  EXPECT_EQ(qel::GetLe32(back.bytes + kTuneMtu), 1400u);
  EXPECT_EQ(qel::GetLe32(back.bytes + kTuneIpTtl), 64u);  // unmasked: kept by the controller
  QelNicLinkSetGroup link{};
  link.bytes[kLinkMode] = 2;
  ASSERT_EQ(setQelNicLinkSetGroup(table_, 0x8, &link), 0u);
  EXPECT_EQ(LastWrite().size(), 6u);
  QelIpv6Group v6{};
  ASSERT_EQ(setQelIpv6Group(table_, 0x1, &v6), 0u);
  EXPECT_EQ(LastWrite().size(), 49u);
  ASSERT_EQ(getQelIpv6Group(table_, &v6), 0u);
  uint32_t init = 0;
  ASSERT_EQ(getQelInitStatus(table_, &init), 0u);
  EXPECT_EQ(init, 1u);
}

TEST_F(NetRecordsTest, TeamingAndUrl) {
  QelNicTeamingGroup team{};
  team.bytes[kTeamArpTarget] = 9;
  std::memcpy(team.bytes + kTeamArpTarget + 1, "10.0.0.10", 9);
  qel::PutLe32(team.bytes + kTeamMiiMon, 250);
  // Two mask bits, 0x80 and 0x08, let one write change both fields.
  ASSERT_EQ(setQelNicTeamingGroup(table_, 0x88, &team), 0u);
  EXPECT_EQ(LastWrite().size(), 1u + 1 + 4 + 10 + 1 + 4 + 4 + 4 + 1);
  QelNicTeamingGroup back{};
  ASSERT_EQ(getQelNicTeamingGroup(table_, &back), 0u);
  EXPECT_EQ(qel::GetLe32(back.bytes + kTeamMiiMon), 250u);
  EXPECT_EQ(back.bytes[kTeamArpTarget], 9);
  QelIPv6URLGroup url{};
  // Byte 0 is the length and the text follows it; 81 characters are the most that fit, so 82 is
  // refused.
  url.bytes[0] = 82;
  EXPECT_EQ(setQelIPv6URLGroup(table_, 0x1, &url), QELIPMI_BAD_LENGTH);
  url.bytes[0] = 81;
  std::memset(url.bytes + 1, 'u', 81);
  ASSERT_EQ(setQelIPv6URLGroup(table_, 0x1, &url), 0u);
  QelIPv6URLGroup urlBack{};
  ASSERT_EQ(getQelIPv6URLGroup(table_, &urlBack), 0u);
  EXPECT_EQ(0, std::memcmp(url.bytes, urlBack.bytes, sizeof url.bytes));
}

TEST_F(NetRecordsTest, Ipv6ExtendedWriteAndReadForms) {
  QelIPv6ExtGroup v6{};
  const char* address = "2001:db8::10";
  v6.bytes[kV6Address] = uint8_t(std::strlen(address));
  std::memcpy(v6.bytes + kV6Address + 1, address, std::strlen(address));
  v6.bytes[kV6LinkLocalAddress] = 5;  // read only: goes out as an empty text
  ASSERT_EQ(setQelIPv6ExtGroup(table_, 0x2, &v6), 0u);
  const auto sent = LastWrite();
  // Enabled, Address, Gateway, PrefixLen, AutoConfig, two empty texts,
  // AutoDns, two DNS servers, six zero bytes.
  ASSERT_EQ(sent.size(), 1u + 1 + 12 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 6);
  // Byte 0 is Enabled, so the address length stands at byte 1. An empty text still costs its one
  // length byte, which is how the sum above comes to 28.
  EXPECT_EQ(sent[1], 12);
  v6.bytes[kV6DnsServer2] = 41;
  EXPECT_EQ(setQelIPv6ExtGroup(table_, 0x200, &v6), QELIPMI_BAD_LENGTH);
  // A controller record whose ExtendedAddress3 is empty.
  std::vector<uint8_t> record(812, 0);
  record[kV6ExtAddr2PrefixLength] = 48;
  // Entry 3 is left empty between filled ones. Entries sit at fixed places in the record, so the
  // empty one must neither end the reading nor shift entries 4 and 15.
  record[V6ExtPrefixLength(3)] = 0;
  record[V6ExtPrefixLength(4)] = 56;
  record[V6ExtAddress(4)] = 9;
  std::memcpy(&record[V6ExtAddress(4) + 1], "fd00::4:1", 9);
  record[V6ExtAddress(15)] = 3;
  std::memcpy(&record[V6ExtAddress(15) + 1], "::f", 3);
  record[253] = 0x77;  // reserved: not kept
  Put("extcfg.32.0", record);
  QelIPv6ExtGroup back{};
  // The read copies known fields instead of the whole block, which is why the reserved byte set
  // above comes back as 0.
  ASSERT_EQ(getQelIPv6ExtGroup(table_, &back), 0u);
  EXPECT_EQ(back.bytes[kV6ExtAddr2PrefixLength], 48);
  EXPECT_EQ(back.bytes[V6ExtAddress(3)], 0);
  EXPECT_EQ(back.bytes[V6ExtPrefixLength(4)], 56);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(back.bytes + V6ExtAddress(4) + 1), 9), "fd00::4:1");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(back.bytes + V6ExtAddress(15) + 1), 3), "::f");
  EXPECT_EQ(back.bytes[253], 0);
}

}  // namespace
