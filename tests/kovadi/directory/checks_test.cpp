// Domain-name, e-mail and IPv6 checks, the Active Directory server
// validation and the indexed provider's path records.
#include <gtest/gtest.h>

#include <string>

#include "base/objpath.h"
#include "base/strutil.h"
#include "objmodel/providers/directory_provider.h"
#include "objmodel/providers/indexed_provider.h"
#include "objmodel/providers/ipv6_check.h"

namespace {

// Runs tables of sample texts through the validation functions and compares the plain status of
// each call. The name and address checks are tested alone first, then the Active Directory
// validation, which accepts a server given as a domain name, an IPv4 or an IPv6 address. The last
// test takes an index out of an object path with two specifications that differ only in record
// size. This struct pairs a text with the expected result for the checks that take one string.
struct TextCase {
  std::string text;
  int expected;
};

TEST(DirectoryChecks, DomainNames) {
  const TextCase cases[] = {
      {"", 0},           {"dc1.example.com", 1}, {"dc1", 0},        {"a..b", 0},       {"my_dc.example", 1},
      {"dc 1.example", 0}, {".example.com", 0},  {"-a.b", 0},       {"1.2.3.4", 0},    {"a.", 1},
      {"a-", 0},         {"a-.b-", 1},           {"a\x01.b", 1},    {"a\xc3\xa9.b", 1}, {"a/b.c", 0},
      {"a:b.c", 0},      {"a@b.c", 0},           {"Z.9", 1},        {"a[b].c", 1},
  };
  for (const TextCase& c : cases) EXPECT_EQ(StrIsDomainName(c.text.c_str()), c.expected) << c.text;
  EXPECT_EQ(StrIsDomainName(nullptr), 0);
}

TEST(DirectoryChecks, EmailAddresses) {
  std::string upper;
  for (char c = 'A'; c <= 'Z'; ++c) upper += c;
  // The total length decides the last two cases: 62 + 1 + 65 = 128 characters pass and 129 fail.
  // The part after the '@' needs no dot, as the alphabet case shows.
  const TextCase cases[] = {
      {"admin@example.com", 1}, {upper + "@" + upper + "9", 1}, {"admin@", 0}, {"@example.com", 0},
      {"@@a@b.c", 1},           {"admin.@example.com", 0},      {"a@b@c", 0},  {"a+b@c.d", 0},
      {"a_b-c.d@e-f.g", 1},     {"noatsign", 0},                {"", 0},       {"a@.b", 0},
      {std::string(62, 'a') + "@" + std::string(65, 'b'), 1},   {std::string(63, 'a') + "@" + std::string(65, 'b'), 0},
  };
  for (const TextCase& c : cases) EXPECT_EQ(StrIsEmailAddress(c.text.c_str()), c.expected) << c.text;
  EXPECT_EQ(StrIsEmailAddress(nullptr), 0);
}

TEST(DirectoryChecks, Ipv6Expansion) {
  struct Case {
    const char* text;
    const char* expanded;  // nullptr: not an address
  };
  // "::" is filled up to eight groups: "2001:DB8::a:b" has four, so four zero groups go in and the
  // letters become lower case. It must replace at least one group, so seven groups before it and
  // one after are refused. A text that ends in "::" is refused too.
  const Case cases[] = {
      {"::1", "0000:0000:0000:0000:0000:0000:0000:0001"},
      {"2001:db8::", nullptr},
      {"::", nullptr},
      {"1:2:3:4:5:6:7:8", "0001:0002:0003:0004:0005:0006:0007:0008"},
      {"1:2:3:4:5:6:7::8", nullptr},
      {"1:2:3:4:5:6:7:8::9", nullptr},
      {":::1", nullptr},
      {"12345::1", nullptr},
      {"::ffff:1.2.3.4", nullptr},
      {"2001:DB8::a:b", "2001:0db8:0000:0000:0000:0000:000a:000b"},
      {"1:2:3", nullptr},
      {":1:2:3:4:5:6:7:8", nullptr},
      {"1::2::3", nullptr},
  };
  for (const Case& c : cases) {
    // Eight groups of four digits and seven colons make 39 characters, 40 bytes with the
    // terminator. The 39-byte buffer below is therefore refused.
    char out[40] = {};
    EXPECT_EQ(MeIPv6ExpandAddress(c.text, out, sizeof out), c.expanded != nullptr ? 1 : 0) << c.text;
    if (c.expanded != nullptr) {
      EXPECT_STREQ(out, c.expanded) << c.text;
    }
  }
  char small[39];
  EXPECT_EQ(MeIPv6ExpandAddress("::1", small, sizeof small), 0);
}

TEST(DirectoryChecks, UsableIpv6Addresses) {
  // fe80 to feff is refused and fe7f just below it passes. "::" is refused, but the same address
  // written as eight zeros is accepted. The last two texts are 40 and 41 characters long, and only
  // the longer one fails, although both have too many digits in the last group.
  const TextCase cases[] = {
      {"2001:db8::1", 1}, {"::1", 0}, {"::", 0}, {"ff02::1", 0}, {"fe80::1", 0}, {"febf::1", 0},
      {"fec0::1", 0},     {"feff::1", 0}, {"fe7f::1", 1}, {"0:0:0:0:0:0:0:0", 1}, {"", 0},
      {"2001:0db8:0000:0000:0000:0000:0000:00001", 1}, {"2001:0db8:0000:0000:0000:0000:0000:000001", 0},
  };
  for (const TextCase& c : cases) EXPECT_EQ(MeIPv6IsUsableAddress(c.text.c_str()), c.expected) << c.text;
  EXPECT_EQ(MeIPv6IsUsableAddress(nullptr), 0);
}

TEST(DirectoryChecks, ActiveDirectoryServers) {
  const char* ad = "OEM_VORN_ActiveDirectory";
  struct Case {
    const char* property;
    const char* value;
    ObjMgrStatus expected;
  };
  const Case cases[] = {
      {"DomainController1", "", 0},           {"DomainController1", "x", 4},
      {"DomainController1", "10.0.0.1", 0},   {"DomainController1", "dc.example.com", 0},
      {"DomainController1", "dc", 4},         {"DomainController1", "dc..example", 4},
      {"DomainController1", "my_dc.example", 0}, {"DomainController1", "dc 1.example", 4},
      {"GlobalCatalog3", "2001:db8::5", 0},   {"GlobalCatalog3", "fe80::5", 4},
      {"DomainController3", "999.1.1.1", 4},  {"GlobalCatalog1", "gc1.example.com", 0},
      {"Timeout", "5", 0},                    {"QelName", "x", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MeADPropertyValidate(nullptr, ad, c.property, c.value, nullptr), c.expected) << c.property << c.value;
  // A null class, property or value gives 1, while an unexpected class name gives 4.
  EXPECT_EQ(MeADPropertyValidate(nullptr, nullptr, "DomainController1", "x", nullptr), 1u);
  EXPECT_EQ(MeADPropertyValidate(nullptr, ad, nullptr, "x", nullptr), 1u);
  EXPECT_EQ(MeADPropertyValidate(nullptr, ad, "DomainController1", nullptr, nullptr), 1u);
  EXPECT_EQ(MeADPropertyValidate(nullptr, "OEM_VORN_LDAP", "DomainController1", "x", nullptr), 4u);
  EXPECT_EQ(MeLdapRolePropValidate(nullptr, "OEM_VORN_LDAP_ROLE", "LDAPRoleGroupDN", std::string(1024, 'd').c_str(),
                                   nullptr),
            0u);
}

// A path whose key value needs more than the short record parses only into
// the long one.
TEST(DirectoryChecks, LongPathRecord) {
  // The insert puts ",x=" in front of the zeros, which makes them the value of a second key.
  const std::string path = "OEM_VORN_LDAP_ROLE.LDAPRoleGroupId=3" + std::string(400, '0').insert(0, ",x=");
  IndexedProviderSpec shortSpec{.key = "LDAPRoleGroupId", .minIndex = 1, .maxIndex = 5};
  IndexedProviderSpec longSpec = shortSpec;
  // Only the record size changes from the short specification, so a different result must come
  // from it.
  longSpec.pathRecordSize = kParsedObjectPathLongSize;
  // The leading zeros make the value long without changing the number, which is still 4.
  const std::string single = "OEM_VORN_LDAP_ROLE.LDAPRoleGroupId=" + std::string(300, '0') + "4";
  uint8_t index = 0;
  EXPECT_EQ(IndexedProviderGetIndex(shortSpec, single.c_str(), &index), 504u);
  EXPECT_EQ(IndexedProviderGetIndex(longSpec, single.c_str(), &index), 0u);
  EXPECT_EQ(index, 4);
  EXPECT_EQ(IndexedProviderGetIndex(longSpec, path.c_str(), &index), 4u);  // two keys
  // 0 and 6 lie just outside the allowed range of 1 to 5.
  EXPECT_EQ(IndexedProviderGetIndex(longSpec, "OEM_VORN_LDAP_ROLE.LDAPRoleGroupId=0", &index), 4u);
  EXPECT_EQ(IndexedProviderGetIndex(longSpec, "OEM_VORN_LDAP_ROLE.LDAPRoleGroupId=6", &index), 4u);
  EXPECT_EQ(IndexedProviderGetIndex(longSpec, "OEM_VORN_SSAD.RoleGroupId=1", &index), 4u);
}

}  // namespace
