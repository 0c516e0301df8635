// Controller methods over the access layer's actions and objects.
#include "property/actions.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "access/identity.h"
#include "access/qelipmi.h"
#include "base/trace.h"
#include "property/accessor.h"
#include "property/qel.h"
#include "property/syscore.h"
#include "property/util.h"

namespace {

// Turns controller method calls into operations on the shared access table g_pQelIpmi, mapping a
// missing table or a failed call to one lower-layer status. Resets, tests and dumps are single
// calls, while the session list is converted into fixed-width text entries. The firmware update
// keeps state between calls: the status report stores the last percentage, the rollback uses it to
// decide whether a reset has begun, and the status report then polls the readiness word until the
// controller is ready again. QelResetFirmwareUpdateState has to come before a new run, or the old
// percentage and phase carry over.
enum class FwState : uint8_t { kUnknown, kResetInProgress };
FwState g_fwState = FwState::kUnknown;
uint32_t g_fwProgress = 0;

// The preset has the ready bit (0x8) set and the resetting bit (0x2) clear, so a read that
// succeeds without storing a word counts as ready.
constexpr uint32_t kFwReadyWordPreset = 8;
constexpr uint32_t kWordResetting = 0x2;
constexpr uint32_t kWordReady = 0x8;
constexpr uint8_t kRollbackRequest = 1;

// Has to be tested before a call through the table, since the slots are reached by dereferencing
// it. The callers rely on || and && stopping at a false result.
bool Bound() { return g_pQelIpmi != nullptr && g_pQelIpmi->pPrivateData != nullptr; }

using ActionSlot = QelIpmiActionFn QelIpmi::*;
// Takes a pointer to a table member, so one body serves the operations that need no argument
// beyond the table itself.
int Action(ActionSlot slot) {
  if (!Bound() || (g_pQelIpmi->*slot)(g_pQelIpmi) != 0) return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  return SYSCORE_SUCCESS;
}

// The readiness word, preset to 8; false when it cannot be read.
bool ReadinessWord(uint32_t* word) {
  *word = kFwReadyWordPreset;
  // True says only that the word was read; callers still have to test its bits.
  return Bound() && getQelStatus(g_pQelIpmi, word) == 0;
}

// Types count from 1 while the array counts from 0, so 4 gives kTypes[3], "GUI". Both 0 and 13
// fall outside the range and give "Unknown". A new name needs the upper bound 12 raised with it.
const char* SessionType(uint32_t type) {
  static constexpr const char* kTypes[] = {"Serial",           "Telnet",        "SSH",          "GUI",
                                           "KOVADI",           "Local",         "SM-SP",        "SM-CLP",
                                           "Serial (No Auth)", "Virtual Media", "Virtual Console", "SOL"};
  return type >= 1 && type <= 12 ? kTypes[type - 1] : "Unknown";
}

// The value acts as two bits, 1 for media and 2 for console, so 3 names both. A value above 3
// gives an empty text, not "None".
const char* InUse(uint8_t flags) {
  switch (flags) {
    case 0: return "None";
    case 1: return "Virtual Media";
    case 2: return "Virtual Console";
    case 3: return "Virtual Media/Virtual Console";
    default: return "";
  }
}

// A terminated text of at most 40 characters in a 41-byte field.
void Field(uint8_t* entry, size_t field, const char* text) {
  // Fields lie back to back: field 5 starts at byte 5 * 41 = 205 of the 246-byte entry.
  char* out = reinterpret_cast<char*>(entry + field * kSessionEntryText);
  // The zero fill supplies the terminator, because the copy below takes at most 40 characters and
  // adds none.
  std::memset(out, 0, kSessionEntryText);
  std::memcpy(out, text, strnlen(text, kSessionEntryText - 1));
}

// One fixed translation from a controller state code to a reported status; trace is null where
// nothing extra is logged.
struct FwMapping {
  uint32_t code;
  uint32_t status;
  const char* trace;
};
// Codes 0x40060003 to 0x40060005 are absent on purpose of the lookup: ReportUnknownState handles
// them earlier because they need a computed percentage.
constexpr FwMapping kFwStates[] = {
    {0x40060001, kFwStatusPreparing, nullptr},
    {0x40060002, kFwStatusPreparing, nullptr},
    {0x40060006, kFwStatusComplete, nullptr},
    {0x40060007, kFwStatusFailed, "Firmware Update Process failed\n\n\n"},
    {0x40060008, kFwStatusChecksum, "Firmware Image Checksum failed\n\n\n"},
    {0x40060009, kFwStatusNone, nullptr},
    {0x4006000A, kFwStatusReady, nullptr},
    {0x4006000B, kFwStatusTftpSilent, "Firmware Update Process failed - tftp ip not responding\n\n\n"},
    {0x4006000C, kFwStatusHardware, "Firmware Update Process failed - Invalid HW config\n\n\n"},
};

// Reports progress while no reset is being tracked. The return value does not tell whether the
// outputs are filled: a recognised state code comes back as SYSCORE_FAILED with *state set, while
// an unrecognised one gives SYSCORE_SUCCESS with kFwStatusUnknown.
int ReportUnknownState(uint32_t* state, uint32_t* percent) {
  QEL_TRACE_DEBUG("Firmware Update State: FW_UNKNOWN_STATE\n\n");
  QelFwUpdateStatus record{};
  if (!Bound() || g_pQelIpmi->getQelFwUpdateStatus(g_pQelIpmi, &record) != 0) {
    // With no update record to be had, the readiness word decides: if it is readable and not
    // resetting, the controller is alive and the state is merely unknown. Otherwise the
    // lower-layer failure goes back without an assertion trace.
    uint32_t word = 0;
    if (!ReadinessWord(&word) || (word & kWordResetting) != 0) return SYSCORE_LOWER_LAYER_FAILED;
    *state = kFwStatusUnknown;
    return SYSCORE_SUCCESS;
  }
  const uint32_t code = QelFwUpdateState(record);
  QEL_TRACE_DEBUG("Firmware update state code: 0x%08x\n", code);
  *percent = 0;
  if (code >= 0x40060003 && code <= 0x40060005) {
    *state = kFwStatusInProgress;
    // A total of 0 would divide by zero, so the percentage then stays 0 and g_fwProgress keeps its
    // earlier value.
    const uint32_t total = QelFwUpdateTotal(record);
    if (total != 0) {
      *percent = uint32_t(uint64_t(QelFwUpdateDone(record)) * 100 / total);
      // Remembered for the rollback call, which cannot ask for the percentage itself once the
      // controller has stopped answering.
      g_fwProgress = *percent;
    }
    return SYSCORE_FAILED;
  }
  for (const FwMapping& m : kFwStates) {
    if (m.code != code) continue;
    if (m.trace != nullptr) QEL_TRACE_DEBUG("%s", m.trace);
    *state = m.status;
    // Completion is the one table state that moves the percentage; the others report 0 and leave
    // the stored value alone. The stored 100 also passes the rollback's test for more than 97.
    if (m.status == kFwStatusComplete) *percent = g_fwProgress = 100;
    return SYSCORE_FAILED;
  }
  QEL_TRACE_DEBUG("Unknown Firmware image update state: %u\n", code);
  *state = kFwStatusUnknown;
  return SYSCORE_SUCCESS;
}

}  // namespace

// Clears both halves of the state together. A leftover 100 would make the rollback take a busy
// controller for one that is resetting after a finished update.
void QelResetFirmwareUpdateState() {
  g_fwState = FwState::kUnknown;
  g_fwProgress = 0;
}

int QelReset() { return Action(&QelIpmi::qelHardReset); }
int QelResetConfiguration() { return Action(&QelIpmi::qelResetCfgToDefault); }
int QelClearAsrScreen() { return Action(&QelIpmi::qelClrAsrScreen); }
int QelDeleteCoredump() { return Action(&QelIpmi::qelClearCoredump); }

int QelTestEmail(uint8_t alert) {
  if (!Bound() || g_pQelIpmi->qelTestEmailAlert(g_pQelIpmi, alert) != 0) return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  return SYSCORE_SUCCESS;
}

int QelTestTrap(uint8_t destination) {
  if (!Bound() || g_pQelIpmi->initiatePetAlertImmed(g_pQelIpmi, unsigned(destination), 0u) != 0)
    return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  return SYSCORE_SUCCESS;
}

// Copies the dump as text, so the result ends at the first zero byte, at the reported file length
// or at length - 1, whichever comes first.
int QelGetCoredump(char* buffer, uint32_t length) {
  if (buffer == nullptr || length < kCoredumpMinimum) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  // The nothrow form makes the null test below meaningful, and the trailing () zeroes the area so
  // that no stale bytes can be taken for dump text.
  std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[kQelFileAreaSize + 1]());
  if (!bytes) return SYSCORE_FAIL(SYSCORE_NO_MEMORY);
  QelFileBuffer file{bytes.get(), kQelFileAreaSize + 1, 0, 0};
  if (!Bound() || g_pQelIpmi->getQelCoredump(g_pQelIpmi, &file) != 0) return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  size_t n = strnlen(reinterpret_cast<const char*>(bytes.get()), file.length);
  // Keeps one byte for the terminator; length is at least 65535 here, so the subtraction cannot
  // wrap.
  if (n > length - 1) n = length - 1;
  std::memcpy(buffer, bytes.get(), n);
  buffer[n] = '\0';
  return SYSCORE_SUCCESS;
}

// *count works both ways: on entry it must be at least 32, on success it holds the number of
// entries written. On an error return it is unchanged.
int QelGetSessionInfo(const char* userName, void* sessions, uint16_t* count) {
  if (sessions == nullptr || count == nullptr || *count < kSessionListMinimum)
    return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  std::unique_ptr<QelSessionInfo[]> table(new (std::nothrow) QelSessionInfo[kQelSessionMax]());
  if (!table) return SYSCORE_FAIL(SYSCORE_NO_MEMORY);
  uint16_t found = 0;
  if (!Bound() || g_pQelIpmi->getQelSessionInfo(g_pQelIpmi, &found, table.get()) != 0)
    return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  auto* out = static_cast<uint8_t*>(sessions);
  uint16_t written = 0;
  for (uint16_t i = 0; i < found && i < kQelSessionMax; ++i) {
    const QelSessionInfo& s = table[i];
    // Clears slot i, while results go to slot written. Since written never exceeds i, a finished
    // entry is not wiped. With users A, B, A and the filter A, slots 0 and 1 are filled and slot 2
    // stays zero.
    std::memset(out + size_t(i) * kSessionEntrySize, 0, kSessionEntrySize);
    // A null name or "*" lists all users; otherwise the comparison is exact and case-sensitive.
    if (userName != nullptr && std::strcmp(userName, "*") != 0 && std::strcmp(userName, s.UserName) != 0) continue;
    uint8_t* entry = out + size_t(written) * kSessionEntrySize;
    Field(entry, 0, s.UserName);
    Field(entry, 1, SessionType(s.SessionType));
    Field(entry, 4, InUse(s.MediaFlags));
    char text[64] = {};
    // An address text delivered with the session wins; the binary address is formatted only when
    // that text is empty.
    if (s.AddressTextLength != 0) {
      Field(entry, 2, s.AddressText);
    } else if (UtilFormatIpAddress(text, s.IpAddress) == 0) {
      Field(entry, 2, text);
    } else {
      // Ends the list early but not the call: entries finished so far are counted and success is
      // returned. The current entry may hold some texts, yet lies outside the count.
      QEL_TRACE_ASSERT();
      break;
    }
    std::snprintf(text, sizeof text, "%d", int(s.SessionId));
    Field(entry, 5, text);
    const time_t t = time_t(s.StartTime);
    // Login time is rendered in UTC, not local time. tm_mon counts from 0 and tm_year from 1900,
    // so a StartTime of 0 reads "01/01/1970 00:00:00".
    struct tm utc {};
    if (gmtime_r(&t, &utc) == nullptr) {
      QEL_TRACE_ASSERT();
      break;
    }
    std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", utc.tm_mon + 1, utc.tm_mday,
                  utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    Field(entry, 3, text);
    // Advances only after all six texts are in place, so the count never covers a partial entry.
    ++written;
  }
  *count = written;
  return SYSCORE_SUCCESS;
}

// Kind 1 closes the session whose decimal id is in value, 2 closes by user name, and 3 closes all
// sessions and ignores value. Other kinds give success with *answer 0 and send nothing.
int QelCloseSsn(uint32_t kind, const char* value, uint32_t* answer) {
  if (answer == nullptr) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  QelSessionClose request{};
  uint16_t closeKind = 0;
  switch (kind) {
    case 1:
      if (value == nullptr) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
      request.SessionId = uint16_t(std::strtol(value, nullptr, 10));
      closeKind = kQelCloseById;
      break;
    case 3:
      request.SessionId = kQelSessionAll;
      closeKind = kQelCloseById;
      break;
    case 2: {
      // A name may fill the whole field, because its length is sent beside it and no terminator is
      // stored.
      if (value == nullptr || std::strlen(value) > sizeof request.UserName) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
      request.UserNameLength = uint8_t(std::strlen(value));
      std::memcpy(request.UserName, value, request.UserNameLength);
      closeKind = kQelCloseByName;
      break;
    }
    default:
      *answer = 0;
      return SYSCORE_SUCCESS;
  }
  // Starts at 0 and is copied out even when the call fails, so *answer is set on both outcomes.
  uint32_t closeStatus = 0;
  int status = SYSCORE_SUCCESS;
  if (!Bound() || g_pQelIpmi->setQelSessionClose(g_pQelIpmi, closeKind, &request, &closeStatus) != 0)
    status = SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  *answer = closeStatus;
  return status;
}

// Stores the address, then the path, and starts the transfer last, since the start call itself
// carries neither. A setter's status is passed on unchanged, and an address already stored stays
// if the path is refused.
int QelUpdateFirmwareFromTftp(const char* address, const char* path, uint32_t) {
  if (address == nullptr || path == nullptr) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  if (int s = QelSetTftpIpAddress(address); s != 0) {
    QEL_TRACE_ERROR("Unable to set TFTP IP Address, qelstatus = %u\n", unsigned(s));
    return s;
  }
  if (int s = QelSetTftpPath(path); s != 0) {
    QEL_TRACE_ERROR("Unable to set TFTP source path, qelstatus = %u\n", unsigned(s));
    return s;
  }
  if (!Bound()) return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  if (QelIpmiStatus s = g_pQelIpmi->qelStartTftpFwUpdate(g_pQelIpmi); s != 0) {
    QEL_TRACE_ERROR("QelUpdateFirmwareFromTftp: QelIpmi.qelStartTftpFwUpdate failed with status: %u\n\n", s);
    return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  }
  return SYSCORE_SUCCESS;
}

// Follows one of two paths: ordinary progress through ReportUnknownState, or polling for the end
// of a reset once the rollback has entered that phase. In the reset phase *percent is not written.
int QelGetFirmwareUpdateStatus(uint32_t* state, uint32_t* percent) {
  if (state == nullptr || percent == nullptr) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  int result = SYSCORE_SUCCESS;
  if (g_fwState == FwState::kUnknown) {
    result = ReportUnknownState(state, percent);
  } else {
    QEL_TRACE_DEBUG("Firmware Update State: FW_RESET_IN_PROGRESS\n\n");
    uint32_t word = 0;
    if (!ReadinessWord(&word)) {
      *state = kFwStatusResetting;
      result = SYSCORE_LOWER_LAYER_FAILED;
    } else if (word & kWordReady) {
      // The ready bit ends the reset phase, so the next call goes back to reading the update
      // record.
      g_fwState = FwState::kUnknown;
      *state = kFwStatusComplete;
    } else {
      *state = kFwStatusResetting;
    }
  }
  QEL_TRACE_DEBUG("QelGetFirmwareUpdateStatus returned FW Update Status: %u\n", *state);
  return result;
}

// When the request succeeds, it returns at once and leaves *state, *percent and the tracked phase
// alone. When it fails, the readiness word tells a reset from an update still running.
int QelGetFirmwareUpdateRollback(uint32_t* state, uint32_t* percent) {
  if (state == nullptr || percent == nullptr) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  QEL_TRACE_DEBUG("Before IPMI call\n");
  uint8_t request = kRollbackRequest;
  const bool done = Bound() && g_pQelIpmi->getQelFwUpdateRollback(g_pQelIpmi, &request) == 0;
  QEL_TRACE_DEBUG("After IPMI call\n");
  if (done) return SYSCORE_SUCCESS;
  QEL_TRACE_ASSERT();
  int result = SYSCORE_SUCCESS;
  uint32_t word = 0;
  if (!ReadinessWord(&word)) {
    *state = kFwStatusInProgress;
    *percent = g_fwProgress;
    result = SYSCORE_LOWER_LAYER_FAILED;
  } else if (word & kWordResetting) {
    // A resetting controller is taken as rebooting after the update only if the last stored
    // progress exceeds 97. At 98 the reset phase begins; at 97 the update is still reported as in
    // progress.
    if (g_fwProgress > 97) {
      *percent = g_fwProgress;
      g_fwState = FwState::kResetInProgress;
      *state = kFwStatusResetting;
      result = SYSCORE_FAILED;
    } else {
      *state = kFwStatusInProgress;
      *percent = g_fwProgress;
      result = SYSCORE_LOWER_LAYER_FAILED;
    }
  } else {
    // A readable word without the resetting bit also starts the reset phase, here with a success
    // result and *percent untouched.
    g_fwState = FwState::kResetInProgress;
    *state = kFwStatusResetting;
  }
  QEL_TRACE_DEBUG("QelGetFirmwareUpdateStatus returned FW Update Status: %u\n", *state);
  return result;
}

// This call and those below it answer with a fixed status, ignore their arguments and do not reach
// the controller.
int QelInitFirmwareUpdate(uint32_t, uint32_t) { return SYSCORE_SUCCESS; }
int QelUpdateFirmware(const char*) { return SYSCORE_SUCCESS; }
int QelUninitFirmwareUpdate() { return SYSCORE_SUCCESS; }
int QelCancelFirmwareUpdate(uint32_t) { return SYSCORE_FAILED; }
int QelUpdateEDID() { return SYSCORE_FAILED; }
int QelGetBuildLog(char*, uint32_t) { return SYSCORE_FAIL(SYSCORE_INVALID_PARAM); }
int QelGetProcessInfo(char*, uint32_t) { return SYSCORE_FAIL(SYSCORE_INVALID_PARAM); }
