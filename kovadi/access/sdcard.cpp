// SD card operations over the OEM request 0x30/0xA4.
#include "access/sdcard.h"

#include <cstring>
#include <initializer_list>
#include <vector>

#include "access/identity.h"
#include "access/qelipmi.h"
#include "access/quib.h"
#include "common/byteorder.h"
#include "base/trace.h"

namespace {

// Builds the card and partition requests, sends them through one shared routine and decodes the
// fixed byte positions of the answers. The public functions check their pointers and indexes, then
// reach Send directly or through the helpers Card, Partition, Masked, OperationStatus and SetBoot.
// Send checks the table and normally its readiness, runs the exchange and fills an Exchange, from
// which the caller takes its fields and the status word. The return value covers only parameters,
// readiness and transport; what the controller said about the operation is in the status word, so
// callers need to test both. No state is kept here between calls.
constexpr uint8_t kNetFnOem = 0x30;
constexpr uint8_t kCmdSd = 0xA4;
// The subcommand is the first data byte of each request. What follows it differs in length and
// layout, so each sender below spells out its own bytes, trailing zeros included.
constexpr uint8_t kCardInfo = 0x00, kCardEnable = 0x01, kIndexInfo = 0x10, kAttributes = 0x11, kAttach = 0x12,
                  kDetach = 0x13, kSetBoot = 0x14, kGetBoot = 0x15, kCreate = 0x20, kSetAccess = 0x22,
                  kDelete = 0x23, kOpStatus = 0x25;

// One exchange: answer byte k at answer[k] (k = 0 the completion code).
struct Exchange {
  // Room for the longest answer requested below: 21 bytes, of which Send stores 19. A larger
  // response size must keep its stored part within 32 bytes, because Send drops the rest.
  uint8_t bytes[32] = {};
  uint8_t operator[](size_t k) const { return bytes[k]; }
  // Completion code 0x00 with SD status 0x02 gives 0x00020000, so a word of zero means that both
  // bytes are zero.
  KinletStatus Word() const { return (uint32_t(bytes[1]) << 16) | bytes[0]; }
};

// Traces a failure under the public function's name and hands the status back. Send already does
// this for its own failures, which is why its callers return that status as it is instead of
// tracing it twice.
QelIpmiStatus Failed(const char* name, QelIpmiStatus status) {
  QELIPMI_TRACE_RETURN(name, status);
  return status;
}

// Readiness, the request, the exchange test. `trace` dumps the request.
QelIpmiStatus Send(QelIpmi* table, const char* name, std::initializer_list<uint8_t> data, uint32_t response,
                   Exchange* out, bool traceRequest = false, bool checkReady = true) {
  // This test has to come first, since the readiness check and the transport lookup below both
  // work on the table.
  if (table == nullptr || table->pPrivateData == nullptr) return Failed(name, QELIPMI_INVALID_PARAM);
  // Only the loop over all partitions passes false here, having made the check once itself before
  // its first request.
  if (checkReady) {
    if (QelIpmiStatus ready = QelExtCheckReady(table); ready != QELIPMI_SUCCESS) return Failed(name, ready);
  }
  if (traceRequest) {
    for (uint8_t b : data) QEL_TRACE_DEBUG(" %02x\n", b);
  }
  std::vector<uint8_t> answer;
  const std::vector<uint8_t> request(data);
  // Whatever error the transport reports, the caller sees QELIPMI_COMMAND_FAILED. The out record
  // is not touched in that case.
  if (QuibSendRaw(QelIpmiQuib(table), kNetFnOem, kCmdSd, request, response, &answer, QuibRawCheck::kStatusOnly) !=
      QELIPMI_SUCCESS) {
    QEL_TRACE_DEBUG("ZQHIPCommand failed.\n\n");
    return Failed(name, QELIPMI_COMMAND_FAILED);
  }
  // The answer record is zeroed before each exchange, so a refusal leaves
  // zeros, not stale bytes, where data would be.
  *out = Exchange{};
  // The stored part is two bytes shorter than the raw answer: 15 raw bytes fill positions 0 to 12.
  // Writing the test as k + 2 < size, not k < size - 2, keeps an answer of fewer than two bytes
  // from wrapping the unsigned subtraction into a huge bound.
  for (size_t k = 0; k + 2 < answer.size() && k < sizeof out->bytes; ++k) out->bytes[k] = answer[QuibRawAnswerByte(k)];
  // The trace runs over the whole answer, so it can show bytes beyond the 32 that are stored.
  for (size_t k = 0; k + 2 < answer.size(); ++k) QEL_TRACE_DEBUG(" %02x\n", answer[QuibRawAnswerByte(k)]);
  return QELIPMI_SUCCESS;
}

// A card getter: one field of the card information.
template <typename Field>
QelIpmiStatus Card(QelIpmi* table, const char* name, uint32_t* value, KinletStatus* status, Field field) {
  if (value == nullptr || status == nullptr) return Failed(name, QELIPMI_INVALID_PARAM);
  Exchange a;
  // Positions 0 to 12 of a 15-byte answer cover both sizes, at 3 to 6 and 7 to 10, and the flag
  // byte at 2. The value is written whatever the status word says, so it means something only
  // after that word has been checked.
  if (QelIpmiStatus s = Send(table, name, {kCardInfo, 0, 0}, 15, &a); s != QELIPMI_SUCCESS) return s;
  *value = field(a);
  *status = a.Word();
  return QELIPMI_SUCCESS;
}

// Partitions are numbered 1 to 16; another index is refused before any request.
bool ValidPartition(uint32_t index) { return index >= 1 && index <= kKinletPartitionMax; }

// Partition counterpart of Card: fetches the attributes of one partition and lets the callable
// pick a field. The getters share this layout: byte 8 packs emulation, access and attach state,
// bytes 9 to 12 hold the size and the top of byte 13 the format.
template <typename Field>
QelIpmiStatus Partition(QelIpmi* table, const char* name, uint8_t index, uint32_t* value, KinletStatus* status,
                        Field field) {
  if (value == nullptr || status == nullptr || !ValidPartition(index)) return Failed(name, QELIPMI_INVALID_PARAM);
  Exchange a;
  if (QelIpmiStatus s = Send(table, name, {kAttributes, index, 0, 0}, 17, &a); s != QELIPMI_SUCCESS) return s;
  *value = field(a);
  *status = a.Word();
  return QELIPMI_SUCCESS;
}

// Shared by attach, detach and delete, which differ in subcommand, response size and whether the
// request is traced. The mask goes out high byte first, unlike the little-endian sizes: 0x8001 is
// sent as 0x80, 0x01.
QelIpmiStatus Masked(QelIpmi* table, const char* name, uint8_t sub, uint16_t mask, uint32_t response,
                     KinletStatus* status, bool trace) {
  if (status == nullptr) return Failed(name, QELIPMI_INVALID_PARAM);
  Exchange a;
  if (QelIpmiStatus s = Send(table, name, {sub, uint8_t(mask >> 8), uint8_t(mask), 0, 0}, response, &a, trace);
      s != QELIPMI_SUCCESS)
    return s;
  *status = a.Word();
  return QELIPMI_SUCCESS;
}

// Spreads the answer over the record field by field, because the record's order differs from that
// of the answer. The index is handed in, as its source depends on the request.
void FillOperation(const Exchange& a, uint8_t index, KinletOperationStatus* out) {
  out->sdStatus = a[1];
  out->progress = a[2];
  out->value = qel::GetLe32(a.bytes + 3);
  out->operation = a[7];
  out->index = index;
}

// Index 0 asks without naming a partition, and the record then takes its index from answer byte 8.
// For 1 to 16 the requested index is recorded. A null status is accepted here, and out is written
// only after a successful exchange.
QelIpmiStatus OperationStatus(QelIpmi* table, const char* name, uint8_t index, KinletOperationStatus* out,
                              KinletStatus* status, bool checkReady) {
  Exchange a;
  if (QelIpmiStatus s = Send(table, name, {kOpStatus, index, 0, 0}, 17, &a, false, checkReady); s != QELIPMI_SUCCESS)
    return s;
  FillOperation(a, index == 0 ? a[8] : index, out);
  if (status != nullptr) *status = a.Word();
  return QELIPMI_SUCCESS;
}

// Serves both selecting and resetting the boot partition. The label is copied into a zeroed buffer
// first, so a reset with no label still sends six defined bytes.
QelIpmiStatus SetBoot(QelIpmi* table, const char* name, uint8_t index, const uint8_t* label, KinletStatus* status) {
  uint8_t l[kKinletLabelSize] = {};
  if (label != nullptr) std::memcpy(l, label, kKinletLabelSize);
  // Set only when index 0 comes with a label. Index 3 with a label sends 0, 3; index 0 with a
  // label sends 1, 0; a reset, with a null label, sends 0, 0. Replacing the null by a zeroed label
  // would therefore change a reset into a selection by label.
  const uint8_t byLabel = index == 0 && label != nullptr ? 1 : 0;
  Exchange a;
  if (QelIpmiStatus s = Send(table, name, {kSetBoot, byLabel, index, l[0], l[1], l[2], l[3], l[4], l[5], 0, 0}, 7,
                             &a, true);
      s != QELIPMI_SUCCESS)
    return s;
  *status = a.Word();
  return QELIPMI_SUCCESS;
}

// Reads four bytes from k on, lowest first: 00 01 00 00 gives 256. It makes no bounds check, so k
// must not exceed 28.
uint32_t Le32At(const Exchange& a, size_t k) { return qel::GetLe32(a.bytes + k); }

}  // namespace

QelIpmiStatus getQelKinletSDSize(QelIpmi* t, uint32_t* v, KinletStatus* s) {
  return Card(t, "getQelKinletSDSize", v, s, [](const Exchange& a) { return Le32At(a, 3); });
}
QelIpmiStatus getQelKinletSDAvailableSize(QelIpmi* t, uint32_t* v, KinletStatus* s) {
  return Card(t, "getQelKinletSDAvailableSize", v, s, [](const Exchange& a) { return Le32At(a, 7); });
}
QelIpmiStatus getQelKinletSDHealth(QelIpmi* t, uint32_t* v, KinletStatus* s) {
  // The two lowest bits of the flag byte, so the result is 0 to 3.
  return Card(t, "getQelKinletSDHealth", v, s, [](const Exchange& a) { return uint32_t(a[2] & 0x3); });
}
QelIpmiStatus getQelKinletSDType(QelIpmi* t, uint32_t* v, KinletStatus* s) {
  return Card(t, "getQelKinletSDType", v, s, [](const Exchange& a) { return uint32_t(a[2] >> 7 & 1); });
}
QelIpmiStatus getQelKinletSDEnabled(QelIpmi* t, uint32_t* v, KinletStatus* s) {
  return Card(t, "getQelKinletSDEnabled", v, s, [](const Exchange& a) { return uint32_t(a[2] >> 4 & 1); });
}
QelIpmiStatus getQelKinletSDWriteProtect(QelIpmi* t, uint32_t* v, KinletStatus* s) {
  return Card(t, "getQelKinletSDWriteProtect", v, s, [](const Exchange& a) { return uint32_t(a[2] >> 3 & 1); });
}
QelIpmiStatus getQelKinletSDInitialized(QelIpmi* t, uint32_t* v, KinletStatus* s) {
  return Card(t, "getQelKinletSDInitialized", v, s, [](const Exchange& a) { return uint32_t(a[2] >> 7 & 1); });
}
QelIpmiStatus getQelKinletSDPresent(QelIpmi* t, uint32_t* v, KinletStatus* s) {
  return Card(t, "getQelKinletSDPresent", v, s, [](const Exchange& a) { return uint32_t(a[2] >> 2 & 1); });
}

QelIpmiStatus setQelKinletSDEnable(QelIpmi* t, const uint32_t* v, KinletStatus* s) {
  if (v == nullptr || s == nullptr) return Failed("setQelKinletSDEnable", QELIPMI_INVALID_PARAM);
  Exchange a;
  // Only the low byte of the value is sent; the upper 24 bits are dropped.
  if (QelIpmiStatus r = Send(t, "setQelKinletSDEnable", {kCardEnable, uint8_t(*v), 0, 0}, 11, &a); r != 0) return r;
  *s = a.Word();
  return QELIPMI_SUCCESS;
}

QelIpmiStatus getQelKinletSDBootPartition(QelIpmi* t, uint32_t* v, uint8_t* label, KinletStatus* s) {
  if (v == nullptr || label == nullptr || s == nullptr)
    return Failed("getQelKinletSDBootPartition", QELIPMI_INVALID_PARAM);
  Exchange a;
  if (QelIpmiStatus r = Send(t, "getQelKinletSDBootPartition", {kGetBoot, 0, 0}, 15, &a); r != 0) return r;
  *s = a.Word();
  // Either a completion code or an SD status other than zero leaves the index and label as the
  // caller had them, although the function still returns success.
  if (*s == 0) {
    *v = a[2];
    std::memcpy(label, a.bytes + 3, kKinletLabelSize);
  }
  return QELIPMI_SUCCESS;
}

QelIpmiStatus setQelKinletSDBootPartition(QelIpmi* t, const uint32_t* index, const uint8_t* label, KinletStatus* s) {
  // The limit is tested on the full 32-bit value before it is narrowed, so 257 is refused and not
  // taken for 1. Zero passes and means selection by label; the label pointer is required even when
  // an index is given.
  if (index == nullptr || label == nullptr || s == nullptr || *index > kKinletPartitionMax)
    return Failed("setQelKinletSDBootPartition", QELIPMI_INVALID_PARAM);
  return SetBoot(t, "setQelKinletSDBootPartition", uint8_t(*index), label, s);
}

QelIpmiStatus setQelKinletSDResetBootDevice(QelIpmi* t, KinletStatus* s) {
  if (s == nullptr) return Failed("setQelKinletSDResetBootDevice", QELIPMI_INVALID_PARAM);
  return SetBoot(t, "setQelKinletSDResetBootDevice", 0, nullptr, s);
}

QelIpmiStatus getQelKinletSDStatus(QelIpmi* t, KinletOperationStatus* out, KinletStatus* s) {
  if (out == nullptr || s == nullptr) return Failed("getQelKinletSDStatus", QELIPMI_INVALID_PARAM);
  return OperationStatus(t, "getQelKinletSDStatus", 0, out, s, true);
}

QelIpmiStatus getKinletPartitionSize(QelIpmi* t, uint8_t i, uint32_t* v, KinletStatus* s) {
  return Partition(t, "getKinletPartitionSize", i, v, s, [](const Exchange& a) { return Le32At(a, 9); });
}
QelIpmiStatus getKinletPartitionEmulationType(QelIpmi* t, uint8_t i, uint32_t* v, KinletStatus* s) {
  return Partition(t, "getKinletPartitionEmulationType", i, v, s, [](const Exchange& a) { return uint32_t(a[8] & 7); });
}
QelIpmiStatus getKinletPartitionFormatType(QelIpmi* t, uint8_t i, uint32_t* v, KinletStatus* s) {
  return Partition(t, "getKinletPartitionFormatType", i, v, s, [](const Exchange& a) { return uint32_t(a[13] >> 5); });
}
QelIpmiStatus getKinletPartitionAccessType(QelIpmi* t, uint8_t i, uint32_t* v, KinletStatus* s) {
  // Bits 3 and 4 of the byte whose low three bits are the emulation type. With 0x4A this gives
  // access 1, emulation 2 and attach state 1.
  return Partition(t, "getKinletPartitionAccessType", i, v, s,
                   [](const Exchange& a) { return uint32_t(a[8] >> 3 & 3); });
}
QelIpmiStatus getKinletPartitionAttachState(QelIpmi* t, uint8_t i, uint32_t* v, KinletStatus* s) {
  return Partition(t, "getKinletPartitionAttachState", i, v, s, [](const Exchange& a) { return uint32_t(a[8] >> 6); });
}

QelIpmiStatus getKinletPartitionOSVolLabel(QelIpmi* t, uint8_t i, uint8_t* label, KinletStatus* s) {
  if (label == nullptr || s == nullptr || !ValidPartition(i))
    return Failed("getKinletPartitionOSVolLabel", QELIPMI_INVALID_PARAM);
  Exchange a;
  // Uses the attributes subcommand like Partition, but with a two-byte request and a larger
  // response size, so it does not go through that helper.
  if (QelIpmiStatus r = Send(t, "getKinletPartitionOSVolLabel", {kAttributes, i}, 21, &a); r != 0) return r;
  // Copies exactly six bytes and adds no terminator; a caller that wants a C string needs a
  // seventh byte of its own.
  std::memcpy(label, a.bytes + 2, kKinletLabelSize);
  *s = a.Word();
  return QELIPMI_SUCCESS;
}

QelIpmiStatus setKinletPartitionAccessType(QelIpmi* t, uint8_t access, const uint32_t* mask, KinletStatus* s) {
  if (mask == nullptr || s == nullptr) return Failed("setKinletPartitionAccessType", QELIPMI_INVALID_PARAM);
  Exchange a;
  // Only the low 16 bits of the mask are sent, high byte first, followed by the access value
  // unchanged.
  if (QelIpmiStatus r = Send(t, "setKinletPartitionAccessType",
                             {kSetAccess, uint8_t(*mask >> 8), uint8_t(*mask), access}, 7, &a, true);
      r != 0)
    return r;
  *s = a.Word();
  return QELIPMI_SUCCESS;
}

QelIpmiStatus setKinletPartitionAttach(QelIpmi* t, uint16_t m, KinletStatus* s) {
  return Masked(t, "setKinletPartitionAttach", kAttach, m, 11, s, true);
}
QelIpmiStatus setKinletPartitionDetach(QelIpmi* t, uint16_t m, KinletStatus* s) {
  return Masked(t, "setKinletPartitionDetach", kDetach, m, 11, s, true);
}
QelIpmiStatus kinletPartitionDelete(QelIpmi* t, uint16_t m, KinletStatus* s) {
  return Masked(t, "kinletPartitionDelete", kDelete, m, 7, s, false);
}

QelIpmiStatus getQelKinletPartitionStatus(QelIpmi* t, KinletOperationStatus* out16, KinletStatus* s) {
  if (out16 == nullptr || s == nullptr) return Failed("getQelKinletPartitionStatus", QELIPMI_INVALID_PARAM);
  if (t == nullptr || t->pPrivateData == nullptr) return Failed("getQelKinletPartitionStatus", QELIPMI_INVALID_PARAM);
  // One readiness check covers the whole run; the calls in the loop skip it.
  if (QelIpmiStatus ready = QelExtCheckReady(t); ready != QELIPMI_SUCCESS)
    return Failed("getQelKinletPartitionStatus", ready);
  KinletStatus last = 0;
  for (uint8_t i = 1; i <= kKinletPartitionMax; ++i) {
    // Partition i lands in slot i - 1. A failure ends the loop at once: earlier slots are already
    // filled, later ones are untouched and the caller's status word is not written.
    if (QelIpmiStatus r = OperationStatus(t, "getQelKinletPartitionStatus", i, &out16[i - 1], &last, false); r != 0)
      return r;
  }
  *s = last;
  return QELIPMI_SUCCESS;
}

QelIpmiStatus getQelKinletPartitionStatusIndex(QelIpmi* t, KinletOperationStatus* out, uint32_t index,
                                               KinletStatus* s) {
  // The index is checked while still 32 bits wide, so the narrowing below cannot turn an
  // out-of-range number into a valid one.
  if (out == nullptr || s == nullptr || !ValidPartition(index))
    return Failed("getQelKinletPartitionStatusIndex", QELIPMI_INVALID_PARAM);
  return OperationStatus(t, "getQelKinletPartitionStatusIndex", uint8_t(index), out, s, true);
}

QelIpmiStatus getQelKinletPartitionIndexInfo(QelIpmi* t, uint16_t* mask, KinletStatus* s) {
  if (mask == nullptr || s == nullptr) return Failed("getQelKinletPartitionIndexInfo", QELIPMI_INVALID_PARAM);
  Exchange a;
  // An 8-byte answer stores positions 0 to 5. The mask is read high byte first, matching the way
  // masks are sent: bytes 0x01, 0x02 give 0x0102.
  if (QelIpmiStatus r = Send(t, "getQelKinletPartitionIndexInfo", {kIndexInfo, 0, 0}, 8, &a); r != 0) return r;
  *mask = uint16_t(a[2] << 8 | a[3]);
  *s = a.Word();
  return QELIPMI_SUCCESS;
}

QelIpmiStatus kinletPartitionCreate(QelIpmi* t, uint8_t index, const uint8_t* label, uint8_t emulation, uint8_t format,
                                    uint8_t readWrite, uint32_t size, KinletStatus* s) {
  if (label == nullptr || s == nullptr || !ValidPartition(index))
    return Failed("kinletPartitionCreate", QELIPMI_INVALID_PARAM);
  // Emulation goes to bits 0 to 2, format to bits 3 to 5 and the read-write flag to bit 7; bit 6
  // stays clear. Emulation 1, format 2 and read-write 1 give 0x91. Excess bits are masked off
  // without an error. The attributes answer packs these fields differently, so the getters' shifts
  // do not apply here.
  const uint8_t afd = uint8_t((emulation & 7) | ((format & 7) << 3) | ((readWrite & 1) << 7));
  QEL_TRACE_DEBUG("create: index %u emulation %u format %u size %u afd 0x%02x\n", unsigned(index), unsigned(emulation),
                  unsigned(format), size, unsigned(afd));
  Exchange a;
  // The size is sent lowest byte first: 256 goes out as 00 01 00 00. Exactly six label bytes are
  // read, so a shorter text must be padded by the caller.
  if (QelIpmiStatus r = Send(t, "kinletPartitionCreate",
                             {kCreate, index, label[0], label[1], label[2], label[3], label[4], label[5], afd,
                              uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16), uint8_t(size >> 24), 0, 0},
                             11, &a);
      r != 0)
    return r;
  *s = a.Word();
  return QELIPMI_SUCCESS;
}
