// serveraction, qelreset and qelresetcfg: the server's power and the
// controller's reset and reset to factory defaults.
#include <cstring>
#include <iterator>
#include <memory>
#include <new>

#include "base/objmgr_status.h"
#include "base/strutil.h"
#include "base/trace.h"
#include "frontend/argtable.h"
#include "frontend/output.h"
#include "frontend/subcommands.h"
#include "frontend/subcommands/fwupdate.h"
#include "frontend/subcommands/method_call.h"
#include "objmodel/map.h"
#include "property/vmedia.h"

namespace {

// Runs the commands that change the server's power or reset the controller, through named methods
// of two object classes. The power command reads PowerStatus first and uses it to answer at once
// or to choose the method to invoke. The two reset commands parse an optional -f; without it they
// ask PartitionBusy whether a partition operation is running, and only then invoke their method.
// ResetResult turns that call's outcome into the exit code. The plain reset also refuses during
// certain firmware update states, which -f does not override.
constexpr char kSystem[] = "OEM_VORN_System";
constexpr char kQel[] = "OEM_VORN_QEL";
constexpr char kRule[] =
    "-------------------------------------------------------------------------------";
// 79 dashes and the terminating zero make 80 bytes, so a change to the rule's width stops the
// build.
static_assert(sizeof kRule == 80);

// One row maps the word typed by the user to the method invoked on kSystem. A null input means the
// method is called without input text.
struct ServerAction {
  const char* action;
  const char* method;
  const char* input;
};
// powercycle and hardreset share the Reset method and differ only in the input text. powerstatus
// has no row because it is answered before the table is searched.
constexpr ServerAction kovadiServeractionTable[] = {
    {"powercycle", "Reset", "PowerCycle"},
    {"powerdown", "Stop", nullptr},
    {"powerup", "Start", nullptr},
    {"hardreset", "Reset", nullptr},
};
static_assert(std::size(kovadiServeractionTable) == 4);

// Within a 256-byte record the operation text starts at byte 128 and the state text at byte 192,
// which leaves 64 bytes for each.
constexpr size_t kPartitionRecord = 256, kPartitionOperation = 128, kPartitionState = 192, kPartitionMax = 16;
// 256 * 16 = 4096 must equal the size of the reply buffer; PartitionBusy relies on this when it
// steps through the records.
static_assert(kPartitionRecord * kPartitionMax == kKinletOpAllSize);

// Returns the code it was given so that a caller can print and leave in one statement. The text
// goes through "%s", so a percent sign in it is printed as it stands.
int Fail(int code, const char* text) {
  KovadiPrintError("%s", text);
  return code;
}

// kCreateOrFormat needs an operation text containing "Create" or "Format" and a state that is
// exactly "In Progress". kAnyInProgress ignores the operation and accepts a state that merely
// contains those words.
enum class Match : uint8_t { kCreateOrFormat, kAnyInProgress };

// True when an SD partition operation the reset could corrupt is running; a
// failed query counts as none running. -1 when memory is short.
int PartitionBusy(KovadiContext* context, Match match) {
  // The nothrow form reports a shortage as null, which the test below depends on, and the trailing
  // parentheses zero the buffer.
  std::unique_ptr<char[]> records(new (std::nothrow) char[kKinletOpAllSize]());
  if (!records) {
    KovadiPrintError("%s", kMsgNoMemory);
    QEL_TRACE_ASSERT();
    return -1;
  }
  // This buffer goes in empty and brings back the "NumPartitions" text read below, while the
  // records themselves arrive in the separate output buffer.
  char input[512] = {};
  const MethodResult r = KovadiInvoke(context, "OEM_VORN_KinletPartition", "KinletPartitionStatusAll", input,
                                      uint32_t(kKinletOpAllSize), records.get());
  if (r.status != 0 || r.methodStatus != 0) return 0;
  char value[16] = {};
  if (StrGetKeyValue(input, "NumPartitions", sizeof value, value) != kStrOk) return 0;
  uint32_t count = StrToUint32(value);
  // The count comes from the reply, so it is capped before it drives the loop. With 16 records the
  // last one starts at 3840 and ends at 4096, the end of the buffer.
  if (count > kPartitionMax) count = kPartitionMax;
  for (uint32_t i = 0; i < count; ++i) {
    char* record = records.get() + i * kPartitionRecord;
    // Ends the state text at byte 255 and, on the next line, the operation text at byte 191.
    // Without these the string searches could run on into the next field or past the buffer.
    record[kPartitionRecord - 1] = '\0';
    record[kPartitionState - 1] = '\0';
    const char* operation = record + kPartitionOperation;
    const char* state = record + kPartitionState;
    const bool running = match == Match::kCreateOrFormat
                             ? (std::strstr(operation, "Create") || std::strstr(operation, "Format")) &&
                                   std::strcmp(state, "In Progress") == 0
                             : std::strstr(state, "In Progress") != nullptr;
    if (running) return 1;
  }
  return 0;
}

// The reset methods' result: 0, 9 or 1 with the failure text.
int ResetResult(const MethodResult& r, const char* method) {
  if (r.status == 2) return Fail(9, kMsgPrivilege);
  if (r.status != 0) {
    QEL_TRACE_ERROR("InvokeMethod failed for QEL %s operation, status = %d\n", method, int(r.status));
    return Fail(1, kKovadiLocalConfigDisabledText);
  }
  // The call can go through while the method itself reports a failure, so both results must be 0
  // before the reset counts as started.
  if (r.methodStatus != 0) return Fail(1, kKovadiLocalConfigDisabledText);
  return 0;
}

}  // namespace

int KovadiServeraction(KovadiContext* context, int argc, char** argv) {
  if (context == nullptr || argv == nullptr) {
    QEL_TRACE_ASSERT();
    return 2;
  }
  if (argc < 2) return Fail(2, "A server action command must be specified.");
  auto* action = arg_str1(nullptr, nullptr, "action", "");
  ArgTable table({action, arg_end(kArgEndErrors)});
  if (table.NullCheck() != 0) return 2;
  if (table.Parse(argc, argv) != 0) return Fail(2, kMsgSyntax);
  if (action->count == 0) return Fail(2, "A server action command must be specified.");
  char power[32] = {};
  // The power state is read before the action word is examined, so when this read fails even an
  // unknown word gets the read's error and not the syntax message.
  const uint32_t status = context->mapApiTable->ops.GetProperty(context->session, kSystem, "PowerStatus", 32, power);
  if (status == 2) return Fail(9, kMsgPrivilege);
  if (status != 0) {
    KovadiPrint("Unable to get the current server power status.");
    QEL_TRACE_DEBUG("PowerStatus read failed, status = %u\n", status);
    return 2;
  }
  power[sizeof power - 1] = '\0';
  const char* word = action->sval[0];
  if (std::strcmp(word, "powerstatus") == 0) {
    KovadiPrint("Server power status: %s", power);
    return 0;
  }
  const ServerAction* row = nullptr;
  for (const ServerAction& r : kovadiServeractionTable) {
    if (std::strcmp(word, r.action) == 0) row = &r;
  }
  if (row == nullptr) return Fail(2, kMsgSyntax);
  const char* method = row->method;
  const char* input = row->input;
  // Any text other than exactly "ON" is treated as off. When on, only powerup is answered without
  // a call. When off, powerdown is answered without a call, and powercycle, whose row says Reset
  // with "PowerCycle", becomes Start with no input.
  if (std::strcmp(power, "ON") == 0) {
    if (std::strcmp(method, "Start") == 0) return KovadiPrint("Server is already powered ON."), 0;
  } else if (std::strcmp(method, "Stop") == 0) {
    return KovadiPrint("Server is already powered OFF."), 0;
  } else if (std::strcmp(method, "Reset") == 0) {
    method = "Start";  // a cycle or reset of a server that is off powers it on
    input = nullptr;
  }
  // The invoke call can write its reply into the input buffer, as PartitionBusy relies on, so the
  // table's constant is copied to a writable array. The zeroed last byte keeps the copy
  // terminated.
  char text[16] = {};
  if (input != nullptr) std::strncpy(text, input, sizeof text - 1);
  const MethodResult r = KovadiInvoke(context, kSystem, method, input != nullptr ? text : nullptr);
  if (r.status == 2) return Fail(9, kMsgPrivilege);
  if (r.status != 0) {
    QEL_TRACE_ASSERT();
    KovadiPrint("%s", kKovadiLocalConfigDisabledText);
    QEL_TRACE_DEBUG("%s failed, status = %u\n", method, r.status);
    return 1;
  }
  KovadiPrint("Server power operation successful");
  return 0;
}

int KovadiQelreset(KovadiContext* context, int argc, char** argv) {
  if (context == nullptr || argv == nullptr) {
    QEL_TRACE_ASSERT();
    return 2;
  }
  // At most the subcommand word, a type and -f fit, which makes three.
  if (argc > 3) return Fail(2, kMsgSyntax);
  auto* type = arg_str0(nullptr, nullptr, "type", "");
  auto* force = arg_lit0("f", nullptr, "");
  ArgTable table({type, force, arg_end(kArgEndErrors)});
  if (table.NullCheck() != 0) return 2;
  if (table.Parse(argc, argv) != 0) return Fail(2, kMsgSyntax);
  // State starts at 5, which is not one of the refused values, so a status query that leaves it
  // unchanged does not block the reset.
  uint32_t state = 5, percent = 0;
  char text[256] = {};
  KovadiFwupdateGetStatus(context, &state, &percent, text, sizeof text);
  if (state == 0 || state == 4 || state == 9)
    return Fail(1, "A firmware update is currently in progress. Unable to reset the\nQEL at this time.");
  // The type may be left out; when given it must match in exact lower case.
  if (type->count && std::strcmp(type->sval[0], "soft") != 0 && std::strcmp(type->sval[0], "hard") != 0)
    return Fail(2, kMsgSyntax);
  if (force->count == 0) {
    const int busy = PartitionBusy(context, Match::kCreateOrFormat);
    // PartitionBusy has already printed the memory message, so only the exit code is left to
    // return.
    if (busy < 0) return 2;
    if (busy)
      return Fail(2, "A Kinlet SD card partition operation is in progress.  Resetting the Tovik may corrupt the "
                     "Kinlet SD card. Use -f flag to force qelreset.");
  }
  if (int code = ResetResult(KovadiInvoke(context, kQel, "Reset", nullptr), "Reset"); code != 0) return code;
  KovadiPrint("QEL reset operation initiated successfully. It may take up to a minute \nfor the QEL to come back "
              "online again.");
  return 0;
}

int KovadiQelresetcfg(KovadiContext* context, int argc, char** argv) {
  if (context == nullptr) {
    QEL_TRACE_ASSERT();
    return 2;
  }
  if (argc > 2) return Fail(2, "Invalid syntax. The specified subcommand does not require any options.");
  auto* force = arg_lit0("f", nullptr, "");
  ArgTable table({force, arg_end(kArgEndErrors)});
  if (table.NullCheck() != 0) return 2;
  if (table.Parse(argc, argv) != 0) return Fail(2, kMsgSyntax);
  if (force->count == 0) {
    // This match is wider than the one for a plain reset: an operation that is neither a create
    // nor a format also blocks the restore to defaults.
    const int busy = PartitionBusy(context, Match::kAnyInProgress);
    if (busy < 0) return 2;
    if (busy)
      return Fail(2, "A Kinlet SD card partition operation is in progress.  Resetting the Tovik may corrupt the "
                     "Kinlet SD card. Use -f flag to force qelresetcfg.");
  }
  if (int code = ResetResult(KovadiInvoke(context, kQel, "ResetConfiguration", nullptr), "ResetConfiguration");
      code != 0)
    return code;
  KovadiPrint("The QEL configuration has initiated restoration to factory defaults. \nPlease wait up to a minute for "
              "this process to complete before accessing \nthe QEL again.");
  return 0;
}

int KovadiServeractionHelp(KovadiContext*) {
  return KovadiPrintHelpText("serveraction", "perform system power management operations",
                             {"kovadi serveraction <action>\n", "action    server power management operation to peform\n",
                              "Valid actions:\n", "powerdown       - power server off",
                              "powerup         - power server on", "powercycle      - perform server power cycle",
                              "hardreset       - force hard server power reset",
                              "powerstatus     - display current power status of server\n"});
}

int KovadiQelresetHelp(KovadiContext*) {
  KovadiPrint("%s", "");
  KovadiPrintHelpText("qelreset", "perform a QEL reset operation",
                      {"kovadi qelreset soft", "kovadi qelreset hard", "kovadi qelreset soft -f",
                       "kovadi qelreset hard -f", "", kRule, "Valid Options:\n", "-f : force qelrest"});
  return 0;
}

int KovadiQelresetcfgHelp(KovadiContext*) {
  KovadiPrint("%s", "");
  KovadiPrintHelpText("qelresetcfg", "restore the QEL configuration to factory defaults",
                      {"kovadi qelresetcfg", "kovadi qelresetcfg -f", "", kRule, "Valid Options:\n",
                       "-f : force qelrest"});
  return 0;
}
