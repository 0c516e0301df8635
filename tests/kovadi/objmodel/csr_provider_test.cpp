// Validation and method dispatch of the request subject, CSR slot and
// key-management profile providers.
#include "objmodel/providers/csr_provider.h"

#include <gtest/gtest.h>

namespace {

// One row of the validation table. The validators of the three classes share this signature, so a
// single loop can run cases for all of them.
struct ValidateCase {
  ObjMgrStatus (*validate)(ProviderObject*, const char*, const char*, const char*, const void*);
  const char* className;
  const char* property;
  const char* value;
  ObjMgrStatus expected;
};

TEST(CsrProviders, Validation) {
  // The two subject classes differ on purpose of the table: OEM_VORN_CSR wants exactly two letters
  // for a country or an empty text, while OEM_VORN_CSRData takes the single "D" and refuses three
  // letters. An email needs an @, and "a@" is enough for the slot class. Ports 0, 65536 and -1 are
  // refused, as is a timeout of 14. A device group takes letters, digits and underscore but no
  // hyphen and may not be empty. The index properties are refused. A null value gives
  // OBJMGR_FAILED, not OBJMGR_BAD_PARAMETER.
  const ValidateCase cases[] = {
      {MeCsrPropertyValidate, "OEM_VORN_CSR", "CountryCode", "D", OBJMGR_BAD_PARAMETER},
      {MeCsrPropertyValidate, "OEM_VORN_CSR", "CountryCode", "DE", OBJMGR_OK},
      {MeCsrPropertyValidate, "OEM_VORN_CSR", "CountryCode", "D1", OBJMGR_BAD_PARAMETER},
      {MeCsrPropertyValidate, "OEM_VORN_CSR", "CountryCode", "", OBJMGR_OK},
      {MeCsrPropertyValidate, "OEM_VORN_CSR", "Email", "nobody", OBJMGR_BAD_PARAMETER},
      {MeCsrPropertyValidate, "OEM_VORN_CSR", "Email", "ops@example.org", OBJMGR_OK},
      {MeCsrPropertyValidate, "OEM_VORN_CSR", "CommonName", "any", OBJMGR_OK},
      {MeCsrPropertyValidate, "OEM_VORN_CSR", "NoSuch", "x", OBJMGR_BAD_PARAMETER},
      {MeCsrPropertyValidate, "OEM_VORN_CSRData", "CommonName", "x", OBJMGR_BAD_PARAMETER},
      {MeCsrDataPropertyValidate, "OEM_VORN_CSRData", "cfgQelSecCsrCountryCode", "D", OBJMGR_OK},
      {MeCsrDataPropertyValidate, "OEM_VORN_CSRData", "cfgQelSecCsrCountryCode", "DEU", OBJMGR_BAD_PARAMETER},
      {MeCsrDataPropertyValidate, "OEM_VORN_CSRData", "cfgQelSecCsrEmail", "a@", OBJMGR_OK},
      {MeCsrDataPropertyValidate, "OEM_VORN_CSRData", "cfgQelSecCsrEmail", "a", OBJMGR_BAD_PARAMETER},
      {MeCsrDataPropertyValidate, "OEM_VORN_CSRData", "cfgQelSecCsrIndex", "1", OBJMGR_BAD_PARAMETER},
      {MeKmsProfilePropertyValidate, "OEM_VORN_KMS_Profile", "KmsProfilePortNumber", "0", OBJMGR_BAD_PARAMETER},
      {MeKmsProfilePropertyValidate, "OEM_VORN_KMS_Profile", "KmsProfilePortNumber", "65536", OBJMGR_BAD_PARAMETER},
      {MeKmsProfilePropertyValidate, "OEM_VORN_KMS_Profile", "KmsProfilePortNumber", "-1", OBJMGR_BAD_PARAMETER},
      {MeKmsProfilePropertyValidate, "OEM_VORN_KMS_Profile", "KmsProfilePortNumber", "5696", OBJMGR_OK},
      {MeKmsProfilePropertyValidate, "OEM_VORN_KMS_Profile", "KmsProfileTimeout", "14", OBJMGR_BAD_PARAMETER},
      {MeKmsProfilePropertyValidate, "OEM_VORN_KMS_Profile", "KmsProfileTimeout", "600", OBJMGR_OK},
      {MeKmsProfilePropertyValidate, "OEM_VORN_KMS_Profile", "KmsProfileDevGroup", "a-b", OBJMGR_BAD_PARAMETER},
      {MeKmsProfilePropertyValidate, "OEM_VORN_KMS_Profile", "KmsProfileDevGroup", "", OBJMGR_BAD_PARAMETER},
      {MeKmsProfilePropertyValidate, "OEM_VORN_KMS_Profile", "KmsProfileDevGroup", "grp_1", OBJMGR_OK},
      {MeKmsProfilePropertyValidate, "OEM_VORN_KMS_Profile", "KmsProfileIPAddress", "anything", OBJMGR_OK},
      {MeKmsProfilePropertyValidate, "OEM_VORN_KMS_Profile", "KmsProfileIndex", "1", OBJMGR_BAD_PARAMETER},
      {MeKmsProfilePropertyValidate, "OEM_VORN_KMS_Profile", "KmsProfileTimeout", nullptr, OBJMGR_FAILED},
  };
  for (const ValidateCase& c : cases) {
    // Names the failing row in the test output. The null case needs its own text, because
    // appending a null char pointer to a std::string is undefined.
    SCOPED_TRACE(std::string(c.property) + "=" + (c.value ? c.value : "(null)"));
    // The provider and the last argument are null, so these validators have to decide from the
    // class, property and value alone.
    EXPECT_EQ(c.validate(nullptr, c.className, c.property, c.value, nullptr), c.expected);
  }
}

TEST(CsrProviders, MethodsCheckRightsAndBuffers) {
  // A caller holding just right 0x1; it is attached to the provider further down.
  AuthContext readOnly{};
  readOnly.privileges = 0x1;
  // Without an authContext the calls below are not refused for missing rights, so the results in
  // the first part come from the checks of names and buffers.
  ProviderObject provider{};
  uint32_t status = 77;
  // Too small for Download, as the 63 bytes below are for GetStatusMessage; both are refused with
  // OBJMGR_BAD_PARAMETER.
  char small[31] = {};
  EXPECT_EQ(MeCsrInvokeMethod(&provider, "OEM_VORN_CSR", "Download", nullptr, sizeof small, small, &status),
            OBJMGR_BAD_PARAMETER);
  char message[63] = {};
  EXPECT_EQ(MeCsrInvokeMethod(&provider, "OEM_VORN_CSR", "GetStatusMessage", nullptr, sizeof message, message,
                              &status),
            OBJMGR_BAD_PARAMETER);
  // An unknown method name has a status of its own, so it can be told from a known method with a
  // bad buffer.
  EXPECT_EQ(MeCsrInvokeMethod(&provider, "OEM_VORN_CSR", "Other", nullptr, 0, nullptr, &status),
            OBJMGR_NOT_SUPPORTED);
  // The slot and profile classes do no work and answer any method name.
  status = 77;
  EXPECT_EQ(MeCsrDataInvokeMethod(&provider, "p", "Anything", nullptr, 0, nullptr, &status), OBJMGR_OK);
  char input[] = "x=1";
  // The profile class does look at the input: any text will do here, but null is refused below.
  // The slot class accepted null just above.
  EXPECT_EQ(MeKmsProfileInvokeMethod(&provider, "p", "TestConnectivity", input, 0, nullptr, &status), OBJMGR_OK);
  // Still the value set before the two calls, so OBJMGR_OK from them does not mean that status was
  // written.
  EXPECT_EQ(status, 77u);
  EXPECT_EQ(MeKmsProfileInvokeMethod(&provider, "p", "TestConnectivity", nullptr, 0, nullptr, &status),
            OBJMGR_BAD_PARAMETER);
  // From here the rights decide: the slot call that succeeded without a context is now denied,
  // with the same arguments.
  provider.authContext = &readOnly;
  EXPECT_EQ(MeCsrInvokeMethod(&provider, "OEM_VORN_CSR", "Generate", nullptr, 0, nullptr, &status),
            OBJMGR_ACCESS_DENIED);
  EXPECT_EQ(MeCsrDataInvokeMethod(&provider, "p", "Anything", nullptr, 0, nullptr, &status), OBJMGR_ACCESS_DENIED);
}

}  // namespace
