// Power monitoring and capping: each operation is one row of a field table
// over the request shapes, with its attempt policy as data. A read that no
// attempt answered fails (status 1, the result untouched): a refused request
// is never a zero reading. A supply the controller reports as not present
// (completion code 0xCB) gives 18 (object absent).
#include "access/power.h"

#include <array>
#include <cstring>
#include <vector>

#include "access/identity.h"
#include "access/qelipmi.h"
#include "access/quib.h"
#include "base/trace.h"

namespace {

// Serves power readings, cap changes and counter clears by sending raw commands to the controller.
// A read goes from a macro-made getter through Get to Read, which checks pointers and readiness,
// then to Request, which sends the command of one Shape; Take cuts the wanted field out of the
// answer. Operations that do not fit a Field start with the same checks, mostly through Frame, and
// send their own bytes. No answer is kept between calls, so two getters that share a shape make
// two exchanges.
constexpr uint8_t kEntityPowerSupply = 0x0A;
// Used by both kRepeat and kInstances. For kInstances it must equal the number of supplies from
// kPowerSupplyFirst to kPowerSupplyLast, now 1 to 8, or the walk would stop short or run past the
// last one.
constexpr int kRepeatAttempts = 8;

// The enumerator's value is the index into kShapes. The size assertion below catches a missing row
// but not two swapped ones, so add a shape at the same place in both lists.
enum class Shape : uint8_t { kHeadroom, kMaxima, kMinima, kAverages, kCap, kStatistics, kConsumption, kSupply, kHost };

struct ShapeRow {
  uint8_t netFn;
  uint8_t command;
  // Only the first dataLength bytes are sent. The per-supply rows give the entity alone; Request
  // fills in byte 1.
  std::array<uint8_t, 4> data;
  uint8_t dataLength;  // for the per-supply shapes: entity and instance
  bool perSupply;
  // Counts the whole answer, including the three bytes up to and including the completion code, so
  // a length of 8 leaves 5 bytes for fields.
  uint32_t answerLength;
};

// Indexed by Shape.
constexpr ShapeRow kShapes[] = {
    {0x30, 0xBB, {}, 0, false, 8},
    {0x06, 0x59, {0x00, 0xEC, 0x00, 0x00}, 4, false, 28},
    {0x06, 0x59, {0x00, 0xED, 0x00, 0x00}, 4, false, 28},
    {0x06, 0x59, {0x00, 0xEB, 0x00, 0x00}, 4, false, 16},
    {0x06, 0x59, {0x00, 0xEA, 0x00, 0x00}, 4, false, 16},
    {0x30, 0x9C, {kEntityPowerSupply}, 2, true, 29},
    {0x30, 0xB3, {kEntityPowerSupply}, 2, true, 11},
    {0x30, 0xB0, {kEntityPowerSupply}, 2, true, 28},
    {0x00, 0x01, {}, 0, false, 8},
};
static_assert(std::size(kShapes) == size_t(Shape::kHost) + 1);

// kOne sends a single request, kRepeat sends the same request until one is answered with data, and
// kInstances asks supply after supply and takes the first that gives data. The value is therefore
// one supply's reading, not a sum.
enum class Policy : uint8_t { kOne, kRepeat, kInstances };

// Says where one value lies in a shape's answer. For example, offset 4 and width 2 in kCap take
// bytes 4 and 5 after the completion code, the low byte first.
struct Field {
  Shape shape;
  uint8_t offset;  // answer byte after the completion code
  uint8_t width;   // 1, 2 or 4 bytes, little-endian
  bool bit0;       // only bit 0 of the byte
  Policy policy;
};

constexpr uint8_t kCcNotPresent = 0xCB;
// kNotPresent is kept apart from kFailed because Missed can turn it into a status of its own.
enum class Answer : uint8_t { kData, kNotPresent, kFailed };

// Compile-time bound for Take, which does not check lengths itself. The 3 covers the bytes before
// the first field byte: a time at offset 21 with width 4 needs 21 + 4 + 3 = 28, exactly the length
// of kMaxima. A bit 0 field must be one byte wide.
constexpr bool FieldFits(const Field& f) {
  return uint32_t(f.offset + f.width + 3) <= kShapes[size_t(f.shape)].answerLength && (f.width == 1 || !f.bit0);
}

// One request of the shape; the answer from the network-function byte on.
Answer Request(QelIpmi* table, Shape shape, uint8_t instance, std::vector<uint8_t>* answer) {
  const ShapeRow& row = kShapes[size_t(shape)];
  // The row is constant, so the supply number goes into a copy.
  std::array<uint8_t, 4> data = row.data;
  if (row.perSupply) data[1] = instance;
  // Success here means only that an answer came back; whether the controller accepted the command
  // is decided by the completion code below.
  if (QuibSendRaw(QelIpmiQuib(table), row.netFn, row.command, std::span<const uint8_t>(data.data(), row.dataLength),
                  row.answerLength, answer, QuibRawCheck::kStatusOnly) != QELIPMI_SUCCESS)
    return Answer::kFailed;
  const uint8_t cc = (*answer)[QuibRawAnswerByte(0)];
  if (cc != 0) {
    QEL_TRACE_DEBUG("ZQHIPCommand failed: IPMI Completion Code = %x\n\n", unsigned(cc));
    return cc == kCcNotPresent ? Answer::kNotPresent : Answer::kFailed;
  }
  TraceHexDump(kTraceDebug, "Returned data:\n", answer->data(), uint32_t(answer->size()));
  return Answer::kData;
}

// A supply's own read: "not present" names the supply absent.
QelIpmiStatus Missed(const char* name, Shape shape, Policy policy, Answer last, uint8_t instance) {
  // Only a getter for one named supply can report it absent. getQelPowerGroupAvailable uses the
  // same shape with kInstances, so it ends with status 1 even if the last supply tried was not
  // present.
  const bool ownSupply = shape == Shape::kSupply && policy == Policy::kOne;
  if (ownSupply) QEL_TRACE_ERROR("%s: IPMI command failed for power supply %u\n", name, unsigned(instance));
  return QelOpReturn(name, ownSupply && last == Answer::kNotPresent ? QELIPMI_OBJECT_ABSENT : QELIPMI_INIT_FAILED);
}

uint32_t Take(const std::vector<uint8_t>& answer, const Field& f) {
  uint32_t value = 0;
  // Answer byte 0 is the completion code, hence the 1 before the offset. The bytes 0x2C 0x01 give
  // 0x2C + (0x01 << 8) = 300.
  for (size_t i = 0; i < f.width; ++i) value |= uint32_t(answer[QuibRawAnswerByte(1 + f.offset + i)]) << (8 * i);
  return f.bit0 ? value & 1u : value;
}

// The common frame: null checks, readiness, the attempts. `*found` tells
// whether a value was taken.
QelIpmiStatus Read(QelIpmi* table, const char* name, const Field& f, uint8_t instance, const void* out,
                   uint32_t* value, bool* found) {
  *found = false;
  // `out` is passed only for this null test; the value travels back through `value`, so Read need
  // not know the result's type.
  if (table == nullptr || out == nullptr) return QelOpReturn(name, QELIPMI_INVALID_PARAM);
  if (QelIpmiStatus ready = QelExtCheckReady(table); ready != QELIPMI_SUCCESS) return QelOpReturn(name, ready);
  std::vector<uint8_t> answer;
  Answer last = Answer::kFailed;
  // Both kRepeat and kInstances get eight attempts; they differ only in the supply number chosen
  // below.
  const int attempts = f.policy == Policy::kOne ? 1 : kRepeatAttempts;
  for (int i = 0; i < attempts && !*found; ++i) {
    // With kInstances, attempts 0 to 7 address supplies 1 to 8. Otherwise the caller's number is
    // used; the group getters pass 0, which Request ignores for shapes that are not per supply.
    const uint8_t sent = f.policy == Policy::kInstances ? uint8_t(kPowerSupplyFirst + i) : instance;
    // Each attempt replaces both the answer and `last`, so after the loop they belong to the final
    // attempt. That is the one with data if any had it.
    last = Request(table, f.shape, sent, &answer);
    *found = last == Answer::kData;
  }
  if (!*found) return Missed(name, f.shape, f.policy, last, instance);
  *value = Take(answer, f);
  return QELIPMI_SUCCESS;
}

template <typename T>
QelIpmiStatus Get(QelIpmi* table, const char* name, const Field& f, uint8_t instance, T* out) {
  // The value is collected in 32 bits and narrowed to T only when found, so the caller's variable
  // keeps its old content on every failure. A one-byte field read into a 16-bit result leaves the
  // high byte zero.
  uint32_t value = 0;
  bool found = false;
  const QelIpmiStatus status = Read(table, name, f, instance, out, &value, &found);
  if (found) *out = T(value);
  return status;
}

// A write request; 1 when it fails.
QelIpmiStatus Write(QelIpmi* table, const char* name, uint8_t netFn, uint8_t command, std::span<const uint8_t> data,
                    uint32_t answerLength) {
  std::vector<uint8_t> answer;
  // The answer's content is not used; the send's status alone decides the result.
  if (QuibSendRaw(QelIpmiQuib(table), netFn, command, data, answerLength, &answer) != QELIPMI_SUCCESS)
    return QelOpReturn(name, QELIPMI_INIT_FAILED);
  return QELIPMI_SUCCESS;
}

// Entry check for operations outside Read. The null test comes first, so the readiness check is
// not reached with a null table. Callers go on only when it returns success.
QelIpmiStatus Frame(QelIpmi* table, const char* name, const void* value) {
  if (table == nullptr || value == nullptr) return QelOpReturn(name, QELIPMI_INVALID_PARAM);
  return QelOpReturn(name, QelExtCheckReady(table));
}

// Clear codes: 1 the cumulative reading, 2 the peak readings, 3 everything.
QelIpmiStatus Clear(QelIpmi* table, const char* name, const uint8_t* value, uint8_t code) {
  if (QelIpmiStatus s = Frame(table, name, value); s != QELIPMI_SUCCESS) return s;
  // Any value other than 1 is accepted as a request to do nothing and returns success without an
  // exchange.
  if (*value != 1) return QELIPMI_SUCCESS;
  // The first supply that accepts the request ends the walk and later ones are not asked. Failure
  // is returned only after all eight have failed.
  for (uint8_t instance = kPowerSupplyFirst; instance <= kPowerSupplyLast; ++instance) {
    // Clearing the peak readings through supply 2 sends 0x0A, 0x02, 0x02.
    const std::array<uint8_t, 3> data = {kEntityPowerSupply, instance, code};
    std::vector<uint8_t> answer;
    if (QuibSendRaw(QelIpmiQuib(table), 0x30, 0x9D, data, 4, &answer) == QELIPMI_SUCCESS) return QELIPMI_SUCCESS;
  }
  return QelOpReturn(name, QELIPMI_INIT_FAILED);
}

// Must be used while the unnamed namespace is open: it defines the field constant there, closes
// the namespace to give the getter external linkage, then opens it again for the next row. The
// stringized name goes into traces, so renaming a getter changes its trace text too.
#define POWER_FIELD(name, T, shape, offset, width, bit0, policy)                              \
  constexpr Field k_##name{Shape::shape, offset, width, bit0, Policy::policy};               \
  static_assert(FieldFits(k_##name));                                                         \
  }                                                                                           \
  QelIpmiStatus name(QelIpmi* table, T* out) { return Get(table, #name, k_##name, 0, out); } \
  namespace {
// Same namespace juggling, but the getter takes the supply number from its caller and makes one
// attempt. This is the combination for which Missed can return 18.
#define SUPPLY_FIELD(name, T, offset, width)                                                    \
  constexpr Field k_##name{Shape::kSupply, offset, width, false, Policy::kOne};                \
  static_assert(FieldFits(k_##name));                                                           \
  }                                                                                             \
  QelIpmiStatus name(QelIpmi* table, uint8_t instance, T* out) {                                \
    return Get(table, #name, k_##name, instance, out);                                          \
  }                                                                                             \
  namespace {

// Rows of one shape share a layout: in kMinima and kMaxima the hour, day and week powers lie at
// offsets 3, 5 and 7 and their times at 13, 17 and 21. A power and its time are fetched by
// separate calls, so the controller may have updated them in between.
POWER_FIELD(getQelPowerGroupStatus, uint8_t, kHost, 0, 1, true, kOne)
POWER_FIELD(getQelPowerGroupAvailable, uint16_t, kSupply, 0, 2, false, kInstances)
POWER_FIELD(getQelPowerGroupConsumption, uint16_t, kConsumption, 0, 2, false, kInstances)
POWER_FIELD(getQelPowerGroupMin, uint16_t, kCap, 6, 2, false, kOne)
POWER_FIELD(getQelPowerGroupMax, uint16_t, kCap, 4, 2, false, kOne)
POWER_FIELD(getQelPowerGroupCapWatts, uint16_t, kCap, 1, 2, false, kOne)
POWER_FIELD(getQelPowerGroupPeakPower, uint16_t, kStatistics, 22, 2, false, kInstances)
POWER_FIELD(getQelPowerGroupPeakTime, uint32_t, kStatistics, 18, 4, false, kInstances)
POWER_FIELD(getQelPowerGetLastMinAvg, uint16_t, kAverages, 1, 2, false, kOne)
POWER_FIELD(getQelPowerGetLastHourAvg, uint16_t, kAverages, 3, 2, false, kOne)
POWER_FIELD(getQelPowerGetLastDayAvg, uint16_t, kAverages, 5, 2, false, kOne)
POWER_FIELD(getQelPowerGetLastWeekAvg, uint16_t, kAverages, 7, 2, false, kOne)
POWER_FIELD(getQelPowerGetLastHourMinPower, uint16_t, kMinima, 3, 2, false, kOne)
POWER_FIELD(getQelPowerGetLastHourMinTime, uint32_t, kMinima, 13, 4, false, kOne)
POWER_FIELD(getQelPowerGetLastHourMaxPower, uint16_t, kMaxima, 3, 2, false, kOne)
POWER_FIELD(getQelPowerGetLastHourMaxTime, uint32_t, kMaxima, 13, 4, false, kOne)
POWER_FIELD(getQelPowerGetLastDayMinPower, uint16_t, kMinima, 5, 2, false, kOne)
POWER_FIELD(getQelPowerGetLastDayMinTime, uint32_t, kMinima, 17, 4, false, kOne)
POWER_FIELD(getQelPowerGetLastDayMaxPower, uint16_t, kMaxima, 5, 2, false, kOne)
POWER_FIELD(getQelPowerGetLastDayMaxTime, uint32_t, kMaxima, 17, 4, false, kOne)
POWER_FIELD(getQelPowerGetLastWeekMinPower, uint16_t, kMinima, 7, 2, false, kOne)
POWER_FIELD(getQelPowerGetLastWeekMinTime, uint32_t, kMinima, 21, 4, false, kOne)
POWER_FIELD(getQelPowerGetLastWeekMaxPower, uint16_t, kMaxima, 7, 2, false, kOne)
POWER_FIELD(getQelPowerGetLastWeekMaxTime, uint32_t, kMaxima, 21, 4, false, kOne)
POWER_FIELD(getQelPowerGetInstHeadroom, uint16_t, kHeadroom, 0, 2, false, kRepeat)
POWER_FIELD(getQelPowerGetPeakHeadroom, uint16_t, kHeadroom, 2, 2, false, kRepeat)
POWER_FIELD(getQelPowerActualAmperage, uint16_t, kConsumption, 2, 2, false, kInstances)
POWER_FIELD(getQelPowerCumulPower, uint32_t, kStatistics, 4, 4, false, kInstances)
POWER_FIELD(getQelPowerCumulPowTimeStamp, uint32_t, kStatistics, 0, 4, false, kInstances)
POWER_FIELD(getQelPowerPeakAmp, uint16_t, kStatistics, 16, 2, false, kInstances)
POWER_FIELD(getQelPowerPeakAmpTimeStamp, uint32_t, kStatistics, 12, 4, false, kInstances)
SUPPLY_FIELD(getQelPowerSupplyMaxInPower, uint16_t, 0, 2)
SUPPLY_FIELD(getQelPowerSupplyMaxOpPower, uint16_t, 19, 2)
SUPPLY_FIELD(getQelPowerSupplyStatus, uint8_t, 21, 1)
SUPPLY_FIELD(getQelPowerSupplyCurrDraw, uint16_t, 2, 2)
SUPPLY_FIELD(getQelPowerSupplyType, uint16_t, 18, 1)

}  // namespace

QelIpmiStatus getQelPowerGroupEnabled(QelIpmi* table, uint8_t* out) {
  static constexpr const char* kName = "getQelPowerGroupEnabled";
  if (QelIpmiStatus s = Frame(table, kName, out); s != QELIPMI_SUCCESS) return s;
  // The same command as in enableQelPowerGroupCap, told apart by the first data byte: 0x01 here to
  // read, 0x00 there to write.
  const std::array<uint8_t, 2> data = {0x01, 0xFF};
  std::vector<uint8_t> answer;
  // Four bytes are expected: three up to the completion code and the one whose bit 0 is the
  // result. On failure `*out` is not written.
  if (QuibSendRaw(QelIpmiQuib(table), 0x30, 0xBA, data, 4, &answer) != QELIPMI_SUCCESS)
    return QelOpReturn(kName, QELIPMI_INIT_FAILED);
  *out = answer[QuibRawAnswerByte(1)] & 1u;
  return QELIPMI_SUCCESS;
}

// The three clear operations differ only in the code passed; each acts only when `*value` is 1.
QelIpmiStatus clearQelPowerData(QelIpmi* table, const uint8_t* value) {
  return Clear(table, "clearQelPowerData", value, 3);
}
QelIpmiStatus setPowerPeakPowerClear(QelIpmi* table, const uint8_t* value) {
  return Clear(table, "setPowerPeakPowerClear", value, 2);
}
QelIpmiStatus setQelPowerCumulPowerClear(QelIpmi* table, const uint8_t* value) {
  return Clear(table, "setQelPowerCumulPowerClear", value, 1);
}

QelIpmiStatus setQelPowerGroupCapWatts(QelIpmi* table, const uint16_t* value) {
  static constexpr const char* kName = "setQelPowerGroupCapWatts";
  if (QelIpmiStatus s = Frame(table, kName, value); s != QELIPMI_SUCCESS) return s;
  // The caller still gets success, so 0 neither changes nor removes a cap; enableQelPowerGroupCap
  // is the call that carries the on or off byte.
  if (*value == 0) return QELIPMI_SUCCESS;  // a cap of 0 is never sent
  // The cap goes low byte first and the other ten bytes stay zero: 500 (0x01F4) is sent as 0xEA,
  // 0xF4, 0x01 and zeros. 0xEA is also the selector with which the kCap shape reads the cap back.
  std::array<uint8_t, 13> data = {0xEA, uint8_t(*value & 0xFF), uint8_t(*value >> 8)};
  return Write(table, kName, 0x06, 0x58, data, 5);
}

QelIpmiStatus enableQelPowerGroupCap(QelIpmi* table, const uint8_t* value) {
  static constexpr const char* kName = "enableQelPowerGroupCap";
  if (QelIpmiStatus s = Frame(table, kName, value); s != QELIPMI_SUCCESS) return s;
  // The caller's byte is sent as it is, without reducing it to 0 or 1.
  const std::array<uint8_t, 2> data = {0x00, *value};
  return Write(table, kName, 0x30, 0xBA, data, 4);
}

QelIpmiStatus getQelPciePowerAllocation(QelIpmi* table, uint16_t* out) {
  // No command follows this check: once it passes, the result is a fixed 0.
  if (QelIpmiStatus s = Frame(table, "getQelPciePowerAllocation", out); s != QELIPMI_SUCCESS) return s;
  *out = 0;
  return QELIPMI_SUCCESS;
}

QelIpmiStatus setQelPciePowerAllocation(QelIpmi* table, const uint16_t* value) {
  // Only the pointers and readiness are tested; the value is neither read nor sent.
  return Frame(table, "setQelPciePowerAllocation", value);
}

QelIpmiStatus getQelPowerSupplyFwVer(QelIpmi* table, uint8_t instance, char* out) {
  static constexpr const char* kName = "getQelPowerSupplyFwVer";
  if (table == nullptr || out == nullptr) return QelOpReturn(kName, QELIPMI_INVALID_PARAM);
  if (QelIpmiStatus ready = QelExtCheckReady(table); ready != QELIPMI_SUCCESS) return QelOpReturn(kName, ready);
  std::vector<uint8_t> answer;
  // Calls Request directly because a Field holds at most four bytes and this result has eight.
  // Missed gets kOne, so an absent supply gives 18 here as well.
  if (const Answer got = Request(table, Shape::kSupply, instance, &answer); got != Answer::kData)
    return Missed(kName, Shape::kSupply, Policy::kOne, got, instance);
  // Takes bytes 10 to 17 after the completion code. No FieldFits assertion guards this copy: 10 +
  // 8 + 3 = 21 must stay within the 28 bytes of kSupply.
  std::memcpy(out, answer.data() + QuibRawAnswerByte(1 + 10), kPowerSupplyFwVerSize);
  return QELIPMI_SUCCESS;
}
