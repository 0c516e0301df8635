// Providers of the network classes: the NIC's address checks and methods,
// the IPv6 and DNS checks, the IPMI LAN encryption key; the IPv6 URL and IP
// security providers are the framework's operations alone.
#include "objmodel/providers/network_provider.h"

#include <cstdio>
#include <cstring>

#include "base/strutil.h"
#include "base/trace.h"
#include "objmodel/class_pattern.h"
#include "objmodel/classes/network_classes.h"
#include "objmodel/providers/ipv6_check.h"
#include "objmodel/providers/provider_base.h"
#include "objmodel/providers/qel_provider.h"
#include "property/ipv6.h"
#include "property/network.h"
#include "property/remotecli.h"

namespace {

// Checks and serves the network settings. Each class gets an operation table made by Ops from the
// framework's base table, less the operations it does not offer, with its own functions put in
// where needed; the Register functions hand these tables over. Validators judge a proposed value
// and store nothing. NIC methods are dispatched through kNicMethods, whose row numbers tie
// together rights, special cases and the function called. The encryption key bypasses the general
// property path: it is converted between bytes and hexadecimal text here, and only for sessions
// holding every right in kAllRights.
constexpr uint32_t kAllRights = 0x1ff;
// The digit count is derived, two per byte, so 40; a text buffer for the key needs 41 with its
// terminator.
constexpr size_t kKeyBytes = 20;
constexpr size_t kKeyDigits = 2 * kKeyBytes;

bool Is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// The four bytes of a dotted address, or false (with the assertion trace
// when the text passed the form check but does not convert).
bool Ipv4Bytes(const char* value, uint8_t out[4]) {
  if (!StrIsIPv4(value)) return false;
  if (StrToIPv4Bytes(value, out, 4) != 1) {
    QEL_TRACE_ASSERT();
    return false;
  }
  return true;
}

bool HostFirstByte(uint8_t b) { return b != 0 && b != 127 && b < 224; }

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Expects a character that IsHexDigit accepts; any other falls through to the last line and gives
// a meaningless number. For example 'b' gives 1 + 10 = 11.
unsigned HexValue(char c) {
  if (c >= '0' && c <= '9') return unsigned(c - '0');
  if (c >= 'a' && c <= 'f') return unsigned(c - 'a' + 10);
  return unsigned(c - 'A' + 10);
}
// Every character a hexadecimal digit: no "0x" lead-in is skipped.
bool AllHex(const char* value) {
  // An empty text has no character to fail on and passes, so a caller that needs at least one
  // digit must test the length itself, as MeIpmiLanSetProperty does.
  for (const char* p = value; *p != '\0'; ++p)
    if (!IsHexDigit(*p)) return false;
  return true;
}

// A missing provider or session counts as having no rights, so a test for rights on the result
// refuses it without a null check of its own.
uint32_t Rights(const ProviderObject* provider) {
  return provider != nullptr && provider->authContext != nullptr ? provider->authContext->privileges : 0;
}

ObjMgrStatus Ipv6Address(const char* value) {
  // The unspecified address is accepted ahead of the usability check, whatever that check would
  // say of it.
  if (Is(value, "::")) return OBJMGR_OK;
  return MeIPv6IsUsableAddress(value) == 1 ? OBJMGR_OK : OBJMGR_BAD_PARAMETER;
}
// A DNS server may also be cleared with the empty text the controller
// reports for a server that is not set.
ObjMgrStatus Ipv6Server(const char* value) {
  if (value[0] == '\0' || Is(value, "::")) return OBJMGR_OK;
  return MeIPv6IsUsableAddress(value) == 1 ? OBJMGR_OK : OBJMGR_BAD_PARAMETER;
}

// `rights` is a mask of which any one bit is enough: with 0x102 a session holding 0x100 or 0x2
// alone may call the method.
struct NicMethod {
  const char* name;
  uint32_t rights;
};
// The position of a row is its identity: CallNicMethod switches on it, and MeNicInvokeMethod tests
// for rows 0 and 1. New methods belong at the end, with a new case.
constexpr NicMethod kNicMethods[] = {{"SendPing", 0x102},       {"Reset", 0x1},          {"GetInterfaceInfo", 0x102},
                                     {"GetArpInfo", 0x100},     {"GetNetworkInfo", 0x100}, {"GetTeamingInfo", 0x1}};
// Catches a row added or removed without a look at the switch below; it can't notice rows that
// have changed places.
static_assert(sizeof kNicMethods / sizeof kNicMethods[0] == 6);

// The case numbers are row indexes of kNicMethods. Only the ping takes the input text; the others
// just fill the output.
int CallNicMethod(size_t row, const char* input, char* output, uint32_t length) {
  switch (row) {
    case 0: return NicSendPing(input, output, length);
    case 2: return NicGetInterfaceInfo(output, length);
    case 3: return NicGetArpInfo(output, length);
    case 4: return NicGetNetworkInfo(output, length);
    case 5: return NicGetTeamingInfo(output, length);
    default: return 0;
  }
}

// Works on a copy of the base table, so the classes don't affect each other. Creating and deleting
// are always removed; `instance` false also removes reading and modifying whole instances, and
// `enumerate` false both enumerations. Property access and method calls stay as in the base table
// unless the caller replaces them.
constexpr ProviderOps Ops(decltype(ProviderOps::PropertyValidate) validate, bool instance, bool enumerate) {
  ProviderOps ops = kMeBaseOps;
  ops.PropertyValidate = validate;
  ops.CreateInstance = ops.DeleteInstance = nullptr;
  if (!instance) ops.GetInstance = nullptr, ops.ModifyInstance = nullptr;
  if (!enumerate) ops.EnumerateInstances = nullptr, ops.EnumerateInstanceNames = nullptr;
  return ops;
}

constexpr ProviderOps NicOps() {
  ProviderOps ops = Ops(MeNicPropertyValidate, true, true);
  ops.InvokeMethod = MeNicInvokeMethod;
  return ops;
}
constexpr ProviderOps DnsOps() {
  ProviderOps ops = Ops(MeDnsPropertyValidate, true, false);
  ops.InvokeMethod = MeQelInvokeMethod;
  return ops;
}
// The two property operations are replaced so that the key can be handled apart; both pass every
// other property on to the general functions.
constexpr ProviderOps IpmiLanOps() {
  ProviderOps ops = Ops(MeIpmiLanPropertyValidate, true, true);
  ops.GetProperty = MeIpmiLanGetProperty;
  ops.SetProperty = MeIpmiLanSetProperty;
  return ops;
}

// The register result of providers that report success whatever happened.
ObjMgrStatus RegisterQuietly(const char* className, const void* table, const ProviderOps& ops) {
  // A failure leaves no sign but the assertion trace, so callers can't use the result to learn
  // whether the class is registered.
  if (ProviderFileRegister(className, table, ops) != OBJMGR_OK) QEL_TRACE_ASSERT();
  return OBJMGR_OK;
}

}  // namespace

ObjMgrStatus MeNicValidateSubnetMask(const char* value) {
  uint8_t mask[4] = {};
  if (value == nullptr || !Ipv4Bytes(value, mask)) return OBJMGR_BAD_PARAMETER;
  constexpr uint8_t kLastByte[] = {0, 128, 192, 224, 240, 248, 252, 254};
  size_t i = 0;
  while (i < 4 && mask[i] == 255) ++i;
  // All four bytes are 255, which is refused. The return must stay ahead of the loop below, which
  // would otherwise read mask[4], past the end.
  if (i == 4) return OBJMGR_BAD_PARAMETER;
  bool inSet = false;
  for (uint8_t b : kLastByte) inSet = inSet || mask[i] == b;
  if (!inSet) return OBJMGR_BAD_PARAMETER;
  for (size_t j = i + 1; j < 4; ++j)
    if (mask[j] != 0) return OBJMGR_BAD_PARAMETER;
  return OBJMGR_OK;
}

// Only SubnetMask, IpAddress and Gateway are examined; other properties of the class pass. The
// form of an address is judged before DHCP is asked about, so a malformed one is a bad parameter
// whether or not DHCP is on.
ObjMgrStatus MeNicPropertyValidate(ProviderObject*, const char* className, const char* property, const char* value,
                                   const void*) {
  if (className == nullptr || property == nullptr || value == nullptr) {
    QEL_TRACE_ASSERT();
    return OBJMGR_BAD_PARAMETER;
  }
  if (!Is(className, "OEM_VORN_NIC")) return OBJMGR_BAD_PARAMETER;
  if (Is(property, "SubnetMask")) return MeNicValidateSubnetMask(value);
  if (!Is(property, "IpAddress") && !Is(property, "Gateway")) return OBJMGR_OK;
  // Must come before the first-byte check, which refuses 0. It also returns before the DHCP
  // question, so this value is accepted in either mode.
  if (Is(property, "Gateway") && Is(value, "0.0.0.0")) return OBJMGR_OK;
  uint8_t bytes[4] = {};
  if (!Ipv4Bytes(value, bytes)) return OBJMGR_BAD_PARAMETER;
  if (!HostFirstByte(bytes[0])) {
    QEL_TRACE_DEBUG("octet(0) is not valid\n");
    return OBJMGR_BAD_PARAMETER;
  }
  char dhcp[8] = {};
  if (NicGetDhcpEnabled(dhcp, sizeof dhcp) != 0) {
    QEL_TRACE_ERROR("Failed to get DHCP Enabled property\n");
    return OBJMGR_FAILED;
  }
  // A well-formed address is still turned down while DHCP is enabled, with a status of its own so
  // that callers can tell this from a bad value.
  return StrToBoolean(dhcp) ? OBJMGR_NOT_SUPPORTED : OBJMGR_OK;
}

// The return value tells whether the method was known and permitted; what the NIC function
// answered goes into methodStatus, so OBJMGR_OK alone does not mean that it succeeded. An unknown
// name ends in OBJMGR_NOT_SUPPORTED.
ObjMgrStatus MeNicInvokeMethod(ProviderObject* provider, const char*, const char* method, char* input,
                               uint32_t outLength, char* output, uint32_t* methodStatus) {
  if (provider == nullptr || methodStatus == nullptr || method == nullptr) {
    QEL_TRACE_ASSERT();
    return OBJMGR_BAD_PARAMETER;
  }
  const AuthContext* auth = provider->authContext;
  if (auth == nullptr) QEL_TRACE_ASSERT();
  *methodStatus = 0;
  for (size_t row = 0; row < sizeof kNicMethods / sizeof kNicMethods[0]; ++row) {
    if (!Is(method, kNicMethods[row].name)) continue;
    if (auth != nullptr && (auth->privileges & kNicMethods[row].rights) == 0) return OBJMGR_ACCESS_DENIED;
    // Tested after the rights, so a caller who may not ping is refused before hearing about a
    // missing input.
    if (row == 0 && input == nullptr) {
      QEL_TRACE_ERROR("Required input parameter missing for ping\n");
      return OBJMGR_NOT_SUPPORTED;
    }
    if (row == 1) return OBJMGR_OK;
    *methodStatus = uint32_t(CallNicMethod(row, input, output, outLength));
    return OBJMGR_OK;
  }
  return OBJMGR_NOT_SUPPORTED;
}

// The class name is not looked at. An empty text is accepted for the DNS servers, as Ipv6Server
// allows it, while for Address it goes to the usability check.
ObjMgrStatus MeIPv6PropertyValidate(ProviderObject*, const char*, const char* property, const char* value,
                                    const void*) {
  if (property == nullptr || value == nullptr) {
    QEL_TRACE_ASSERT();
    return OBJMGR_BAD_PARAMETER;
  }
  if (Is(property, "Address")) return Ipv6Address(value);
  if (Is(property, "DnsServer1") || Is(property, "DnsServer2")) return Ipv6Server(value);
  // A light check of form only: a text with a '-' or of exactly one character is refused. "::" has
  // two characters and passes, as does the empty text.
  if (Is(property, "Gateway"))
    return std::strchr(value, '-') != nullptr || std::strlen(value) == 1 ? OBJMGR_BAD_PARAMETER : OBJMGR_OK;
  return OBJMGR_OK;
}

ObjMgrStatus MeDnsPropertyValidate(ProviderObject*, const char* className, const char* property, const char* value,
                                   const void*) {
  if (className == nullptr || property == nullptr || value == nullptr) {
    QEL_TRACE_ASSERT();
    return OBJMGR_BAD_PARAMETER;
  }
  if (!Is(className, "OEM_VORN_DNS")) return OBJMGR_BAD_PARAMETER;
  if (Is(property, "Server1") || Is(property, "Server2")) {
    if (!StrIsIPv4(value)) return OBJMGR_BAD_PARAMETER;
    // Accepted here because HostFirstByte would refuse its first byte of 0.
    if (Is(value, "0.0.0.0")) return OBJMGR_OK;
    uint8_t bytes[4] = {};
    if (!Ipv4Bytes(value, bytes)) return OBJMGR_BAD_PARAMETER;
    return HostFirstByte(bytes[0]) ? OBJMGR_OK : OBJMGR_BAD_PARAMETER;
  }
  if (Is(property, "QelName")) {
    if (value[0] == '\0') return OBJMGR_OK;
    // The one-character copy lets the string helper judge the first character alone: "a-1" passes,
    // "-a1" holds only permitted characters but is refused for its leading hyphen.
    const char first[2] = {value[0], '\0'};
    const bool ok = StrContainsOnly(value, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-") &&
                    StrIsAlphaNumeric(first);
    return ok ? OBJMGR_OK : OBJMGR_BAD_PARAMETER;
  }
  if (Is(property, "DomainName"))
    return value[0] == '\0' || StrIsHostName(value) ? OBJMGR_OK : OBJMGR_BAD_PARAMETER;
  return OBJMGR_OK;
}

// Looks at the encryption key alone; other properties pass without a check of their value.
ObjMgrStatus MeIpmiLanPropertyValidate(ProviderObject* provider, const char* className, const char* property,
                                       const char* value, const void*) {
  if (className == nullptr || property == nullptr || value == nullptr) return OBJMGR_BAD_PARAMETER;
  if (!Is(property, "EncryptionKey")) return OBJMGR_OK;
  // A validation run outside a session has no rights to look at; the key's
  // read and write operations check them in full.
  if (provider != nullptr && provider->authContext != nullptr && (Rights(provider) & kAllRights) == 0)
    return OBJMGR_ACCESS_DENIED;
  // Two digits make a byte, so an odd length can't be a key: 40 digits pass, 39 and 42 do not.
  const size_t n = std::strlen(value);
  return n <= kKeyDigits && n % 2 == 0 && AllHex(value) ? OBJMGR_OK : OBJMGR_BAD_PARAMETER;
}

// Gives the key as 40 upper-case digits. The buffer must have room for 41 characters, and a
// smaller one is refused, not filled in part.
ObjMgrStatus MeIpmiLanGetProperty(ProviderObject* provider, const char* path, const char* property, uint16_t length,
                                  char* buffer) {
  if (property == nullptr || !Is(property, "EncryptionKey"))
    return MeGetProperty(provider, path, property, length, buffer);
  if (buffer == nullptr || length < kKeyDigits + 1) {
    QEL_TRACE_ASSERT();
    return OBJMGR_BAD_PARAMETER;
  }
  // Every bit of the mask is required, unlike the NIC methods, where one is enough: 0x1fe lacks a
  // single bit and is denied.
  if ((Rights(provider) & kAllRights) != kAllRights) return OBJMGR_ACCESS_DENIED;
  uint8_t key[kKeyBytes] = {};
  if (IpmiLanGetEncryptionKey(key, kKeyBytes) != 0) return OBJMGR_FAILED;
  std::memset(buffer, 0, length);
  // Each call writes two digits and a terminator, and the next overwrites that terminator. The
  // last starts at 38 and ends the text at index 40, within the 41 bytes demanded above.
  for (size_t i = 0; i < kKeyBytes; ++i) std::snprintf(buffer + 2 * i, 3, "%02X", unsigned(key[i]));
  return OBJMGR_OK;
}

ObjMgrStatus MeIpmiLanSetProperty(ProviderObject* provider, const char* path, const char* property,
                                  const char* value) {
  if (property == nullptr || !Is(property, "EncryptionKey")) return MeSetProperty(provider, path, property, value);
  if ((Rights(provider) & kAllRights) != kAllRights) return OBJMGR_ACCESS_DENIED;
  // A null value counts as length 0 and is refused below, so AllHex and the conversion never see a
  // null pointer.
  const size_t n = value == nullptr ? 0 : std::strlen(value);
  // The setter reads pairs of digits: only plain hexadecimal text is taken.
  if (n == 0 || n > kKeyDigits || n % 2 != 0 || !AllHex(value)) {
    // Only the length is traced, so the key text does not reach the trace.
    QEL_TRACE_ERROR("Invalid key length, %d\n", int(n));
    return OBJMGR_FAILED;
  }
  uint8_t key[kKeyBytes] = {};
  // The first digit of a pair is the high half: "0A1b" gives 0x0A and 0x1B. The other 18 bytes
  // stay zero from the initialiser, so a short key is filled up at its end, and
  // MeIpmiLanGetProperty shows those zeros as digits.
  for (size_t i = 0; i < n / 2; ++i) key[i] = uint8_t(HexValue(value[2 * i]) << 4 | HexValue(value[2 * i + 1]));
  return IpmiLanSetEncryptionKey(key, kKeyBytes) == 0 ? OBJMGR_OK : OBJMGR_FAILED;
}

ObjMgrStatus OemNicProviderRegister() { return RegisterQuietly("OEM_VORN_NIC", oemNicPropertyTable, NicOps()); }
ObjMgrStatus OemNicProviderUnregister() { return ProviderFileUnregister("OEM_VORN_NIC"); }
ObjMgrStatus OemIpv6ProviderRegister() {
  // Neither instance nor enumeration operations are offered, so this class is reached through its
  // single properties.
  ProviderOps ops = Ops(MeIPv6PropertyValidate, false, false);
  return ProviderFileRegister("OEM_VORN_IPv6LanNetworking", oemIpv6PropertyTable, ops);
}
ObjMgrStatus OemIpv6ProviderUnregister() { return ProviderFileUnregister("OEM_VORN_IPv6LanNetworking"); }
ObjMgrStatus OemIpv6UrlProviderRegister() {
  return ProviderFileRegister("OEM_VORN_IPv6URL", oemIpv6URLPropertyTable, Ops(nullptr, false, false));
}
ObjMgrStatus OemIpv6UrlProviderUnregister() { return ProviderFileUnregister("OEM_VORN_IPv6URL"); }
ObjMgrStatus OemDnsProviderRegister() { return ProviderFileRegister("OEM_VORN_DNS", oemDnsPropertyTable, DnsOps()); }
ObjMgrStatus OemDnsProviderUnregister() { return ProviderFileUnregister("OEM_VORN_DNS"); }
ObjMgrStatus OemIpmiLanProviderRegister() {
  return RegisterQuietly("OEM_VORN_IPMILan", oemIpmiLanPropertyTable, IpmiLanOps());
}
ObjMgrStatus OemIpmiLanProviderUnregister() { return ProviderFileUnregister("OEM_VORN_IPMILan"); }
// No validator is set, but the instance operations are kept, unlike for the IPv6 URL class.
ObjMgrStatus OemSecurityProviderRegister() {
  return ProviderFileRegister("OEM_VORN_Security", oemSecurityPropertyTable, Ops(nullptr, true, false));
}
ObjMgrStatus OemSecurityProviderUnregister() { return ProviderFileUnregister("OEM_VORN_Security"); }
