// Cached group reads and masked group writes of the service settings records.
#include "access/records_service.h"

#include <array>
#include <cstring>
#include <vector>

#include "access/extcfg.h"
#include "access/identity.h"
#include "access/qelipmi.h"
#include "access/records_codec.h"

namespace {

using K = QelFieldKind;
using G = QelServiceGroupId;

// The columns are offset, kind, text area, mask bit and text limit. A K::kText8 row takes one
// length byte more than its area: 1 + 1 + 32 leads to 34, and the second text ends the record at
// 67.
constexpr QelRecordField kSnmpFields[] = {
    {0, K::kNum8, 0, 0x1, 0},
    {1, K::kText8, 32, 0x2, 32},
    {34, K::kText8, 32, 0x4, 32},
};
constexpr QelRecordField kMiscFields[] = {
    {0, K::kNum8, 0, 0x1, 0},       {1, K::kNum32, 0, 0x2, 0},         {5, K::kNum8, 0, 0x4, 0},
    {6, K::kNum32, 0, 0x8, 0},      {10, K::kText8, 256, 0x10, 255},   {267, K::kText8, 256, 0x20, 255},
    {524, K::kNum8, 0, 0x40, 0},
};
constexpr QelRecordField kSerialFields[] = {
    {0, K::kNum8, 0, 0x1, 0},    {1, K::kNum8, 0, 0x2, 0},         {2, K::kNum8, 0, 0x4, 0},
    {3, K::kNum32, 0, 0x8, 0},   {7, K::kNum32, 0, 0x10, 0},       {11, K::kNum8, 0, 0x20, 0},
    {12, K::kText8, 32, 0x40, 32}, {45, K::kNum32, 0, 0x80, 0},    {49, K::kText8, 129, 0x100, 129},
};
constexpr QelRecordField kFwUpdateFields[] = {
    {0, K::kText8, 17, 0x1, 17},     {18, K::kText8, 32, 0x2, 32},   {51, K::kNum8, 0, 0x4, 0},
    {52, K::kNum32, 0, 0x8, 0},      {56, K::kText8, 256, 0x10, 255}, {313, K::kText8, 32, 0x20, 32},
    {346, K::kText8, 40, 0x40, 40},
};
// Mask bits follow the row order up to 0x400, then skip 0x800: the last row uses 0x1000. The bit
// therefore cannot be computed from the row number.
constexpr QelRecordField kVmFields[] = {
    {0, K::kNum8, 0, 0x1, 0},          {1, K::kNum8, 0, 0x2, 0},           {2, K::kNum8, 0, 0x4, 0},
    {3, K::kNum16, 0, 0x8, 0},         {5, K::kNum8, 0, 0x10, 0},          {6, K::kNum16, 0, 0x20, 0},
    {8, K::kNum8, 0, 0x40, 0},         {9, K::kText8, 256, 0x80, 255},     {266, K::kText8, 256, 0x100, 255},
    {523, K::kNum8, 0, 0x200, 0},      {524, K::kNum8, 0, 0x400, 0},       {525, K::kNum8, 0, 0x1000, 0},
};
// The two K::kText8 areas are 255 bytes, so area and limit agree. The K::kText16 row has a
// two-byte length before its 512 bytes and ends at 514 + 2 + 512 = 1028.
constexpr QelRecordField kShareFields[] = {
    {0, K::kNum8, 0, 0x1, 0},           {1, K::kNum8, 0, 0x2, 0},
    {2, K::kText8, 255, 0x4, 255},      {258, K::kText8, 255, 0x8, 255},
    {514, K::kText16, 512, 0x10, 512},
};
constexpr QelRecordField kSyslogFields[] = {
    {0, K::kNum8, 0, 0x1, 0},          {1, K::kNum16, 0, 0x2, 0},          {3, K::kText16, 512, 0x4, 512},
    {517, K::kText16, 512, 0x8, 512},  {1031, K::kText16, 512, 0x10, 512},
};
static_assert(QelFieldsTile(kSnmpFields, sizeof(QelSnmpGroup)));
static_assert(QelFieldsTile(kMiscFields, sizeof(QelMisc)));
static_assert(QelFieldsTile(kSerialFields, sizeof(QelSerialShell)));
static_assert(QelFieldsTile(kFwUpdateFields, sizeof(QelFwUpdate)));
static_assert(QelFieldsTile(kVmFields, sizeof(QelVmCfg)));
static_assert(QelFieldsTile(kShareFields, sizeof(QelVMediaSharingGroup)));
static_assert(QelFieldsTile(kSyslogFields, sizeof(QelRemoteSysLogGroup)));

// packed decides the route of a record: empty means its bytes are sent and received as they are,
// otherwise the codec converts them.
struct GroupRow {
  G id;
  uint8_t token;
  uint16_t size;
  std::span<const QelRecordField> packed;  // empty for a fixed record
};

// Rows are looked up by the numeric value of id, so they follow the enumeration and not the token;
// that is why token 30 stands between 13 and 14.
constexpr GroupRow kGroups[] = {
    {G::kSnmp, 5, sizeof(QelSnmpGroup), kSnmpFields},
    {G::kSsh, 10, sizeof(QelSshCfg), {}},
    {G::kTelnet, 11, sizeof(QelTelnetCfg), {}},
    {G::kWebServer, 12, sizeof(QelWebServerCfg), {}},
    {G::kCr, 13, sizeof(QelCrCfg), {}},
    {G::kConsRedDisable, 30, sizeof(QelConsRedDisable), {}},
    {G::kVm, 14, sizeof(QelVmCfg), kVmFields},
    {G::kFwUpdate, 16, sizeof(QelFwUpdate), kFwUpdateFields},
    {G::kSerialShell, 17, sizeof(QelSerialShell), kSerialFields},
    {G::kMisc, 18, sizeof(QelMisc), kMiscFields},
    {G::kTimeZone, 25, sizeof(QelTimeZoneGroup), {}},
    {G::kVMediaSharing, 39, sizeof(QelVMediaSharingGroup), kShareFields},
    {G::kRemoteSysLog, 40, sizeof(QelRemoteSysLogGroup), kSyslogFields},
    {G::kConfigDisable, 29, sizeof(QelConfigDisable), {}},
    {G::kInfo, 15, sizeof(QelInfo), {}},
};
static_assert(std::size(kGroups) == kQelServiceGroups);

// Checks at compile time that row i holds id i and that the sizes add up to the cache size. The
// first keeps kGroups[size_t(id)] on the right row, the second matches the slots to the bytes set
// aside for them.
constexpr bool GroupsInOrder() {
  size_t total = 0;
  for (size_t i = 0; i < std::size(kGroups); ++i) {
    if (size_t(kGroups[i].id) != i) return false;
    total += kGroups[i].size;
  }
  return total == kQelServiceCacheBytes;
}
static_assert(GroupsInOrder());

// Lays the slots end to end in one byte array: each offset is the sum of the sizes before it, so
// the first is 0 and the second is sizeof(QelSnmpGroup).
constexpr std::array<size_t, kQelServiceGroups> CacheOffsets() {
  std::array<size_t, kQelServiceGroups> at{};
  size_t next = 0;
  for (size_t i = 0; i < kQelServiceGroups; ++i) {
    at[i] = next;
    next += kGroups[i].size;
  }
  return at;
}
constexpr std::array<size_t, kQelServiceGroups> kCacheOffset = CacheOffsets();

uint8_t* CacheOf(QelIpmiPrivateData* data, G id) { return data->serviceCaches.records + kCacheOffset[size_t(id)]; }
uint8_t& ValidOf(QelIpmiPrivateData* data, G id) { return data->serviceCaches.valid[size_t(id)]; }

enum class Readiness { kRequired, kProbeOnly };

// With kProbeOnly a status query that succeeds is enough: the word it returns is dropped and only
// the result of the call counts.
QelIpmiStatus Ready(QelIpmi* table, Readiness readiness) {
  if (readiness == Readiness::kRequired) return QelExtCheckReady(table);
  uint32_t word = 0;
  return getQelStatus(table, &word);
}

// Fills the slot if its flag is clear, then copies from it. These groups have no index, so one
// flag and one slot per id suffice, and 0 goes to the controller as the index.
QelIpmiStatus GroupRead(const char* name, QelIpmi* table, G id, void* record, Readiness readiness = Readiness::kRequired) {
  if (table == nullptr || record == nullptr || table->pPrivateData == nullptr)
    return QelOpReturn(name, QELIPMI_INVALID_PARAM);
  const QelIpmiStatus ready = Ready(table, readiness);
  // Comes before the look at the cache, so a record read earlier is not handed out while the check
  // fails.
  if (ready != QELIPMI_SUCCESS) return QelOpReturn(name, ready);
  QelIpmiPrivateData* data = table->pPrivateData;
  const GroupRow& group = kGroups[size_t(id)];
  uint8_t* cache = CacheOf(data, id);
  if (ValidOf(data, id) == 0) {
    // A fixed record is accepted whatever length comes back; the zeroes then cover what the reply
    // did not fill.
    std::memset(cache, 0, group.size);
    uint16_t length = 0;
    if (group.packed.empty()) {
      const QelIpmiStatus status = getQelExtCfgParam(data, group.token, 0, group.size, &length, cache);
      if (status != QELIPMI_SUCCESS) {
        std::memset(cache, 0, group.size);
        return QelOpReturn(name, status);
      }
    } else {
      // Unpacking needs a separate buffer because texts arrive cut to their length and have to
      // move to their fixed offsets.
      std::vector<uint8_t> wire(group.size, 0);
      QelIpmiStatus status = getQelExtCfgParam(data, group.token, 0, group.size, &length, wire.data());
      if (status == QELIPMI_SUCCESS) status = QelUnpackRecord(group.packed, {wire.data(), length}, cache);
      if (status != QELIPMI_SUCCESS) {
        // Removes what a failed unpack may have left; the flag is still 0, so a later call starts
        // anew.
        std::memset(cache, 0, group.size);
        return QelOpReturn(name, status);
      }
    }
    ValidOf(data, id) = 1;
  }
  std::memcpy(record, cache, group.size);
  return QELIPMI_SUCCESS;
}

// Sends first and clears the flag only after success. The caller's values are not copied to the
// slot, so the next GroupRead shows what the controller holds. A failure keeps an earlier copy
// valid.
QelIpmiStatus GroupWrite(const char* name, QelIpmi* table, G id, uint16_t mask, const uint8_t* record) {
  if (table == nullptr || record == nullptr || table->pPrivateData == nullptr)
    return QelOpReturn(name, QELIPMI_INVALID_PARAM);
  const QelIpmiStatus ready = QelExtCheckReady(table);
  if (ready != QELIPMI_SUCCESS) return QelOpReturn(name, ready);
  QelIpmiPrivateData* data = table->pPrivateData;
  const GroupRow& group = kGroups[size_t(id)];
  QelIpmiStatus status;
  if (group.packed.empty()) {
    status = setQelExtCfgParam(data, group.token, 0, 1, mask, group.size, record);
  } else {
    std::vector<uint8_t> wire;
    wire.reserve(group.size);
    status = QelPackRecord(group.packed, record, mask, &wire);
    // wire is shorter than group.size when texts are short, so its own size is sent. If packing
    // fails, nothing goes out and the pack status is returned.
    if (status == QELIPMI_SUCCESS) status = setQelExtCfgParam(data, group.token, 0, 1, mask, uint16_t(wire.size()), wire.data());
  }
  if (status != QELIPMI_SUCCESS) return QelOpReturn(name, status);
  ValidOf(data, id) = 0;
  return QELIPMI_SUCCESS;
}

template <typename Record>
const uint8_t* Bytes(const Record* record) {
  return record == nullptr ? nullptr : record->bytes;
}
template <typename Record>
uint8_t* Bytes(Record* record) {
  return record == nullptr ? nullptr : record->bytes;
}

}  // namespace

// Makes getter and setter from one id, so both work on the same slot; their names become the
// strings handed to QelOpReturn.
#define QEL_SERVICE_GROUP(getName, setName, Record, id)                                    \
  QelIpmiStatus getName(QelIpmi* table, Record* record) {                                  \
    return GroupRead(#getName, table, id, Bytes(record));                                  \
  }                                                                                        \
  QelIpmiStatus setName(QelIpmi* table, uint16_t mask, const Record* record) {             \
    return GroupWrite(#setName, table, id, mask, Bytes(record));                           \
  }

QEL_SERVICE_GROUP(getQelSnmpGroup, setQelSnmpGroup, QelSnmpGroup, G::kSnmp)
QEL_SERVICE_GROUP(getQelSshCfg, setQelSshCfg, QelSshCfg, G::kSsh)
QEL_SERVICE_GROUP(getQelTelnetCfg, setQelTelnetCfg, QelTelnetCfg, G::kTelnet)
QEL_SERVICE_GROUP(getQelWebServerCfg, setQelWebServerCfg, QelWebServerCfg, G::kWebServer)
QEL_SERVICE_GROUP(getQelCrCfg, setQelCrCfg, QelCrCfg, G::kCr)
QEL_SERVICE_GROUP(getQelVmCfg, setQelVmCfg, QelVmCfg, G::kVm)
QEL_SERVICE_GROUP(getQelFwUpdate, setQelFwUpdate, QelFwUpdate, G::kFwUpdate)
QEL_SERVICE_GROUP(getQelSerialShell, setQelSerialShell, QelSerialShell, G::kSerialShell)
QEL_SERVICE_GROUP(getQelMisc, setQelMisc, QelMisc, G::kMisc)
QEL_SERVICE_GROUP(getQelTimeZoneGroup, setQelTimeZoneGroup, QelTimeZoneGroup, G::kTimeZone)
QEL_SERVICE_GROUP(getQelVMediaSharingGroup, setQelVMediaSharingGroup, QelVMediaSharingGroup, G::kVMediaSharing)
QEL_SERVICE_GROUP(getQelRemoteSysLogGroup, setQelRemoteSysLogGroup, QelRemoteSysLogGroup, G::kRemoteSysLog)
#undef QEL_SERVICE_GROUP

// The two console-redirection switches share one record and its cache.
QelIpmiStatus QelGetQelPostConsRedDisable(QelIpmi* table, QelConsRedDisable* record) {
  return GroupRead("QelGetQelPostConsRedDisable", table, G::kConsRedDisable, Bytes(record));
}
QelIpmiStatus QelGetQelLocalConsredDisable(QelIpmi* table, QelConsRedDisable* record) {
  return GroupRead("QelGetQelLocalConsredDisable", table, G::kConsRedDisable, Bytes(record));
}
// Whichever of the two setters succeeds clears the shared flag, so both getters fetch again.
QelIpmiStatus QelSetQelPostConsRedDisable(QelIpmi* table, uint16_t mask, const QelConsRedDisable* record) {
  return GroupWrite("QelSetQelPostConsRedDisable", table, G::kConsRedDisable, mask, Bytes(record));
}
QelIpmiStatus QelSetQelLocalConsredDisable(QelIpmi* table, uint16_t mask, const QelConsRedDisable* record) {
  return GroupWrite("QelSetQelLocalConsredDisable", table, G::kConsRedDisable, mask, Bytes(record));
}

// The configuration switches send one byte of the caller's record twice.
QelIpmiStatus QelGetQelPostConfigDisable(QelIpmi* table, QelConfigDisable* record) {
  return GroupRead("QelGetQelPostConfigDisable", table, G::kConfigDisable, Bytes(record));
}
QelIpmiStatus QelGetQelLocalConfigDisable(QelIpmi* table, QelConfigDisable* record) {
  return GroupRead("QelGetQelLocalConfigDisable", table, G::kConfigDisable, Bytes(record));
}
QelIpmiStatus QelSetQelPostConfigDisable(QelIpmi* table, uint16_t mask, const QelConfigDisable* record) {
  // Null goes to GroupWrite for the refusal, since building the pair below would read through it.
  if (record == nullptr) return GroupWrite("QelSetQelPostConfigDisable", table, G::kConfigDisable, mask, nullptr);
  // Byte 0 fills both places, so {1, 0} is sent as {1, 1}; the mask is passed on as given. The
  // array must have as many bytes as QelConfigDisable, because GroupWrite hands over group.size
  // bytes.
  const uint8_t both[2] = {record->bytes[0], record->bytes[0]};
  return GroupWrite("QelSetQelPostConfigDisable", table, G::kConfigDisable, mask, both);
}
QelIpmiStatus QelSetQelLocalConfigDisable(QelIpmi* table, uint16_t mask, const QelConfigDisable* record) {
  if (record == nullptr) return GroupWrite("QelSetQelLocalConfigDisable", table, G::kConfigDisable, mask, nullptr);
  // The same with byte 1: {1, 0} is sent as {0, 0}.
  const uint8_t both[2] = {record->bytes[1], record->bytes[1]};
  return GroupWrite("QelSetQelLocalConfigDisable", table, G::kConfigDisable, mask, both);
}

// The one group read that does without QelExtCheckReady. It is still cached, and with no setter
// here to clear its flag, one successful read serves later calls.
QelIpmiStatus getQelInfo(QelIpmi* table, QelInfo* record) {
  return GroupRead("getQelInfo", table, G::kInfo, Bytes(record), Readiness::kProbeOnly);
}
