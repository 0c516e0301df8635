// Active Directory and CSR property functions against the stand-in: limits,
// buffer minimums, value forms, what reaches the controller, and the CSR
// generation, status and download.
#include <cstring>
#include <string>
#include <vector>

#include "access_fixture.h"
#include "property/activedirectory.h"
#include "property/csr.h"
#include "property/syscore.h"

namespace {

const PropertyTableEntry& Row(const PropertyTableEntry* table, const char* name) {
  for (const PropertyTableEntry* row = table; row->name != nullptr; ++row)
    if (std::strcmp(row->name, name) == 0) return *row;
  ADD_FAILURE() << name;
  return table[0];
}

class DirectoryPropertyTest : public BoundAccessTest {
 protected:
  // Counts from the start of the log or the last ClearLog, so a test that expects 0 must clear the
  // log after its own successful writes.
  size_t Writes() { return Calls("ZQHIPMSetQELExtendedConfigParameter"); }
  // The getter's text, or "#<status>"; the byte past the length must stay.
  std::string Get(const PropertyTableEntry* table, const char* name, uint16_t length) {
    // One byte more than the getter is told about, to catch a write just past the end.
    std::vector<char> buffer(length + 1, '#');
    const int status = Row(table, name).getter(buffer.data(), length);
    EXPECT_EQ(buffer[length], '#') << name;
    if (status != 0) {
      // A failing getter must leave the whole buffer as it was, not just return a status.
      for (uint16_t i = 0; i < length; ++i) EXPECT_EQ(buffer[i], '#') << name << " written on failure";
      return "#" + std::to_string(status);
    }
    return std::string(buffer.data());
  }
  // Takes a std::string and so cannot pass a null pointer. Tests for null call the row's setter
  // directly.
  int Set(const PropertyTableEntry* table, const char* name, const std::string& value) {
    return Row(table, name).setter(value.c_str());
  }
  std::string Ad(const char* name, uint16_t length = 1026) { return Get(oemAdPropertyTable, name, length); }
  int SetAd(const char* name, const std::string& value) { return Set(oemAdPropertyTable, name, value); }
  std::string Csr(const char* name, uint16_t length = 1026) { return Get(oemCsrPropertyTable, name, length); }
  int SetCsr(const char* name, const std::string& value) { return Set(oemCsrPropertyTable, name, value); }
};

TEST_F(DirectoryPropertyTest, ActiveDirectoryValuesRoundTrip) {
  const std::string longest(255, 'n');
  struct Case {
    const char* name;
    std::string value;
    // Differs from the written value in two cases: "60s" reads back as "60" because the trailing
    // letter is dropped, and Type "258" reads back as "2", the low byte of 0x102.
    std::string readBack;
  };
  const Case cases[] = {
      {"Enabled", "1", "1"},          {"QelName", longest, longest},
      {"Timeout", "60s", "60"},       {"QelDomain", "corp.example", "corp.example"},
      {"Type", "258", "2"},           {"DomainController1", "dc1.corp.example", "dc1.corp.example"},
      {"DomainController2", "10.1.1.2", "10.1.1.2"}, {"DomainController3", longest, longest},
      {"GlobalCatalog1", "gc1", "gc1"}, {"GlobalCatalog2", "gc2", "gc2"}, {"GlobalCatalog3", "gc3", "gc3"},
      {"CertValidEnabled", "0", "0"}, {"SSOEnabled", "1", "1"},
      {"ADDSrvLookUpEnabled", "1", "1"}, {"ADDSrvLookUpDomainName", longest, longest},
      {"GSrvLookUpEnabled", "1", "1"}, {"GSrvRootDomainName", "root.example", "root.example"},
      {"ADDSrvLookUpUserDomain", "1", "1"},
  };
  for (const Case& c : cases) EXPECT_EQ(SetAd(c.name, c.value), 0) << c.name;
  // Each setter costs exactly one write, with no extra writes for neighbouring fields.
  EXPECT_EQ(Writes(), std::size(cases));
  // Reading starts only after all the writes, so a setter that damaged a field written before it
  // would show up here.
  for (const Case& c : cases) EXPECT_EQ(Ad(c.name), c.readBack) << c.name;
  // One field per write: the others keep their values.
  EXPECT_EQ(SetAd("ADDSrvLookUpUserDomain", "0"), 0);
  EXPECT_EQ(Ad("ADDSrvLookUpEnabled"), "1");
  EXPECT_EQ(Ad("ADDSrvLookUpDomainName"), longest);
  EXPECT_EQ(Ad("GSrvRootDomainName"), "root.example");
  EXPECT_EQ(Ad("ADDSrvLookUpUserDomain"), "0");
  // An empty name is a valid value that clears the field. It is not treated like a null pointer.
  EXPECT_EQ(SetAd("QelName", ""), 0);
  EXPECT_EQ(Ad("QelName"), "");
  EXPECT_EQ(Ad("QelDomain"), "corp.example");
}

TEST_F(DirectoryPropertyTest, ActiveDirectoryRefusalsSendNothing) {
  struct Case {
    const char* name;
    std::string value;
    int expected;
  };
  // One character over the limit of 255. The status depends on the property: 9 for the domain
  // names in the first cases, 2 for the names after them.
  const std::string over(256, 'x');
  // Timeout separates two errors: text without a number gives 14, text that is too long gives 2.
  // The switches refuse "01" and "true", so neither a padded number nor a word passes.
  const Case cases[] = {
      {"QelDomain", over, 9},        {"GSrvRootDomainName", over, 9}, {"ADDSrvLookUpDomainName", over, 9},
      {"QelName", over, 2},          {"DomainController1", over, 2},  {"GlobalCatalog2", over, 2},
      {"Timeout", "abc", 14},        {"Timeout", over, 2},            {"Type", "", 14},
      {"Enabled", "2", 2},           {"SSOEnabled", "true", 2},       {"CertValidEnabled", "01", 2},
      {"GSrvLookUpEnabled", "", 2},  {"ADDSrvLookUpUserDomain", "yes", 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SetAd(c.name, c.value), c.expected) << c.name;
    // Null gives 2 for each property listed, including those whose bad text is reported as 9 or
    // 14.
    EXPECT_EQ(Row(oemAdPropertyTable, c.name).setter(nullptr), 2) << c.name;
  }
  EXPECT_EQ(Writes(), 0u);
}

TEST_F(DirectoryPropertyTest, ActiveDirectoryBufferMinimums) {
  ASSERT_EQ(SetAd("Timeout", "120"), 0);
  // The minimum for Timeout follows the value: "120" needs 4 bytes with its terminator, and the
  // largest 32-bit value further down has ten digits and needs 11.
  EXPECT_EQ(Ad("Timeout", 3), "#2");
  EXPECT_EQ(Ad("Timeout", 4), "120");
  ASSERT_EQ(SetAd("Timeout", "4294967295"), 0);
  EXPECT_EQ(Ad("Timeout", 10), "#2");
  EXPECT_EQ(Ad("Timeout", 11), "4294967295");
  EXPECT_EQ(Ad("Type", 1), "#2");
  EXPECT_EQ(Ad("Enabled", 1), "#2");
  EXPECT_EQ(Ad("Enabled", 2), "0");
  for (const char* name : {"QelName", "DomainController2", "GSrvRootDomainName", "ADDSrvLookUpDomainName"}) {
    // Here the minimum is fixed instead. The names are empty, yet 256 bytes are refused and 257
    // accepted.
    EXPECT_EQ(Ad(name, 256), "#2") << name;
    EXPECT_EQ(Ad(name, 257), "") << name;
  }
}

TEST_F(DirectoryPropertyTest, ControllerFailureGivesLowerLayerStatus) {
  // The injected fault hits the next read only, since the read at the end of this test succeeds
  // again.
  Fault("ZQHIPMGetQELExtendedConfigParameter 1 cc 0xc1");
  EXPECT_EQ(Ad("QelName"), "#11");
  Fault("ZQHIPMSetQELExtendedConfigParameter 1 cc 0xc1");
  EXPECT_EQ(SetAd("SSOEnabled", "1"), 11);
  // The failed write left the stored value alone, so the switch still reads as "0".
  EXPECT_EQ(Ad("SSOEnabled"), "0");
}

TEST_F(DirectoryPropertyTest, CsrSubjectFields) {
  EXPECT_EQ(SetCsr("KeySize", "2048"), 0);
  EXPECT_EQ(Csr("KeySize"), "2048");
  // "2048" fills 4 bytes and leaves no room for the terminator.
  EXPECT_EQ(Csr("KeySize", 4), "#2");
  const std::string text(255, 's');
  for (const char* name : {"CommonName", "OrgName", "OrgUnit", "Locality", "StateName", "Email"}) {
    EXPECT_EQ(SetCsr(name, text), 0) << name;
    EXPECT_EQ(Csr(name), text) << name;
  }
  EXPECT_EQ(SetCsr("CountryCode", "ABCD"), 0);
  EXPECT_EQ(Csr("CountryCode", 5), "ABCD");
  EXPECT_EQ(Csr("CountryCode", 4), "#2");
  // The same 255 characters in 256 bytes give three results: OrgName answers 10, CommonName
  // answers 2, and OrgUnit accepts the exact fit.
  EXPECT_EQ(Csr("OrgName", 256), "#10");
  EXPECT_EQ(Csr("CommonName", 256), "#2");
  EXPECT_EQ(Csr("OrgUnit", 256), text);
  EXPECT_EQ(Csr("OrgUnit", 255), "#2");
  // The writes above succeeded and were logged, so they must go before the count of 0 can be
  // checked.
  ClearLog();
  EXPECT_EQ(SetCsr("CountryCode", "ABCDE"), 9);
  EXPECT_EQ(SetCsr("CommonName", std::string(256, 'c')), 9);
  EXPECT_EQ(SetCsr("Email", std::string(256, 'e')), 9);
  // Calls the setter of each row without a null check, so a read-only row in this table would
  // crash the test.
  for (const PropertyTableEntry* row = oemCsrPropertyTable; row->name != nullptr; ++row)
    EXPECT_EQ(row->setter(nullptr), 2) << row->name;
  EXPECT_EQ(Writes(), 0u);
  EXPECT_EQ(Csr("CommonName"), text);
}

TEST_F(DirectoryPropertyTest, CsrStatusMessagesAndGeneration) {
  struct Case {
    uint8_t status;
    const char* message;
  };
  // Status 1 stands for a code without a text of its own: the message falls back to "unknown",
  // while CsrGetStatus still returns the raw number.
  const Case cases[] = {
      {0, "The CSR was generated successfully"},
      {12, "CSR generate operation currently in progress"},
      {13, "An error occurred during the CSR generate operation"},
      {14, "A CSR has not yet been generated"},
      {1, "CSR status is unknown"},
  };
  for (const Case& c : cases) {
    qelsim::StorePut("file.22.4", std::vector<uint8_t>{c.status});
    uint32_t word = 99;
    EXPECT_EQ(CsrGetStatus(&word), 0);
    EXPECT_EQ(word, c.status);
    // 65 is the smallest size accepted. The minimum is fixed: each text above would also fit in
    // the 64 bytes that are refused below.
    char message[65];
    std::memset(message, '#', sizeof message);
    EXPECT_EQ(CsrGetStatusMessage(message, sizeof message), 0);
    EXPECT_STREQ(message, c.message);
  }
  char small[64];
  EXPECT_EQ(CsrGetStatusMessage(small, sizeof small), 2);
  EXPECT_EQ(CsrGetStatusMessage(nullptr, 100), 2);
  EXPECT_EQ(CsrGetStatus(nullptr), 2);
  EXPECT_EQ(CsrGenerate(), 0);
  // This fault is not tied to one function name and lasts for several calls, so both the status
  // query and the generation below fail with 11.
  Fault("* 10 cc 0xc1");
  uint32_t word = 0;
  EXPECT_EQ(CsrGetStatus(&word), 11);
  EXPECT_EQ(word, 0u);
  EXPECT_EQ(CsrGenerate(), 11);
}

TEST_F(DirectoryPropertyTest, CsrDownloadIsBounded) {
  const std::string pem = "-----BEGIN CERTIFICATE REQUEST-----\nMIIB\n-----END CERTIFICATE REQUEST-----\n";
  qelsim::StorePut("file.22.3", std::vector<uint8_t>(pem.begin(), pem.end()));
  std::vector<char> buffer(65536, '#');
  // The length goes both ways: buffer size on the way in, text length on the way out.
  uint32_t length = 32;
  EXPECT_EQ(CsrDownload(buffer.data(), &length), 2);
  // The request is far shorter than this, but the function insists on 65535 bytes whatever the
  // stored size.
  length = 65534;
  EXPECT_EQ(CsrDownload(buffer.data(), &length), 2);
  length = 65535;
  ASSERT_EQ(CsrDownload(buffer.data(), &length), 0);
  EXPECT_EQ(std::string(buffer.data()), pem);
  EXPECT_EQ(length, pem.size());
  EXPECT_EQ(CsrDownload(nullptr, &length), 2);
  // A request without a terminator in its whole length stays in the buffer.
  const std::vector<uint8_t> full(65530, 'r');
  qelsim::StorePut("file.22.3", full);
  // Wipes the earlier text and its terminator, so the strlen below can only stop at a terminator
  // written by the second download.
  std::fill(buffer.begin(), buffer.end(), '#');
  // Must be set again, because the previous call replaced it with the text length.
  length = 65535;
  ASSERT_EQ(CsrDownload(buffer.data(), &length), 0);
  EXPECT_EQ(std::strlen(buffer.data()), full.size());
  // The buffer is one byte larger than the stated length, and this last byte shows that nothing
  // was written beyond it.
  EXPECT_EQ(buffer[65535], '#');
}

}  // namespace
