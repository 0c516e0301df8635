// Serial channel operations: read-modify-write of the serial/modem
// parameters, Get/Set Channel Access for the privilege limit.
#include "access/serial.h"

#include <iterator>

#include "access/identity.h"
#include "access/ipmi_params.h"

namespace {

// Each setting is a few bits inside a serial/modem parameter that it shares with other settings. A
// setter hands QelParamChange a small edit function that receives the current bytes, checks the
// new value and changes its own bits; an error returned from it becomes the reason to stop.
// Getters pass QelParamReadValue a function that picks the same bits out again. The terminal flags
// go through one common pair of helpers, while the privilege limit talks to the channel access
// calls directly. The bit-rate lookups also serve serial over LAN.
constexpr uint8_t kParamMode = 3;
constexpr uint8_t kParamMessaging = 7;
constexpr uint8_t kParamTerminal = 29;
constexpr uint8_t kNonVolatile = 0x40;
constexpr uint8_t kVolatile = 0x80;
constexpr uint8_t kTerminalWriteMark = 0x40;

// Pairs a speed in bits per second with its code in the parameter; both lookups below search this
// one list, so they cannot disagree.
struct RateRow {
  uint32_t rate;
  uint8_t code;
};
constexpr RateRow kRates[] = {{9600, 6}, {19200, 7}, {38400, 8}, {57600, 9}, {115200, 10}};

// A terminal-mode flag: written twice, with the write mark set, then clear.
QelIpmiStatus SetTerminalFlag(const char* name, QelIpmi* table, uint8_t bits, uint8_t onValue, uint32_t state) {
  // Any state other than 1 switches the flag off. The flag is given as a mask and an on value
  // because one of them is two bits wide.
  return QelParamChange(QelParamFamily::kSerial, name, table, kParamTerminal, 2,
                        [&](const QelOpContext& c, uint8_t channel, uint8_t* b) {
                          // Clearing the whole mask first removes an older value of a wider field.
                          // With b[0] = 0x21 and echo (0x02) switched on, 0x63 is sent here.
                          b[0] = uint8_t((b[0] & ~bits) | (state == 1 ? onValue : 0) | kTerminalWriteMark);
                          const QelIpmiStatus first = QelSetParam(c, QelParamFamily::kSerial, channel, kParamTerminal, 2, b);
                          // The marked write is done above; the buffer now holds the same flags
                          // without the mark (0x23 in that example) for the closing write. A
                          // failed first write is passed on through the return value.
                          b[0] = uint8_t(b[0] & ~kTerminalWriteMark);
                          return first;
                        });
}

QelIpmiStatus GetTerminalFlag(const char* name, QelIpmi* table, uint32_t* out, uint8_t bits, uint8_t onValue) {
  // Compares the masked field with the on value instead of testing for nonzero, so another setting
  // of a two-bit field reads as 0.
  return QelParamReadValue(QelParamFamily::kSerial, name, table, out, kParamTerminal, 2, [&](const uint8_t* b, uint32_t* v) {
    *v = (b[0] & bits) == onValue ? 1 : 0;
    return QELIPMI_SUCCESS;
  });
}

// The delete setting covers bits 3:2 and counts as on only when they hold 0x04; 0x08 in that field
// reads as off.
constexpr uint8_t kEcho = 0x02, kHandshake = 0x01, kLineEdit = 0x20, kDelete = 0x0C, kDeleteBksp = 0x04;

}  // namespace

// Exact match only: 14400 gives 0, and nothing is rounded to a neighbouring rate.
uint8_t QelBitRateCode(uint32_t rate) {
  for (const RateRow& r : kRates)
    if (r.rate == rate) return r.code;
  return 0;
}

uint32_t QelBitRateOfCode(uint8_t code) {
  for (const RateRow& r : kRates)
    if (r.code == code) return r.rate;
  return 0;
}

QelIpmiStatus setSerialEchoCtrlState(QelIpmi* table, uint32_t state) {
  return SetTerminalFlag("setSerialEchoCtrlState", table, kEcho, kEcho, state);
}
QelIpmiStatus getSerialEchoCtrlState(QelIpmi* table, uint32_t* out) {
  return GetTerminalFlag("getSerialEchoCtrlState", table, out, kEcho, kEcho);
}
QelIpmiStatus setSerialHandshakeState(QelIpmi* table, uint32_t state) {
  return SetTerminalFlag("setSerialHandshakeState", table, kHandshake, kHandshake, state);
}
QelIpmiStatus getSerialHandshakeState(QelIpmi* table, uint32_t* out) {
  return GetTerminalFlag("getSerialHandshakeState", table, out, kHandshake, kHandshake);
}
QelIpmiStatus setSerialLineEditState(QelIpmi* table, uint32_t state) {
  return SetTerminalFlag("setSerialLineEditState", table, kLineEdit, kLineEdit, state);
}
QelIpmiStatus getSerialLineEditState(QelIpmi* table, uint32_t* out) {
  return GetTerminalFlag("getSerialLineEditState", table, out, kLineEdit, kLineEdit);
}
// Passes different mask and on values: switching on turns a field of 0x08 into 0x04, switching off
// clears both bits.
QelIpmiStatus setSerialDelBkspState(QelIpmi* table, uint32_t state) {
  return SetTerminalFlag("setSerialDelBkspState", table, kDelete, kDeleteBksp, state);
}
QelIpmiStatus getSerialDelBkspState(QelIpmi* table, uint32_t* out) {
  return GetTerminalFlag("getSerialDelBkspState", table, out, kDelete, kDeleteBksp);
}

QelIpmiStatus setSerialBaudRate(QelIpmi* table, uint32_t rate) {
  return QelParamChange(QelParamFamily::kSerial, "setSerialBaudRate", table, kParamMessaging, 2, [&](const QelOpContext&, uint8_t, uint8_t* b) {
    // The rate is checked inside the edit function, so a rate without a code is refused before the
    // changed bytes are written.
    const uint8_t code = QelBitRateCode(rate);
    if (code == 0) return QELIPMI_INVALID_PARAM;
    // Byte 0 of the same parameter holds the flow control bits and is left as read.
    b[1] = code;
    return QELIPMI_SUCCESS;
  });
}
QelIpmiStatus getSerialBaudRate(QelIpmi* table, uint32_t* out) {
  return QelParamReadValue(QelParamFamily::kSerial, "getSerialBaudRate", table, out, kParamMessaging, 2, [](const uint8_t* b, uint32_t* v) {
    *v = QelBitRateOfCode(b[1] & 0x0F);
    // 0 is the lookup's sign for an unknown code, never a real rate, so it is reported as bad
    // data.
    return *v != 0 ? QELIPMI_SUCCESS : QELIPMI_BAD_DATA_FORMAT;
  });
}

// Flow control and connection mode: only values of their own bits are sent.
QelIpmiStatus setSerialFlowCtrl(QelIpmi* table, uint32_t value) {
  return QelParamChange(QelParamFamily::kSerial, "setSerialFlowCtrl", table, kParamMessaging, 2, [&](const QelOpContext&, uint8_t, uint8_t* b) {
    // The value is given in place, not shifted: 0x00, 0x40, 0x80 and 0xC0 pass, while 1 is
    // refused.
    if ((value & ~0xC0u) != 0) return QELIPMI_INVALID_PARAM;
    // With b[0] = 0x25 and value 0x80 the result is 0xA5.
    b[0] = uint8_t(value | (b[0] & 0x3F));
    return QELIPMI_SUCCESS;
  });
}
QelIpmiStatus getSerialFlowCtrl(QelIpmi* table, uint32_t* out) {
  // Returned unshifted, so the result can be given back to setSerialFlowCtrl.
  return QelParamReadValue(QelParamFamily::kSerial, "getSerialFlowCtrl", table, out, kParamMessaging, 2, [](const uint8_t* b, uint32_t* v) {
    *v = b[0] & 0xC0;
    return QELIPMI_SUCCESS;
  });
}

QelIpmiStatus setSerialConnectMode(QelIpmi* table, uint32_t mode) {
  return QelParamChange(QelParamFamily::kSerial, "setSerialConnectMode", table, kParamMode, 1, [&](const QelOpContext&, uint8_t, uint8_t* b) {
    // Any three-bit value passes here, although getSerialConnectMode succeeds only for 1 and 4.
    if ((mode & ~0x07u) != 0) return QELIPMI_INVALID_PARAM;
    b[0] = uint8_t(mode | (b[0] & 0xF8));
    return QELIPMI_SUCCESS;
  });
}
QelIpmiStatus getSerialConnectMode(QelIpmi* table, uint32_t* out) {
  return QelParamReadValue(QelParamFamily::kSerial, "getSerialConnectMode", table, out, kParamMode, 1, [](const uint8_t* b, uint32_t* v) {
    *v = b[0] & 0x07;
    return *v == 1 || *v == 4 ? QELIPMI_SUCCESS : QELIPMI_UNKNOWN_VALUE;
  });
}

// New-line codes are 4-bit fields: a larger code would spill into the other one.
QelIpmiStatus setSerialInputNewLineSeq(QelIpmi* table, uint32_t code) {
  return QelParamChange(QelParamFamily::kSerial, "setSerialInputNewLineSeq", table, kParamTerminal, 2, [&](const QelOpContext&, uint8_t, uint8_t* b) {
    if (code > 0x0F) return QELIPMI_INVALID_PARAM;
    // The input sequence is the low nibble: 0x21 with code 3 becomes 0x23.
    b[1] = uint8_t((b[1] & 0xF0) | code);
    return QELIPMI_SUCCESS;
  });
}
QelIpmiStatus getSerialInputNewLineSeq(QelIpmi* table, uint32_t* out) {
  return QelParamReadValue(QelParamFamily::kSerial, "getSerialInputNewLineSeq", table, out, kParamTerminal, 2, [](const uint8_t* b, uint32_t* v) {
    *v = b[1] & 0x0F;
    return QELIPMI_SUCCESS;
  });
}
QelIpmiStatus setSerialNewLineSeq(QelIpmi* table, uint32_t code) {
  return QelParamChange(QelParamFamily::kSerial, "setSerialNewLineSeq", table, kParamTerminal, 2, [&](const QelOpContext&, uint8_t, uint8_t* b) {
    if (code > 0x0F) return QELIPMI_INVALID_PARAM;
    // The output sequence is the high nibble: 0x21 with code 3 becomes 0x31.
    b[1] = uint8_t((code << 4) | (b[1] & 0x0F));
    return QELIPMI_SUCCESS;
  });
}
QelIpmiStatus getSerialNewLineSeq(QelIpmi* table, uint32_t* out) {
  return QelParamReadValue(QelParamFamily::kSerial, "getSerialNewLineSeq", table, out, kParamTerminal, 2, [](const uint8_t* b, uint32_t* v) {
    *v = b[1] >> 4;
    return QELIPMI_SUCCESS;
  });
}

QelIpmiStatus setSerialChanPrivLimit(QelIpmi* table, uint32_t privilege) {
  constexpr const char* kName = "setSerialChanPrivLimit";
  // 0 and values beyond the 4-bit field (which would select a store) are refused.
  if (privilege == 0 || privilege > 0x0F) return QelOpRefuse(kName);
  QelOpContext c;
  uint8_t channel = 0;
  QelIpmiStatus status = QelOpEnterChannel(kName, table, true, getSerialChanNumb, &c, &channel);
  if (status != QELIPMI_SUCCESS) return QelOpReturn(kName, status);
  uint8_t access = 0;
  {
    QuibAnswer answer;
    status = QuibTypedGet(
        c.quib, "ZQHIPMGetChannelAccessInfo", 2,
        [&](uint32_t* st) { return c.quib->ZQHIPMGetChannelAccessInfo(0, channel, kNonVolatile, st, kQuibTimeout); },
        &answer);
    if (status != QELIPMI_SUCCESS) return QelOpReturn(kName, status);
    // Clearing bits 7:6 tells the IPMI Set Channel Access command to leave the access settings
    // alone; only the limit byte names a store.
    access = answer.get()[0] & 0x3F;
  }
  const uint8_t limit = uint8_t(privilege);
  // Each store needs its own request: for privilege 4 the limit byte is 0x44, then 0x84. If the
  // second fails, the non-volatile limit has already changed.
  for (uint8_t store : {kNonVolatile, kVolatile}) {
    status = QuibTypedSet("ZQHIPMSetChannelAccessInfo", [&] {
      return c.quib->ZQHIPMSetChannelAccessInfo(0, channel, access, uint8_t(limit | store), kQuibTimeout);
    });
    if (status != QELIPMI_SUCCESS) return QelOpReturn(kName, status);
  }
  return QELIPMI_SUCCESS;
}

QelIpmiStatus getSerialChanPrivLimit(QelIpmi* table, uint32_t* out) {
  constexpr const char* kName = "getSerialChanPrivLimit";
  QelOpContext c;
  uint8_t channel = 0;
  // The null test of out travels as an argument, so it is judged together with the table.
  QelIpmiStatus status = QelOpEnterChannel(kName, table, out != nullptr, getSerialChanNumb, &c, &channel);
  if (status != QELIPMI_SUCCESS) return QelOpReturn(kName, status);
  QuibAnswer answer;
  status = QuibTypedGet(
      c.quib, "ZQHIPMGetChannelAccessInfo", 2,
      [&](uint32_t* st) { return c.quib->ZQHIPMGetChannelAccessInfo(0, channel, kNonVolatile, st, kQuibTimeout); },
      &answer);
  // Reads the non-volatile limit, and leaves out untouched on failure.
  if (status == QELIPMI_SUCCESS) *out = answer.get()[1] & 0x0F;
  return QelOpReturn(kName, status);
}
