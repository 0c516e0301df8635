// kinletsd, kinletpartition and the hidden, deprecated vmkey: the Kinlet SD
// card through the SD-card classes. Every action is preceded by the check.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/strutil.h"
#include "base/trace.h"
#include "frontend/argtable.h"
#include "frontend/output.h"
#include "frontend/subcommands.h"
#include "frontend/subcommands/kinlet_common.h"
#include "property/syscore.h"
#include "property/vmedia.h"

namespace {

// Turns command words into method calls on the SD-card classes and prints what comes back. The
// partition command parses its options into a PartitionAction, runs RunCheck, invokes the chosen
// method and passes the reply to Report; the card command follows a similar course for initialize
// and status. A nonzero status from the check skips the action call and goes straight to
// KinletStatusAccepted, which decides whether the command carries on. The key command makes its
// own shorter check.
constexpr char kSdClass[] = "OEM_VORN_KinletSD";
constexpr char kPartitionClass[] = "OEM_VORN_KinletPartition";
constexpr char kMsgMissingTags[] =
    "Some Necessary tag(s) are missing: -i -o -e -t -f & -s must be specified for create partition.";
constexpr char kMsgBadIndex[] = "Invalid partition index value.";
constexpr char kMsgStatusFailed[] = "Failed to get Status of Kinlet Partitions.";

// The buffers come from calloc, so they must be released with free and not with delete.
struct FreeDeleter {
  void operator()(char* p) const { std::free(p); }
};
using Buffer = std::unique_ptr<char, FreeDeleter>;

// Two results come back: the return value says whether the call went through, and status holds
// what the method reported. Callers test the first before they rely on the second.
ObjMgrStatus Invoke(KovadiContext* c, const char* path, const char* method, char* input, uint32_t outLength,
                    char* output, uint32_t* status) {
  return c->mapApiTable->ops.InvokeMethod(c->session, path, method, input, outLength, output, status);
}

// The check before each action: 0 to go on, else the exit code (messages printed).
int RunCheck(KovadiContext* c, const char* path, const char* method, const char* failed, bool needPresent,
             uint32_t* status, bool* decodeNow) {
  char reply[kKinletCheckBuffer] = {};
  *status = 0;
  *decodeNow = false;
  const ObjMgrStatus rc = Invoke(c, path, method, reply, kKinletCheckLength, nullptr, status);
  if (rc == OBJMGR_ACCESS_DENIED) {
    QEL_TRACE_ASSERT();
    KovadiPrintError("%s", kKinletMsgPrivilege);
    return kKinletExitPrivilege;
  }
  // Other call failures give the same exit code as a refused privilege; only the message differs.
  if (rc != OBJMGR_OK) {
    QEL_TRACE_ASSERT();
    KovadiPrintError("%s", failed);
    return kKinletExitPrivilege;
  }
  // A nonzero status is a verdict in itself, so the reply is not decoded. The caller must then
  // skip its action and judge this status instead, which decodeNow tells it to do.
  if (*status != 0) {
    *decodeNow = true;
    return 0;
  }
  // In the decoded reply a negative field means that no usable value was obtained, and 0 means
  // absent or disabled.
  const KinletCheckReply r = KinletReadCheck(reply);
  const char* message = nullptr;
  // Presence is tested before the enabled flag, so a missing card is reported as missing whatever
  // that flag says.
  if (needPresent && r.present < 0) {
    message = kKinletMsgPartFailed;
  } else if (needPresent && r.present == 0) {
    message = "SD card not present.";
  } else if (r.enabled < 0) {
    message = failed;
  } else if (r.enabled == 0) {
    message = "Kinlet not enabled.";
  }
  if (message == nullptr) return 0;
  QEL_TRACE_ASSERT();
  KovadiPrintError("%s", message);
  return 2;
}

// For an action call that did not go through: the message depends on the cause, the exit code does
// not.
int ActionFailed(ObjMgrStatus rc, const char* failed) {
  KovadiPrintError("%s", rc == OBJMGR_ACCESS_DENIED ? kKinletMsgPrivilege : failed);
  return kKinletExitPrivilege;
}

void PrintStatusHeading() {
  KovadiPrint("\n %-12s %-20s  %-12s %-20s ", "Partition", "LastAction", "Progress", "Status");
  KovadiPrint("%s", std::string(62, '=').c_str());
}
// A record holds four texts, each kKinletText bytes apart, in the order partition, progress, last
// action, status. The second and third are swapped here to fit the heading.
void PrintStatusRecord(const char* r) {
  KovadiPrint(" %-12s %-20s  %-12s %-20s", r, r + 2 * kKinletText, r + kKinletText, r + 3 * kKinletText);
}

// A "Key=%d" count of the reply within 0..max, or -1.
int ReplyCount(const char* reply, const char* key, int max) {
  char value[16] = {};
  // The decimal test keeps out signs and stray text, so strtol sees digits only.
  if (StrGetKeyValue(reply, key, sizeof value, value) != kStrOk || !StrIsDecimal(value)) return -1;
  const long n = std::strtol(value, nullptr, 10);
  // A count above max is refused, not cut down. With max 1 a reply of 2 gives -1, so the caller
  // never steps past its single record.
  return n > max ? -1 : int(n);
}

}  // namespace

int KovadiKinletsd(KovadiContext* context, int argc, char** argv) {
  if (context == nullptr || argv == nullptr) {
    QEL_TRACE_ASSERT();
    return 2;
  }
  // Without the module the user is told that the subcommand is invalid; the actual reason goes
  // only to the trace.
  if (!SyscoreIsOvlekPresent()) {
    QEL_TRACE_DEBUG("kinletsd needs the add-in management module\n");
    KovadiPrintError("%s", kKinletMsgInvalidSubcommand);
    return 1;
  }
  if (argc != 2) {
    KovadiPrintError("%s", kKinletMsgSyntax);
    return 2;
  }
  // The word is settled before any call is made, so a mistyped action never reaches the card.
  const bool initialize = std::strcmp(argv[1], "initialize") == 0;
  if (!initialize && std::strcmp(argv[1], "status") != 0) {
    KovadiPrintError("%s", kKinletMsgInvalidSubcommand);
    return 2;
  }
  uint32_t status = 0;
  bool decodeNow = false;
  if (int rc = RunCheck(context, kSdClass, "check", kKinletMsgSdFailed, true, &status, &decodeNow); rc != 0) return rc;
  // Stays null for initialize and when the check's own status ended the matter early; the test
  // before printing depends on that.
  Buffer report;
  if (!decodeNow) {
    ObjMgrStatus rc;
    if (initialize) {
      rc = Invoke(context, kSdClass, "initialize", nullptr, 0, nullptr, &status);
    } else {
      // Zeroed memory makes a field that the call leaves unfilled print as an empty string.
      report.reset(static_cast<char*>(std::calloc(1, kKinletSDStatusTextSize)));
      if (!report) {
        QEL_TRACE_ASSERT();
        return 2;
      }
      rc = Invoke(context, kSdClass, "status", nullptr, kKinletSDStatusTextSize, report.get(), &status);
    }
    if (rc != OBJMGR_OK) return ActionFailed(rc, kKinletMsgSdFailed);
  }
  if (!KinletStatusAccepted(status)) return 2;
  if (initialize) {
    KovadiPrint("Initialization of the Kinlet SD Card is now in progress.");
    return 0;
  }
  if (!report) {
    // The check itself reported an operation in progress: no report to print.
    KovadiPrint("Status pending. Requested operation in progress.");
    return 0;
  }
  // The report is three texts, kKinletText bytes apart, already in the order of the heading.
  const char* r = report.get();
  KovadiPrint("\n %-20s  %-12s   %-20s ", "LastAction", "Progress", "Status");
  KovadiPrint("%s", std::string(58, '=').c_str());
  KovadiPrint(" %-20s  %-12s   %-20s", r, r + kKinletText, r + 2 * kKinletText);
  KovadiPrint("  \n");
  return 0;
}

namespace {

// Carries a parsed request to the call and then to Report. Create and delete leave output null and
// outLength 0, since their result is only a status. index is set just for a single-partition
// status query, where the "does not exist" message needs it.
struct PartitionAction {
  const char* method = nullptr;
  std::string input;
  Buffer output;
  uint32_t outLength = 0;
  int index = 0;
};

// Every option is declared optional to the parser, so a missing one reaches the tests below and
// gets the message naming the necessary tags. The checks run in a fixed order and the first
// failure ends the command. Nothing is stored in the action until all of them pass.
int ParseCreate(int argc, char** argv, PartitionAction* a) {
  auto* emulation = arg_str0("e", nullptr, "emulationtype", "");
  auto* label = arg_str0("o", nullptr, "label", "");
  auto* index = arg_int0("i", nullptr, "userindex", "");
  auto* name = arg_str0("n", nullptr, "name", "");
  auto* type = arg_str0("t", nullptr, "type", "");
  auto* size = arg_int0("s", nullptr, "size", "");
  auto* user = arg_str0("u", nullptr, "user", "");
  auto* password = arg_str0("p", nullptr, "password", "");
  auto* format = arg_str0("f", nullptr, "format", "");
  ArgTable table({emulation, label, index, name, type, size, user, password, format, arg_end(kArgEndErrors)});
  if (table.NullCheck() != 0 || table.Parse(argc, argv) != 0) {
    KovadiPrintError("%s", kKinletMsgSyntax);
    return 2;
  }
  if (index->count == 0 || emulation->count == 0 || label->count == 0 || format->count == 0 || type->count == 0) {
    KovadiPrintError("%s", kKinletMsgSyntax);
    KovadiPrint("%s", kMsgMissingTags);
    return 2;
  }
  // A copy is taken because the label is converted to upper case in place, which leaves the
  // caller's argument as typed.
  std::string upper = label->sval[0];
  if (upper.empty() || !StrIsAlphaNumeric(upper.c_str())) {
    KovadiPrintError("Partition label must be an alphanumeric character string.");
    return 2;
  }
  if (upper.size() > kKinletLabelSize) {
    KovadiPrintError("Partition label exceeds maximum limit of 6 alphanumeric characters.");
    return 2;
  }
  StrToUpper(upper.data());
  const char* e = emulation->sval[0];
  if (!StrEqualNoCase(e, "floppy") && !StrEqualNoCase(e, "hdd") && !StrEqualNoCase(e, "cddvd")) {
    KovadiPrintError("Invalid partition emulation type.");
    return 2;
  }
  const char* t = type->sval[0];
  // Only "empty" is accepted; "image" is recognised just to give it a more precise refusal.
  if (!StrEqualNoCase(t, "empty")) {
    KovadiPrintError(StrEqualNoCase(t, "image") ? "Partition of type \"image\" not supported on local kovadi."
                                                : "Invalid partition image type.");
    return 2;
  }
  const char* f = format->sval[0];
  static constexpr const char* kFormats[] = {"raw", "ext2", "ext3", "fat16", "fat32"};
  bool known = false;
  // The comparison ignores case, but the user's own spelling is sent on: "FAT32" passes and goes
  // out as "FAT32".
  for (const char* k : kFormats) known = known || StrEqualNoCase(f, k);
  if (!known) {
    KovadiPrintError("Invalid partition format type.");
    return 2;
  }
  if (index->ival[0] < 1 || index->ival[0] > kKinletPartitionMax) {
    KovadiPrintError("%s", kMsgBadIndex);
    return 2;
  }
  // Size is tested apart from the other required options, after their values have been checked.
  // Zero passes this test; a negative size does not.
  if (size->count == 0 || size->ival[0] < 0) {
    KovadiPrintError("%s", kKinletMsgSyntax);
    KovadiPrint("%s", kMsgMissingTags);
    QEL_TRACE_ASSERT();
    return 2;
  }
  // The words were matched against short fixed lists and the label is limited, so the text stays
  // well inside 512 bytes. For -e hdd -o boot -i 2 -t empty -s 256 -f ext2 it becomes
  // "emulationtype=hdd,oslabel=BOOT,userindex=2,readwrite=0,imagetype=empty,size=256,format=ext2".
  char input[512];
  std::snprintf(input, sizeof input,
                "emulationtype=%s,oslabel=%s,userindex=%d,readwrite=%d,imagetype=%s,size=%d,format=%s", e,
                upper.c_str(), index->ival[0], 0, t, size->ival[0], f);
  a->method = "KinletPartitionCreate";
  a->input = input;
  return 0;
}

// The index is optional to the parser but required by the count test, so leaving it out gives the
// syntax message. Index 3 yields the input "userindex=3".
int ParseDelete(int argc, char** argv, PartitionAction* a) {
  auto* index = arg_int0("i", nullptr, "userindex", "");
  ArgTable table({index, arg_end(kArgEndErrors)});
  if (table.NullCheck() != 0 || table.Parse(argc, argv) != 0 || index->count == 0) {
    KovadiPrintError("%s", kKinletMsgSyntax);
    return 2;
  }
  if (index->ival[0] < 1 || index->ival[0] > kKinletPartitionMax) {
    KovadiPrintError("%s", kMsgBadIndex);
    return 2;
  }
  a->method = "KinletPartitionDelete";
  a->input = "userindex=" + std::to_string(index->ival[0]);
  return 0;
}

// outLength is set only once the memory exists, so the length passed to the call always matches
// the buffer behind it.
int Allocate(PartitionAction* a, uint32_t size) {
  a->output.reset(static_cast<char*>(std::calloc(1, size)));
  if (!a->output) {
    KovadiPrintError("%s", kKinletMsgMemory);
    return 2;
  }
  a->outLength = size;
  return 0;
}

// Unlike the create and delete parsers this one gets the full argument vector, so its options
// start at argv[2], after the action word.
int ParseStatus(int argc, char** argv, PartitionAction* a) {
  if (argc >= 3 && std::strcmp(argv[2], "-a") == 0 && argc == 3) {
    a->method = "KinletPartitionStatusAll";
    return Allocate(a, kKinletOpAllSize);
  }
  if (argc == 4 && std::strcmp(argv[2], "-i") == 0 && StrIsDecimal(argv[3])) {
    // The number is reduced modulo 256 before the range test: 258 selects partition 2, while 256
    // gives 0 and ends in the syntax message.
    const int index = int(std::strtoul(argv[3], nullptr, 10) % 256);
    if (index >= 1 && index <= kKinletPartitionMax) {
      a->method = "KinletPartitionStatusIndex";
      a->index = index;
      // This method takes the bare number, without the "userindex=" key that delete sends.
      a->input = std::to_string(index);
      return Allocate(a, kKinletOpTextSize);
    }
  }
  KovadiPrintError("%s", kKinletMsgSyntax);
  return 2;
}

// Create and delete finish with a fixed message because their methods only start the work. The
// status and list methods take a count from the reply text and that many records from the output
// buffer.
int Report(const PartitionAction& a, const char* reply) {
  const std::string method = a.method;
  if (method == "KinletPartitionCreate") return KovadiPrint("Partition creation has been initiated."), 0;
  if (method == "KinletPartitionDelete") return KovadiPrint("Partition deletion has been initiated."), 0;
  const bool all = method == "KinletPartitionStatusAll", list = method == "KinletPartitionList";
  // The all-partitions query reports its count under "NumPartitions", the others under "Return". A
  // single-partition query is limited to 1 because its buffer was allocated for one record.
  const int count = ReplyCount(reply, all ? "NumPartitions" : "Return", all || list ? kKinletPartitionMax : 1);
  if (count < 0) {
    QEL_TRACE_DEBUG("no usable count in the reply \"%s\"\n", reply);
    KovadiPrintError("%s", kMsgStatusFailed);
    return 2;
  }
  const char* out = a.output.get();
  if (list) {
    if (count == 0) return KovadiPrint("No Kinlet partitions currently exist."), 0;
    static constexpr char kRow[] = " %-9s   %-6s   %-7s   %-8s   %-10s   %-8s   ";
    KovadiPrint((std::string("\n") + kRow).c_str(), "Partition", "Label", "Size", "State", "Access", "Device Type");
    KovadiPrint("%s", std::string(68, '=').c_str());
    for (int i = 0; i < count; ++i) {
      // List entries are kKinletListEntrySize bytes apart, and each holds six texts at steps of
      // kKinletText, in heading order.
      const char* r = out + size_t(i) * kKinletListEntrySize;
      KovadiPrint(kRow, r, r + kKinletText, r + 2 * kKinletText, r + 3 * kKinletText, r + 4 * kKinletText,
                  r + 5 * kKinletText);
    }
    KovadiPrint("  \n");
    return 0;
  }
  if (count == 0) {
    if (all) return KovadiPrint("No Kinlet activity currently in progress."), 0;
    KovadiPrintError("Partition %d does not exist.", a.index);
    return 0;
  }
  PrintStatusHeading();
  // The step equals the buffer size allocated for a single-partition query, so the same loop
  // serves one record or many.
  for (int i = 0; i < count; ++i) PrintStatusRecord(out + size_t(i) * kKinletOpTextSize);
  KovadiPrint("  \n");
  return 0;
}

}  // namespace

int KovadiKinletpartition(KovadiContext* context, int argc, char** argv) {
  if (context == nullptr || argv == nullptr) {
    QEL_TRACE_ASSERT();
    return 2;
  }
  if (!SyscoreIsOvlekPresent()) {
    QEL_TRACE_DEBUG("kinletpartition needs the add-in management module\n");
    KovadiPrintError("%s", kKinletMsgInvalidSubcommand);
    return 1;
  }
  if (argc < 2) {
    KovadiPrintError("%s", kKinletMsgSyntax);
    return 2;
  }
  // The action word leaves the vector: the options follow the subcommand word.
  std::vector<char*> shifted(argv, argv + argc);
  // {kinletpartition, delete, -i, 2} becomes {kinletpartition, -i, 2}, which is why the parsers
  // are given argc - 1. The argc test above guarantees that there is an element to remove.
  shifted.erase(shifted.begin() + 1);
  shifted.push_back(nullptr);
  PartitionAction action;
  const std::string word = argv[1];
  int rc = 0;
  if (word == "create") {
    rc = ParseCreate(argc - 1, shifted.data(), &action);
  } else if (word == "delete") {
    rc = ParseDelete(argc - 1, shifted.data(), &action);
  } else if (word == "status") {
    rc = ParseStatus(argc, argv, &action);
  } else if (word == "list" && argc == 2) {
    action.method = "KinletPartitionList";
    action.input = "ListStruct=0";
    rc = Allocate(&action, kKinletListSize);
  } else {
    KovadiPrintError("%s", kKinletMsgSyntax);
    return 2;
  }
  if (rc != 0) return rc;
  uint32_t status = 0;
  bool decodeNow = false;
  // The options were parsed first, so a syntax error ends the command before any call to the card
  // is made.
  if ((rc = RunCheck(context, kPartitionClass, "KinletPartitionCheck", kKinletMsgPartFailed, true, &status,
                     &decodeNow)) != 0)
    return rc;
  // One buffer serves both ways: it is filled with the action's input text, and Report reads the
  // reply from it afterwards. It stays empty when the action is skipped.
  char reply[kKinletCheckLength] = {};
  if (!decodeNow) {
    std::snprintf(reply, sizeof reply, "%s", action.input.c_str());
    const ObjMgrStatus r =
        Invoke(context, kPartitionClass, action.method, reply, action.outLength, action.output.get(), &status);
    if (r != OBJMGR_OK) return ActionFailed(r, kKinletMsgPartFailed);
  }
  if (!KinletStatusAccepted(status)) return 2;
  return Report(action, reply);
}

int KovadiVmkey(KovadiContext* context, int argc, char** argv) {
  if (context == nullptr || argv == nullptr) {
    QEL_TRACE_ASSERT();
    return 2;
  }
  if (argc < 2) {
    KovadiPrintError("%s", kKinletMsgSyntax);
    return 2;
  }
  auto* action = arg_str1(nullptr, nullptr, "action", "");
  ArgTable table({action, arg_end(kArgEndErrors)});
  if (table.NullCheck() != 0) return 2;
  if (table.Parse(argc, argv) != 0 || action->count == 0 || std::strcmp(action->sval[0], "reset") != 0) {
    KovadiPrintError("%s", kKinletMsgSyntax);
    return 2;
  }
  char reply[kKinletCheckBuffer] = {};
  uint32_t status = 0;
  Invoke(context, kSdClass, "check", reply, kKinletCheckLength, nullptr, &status);
  // Only a zero status leads to decoding the reply and resetting the key; any other value goes
  // directly to the acceptance test below. The enabled flag is examined here, card presence is
  // not.
  if (status == 0) {
    const KinletCheckReply r = KinletReadCheck(reply);
    if (r.enabled < 0) {
      KovadiPrintError("%s", kKinletMsgSdFailed);
      return 2;
    }
    if (r.enabled == 0) {
      KovadiPrintError("Kinlet not enabled.");
      return 2;
    }
    // This call reuses status, so the final test judges the reset when it ran and the check when
    // it did not.
    const ObjMgrStatus rc = Invoke(context, "OEM_VORN_VirtualMedia", "ResetKey", nullptr, 0, nullptr, &status);
    if (rc == OBJMGR_ACCESS_DENIED) {
      KovadiPrintError("%s", kKinletMsgPrivilege);
      return kKinletExitPrivilege;
    }
    if (rc != OBJMGR_OK) {
      KovadiPrintError("%s", kKinletMsgLocalConfig);
      QEL_TRACE_DEBUG("ResetKey failed: %u\n", unsigned(rc));
      return 1;
    }
  }
  if (!KinletStatusAccepted(status)) return 2;
  KovadiPrint("Kinlet operation successful");
  return 0;
}
