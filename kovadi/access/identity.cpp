/*
 * Finds out which management module is fitted, whether it can take requests and which channel
 * numbers the BMC uses. getQelStatus reads the status sensor and keeps the state byte and the
 * responder address in two globals, so the latest successful probe counts for all tables. The kind
 * queries merely interpret that stored byte and therefore need a probe first, while
 * QelExtCheckReady wraps the probe for other operations. The channel getters work apart from this:
 * loadChanNumbers scans the BMC and caches the numbers in the private data, from which each getter
 * picks one.
 */
#include "access/identity.h"

#include <array>
#include <iterator>

#include "access/quib.h"
#include "base/trace.h"

// Zero until a probe succeeds. It matches no known kind, so the kind queries answer 0 until then.
uint16_t ovlekPresent = 0;
// Holds the default address until the first successful getQelStatus replaces it with the BMC's.
uint32_t g_IpmiQelRSSA = kQelDefaultRssa;

namespace {

struct SpecificKind {
  uint16_t statusByte;
  unsigned kind;
};

constexpr SpecificKind kSpecificKinds[] = {
    {kQelKindModular, 1},
    {kQelKindModularPrevious, 2},
    {kQelKindPumo5, 3},
    {kQelKindMonolithic, 4},
};

// Get Sensor Reading as a raw request.
constexpr uint8_t kNetFnSensor = 0x04;
constexpr uint8_t kCmdGetSensorReading = 0x2D;
constexpr uint32_t kSensorResponseLength = 7;
constexpr size_t kSensorStateByte = 3;  // answer byte 3, counted from the completion code
// Typed answer of ZQHIPMGetSensorReading: reading, flags, state byte.
constexpr size_t kTypedStateByte = 2;
// The typed answer leaves out the completion code, so the state byte is at index 2 here but at 3
// in the raw answer; four bytes are enough to cover it.
constexpr size_t kSensorAnswerLength = 4;

constexpr uint8_t kFirstChannel = 1;
constexpr uint8_t kLastChannel = 7;
constexpr size_t kChannelInfoLength = 9;
// Medium types as IPMI numbers them in the Get Channel Info answer.
constexpr uint8_t kMedium8023Lan = 4;
constexpr uint8_t kMediumSerial = 5;
// Absent channels: "invalid data field", or "not present" as some BMCs answer.
constexpr uint32_t kNoSuchChannel = 0x10CC;
constexpr uint32_t kChannelNotPresent = 0x10CB;

const QuibFunctionTable* Quib(const QelIpmiPrivateData* data) { return data != nullptr ? data->quib : nullptr; }

}  // namespace

QelIpmiStatus getQelStatus(QelIpmi* table, uint32_t* readiness) {
  QEL_TRACE_DEBUG("\nQelExt::getQelStatus\n\n");
  const QuibFunctionTable* quib = QelIpmiQuib(table);
  if (table == nullptr || readiness == nullptr || quib == nullptr) {
    QELEXT_TRACE_RETURN("getQelStatus", QELIPMI_INVALID_PARAM);
    return QELIPMI_INVALID_PARAM;
  }
  const uint8_t slave = quib->ZQHIPMGetBMCSlaveAddress();
  QEL_TRACE_DEBUG("Slave Address: %x\n\n", unsigned(slave));
  QuibAnswer answer;
  uint32_t status = 0;
  QelIpmiStatus result = QuibTypedGet(
      quib, "ZQHIPMGetSensorReading", kSensorAnswerLength,
      [&](uint32_t* st) { return quib->ZQHIPMGetSensorReading(slave, 0, kQelModuleStatusSensor, st, kQuibTimeout); },
      &answer, &status);
  *readiness |= kQelReadinessBits;
  if (result != QELIPMI_SUCCESS) {
    // A failure with status 0 means that the call reported no error yet gave no usable answer, so
    // it gets a trace line of its own.
    if (status == 0) QEL_TRACE_ERROR("\nZQHIPMGetSensorReading failed to return any data\n\n");
    QELEXT_TRACE_RETURN("getQelStatus", QELIPMI_COMMAND_FAILED);
    return QELIPMI_COMMAND_FAILED;
  }
  // Both globals change only after a good answer; a failed probe leaves the values of the last
  // successful one in place.
  ovlekPresent = answer.get()[kTypedStateByte];
  QEL_TRACE_DEBUG("ovlekPresent: 0x%x\n\n", unsigned(ovlekPresent));
  g_IpmiQelRSSA = kQelBmcRssa;
  return QELIPMI_SUCCESS;
}

// Only status byte 0x81 counts here. The previous modular kind, 0x8F, gives 0, although
// getSpecificQelType reports it as 2.
int getQelType() { return ovlekPresent == kQelKindModular ? 1 : 0; }

// Looks the stored byte up in the table: 0x07 gives 3, and a byte that is not listed gives 0.
unsigned getSpecificQelType() {
  for (const SpecificKind& k : kSpecificKinds) {
    if (k.statusByte == ovlekPresent) return k.kind;
  }
  return 0;
}

int is_OVLEK_present(QelIpmi* table) {
  int present = 1;
  // A modular kind already found by a probe settles the answer without a request; any other stored
  // byte, including the initial 0, leads to a fresh sensor reading.
  if (ovlekPresent != kQelKindModular && ovlekPresent != kQelKindModularPrevious) {
    const std::array<uint8_t, 1> data = {kQelModuleStatusSensor};
    std::vector<uint8_t> answer;
    if (QuibSendRaw(QelIpmiQuib(table), kNetFnSensor, kCmdGetSensorReading, data, kSensorResponseLength, &answer) !=
        QELIPMI_SUCCESS) {
      QEL_TRACE_DEBUG("is_OVLEK_present: sensor 0x70 unreadable, counted as present\n\n");
    } else {
      for (size_t i = 0; i < answer.size(); ++i) QEL_TRACE_DEBUG(" %02x\n", answer[i]);
      // The whole state byte is compared with 1, and only this path can report the module as
      // absent, since an unreadable sensor leaves `present` at 1.
      present = answer[QuibRawAnswerByte(kSensorStateByte)] == 1 ? 1 : 0;
      if (present == 0) QEL_TRACE_DEBUG("is_OVLEK_present: management module absent\n\n");
    }
  }
  QEL_TRACE_DEBUG(" is_OVLEK_present Return Code = %d \n\n", present);
  return present;
}

QelIpmiStatus loadChanNumbers(QelIpmiPrivateData* data) {
  if (data == nullptr || Quib(data) == nullptr) return QELIPMI_INVALID_PARAM;
  QelIpmiChannelNumbers& ch = data->channels;
  // The numbers are scanned once per private data. The flag is set only after a complete scan, so
  // a failed one is repeated at the next call.
  if (ch.found != 0) return QELIPMI_SUCCESS;
  // IPMI fixes these numbers: 0 is the primary IPMB, 0x0E the channel a request arrives on and
  // 0x0F the system interface. The LAN number 1 is only a default that the scan may replace.
  ch.ipmb = 0;
  ch.lan = 1;
  ch.present = 0x0E;
  ch.system = 0x0F;
  const QuibFunctionTable* quib = Quib(data);
  // The scan does not stop at the first match, so the highest channel of a medium wins: LAN on
  // channels 1 and 3 yields 3.
  for (uint8_t channel = kFirstChannel; channel <= kLastChannel; ++channel) {
    QuibAnswer answer;
    uint32_t status = 0;
    QelIpmiStatus result = QuibTypedGet(
        quib, "ZQHIPMGetChannelInfo", kChannelInfoLength,
        [&](uint32_t* st) { return quib->ZQHIPMGetChannelInfo(0, channel, st, kQuibTimeout); }, &answer, &status);
    if (result == QELIPMI_SUCCESS) {
      TraceHexDump(kTraceDebug, "IPMIChannelInfo:\n", answer.get(), kChannelInfoLength);
      // Byte 0 of the answer is the channel's number and byte 1 its medium type.
      if (answer.get()[1] == kMedium8023Lan) ch.lan = answer.get()[0];
      if (answer.get()[1] == kMediumSerial) ch.serial = answer.get()[0];
      continue;
    }
    // Gaps in the numbering are normal, so an absent channel is skipped, while any other failure
    // ends the scan.
    if (status == kNoSuchChannel || status == kChannelNotPresent) continue;
    QEL_TRACE_ERROR("\nZQHIPMGetChannelInfo IPMI Completion Code: 0x%02X -- %s\n\n", status,
                    getIpmiCompletionCodeText(status & 0xFF));
    QELIPMI_TRACE_RETURN("loadChanNumbers", QELIPMI_COMMAND_FAILED);
    return QELIPMI_COMMAND_FAILED;
  }
  ch.found = 1;
  return QELIPMI_SUCCESS;
}

namespace {

// The member pointer selects which cached number is handed out, so the five getters share one load
// and check. `*channel` is written only on success.
QelIpmiStatus OneChannel(QelIpmiPrivateData* data, uint8_t* channel, uint8_t QelIpmiChannelNumbers::*member) {
  if (data == nullptr || channel == nullptr) return QELIPMI_INVALID_PARAM;
  QelIpmiStatus status = loadChanNumbers(data);
  if (status != QELIPMI_SUCCESS) return status;
  *channel = data->channels.*member;
  return QELIPMI_SUCCESS;
}

}  // namespace

// Even a fixed number goes through the scan, so this can fail when the BMC does not answer.
QelIpmiStatus getIpmbChanNumb(QelIpmiPrivateData* data, uint8_t* channel) {
  return OneChannel(data, channel, &QelIpmiChannelNumbers::ipmb);
}
QelIpmiStatus getLanChanNumb(QelIpmiPrivateData* data, uint8_t* channel) {
  return OneChannel(data, channel, &QelIpmiChannelNumbers::lan);
}
QelIpmiStatus getSerialChanNumb(QelIpmiPrivateData* data, uint8_t* channel) {
  return OneChannel(data, channel, &QelIpmiChannelNumbers::serial);
}
QelIpmiStatus getPresentChanNumb(QelIpmiPrivateData* data, uint8_t* channel) {
  return OneChannel(data, channel, &QelIpmiChannelNumbers::present);
}
QelIpmiStatus getSystemChanNumb(QelIpmiPrivateData* data, uint8_t* channel) {
  return OneChannel(data, channel, &QelIpmiChannelNumbers::system);
}

QelIpmiStatus QelExtCheckReady(QelIpmi* table) {
  // Has to start at zero because getQelStatus ORs its bits into the word instead of assigning it.
  uint32_t readiness = 0;
  // Nothing is cached: each call reads the sensor again and so refreshes the two globals as well.
  QelIpmiStatus status = getQelStatus(table, &readiness);
  if (status != QELIPMI_SUCCESS) return status;
  if ((readiness & kQelReady) == 0) {
    QEL_TRACE_ERROR("\nQEL is in NOT READY State\n\n");
    return QELIPMI_NOT_READY;
  }
  return QELIPMI_SUCCESS;
}
