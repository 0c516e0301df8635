// Cached group reads and masked group writes of the network settings records.
#include "access/records_network.h"

#include <cstring>
#include <iterator>
#include <span>
#include <vector>

#include "access/extcfg.h"
#include "access/identity.h"
#include "access/qelipmi.h"
#include "access/records_codec.h"

namespace {

using K = QelFieldKind;
using namespace qelnet;

// The columns are offset, kind, text area, mask bit and text limit. A K::kText8 row occupies a
// length byte plus its area, so the name at 10 with 64 bytes ends at 75, where the next row
// begins. The domain name has an area of 256 but a limit of 255, the most a one-byte length can
// express.
constexpr QelRecordField kDnsFields[] = {
    {kDnsDhcpEnabled, K::kNum8, 0, 0x1, 0},     {kDnsServer1, K::kNum32, 0, 0x2, 0},
    {kDnsServer2, K::kNum32, 0, 0x4, 0},        {kDnsEnabled, K::kNum8, 0, 0x8, 0},
    {kDnsQelName, K::kText8, 64, 0x10, 64},     {kDnsDomainNameDhcp, K::kNum8, 0, 0x20, 0},
    {kDnsDomainName, K::kText8, 256, 0x40, 255},
};
constexpr QelRecordField kTeamingFields[] = {
    {kTeamMode, K::kNum8, 0, 0x1, 0},           {kTeamPollMode, K::kNum8, 0, 0x2, 0},
    {kTeamArpInterval, K::kNum32, 0, 0x4, 0},   {kTeamArpTarget, K::kText8, 256, 0x8, 255},
    {kTeamLacpRate, K::kNum8, 0, 0x10, 0},      {kTeamDownDelay, K::kNum32, 0, 0x20, 0},
    {kTeamUpDelay, K::kNum32, 0, 0x40, 0},      {kTeamMiiMon, K::kNum32, 0, 0x80, 0},
    {kTeamPrimary, K::kNum8, 0, 0x100, 0},
};
constexpr QelRecordField kUrlFields[] = {{kUrl, K::kText8, 81, 0x1, 81}};
constexpr QelRecordField kIkeFields[] = {
    {kIkeName, K::kText8, 20, 0x1, 20},          {kIkeRemoteAddress, K::kText8, 40, 0x2, 40},
    {kIkeRemotePrefix, K::kNum8, 0, 0x4, 0},     {kIkeSaLifetime, K::kNum16, 0, 0x8, 0},
    {kIkePfsMode, K::kNum8, 0, 0x10, 0},         {kIkeDhGroup, K::kNum8, 0, 0x20, 0},
    {kIkeAuthentication, K::kNum8, 0, 0x40, 0},  {kIkeEncryption, K::kNum8, 0, 0x80, 0},
    {kIkeHash, K::kNum8, 0, 0x100, 0},
};
constexpr QelRecordField kIpsecFields[] = {
    {kIpsecName, K::kText8, 20, 0x1, 20},
    {kIpsecRemoteAddress, K::kText8, 40, 0x2, 40},
    {kIpsecRemotePrefix, K::kNum8, 0, 0x4, 0},
    {kIpsecProtocolPort, K::kNum16, 0, 0x8, 0},
    {kIpsecProtocolPortDirection, K::kNum8, 0, 0x10, 0},
    {kIpsecLocalPort, K::kNum16, 0, 0x20, 0},
    {kIpsecLocalPortDirection, K::kNum8, 0, 0x40, 0},
    {kIpsecRemotePort, K::kNum16, 0, 0x80, 0},
    {kIpsecRemotePortDirection, K::kNum8, 0, 0x100, 0},
    {kIpsecTransformGroup, K::kNum8, 0, 0x200, 0},
    {kIpsecTransformGroupSetting, K::kNum32, 0, 0x400, 0},
    {kIpsecTunnelAddress, K::kText8, 40, 0x800, 40},
    {kIpsecTunnelTransformGroup, K::kNum8, 0, 0x1000, 0},
    {kIpsecTunnelTransformGroupSetting, K::kNum32, 0, 0x2000, 0},
};

// Token 32 as read: every field in record order; the reserved bytes travel
// too. A write carries the first ten fields and six zero bytes.
constexpr size_t kV6WrittenFields = 10;
constexpr uint8_t kV6WriteTrailer = 6;
// Built by a lambda at compile time because the last 26 rows follow a formula: 17 head rows, then
// a prefix length and an address for the extended addresses 3 to 15. Rows with mask 0 cannot be
// selected by a write; they are there so that a read can unpack them.
constexpr auto kV6Fields = [] {
  struct Table {
    QelRecordField rows[13 + 4 + 2 * 13];
  } t{};
  const QelRecordField head[] = {
      {kV6Enabled, K::kNum8, 0, 0x1, 0},
      {kV6Address, K::kText8, 40, 0x2, 40},
      {kV6Gateway, K::kText8, 40, 0x4, 40},
      {kV6PrefixLen, K::kNum8, 0, 0x8, 0},
      {kV6AutoConfig, K::kNum8, 0, 0x10, 0},
      {kV6LinkLocalAddress, K::kText8, 40, 0, 0},
      {kV6ExtendedAddress2, K::kText8, 40, 0, 0},
      {kV6AutoDns, K::kNum8, 0, 0x80, 0},
      {kV6DnsServer1, K::kText8, 40, 0x100, 40},
      {kV6DnsServer2, K::kText8, 40, 0x200, 40},
      {250, K::kNum8, 0, 0, 0},
      {kV6ExtAddr2PrefixLength, K::kNum8, 0, 0, 0},
      {kV6LinkLocalPrefixLength, K::kNum8, 0, 0, 0},
      {253, K::kNum32, 0, 0, 0},
      {257, K::kNum32, 0, 0, 0},
      {261, K::kNum32, 0, 0, 0},
      {kV6NumberOfExtendedIP, K::kNum8, 0, 0, 0},
  };
  size_t at = 0;
  for (const QelRecordField& f : head) t.rows[at++] = f;
  // Address n starts 42 bytes after address n - 1: one prefix byte, one length byte and 40 of
  // text. For n = 15 the prefix is at 266 + 42 * 12 = 770 and the text at 771, ending at 812, the
  // size of the record.
  for (unsigned n = 3; n <= 15; ++n) {
    t.rows[at++] = {uint16_t(V6ExtPrefixLength(n)), K::kNum8, 0, 0, 0};
    t.rows[at++] = {uint16_t(V6ExtAddress(n)), K::kText8, 40, 0, 0};
  }
  return t;
}();

static_assert(QelFieldsTile(kDnsFields, sizeof(QelDnsDdnsGroup)));
static_assert(QelFieldsTile(kTeamingFields, sizeof(QelNicTeamingGroup)));
static_assert(QelFieldsTile(kUrlFields, sizeof(QelIPv6URLGroup)));
static_assert(QelFieldsTile(kIkeFields, sizeof(QelIkeGroup)));
static_assert(QelFieldsTile(kIpsecFields, sizeof(QelIPSecGroup)));
static_assert(QelFieldsTile(kV6Fields.rows, sizeof(QelIPv6ExtGroup)));
// A write packs the leading rows of the table, so the tenth must stay the second DNS server. A row
// inserted before it would otherwise shift what gets sent.
static_assert(kV6Fields.rows[kV6WrittenFields - 1].offset == kV6DnsServer2);

struct Group {
  const char* getName;
  const char* setName;
  uint8_t token;
  uint8_t indexes;  // 0: not indexed, else 1 to this
  uint16_t size;
  std::span<const QelRecordField> fields;  // empty: travels as the record
  size_t writtenFields;                    // fields a write packs
  uint8_t writeTrailer;                    // zero bytes after them
};

// The cache of one group and index.
struct Cache {
  uint8_t* valid;
  uint8_t* record;
};

// An unindexed group accepts just 0, an indexed one 1 to its count: with 4 policies, 0 and 5 are
// refused. The pick functions subtract one without a check of their own, so this has to pass
// first.
bool IndexOk(const Group& g, uint8_t index) { return g.indexes == 0 ? index == 0 : index >= 1 && index <= g.indexes; }

// Zeroes the bytes of token 32 that a read skips.
void ClearSkipped(const Group& g, uint8_t* record) {
  // Offset 250 and the 12 bytes 253 to 264 are zeroed, so the reserved contents of a reply neither
  // stay in the cache nor reach the caller. Offsets 251 and 252 between them are real prefix
  // lengths and are kept.
  if (g.token != 32) return;
  record[250] = 0;
  std::memset(record + 253, 0, 12);
}

// Serves the caller from the cache and fetches the record only when the slot's flag is clear. pick
// maps the caches and an index to a slot; it is called after the checks because it relies on a
// valid index and on the private data.
template <typename Pick>
QelIpmiStatus Read(const Group& g, QelIpmi* table, uint8_t index, uint8_t* out, Pick pick) {
  if (table == nullptr || out == nullptr || table->pPrivateData == nullptr || !IndexOk(g, index))
    return QelOpReturn(g.getName, QELIPMI_INVALID_PARAM);
  // Runs even when the cache could answer, so a controller that is not ready gives an error rather
  // than an old copy.
  const QelIpmiStatus ready = QelExtCheckReady(table);
  if (ready != QELIPMI_SUCCESS) return QelOpReturn(g.getName, ready);
  QelIpmiPrivateData* data = table->pPrivateData;
  const Cache cache = pick(data->networkCaches, index);
  if (*cache.valid == 0) {
    // The reply's length is not compared with the record size here, so the zeroes keep bytes left
    // over from an earlier read out of the result.
    std::memset(cache.record, 0, g.size);
    uint16_t length = 0;
    QelIpmiStatus status;
    if (g.fields.empty()) {
      status = getQelExtCfgParam(data, g.token, index, g.size, &length, cache.record);
    } else {
      // The packed form cuts texts to their length, so it needs no more room than the record, and
      // g.size bounds both. Only the bytes received are unpacked.
      std::vector<uint8_t> wire(g.size, 0);
      status = getQelExtCfgParam(data, g.token, index, g.size, &length, wire.data());
      if (status == QELIPMI_SUCCESS) status = QelUnpackRecord(g.fields, {wire.data(), length}, cache.record);
      ClearSkipped(g, cache.record);
    }
    if (status != QELIPMI_SUCCESS) {
      // A failed transfer or unpack can leave part of a record behind. It is wiped and the flag
      // stays 0, so the next call fetches again.
      std::memset(cache.record, 0, g.size);
      return QelOpReturn(g.getName, status);
    }
    *cache.valid = 1;
  }
  std::memcpy(out, cache.record, g.size);
  return QELIPMI_SUCCESS;
}

// Sends the caller's record under the mask and touches only the flag of the cache slot. The new
// values are not stored there; the next Read fetches them, so a caller sees what the controller
// kept and not what was sent.
template <typename Pick>
QelIpmiStatus Write(const Group& g, QelIpmi* table, uint8_t index, uint16_t mask, const uint8_t* record, Pick pick) {
  if (table == nullptr || record == nullptr || table->pPrivateData == nullptr || !IndexOk(g, index))
    return QelOpReturn(g.setName, QELIPMI_INVALID_PARAM);
  const QelIpmiStatus ready = QelExtCheckReady(table);
  if (ready != QELIPMI_SUCCESS) return QelOpReturn(g.setName, ready);
  QelIpmiPrivateData* data = table->pPrivateData;
  QelIpmiStatus status;
  if (g.fields.empty()) {
    status = setQelExtCfgParam(data, g.token, index, 1, mask, g.size, record);
  } else {
    std::vector<uint8_t> wire;
    wire.reserve(g.size);
    // Packs the leading writtenFields rows, for token 32 ten of 43. The trailer is appended before
    // the status is looked at, which has no effect on a failed pack, such as a text beyond its
    // limit, because nothing is sent then.
    status = QelPackRecord(g.fields.first(g.writtenFields), record, mask, &wire);
    wire.insert(wire.end(), g.writeTrailer, 0);
    if (status == QELIPMI_SUCCESS)
      status = setQelExtCfgParam(data, g.token, index, 1, mask, uint16_t(wire.size()), wire.data());
  }
  // A failed write returns before the flag is cleared, so the cached record remains in use.
  if (status != QELIPMI_SUCCESS) return QelOpReturn(g.setName, status);
  *pick(data->networkCaches, index).valid = 0;
  return QELIPMI_SUCCESS;
}

#define QEL_NET_GROUP(var, get, set, token, indexes, Record, fields, written, trailer) \
  constexpr Group var{#get, #set, token, indexes, sizeof(Record), fields, written, trailer};
constexpr std::span<const QelRecordField> kFixed{};
QEL_NET_GROUP(kIpv6, getQelIpv6Group, setQelIpv6Group, 1, 0, QelIpv6Group, kFixed, 0, 0)
QEL_NET_GROUP(kLink, getQelNicLinkSetGroup, setQelNicLinkSetGroup, 2, 0, QelNicLinkSetGroup, kFixed, 0, 0)
QEL_NET_GROUP(kTune, getQelLanTuneGroup, setQelLanTuneGroup, 3, 0, QelLanTuneGroup, kFixed, 0, 0)
QEL_NET_GROUP(kDns, getQelDnsDdnsGroup, setQelDnsDdnsGroup, 6, 0, QelDnsDdnsGroup, kDnsFields, std::size(kDnsFields), 0)
QEL_NET_GROUP(kTeaming, getQelNicTeamingGroup, setQelNicTeamingGroup, 24, 0, QelNicTeamingGroup, kTeamingFields,
              std::size(kTeamingFields), 0)
QEL_NET_GROUP(kIpv6Ext, getQelIPv6ExtGroup, setQelIPv6ExtGroup, 32, 0, QelIPv6ExtGroup, kV6Fields.rows,
              kV6WrittenFields, kV6WriteTrailer)
QEL_NET_GROUP(kIpsec, getQelIPSecGroup, setQelIPSecGroup, 33, kIpsecPolicies, QelIPSecGroup, kIpsecFields,
              std::size(kIpsecFields), 0)
QEL_NET_GROUP(kIke, getQelIkeGroup, setQelIkeGroup, 34, kIkePolicies, QelIkeGroup, kIkeFields, std::size(kIkeFields),
              0)
QEL_NET_GROUP(kUrlGroup, getQelIPv6URLGroup, setQelIPv6URLGroup, 35, 0, QelIPv6URLGroup, kUrlFields,
              std::size(kUrlFields), 0)
#undef QEL_NET_GROUP

#define QEL_NET_PICK(valid, record) [](QelNetworkCaches& c, uint8_t) { return Cache{&c.valid, c.record.bytes}; }
#define QEL_NET_PICK_AT(valid, record) \
  [](QelNetworkCaches& c, uint8_t i) { return Cache{&c.valid[i - 1], c.record[i - 1].bytes}; }

template <typename Record>
uint8_t* Bytes(Record* record) {
  return record == nullptr ? nullptr : record->bytes;
}
template <typename Record>
const uint8_t* Bytes(const Record* record) {
  return record == nullptr ? nullptr : record->bytes;
}

}  // namespace

// valid and cached are member names of QelNetworkCaches, pasted into the lambda that finds the
// slot. Getter and setter must name the same pair, or a write would leave a stale record marked
// valid; making both from one line keeps them together.
#define QEL_NET_OPS(get, set, Record, group, valid, cached)                                        \
  QelIpmiStatus get(QelIpmi* table, Record* record) {                                              \
    return Read(group, table, 0, Bytes(record), QEL_NET_PICK(valid, cached));                       \
  }                                                                                                \
  QelIpmiStatus set(QelIpmi* table, uint16_t mask, const Record* record) {                          \
    return Write(group, table, 0, mask, Bytes(record), QEL_NET_PICK(valid, cached));                \
  }
QEL_NET_OPS(getQelNicLinkSetGroup, setQelNicLinkSetGroup, QelNicLinkSetGroup, kLink, linkValid, link)
QEL_NET_OPS(getQelLanTuneGroup, setQelLanTuneGroup, QelLanTuneGroup, kTune, tuneValid, tune)
QEL_NET_OPS(getQelDnsDdnsGroup, setQelDnsDdnsGroup, QelDnsDdnsGroup, kDns, dnsValid, dns)
QEL_NET_OPS(getQelNicTeamingGroup, setQelNicTeamingGroup, QelNicTeamingGroup, kTeaming, teamingValid, teaming)
QEL_NET_OPS(getQelIPv6ExtGroup, setQelIPv6ExtGroup, QelIPv6ExtGroup, kIpv6Ext, ipv6ExtValid, ipv6Ext)
QEL_NET_OPS(getQelIPv6URLGroup, setQelIPv6URLGroup, QelIPv6URLGroup, kUrlGroup, urlValid, url)
#undef QEL_NET_OPS

QelIpmiStatus getQelIpv6Group(QelIpmi* table, QelIpv6Group* record) {
  return Read(kIpv6, table, 0, Bytes(record), QEL_NET_PICK(ipv6Valid, ipv6));
}
// The mask is 8 bits wide here and widens without change, so only bits 0x1 to 0x80 can be named.
// The signature has to match QelIpv6GroupSetFn.
QelIpmiStatus setQelIpv6Group(QelIpmi* table, uint8_t mask, const QelIpv6Group* record) {
  return Write(kIpv6, table, 0, mask, Bytes(record), QEL_NET_PICK(ipv6Valid, ipv6));
}

// Policy 1 uses slot 0 and policy 16 slot 15; a write to one policy leaves the others cached.
QelIpmiStatus getQelIPSecGroup(QelIpmi* table, uint8_t index, QelIPSecGroup* record) {
  return Read(kIpsec, table, index, Bytes(record), QEL_NET_PICK_AT(ipsecValid, ipsec));
}
QelIpmiStatus setQelIPSecGroup(QelIpmi* table, uint8_t index, uint16_t mask, const QelIPSecGroup* record) {
  return Write(kIpsec, table, index, mask, Bytes(record), QEL_NET_PICK_AT(ipsecValid, ipsec));
}
QelIpmiStatus getQelIkeGroup(QelIpmi* table, uint8_t index, QelIkeGroup* record) {
  return Read(kIke, table, index, Bytes(record), QEL_NET_PICK_AT(ikeValid, ike));
}
QelIpmiStatus setQelIkeGroup(QelIpmi* table, uint8_t index, uint16_t mask, const QelIkeGroup* record) {
  return Write(kIke, table, index, mask, Bytes(record), QEL_NET_PICK_AT(ikeValid, ike));
}

// Fetches the byte from the controller on each call and widens it to 32 bits. On failure *status
// is left as it was.
QelIpmiStatus getQelInitStatus(QelIpmi* table, uint32_t* status) {
  if (table == nullptr || status == nullptr || table->pPrivateData == nullptr)
    return QelOpReturn("getQelInitStatus", QELIPMI_INVALID_PARAM);
  uint8_t byte = 0;
  uint16_t length = 0;
  const QelIpmiStatus read = getQelExtCfgParam(table->pPrivateData, 26, 0, 1, &length, &byte);
  if (read != QELIPMI_SUCCESS) return QelOpReturn("getQelInitStatus", read);
  *status = byte;
  return QELIPMI_SUCCESS;
}
