// fwupdate: firmware update from a TFTP server or from a local image through
// the flasher program, its status, and the rollback to the standby firmware.
#include "frontend/subcommands/fwupdate.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "base/strutil.h"
#include "base/sys.h"
#include "base/trace.h"
#include "frontend/argtable.h"
#include "frontend/output.h"
#include "frontend/subcommands.h"
#include "frontend/subcommands/method_call.h"
#include "objmodel/map.h"

namespace {

constexpr char kQel[] = "OEM_VORN_QEL";
// Size of both the controller's reply buffer and the callers' text buffers, so the longest row
// text, just over 100 characters, fits whole.
constexpr uint32_t kStatusText = 256;
// Smallest buffer KovadiFwupdateGetStatus accepts. At that size snprintf cuts a longer text, such
// as that of status 13, but still terminates it.
constexpr uint32_t kStatusTextMinimum = 64;
constexpr size_t kPathMax = 64;
constexpr uint32_t kPollMs = 3000, kCompleteMs = 15000;
// A TFTP update that has not ended by then is reported failed: a stuck
// controller must not hold the run (and its single-instance slot) for ever.
constexpr std::chrono::minutes kTftpDeadline{30};
// Carriage return, 77 blanks, carriage return: it wipes the progress line and leaves the cursor at
// column 0 for the next text. The size of 80 counts the terminator.
constexpr char kEraser[] = "\r                                                                             \r";
static_assert(sizeof kEraser == 80);

// What a status means for control flow: kBusy keeps PollTftp going and blocks a new update or
// rollback, kDone and kFailed end the poll with 0 and 1, and kIdle ends it with 0.
enum class Phase : uint8_t { kBusy, kDone, kFailed, kIdle };
struct StatusRow {
  uint32_t status;
  const char* text;
  Phase phase;
};
// Only the text of status 4 may hold a conversion: KovadiFwupdateGetStatus uses it as a format
// with one int, while the other texts are printed through "%s".
constexpr StatusRow kStatusRows[] = {
    {0, "Preparing for firmware update. Please wait...", Phase::kBusy},
    {4, "Firmware update in progress [%d percent complete]", Phase::kBusy},
    {5, "Firmware update completed successfully", Phase::kDone},
    {6, "Firmware update operation failed.", Phase::kFailed},
    {7, "Firmware update is not currently in progress", Phase::kIdle},
    {9, "Resetting the QEL. Please wait...", Phase::kBusy},
    {10, "Invalid firmware image", Phase::kFailed},
    {11, "Ready for firmware update", Phase::kBusy},
    {12, "TFTP IP address is not reachable.", Phase::kFailed},
    {13, "The hardware configuration requires a current version of Tovik6 firmware.\n Firmware update is aborted.",
     Phase::kFailed},
};
static_assert(std::size(kStatusRows) == 10);
// Fallback for values without a row. Its own number, 8, has no row either, so callers that preset
// a status to 8 start from an idle one.
constexpr StatusRow kOtherStatus = {8, "Firmware update is not currently in progress", Phase::kIdle};

// The lookup cannot fail: status 42, for example, yields kOtherStatus and so counts as idle. The
// reference is to static data and stays valid.
const StatusRow& Row(uint32_t status) {
  for (const StatusRow& row : kStatusRows) {
    if (row.status == status) return row;
  }
  return kOtherStatus;
}

// One bit per option letter, so that the combination rules in KovadiFwupdate become mask
// comparisons.
enum Mask : uint32_t { kP = 0x01, kU = 0x02, kD = 0x04, kG = 0x08, kA = 0x10, kS = 0x20, kR = 0x40 };

// Returns the code it was given, so that a refusal is a single return statement. The text goes
// through "%s" and is not read as a format.
int Fail(int code, const char* text) {
  KovadiPrintError("%s", text);
  return code;
}

// Any query failure ends with 2 here, including the 9 for missing privilege that CheckIdle would
// pass on.
int ShowStatus(KovadiContext* context) {
  uint32_t status = 0, percent = 0;
  char text[kStatusText] = {};
  if (KovadiFwupdateGetStatus(context, &status, &percent, text, sizeof text) != 0) return 2;
  KovadiPrint("%s", text);
  return 0;
}

// The status query before an update or rollback: 0 to go on, else the code.
int CheckIdle(KovadiContext* context) {
  uint32_t status = kOtherStatus.status, percent = 0;
  char text[kStatusText] = {};
  const int result = KovadiFwupdateGetStatus(context, &status, &percent, text, sizeof text);
  if (result == 9) return Fail(9, kMsgPrivilege);
  if (result != 0) return Fail(result, "Unable to get firmware update status.");
  // Status 11, "Ready for firmware update", blocks as well, since its row is kBusy.
  if (KovadiFwupdateBusy(status)) return Fail(1, "A firmware update operation is already in progress.");
  return 0;
}

// A property of the controller class; false after the failure text.
bool ReadProperty(KovadiContext* context, const char* name, char* buffer, uint16_t length) {
  std::memset(buffer, 0, length);
  if (context->mapApiTable->ops.GetProperty(context->session, kQel, name, length, buffer) == 0) return true;
  KovadiPrintError("%s", kKovadiLocalConfigDisabledText);
  return false;
}

int PollTftp(KovadiContext* context) {
  QEL_TRACE_DEBUG("Started TFTP firmware update\n");
  // Counted from before the first pause, on the steady clock, so that a change of the system time
  // cannot stretch or shorten the limit.
  const auto deadline = std::chrono::steady_clock::now() + kTftpDeadline;
  // Waits one period before the first query: an idle status read right after the start would end
  // the loop below with 0.
  SysSleepMs(kPollMs);
  QEL_TRACE_DEBUG("Polling for status...\n");
  for (;;) {
    uint32_t status = kOtherStatus.status, percent = 0;
    char text[kStatusText] = {};
    if (int result = KovadiFwupdateGetStatus(context, &status, &percent, text, sizeof text); result != 0) {
      KovadiPrintError("Unable to get firmware update status.");
      return result;
    }
    QEL_TRACE_DEBUG("FWUPDATE status: 0x%08x, %s\n", status, text);
    // Each round overwrites the previous text on the same line.
    KovadiPrintPartial("%s%s", kEraser, text);
    const Phase phase = Row(status).phase;
    if (phase == Phase::kDone) {
      KovadiPrintPartial("%sFirmware update completed successfully. The QEL is in the process of\nresetting. Your "
                         "connection will be lost. Please wait up to a minute before starting a new session.",
                         kEraser);
      // Keeps the notice on the screen for 15 seconds before the run ends.
      SysSleepMs(kCompleteMs);
      return 0;
    }
    if (phase == Phase::kFailed) return 1;
    // Status 9 is kBusy in the table, yet it ends the poll with success: the controller is
    // resetting, so there is no point in waiting for status 5.
    if (phase != Phase::kBusy || status == 9) return 0;
    // Tested after the status was judged, so a completion seen in the last round still counts.
    // With 3 seconds between queries, 30 minutes allow at most about 600 rounds.
    if (std::chrono::steady_clock::now() >= deadline) {
      KovadiPrintError("The firmware update did not complete in the time allowed.");
      return 1;
    }
    SysSleepMs(kPollMs);
  }
}

int TftpSteps(KovadiContext* context, const char* address, const char* path) {
  char enabled[8];
  if (!ReadProperty(context, "TftpEnabled", enabled, sizeof enabled)) return 1;
  if (StrToBoolean(enabled) == 0) return Fail(12, "TFTP firmware update is currently disabled.");
  // Declared outside the if because address may point into it until the input text is built;
  // pathText below follows the same rule.
  char addressText[64];
  if (address == nullptr) {
    if (!ReadProperty(context, "TftpIpAddress", addressText, sizeof addressText)) return 1;
    if (addressText[0] == '\0' || std::strcmp(addressText, "0.0.0.0") == 0)
      return Fail(2, "A TFTP IP address has not been specified but is required.");
    address = addressText;
  }
  char pathText[256];
  if (path == nullptr) {
    if (!ReadProperty(context, "TftpPath", pathText, sizeof pathText)) return 1;
    if (pathText[0] == '\0') std::strcpy(pathText, ".");
    path = pathText;
  }
  // Both texts become values in a comma-separated list of key=value pairs, so they are checked
  // before it is built, whether they came from the command line or from the controller.
  if (KovadiRefuseListText(address) || KovadiRefuseListText(path)) return 2;
  std::string input = "IpAddress=" + std::string(address) + ",SourcePath=" + path +
                      ",SID=" + std::to_string(context->sessionId);
  QEL_TRACE_DEBUG("Calling TFTP firmware update: %s\n", input.c_str());
  const MethodResult r = KovadiInvoke(context, kQel, "UpdateFirmwareFromTFTP", input.data());
  if (r.status == 2) return Fail(9, kMsgPrivilege);
  // Two ways to fail: the call itself, or the method that it reached. The trace shows the call's
  // status when that is non-zero, else the method's.
  if (r.status != 0 || r.methodStatus != 0) {
    QEL_TRACE_ERROR("InvokeMethod failed for firmware update, status = %u\n", r.status != 0 ? r.status : r.methodStatus);
    return Fail(2, kKovadiLocalConfigDisabledText);
  }
  // In this mode the run ends once the update was accepted, so 0 means started, not completed.
  if (context->interfaceMode == 2) {
    KovadiPrint("TFTP firmware update has been initiated.  This update process may take\nseveral minutes to "
                "complete.");
    return 0;
  }
  return PollTftp(context);
}

// Every way out but interface mode 2 ends the progress line, refusals too.
int Tftp(KovadiContext* context, const char* address, const char* path) {
  const int result = TftpSteps(context, address, path);
  if (context->interfaceMode != 2) {
    KovadiPrint("%s", "");
    KovadiFlushOutput();
  }
  return result;
}

int Rollback(KovadiContext* context) {
  // Rollback makes its own idle check because KovadiFwupdate branches here before reaching the one
  // it makes for updates.
  if (int code = CheckIdle(context); code != 0) return code;
  QEL_TRACE_DEBUG("Scanning...\n");
  QEL_TRACE_DEBUG("Invoking Method ROLLBACK...\n");
  char out[kStatusText] = {};
  MethodResult r = KovadiInvoke(context, kQel, "GetFirmwareUpdateRollback", nullptr, sizeof out, out);
  QEL_TRACE_DEBUG("Method ROLLBACK returned\n");
  int result = 0;
  if (r.status == 2) {
    result = 9;
  } else if (r.status != 0) {
    QEL_TRACE_ERROR("InvokeMethod failed for firmware update status, status = %u\n", r.status);
    result = 1;
  }
  QEL_TRACE_DEBUG("Scanning complete... status=0x%x\n", unsigned(result));
  if (result != 0) return Fail(result, "Firmware rollback failed");
  KovadiPrint("Firmware rollback initiated successfully. \nThe Tovik will now reset to complete the firmware "
              "rollback operation.");
  // The rollback is completed by a reset. If that call fails the result is still 0, as the
  // rollback itself was accepted and the message asks for a manual reset.
  r = KovadiInvoke(context, kQel, "Reset", nullptr);
  if (r.status != 0) {
    QEL_TRACE_ERROR("InvokeMethod failed for QEL Reset operation, status = %d\n", int(r.status));
    KovadiPrintError("Tovik reset failed. Please reset the Tovik manually to complete the firmware rollback "
                     "operation.");
  } else {
    KovadiPrint("QEL reset operation initiated successfully. It may take up to a minute \nfor the QEL to come back "
                "online again.");
  }
  return 0;
}

}  // namespace

bool KovadiFwupdateBusy(uint32_t status) { return Row(status).phase == Phase::kBusy; }

// Turns the reply's keys into numbers and a text: Status 4 with PercentComplete 37 gives "Firmware
// update in progress [37 percent complete]".
int KovadiFwupdateGetStatus(KovadiContext* context, uint32_t* status, uint32_t* percent, char* text,
                            uint32_t length) {
  if (context == nullptr || status == nullptr || percent == nullptr || text == nullptr || length < kStatusTextMinimum) {
    QEL_TRACE_ASSERT();
    return 2;
  }
  // Cleared before the call, so the caller finds an empty text when the query fails.
  std::memset(text, 0, length);
  char out[kStatusText] = {};
  const MethodResult r = KovadiInvoke(context, kQel, "GetFirmwareUpdateStatus", nullptr, sizeof out, out);
  if (r.status == 2) return 9;
  if (r.status != 0) {
    QEL_TRACE_ERROR("InvokeMethod failed for firmware update status, status = %u\n", r.status);
    return 1;
  }
  // One byte more than the limit of 64 passed below, and zeroed, so a value of 64 characters is
  // still terminated.
  char value[65] = {};
  if (StrGetKeyValue(out, "Status", 64, value) != kStrOk) return 1;
  *status = StrToUint32(value);
  const StatusRow& row = Row(*status);
  if (*status == 4) {
    if (StrGetKeyValue(out, "PercentComplete", 64, value) != kStrOk) return 1;
    *percent = StrToUint32(value);
    std::snprintf(text, length, row.text, int(*percent));
  } else {
    std::snprintf(text, length, "%s", row.text);
  }
  QEL_TRACE_DEBUG("%u: %s\n", *status, text);
  QEL_TRACE_ERROR("fwupdate status = %u\n", *status);
  return 0;
}

// Works in a fixed order: parse, collect the mask, refuse bad combinations, then ask the
// controller whether it is idle, and only then start anything.
int KovadiFwupdate(KovadiContext* context, int argc, char** argv) {
  if (context == nullptr || argv == nullptr) {
    QEL_TRACE_ASSERT();
    return 2;
  }
  if (argc < 2) return Fail(2, kMsgSyntax);
  auto* p = arg_lit0("p", nullptr, "");
  auto* u = arg_lit0("u", nullptr, "");
  auto* g = arg_lit0("g", nullptr, "");
  auto* s = arg_lit0("s", nullptr, "");
  auto* a = arg_str0("a", nullptr, "<ip address>", "");
  auto* d = arg_str0("d", nullptr, "<path>", "");
  auto* r = arg_lit0("r", nullptr, "");
  ArgTable table({p, u, g, s, a, d, r, arg_end(kArgEndErrors)});
  if (table.NullCheck() != 0) return 2;
  if (table.Parse(argc, argv) != 0) return Fail(2, kMsgSyntax);
  uint32_t mask = 0;
  if (p->count) mask |= kP;
  if (u->count) mask |= kU;
  if (g->count) mask |= kG;
  if (s->count) mask |= kS;
  if (a->count) mask |= kA;
  if (r->count) mask |= kR;
  if (d->count) {
    // Exactly 64 characters are still accepted. The limit holds for local and TFTP paths alike.
    if (std::strlen(d->sval[0]) > kPathMax) return Fail(2, "Specified path is too long.");
    mask |= kD;
  }
  // -r is not tested in this block: "-p -u -r" gives 0x43, passes here and is refused below, where
  // -r must stand alone.
  if (mask & kP) {
    if (context->interfaceMode == 56) return Fail(2, "The -p option is not supported with the interface being used.");
    if (!(mask & kU)) return Fail(2, "The -p option requires -u to also be specifed.");
    if (mask & (kG | kA | kS)) return Fail(2, kMsgSyntax);
  }
  // Branches off before the idle check, so the status can be read while an update is running.
  if (mask & kS) return mask == kS ? ShowStatus(context) : Fail(2, "The -s option is not valid with any other option.");
  if (mask & kR) return mask == kR ? Rollback(context) : Fail(2, "The -r option is not valid with any other option.");
  if ((mask & kG) && !(mask & kU)) return Fail(2, "The -g option requires -u to also be specifed.");
  // Both bits are needed: "-a -u" gives 0x12, of which 0x02 remains under the mask 0x0A, so it is
  // refused.
  if ((mask & kA) && (mask & (kG | kU)) != (kG | kU))
    return Fail(2, "The -a option requires -g and -u to also be specifed.");
  if ((mask & kD) && !(mask & (kP | kG)))
    return Fail(2, context->interfaceMode == 1 ? "The -d option requires -p or -g to also be specifed."
                                               : "The -d option requires -g to also be specifed.");
  // Comes after all option rules, so a wrong combination is refused without a call to the
  // controller.
  if (int code = CheckIdle(context); code != 0) return code;
  if (mask & kP) return KovadiFwupdateLocalImage(context, d->count ? d->sval[0] : ".");
  // A null address or path tells TftpSteps to read the value from the controller's own settings.
  if (mask & kG) return Tftp(context, a->count ? a->sval[0] : nullptr, d->count ? d->sval[0] : nullptr);
  // Reached with -u alone: the controller was found idle and no update is started.
  return 0;
}
