// Firmware command-line properties: each getter and setter is one
// "kovadi getconfig"/"kovadi config" line sent through the pass-through.
#include "property/fwcli.h"

#include <cstring>

#include "access/identity.h"
#include "base/trace.h"
#include "property/accessor.h"
#include "property/syscore_status.h"

namespace {

// Maps properties onto group, index and object names of the controller's command line. Table rows
// lead to small getters and setters, many of them generated by macros, which end in the shared Get
// and Set helpers. Set screens the value before a command is built, and Get hands the caller's
// buffer to the command layer. Index properties send no command, and the device group of a
// key-management profile has its own getter because its object name varies.
constexpr const char* kLogging = "cfgLogging";
constexpr const char* kCsrData = "cfgQelSecurityData";
constexpr const char* kKms = "cfgKMSProfile";

// What Set does with an empty value: kSend passes it on to the controller, kSkip reports success
// without sending anything, so the stored value stays.
enum class Empty : uint8_t { kSend, kSkip };

// Checks run from cheapest to most specific: null fails, an empty value may end the call early,
// and a quote is refused whether or not this value will be quoted. What remains becomes one
// command.
int Set(const char* group, int index, const char* object, const char* value, bool quoted, Empty empty) {
  if (value == nullptr) return int(SYSCORE_FAIL(SYSCORE_INVALID_PARAM));
  if (empty == Empty::kSkip && value[0] == '\0') return int(SYSCORE_SUCCESS);
  // A quote would end the value early and let the rest reach the command line.
  if (std::strchr(value, '"') != nullptr) return int(SYSCORE_FAIL(SYSCORE_INVALID_PARAM));
  return int(SyscoreCliSet(group, index, object, value, quoted));
}

int Get(const char* group, int index, const char* object, char* buffer, uint16_t length) {
  return int(SyscoreCliGet(group, index, object, buffer, length, SyscoreFit::InvalidParam));
}

// The index is already known from the caller, so it is printed without asking the controller, even
// for a slot that does not exist there.
int Index(uint8_t index, char* buffer, uint16_t length) {
  return int(SyscoreFormat(buffer, length, SyscoreFit::InvalidParam, "%d", int(index)));
}

}  // namespace

// --- event log -------------------------------------------------------------

int SELLoggingGetEventFilter(char* b, uint16_t n) {
  // The event-log options belong to no numbered slot, so they pass kSyscoreNoIndex where the CSR
  // and profile rows pass their index.
  return Get(kLogging, kSyscoreNoIndex, "cfgLoggingSELOEMEventFilterEnable", b, n);
}
int SELLoggingSetEventFilter(const char* v) {
  // Sent unquoted, unlike the CSR and profile values, and an empty value is still sent.
  return Set(kLogging, kSyscoreNoIndex, "cfgLoggingSELOEMEventFilterEnable", v, false, Empty::kSend);
}
int SELLoggingGetCircularLogging(char* b, uint16_t n) {
  return Get(kLogging, kSyscoreNoIndex, "cfgLoggingSELCircularLogging", b, n);
}
int SELLoggingSetCircularLogging(const char* v) {
  return Set(kLogging, kSyscoreNoIndex, "cfgLoggingSELCircularLogging", v, false, Empty::kSend);
}

// --- CSR slots --------------------------------------------------------------

int CsrDataGetIndex(uint8_t index, char* b, uint16_t n) { return Index(index, b, n); }

// Generates the getter and setter of one CSR field. Values are quoted because text such as an
// organization name may contain spaces. Empty values are skipped, so a field cannot be cleared
// through these setters.
#define CSR_DATA_ROW(Name, object)                                                                   \
  int CsrDataGet##Name(uint8_t i, char* b, uint16_t n) { return Get(kCsrData, i, object, b, n); } \
  int CsrDataSet##Name(uint8_t i, const char* v) { return Set(kCsrData, i, object, v, true, Empty::kSkip); }

namespace {
// The generated pairs have internal linkage and are reached through the property table;
// CsrDataGetIndex stays outside because the header declares it.
CSR_DATA_ROW(KeySize, "cfgQelSecCsrKeySize")
CSR_DATA_ROW(CommonName, "cfgQelSecCsrCommonName")
CSR_DATA_ROW(OrgName, "cfgQelSecCsrOrganizationName")
CSR_DATA_ROW(OrgUnit, "cfgQelSecCsrOrganizationUnit")
CSR_DATA_ROW(Locality, "cfgQelSecCsrLocalityName")
CSR_DATA_ROW(StateName, "cfgQelSecCsrStateName")
CSR_DATA_ROW(CountryCode, "cfgQelSecCsrCountryCode")
CSR_DATA_ROW(Email, "cfgQelSecCsrEmailAddr")
}  // namespace
#undef CSR_DATA_ROW

// --- key-management-server profiles ----------------------------------------

int KMSProfileGetIndex(uint8_t index, char* b, uint16_t n) { return Index(index, b, n); }

// An older object name is retried under the name of this controller kind.
int KMSProfileGetDevGroup(uint8_t index, char* b, uint16_t n) {
  // Checked here because the buffer is not used until the last step, after one or two commands
  // have been sent.
  if (b == nullptr) return int(SYSCORE_FAIL(SYSCORE_INVALID_PARAM));
  char reply[kSyscoreCliBuffer];
  SyscoreStatus rc = SyscoreCliQuery(kKms, index, "cfgKMSProfileDeviceGroup", reply);
  if (rc != SYSCORE_SUCCESS) return int(rc);
  // An unknown object name arrives as reply text with a success status, so the status alone cannot
  // reveal it; the raw reply has to be searched.
  if (std::strstr(reply, "Invalid object name") != nullptr) {
    // Controller type 1 is asked for "cfgDevGroup", other types for "cfgKMSProfileDevGroup". The
    // second reply replaces the first in the same buffer.
    const char* object = getQelType() == 1 ? "cfgDevGroup" : "cfgKMSProfileDevGroup";
    if ((rc = SyscoreCliQuery(kKms, index, object, reply)) != SYSCORE_SUCCESS) return int(rc);
  }
  // Extracts the value from whichever reply came last, so both object names share this path.
  return int(SyscoreCliValue(reply, b, n, SyscoreFit::InvalidParam));
}

// Same pattern as the CSR rows, except that an empty value is sent rather than skipped, so the
// controller gets to decide about it.
#define KMS_ROW(Name, object)                                                                    \
  int KMSProfileGet##Name(uint8_t i, char* b, uint16_t n) { return Get(kKms, i, object, b, n); } \
  int KMSProfileSet##Name(uint8_t i, const char* v) { return Set(kKms, i, object, v, true, Empty::kSend); }

namespace {
KMS_ROW(IPAddress, "cfgKMSProfileIPAddress")
KMS_ROW(PortNumber, "cfgKMSProfilePortNumber")
KMS_ROW(Timeout, "cfgKMSProfileTimeout")
int KMSProfileSetDevGroup(uint8_t i, const char* v) {
  // Written out by hand because KMS_ROW would also generate a plain getter, which would clash with
  // the retrying one above.
  return Set(kKms, i, "cfgKMSProfileDeviceGroup", v, true, Empty::kSend);
}
}  // namespace
#undef KMS_ROW

const PropertyTableEntry oemSELLoggingPropertyTable[3] = {
    {"EventFilter", SELLoggingGetEventFilter, SELLoggingSetEventFilter},
    {"CircularLogging", SELLoggingGetCircularLogging, SELLoggingSetCircularLogging},
    {nullptr, nullptr, nullptr},
};

// Property names are not the object names: "cfgQelSecCsrOrgName" here reads and writes the object
// "cfgQelSecCsrOrganizationName". Renaming a row therefore does not change the command sent.
const IndexedPropertyTableEntry oemCsrDataPropertyTable[10] = {
    {"cfgQelSecCsrIndex", CsrDataGetIndex, nullptr},
    {"cfgQelSecCsrKeySize", CsrDataGetKeySize, CsrDataSetKeySize},
    {"cfgQelSecCsrCommonName", CsrDataGetCommonName, CsrDataSetCommonName},
    {"cfgQelSecCsrOrgName", CsrDataGetOrgName, CsrDataSetOrgName},
    {"cfgQelSecCsrOrgUnit", CsrDataGetOrgUnit, CsrDataSetOrgUnit},
    {"cfgQelSecCsrLocality", CsrDataGetLocality, CsrDataSetLocality},
    {"cfgQelSecCsrStateName", CsrDataGetStateName, CsrDataSetStateName},
    {"cfgQelSecCsrCountryCode", CsrDataGetCountryCode, CsrDataSetCountryCode},
    {"cfgQelSecCsrEmail", CsrDataGetEmail, CsrDataSetEmail},
    {nullptr, nullptr, nullptr},
};

// The index row has no setter, since the index selects the profile and is not stored as a setting.
const IndexedPropertyTableEntry oemKMSProfileTable[6] = {
    {"KmsProfileIndex", KMSProfileGetIndex, nullptr},
    {"KmsProfileIPAddress", KMSProfileGetIPAddress, KMSProfileSetIPAddress},
    {"KmsProfilePortNumber", KMSProfileGetPortNumber, KMSProfileSetPortNumber},
    {"KmsProfileTimeout", KMSProfileGetTimeout, KMSProfileSetTimeout},
    {"KmsProfileDevGroup", KMSProfileGetDevGroup, KMSProfileSetDevGroup},
    {nullptr, nullptr, nullptr},
};
