// The network providers' checks and methods, the IPMI LAN key handling, the
// IPsec and IKE policy properties and the PET slots, against the simulated
// controller where a check reads it.
#include <cstring>
#include <deque>
#include <vector>
#include <string>

#include "access/lan.h"
#include "access/records_network.h"
#include "net_fixture.h"
#include "objmodel/classes/network_classes.h"
#include "objmodel/instance.h"
#include "objmodel/providers/indexed_provider.h"
#include "objmodel/providers/ipv6_check.h"
#include "objmodel/providers/network_provider.h"
#include "property/ipsec.h"
#include "property/network.h"

namespace {

// Adds to NetTest callers whose rights each test chooses. A call to Provider() stores a context
// and returns an object pointing at it, so one test can keep several callers with different rights
// alive side by side, as the encryption key test does with all, none and some.
class NetProviderTest : public NetTest {
 protected:
  // The rights land in the first member of AuthContext. The other members of the returned object,
  // ops among them, stay zeroed, so a test that needs ops sets it itself.
  ProviderObject Provider(uint32_t rights) {
    auth_.push_back({rights, 1, 1});
    ProviderObject p{};
    p.authContext = &auth_.back();
    return p;
  }
  // A deque keeps its elements in place when push_back grows it, so the authContext pointers
  // handed out earlier stay valid. A vector could move the contexts and leave those pointers
  // dangling.
  std::deque<AuthContext> auth_;
};

// Property functions of a table row by name.
const IndexedPropertyTableEntry& Row(const IndexedPropertyTableEntry* table, const char* name) {
  // The table has no stored length; a row with a null name ends it.
  for (const IndexedPropertyTableEntry* r = table; r->name != nullptr; ++r)
    if (std::strcmp(r->name, name) == 0) return *r;
  // ADD_FAILURE marks the test as failed but does not stop it, and the function must still return
  // a reference, so an unknown name yields the first row.
  ADD_FAILURE() << name;
  return *table;
}

TEST(NetChecks, SubnetMasks) {
  const struct {
    const char* mask;
    ObjMgrStatus expected;
  } cases[] = {{"255.255.255.0", 0}, {"255.255.254.0", 0}, {"0.0.0.0", 0},         {"255.255.255.254", 0},
               {"128.0.0.0", 0},     {"255.255.255.255", 4}, {"255.0.255.0", 4}, {"255.255.253.0", 4},
               {"255.255.0.1", 4},   {"255.255.0", 4},       {"a.b.c.d", 4},     {"256.0.0.0", 4}};
  for (const auto& c : cases) EXPECT_EQ(MeNicValidateSubnetMask(c.mask), c.expected) << c.mask;
  EXPECT_EQ(MeNicValidateSubnetMask(nullptr), 4u);
}

// The expansion takes "::" at the start or between groups, but not at the end, so "2001:db8::" and
// "::" are refused here. The gap must also stand for at least one group: "1:2:3:4::5:6:7" has
// seven groups and gains one 0000, while "1:2:3:4:5:6:7::8" already has eight and is refused.
TEST(NetChecks, Ipv6ExpansionRefusesEmptyPieces) {
  const struct {
    const char* text;
    const char* expanded;
  } cases[] = {
      {"::1", "0000:0000:0000:0000:0000:0000:0000:0001"},
      {"1:2:3:4:5:6:7:8", "0001:0002:0003:0004:0005:0006:0007:0008"},
      {"2001:db8::1", "2001:0db8:0000:0000:0000:0000:0000:0001"},
      {"2001:db8::", nullptr},        {"::", nullptr},
      {"1:2:3:4:5:6:7::8", nullptr},  {"1:2:3:4:5:6:7:8::9", nullptr},
      {":::1", nullptr},              {"12345::1", nullptr},
      {"::ffff:1.2.3.4", nullptr},    {"1:2:3:4:5:6:7:8:", nullptr},
      {"1:2::3:", nullptr},           {":1:2:3:4:5:6:7:8", nullptr},
      {"1::2::3", nullptr},           {"1:2:3:4:5:6:7::", nullptr},
      {":1::2", nullptr},             {"1:2:3:4::5:6:7", "0001:0002:0003:0004:0000:0005:0006:0007"},
  };
  for (const auto& c : cases) {
    // Eight groups of four digits and seven colons make 39 characters, and the terminator makes
    // 40.
    char out[40] = {};
    const int rc = MeIPv6ExpandAddress(c.text, out, sizeof out);
    EXPECT_EQ(rc, c.expanded ? 1 : 0) << c.text;
    // A refusal is judged by the return value 0 alone; what the buffer then holds is left
    // unchecked.
    if (c.expanded) {
      EXPECT_STREQ(out, c.expanded) << c.text;
    }
  }
  EXPECT_EQ(MeIPv6IsUsableAddress("1:2:3:4:5:6:7:8:"), 0);
}

// The rules differ by property. Address takes "::" but refuses loopback, link-local, site-local,
// multicast and empty text, whereas Gateway takes both fe80::1 and an empty text. The DNS servers
// also accept an empty text. PrefixLen=zzz passes, so a 0 from this check does not prove that a
// prefix length is a number.
TEST(NetChecks, Ipv6AndDnsValidation) {
  const struct {
    const char* property;
    const char* value;
    ObjMgrStatus expected;
  } ipv6[] = {{"Address", "::", 0},      {"Address", "::1", 4},       {"Address", "fe80::1", 4},
              {"Address", "ff02::1", 4}, {"Address", "fec0::1", 4},   {"Address", "2001:db8::1", 0},
              {"Address", "", 4},        {"Gateway", "x", 4},         {"Gateway", "fe80::1", 0},
              {"Gateway", "a-b", 4},     {"Gateway", "", 0},          {"DnsServer1", "::", 0},
              {"DnsServer1", "", 0},     {"DnsServer2", "::1", 4},    {"DnsServer2", "2001:db8::53", 0},
              {"PrefixLen", "zzz", 0}};
  for (const auto& c : ipv6)
    EXPECT_EQ(MeIPv6PropertyValidate(nullptr, "OEM_VORN_IPv6LanNetworking", c.property, c.value, nullptr),
              c.expected)
        << c.property << "=" << c.value;
  const struct {
    const char* property;
    const char* value;
    ObjMgrStatus expected;
  } dns[] = {{"QelName", "-ctl", 4},      {"QelName", "ctl-1", 0},       {"QelName", "", 0},
             {"QelName", "ctl_1", 4},     {"DomainName", ".example", 4}, {"DomainName", "example.test", 0},
             {"DomainName", "", 0},       {"Server1", "127.0.0.1", 4},   {"Server1", "0.0.0.0", 0},
             {"Server2", "10.0.0.53", 0}, {"Server2", "224.0.0.1", 4},   {"Server2", "ten", 4},
             {"Enabled", "x", 0}};
  for (const auto& c : dns)
    EXPECT_EQ(MeDnsPropertyValidate(nullptr, "OEM_VORN_DNS", c.property, c.value, nullptr), c.expected)
        << c.property << "=" << c.value;
  // The value "a" would be a fine name, so the refusal comes from the class name, which belongs to
  // another provider.
  EXPECT_EQ(MeDnsPropertyValidate(nullptr, "OEM_VORN_NIC", "QelName", "a", nullptr), 4u);
  // Null is refused although an empty QelName passes, so callers must keep the two apart.
  EXPECT_EQ(MeDnsPropertyValidate(nullptr, "OEM_VORN_DNS", "QelName", nullptr, nullptr), 4u);
}

TEST_F(NetProviderTest, NicAddressesDependOnDhcp) {
  const struct {
    const char* property;
    const char* value;
    ObjMgrStatus off;
    ObjMgrStatus on;
  } cases[] = {{"IpAddress", "127.0.0.1", 4, 4}, {"IpAddress", "0.1.2.3", 4, 4}, {"IpAddress", "224.0.0.1", 4, 4},
               {"IpAddress", "10.0.0.1", 0, 7},  {"Gateway", "0.0.0.0", 0, 0},   {"Gateway", "10.0.0.254", 0, 7},
               {"Gateway", "10.0.0", 4, 4},      {"Mode", "9", 0, 0}};
  for (bool dhcp : {false, true}) {
    // The check reads the DHCP state from the controller, so the state has to be written before
    // the cases run.
    ASSERT_EQ(NicSetDhcpEnabled(dhcp ? "1" : "0"), 0);
    for (const auto& c : cases)
      EXPECT_EQ(MeNicPropertyValidate(nullptr, "OEM_VORN_NIC", c.property, c.value, nullptr), dhcp ? c.on : c.off)
          << c.property << "=" << c.value << " dhcp " << dhcp;
  }
  EXPECT_EQ(MeNicPropertyValidate(nullptr, "OEM_VORN_DNS", "IpAddress", "10.0.0.1", nullptr), 4u);
  ASSERT_EQ(NicSetDhcpEnabled("0"), 0);
  Fault("ZQHIPMGetLANConfigurationParameter 1 cc 0xc1");
  EXPECT_EQ(MeNicPropertyValidate(nullptr, "OEM_VORN_NIC", "IpAddress", "10.0.0.1", nullptr), 1u);
}

TEST_F(NetProviderTest, NicMethods) {
  char out[64] = {};
  // Starts at a value that no call here is expected to store, so the 0 checked after Reset proves
  // that the method wrote its status.
  uint32_t methodStatus = 99;
  ProviderObject p = Provider(0x1);
  EXPECT_EQ(MeNicInvokeMethod(&p, "OEM_VORN_NIC", "Reset", nullptr, sizeof out, out, &methodStatus), 0u);
  EXPECT_EQ(methodStatus, 0u);
  // Reset reports success without sending anything to the controller.
  EXPECT_EQ(AllRequests(), 0u);
  p = Provider(0x2);
  // A return value of 2 means that the caller lacks the right; it is not the same as a 2 in
  // methodStatus.
  EXPECT_EQ(MeNicInvokeMethod(&p, "OEM_VORN_NIC", "GetArpInfo", nullptr, sizeof out, out, &methodStatus), 2u);
  // Two results are kept apart: the return value 0 says the call was dispatched, while
  // methodStatus carries how the method itself ended.
  EXPECT_EQ(MeNicInvokeMethod(&p, "OEM_VORN_NIC", "GetInterfaceInfo", nullptr, sizeof out, out, &methodStatus), 0u);
  EXPECT_EQ(methodStatus, 2u);  // not supported by the controller
  p = Provider(0x100);
  EXPECT_EQ(MeNicInvokeMethod(&p, "OEM_VORN_NIC", "SendPing", nullptr, sizeof out, out, &methodStatus), 7u);
  EXPECT_EQ(MeNicInvokeMethod(&p, "OEM_VORN_NIC", "Ping", nullptr, sizeof out, out, &methodStatus), 7u);
  EXPECT_EQ(MeNicInvokeMethod(&p, "OEM_VORN_NIC", "GetTeamingInfo", nullptr, sizeof out, out, &methodStatus), 2u);
  // A null methodStatus is refused with 4 rather than written through.
  EXPECT_EQ(MeNicInvokeMethod(&p, "OEM_VORN_NIC", "Reset", nullptr, sizeof out, out, nullptr), 4u);
}

TEST_F(NetProviderTest, EncryptionKeyIsCheckedDigitByDigit) {
  ProviderObject all = Provider(0x1ff);
  // Forty hex digits are the longest key text, two for each of the 20 key bytes.
  const std::string key40 = "00112233445566778899aabbccddeeff01234567";
  const struct {
    std::string value;
    ObjMgrStatus expected;
  } cases[] = {{key40, 0},
               {"0x" + key40.substr(0, 38), 4},
               {key40 + "8", 4},
               {"123", 4},
               {"12g4", 4},
               {"", 0},
               {"ABCD", 0}};
  // Each refused text breaks one rule. The "0x" form is exactly 40 characters long, so its length
  // is fine and the x is what fails; 41 digits are too many; "123" has an odd count; "12g4" has an
  // even count but a letter that is no hex digit.
  for (const auto& c : cases)
    EXPECT_EQ(MeIpmiLanPropertyValidate(&all, "OEM_VORN_IPMILan", "EncryptionKey", c.value.c_str(), nullptr),
              c.expected)
        << c.value;
  // The rights check belongs to the key and not to the class: without rights the key is already
  // refused at validation, while Enabled still passes.
  ProviderObject none = Provider(0);
  EXPECT_EQ(MeIpmiLanPropertyValidate(&none, "OEM_VORN_IPMILan", "EncryptionKey", "ABCD", nullptr), 2u);
  EXPECT_EQ(MeIpmiLanPropertyValidate(&none, "OEM_VORN_IPMILan", "Enabled", "1", nullptr), 0u);

  // Four digits store two bytes and eighteen zeros.
  ASSERT_EQ(MeIpmiLanSetProperty(&all, "OEM_VORN_IPMILan", "EncryptionKey", "a1B2"), 0u);
  uint8_t raw[20] = {};
  // Reads the stored bytes below the property layer, so the byte order is seen without the text
  // conversion: "a1" must become the first byte and "B2" the second.
  ASSERT_EQ(IpmiLanGetEncryptionKey(raw, 20), 0);
  EXPECT_EQ(raw[0], 0xa1);
  EXPECT_EQ(raw[1], 0xb2);
  for (size_t i = 2; i < 20; ++i) EXPECT_EQ(raw[i], 0) << i;
  // Forty digits and the terminator; one byte less is refused further down with 4.
  char text[41] = {};
  ASSERT_EQ(MeIpmiLanGetProperty(&all, "OEM_VORN_IPMILan", "EncryptionKey", sizeof text, text), 0u);
  // The key comes back at full length and in upper case: "a1B2" returns as A1B2 followed by 36
  // zeros, two for each of the 18 filled bytes.
  EXPECT_EQ(std::string(text), "A1B2" + std::string(36, '0'));
  EXPECT_EQ(MeIpmiLanGetProperty(&all, "OEM_VORN_IPMILan", "EncryptionKey", 40, text), 4u);
  // A "0x" text is never read as a key, whatever the caller checked before.
  ClearLog();
  EXPECT_EQ(MeIpmiLanSetProperty(&all, "OEM_VORN_IPMILan", "EncryptionKey", ("0x" + key40.substr(0, 38)).c_str()),
            1u);
  // An empty key passes validation but is refused by the setter, so a 0 from the validator does
  // not promise that the write will succeed.
  EXPECT_EQ(MeIpmiLanSetProperty(&all, "OEM_VORN_IPMILan", "EncryptionKey", ""), 1u);
  // Both refusals happen before anything goes to the controller.
  EXPECT_EQ(AllRequests(), 0u);
  // 0xff differs from 0x1ff in bit 0x100 alone, which shows that reading and writing the key both
  // depend on that bit.
  ProviderObject some = Provider(0xff);
  EXPECT_EQ(MeIpmiLanSetProperty(&some, "OEM_VORN_IPMILan", "EncryptionKey", "ABCD"), 2u);
  EXPECT_EQ(MeIpmiLanGetProperty(&some, "OEM_VORN_IPMILan", "EncryptionKey", sizeof text, text), 2u);
  // The same key passed validation above, so the 1 here is the controller's refusal handed on to
  // the caller.
  Fault("* 1 cc 0xc1");
  EXPECT_EQ(MeIpmiLanSetProperty(&all, "OEM_VORN_IPMILan", "EncryptionKey", key40.c_str()), 1u);
}

TEST_F(NetProviderTest, PetStateAndCommunity) {
  // Neither 0 nor 1, so the first read must really store a result.
  uint32_t state = 9;
  ASSERT_EQ(setPetState(table_, 0), 0u);
  ASSERT_EQ(getPetState(table_, &state), 0u);
  EXPECT_EQ(state, 0u);
  ASSERT_EQ(setPetState(table_, 1), 0u);
  ASSERT_EQ(getPetState(table_, &state), 0u);
  EXPECT_EQ(state, 1u);
  uint32_t enabled = 0;
  ASSERT_EQ(getLanChanState(table_, &enabled), 0u);
  EXPECT_EQ(enabled, 1u);  // alerting leaves the access mode alone
  // Eighteen characters is the longest community name, and the terminator needs the nineteenth
  // byte. The two long names below sit on either side of that limit.
  char name[19] = {};
  ASSERT_EQ(setLanPetCommunityName(table_, "public"), 0u);
  ASSERT_EQ(getLanPetCommunityName(table_, name), 0u);
  EXPECT_STREQ(name, "public");
  EXPECT_EQ(setLanPetCommunityName(table_, "nineteen-characters"), QELIPMI_INVALID_PARAM);
  ASSERT_EQ(setLanPetCommunityName(table_, "eighteen-character"), 0u);
  ASSERT_EQ(getLanPetCommunityName(table_, name), 0u);
  EXPECT_STREQ(name, "eighteen-character");
}

// Policies are numbered from 1: IKE has 1 to 4 and IPsec 1 to 16. Both 0 and the first number past
// the end must give 2 from each row's getter and setter.
TEST_F(NetProviderTest, PolicyIndexesOutOfRange) {
  for (const IndexedPropertyTableEntry* t : {oemIkePropertyTable, oemIpSecPropertyTable}) {
    const uint8_t beyond = t == oemIkePropertyTable ? 5 : 17;
    for (const IndexedPropertyTableEntry* r = t; r->name != nullptr; ++r) {
      char buffer[64] = {};
      for (uint8_t index : {uint8_t(0), beyond}) {
        EXPECT_EQ(r->getter(index, buffer, sizeof buffer), 2) << r->name << " " << int(index);
        // Rows without a setter are read only, such as IPSecurityId, so callers must test the
        // pointer before using it.
        if (r->setter) {
          EXPECT_EQ(r->setter(index, "1"), 2) << r->name << " " << int(index);
        }
      }
    }
  }
  // The range is checked before any request is built, so a bad index costs no controller traffic.
  EXPECT_EQ(AllRequests(), 0u);
  // Four bytes is the smallest buffer the id getter accepts. Three are refused even though "3" and
  // its terminator would need two.
  char four[4] = {};
  EXPECT_EQ(Row(oemIkePropertyTable, "IKeyExchangeId").getter(3, four, 4), 0);
  EXPECT_STREQ(four, "3");
  EXPECT_EQ(Row(oemIkePropertyTable, "IKeyExchangeId").getter(3, four, 3), 2);
  EXPECT_EQ(Row(oemIpSecPropertyTable, "IPSecurityId").setter, nullptr);
}

TEST_F(NetProviderTest, PolicySettersAndGetters) {
  const struct {
    const IndexedPropertyTableEntry* table;
    const char* row;
    uint8_t index;
    const char* value;
    int status;
    const char* readBack;  // nullptr: not read back
  } cases[] = {
      {oemIkePropertyTable, "PFSmode", 1, "3", 2, nullptr},
      {oemIkePropertyTable, "PFSmode", 1, "2", 0, "2"},
      {oemIkePropertyTable, "Encryption", 4, "1", 0, "1"},
      {oemIkePropertyTable, "SAlifetime", 2, "28800", 0, "28800"},
      {oemIkePropertyTable, "FilterPolicyName", 2, "web-policy", 0, "web-policy"},
      {oemIkePropertyTable, "FilterPolicyName", 2, "twenty-one-characters", 2, nullptr},
      {oemIpSecPropertyTable, "RemotePrefix", 3, "", 2, nullptr},
      {oemIpSecPropertyTable, "RemotePrefix", 3, "8", 0, "8"},
      {oemIpSecPropertyTable, "TransformGroupSetting", 16, "65537", 0, "1"},
      {oemIpSecPropertyTable, "LocalPortDirection", 5, "yes", 2, nullptr},
      {oemIpSecPropertyTable, "LocalPortDirection", 5, "1", 0, "1"},
      {oemIpSecPropertyTable, "RemoteAddress", 6, "", 0, ""},
      {oemIpSecPropertyTable, "TunnelAddress", 7, "2001:db8::7", 0, "2001:db8::7"},
      {oemIpSecPropertyTable, "LocalPort", 8, "443", 0, "443"},
  };
  // Status 2 marks a refused value and 0 a stored one. An empty text is refused for the number
  // RemotePrefix but clears the text RemoteAddress. "twenty-one-characters" is as long as it says
  // and too long for FilterPolicyName. TransformGroupSetting 65537 is 0x10001 and reads back as 1,
  // its low 16 bits.
  for (const auto& c : cases) {
    const IndexedPropertyTableEntry& r = Row(c.table, c.row);
    EXPECT_EQ(r.setter(c.index, c.value), c.status) << c.row << "=" << c.value;
    if (c.readBack == nullptr) continue;
    char buffer[64] = {};
    ASSERT_EQ(r.getter(c.index, buffer, sizeof buffer), 0) << c.row;
    EXPECT_STREQ(buffer, c.readBack) << c.row;
  }
  // One field and its mask alone.
  ClearLog();
  ASSERT_EQ(Row(oemIkePropertyTable, "PFSmode").setter(1, "2"), 0);
  QelIkeGroup ike{};
  // Reads the whole group through the record function, which checks that the row's text ended up
  // at the byte offset the record layout gives to this field.
  ASSERT_EQ(getQelIkeGroup(table_, 1, &ike), 0u);
  EXPECT_EQ(ike.bytes[qelnet::kIkePfsMode], 2);
  char small[20] = {};
  // Twenty bytes are refused for FilterPolicyName, where the 64 bytes used above were enough.
  EXPECT_EQ(Row(oemIpSecPropertyTable, "FilterPolicyName").getter(1, small, 20), 2);
  Fault("ZQHIPMSetQELExtendedConfigParameter 1 cc 0xc1");
  // A failure of the controller gives 11, so it can be told from the 2 of a bad value or index.
  EXPECT_EQ(Row(oemIpSecPropertyTable, "LocalPort").setter(9, "80"), 11);
}

TEST_F(NetProviderTest, PolicyPathsAndInstances) {
  uint8_t index = 0;
  EXPECT_EQ(IndexedProviderGetIndex(kIpSecSpec, "OEM_VORN_IPSec.IPSecurityId=16", &index), 0u);
  EXPECT_EQ(index, 16);
  // The number is judged before it is narrowed to the uint8_t index: 272 is 256 + 16 and would
  // otherwise pass as policy 16. The key name is case sensitive, and a second key in the path is
  // refused.
  for (const char* bad : {"OEM_VORN_IPSec.IPSecurityId=17", "OEM_VORN_IPSec.IPSecurityId=0",
                          "OEM_VORN_IPSec.IPSecurityId=272", "OEM_VORN_IPSec.IPSecurityId=3,Other=1",
                          "OEM_VORN_IPSec.ipsecurityid=3"})
    EXPECT_EQ(IndexedProviderGetIndex(kIpSecSpec, bad, &index), 4u) << bad;
  EXPECT_EQ(IndexedProviderGetIndex(kIkeSpec, "OEM_VORN_Ike.IKeyExchangeId=5", &index), 4u);
  EXPECT_EQ(IndexedProviderGetIndex(kIkeSpec, "OEM_VORN_Ike.IKeyExchangeId=4", &index), 0u);
  // Taking a path apart needs no controller.
  EXPECT_EQ(AllRequests(), 0u);

  ProviderObject p = Provider(0x3);
  p.ops = IndexedProviderOps<kIpSecSpec>();
  const char* path = "OEM_VORN_IPSec.IPSecurityId=3";
  EXPECT_EQ(IndexedModifyInstance(kIpSecSpec, &p, path, "FilterPolicyName=web"), 0u);
  // An unknown property name fails the call with 1 instead of being skipped.
  EXPECT_EQ(IndexedModifyInstance(kIpSecSpec, &p, path, "Bogus=1"), 1u);
  ClearLog();
  // A name inside another pair's name is not taken for that pair.
  EXPECT_EQ(IndexedModifyInstance(kIpSecSpec, &p, path, "RemotePortDirection=1"), 0u);
  // The log was cleared just before, so a count of one shows that a single property was written.
  EXPECT_EQ(ExtWrites(), 1u);
  char value[64] = {};
  EXPECT_EQ(IndexedGetProperty(kIpSecSpec, &p, path, "FilterPolicyName", sizeof value, value), 0u);
  EXPECT_STREQ(value, "web");
  // The key names the policy and its row has no setter, so it cannot be changed through an
  // instance.
  EXPECT_EQ(IndexedSetProperty(kIpSecSpec, &p, path, "IPSecurityId", "4"), 1u);

  std::vector<char> storage(4096);
  InstanceBuffer* instance = InstanceInit(storage.data(), uint32_t(storage.size()));
  ASSERT_NE(instance, nullptr);
  // The fourth argument picks properties by a part of their name: "Port" matches ProtocolPort and
  // LocalPortDirection but not FilterPolicyName. The key IPSecurityId is included although it does
  // not match, so the instance can still be identified.
  ASSERT_EQ(IndexedGetInstance(kIpSecSpec, &p, path, "Port", instance), 0u);
  EXPECT_STREQ(InstanceGetPropertyValue(instance, "IPSecurityId"), "3");
  for (const char* name : {"ProtocolPort", "LocalPortDirection", "RemotePortDirection"})
    EXPECT_NE(InstanceGetPropertyValue(instance, name), nullptr) << name;
  EXPECT_EQ(InstanceGetPropertyValue(instance, "FilterPolicyName"), nullptr);
}

}  // namespace
