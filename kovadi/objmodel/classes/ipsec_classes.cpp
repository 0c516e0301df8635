// Class files and providers of the indexed IP security policies:
// OEM_VORN_IPSec (index 1-16) and OEM_VORN_Ike (index 1-4).
#include "objmodel/class_pattern.h"
#include "objmodel/classes/network_classes.h"
#include "objmodel/classes/qualifiers.h"
#include "objmodel/providers/indexed_provider.h"
#include "objmodel/providers/provider_base.h"
#include "property/ipsec.h"

namespace {

// Two indexed policy classes are set up here, each with a class side and a provider side. The
// class side declares property rows with their limits; the provider side takes its own property
// table from property/ipsec.h and a spec naming the key property and its index range. PolicyOps
// turns a spec into the provider's operations, which are registered together with that table. Both
// sides use the same class name, and compile-time checks keep their tables equally long.
#define QEL_LEN(name, n) constexpr QualifierEntry name[] = {QEL_Q("MaxLen", kTypeString, n), QEL_QUALIFIER_END}
// The macro leaves out the final semicolon, so each use has to supply it.
QEL_LEN(kLen20, "20");
QEL_LEN(kLen40, "40");
QEL_LEN(kLen1, "1");
// Shared by the three port rows; 0 is outside the range.
constexpr QualifierEntry kPort[] = {QEL_Q("Min", kTypeUint16, "1"), QEL_Q("Max", kTypeUint16, "65535"),
                                    QEL_QUALIFIER_END};
constexpr QualifierEntry kGroup[] = {QEL_Q("Min", kTypeUint8, "0"), QEL_Q("Max", kTypeUint8, "3"), QEL_QUALIFIER_END};
// The two lists pair up by position, not by value: "10" is the sixth entry and so belongs to
// AES-XCBC-MAC. An entry added to one list needs its partner at the same place in the other.
constexpr QualifierEntry kSetting[] = {
    QEL_Q("ValueMap", kTypeUint32, "0,1,2,4,8,10,20"),
    QEL_Q("Values", kTypeString, "NoEncryption,3DES-CBC,AES-CBC,AES-CTR,HMAC-SHA1,AES-XCBC-MAC,HMAC-MD5"),
    QEL_QUALIFIER_END};
// Gives an upper bound only. The type is unsigned, so the lower end is 0: kMax1 covers 0 and 1,
// kMax2 covers 0 to 2.
#define QEL_MAX(name, n) constexpr QualifierEntry name[] = {QEL_Q("Max", kTypeUint8, n), QEL_QUALIFIER_END}
QEL_MAX(kMax1, "1");
QEL_MAX(kMax2, "2");
// Only the highest index differs between the policy classes; counting starts at 1 in both.
#define QEL_KEY(name, hi)                                                                             \
  constexpr QualifierEntry name[] = {QEL_Q("Read", kTypeBoolean, "1"), QEL_Q("Key", kTypeBoolean, "1"), \
                                     QEL_Q("Min", kTypeUint32, "1"), QEL_Q("Max", kTypeUint32, hi),     \
                                     QEL_QUALIFIER_END}
// Repeats as text the maxIndex of kIpSecSpec. Nothing ties the two together at compile time, so
// change them as a pair; the same goes for kIkeKey and kIkeSpec.
QEL_KEY(kIpSecKey, "16");
QEL_KEY(kIkeKey, "4");

constexpr QualifierEntry oemIpSecClassQualifierTable[] = QEL_CLASS_QUALIFIERS("A class to manage IPSec configurations");
constexpr ClassPropertyEntry oemIpSecClassPropertyTable[] = {
    {"IPSecurityId", "", kTypeUint8, kIpSecKey},
    {"FilterPolicyName", "", kTypeString, kLen20},
    {"RemoteAddress", "", kTypeString, kLen40},
    {"RemotePrefix", "0", kTypeString, kLen1},
    {"ProtocolPort", "", kTypeUint16, kPort},
    {"ProtocolPortDirection", "0", kTypeBoolean, nullptr},
    {"LocalPort", "", kTypeUint16, kPort},
    {"LocalPortDirection", "0", kTypeBoolean, nullptr},
    {"RemotePort", "", kTypeUint16, kPort},
    {"RemotePortDirection", "0", kTypeBoolean, nullptr},
    {"TransformGroup", "0", kTypeUint8, kGroup},
    {"TransformGroupSetting", "0", kTypeUint32, kSetting},
    {"TunnelAddress", "", kTypeString, kLen40},
    {"TunnelTransformGroup", "0", kTypeUint8, kGroup},
    {"TunnelTransformGroupSetting", "0", kTypeUint32, kSetting},
    QEL_PROPERTY_END,
};
// Compares lengths including the end marker, here 15 rows plus 1. A row added to one table alone
// stops the build, but a swapped order or a different name passes unnoticed.
static_assert(sizeof oemIpSecClassPropertyTable / sizeof oemIpSecClassPropertyTable[0] ==
              sizeof oemIpSecPropertyTable / sizeof oemIpSecPropertyTable[0]);

constexpr QualifierEntry oemIkeClassQualifierTable[] = QEL_CLASS_QUALIFIERS("A class to manage Ike configurations");
constexpr QualifierEntry kLifetime[] = {QEL_Q("Min", kTypeUint16, "1"), QEL_Q("Max", kTypeUint16, "65535"),
                                        QEL_QUALIFIER_END};
constexpr ClassPropertyEntry oemIkeClassPropertyTable[] = {
    {"IKeyExchangeId", "", kTypeUint8, kIkeKey},
    {"FilterPolicyName", "", kTypeString, kLen20},
    {"RemoteAddress", "", kTypeString, kLen40},
    {"RemotePrefix", "", kTypeString, kLen1},
    {"SAlifetime", "", kTypeUint16, kLifetime},
    {"PFSmode", "", kTypeUint8, kMax2},
    {"DHgroup", "", kTypeUint8, kMax1},
    {"Authentication", "", kTypeUint8, kMax2},
    {"Encryption", "", kTypeUint8, kMax1},
    {"Hash", "", kTypeUint8, kMax1},
    QEL_PROPERTY_END,
};
// The same check for the 10 IKE rows plus the end marker.
static_assert(sizeof oemIkeClassPropertyTable / sizeof oemIkeClassPropertyTable[0] ==
              sizeof oemIkePropertyTable / sizeof oemIkePropertyTable[0]);

// The spec is a template argument, so each policy class gets its own instantiation of the indexed
// operations, with key, range and table fixed at compile time.
template <const IndexedProviderSpec& Spec>
constexpr ProviderOps PolicyOps() {
  ProviderOps ops = IndexedProviderOps<Spec>();
  // Replaces just this entry; the other operations stay as IndexedProviderOps filled them in.
  ops.InvokeMethod = MeInvokeMethod;
  return ops;
}

}  // namespace

// A namespace-scope constexpr object normally has internal linkage. The extern declaration in
// network_classes.h, included above, gives this one external linkage, so other sources can refer
// to it.
constexpr IndexedProviderSpec kIpSecSpec = {
    .key = "IPSecurityId", .minIndex = 1, .maxIndex = 16, .table = oemIpSecPropertyTable};
constexpr IndexedProviderSpec kIkeSpec = {
    .key = "IKeyExchangeId", .minIndex = 1, .maxIndex = 4, .table = oemIkePropertyTable};

QEL_CLASS_FILE_DEF(OemIpSec, "OEM_VORN_IPSec", oemIpSecClassQualifierTable, oemIpSecClassPropertyTable)
QEL_CLASS_FILE_DEF(OemIke, "OEM_VORN_Ike", oemIkeClassQualifierTable, oemIkeClassPropertyTable)

ObjMgrStatus OemIpSecProviderRegister() {
  // The table passed here must be the one named in the spec, since the operations work from the
  // spec.
  return ProviderFileRegister("OEM_VORN_IPSec", oemIpSecPropertyTable, PolicyOps<kIpSecSpec>());
}
ObjMgrStatus OemIpSecProviderUnregister() { return ProviderFileUnregister("OEM_VORN_IPSec"); }
ObjMgrStatus OemIkeProviderRegister() {
  return ProviderFileRegister("OEM_VORN_Ike", oemIkePropertyTable, PolicyOps<kIkeSpec>());
}
ObjMgrStatus OemIkeProviderUnregister() { return ProviderFileUnregister("OEM_VORN_Ike"); }
