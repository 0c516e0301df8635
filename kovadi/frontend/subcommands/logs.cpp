// The log subcommands: getsel, getqellog and gettracelog over one reader,
// clrsel and clrqellog, and the core dump and crash screen actions.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "base/strutil.h"
#include "base/trace.h"
#include "frontend/argtable.h"
#include "frontend/dispatch.h"
#include "frontend/output.h"
#include "frontend/subcommands.h"
#include "frontend/terminal.h"
#include "objmodel/map.h"

namespace {

// Layout and selection bits. ParseLogOptions sets them; PrintRecord, Page and PrintLog read them.
constexpr uint32_t kOptCount = 0x01, kOptStart = 0x02, kOptMore = 0x04, kOptInfo = 0x08, kOptOneLine = 0x10,
                   kOptBare = 0x20, kOptRawToo = 0x40, kOptRawOnly = 0x80;
// Interface mode in which --more is refused as unsupported.
constexpr uint32_t kInterfaceNoMore = 56;
// Interface mode in which Page returns at once, without a flush or a prompt.
constexpr uint32_t kInterfaceNoPaging = 2;
constexpr int kScreenLines = 20;
constexpr size_t kBufferSize = 1024;
constexpr size_t kCoredumpSize = 65536;
// The label "Description: " takes 13 columns, so a text of 67 characters reaches column 80 and is
// counted as two lines. Without the label the same point is reached at 80 characters, one above
// kBareWide.
constexpr size_t kLabelledWide = 67;
constexpr size_t kBareWide = 79;
constexpr char kRule[] = "-------------------------------------------------------------------------------";
static_assert(sizeof kRule - 1 == 79);
constexpr char kSyntax[] = "The syntax of the command specified is not correct.";
constexpr char kNoOptions[] = "Invalid syntax. The specified subcommand does not require any options.";
constexpr char kNoPrivilege[] = "Insufficient user privileges to perform operation.";

// Maps the severity number, kept as text just as the log delivers it, to the word shown.
struct SeverityWord {
  const char* text;
  const char* word;  // nullptr: left out
};
constexpr SeverityWord kSeverityWords[] = {
    {"0", "Unknown"}, {"1", "Informational"}, {"2", "Ok"},           {"3", "Non-Critical"},
    {"4", "Critical"}, {"5", "Non-Recoverable"}, {"255", nullptr},
};

// The word shown for a severity text; nullptr when none is shown.
const char* SeverityText(const char* severity) {
  if (severity == nullptr) return nullptr;
  for (const SeverityWord& row : kSeverityWords)
    if (std::strcmp(row.text, severity) == 0) return row.word;
  return "Unknown";
}

// Holds pointers only, no copies, so a record must be printed before PrintLog clears its buffer
// for the next one. A null field is left out of the output.
struct Record {
  const char* number;
  const char* timestamp;
  const char* source;
  const char* severity;  // the word, or nullptr
  const char* description;
  const char* logData;
};

// Prints one record in the layout of the options; the lines it adds to the screen.
int PrintRecord(const Record& r, uint32_t mask) {
  // A record without log data falls through and is printed in the layout that the other options
  // select.
  if ((mask & kOptRawOnly) && r.logData != nullptr) {
    KovadiPrint("%s", r.logData);
    return 0;
  }
  if (mask & kOptOneLine) {
    std::string line;
    // Joins the parts that exist with one blank after each; a missing severity therefore leaves no
    // gap before the description.
    for (const char* part : {r.timestamp, r.source, r.severity}) {
      if (part == nullptr) continue;
      line += part;
      line += ' ';
    }
    if (r.description != nullptr) line += r.description;
    // Cuts the line to 1023 characters, the text that a buffer of kBufferSize would hold with its
    // terminator.
    if (line.size() >= kBufferSize) line.resize(kBufferSize - 1);
    if (!line.empty()) KovadiPrint("%s", line.c_str());
    int lines = 1;
    if ((mask & kOptRawToo) && r.logData != nullptr) KovadiPrint("%s", r.logData);
    if (r.logData != nullptr && std::strlen(r.logData) > kBareWide) ++lines;
    return lines;
  }
  const bool bare = (mask & kOptBare) != 0;
  int lines = 0;
  // Prints one field with or without its label and adds the given number of screen lines. A null
  // field prints nothing and adds nothing.
  const auto value = [&](const char* label, const char* text, int counted) {
    if (text == nullptr) return;
    if (bare) {
      KovadiPrint("%s", text);
    } else {
      KovadiPrint("%s%s", label, text);
    }
    lines += counted;
  };
  // The record number exists only in the labelled layout; -A drops the whole line, not just its
  // label.
  if (!bare && r.number != nullptr) {
    KovadiPrint("Record:      %s", r.number);
    ++lines;
  }
  value("Date/Time:   ", r.timestamp, 1);
  value("Source:      ", r.source, 1);
  value("Severity:    ", r.severity, 0);
  if (mask & kOptRawToo) value("Log Data:    ", r.logData, 1);
  if (r.description != nullptr) {
    const size_t n = std::strlen(r.description);
    // Counts a second line for a text that wraps: 67 characters with the label or 80 without it,
    // by the two limits above.
    value("Description: ", r.description, 1 + ((bare ? n > kBareWide : n >= kLabelledWide) ? 1 : 0));
  }
  KovadiPrint("%s", kRule);
  // The extra line is the rule that closes each record.
  return lines + 1;
}

// false when the user quit at the prompt.
bool Page(KovadiContext* context, uint32_t mask, int* lines) {
  if (context->interfaceMode == kInterfaceNoPaging) return true;
  // Brings the record to the screen before a possible wait for a key, and also after each record
  // when --more is not given.
  KovadiFlushOutput();
  // Checked between records only, so a record is not split: the prompt comes after the one that
  // brings the count to 20 or more.
  if (!(mask & kOptMore) || *lines < kScreenLines) return true;
  const char key = KovadiReadKey([] { KovadiPrintPartial("[more]"); });
  // An empty string padded to 77 columns between two carriage returns overwrites the "[more]"
  // prompt.
  KovadiPrintPartial("\r%77s\r", "");
  if (key == 'q' || key == 'Q') return false;
  *lines = 0;
  return true;
}

// count and start have a meaning only when their bit is set in mask; 0 stands for not given.
struct LogOptions {
  uint32_t mask = 0;
  int count = 0;
  int start = 0;
};

// 0 with the options, else the exit code (its message printed).
int ParseLogOptions(KovadiContext* context, int argc, char** argv, const char* log, LogOptions* o) {
  auto* c = arg_int0("c", "count", "<count>", "");
  auto* s = arg_int0("s", "start", "<start>", "");
  auto* more = arg_lit0(nullptr, "more", "");
  auto* i = arg_lit0("i", nullptr, "");
  auto* one = arg_lit0("o", nullptr, "");
  auto* a = arg_lit0("A", nullptr, "");
  auto* e = arg_lit0("E", nullptr, "");
  auto* r = arg_lit0("R", nullptr, "");
  auto* end = arg_end(kArgEndErrors);
  // The end marker must come last: argtable finds the end of the table, and stores its parse
  // errors, there.
  ArgTable table{c, s, more, i, one, a, e, r, end};
  if (table.NullCheck() != 0) return 2;
  if (table.Parse(argc, argv) != 0) {
    KovadiPrintError("%s", kSyntax);
    return 2;
  }
  if (i->count > 0) o->mask |= kOptInfo;
  if (one->count > 0) o->mask |= kOptOneLine;
  if (a->count > 0) o->mask |= kOptBare;
  // The raw options -E and -R are accepted for this log only.
  const bool sel = std::strcmp(log, "SEL") == 0;
  // Each option given adds its bit unless its rule refuses it, in this order.
  const struct {
    bool given;
    // Worked out for every row when the array is built, given or not. That is why the -c and -s
    // rows test their own count before looking at ival[0].
    bool refused;
    const char* message;
    uint32_t bit;
  } rules[] = {
      {e->count > 0, !sel, "The -E option is not valid for the specified log.", kOptRawToo},
      {r->count > 0, !sel, "The -R option is not valid for the specified log.", kOptRawOnly},
      {more->count > 0, context->interfaceMode == kInterfaceNoMore,
       "The -m option is not supported by the interface being used.", kOptMore},
      {c->count > 0, c->count > 0 && c->ival[0] < 1, "The number of records to display must be greater than zero.",
       kOptCount},
      {s->count > 0, s->count > 0 && s->ival[0] < 1, "The starting record must be greater than zero.", kOptStart},
  };
  // The first refused option is the one reported: "-E -c 0" on getqellog complains about -E and
  // does not get to the count.
  for (const auto& rule : rules) {
    if (!rule.given) continue;
    if (rule.refused) {
      KovadiPrintError("%s", rule.message);
      return 2;
    }
    o->mask |= rule.bit;
  }
  // Both values are at least 1 from here on, which makes the conversions to unsigned in PrintLog
  // and KovadiGetLog harmless.
  if (c->count > 0) o->count = c->ival[0];
  if (s->count > 0) o->start = s->ival[0];
  // -i goes alone or with -A: "-i -A" gives 0x28 and passes, "-i -c 5" gives 0x09 and is a syntax
  // error.
  if ((o->mask & kOptInfo) && o->mask != kOptInfo && o->mask != (kOptInfo | kOptBare)) {
    KovadiPrintError("%s", kSyntax);
    return 2;
  }
  return 0;
}

// Expects at least one record and a start within the total; KovadiGetLog has checked both before
// the call.
int PrintLog(KovadiContext* context, const LogOptions& o, const char* log, uint32_t total) {
  const MapApiTable& api = context->mapApiTable->ops;
  const uint32_t first = (o.mask & kOptStart) ? uint32_t(o.start) : 1;
  const uint64_t count = (o.mask & kOptCount) ? uint64_t(o.count) : total;
  // Computed in 64 bits because start plus count can exceed 32. With 10 records, "-s 8 -c 5" gives
  // an end of 12, limited to 10, so records 8, 9 and 10 are shown.
  const uint64_t end = uint64_t(first) + count - 1;
  const uint32_t last = end < total ? uint32_t(end) : total;
  alignas(8) char buffer[kBufferSize];
  int lines = 0;
  for (uint32_t n = first; n <= last; ++n) {
    // The same buffer serves every record, so it is cleared first and nothing of the previous
    // record remains.
    std::memset(buffer, 0, sizeof buffer);
    InstanceBuffer* instance = api.InstanceInit(buffer, sizeof buffer);
    if (instance == nullptr) {
      KovadiPrintError("Insufficient resources to perform operation.");
      return 3;
    }
    char path[160];
    // Names a single record, for example "OEM_VORN_LogRecord.LogName=SEL,RecordNum=3".
    std::snprintf(path, sizeof path, "%s.%s=%s,%s=%u", "OEM_VORN_LogRecord", "LogName", log, "RecordNum", n);
    // The first record that cannot be read ends the run with 1; those before it have already been
    // printed.
    if (api.GetInstance(context->session, path, nullptr, instance) != OBJMGR_OK) {
      KovadiPrintError("Unable to read available log records.");
      return 1;
    }
    const auto get = [&](const char* name) { return api.InstanceGetPropertyValue(instance, name); };
    const Record r{get("RecordNum"), get("Timestamp"), get("Source"), SeverityText(get("Severity")),
                   get("Description"), get("LogData")};
    lines += PrintRecord(r, o.mask);
    // Quitting at the prompt is a normal end, not a failure.
    if (!Page(context, o.mask, &lines)) return 0;
  }
  return 0;
}

// Common body of getsel, getqellog and gettracelog, which differ only in the log name. It reads
// the record total first, because the range check, -i and the empty-log case depend on it.
int KovadiGetLog(KovadiContext* context, int argc, char** argv, const char* log) {
  if (context == nullptr || argv == nullptr) {
    QEL_TRACE_ASSERT();
    return 2;
  }
  LogOptions o;
  if (const int rc = ParseLogOptions(context, argc, argv, log, &o); rc != 0) return rc;
  char logPath[96];
  std::snprintf(logPath, sizeof logPath, "%s.%s=%s", "OEM_VORN_MessageLog", "Name", log);
  char text[kBufferSize] = {};
  const ObjMgrStatus status =
      context->mapApiTable->ops.GetProperty(context->session, logPath, "NumRecords", sizeof text, text);
  if (status == OBJMGR_ACCESS_DENIED) {
    KovadiPrintError("%s", kNoPrivilege);
    return 9;
  }
  if (status != OBJMGR_OK) return 1;
  const uint32_t total = StrToUint32(text);
  // Tested before the empty-log case: "-s 1" on an empty log is refused with 1, while the same
  // command without -s reports no records and returns 0.
  if ((o.mask & kOptStart) && total < uint32_t(o.start)) {
    KovadiPrintError("Starting record specified exceeds number of records available.");
    return 1;
  }
  if (o.mask & kOptInfo) {
    // With -A the bare number is printed, without its label.
    if (o.mask & kOptBare) {
      KovadiPrint("%u", total);
    } else {
      KovadiPrint("Total Records: %d", int(total));
    }
    return 0;
  }
  // An empty log is no error. This return also keeps the promise to PrintLog that there is at
  // least one record.
  if (total == 0) {
    KovadiPrint("There are no records available to display.");
    return 0;
  }
  return PrintLog(context, o, log, total);
}

// Negative, so that it cannot be mistaken for one of the exit codes that Invoke returns.
constexpr int kGoOn = -1;

int NoOptions() {
  KovadiPrintError("%s", kNoOptions);
  return 2;
}

// A method of a subcommand that takes no options: kGoOn with both statuses,
// or the exit code of a refused call (its message printed).
int Invoke(KovadiContext* context, int argc, const char* path, const char* method, char* input, ObjMgrStatus* status,
           uint32_t* methodStatus) {
  // Refuses options before the controller is called, so a mistyped clear or delete changes
  // nothing.
  if (argc > 1) return NoOptions();
  *methodStatus = 0;
  *status = context->mapApiTable->ops.InvokeMethod(context->session, path, method, input, 0, nullptr, methodStatus);
  // Denied access is handled here for all callers. Other failures are left to them, as their
  // messages and exit codes differ.
  if (*status == OBJMGR_ACCESS_DENIED) {
    KovadiPrintError("%s", kNoPrivilege);
    return 9;
  }
  return kGoOn;
}

// What differs between clearing the SEL and the QEL log.
struct ClearText {
  const char* log;
  const char* done;
  const char* failed;
  // Chooses KovadiPrint instead of KovadiPrintError for the failure text; set for the QEL log, not
  // for the SEL.
  bool failedOnStdout;
  // Label for the method status in the trace line; the user does not see it.
  const char* statusName;
};

int ClearLog(KovadiContext* context, int argc, const ClearText& t) {
  char path[96];
  std::snprintf(path, sizeof path, "%s.%s=%s", "OEM_VORN_MessageLog", "Name", t.log);
  ObjMgrStatus status = OBJMGR_OK;
  uint32_t methodStatus = 0;
  if (const int rc = Invoke(context, argc, path, "Clear", nullptr, &status, &methodStatus); rc != kGoOn) return rc;
  // Both must be good: the call went through and the method reported 0. Either failure leads to
  // the same text and exit code 2.
  if (status == OBJMGR_OK && methodStatus == 0) {
    KovadiPrint("%s", t.done);
    return 0;
  }
  QEL_TRACE_ASSERT();
  if (t.failedOnStdout) {
    KovadiPrint("%s", t.failed);
  } else {
    KovadiPrintError("%s", t.failed);
  }
  QEL_TRACE_DEBUG("CIM_STATUS = %d, %s = %d\n", int(status), t.statusName, int(methodStatus));
  return 2;
}

// DeleteCoredump and ClearAsrScreen on the controller.
int ControllerAction(KovadiContext* context, int argc, const char* method, const char* done, const char* name) {
  // KovadiCoredumpdelete and KovadiClearasrscreen pass their context on unchecked and rely on this
  // test.
  if (context == nullptr) {
    QEL_TRACE_ASSERT();
    return 2;
  }
  ObjMgrStatus status = OBJMGR_OK;
  uint32_t methodStatus = 0;
  if (const int rc = Invoke(context, argc, "OEM_VORN_QEL", method, nullptr, &status, &methodStatus); rc != kGoOn)
    return rc;
  if (status == OBJMGR_OK) {
    // Method status 5 counts as done too. For GetCoredump the same value is shown as no coredump
    // being available.
    if (methodStatus == 0 || methodStatus == 5) {
      KovadiPrint("%s", done);
      return 0;
    }
    KovadiPrintError("%s", kKovadiLocalConfigDisabledText);
    // The text is the same as for a failed call; the exit code tells them apart: 1 when the method
    // answered with an error, 2 when the call did not go through.
    return 1;
  }
  QEL_TRACE_ERROR("InvokeMethod failed for %s operation, cimstatus = %d, status = %u\n", name, int(status),
                  methodStatus);
  KovadiPrintError("%s", kKovadiLocalConfigDisabledText);
  return 2;
}

int KovadiLogHelp(const char* name, const char* description) {
  // Only getsel lists -E and -R, in line with the rule in ParseLogOptions that refuses them for
  // other logs.
  const bool sel = std::strcmp(name, "getsel") == 0;
  KovadiPrint("%s", "");
  KovadiPrint("%s -- %s", name, description);
  KovadiPrint("\nUsage:\n");
  if (sel) {
    KovadiPrint(" kovadi %s [-s <start>] [-c <count>] [-A] [-o] [-E] [-R] [--more]", name);
  } else {
    KovadiPrint(" kovadi %s [-s <start>] [-c <count>] [--more] [-A] [-o]", name);
  }
  KovadiPrint(" kovadi %s -i [-A]", name);
  KovadiPrint("%s", "");
  KovadiPrint("%s", kRule);
  KovadiPrint("%s", "");
  KovadiPrint("Valid Options:\n");
  KovadiPrint(" -s : starting record number");
  KovadiPrint(" -c : number of records to display");
  KovadiPrint(" -i : display number of total records available");
  KovadiPrint(" --more : display a screen at a time");
  KovadiPrint(" -A : do not display headers or labels");
  KovadiPrint(" -o : display each record on a single line");
  if (sel) {
    KovadiPrint(" -E : display RAW SEL data along with other record data");
    KovadiPrint(" -R : display only RAW SEL data for each record");
  }
  KovadiPrint("%s", "");
  KovadiPrint("%s", kRule);
  KovadiPrint("%s", "");
  KovadiPrint("Usage Examples:\n");
  KovadiPrint("- Display entire log:\n");
  KovadiPrint("  kovadi %s\n", name);
  KovadiPrint("- Display number of records in log:\n");
  KovadiPrint("  kovadi %s -i\n", name);
  KovadiPrint("%s", kRule);
  KovadiPrint("%s", "");
  return 0;
}

// Help for the subcommands that take no options.
int ShortHelp(const char* name, const char* description) {
  KovadiPrint("%s -- %s", name, description);
  KovadiPrint("\nUsage:\n");
  KovadiPrint("kovadi %s\n", name);
  return 0;
}

}  // namespace

int KovadiGetsel(KovadiContext* context, int argc, char** argv) { return KovadiGetLog(context, argc, argv, "SEL"); }
int KovadiGetqellog(KovadiContext* context, int argc, char** argv) {
  return KovadiGetLog(context, argc, argv, "QELLOG");
}
int KovadiGettracelog(KovadiContext* context, int argc, char** argv) {
  return KovadiGetLog(context, argc, argv, "TRACELOG");
}

int KovadiClrsel(KovadiContext* context, int argc, char** argv) {
  // ClearLog uses the context without a test, so this check has to come first.
  if (context == nullptr || argv == nullptr) {
    QEL_TRACE_ASSERT();
    return 2;
  }
  return ClearLog(context, argc,
                  {"SEL", "The SEL was cleared successfully",
                   "Unable to clear the SEL. \nPossible reason may be that Local Configuration using KOVADI is disabled.",
                   false, "FuncStatus"});
}

int KovadiClrqellog(KovadiContext* context, int argc, char**) {
  if (context == nullptr) {
    QEL_TRACE_ASSERT();
    return 2;
  }
  return ClearLog(context, argc,
                  {"QELLOG", "The QEL log was cleared successfully",
                   "Unable to clear the QEL log. \nPossible reason may be that Local Configuration using KOVADI is "
                   "disabled.",
                   true, "method status"});
}

int KovadiCoredump(KovadiContext* context, int argc, char**) {
  if (context == nullptr) {
    QEL_TRACE_ASSERT();
    return 2;
  }
  // Checked ahead of the allocation; the same test in Invoke would come only after it.
  if (argc > 1) return NoOptions();
  // The trailing parentheses zero the buffer, so it reads as empty if the method writes nothing.
  // nothrow turns a failed allocation into the null tested below.
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kCoredumpSize]());
  if (!buffer) {
    KovadiPrintError("Unable to allocate memory needed to perform operation.");
    return 503;
  }
  // The address travels in full: cut to 32 bits it would name other memory.
  char input[96];
  // The method receives the buffer's address as decimal text and fills it during the call, so the
  // buffer must live until Invoke returns. Even a 20-digit address makes only 40 characters.
  std::snprintf(input, sizeof input, "Buffer=%" PRIuPTR ",Length=%d", reinterpret_cast<uintptr_t>(buffer.get()),
                int(kCoredumpSize));
  ObjMgrStatus status = OBJMGR_OK;
  uint32_t methodStatus = 0;
  if (const int rc = Invoke(context, argc, "OEM_VORN_QEL", "GetCoredump", input, &status, &methodStatus); rc != kGoOn)
    return rc;
  if (status == OBJMGR_OK) {
    // Gives up the last byte so that the %s below stops inside the buffer, even if the method
    // filled all 65536 bytes.
    buffer[kCoredumpSize - 1] = '\0';
    // Success with an empty buffer is treated like method status 5: no coredump is available, and
    // the exit code is 0.
    if (methodStatus == 0 && buffer[0] != '\0') {
      KovadiPrint("%s", buffer.get());
    } else if (methodStatus == 0 || methodStatus == 5) {
      KovadiPrint("There is no coredump currently available.");
    } else {
      KovadiPrintError("%s", kKovadiLocalConfigDisabledText);
      return 1;
    }
    return 0;
  }
  QEL_TRACE_ERROR("InvokeMethod failed for coredump operation, cimstatus = %d, status = %u\n", int(status),
                  methodStatus);
  KovadiPrintError("%s", kKovadiLocalConfigDisabledText);
  return 2;
}

int KovadiCoredumpdelete(KovadiContext* context, int argc, char**) {
  return ControllerAction(context, argc, "DeleteCoredump", "Coredump request completed successfully", "coredumpdelete");
}
int KovadiClearasrscreen(KovadiContext* context, int argc, char**) {
  return ControllerAction(context, argc, "ClearAsrScreen", "ASR request completed successfully", "clearasr");
}

// The help functions do not use their context, so it may be null.
int KovadiGetselHelp(KovadiContext*) {
  return KovadiLogHelp("getsel", "display records from the System Event Log (SEL)");
}
int KovadiGetqellogHelp(KovadiContext*) { return KovadiLogHelp("getqellog", "display the QEL log"); }
int KovadiGettracelogHelp(KovadiContext*) {
  return KovadiLogHelp("gettracelog", "display the QEL diagnostic trace log");
}
int KovadiClrselHelp(KovadiContext*) { return ShortHelp("clrsel", "clear the System Event Log (SEL)"); }
int KovadiClrqellogHelp(KovadiContext*) { return ShortHelp("clrqellog", "clear the QEL log"); }
int KovadiCoredumpHelp(KovadiContext*) { return ShortHelp("coredump", "display the last QEL coredump"); }
int KovadiCoredumpdeleteHelp(KovadiContext*) {
  return ShortHelp("coredumpdelete", "delete the last QEL coredump");
}
int KovadiClearasrscreenHelp(KovadiContext*) {
  return ShortHelp("clearasrscreen", "clear the last ASR (crash) screen");
}
