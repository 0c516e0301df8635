// OEM_VORN_QEL: the clock as a calendar text, and the controller's methods
// with their privilege bits.
#include "objmodel/providers/qel_provider.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "objmodel/providers/provider_base.h"
#include "base/strutil.h"
#include "base/trace.h"
#include "base/utctime.h"
#include "property/actions.h"
#include "property/system.h"
#include "property/qel.h"

namespace {

// Runs the controller's methods by name and turns its clock into text. A method call is looked up
// in a table, its privilege bits are tested, and a handler gets the arguments bundled in a Call.
// Handlers pick parameters out of a key-value input text, call the action and put its result into
// the caller's status word, which is cleared beforehand; the return value mainly says whether the
// request itself was acceptable. System power methods and the serial escape key check are separate
// entry points that share the privilege test or the common validator.
constexpr size_t kKeyValueSize = 255;
constexpr uint32_t kTimeBufferMinimum = 255;
constexpr uint32_t kStatusBufferMinimum = 256;
constexpr uint32_t kSessionBufferMinimum = 16;
constexpr uint32_t kAllPrivileges = 0x1FF;


// Keeps "missing" apart from "present": handlers must test found, because a missing key also
// leaves an empty text.
struct KeyValue {
  char text[kKeyValueSize] = {};
  bool found = false;
};

// A null input counts as a text without keys, so handlers with optional parameters need no null
// test of their own. A lookup that does not return kStrOk is treated as missing.
KeyValue Key(const char* input, const char* key) {
  KeyValue kv;
  if (input != nullptr) kv.found = StrGetKeyValue(input, key, uint16_t(kKeyValueSize), kv.text) == kStrOk;
  return kv;
}

// A caller's buffer address written in decimal; 0 or a malformed text is none.
void* Address(const char* text) {
  if (!StrIsDecimal(text)) return nullptr;
  // strtoull reports overflow only through errno, so it has to be cleared before the call to tell
  // a new error from an old one.
  errno = 0;
  const unsigned long long value = std::strtoull(text, nullptr, 10);
  // The comparison with UINTPTR_MAX matters where pointers are narrower than unsigned long long:
  // there a larger number would be cut to a different address.
  if (errno != 0 || value == 0 || value > UINTPTR_MAX) return nullptr;
  return reinterpret_cast<void*>(uintptr_t(value));
}

// How a row's privilege bits are read: not at all, all of them together, or at least one.
enum class Need : uint8_t { kNone, kAll, kAny };

// Borrows the caller's pointers for the time of one call. The status pointer is not null and its
// target is 0 when a handler starts; input and buffer may be null, and length is the size of
// buffer.
struct Call {
  ProviderObject* provider;
  char* input;
  uint32_t length;
  char* buffer;
  uint32_t* status;
};

using MethodFn = ObjMgrStatus (*)(const Call& call);

// One invocable method. The bits are ignored when need is kNone.
struct MethodRow {
  const char* name;
  uint32_t privileges;
  Need need;
  MethodFn run;
};

// A missing provider or context passes, as a null context does in the base operations. With bits
// 0x6 and held privileges 0x2, kAny passes because one bit matches, while kAll fails because 0x4
// is lacking.
bool Permitted(const ProviderObject* provider, uint32_t bits, Need need) {
  if (need == Need::kNone || provider == nullptr || provider->authContext == nullptr) return true;
  const uint32_t held = provider->authContext->privileges;
  return need == Need::kAll ? (held & bits) == bits : (held & bits) != 0;
}

// Ends a handler whose request was well formed. The action's code goes to the caller as unsigned,
// so -1 arrives as 0xFFFFFFFF, and the return value is OBJMGR_OK even when the action failed.
ObjMgrStatus Store(const Call& c, int status) {
  *c.status = uint32_t(status);
  return OBJMGR_OK;
}

// The session records are not returned in the output buffer: the input names the address of an
// array for them, and the buffer gets just the count. Array address and count are required, while
// UserName is optional and passed as null when missing.
ObjMgrStatus GetSessionInfo(const Call& c) {
  if (c.input == nullptr || c.buffer == nullptr || c.length < kSessionBufferMinimum) return OBJMGR_BAD_PARAMETER;
  const KeyValue array = Key(c.input, "SessionArray");
  const KeyValue count = Key(c.input, "NumSessions");
  if (!array.found || !count.found) return OBJMGR_BAD_PARAMETER;
  void* sessions = Address(array.text);
  if (sessions == nullptr) return OBJMGR_BAD_PARAMETER;
  const KeyValue user = Key(c.input, "UserName");
  // Passed by address, so the number printed below is the one QelGetSessionInfo leaves here. The
  // buffer is untouched if that call fails.
  uint16_t n = StrToUint16(count.text);
  const int status = QelGetSessionInfo(user.found ? user.text : nullptr, sessions, &n);
  *c.status = uint32_t(status);
  if (status == 0) {
    std::memset(c.buffer, 0, c.length);
    std::snprintf(c.buffer, c.length, "NumSessions=%d", int(n));
  }
  return OBJMGR_OK;
}

// Chooses what to close by the first key found, in the order SessionID, User, All; further keys
// are ignored. Unlike most handlers it returns the action's result directly and lets the action
// write the status word itself.
ObjMgrStatus CloseSsn(const Call& c) {
  if (c.input == nullptr) {
    QEL_TRACE_ASSERT();
    return OBJMGR_BAD_PARAMETER;
  }
  struct Mode {
    const char* key;
    uint32_t kind;
  } modes[] = {{"SessionID", 1}, {"User", 2}, {"All", 3}};
  for (const Mode& m : modes) {
    const KeyValue kv = Key(c.input, m.key);
    if (!kv.found) continue;
    // For All the value may have at most three characters; a longer one is refused before anything
    // is closed.
    if (m.kind == 3 && std::strlen(kv.text) > 3) return OBJMGR_BAD_PARAMETER;
    return ObjMgrStatus(QelCloseSsn(m.kind, kv.text, c.status));
  }
  return OBJMGR_BAD_PARAMETER;
}

// Writes to the address given in the input, not to the output buffer, for as many bytes as the
// Length key names. An address of 0 or a malformed one is refused before the action runs.
ObjMgrStatus GetCoredump(const Call& c) {
  const KeyValue buffer = Key(c.input, "Buffer");
  const KeyValue length = Key(c.input, "Length");
  if (!buffer.found || !length.found) return OBJMGR_BAD_PARAMETER;
  void* address = Address(buffer.text);
  if (address == nullptr) return OBJMGR_BAD_PARAMETER;
  return Store(c, QelGetCoredump(static_cast<char*>(address), StrToUint32(length.text)));
}

// For actions that neither take nor give data. A supplied input or buffer is an error, not
// something to ignore, and the action is then not run.
ObjMgrStatus NoInputNoBuffer(const Call& c, int (*action)()) {
  if (c.input != nullptr || c.buffer != nullptr) return OBJMGR_BAD_PARAMETER;
  return Store(c, action());
}

// The action gets the caller's buffer together with its size and fills it directly.
ObjMgrStatus IntoBuffer(const Call& c, int (*action)(char*, uint32_t)) {
  if (c.input != nullptr) return OBJMGR_BAD_PARAMETER;
  return Store(c, action(c.buffer, c.length));
}

// An alert index: 7 without one; above 255 it names no alert at all.
ObjMgrStatus Alert(const Call& c, int (*action)(uint8_t)) {
  const KeyValue index = Key(c.input, "Index");
  if (!index.found) return OBJMGR_NOT_SUPPORTED;
  // The range is tested on the 32-bit value before it is narrowed; otherwise 256 would become 0
  // and address a different alert.
  if (!StrIsUint32(index.text) || StrToUint32(index.text) > 255) return OBJMGR_BAD_PARAMETER;
  return Store(c, action(StrToUint8(index.text)));
}

// Type is required, and a missing SID is passed on as 0.
ObjMgrStatus InitFirmwareUpdate(const Call& c) {
  const KeyValue type = Key(c.input, "Type");
  if (!type.found) return OBJMGR_NOT_SUPPORTED;
  const KeyValue sid = Key(c.input, "SID");
  return Store(c, QelInitFirmwareUpdate(StrToUint32(type.text), sid.found ? StrToUint32(sid.text) : 0));
}

ObjMgrStatus UpdateFirmware(const Call& c) {
  const KeyValue file = Key(c.input, "FileName");
  if (!file.found) return OBJMGR_NOT_SUPPORTED;
  return Store(c, QelUpdateFirmware(file.text));
}

// Without a ReasonCode the reason is 1. One that is present but not a 32-bit number is refused, so
// a typing error does not cancel with an unintended reason.
ObjMgrStatus CancelFirmwareUpdate(const Call& c) {
  const KeyValue reason = Key(c.input, "ReasonCode");
  if (reason.found && !StrIsUint32(reason.text)) return OBJMGR_BAD_PARAMETER;
  return Store(c, QelCancelFirmwareUpdate(reason.found ? StrToUint32(reason.text) : 1));
}

// Takes server address and path from the input, and from the stored settings where a key is
// missing. A lookup in the settings happens only for the missing one, so a call that names both
// does not depend on them.
ObjMgrStatus UpdateFirmwareFromTftp(const Call& c) {
  const KeyValue sid = Key(c.input, "SID");
  KeyValue address = Key(c.input, "IpAddress");
  if (!address.found && QelGetTftpIpAddress(address.text, uint16_t(sizeof address.text)) != 0) {
    QEL_TRACE_DEBUG("Unable to get the TFTP IP Address\n");
    return OBJMGR_FAILED;
  }
  KeyValue path = Key(c.input, "SourcePath");
  if (!path.found && QelGetTftpPath(path.text, uint16_t(sizeof path.text)) != 0) return OBJMGR_FAILED;
  if (address.text[0] == '\0' || std::strcmp(address.text, "0.0.0.0") == 0 || path.text[0] == '\0') {
    QEL_TRACE_DEBUG("Invalid TFTP params: IPAddress: %s, Path: %s\n", address.text, path.text);
    return OBJMGR_BAD_PARAMETER;
  }
  return Store(c, QelUpdateFirmwareFromTftp(address.text, path.text, sid.found ? StrToUint32(sid.text) : 0));
}

ObjMgrStatus FirmwareUpdateStatus(const Call& c) {
  if (c.buffer == nullptr || c.length < kStatusBufferMinimum) return OBJMGR_NOT_SUPPORTED;
  // A query that learned no state fails: there is no status to report.
  constexpr uint32_t kNoState = UINT32_MAX;
  // The state starts with a value that marks "not learned". If the query leaves it alone the
  // handler fails, with the query's code already in the status word and the buffer zeroed.
  uint32_t state = kNoState, percent = 0;
  *c.status = uint32_t(QelGetFirmwareUpdateStatus(&state, &percent));
  std::memset(c.buffer, 0, c.length);
  if (state == kNoState) return OBJMGR_FAILED;
  std::snprintf(c.buffer, c.length, "Status=%u,PercentComplete=%u", state, percent);
  return OBJMGR_OK;
}

ObjMgrStatus FirmwareUpdateRollback(const Call& c) {
  if (c.buffer == nullptr || c.length < kStatusBufferMinimum) return OBJMGR_NOT_SUPPORTED;
  uint32_t state = 0, percent = 0;
  *c.status = uint32_t(QelGetFirmwareUpdateRollback(&state, &percent));
  std::memset(c.buffer, 0, c.length);
  return OBJMGR_OK;
}

// Writes the calendar text first and replaces it if the compact form is asked for. A null input
// means the calendar text. An unknown format is rejected after the clock has been read and the
// text written, so the buffer is not empty on that path.
ObjMgrStatus GetQelTime(const Call& c) {
  if (c.buffer == nullptr || c.length < kTimeBufferMinimum) {
    QEL_TRACE_ERROR("No output buffer specified or buffer too small\n");
    return OBJMGR_NOT_SUPPORTED;
  }
  char seconds[kTimeBufferMinimum] = {};
  // The clock arrives as a decimal text of seconds and is converted afterwards. The status word is
  // set only on failure; on success it keeps the 0 from the dispatcher.
  const int status = QelGetQelTime(seconds, uint16_t(sizeof seconds));
  if (status != 0) {
    *c.status = uint32_t(status);
    return OBJMGR_FAILED;
  }
  const uint32_t value = StrToUint32(seconds);
  if (!MeQelCalendarText(value, c.buffer, c.length)) return OBJMGR_FAILED;
  if (c.input == nullptr || std::strcmp(c.input, "Format=UTC") == 0) return OBJMGR_OK;
  if (std::strcmp(c.input, "Format=YYYYMMDDHHMMSS") == 0) {
    // struct tm counts years from 1900 and months from 0, hence the two additions: tm_year 124 and
    // tm_mon 0 print as 202401. The fraction is fixed text, since the clock value has whole
    // seconds.
    const struct tm utc = QelUtcTime(value);
    std::snprintf(c.buffer, c.length, "%04d%02d%02d%02d%02d%02d.000000", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return OBJMGR_OK;
  }
  QEL_TRACE_ERROR("Invalid input params: %s\n", c.input);
  return OBJMGR_NOT_SUPPORTED;
}

// Searched from the top by exact name, so names must be unique. ResetConfiguration needs either
// bit of 0x6; CloseSsn needs all nine bits of 0x1FF, while UpdateEDID takes any one of them. The
// small adapters are lambdas without captures, because only those convert to the plain function
// pointer in MethodRow.
constexpr MethodRow kMethods[] = {
    {"Reset", 0x2, Need::kAll, [](const Call& c) { return Store(c, QelReset()); }},
    {"ResetConfiguration", 0x6, Need::kAny, [](const Call& c) { return Store(c, QelResetConfiguration()); }},
    {"GetSessionInfo", 0x1, Need::kAll, GetSessionInfo},
    {"CloseSsn", kAllPrivileges, Need::kAll, CloseSsn},
    {"GetCoredump", 0x100, Need::kAll, GetCoredump},
    {"DeleteCoredump", 0x100, Need::kAll, [](const Call& c) { return NoInputNoBuffer(c, QelDeleteCoredump); }},
    {"ClearAsrScreen", 0x8, Need::kAll, [](const Call& c) { return NoInputNoBuffer(c, QelClearAsrScreen); }},
    {"GetProcessInfo", 0x100, Need::kAll, [](const Call& c) { return IntoBuffer(c, QelGetProcessInfo); }},
    {"GetBuildLog", 0x100, Need::kAll, [](const Call& c) { return IntoBuffer(c, QelGetBuildLog); }},
    {"TestEmail", 0x80, Need::kAll, [](const Call& c) { return Alert(c, QelTestEmail); }},
    {"TestTrap", 0x80, Need::kAll, [](const Call& c) { return Alert(c, QelTestTrap); }},
    {"InitFirmwareUpdate", 0x2, Need::kAll, InitFirmwareUpdate},
    {"UpdateFirmware", 0x2, Need::kAll, UpdateFirmware},
    {"CancelFirmwareUpdate", 0, Need::kNone, CancelFirmwareUpdate},
    {"UpdateFirmwareFromTFTP", 0x2, Need::kAll, UpdateFirmwareFromTftp},
    {"GetFirmwareUpdateStatus", 0x2, Need::kAll, FirmwareUpdateStatus},
    {"GetFirmwareUpdateRollback", 0x2, Need::kAll, FirmwareUpdateRollback},
    {"UninitFirmwareUpdate", 0, Need::kNone, [](const Call& c) { return Store(c, QelUninitFirmwareUpdate()); }},
    {"UpdateEDID", kAllPrivileges, Need::kAny, [](const Call& c) { return Store(c, QelUpdateEDID()); }},
    {"GetQelTime", 0, Need::kNone, GetQelTime},
};

}  // namespace

// Returns false and leaves the buffer untouched if it is too small. Otherwise the whole buffer is
// zeroed before the copy; as at least two bytes more than the text are required, the result is
// always terminated.
bool MeQelCalendarText(uint32_t seconds, char* buffer, uint32_t length) {
  char text[kUtcTextLength + 1] = {};
  QelUtcText(seconds, text);
  // Room for the asctime text with its line end, as the callers expect.
  if (kUtcTextLength + 2 > length) return false;
  std::memset(buffer, 0, length);
  std::memcpy(buffer, text, kUtcTextLength);
  return true;
}

// Reads through the base operation, then rewrites the result for QelTime alone: the getter's
// seconds are taken out of the buffer before the calendar text replaces them there.
ObjMgrStatus MeQelGetProperty(ProviderObject* provider, const char* path, const char* property, uint16_t length,
                              char* buffer) {
  const ObjMgrStatus status = MeGetProperty(provider, path, property, length, buffer);
  if (status != OBJMGR_OK || std::strcmp(property, "QelTime") != 0) return status;
  const uint32_t seconds = StrToUint32(buffer);
  char probe[64];
  if (!MeQelCalendarText(seconds, probe, sizeof probe)) return OBJMGR_FAILED;  // no calendar text
  // A buffer that held the seconds can still be too short for the calendar text. It is then wiped,
  // so the raw number is not left behind with an error.
  if (!MeQelCalendarText(seconds, buffer, length)) {
    std::memset(buffer, 0, length);
    QEL_TRACE_ASSERT();
    return OBJMGR_BAD_PARAMETER;
  }
  return OBJMGR_OK;
}

// Privileges are tested before the handler sees any argument, so a caller without the right gets
// OBJMGR_ACCESS_DENIED even for malformed input. An unknown name is answered without a privilege
// test.
ObjMgrStatus MeQelInvokeMethod(ProviderObject* provider, const char*, const char* method, char* input,
                               uint32_t outLength, char* output, uint32_t* methodStatus) {
  if (methodStatus == nullptr) {
    QEL_TRACE_ASSERT();
    return OBJMGR_BAD_PARAMETER;
  }
  *methodStatus = 0;
  if (method == nullptr) return OBJMGR_BAD_PARAMETER;
  for (const MethodRow& row : kMethods) {
    if (std::strcmp(method, row.name) != 0) continue;
    if (!Permitted(provider, row.privileges, row.need)) return OBJMGR_ACCESS_DENIED;
    return row.run(Call{provider, input, outLength, output, methodStatus});
  }
  return OBJMGR_NOT_SUPPORTED;
}

// Powers the host up or down or restarts it. Here a failed action is reported by the return value,
// and methodStatus stays 0.
ObjMgrStatus MeSystemInvokeMethod(ProviderObject* provider, const char*, const char* method, char* input, uint32_t,
                                  char*, uint32_t* methodStatus) {
  if (provider == nullptr || provider->authContext == nullptr) QEL_TRACE_ASSERT();
  // Has to come before the privilege test, which lets a null provider pass.
  if (provider == nullptr) return OBJMGR_BAD_PARAMETER;
  if (methodStatus == nullptr) {
    QEL_TRACE_ASSERT();
    return OBJMGR_BAD_PARAMETER;
  }
  *methodStatus = 0;
  if (!Permitted(provider, 0x10, Need::kAll)) return OBJMGR_ACCESS_DENIED;
  if (method == nullptr) return OBJMGR_BAD_PARAMETER;
  int result = 0;
  // Without input this is SystemReboot(0); an input containing PowerCycle selects SystemReboot(1).
  if (std::strcmp(method, "Reset") == 0) {
    if (input == nullptr) {
      result = SystemReboot(0);
    } else if (std::strstr(input, "PowerCycle") != nullptr) {
      result = SystemReboot(1);
    }
  } else if (std::strcmp(method, "Stop") == 0) {
    result = SystemStop();
  } else if (std::strcmp(method, "Start") == 0) {
    result = SystemStart();
  } else {
    return OBJMGR_NOT_SUPPORTED;
  }
  return result == 0 ? OBJMGR_OK : OBJMGR_FAILED;
}

// Runs the common checks first, which also refuse null arguments, so the property and value can be
// read without further tests. EscapeKey must then be a caret and one more character: "^A" and "^]"
// pass, while "^1", "^-" and "A" are refused.
ObjMgrStatus MeSerialPropertyValidate(ProviderObject* provider, const char* className, const char* property,
                                      const char* value, const void* propertyTable) {
  const ObjMgrStatus status = MeCommonPropertyValidate(provider, className, property, value, propertyTable);
  if (status != OBJMGR_OK) return status;
  if (std::strcmp(property, "EscapeKey") != 0) return OBJMGR_OK;
  if (std::strlen(value) != 2 || value[0] != '^' || value[1] == '-') return OBJMGR_BAD_PARAMETER;
  // The character tests work on strings, so the second character is given its own terminated text.
  const char second[2] = {value[1], '\0'};
  if (!StrIsAlpha(second) && !StrContainsOnly(second, "[]\\^_")) return OBJMGR_BAD_PARAMETER;
  return OBJMGR_OK;
}
