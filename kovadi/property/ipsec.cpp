// IPsec and IKE policy properties: each row one field of the policy's
// record, read with the group read of its index and written with the row's
// mask alone. Rows are described as data; the named functions bind them.
#include "property/ipsec.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "access/qelipmi.h"
#include "access/records_network.h"
#include "base/strutil.h"
#include "property/accessor.h"
#include "property/syscore.h"
#include "property/util.h"

namespace {

using namespace qelnet;

// Drives the IPsec and IKE policy properties from constant field descriptions. A macro turns each
// description into a getter and setter, which call the shared Get and Set templates with the
// policy's slots and record type. Get reads the whole record and formats one field; Set starts
// from a zeroed record, lets Fill convert the text, and writes with the field's mask. The kind
// selects the conversion and the width in the record, so Get and Fill must agree on both. The
// records live on the heap for one call.
enum class Kind : uint8_t { kIndex, kText, kPercentU, kU16, kU8, kBool, kU32Low16 };

// Describes one property. For text, offset points at the length byte and the characters follow it.
// The limit is consulted for text and kU8 alone, so other kinds carry 0 there, and the index row
// uses neither offset nor mask.
struct Field {
  Kind kind;
  size_t offset;
  uint16_t mask;
  uint16_t limit;      // text: most characters; kU8: largest value
  uint16_t minBuffer;  // the getter's length must exceed this (0: any)
};

// Holds pointers to members of QelIpmi, not function addresses, so the policies can be
// compile-time constants while the slot is looked up in g_pQelIpmi at each call.
template <typename Record>
struct Policy {
  QelPolicyGetFn<Record> QelIpmi::*get;
  QelPolicySetFn<Record> QelIpmi::*set;
  uint8_t count;
};
constexpr Policy<QelIPSecGroup> kIpsec = {&QelIpmi::getQelIPSecGroup, &QelIpmi::setQelIPSecGroup, kIpsecPolicies};
constexpr Policy<QelIkeGroup> kIke = {&QelIpmi::getQelIkeGroup, &QelIpmi::setQelIkeGroup, kIkePolicies};

// Policies are numbered from 1, so 0 is refused along with anything above the count.
bool InRange(uint8_t index, uint8_t count) { return index >= 1 && index <= count; }

// Bytes a number takes in the record. Text does not use this; its size is the limit plus the
// length byte.
constexpr size_t Width(Kind kind) {
  switch (kind) {
    case Kind::kU16: return 2;
    case Kind::kU32Low16: return 4;
    default: return 1;
  }
}

template <typename Record>
int Get(const Policy<Record>& policy, const Field& f, uint8_t index, char* buffer, uint16_t length) {
  if (buffer == nullptr || !InRange(index, policy.count)) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  // Answered without a controller call. Four bytes are required because a uint8_t may need three
  // digits and a terminator.
  if (f.kind == Kind::kIndex) {
    if (length <= 3) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
    return SyscoreFormat(buffer, length, SyscoreFit::InvalidParam, "%d", int(index));
  }
  // The row's own minimum: with minBuffer 20, a length of 20 is refused and 21 passes. This
  // happens before the allocation, so a plain return leaks nothing.
  if (length <= f.minBuffer) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  // From here to the free, failures are stored in status instead of returned, so the record is
  // released on every path.
  auto* record = static_cast<Record*>(std::calloc(1, sizeof(Record)));
  if (record == nullptr) return SYSCORE_FAIL(SYSCORE_NO_MEMORY);
  int status = SYSCORE_SUCCESS;
  // The order matters: the interface pointer is tested before the slot is read from it, and the
  // slot before it is called.
  if (g_pQelIpmi == nullptr || g_pQelIpmi->*policy.get == nullptr ||
      (g_pQelIpmi->*policy.get)(g_pQelIpmi, index, record) != 0) {
    status = SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  } else if (f.kind == Kind::kText) {
    const uint8_t* at = record->bytes + f.offset;
    // The stored length is limited to the field's size, since the controller supplies it and the
    // copy below relies on it.
    const size_t n = at[0] < f.limit ? at[0] : f.limit;
    // The terminator needs a byte too, so 20 characters do not fit a length of 20. Text that does
    // not fit is refused, not shortened.
    if (n >= length) {
      status = SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
    } else {
      std::memcpy(buffer, at + 1, n);
      buffer[n] = '\0';
    }
  } else {
    uint32_t value = 0;
    // The lowest byte comes first in the record: bytes 0x34 0x12 of a kU16 field give 0x1234,
    // printed as 4660.
    for (size_t i = 0; i < Width(f.kind); ++i) value |= uint32_t(record->bytes[f.offset + i]) << (8 * i);
    status = SyscoreFormat(buffer, length, SyscoreFit::InvalidParam, "%u", unsigned(value));
  }
  std::free(record);
  return status;
}

// The field's bytes from the value text, or a status.
int Fill(const Field& f, const char* value, uint8_t* bytes) {
  uint32_t number = 0;
  switch (f.kind) {
    case Kind::kText: {
      const size_t n = std::strlen(value);
      // The limit must stay within 255, because the length is stored in a single byte.
      if (n > f.limit) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
      bytes[f.offset] = uint8_t(n);
      std::memcpy(bytes + f.offset + 1, value, n);
      return SYSCORE_SUCCESS;
    }
    case Kind::kPercentU: {
      unsigned parsed = 0;
      // Caught separately so that an empty text reports an invalid parameter; sscanf would turn it
      // into a conversion failure.
      if (value[0] == '\0') return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
      if (std::sscanf(value, "%u", &parsed) != 1) return SYSCORE_FAIL(SYSCORE_CONVERSION_FAILED);
      // The field is one byte wide, so the low eight bits are kept: 300 becomes 44 and is not
      // reported as an error.
      number = parsed & 0xFF;
      break;
    }
    case Kind::kBool:
      if (!UtilIsBooleanString(value)) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
      number = value[0] == '1' ? 1 : 0;
      break;
    case Kind::kU8:
    case Kind::kU16:
    case Kind::kU32Low16:
      // The conversions report failure through errno, which a success does not reset; a value left
      // from earlier would look like a failure here.
      errno = 0;
      number = f.kind == Kind::kU8 ? StrToUint8(value) : f.kind == Kind::kU16 ? StrToUint16(value) : StrToUint32(value);
      if (errno != 0) return SYSCORE_FAIL(SYSCORE_CONVERSION_FAILED);
      // For PFSmode, whose limit is 2, the value 3 converts but is refused here. A kU16 row has no
      // such bound beyond its type.
      if (f.kind == Kind::kU8 && number > f.limit) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
      // Four bytes are written, but the upper two are zero: 65537 is stored as 1.
      if (f.kind == Kind::kU32Low16) number &= 0xFFFF;
      break;
    // Keeps the generated setter of an index row from writing anything.
    case Kind::kIndex: return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  }
  // The reverse of the loop in Get: 4660 is stored as 0x34, then 0x12.
  for (size_t i = 0; i < Width(f.kind); ++i) bytes[f.offset + i] = uint8_t(number >> (8 * i));
  return SYSCORE_SUCCESS;
}

// Sends a record that is zero outside the one field, so correctness rests on the row's mask: a
// wrong bit would present zeros as the new value of another field. The current record is not read
// first.
template <typename Record>
int Set(const Policy<Record>& policy, const Field& f, uint8_t index, const char* value) {
  if (value == nullptr || !InRange(index, policy.count)) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  auto* record = static_cast<Record*>(std::calloc(1, sizeof(Record)));
  if (record == nullptr) return SYSCORE_FAIL(SYSCORE_NO_MEMORY);
  int status = Fill(f, value, record->bytes);
  // A conversion failure skips the write and keeps its own status, so callers can tell bad text
  // from a controller failure.
  if (status == SYSCORE_SUCCESS &&
      (g_pQelIpmi == nullptr || g_pQelIpmi->*policy.set == nullptr ||
       (g_pQelIpmi->*policy.set)(g_pQelIpmi, index, f.mask, record) != 0))
    status = SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  std::free(record);
  return status;
}

// Evaluated at compile time for each row. Text needs its limit plus the length byte, numbers their
// width; an index row passes because it has no bytes in the record.
template <typename Record>
constexpr bool FieldFits(const Field& f) {
  const size_t size = f.kind == Kind::kText ? size_t(f.limit) + 1 : Width(f.kind);
  return f.kind == Kind::kIndex || f.offset + size <= sizeof(Record::bytes);
}

// Makes the constant, its bounds check and both accessors for one row. The names are pasted
// together, so Ike and Hash give IkeGetHash and IkeSetHash. The setter may stay unused because
// index rows list none in their table.
#define QEL_POLICY_ROW(Prefix, Policy, Record, Name, ...)                                        \
  constexpr Field kRow##Prefix##Name = {__VA_ARGS__};                                              \
  static_assert(FieldFits<Record>(kRow##Prefix##Name));                                            \
  int Prefix##Get##Name(uint8_t i, char* b, uint16_t n) { return Get(Policy, kRow##Prefix##Name, i, b, n); } \
  [[maybe_unused]] int Prefix##Set##Name(uint8_t i, const char* v) { return Set(Policy, kRow##Prefix##Name, i, v); }

#define IKE(Name, ...) QEL_POLICY_ROW(Ike, kIke, QelIkeGroup, Name, __VA_ARGS__)
// Arguments follow the order of Field: kind, offset, mask, limit, minBuffer. PFSmode thus is one
// byte at kIkePfsMode, written with mask 0x10, at most 2, with no minimum buffer of its own.
IKE(IKeyExchangeId, Kind::kIndex, 0, 0, 0, 3)
IKE(FilterPolicyName, Kind::kText, kIkeName, 0x1, kPolicyNameArea, 20)
IKE(RemoteAddress, Kind::kText, kIkeRemoteAddress, 0x2, kPolicyAddressArea, 40)
IKE(RemotePrefix, Kind::kPercentU, kIkeRemotePrefix, 0x4, 0, 1)
IKE(SAlifetime, Kind::kU16, kIkeSaLifetime, 0x8, 0, 0)
IKE(PFSmode, Kind::kU8, kIkePfsMode, 0x10, 2, 0)
IKE(DHgroup, Kind::kU8, kIkeDhGroup, 0x20, 1, 0)
IKE(Authentication, Kind::kU8, kIkeAuthentication, 0x40, 2, 0)
IKE(Encryption, Kind::kU8, kIkeEncryption, 0x80, 1, 0)
IKE(Hash, Kind::kU8, kIkeHash, 0x100, 1, 0)
#undef IKE

#define IPSEC(Name, ...) QEL_POLICY_ROW(IpSec, kIpsec, QelIPSecGroup, Name, __VA_ARGS__)
IPSEC(IPSecurityId, Kind::kIndex, 0, 0, 0, 3)
IPSEC(FilterPolicyName, Kind::kText, kIpsecName, 0x1, kPolicyNameArea, 20)
IPSEC(RemoteAddress, Kind::kText, kIpsecRemoteAddress, 0x2, kPolicyAddressArea, 40)
IPSEC(RemotePrefix, Kind::kPercentU, kIpsecRemotePrefix, 0x4, 0, 1)
IPSEC(ProtocolPort, Kind::kU16, kIpsecProtocolPort, 0x8, 0, 1)
IPSEC(ProtocolPortDirection, Kind::kBool, kIpsecProtocolPortDirection, 0x10, 0, 1)
IPSEC(LocalPort, Kind::kU16, kIpsecLocalPort, 0x20, 0, 1)
IPSEC(LocalPortDirection, Kind::kBool, kIpsecLocalPortDirection, 0x40, 0, 1)
IPSEC(RemotePort, Kind::kU16, kIpsecRemotePort, 0x80, 0, 1)
IPSEC(RemotePortDirection, Kind::kBool, kIpsecRemotePortDirection, 0x100, 0, 1)
IPSEC(TransformGroup, Kind::kPercentU, kIpsecTransformGroup, 0x200, 0, 1)
IPSEC(TransformGroupSetting, Kind::kU32Low16, kIpsecTransformGroupSetting, 0x400, 0, 0)
IPSEC(TunnelAddress, Kind::kText, kIpsecTunnelAddress, 0x800, kPolicyAddressArea, 40)
IPSEC(TunnelTransformGroup, Kind::kPercentU, kIpsecTunnelTransformGroup, 0x1000, 0, 1)
IPSEC(TunnelTransformGroupSetting, Kind::kU32Low16, kIpsecTunnelTransformGroupSetting, 0x2000, 0, 0)
#undef IPSEC

}  // namespace

// Listed by hand, so a new property needs a macro row above, an entry here before the null row,
// and a larger array size.
const IndexedPropertyTableEntry oemIkePropertyTable[11] = {
    {"IKeyExchangeId", IkeGetIKeyExchangeId, nullptr},
    {"FilterPolicyName", IkeGetFilterPolicyName, IkeSetFilterPolicyName},
    {"RemoteAddress", IkeGetRemoteAddress, IkeSetRemoteAddress},
    {"RemotePrefix", IkeGetRemotePrefix, IkeSetRemotePrefix},
    {"SAlifetime", IkeGetSAlifetime, IkeSetSAlifetime},
    {"PFSmode", IkeGetPFSmode, IkeSetPFSmode},
    {"DHgroup", IkeGetDHgroup, IkeSetDHgroup},
    {"Authentication", IkeGetAuthentication, IkeSetAuthentication},
    {"Encryption", IkeGetEncryption, IkeSetEncryption},
    {"Hash", IkeGetHash, IkeSetHash},
    {nullptr, nullptr, nullptr},
};
// Fifteen properties and the null row. Names shared with the IKE table, such as RemoteAddress,
// lead to separate functions and a different record.
const IndexedPropertyTableEntry oemIpSecPropertyTable[16] = {
    {"IPSecurityId", IpSecGetIPSecurityId, nullptr},
    {"FilterPolicyName", IpSecGetFilterPolicyName, IpSecSetFilterPolicyName},
    {"RemoteAddress", IpSecGetRemoteAddress, IpSecSetRemoteAddress},
    {"RemotePrefix", IpSecGetRemotePrefix, IpSecSetRemotePrefix},
    {"ProtocolPort", IpSecGetProtocolPort, IpSecSetProtocolPort},
    {"ProtocolPortDirection", IpSecGetProtocolPortDirection, IpSecSetProtocolPortDirection},
    {"LocalPort", IpSecGetLocalPort, IpSecSetLocalPort},
    {"LocalPortDirection", IpSecGetLocalPortDirection, IpSecSetLocalPortDirection},
    {"RemotePort", IpSecGetRemotePort, IpSecSetRemotePort},
    {"RemotePortDirection", IpSecGetRemotePortDirection, IpSecSetRemotePortDirection},
    {"TransformGroup", IpSecGetTransformGroup, IpSecSetTransformGroup},
    {"TransformGroupSetting", IpSecGetTransformGroupSetting, IpSecSetTransformGroupSetting},
    {"TunnelAddress", IpSecGetTunnelAddress, IpSecSetTunnelAddress},
    {"TunnelTransformGroup", IpSecGetTunnelTransformGroup, IpSecSetTunnelTransformGroup},
    {"TunnelTransformGroupSetting", IpSecGetTunnelTransformGroupSetting, IpSecSetTunnelTransformGroupSetting},
    {nullptr, nullptr, nullptr},
};
