// The directory and security settings records against the stand-in
// controller: packed forms, per-index caches, index ranges, limits.
#include <cstring>
#include <string>

#include "access/records_directory.h"
#include "access/records_security.h"
#include "access_fixture.h"
#include "common/byteorder.h"

namespace {

namespace d = qeldir;

class DirectoryTest : public AccessTest {
 protected:
  void SetUp() override {
    AccessTest::SetUp();
    Start();
  }
  // The stored record of a token in the stand-in's full-width wire form.
  std::vector<uint8_t> Stored(uint8_t token, uint8_t index = 0) {
    std::vector<uint8_t> bytes;
    qelsim::StoreGet("extcfg." + std::to_string(token) + "." + std::to_string(index), &bytes);
    return bytes;
  }
  size_t Count(const char* function) {
    std::string log;
    qelsim::ReadTextFile(qelsim::StatePath("requests.log"), &log);
    size_t n = 0;
    // The search restarts one character after each hit, so this counts plain substrings. A name
    // that also begins a longer function name would count both, which the tab at the end of the
    // caller's search text prevents.
    for (size_t at = log.find(function); at != std::string::npos; at = log.find(function, at + 1)) ++n;
    return n;
  }
};

TEST_F(DirectoryTest, LdapPortAloneSendsEmptyTextsAndThePort) {
  QelLDAPCfg record{};
  qel::PutLe16(record.bytes + d::kLdapPort, 636);
  // Giving the unselected base DN real content shows that mask 0x4 alone decides what is sent; the
  // read below must still find its length at 0.
  std::memcpy(record.bytes + d::kLdapBaseDn + 1, "dc=x", 4);  // not selected: not sent
  record.bytes[d::kLdapBaseDn] = 4;
  ClearLog();
  ASSERT_EQ(setQelLDAPCfg(table_, 0x4, &record), QELIPMI_SUCCESS);
  QelLDAPCfg back{};
  ASSERT_EQ(getQelLDAPCfg(table_, &back), QELIPMI_SUCCESS);
  EXPECT_EQ(qel::GetLe16(back.bytes + d::kLdapPort), 636);
  EXPECT_EQ(back.bytes[d::kLdapBaseDn], 0);
  // 1 + 2 + 2 + 1 + 1 + 1 + 1 + 1 + 1 + 2 + 1 bytes, behind the 5-byte header.
  std::string log;
  qelsim::ReadTextFile(qelsim::StatePath("requests.log"), &log);
  // The empty texts shrink to their bare length fields, so 14 data bytes and the 5-byte header
  // make 19, logged as 0x13.
  EXPECT_NE(log.find("count=0x13"), std::string::npos) << log;
  // The bind password object is hidden in the log.
  EXPECT_NE(log.find("bytes hidden"), std::string::npos);
}

TEST_F(DirectoryTest, ReservedTextTravelsAsItsLengthOfZeros) {
  QelAdCfg record{};
  record.bytes[d::kAdReserved] = 5;
  std::memcpy(record.bytes + d::kAdReserved + 1, "xxxxx", 5);
  record.bytes[d::kAdSso] = 1;
  ASSERT_EQ(setQelAdCfg(table_, 0x4 | 0x100, &record), QELIPMI_SUCCESS);
  const std::vector<uint8_t> stored = Stored(7);
  ASSERT_GT(stored.size(), 8u);
  EXPECT_EQ(stored[5], 5);
  // The length byte in front keeps its 5 while the five 'x' characters must have become zeros.
  // This looks at the controller's copy, not at the record read back.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(stored[6 + i], 0);
  QelAdCfg back{};
  ASSERT_EQ(getQelAdCfg(table_, &back), QELIPMI_SUCCESS);
  EXPECT_EQ(back.bytes[d::kAdReserved], 5);
  EXPECT_EQ(back.bytes[d::kAdSso], 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(back.bytes[778 + i], 0);
}

TEST_F(DirectoryTest, SrvLookUpKeepsLengthsInFrontAndCharactersBehind) {
  QelAdSrvLookUp record{};
  record.bytes[d::kSrvAddNameLength] = 3;
  std::memcpy(record.bytes + d::kSrvAddNameChars, "add", 3);
  record.bytes[d::kSrvGRootLength] = 2;
  std::memcpy(record.bytes + d::kSrvGRootChars, "gc", 2);
  ASSERT_EQ(setQelAdSrvLookUp(table_, 0x4 | 0x10, &record), QELIPMI_SUCCESS);
  QelAdSrvLookUp back{};
  ASSERT_EQ(getQelAdSrvLookUp(table_, &back), QELIPMI_SUCCESS);
  EXPECT_EQ(std::memcmp(back.bytes, record.bytes, sizeof record.bytes), 0);
}

TEST_F(DirectoryTest, IndexedCachesAreDroppedPerIndex) {
  QelUdCfg record{};
  // Fills the caches of three neighbouring indexes, so that the later reads show whether the write
  // to index 3 also dropped 2 or 4.
  for (uint8_t index : {2, 3, 4}) ASSERT_EQ(getQelUdCfg(table_, index, &record), QELIPMI_SUCCESS);
  ClearLog();
  record.bytes[0] = 2;
  std::memcpy(record.bytes + 1, "ab", 2);
  ASSERT_EQ(setQelUdCfg(table_, 3, 0x1, &record), QELIPMI_SUCCESS);
  for (uint8_t index : {2, 3, 4}) ASSERT_EQ(getQelUdCfg(table_, index, &record), QELIPMI_SUCCESS);
  EXPECT_EQ(Count("ZQHIPMGetQELExtendedConfigParameter\t"), 2u);  // index 3 only: header and one piece
  // The loop reuses one record, which now holds index 4, the last one read. Its length byte of 0
  // shows that the cached entry did not pick up the "ab" written to index 3.
  EXPECT_EQ(std::memcmp(record.bytes, "\0", 1), 0);  // index 4 is still empty
  for (uint8_t bad : {0, 41}) {
    EXPECT_EQ(getQelUdCfg(table_, bad, &record), QELIPMI_INVALID_PARAM);
    EXPECT_EQ(setQelUdCfg(table_, bad, 0x1, &record), QELIPMI_INVALID_PARAM);
  }
  QelLDAPRoleGroupCfg role{};
  EXPECT_EQ(getQelLDAPRoleGroupCfg(table_, 6, &role), QELIPMI_INVALID_PARAM);
  // This text has a two-byte length in front. A length of 1026 is over its limit and gives a bad
  // length, whereas the index 6 above gives an invalid parameter.
  qel::PutLe16(role.bytes, 1026);
  EXPECT_EQ(setQelLDAPRoleGroupCfg(table_, 1, 0x1, &role), QELIPMI_BAD_LENGTH);
}

TEST_F(DirectoryTest, SecurityRecordsLimitsAndKeyStatus) {
  QelEmailAlertCfg email{};
  EXPECT_EQ(setQelEmailAlertCfg(table_, 5, 0x2, &email), QELIPMI_INVALID_PARAM);
  email.bytes[qelsec::kEmailAddress] = 65;
  EXPECT_EQ(setQelEmailAlertCfg(table_, 1, 0x2, &email), QELIPMI_BAD_LENGTH);
  QelSslCfg ssl{};
  ssl.bytes[qelsec::kSslCountry] = 5;
  EXPECT_EQ(setQelSslCfg(table_, 0x40, &ssl), QELIPMI_BAD_LENGTH);
  uint32_t word = 0;
  // The value 0x1ff needs nine bits, so the round trip also shows that it is not cut to a byte.
  ASSERT_EQ(setQelUserPriv(table_, 3, 0x1ff), QELIPMI_SUCCESS);
  ASSERT_EQ(getQelUserPriv(table_, 3, &word), QELIPMI_SUCCESS);
  EXPECT_EQ(word, 0x1ffu);
  EXPECT_EQ(getQelUserPriv(table_, 17, &word), QELIPMI_INVALID_PARAM);
}

}  // namespace
