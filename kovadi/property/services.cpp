// Service settings properties over the serial-shell, SSH, telnet, web-server,
// SNMP, miscellaneous and remote-syslog records.
#include "property/services.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/strutil.h"
#include "property/record_props.h"

using namespace recprop;
namespace rec = qelrec;

// Presents service settings as text properties, nearly all of them a single field in one of seven
// controller records. A getter passes the record's get slot, the smallest buffer it accepts and
// the field's offset to GetNumber, GetFlag or GetText. A setter checks or parses its text, then
// passes the set slot, a one-bit mask, the offset and the value to SetNumber or SetText. Mask and
// offset have to name the same field, and each writable field of a record has its own bit. The
// SM-CLP functions only check their arguments, and the tables at the end tie property names to the
// functions.
const char szSshPortNumber[] = "22";
const char szSshIdleTimeout[] = "60";
const char szSshActiveConnections[] = "0";
// The getters below use these texts for their length only, through Sample, and do not return them
// as values. Changing "4" to "10" here would raise the smallest accepted buffer from 2 to 3 bytes.
const char szSshMaxConnections[] = "4";
const char szTelnetPortNumber[] = "23";
const char szTelnetIdleTimeout[] = "60";
const char szTelnetActiveConnections[] = "0";
const char szTelnetMaxConnections[] = "4";
const char szWebserverHttpPortNumber[] = "80";
const char szWebserverHttpsPortNumber[] = "443";
const char szWebserverIdleTimeout[] = "60";
const char szWebserverActiveConnections[] = "0";
const char szWebserverMaxConnections[] = "4";
const char szSmclpIdleTimeout[] = "60";
const char szSmclpActiveConnections[] = "0";
const char szSmclpMaxConnections[] = "4";

namespace {

// Smallest buffer of a sample text: its length and the terminator.
constexpr uint16_t Sample(const char* text) { return uint16_t(std::char_traits<char>::length(text) + 1); }
// "Buffer above n".
constexpr uint16_t Above(uint16_t n) { return uint16_t(n + 1); }

constexpr size_t kNumberTextLimit = 64;  // number values of 64 characters or more are refused

// The slot constants carry the record type, but the helpers here take offsets as plain size_t. A
// slot paired with another record's offset would therefore still compile.
constexpr GetSlot<QelSerialShell> kSerialGet = &QelIpmi::getQelSerialShell;
constexpr SetSlot<QelSerialShell> kSerialSet = &QelIpmi::setQelSerialShell;
constexpr GetSlot<QelSshCfg> kSshGet = &QelIpmi::getQelSshCfg;
constexpr SetSlot<QelSshCfg> kSshSet = &QelIpmi::setQelSshCfg;
constexpr GetSlot<QelTelnetCfg> kTelnetGet = &QelIpmi::getQelTelnetCfg;
constexpr SetSlot<QelTelnetCfg> kTelnetSet = &QelIpmi::setQelTelnetCfg;
constexpr GetSlot<QelWebServerCfg> kWebGet = &QelIpmi::getQelWebServerCfg;
constexpr SetSlot<QelWebServerCfg> kWebSet = &QelIpmi::setQelWebServerCfg;
constexpr GetSlot<QelSnmpGroup> kSnmpGet = &QelIpmi::getQelSnmpGroup;
constexpr SetSlot<QelSnmpGroup> kSnmpSet = &QelIpmi::setQelSnmpGroup;
constexpr GetSlot<QelMisc> kMiscGet = &QelIpmi::getQelMisc;
constexpr SetSlot<QelMisc> kMiscSet = &QelIpmi::setQelMisc;
constexpr GetSlot<QelRemoteSysLogGroup> kSyslogGet = &QelIpmi::getQelRemoteSysLogGroup;
constexpr SetSlot<QelRemoteSysLogGroup> kSyslogSet = &QelIpmi::setQelRemoteSysLogGroup;

// The text is parsed before the slot is used, so a bad boolean is returned as an error and nothing
// is written. The flag is stored as one byte.
template <typename Record>
SyscoreStatus SetFlag(SetSlot<Record> slot, uint16_t mask, size_t offset, const char* value) {
  uint8_t flag = 0;
  const SyscoreStatus status = ParseBoolean(value, &flag);
  if (status != SYSCORE_SUCCESS) return status;
  return SetNumber(slot, mask, offset, Num::kU8, flag);
}

// A number value of the SSH, telnet and web-server tables.
SyscoreStatus CheckNumberText(const char* value) {
  // Only null and length are tested, not the characters. Setters that need a range or a conversion
  // check make it themselves afterwards.
  if (value == nullptr || std::strlen(value) >= kNumberTextLimit) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  return SYSCORE_SUCCESS;
}

// The caller chooses the status for text over the limit: the serial and SNMP setters report
// SYSCORE_VALUE_TOO_LONG, the SMTP and syslog setters SYSCORE_INVALID_PARAM. lengthBytes must be
// the same as in the getter of the same field; it is 2 for the syslog servers and 1 elsewhere.
template <typename Record>
SyscoreStatus SetLimitedText(SetSlot<Record> slot, uint16_t mask, size_t offset, size_t lengthBytes, size_t limit,
                             SyscoreStatus tooLong, const char* value) {
  const SyscoreStatus status = SyscoreCheckText(value, limit, tooLong);
  if (status != SYSCORE_SUCCESS) return status;
  return SetText(slot, mask, offset, lengthBytes, value);
}

// Offset and mask come in the opposite order to SetNumber and SetFlag. Both are integers, so
// swapped arguments could pass the compiler unnoticed.
SyscoreStatus SetWebPort(size_t offset, uint16_t mask, const char* value) {
  SyscoreStatus status = CheckNumberText(value);
  if (status != SYSCORE_SUCCESS) return status;
  const uint32_t port = StrToUint32(value);
  // The test is made on the 32-bit number, before it is stored in 16 bits, so 65536 is refused
  // instead of turning into 0. Port 0 is refused as well.
  if (port < 1 || port > 65535) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  return SetNumber(kWebSet, mask, offset, Num::kU16, port);
}

}  // namespace

// --- Serial shell ----------------------------------------------------------

int SerialGetEnabled(char* b, uint16_t n) { return GetFlag(kSerialGet, b, n, Above(1), rec::kSerEnabled); }
// The serial masks run from 0x1 for this field to 0x100 for the login command. A new writable
// field needs a bit that no other setter of the record uses.
int SerialSetEnabled(const char* v) { return SetFlag(kSerialSet, 0x1, rec::kSerEnabled, v); }
// One byte has at most three digits, as in "255", so four bytes with the terminator are enough for
// every value.
int SerialGetShellType(char* b, uint16_t n) { return GetNumber(kSerialGet, b, n, Above(3), rec::kSerShellType, Num::kU8); }
int SerialSetShellType(const char* v) {
  // The serial number setters test for null themselves and do not use CheckNumberText, so its
  // 64-character limit does not apply to them.
  if (v == nullptr) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  return SetNumber(kSerialSet, 0x2, rec::kSerShellType, Num::kU8, StrToUint8(v));
}
int SerialGetRedirectEnabled(char* b, uint16_t n) { return GetFlag(kSerialGet, b, n, Above(1), rec::kSerRedirect); }
int SerialSetRedirectEnabled(const char* v) { return SetFlag(kSerialSet, 0x4, rec::kSerRedirect, v); }
// Fails whatever the arguments are, and its table row has no setter. The property name exists but
// never yields a value.
int SerialGetMaxSessions(char*, uint16_t) { return SYSCORE_FAIL(SYSCORE_FAILED); }
int SerialGetIdleTimeout(char* b, uint16_t n) {
  // The largest 32-bit number, 4294967295, has ten digits, so eleven bytes hold every value. The
  // baud rate and history size getters use the same bound.
  return GetNumber(kSerialGet, b, n, Above(10), rec::kSerIdleTimeout, Num::kU32);
}
int SerialSetIdleTimeout(const char* v) {
  if (v == nullptr) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  return SetNumber(kSerialSet, 0x8, rec::kSerIdleTimeout, Num::kU32, StrToUint32(v));
}
int SerialGetBaudRate(char* b, uint16_t n) { return GetNumber(kSerialGet, b, n, Above(10), rec::kSerBaudRate, Num::kU32); }
int SerialSetBaudRate(const char* v) {
  if (v == nullptr) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  return SetNumber(kSerialSet, 0x10, rec::kSerBaudRate, Num::kU32, StrToUint32(v));
}
int SerialGetAuthDisabled(char* b, uint16_t n) { return GetFlag(kSerialGet, b, n, Above(1), rec::kSerAuthDisabled); }
int SerialSetAuthDisabled(const char* v) { return SetFlag(kSerialSet, 0x20, rec::kSerAuthDisabled, v); }
int SerialGetEscapeKey(char* b, uint16_t n) {
  // A minimum of 0 sets no fixed buffer size in advance, unlike the number getters. The area size
  // passed last is the same constant that limits the setter.
  return GetText(kSerialGet, b, n, 0, rec::kSerEscapeKey, 1, rec::kSerEscapeArea);
}
int SerialSetEscapeKey(const char* v) {
  return SetLimitedText(kSerialSet, 0x40, rec::kSerEscapeKey, 1, rec::kSerEscapeArea, SYSCORE_VALUE_TOO_LONG, v);
}
int SerialGetHistBufSize(char* b, uint16_t n) {
  return GetNumber(kSerialGet, b, n, Above(10), rec::kSerHistBufSize, Num::kU32);
}
int SerialSetHistBufSize(const char* v) {
  if (v == nullptr) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  return SetNumber(kSerialSet, 0x80, rec::kSerHistBufSize, Num::kU32, StrToUint32(v));
}
int SerialGetLoginCommand(char* b, uint16_t n) {
  return GetText(kSerialGet, b, n, 0, rec::kSerLoginCommand, 1, rec::kSerLoginArea);
}
int SerialSetLoginCommand(const char* v) {
  // 0x100 does not fit in a byte, so the mask parameters of the helpers must stay at least 16 bits
  // wide.
  return SetLimitedText(kSerialSet, 0x100, rec::kSerLoginCommand, 1, rec::kSerLoginArea, SYSCORE_VALUE_TOO_LONG, v);
}

// --- SSH ---------------------------------------------------------------------

int SshGetEnabled(char* b, uint16_t n) { return GetFlag(kSshGet, b, n, Above(1), rec::kSvcEnabled); }
int SshSetEnabled(const char* v) { return SetFlag(kSshSet, 0x1, rec::kSvcEnabled, v); }
int SshGetMaxSessions(char* b, uint16_t n) {
  // The minimum comes from the one-character sample and is 2 bytes. A count such as 100 needs 4,
  // so passing that minimum does not mean the text will fit.
  return GetNumber(kSshGet, b, n, Sample(szSshMaxConnections), rec::kSvcMaxSessions, Num::kU8);
}
int SshSetMaxSessions(const char* v) {
  // This check also covers null, so the conversion below always gets a string of at most 63
  // characters.
  const SyscoreStatus status = CheckNumberText(v);
  if (status != SYSCORE_SUCCESS) return status;
  return SetNumber(kSshSet, 0x2, rec::kSvcMaxSessions, Num::kU8, StrToUint8(v));
}
// Read only: the SSH table gives it no setter. No SSH setter uses mask 0x4, which lies between the
// bits for the session limit and the idle timeout.
int SshGetActiveSessions(char* b, uint16_t n) {
  return GetNumber(kSshGet, b, n, Sample(szSshActiveConnections), rec::kSvcActiveSessions, Num::kU8);
}
int SshGetIdleTimeout(char* b, uint16_t n) {
  // "60" asks for three bytes, while a timeout of 3600 takes five. Callers should offer room for
  // the full 32-bit range, eleven bytes.
  return GetNumber(kSshGet, b, n, Sample(szSshIdleTimeout), rec::kSvcIdleTimeout, Num::kU32);
}
int SshSetIdleTimeout(const char* v) {
  const SyscoreStatus status = CheckNumberText(v);
  if (status != SYSCORE_SUCCESS) return status;
  return SetNumber(kSshSet, 0x8, rec::kSvcIdleTimeout, Num::kU32, StrToUint32(v));
}
int SshGetPortNumber(char* b, uint16_t n) {
  // "22" makes three bytes the minimum, but a port may have five digits and then needs six bytes.
  return GetNumber(kSshGet, b, n, Sample(szSshPortNumber), rec::kSvcPort, Num::kU16);
}
int SshSetPortNumber(const char* v) {
  const SyscoreStatus status = CheckNumberText(v);
  if (status != SYSCORE_SUCCESS) return status;
  // errno must be cleared before the conversion and read straight after it. Successful calls do
  // not reset it, so an old error would otherwise make a valid port fail.
  errno = 0;
  const uint16_t port = StrToUint16(v);
  if (errno != 0) return SYSCORE_FAIL(SYSCORE_CONVERSION_FAILED);
  return SetNumber(kSshSet, 0x10, rec::kSvcPort, Num::kU16, port);
}

// --- Telnet ------------------------------------------------------------------

int TelnetGetEnabled(char* b, uint16_t n) { return GetFlag(kTelnetGet, b, n, Above(1), rec::kSvcEnabled); }
int TelnetSetEnabled(const char* v) { return SetFlag(kTelnetSet, 0x1, rec::kSvcEnabled, v); }
int TelnetGetMaxSessions(char* b, uint16_t n) {
  // The kSvc offsets are shared by the SSH, telnet and web-server records. The fields behind them
  // must stay at the same place in all three, or these getters would read the wrong bytes.
  return GetNumber(kTelnetGet, b, n, Sample(szTelnetMaxConnections), rec::kSvcMaxSessions, Num::kU8);
}
int TelnetSetMaxSessions(const char* v) {
  const SyscoreStatus status = CheckNumberText(v);
  if (status != SYSCORE_SUCCESS) return status;
  return SetNumber(kTelnetSet, 0x2, rec::kSvcMaxSessions, Num::kU8, StrToUint8(v));
}
int TelnetGetActiveSessions(char* b, uint16_t n) {
  return GetNumber(kTelnetGet, b, n, Sample(szTelnetActiveConnections), rec::kSvcActiveSessions, Num::kU8);
}
int TelnetGetIdleTimeout(char* b, uint16_t n) {
  return GetNumber(kTelnetGet, b, n, Sample(szTelnetIdleTimeout), rec::kSvcIdleTimeout, Num::kU32);
}
int TelnetSetIdleTimeout(const char* v) {
  const SyscoreStatus status = CheckNumberText(v);
  if (status != SYSCORE_SUCCESS) return status;
  // The timeout is a 32-bit field, so both the conversion and the width passed to SetNumber are 32
  // bits.
  return SetNumber(kTelnetSet, 0x8, rec::kSvcIdleTimeout, Num::kU32, StrToUint32(v));
}
int TelnetGetPortNumber(char* b, uint16_t n) {
  return GetNumber(kTelnetGet, b, n, Sample(szTelnetPortNumber), rec::kSvcPort, Num::kU16);
}
int TelnetSetPortNumber(const char* v) {
  const SyscoreStatus status = CheckNumberText(v);
  if (status != SYSCORE_SUCCESS) return status;
  return SetNumber(kTelnetSet, 0x10, rec::kSvcPort, Num::kU16, StrToUint16(v));
}
int TelnetGet7fBackspaceEnabled(char* b, uint16_t n) {
  return GetFlag(kTelnetGet, b, n, Above(1), rec::kTelnetBackspace);
}
// Mask bits have a meaning only within their record: 0x20 is this flag for telnet, the HTTPS port
// for the web server and the disabled login check for the serial shell.
int TelnetSet7fBackspaceEnabled(const char* v) { return SetFlag(kTelnetSet, 0x20, rec::kTelnetBackspace, v); }

// --- Web server --------------------------------------------------------------

int WebServerGetEnabled(char* b, uint16_t n) { return GetFlag(kWebGet, b, n, Above(1), rec::kSvcEnabled); }
int WebServerSetEnabled(const char* v) { return SetFlag(kWebSet, 0x1, rec::kSvcEnabled, v); }
int WebServerGetMaxSessions(char* b, uint16_t n) {
  return GetNumber(kWebGet, b, n, Sample(szWebserverMaxConnections), rec::kSvcMaxSessions, Num::kU8);
}
int WebServerSetMaxSessions(const char* v) {
  const SyscoreStatus status = CheckNumberText(v);
  if (status != SYSCORE_SUCCESS) return status;
  const uint32_t sessions = StrToUint32(v);
  // The count is converted at 32 bits and compared before it is stored in one byte, so 256 is
  // refused instead of being cut to 0.
  if (sessions > 255) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  return SetNumber(kWebSet, 0x2, rec::kSvcMaxSessions, Num::kU8, sessions);
}
int WebServerGetActiveSessions(char* b, uint16_t n) {
  // Read only, with a minimum of two bytes from the sample "0"; a two-digit count already needs
  // three.
  return GetNumber(kWebGet, b, n, Sample(szWebserverActiveConnections), rec::kSvcActiveSessions, Num::kU8);
}
int WebServerGetIdleTimeout(char* b, uint16_t n) {
  return GetNumber(kWebGet, b, n, Sample(szWebserverIdleTimeout), rec::kSvcIdleTimeout, Num::kU32);
}
int WebServerSetIdleTimeout(const char* v) {
  const SyscoreStatus status = CheckNumberText(v);
  if (status != SYSCORE_SUCCESS) return status;
  return SetNumber(kWebSet, 0x8, rec::kSvcIdleTimeout, Num::kU32, StrToUint16(v));
}
int WebServerGetHttpPortNumber(char* b, uint16_t n) {
  return GetNumber(kWebGet, b, n, Sample(szWebserverHttpPortNumber), rec::kSvcPort, Num::kU16);
}
// The HTTP port uses the port offset shared with SSH and telnet, whereas the HTTPS port has an
// offset that only the web-server record uses. Both go through the same 1 to 65535 check.
int WebServerSetHttpPortNumber(const char* v) { return SetWebPort(rec::kSvcPort, 0x10, v); }
int WebServerGetHttpsPortNumber(char* b, uint16_t n) {
  // "443" makes four bytes the minimum, one more than for the HTTP port, whose sample is "80".
  return GetNumber(kWebGet, b, n, Sample(szWebserverHttpsPortNumber), rec::kWebHttpsPort, Num::kU16);
}
int WebServerSetHttpsPortNumber(const char* v) { return SetWebPort(rec::kWebHttpsPort, 0x20, v); }

// --- SNMP agent --------------------------------------------------------------

int SnmpGetEnabled(char* b, uint16_t n) { return GetFlag(kSnmpGet, b, n, Above(1), rec::kSnmpEnabled); }
int SnmpSetEnabled(const char* v) { return SetFlag(kSnmpSet, 0x1, rec::kSnmpEnabled, v); }
int SnmpGetCommunityName(char* b, uint16_t n) {
  // The minimum is 33 bytes, 32 characters and the terminator, and it does not depend on how long
  // the stored name is.
  return GetText(kSnmpGet, b, n, Above(32), rec::kSnmpCommunity, 1, rec::kSnmpTextArea);
}
int SnmpSetCommunityName(const char* v) {
  // The limit is the same kSnmpTextArea that the getter passes, so the two must be changed
  // together.
  return SetLimitedText(kSnmpSet, 0x2, rec::kSnmpCommunity, 1, rec::kSnmpTextArea, SYSCORE_VALUE_TOO_LONG, v);
}
int SnmpGetCommunity2(char* b, uint16_t n) {
  return GetText(kSnmpGet, b, n, Above(32), rec::kSnmpCommunity2, 1, rec::kSnmpTextArea);
}
int SnmpSetCommunity2(const char* v) {
  // The second community has its own offset and mask bit, so writing it names neither the first
  // community nor the enabled flag.
  return SetLimitedText(kSnmpSet, 0x4, rec::kSnmpCommunity2, 1, rec::kSnmpTextArea, SYSCORE_VALUE_TOO_LONG, v);
}

// --- SMTP server ---------------------------------------------------------------

int SmtpGetServerIpAddress(char* b, uint16_t n) {
  // The minimum is 257 bytes, well above what an address usually takes, so callers with a small
  // buffer must enlarge it.
  return GetText(kMiscGet, b, n, Above(256), rec::kMiscSmtpServer, 1, rec::kMiscSmtpArea);
}
int SmtpSetServerIpAddress(const char* v) {
  // The limit is 255 and not the area size, because 255 is the largest length that a single length
  // byte can express.
  return SetLimitedText(kMiscSet, 0x10, rec::kMiscSmtpServer, 1, 255, SYSCORE_INVALID_PARAM, v);
}

// --- Remote syslog ---------------------------------------------------------------

int RemoteSyslogGetEnabled(char* b, uint16_t n) { return GetFlag(kSyslogGet, b, n, Above(1), rec::kSyslogEnabled); }
int RemoteSyslogSetEnabled(const char* v) {
  // Does not use ParseBoolean: at most one character is allowed, "1" switches on, and every other
  // character as well as the empty text switches off.
  if (v == nullptr || std::strlen(v) > 1) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  return SetNumber(kSyslogSet, 0x1, rec::kSyslogEnabled, Num::kU8, v[0] == '1' ? 1 : 0);
}
int RemoteSyslogGetPort(char* b, uint16_t n) {
  // The minimum is only two bytes, while a port such as 514 takes four with its terminator.
  return GetNumber(kSyslogGet, b, n, Above(1), rec::kSyslogPort, Num::kU16);
}
int RemoteSyslogSetPort(const char* v) {
  // Five characters are enough for 65535 but also admit 65536 to 99999, so the numeric test
  // further down is still needed. The length limit is also what keeps strtol within its range
  // there.
  if (v == nullptr || std::strlen(v) > 5) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  uint32_t port = 0;
  const SyscoreStatus status = SyscoreScanUnsigned(v, &port);
  if (status != SYSCORE_SUCCESS) return status;
  // Five characters hold no number beyond the 32-bit range.
  if (std::strtol(v, nullptr, 10) >= 65536) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  return SetNumber(kSyslogSet, 0x2, rec::kSyslogPort, Num::kU16, port);
}

namespace {
// i picks one of three servers and is not checked, so it must be 0, 1 or 2; the wrappers below
// pass constants.
SyscoreStatus GetSyslogServer(int i, char* b, uint16_t n) {
  return GetText(kSyslogGet, b, n, Above(1), rec::kSyslogServer[i], 2, rec::kSyslogServerArea);
}
SyscoreStatus SetSyslogServer(int i, const char* v) {
  // The server bits follow 0x1 for enabled and 0x2 for the port: index 0 gives 0x4, index 1 gives
  // 0x8 and index 2 gives 0x10. A further syslog field would have to start at 0x20.
  return SetLimitedText(kSyslogSet, uint16_t(0x4 << i), rec::kSyslogServer[i], 2, rec::kSyslogServerArea,
                        SYSCORE_INVALID_PARAM, v);
}
}  // namespace

// Property names count from 1 and the index from 0, so "Server 1" is index 0.
int RemoteSyslogGetServer1(char* b, uint16_t n) { return GetSyslogServer(0, b, n); }
int RemoteSyslogSetServer1(const char* v) { return SetSyslogServer(0, v); }
int RemoteSyslogGetServer2(char* b, uint16_t n) { return GetSyslogServer(1, b, n); }
int RemoteSyslogSetServer2(const char* v) { return SetSyslogServer(1, v); }
int RemoteSyslogGetServer3(char* b, uint16_t n) { return GetSyslogServer(2, b, n); }
int RemoteSyslogSetServer3(const char* v) { return SetSyslogServer(2, v); }

// --- SM-CLP: the arguments are checked, nothing else is done ---------------------

int SmclpGetEnabled(char* b, uint16_t n) { return CheckBuffer(b, n, Above(1)); }
// The parsed flag is thrown away. The caller still gets an error for text that is not a boolean,
// but a valid value changes nothing.
int SmclpSetEnabled(const char* v) {
  uint8_t flag = 0;
  return ParseBoolean(v, &flag);
}
// Returns the result of the buffer check alone. Success does not mean that a session count was
// fetched, so callers must not take the buffer's content for one.
int SmclpGetMaxSessions(char* b, uint16_t n) { return CheckBuffer(b, n, Sample(szSmclpMaxConnections)); }
// Passes any text of up to 63 characters, digits or not, since no conversion follows.
int SmclpSetMaxSessions(const char* v) { return CheckNumberText(v); }
int SmclpGetActiveSessions(char* b, uint16_t n) { return CheckBuffer(b, n, Sample(szSmclpActiveConnections)); }
int SmclpGetIdleTimeout(char* b, uint16_t n) { return CheckBuffer(b, n, Sample(szSmclpIdleTimeout)); }
int SmclpSetIdleTimeout(const char* v) { return CheckNumberText(v); }

// --- Property tables ---------------------------------------------------------------

const PropertyTableEntry oemSerialPropertyTable[11] = {
    {"Enabled", SerialGetEnabled, SerialSetEnabled},
    {"ShellType", SerialGetShellType, SerialSetShellType},
    {"RedirectEnabled", SerialGetRedirectEnabled, SerialSetRedirectEnabled},
    {"MaxSessions", SerialGetMaxSessions, nullptr},
    {"IdleTimeout", SerialGetIdleTimeout, SerialSetIdleTimeout},
    {"BaudRate", SerialGetBaudRate, SerialSetBaudRate},
    {"AuthDisabled", SerialGetAuthDisabled, SerialSetAuthDisabled},
    {"EscapeKey", SerialGetEscapeKey, SerialSetEscapeKey},
    {"HistBufSize", SerialGetHistBufSize, SerialSetHistBufSize},
    {"LoginCommand", SerialGetLoginCommand, SerialSetLoginCommand},
    {nullptr, nullptr, nullptr},
};
// The declared size includes the closing null row: five properties make six entries. A new
// property needs a larger size here and in any declaration that states it.
const PropertyTableEntry oemSshPropertyTable[6] = {
    {"Enabled", SshGetEnabled, SshSetEnabled},
    {"MaxSessions", SshGetMaxSessions, SshSetMaxSessions},
    {"ActiveSessions", SshGetActiveSessions, nullptr},
    {"IdleTimeout", SshGetIdleTimeout, SshSetIdleTimeout},
    {"PortNumber", SshGetPortNumber, SshSetPortNumber},
    {nullptr, nullptr, nullptr},
};
// Telnet has the same five properties as SSH and one more for the backspace setting, hence seven
// entries.
const PropertyTableEntry oemTelnetPropertyTable[7] = {
    {"Enabled", TelnetGetEnabled, TelnetSetEnabled},
    {"MaxSessions", TelnetGetMaxSessions, TelnetSetMaxSessions},
    {"ActiveSessions", TelnetGetActiveSessions, nullptr},
    {"IdleTimeout", TelnetGetIdleTimeout, TelnetSetIdleTimeout},
    {"PortNumber", TelnetGetPortNumber, TelnetSetPortNumber},
    {"7fBackspaceEnabled", TelnetGet7fBackspaceEnabled, TelnetSet7fBackspaceEnabled},
    {nullptr, nullptr, nullptr},
};
// Two separate port rows take the place of the single "PortNumber" used for SSH and telnet.
const PropertyTableEntry oemWebServerPropertyTable[7] = {
    {"Enabled", WebServerGetEnabled, WebServerSetEnabled},
    {"MaxSessions", WebServerGetMaxSessions, WebServerSetMaxSessions},
    {"ActiveSessions", WebServerGetActiveSessions, nullptr},
    {"IdleTimeout", WebServerGetIdleTimeout, WebServerSetIdleTimeout},
    {"HttpPortNumber", WebServerGetHttpPortNumber, WebServerSetHttpPortNumber},
    {"HttpsPortNumber", WebServerGetHttpsPortNumber, WebServerSetHttpsPortNumber},
    {nullptr, nullptr, nullptr},
};
// The second community has no row, so its functions can be called directly but are not found by
// property name in this table.
const PropertyTableEntry oemSnmpPropertyTable[3] = {
    {"Enabled", SnmpGetEnabled, SnmpSetEnabled},
    {"CommunityName", SnmpGetCommunityName, SnmpSetCommunityName},
    {nullptr, nullptr, nullptr},
};
const PropertyTableEntry oemSmtpPropertyTable[2] = {
    {"ServerIpAddress", SmtpGetServerIpAddress, SmtpSetServerIpAddress},
    {nullptr, nullptr, nullptr},
};
// The server names contain a space, "Server 1", and a lookup by name has to use that exact
// spelling.
const PropertyTableEntry oemRemoteSyslogPropertyTable[6] = {
    {"Enabled", RemoteSyslogGetEnabled, RemoteSyslogSetEnabled},
    {"Port", RemoteSyslogGetPort, RemoteSyslogSetPort},
    {"Server 1", RemoteSyslogGetServer1, RemoteSyslogSetServer1},
    {"Server 2", RemoteSyslogGetServer2, RemoteSyslogSetServer2},
    {"Server 3", RemoteSyslogGetServer3, RemoteSyslogSetServer3},
    {nullptr, nullptr, nullptr},
};
// Same property names as for the other services, but each row leads to a function that stores
// nothing, so a successful set cannot be read back.
const PropertyTableEntry oemSmclpPropertyTable[5] = {
    {"Enabled", SmclpGetEnabled, SmclpSetEnabled},
    {"MaxSessions", SmclpGetMaxSessions, SmclpSetMaxSessions},
    {"ActiveSessions", SmclpGetActiveSessions, nullptr},
    {"IdleTimeout", SmclpGetIdleTimeout, SmclpSetIdleTimeout},
    {nullptr, nullptr, nullptr},
};
