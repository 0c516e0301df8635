// IPMI serial channel properties: one serial/modem setting per property
// through the serial operations of the table.
#include "property/serial.h"

#include <cstdlib>
#include <cstring>

#include "base/strutil.h"
#include "property/record_props.h"

// Maps the serial channel properties onto get and set slots of the controller table. Getters check
// the buffer, fetch a 32-bit value through Read and format it as text; setters parse their text
// and hand a number to Write. Read and Write take a pointer to a table member, so one pair of
// helpers serves all the slots and reports a missing table or a failed call as
// SYSCORE_LOWER_LAYER_FAILED. Several getters use the length of a sample text below as the least
// room they ask for.
const char szIpmiSerialConnectionMode[64] = "1";
const char szIpmiSerialBaudRate[64] = "115200";
const char szIpmiSerialLineEdit[64] = "0";
const char szIpmiSerialNewLineSequence[64] = "CRLF";
const char szIpmiSerialInputNLSequence[64] = "CR";
char szIpmiSerialFlowControl[64] = "1";

namespace {

// Texts must be shorter than this, so the longest has 63 characters and, with its terminator, just
// fills szIpmiSerialFlowControl. A larger limit would let the flow-control setter write past that
// array.
constexpr size_t kTextLimit = 64;
// These are the controller's mode numbers. The property text is different: "1" stands for basic
// and "0" for terminal.
constexpr uint32_t kModeTerminal = 4;
constexpr uint32_t kModeBasic = 1;

SyscoreStatus Lower(QelIpmiStatus status) {
  return status == QELIPMI_SUCCESS ? SYSCORE_SUCCESS : SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
}

SyscoreStatus Read(QelValueGetFn QelIpmi::*slot, uint32_t* value) {
  if (g_pQelIpmi == nullptr) return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  return Lower((g_pQelIpmi->*slot)(g_pQelIpmi, value));
}
SyscoreStatus Write(QelValueSetFn QelIpmi::*slot, uint32_t value) {
  if (g_pQelIpmi == nullptr) return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  return Lower((g_pQelIpmi->*slot)(g_pQelIpmi, value));
}

// Strictly longer, which leaves a byte for the terminator: a minimum of 6 characters needs a
// length of at least 7.
bool LongerThan(uint16_t length, size_t minimum) { return length > minimum; }

// The minimum is only a first check taken from a sample; the number read may have more digits.
// SyscoreFormat therefore gets the real length as well and decides whether the text fits.
int GetNumber(char* buffer, uint16_t length, size_t minimum, QelValueGetFn QelIpmi::*slot) {
  if (buffer == nullptr || !LongerThan(length, minimum)) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  uint32_t value = 0;
  const SyscoreStatus status = Read(slot, &value);
  if (status != SYSCORE_SUCCESS) return status;
  return SyscoreFormat(buffer, length, SyscoreFit::InvalidParam, "%u", value);
}

// Two bytes are the least that hold one digit and its terminator.
int GetFlag(char* buffer, uint16_t length, QelValueGetFn QelIpmi::*slot) {
  if (buffer == nullptr || length <= 1) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  uint32_t value = 0;
  const SyscoreStatus status = Read(slot, &value);
  if (status != SYSCORE_SUCCESS) return status;
  return SyscoreFlagText(buffer, length, value);
}

// Parsing comes first, so text that is not a boolean never reaches the controller, and the
// parser's own status goes back to the caller.
int SetFlag(const char* value, QelValueSetFn QelIpmi::*slot) {
  uint8_t flag = 0;
  const SyscoreStatus status = recprop::ParseBoolean(value, &flag);
  if (status != SYSCORE_SUCCESS) return status;
  return Write(slot, flag);
}

// The null test must stay in front, because strlen needs a valid string.
bool Short(const char* value) { return value != nullptr && std::strlen(value) < kTextLimit; }

int IpmiSerialGetConnectionMode(char* buffer, uint16_t length) {
  if (buffer == nullptr || !LongerThan(length, std::strlen(szIpmiSerialConnectionMode)))
    return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  uint32_t mode = 0;
  const SyscoreStatus status = Read(&QelIpmi::getSerialConnectMode, &mode);
  if (status != SYSCORE_SUCCESS) return status;
  // Other modes have no property text, so they are reported as unavailable instead of being shown
  // as "0" or "1".
  if (mode != kModeBasic && mode != kModeTerminal) return SYSCORE_FAIL(SYSCORE_VALUE_UNAVAILABLE);
  return SyscoreFormat(buffer, length, SyscoreFit::InvalidParam, "%s", mode == kModeBasic ? "1" : "0");
}

int IpmiSerialSetConnectionMode(const char* value) {
  if (!Short(value)) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  // A coarse filter that also logs the text. A value that passes it, such as "2", is still refused
  // by the exact comparisons below, but without a log line.
  if (std::strlen(value) > 3 || StrToSint32(value) > 2) {
    QEL_TRACE_ERROR("Invalid connection mode specified: %s\n", value);
    return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  }
  uint32_t mode;
  if (std::strcmp(value, "1") == 0) {
    mode = kModeBasic;
  } else if (std::strcmp(value, "0") == 0) {
    mode = kModeTerminal;
  } else {
    return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  }
  return Write(&QelIpmi::setSerialConnectMode, mode);
}

int IpmiSerialGetBaudRate(char* buffer, uint16_t length) {
  // The sample "115200" has six characters, so a buffer of seven bytes or more is needed even when
  // the current rate is shorter.
  return GetNumber(buffer, length, std::strlen(szIpmiSerialBaudRate), &QelIpmi::getSerialBaudRate);
}
int IpmiSerialSetBaudRate(const char* value) {
  if (!Short(value)) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  return Write(&QelIpmi::setSerialBaudRate, StrToUint32(value));
}

int IpmiSerialGetFlowControl(char* buffer, uint16_t length) {
  if (buffer == nullptr || !LongerThan(length, std::strlen(szIpmiSerialFlowControl)))
    return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  uint32_t value = 0;
  const SyscoreStatus status = Read(&QelIpmi::getSerialFlowCtrl, &value);
  if (status != SYSCORE_SUCCESS) return status;
  int text = 0;
  // The reverse of the setter's mapping: 0x40 becomes 1 and 0x80 becomes 2. An unknown non-zero
  // value is traced and reported as 0.
  if (value == 0x40) {
    text = 1;
  } else if (value == 0x80) {
    text = 2;
  } else if (value != 0) {
    QEL_TRACE_ASSERT();
  }
  return SyscoreFormat(buffer, length, SyscoreFit::InvalidParam, "%d", text);
}

int IpmiSerialSetFlowControl(const char* value) {
  if (!Short(value)) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  // The copy includes the terminator and fits because Short has limited the text to 63 characters.
  std::memcpy(szIpmiSerialFlowControl, value, std::strlen(value) + 1);
  uint32_t bits;
  // The whole text is compared, not its numeric value, so "01" is refused although it would read
  // as 1.
  if (std::strcmp(value, "0") == 0) {
    bits = 0x00;
  } else if (std::strcmp(value, "1") == 0) {
    bits = 0x40;
  } else if (std::strcmp(value, "2") == 0) {
    bits = 0x80;
  } else {
    return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  }
  return Write(&QelIpmi::setSerialFlowCtrl, bits);
}

int IpmiSerialGetChannelPrivLimit(char* buffer, uint16_t length) {
  return GetNumber(buffer, length, 1, &QelIpmi::getSerialChanPrivLimit);
}
int IpmiSerialSetChannelPrivLimit(const char* value) {
  if (value == nullptr) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  const uint32_t privilege = StrToUint32(value);
  if (privilege > 4) QEL_TRACE_ASSERT();
  return Write(&QelIpmi::setSerialChanPrivLimit, privilege);
}

// Line edit, delete, echo and handshake differ only in the slot they pass on, so a change to
// GetFlag or SetFlag affects all four.
int IpmiSerialGetLineEdit(char* buffer, uint16_t length) { return GetFlag(buffer, length, &QelIpmi::getSerialLineEditState); }
int IpmiSerialSetLineEdit(const char* value) { return SetFlag(value, &QelIpmi::setSerialLineEditState); }
int IpmiSerialGetDeleteControl(char* buffer, uint16_t length) {
  return GetFlag(buffer, length, &QelIpmi::getSerialDelBkspState);
}
int IpmiSerialSetDeleteControl(const char* value) { return SetFlag(value, &QelIpmi::setSerialDelBkspState); }
int IpmiSerialGetEchoControl(char* buffer, uint16_t length) {
  return GetFlag(buffer, length, &QelIpmi::getSerialEchoCtrlState);
}
int IpmiSerialSetEchoControl(const char* value) { return SetFlag(value, &QelIpmi::setSerialEchoCtrlState); }
int IpmiSerialGetHandshakeControl(char* buffer, uint16_t length) {
  return GetFlag(buffer, length, &QelIpmi::getSerialHandshakeState);
}
int IpmiSerialSetHandshakeControl(const char* value) { return SetFlag(value, &QelIpmi::setSerialHandshakeState); }

int IpmiSerialGetNewLineSequence(char* buffer, uint16_t length) {
  // "CRLF" is used for its length only: the caller gets a number but must offer at least five
  // bytes.
  return GetNumber(buffer, length, std::strlen(szIpmiSerialNewLineSequence), &QelIpmi::getSerialNewLineSeq);
}
int IpmiSerialSetNewLineSequence(const char* value) {
  if (!Short(value)) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  const uint32_t code = StrToUint32(value);
  // Codes 0 to 5 are passed on.
  if (code >= 6) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  return Write(&QelIpmi::setSerialNewLineSeq, code);
}
int IpmiSerialGetInputNLSequence(char* buffer, uint16_t length) {
  return GetNumber(buffer, length, std::strlen(szIpmiSerialInputNLSequence), &QelIpmi::getSerialInputNewLineSeq);
}
int IpmiSerialSetInputNLSequence(const char* value) {
  if (!Short(value)) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  const uint32_t code = StrToUint32(value);
  // Narrower than the setter above: 0 is refused here, as is everything above 2.
  if (code != 1 && code != 2) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  return Write(&QelIpmi::setSerialInputNewLineSeq, code);
}

}  // namespace

// Ten properties and the closing null row make eleven; the size here and in the header must change
// together.
const PropertyTableEntry oemIpmiSerialPropertyTable[11] = {
    {"ConnectionMode", IpmiSerialGetConnectionMode, IpmiSerialSetConnectionMode},
    {"BaudRate", IpmiSerialGetBaudRate, IpmiSerialSetBaudRate},
    {"FlowControl", IpmiSerialGetFlowControl, IpmiSerialSetFlowControl},
    {"ChannelPrivLimit", IpmiSerialGetChannelPrivLimit, IpmiSerialSetChannelPrivLimit},
    {"LineEdit", IpmiSerialGetLineEdit, IpmiSerialSetLineEdit},
    {"DeleteControl", IpmiSerialGetDeleteControl, IpmiSerialSetDeleteControl},
    {"EchoControl", IpmiSerialGetEchoControl, IpmiSerialSetEchoControl},
    {"HandshakeControl", IpmiSerialGetHandshakeControl, IpmiSerialSetHandshakeControl},
    {"NewLineSequence", IpmiSerialGetNewLineSequence, IpmiSerialSetNewLineSequence},
    {"InputNLSequence", IpmiSerialGetInputNLSequence, IpmiSerialSetInputNLSequence},
    {nullptr, nullptr, nullptr},
};
