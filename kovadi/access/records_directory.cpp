// Directory-service settings records over the shared group read and write.
#include "access/records_directory.h"

#include <cstring>

#include "access/qelipmi.h"
#include "access/records_group.h"

namespace {

using K = QelFieldKind;
namespace d = qeldir;

// An 8-bit length cannot exceed 255, so a short text always fits its 256-byte area with one byte
// to spare.
constexpr uint16_t kShortLimit = 255;
// A long text may fill its whole area, which leaves no room for a terminator; readers must go by
// the length.
constexpr uint16_t kLongLimit = 1025;

constexpr QelRecordField Short(size_t at, uint16_t mask) { return {uint16_t(at), K::kText8, d::kShortArea, mask, kShortLimit}; }
constexpr QelRecordField Long(size_t at, uint16_t mask) { return {uint16_t(at), K::kText16, d::kLongArea, mask, kLongLimit}; }

// Table order is wire order, and each offset must continue where the previous field ended: the
// kLength8 text at 5 takes 1 + 256 bytes, so the domain starts at 262. The two gaps differ by
// side: two bytes exist only on the wire before the byte at kAdSso, and three bytes exist only in
// the record, from 778 up to the first kAdDc text at 781. Mask bits 0x40 and 0x80 select nothing
// here.
constexpr QelRecordField kAdFields[] = {
    {0, K::kNum8, 0, 0x1, 0},
    {1, K::kNum32, 0, 0x2, 0},
    {5, K::kLength8, d::kShortArea, 0x4, kShortLimit},
    Short(d::kAdDomain, 0x8),
    Short(d::kAdName, 0x10),
    {uint16_t(d::kAdType), K::kNum8, 0, 0x20, 0},
    {uint16_t(d::kAdSso), K::kWireGap, 2, 0, 0},
    {uint16_t(d::kAdSso), K::kNum8, 0, 0x100, 0},
    {778, K::kRecordGap, 3, 0, 0},
    Short(d::kAdDc[0], 0x200), Short(d::kAdDc[1], 0x400), Short(d::kAdDc[2], 0x800),
    Short(d::kAdGc[0], 0x1000), Short(d::kAdGc[1], 0x2000), Short(d::kAdGc[2], 0x4000),
    {uint16_t(d::kAdCertValid), K::kNum8, 0, 0x8000, 0},
};
// The SRV look-up in wire order (see SrvToWire).
constexpr QelRecordField kSrvWireFields[] = {
    {0, K::kNum8, 0, 0x1, 0}, {1, K::kNum8, 0, 0x2, 0}, Short(2, 0x4), {259, K::kNum8, 0, 0x8, 0}, Short(260, 0x10),
};
// The two long texts carry 16-bit lengths and take 1,027 record bytes each, which is why the port
// sits at 1 + 1027 = 1028. The numbers after the texts have fixed offsets in memory only; on the
// wire they move with the text lengths.
constexpr QelRecordField kLdapFields[] = {
    {0, K::kNum8, 0, 0x1, 0},  Long(d::kLdapServer, 0x2),  {uint16_t(d::kLdapPort), K::kNum16, 0, 0x4, 0},
    Short(d::kLdapBaseDn, 0x8), Short(d::kLdapUserAttr, 0x10), Short(d::kLdapGroupAttr, 0x20),
    {uint16_t(d::kLdapGroupIsDn), K::kNum8, 0, 0x40, 0}, Short(d::kLdapBindDn, 0x80),
    Short(d::kLdapBindPassword, 0x100), Long(d::kLdapFilter, 0x200),
    {uint16_t(d::kLdapCertValid), K::kNum8, 0, 0x400, 0},
};
// The privilege follows the long text at 2 + 1025 = 1027, an odd offset, so it must be handled as
// bytes and not through a uint32_t pointer.
constexpr QelRecordField kRoleFields[] = {Long(0, 0x1), {uint16_t(d::kRolePrivilege), K::kNum32, 0, 0x2, 0}};
constexpr QelRecordField kSsadFields[] = {Short(0, 0x1), Short(d::kSsadDomain, 0x2),
                                          {uint16_t(d::kSsadPrivilege), K::kNum32, 0, 0x4, 0}};
constexpr QelRecordField kUdFields[] = {Short(0, 0x1)};
// Packing and unpacking address the record through these offsets without checking its size, so a
// table that overruns or leaves a hole must fail here, at compile time.
static_assert(QelFieldsTile(kAdFields, sizeof(QelAdCfg)));
// Both layouts of the look-up hold the same 517 bytes in a different order, so one record type
// serves for either.
static_assert(QelFieldsTile(kSrvWireFields, sizeof(QelAdSrvLookUp)));
static_assert(QelFieldsTile(kLdapFields, sizeof(QelLDAPCfg)));
static_assert(QelFieldsTile(kRoleFields, sizeof(QelLDAPRoleGroupCfg)));
static_assert(QelFieldsTile(kSsadFields, sizeof(QelSsadCfg)));
static_assert(QelFieldsTile(kUdFields, sizeof(QelUdCfg)));

// The numbers after the names are the token, the lowest and the highest index. 0 and 0 mark a
// group without an index, which accepts index 0 only.
constexpr QelGroupSpec kAd{"getQelAdCfg", "setQelAdCfg", 7, 0, 0, sizeof(QelAdCfg), kAdFields};
constexpr QelGroupSpec kSrv{"getQelAdSrvLookUp", "setQelAdSrvLookUp", 45, 0, 0, sizeof(QelAdSrvLookUp), kSrvWireFields};
constexpr QelGroupSpec kLdap{"getQelLDAPCfg", "setQelLDAPCfg", 41, 0, 0, sizeof(QelLDAPCfg), kLdapFields};
// With no field table the two bytes travel as they are; the mask is passed along but blanks
// nothing in the data.
constexpr QelGroupSpec kSmartCard{"getQelSmartCardCfg", "setQelSmartCardCfg", 37, 0, 0, sizeof(QelSmartCardCfg), {}};
// The highest index must equal the length of the matching cache arrays; with a larger one, an
// accepted index would get the null record from SlotAt.
constexpr QelGroupSpec kRole{"getQelLDAPRoleGroupCfg", "setQelLDAPRoleGroupCfg", 42, 1, d::kRoleGroups,
                             sizeof(QelLDAPRoleGroupCfg), kRoleFields};
constexpr QelGroupSpec kSsad{"getQelSsadCfg", "setQelSsadCfg", 27, 1, d::kRoleGroups, sizeof(QelSsadCfg), kSsadFields};
constexpr QelGroupSpec kUd{"getQelUdCfg", "setQelUdCfg", 36, 1, d::kUserDomains, sizeof(QelUdCfg), kUdFields};

// Slots are built as call arguments, before the group functions check the table, so a null table
// or null private data has to be tolerated here.
QelDirectoryCaches* Caches(QelIpmi* table) {
  return table != nullptr && table->pPrivateData != nullptr ? &table->pPrivateData->directoryCaches : nullptr;
}

// A cache slot of a group without an index; a null table goes on to the check.
template <typename Record>
QelGroupCache Slot(QelIpmi* table, uint8_t QelDirectoryCaches::*valid, Record QelDirectoryCaches::*record) {
  // Stands in for the flag so that the slot can be formed at all. The group functions reject the
  // null table before they touch either pointer.
  static uint8_t none = 0;
  QelDirectoryCaches* c = Caches(table);
  if (c == nullptr) return {&none, nullptr};
  return {&(c->*valid), (c->*record).bytes};
}

// A cache slot of an indexed group (only used with an index in range).
template <typename Record, size_t N>
QelGroupCache SlotAt(QelIpmi* table, uint8_t (QelDirectoryCaches::*valid)[N], Record (QelDirectoryCaches::*record)[N],
                     uint8_t index) {
  static uint8_t none = 0;
  QelDirectoryCaches* c = Caches(table);
  // Indexes count from 1: index 3 uses element 2. An index of 0 or above N gets the empty slot,
  // and IndexAllowed then refuses the call.
  if (c == nullptr || index == 0 || index > N) return {&none, nullptr};
  return {&(c->*valid)[index - 1], (c->*record)[index - 1].bytes};
}

// Keeps a null record null, so that the group functions answer QELIPMI_INVALID_PARAM instead of
// `bytes` being reached through a null pointer.
template <typename Record>
uint8_t* Out(Record* r) { return r != nullptr ? r->bytes : nullptr; }
template <typename Record>
const uint8_t* In(const Record* r) { return r != nullptr ? r->bytes : nullptr; }

// The look-up record keeps both lengths in front; the wire carries each
// length with its characters.
void SrvToWire(const uint8_t* record, uint8_t* wire) {
  // The result still has fixed 256-byte areas; only QelPackRecord cuts each text to its length.
  // The first text takes 2 to 258 (length, then characters), so the second enabled byte lands at
  // 259.
  wire[0] = record[d::kSrvAddEnabled];
  wire[1] = record[d::kSrvAddUserDomain];
  wire[2] = record[d::kSrvAddNameLength];
  std::memcpy(wire + 3, record + d::kSrvAddNameChars, d::kShortArea);
  wire[259] = record[d::kSrvGEnabled];
  wire[260] = record[d::kSrvGRootLength];
  std::memcpy(wire + 261, record + d::kSrvGRootChars, d::kShortArea);
}
// Exact reverse of SrvToWire; the offsets of both must change together with kSrvWireFields.
void SrvFromWire(const uint8_t* wire, uint8_t* record) {
  record[d::kSrvAddEnabled] = wire[0];
  record[d::kSrvAddUserDomain] = wire[1];
  record[d::kSrvAddNameLength] = wire[2];
  std::memcpy(record + d::kSrvAddNameChars, wire + 3, d::kShortArea);
  record[d::kSrvGEnabled] = wire[259];
  record[d::kSrvGRootLength] = wire[260];
  std::memcpy(record + d::kSrvGRootChars, wire + 261, d::kShortArea);
}

}  // namespace

// After the first successful read the answer comes from the cache until a write through
// setQelAdCfg succeeds.
QelIpmiStatus getQelAdCfg(QelIpmi* table, QelAdCfg* record) {
  return QelGroupRead(kAd, table, 0, Slot(table, &QelDirectoryCaches::adValid, &QelDirectoryCaches::ad), Out(record));
}
// The mask bits are those of kAdFields; the same cache slot as in the getter must be passed, since
// a successful write marks it stale.
QelIpmiStatus setQelAdCfg(QelIpmi* table, uint16_t mask, const QelAdCfg* record) {
  return QelGroupWrite(kAd, table, 0, mask, In(record), Slot(table, &QelDirectoryCaches::adValid, &QelDirectoryCaches::ad));
}

// The cache holds the look-up in wire order; callers see the record's order.
QelIpmiStatus getQelAdSrvLookUp(QelIpmi* table, QelAdSrvLookUp* record) {
  // The read goes to a local copy because the caller's record has another order. A null record is
  // passed on as null, so the group read refuses it.
  QelAdSrvLookUp wire{};
  const QelIpmiStatus status = QelGroupRead(
      kSrv, table, 0, Slot(table, &QelDirectoryCaches::srvValid, &QelDirectoryCaches::srv), record ? wire.bytes : nullptr);
  // Success implies a non-null record. On failure the caller's record is left untouched.
  if (status == QELIPMI_SUCCESS) SrvFromWire(wire.bytes, record->bytes);
  return status;
}
QelIpmiStatus setQelAdSrvLookUp(QelIpmi* table, uint16_t mask, const QelAdSrvLookUp* record) {
  QelAdSrvLookUp wire{};
  // The whole record is reordered whatever the mask; unselected fields are blanked later, when the
  // wire form is packed.
  if (record != nullptr) SrvToWire(record->bytes, wire.bytes);
  return QelGroupWrite(kSrv, table, 0, mask, record ? wire.bytes : nullptr,
                       Slot(table, &QelDirectoryCaches::srvValid, &QelDirectoryCaches::srv));
}

QelIpmiStatus getQelLDAPCfg(QelIpmi* table, QelLDAPCfg* record) {
  return QelGroupRead(kLdap, table, 0, Slot(table, &QelDirectoryCaches::ldapValid, &QelDirectoryCaches::ldap), Out(record));
}
// The bind password has its own bit, 0x100; without it the password goes out as an empty text with
// its bit clear in the mask.
QelIpmiStatus setQelLDAPCfg(QelIpmi* table, uint16_t mask, const QelLDAPCfg* record) {
  return QelGroupWrite(kLdap, table, 0, mask, In(record),
                       Slot(table, &QelDirectoryCaches::ldapValid, &QelDirectoryCaches::ldap));
}

QelIpmiStatus getQelSmartCardCfg(QelIpmi* table, QelSmartCardCfg* record) {
  return QelGroupRead(kSmartCard, table, 0,
                      Slot(table, &QelDirectoryCaches::smartCardValid, &QelDirectoryCaches::smartCard), Out(record));
}
// Both bytes are sent even when the mask selects one, so the caller should fill the full record.
QelIpmiStatus setQelSmartCardCfg(QelIpmi* table, uint16_t mask, const QelSmartCardCfg* record) {
  return QelGroupWrite(kSmartCard, table, 0, mask, In(record),
                       Slot(table, &QelDirectoryCaches::smartCardValid, &QelDirectoryCaches::smartCard));
}

// Each index has its own flag and record, so reading one role group neither fills nor refreshes
// another.
QelIpmiStatus getQelLDAPRoleGroupCfg(QelIpmi* table, uint8_t index, QelLDAPRoleGroupCfg* record) {
  return QelGroupRead(kRole, table, index,
                      SlotAt(table, &QelDirectoryCaches::roleValid, &QelDirectoryCaches::role, index), Out(record));
}
QelIpmiStatus setQelLDAPRoleGroupCfg(QelIpmi* table, uint8_t index, uint16_t mask, const QelLDAPRoleGroupCfg* record) {
  return QelGroupWrite(kRole, table, index, mask, In(record),
                       SlotAt(table, &QelDirectoryCaches::roleValid, &QelDirectoryCaches::role, index));
}
QelIpmiStatus getQelSsadCfg(QelIpmi* table, uint8_t index, QelSsadCfg* record) {
  return QelGroupRead(kSsad, table, index,
                      SlotAt(table, &QelDirectoryCaches::ssadValid, &QelDirectoryCaches::ssad, index), Out(record));
}
// Only the slot of this index becomes stale after a successful write; the other groups stay
// cached.
QelIpmiStatus setQelSsadCfg(QelIpmi* table, uint8_t index, uint16_t mask, const QelSsadCfg* record) {
  return QelGroupWrite(kSsad, table, index, mask, In(record),
                       SlotAt(table, &QelDirectoryCaches::ssadValid, &QelDirectoryCaches::ssad, index));
}
// Accepts 1 to 40, the size of the user-domain cache.
QelIpmiStatus getQelUdCfg(QelIpmi* table, uint8_t index, QelUdCfg* record) {
  return QelGroupRead(kUd, table, index, SlotAt(table, &QelDirectoryCaches::udValid, &QelDirectoryCaches::ud, index),
                      Out(record));
}
QelIpmiStatus setQelUdCfg(QelIpmi* table, uint8_t index, uint16_t mask, const QelUdCfg* record) {
  return QelGroupWrite(kUd, table, index, mask, In(record),
                       SlotAt(table, &QelDirectoryCaches::udValid, &QelDirectoryCaches::ud, index));
}
