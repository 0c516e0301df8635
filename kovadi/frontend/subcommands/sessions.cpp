// getssninfo and closessn: the controller's open sessions; testemail and
// testtrap: test alerts.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "base/objmgr_status.h"
#include "base/strutil.h"
#include "base/trace.h"
#include "frontend/argtable.h"
#include "frontend/output.h"
#include "frontend/subcommands.h"
#include "frontend/subcommands/method_call.h"
#include "objmodel/map.h"
#include "property/actions.h"

namespace {

// Class on which the four commands below invoke their methods. Only testtrap also reads properties
// of another class, before it sends the trap.
constexpr char kQel[] = "OEM_VORN_QEL";
// Number of entries that getssninfo allocates, announces to the method and accepts back. The three
// uses must agree, because the print loop trusts the returned count once it has been compared with
// this value.
constexpr uint32_t kSessionRoom = 32;
constexpr size_t kUserNameMax = 255;
// Size of both the request and the reply buffer of closessn. With one byte for the terminator and
// five for "User=", 32 - 1 - 5 leaves 26 characters for a name.
constexpr size_t kCloseText = 32;
// "User=" and the name in the 32-byte request text.
constexpr size_t kCloseUserMax = kCloseText - 1 - 5;
constexpr char kTooLong[] = "Specified user name is too long.";
// Shared by the heading and the data rows, so the columns line up. The widths are minimums: a
// longer value is printed in full and pushes the rest of its row to the right.
constexpr char kRow[] = "%-5s %-17s %-16s %-16s %-19s";

// Prints the text as data, not as a format, and hands the code back so that a caller can report
// and leave in one return statement.
int Fail(int code, const char* text) {
  KovadiPrintError("%s", text);
  return code;
}

// Fields lie at a fixed stride inside an entry, so field 2 starts at 2 * kSessionEntryText. There
// is no bounds check here, and the caller has to terminate the field before printing it.
const char* Field(const char* entry, size_t field) { return entry + field * kSessionEntryText; }

// The index of testemail and testtrap: 0 when it is no number from 1 to 4.
bool AlertIndex(const char* text) {
  // The length limit comes before the conversion: nine digits reach at most 999999999, which fits
  // in 32 bits, so a long number cannot wrap round into the range 1 to 4.
  if (!StrIsDecimal(text) || std::strlen(text) > 9) return false;
  const uint32_t n = StrToUint32(text);
  return n >= 1 && n <= 4;
}

// Shared by testemail and testtrap, so both give the same message and exit code 2 for a bad index.
int IndexError() {
  KovadiPrintError("Invalid index value. Only index values %d - %d are permitted.", 1, 4);
  return 2;
}

}  // namespace

// Lets the method fill a local array of session entries, takes the number of valid entries from
// the text reply, then prints them. Returns 0 also when no session exists, 9 when access is denied
// and 1 for other failures.
int KovadiGetssninfo(KovadiContext* context, int argc, char** argv) {
  if (context == nullptr || argv == nullptr) {
    QEL_TRACE_ASSERT();
    return 1;
  }
  auto* user = arg_str0("u", nullptr, "", "display session info associated with a user");
  auto* plain = arg_lit0("A", nullptr, "do not display headers/labels");
  ArgTable table({user, plain, arg_end(kArgEndErrors)});
  if (table.NullCheck() != 0) {
    QEL_TRACE_ASSERT();
    return 1;
  }
  if (table.Parse(argc, argv) != 0) return Fail(1, kMsgSyntax);
  // A null name means that no filter was asked for. It later decides both whether UserName is sent
  // and which "no sessions" text is shown.
  const char* name = user->count ? user->sval[0] : nullptr;
  if (name != nullptr && std::strlen(name) > kUserNameMax) return Fail(1, kTooLong);
  // The name becomes one value in a comma-separated "key=value" list, so it has to pass this check
  // before it is appended.
  if (KovadiRefuseListText(name)) return 1;
  // The trailing () zeroes the array, so entries that were not filled in read as empty text. The
  // nothrow form returns null on failure, which the next line turns into a normal error exit.
  std::unique_ptr<char[]> sessions(new (std::nothrow) char[kSessionRoom * kSessionEntrySize]());
  if (!sessions) return Fail(1, kMsgNoMemory);
  char input[512] = {};
  // The array is handed over by address, written as a decimal number in the request text. It must
  // therefore stay allocated until the call returns, and NumSessions must not exceed the entries
  // allocated.
  std::snprintf(input, sizeof input, "SessionArray=%" PRIuPTR ",NumSessions=%d",
                reinterpret_cast<uintptr_t>(sessions.get()), int(kSessionRoom));
  if (name != nullptr) {
    const size_t used = std::strlen(input);
    // Appends behind the text already written. The longest request fits in 512 bytes: at most 48
    // characters for the first two keys with a 64-bit address, 10 for ",UserName=" and 255 for the
    // name make 313.
    std::snprintf(input + used, sizeof input - used, ",UserName=%s", name);
  }
  char output[512] = {};
  const MethodResult r = KovadiInvoke(context, kQel, "GetSessionInfo", input, sizeof output, output);
  // Status 2 means access denied and has its own exit code, so it is tested before the general
  // failure check, which would otherwise hide it.
  if (r.status == 2) return Fail(9, kMsgPrivilege);
  char count[16] = {};
  if (r.status != 0 || r.methodStatus != 0) return Fail(1, "Unable to get session info from the QEL.");
  // The count comes from the reply and bounds the loop over the array. A missing count, or one
  // above 32, ends the command before an entry beyond the array could be read.
  if (StrGetKeyValue(output, "NumSessions", sizeof count, count) != kStrOk || StrToUint32(count) > kSessionRoom) {
    QEL_TRACE_ASSERT();
    return Fail(1, "Unable to get session info from the QEL.");
  }
  const uint32_t n = StrToUint32(count);
  if (n == 0) {
    KovadiPrint(name != nullptr ? "No active sessions currently exist for the specified user."
                                : "No active sessions currently exist.");
    return 0;
  }
  if (plain->count == 0) {
    KovadiPrint(kRow, "SSNID", "Type", "User", "IP Address", "Login Date/Time");
    KovadiPrint("%s", std::string(75, '-').c_str());
  }
  for (uint32_t i = 0; i < n; ++i) {
    char* e = sessions.get() + size_t(i) * kSessionEntrySize;
    // Puts a terminator in the last byte of the six fields, so that a completely filled field
    // cannot run on into the next one when printed. For f = 0 this is byte kSessionEntryText - 1,
    // for f = 1 byte 2 * kSessionEntryText - 1.
    for (size_t f = 0; f < 6; ++f) e[(f + 1) * kSessionEntryText - 1] = '\0';
    if (plain->count) {
      // The -A form quotes the values, so a program can split the row even if a value contains
      // spaces. Both forms print the fields in the order 5, 1, 0, 2, 3, which matches the headings
      // above and not the order in memory.
      KovadiPrint("\"%s\" \"%s\" \"%s\" \"%s\" \"%s\"", Field(e, 5), Field(e, 1), Field(e, 0), Field(e, 2),
                  Field(e, 3));
    } else {
      KovadiPrint(kRow, Field(e, 5), Field(e, 1), Field(e, 0), Field(e, 2), Field(e, 3));
    }
  }
  return 0;
}

// Turns one of the options -i, -u or -a into a single "key=value" request for CloseSsn, and picks
// the success message by the same option.
int KovadiClosessn(KovadiContext* context, int argc, char** argv) {
  if (context == nullptr || argv == nullptr) {
    QEL_TRACE_ASSERT();
    return 1;
  }
  auto* id = arg_str0("i", nullptr, "value", "");
  auto* user = arg_str0("u", nullptr, "WORD", "");
  auto* all = arg_lit0("a", nullptr, "");
  ArgTable table({id, user, all, arg_end(kArgEndErrors)});
  if (table.NullCheck() != 0) {
    QEL_TRACE_ASSERT();
    return 1;
  }
  if (table.Parse(argc, argv) != 0) return Fail(1, kMsgSyntax);
  // Reduces each count to 0 or 1 before adding, so the sum is the number of different options
  // given. The options select different targets and cannot be combined.
  if ((id->count ? 1 : 0) + (user->count ? 1 : 0) + (all->count ? 1 : 0) > 1)
    return Fail(1, "More than one option is not allowed with this command.");
  char request[kCloseText] = {};
  int session = 0;
  if (id->count) {
    // Zero doubles as the mark for text that is not a decimal number, so such text and a literal 0
    // both end in the "Invalid Session ID" message.
    session = StrIsDecimal(id->sval[0]) ? int(StrToUint32(id->sval[0]) & 0xFFFFu) : 0;
    if (session == 0) return Fail(1, "Invalid Session ID.");
    std::snprintf(request, sizeof request, "SessionID=%d", session);
  } else if (user->count) {
    // Must come before the formatting: snprintf would silently cut a longer name, and the request
    // would then name a different user. A name of 26 characters gives 31 in all and just leaves
    // room for the terminator.
    if (std::strlen(user->sval[0]) > kCloseUserMax) return Fail(1, kTooLong);
    if (KovadiRefuseListText(user->sval[0])) return 1;
    std::snprintf(request, sizeof request, "User=%s", user->sval[0]);
  } else if (all->count) {
    std::snprintf(request, sizeof request, "All=%d", 1);
  }
  char output[kCloseText] = {};
  const MethodResult r = KovadiInvoke(context, kQel, "CloseSsn", request, sizeof output, output);
  if (r.status == 2) return Fail(9, kMsgPrivilege);
  if (r.status != 0) {
    KovadiPrintError("%s", kKovadiLocalConfigDisabledText);
    QEL_TRACE_DEBUG("Error Code = %d\n", int(r.status));
    return 1;
  }
  if (r.methodStatus != 0) {
    KovadiPrint("ERROR: Session %d close failed", session);
    return 1;
  }
  if (id->count) {
    KovadiPrint("Session %d closed successfully", session);
  } else if (user->count) {
    KovadiPrint("Session(s) of user \"%s\" closed successfully", user->sval[0]);
  } else {
    KovadiPrint("All sessions closed successfully");
  }
  return 0;
}

// Reads its arguments by position, without an argument table: "-i" has to be argv[1] and the index
// argv[2]. A failed call returns 2, while a call that worked but could not send the mail returns
// 1.
int KovadiTestemail(KovadiContext* context, int argc, char** argv) {
  if (context == nullptr || argv == nullptr) {
    QEL_TRACE_ASSERT();
    return 2;
  }
  if (argc != 3) return Fail(2, kMsgSyntax);
  if (std::strcmp(argv[1], "-i") != 0)
    return Fail(2, "Invalid syntax. The requestsed subcommand requires -i <index> to\nbe specified.");
  // The check has to precede the request, because the text of argv[2] itself is passed on, not the
  // parsed number.
  if (!AlertIndex(argv[2])) return IndexError();
  std::string input = std::string("Index=") + argv[2];
  const MethodResult r = KovadiInvoke(context, kQel, "TestEmail", input.data());
  if (r.status == 2) return Fail(9, kMsgPrivilege);
  if (r.status != 0) {
    QEL_TRACE_ASSERT();
    KovadiPrintError("%s", kKovadiLocalConfigDisabledText);
    QEL_TRACE_DEBUG("CIM_STATUS = %d, FuncStatus = %d\n", int(r.status), int(r.methodStatus));
    return 2;
  }
  // The call itself succeeded here and the method reported the failure, hence the advice about
  // configuration instead of the general error text.
  if (r.methodStatus != 0) {
    KovadiPrint("Unable to send test email. Please make sure that your email alerts\nhave been configured correctly "
                "and connectivity to \nthe SMTP server exists.");
    return 1;
  }
  KovadiPrint("Test email sent successfully");
  return 0;
}

// Checks that the trap is enabled and has a destination before it asks for the test trap, so the
// user gets a specific reason instead of a general send failure. The arguments are read by
// position, as in testemail.
int KovadiTesttrap(KovadiContext* context, int argc, char** argv) {
  if (context == nullptr || argv == nullptr) {
    QEL_TRACE_ASSERT();
    return 2;
  }
  if (argc != 3 || std::strcmp(argv[1], "-i") != 0) return Fail(2, kMsgSyntax);
  if (!AlertIndex(argv[2])) return IndexError();
  // Selects one instance of the class by its index: "-i 3" gives "OEM_VORN_PET.EventIndex=3". Both
  // property reads below use this path.
  const std::string path = std::string("OEM_VORN_PET.EventIndex=") + argv[2];
  char enabled[32] = {};
  uint32_t status = context->mapApiTable->ops.GetProperty(context->session, path.c_str(), "Enabled", 32, enabled);
  // A missing class means that the trap settings are unavailable as a whole, so it gets exit code
  // 11 and must be tested before the general status check.
  if (status == OBJMGR_NO_SUCH_CLASS) {
    QEL_TRACE_DEBUG("trap settings unavailable, status = %u\n", status);
    return Fail(11, "The trap settings cannot be read.");
  }
  if (status != 0) {
    QEL_TRACE_DEBUG("Enabled read failed, status = %u\n", status);
    return Fail(1, kKovadiLocalConfigDisabledText);
  }
  // Ensures a terminator even if the value filled the buffer, since StrToBoolean reads it as a
  // string.
  enabled[sizeof enabled - 1] = '\0';
  // Only a result of 1 counts as enabled; a value read as false and one that gives any other
  // result both stop the command here.
  if (StrToBoolean(enabled) != 1) return Fail(1, "Trap at specified index is not currently enabled.");
  // The getter refuses a buffer of 32 bytes or less.
  char address[64] = {};
  status = context->mapApiTable->ops.GetProperty(context->session, path.c_str(), "DestinationAddress",
                                                 sizeof address, address);
  // The trap provider answers a failed read with an empty value.
  if (status == 0 && address[0] == '\0') status = OBJMGR_FAILED;
  if (status != 0) {
    QEL_TRACE_DEBUG("DestinationAddress read failed, status = %u\n", status);
    return Fail(1, kKovadiLocalConfigDisabledText);
  }
  address[sizeof address - 1] = '\0';
  if (std::strcmp(address, "0.0.0.0") == 0) return Fail(1, "Trap destination address must be configured.");
  std::string input = std::string("Index=") + argv[2];
  const MethodResult r = KovadiInvoke(context, kQel, "TestTrap", input.data());
  if (r.status == 2) return Fail(9, kMsgPrivilege);
  if (r.status != 0) {
    KovadiPrintError("%s", kKovadiLocalConfigDisabledText);
    QEL_TRACE_DEBUG("TestTrap failed, status = %u\n", r.status);
    return 2;
  }
  // The method ran but could not send the trap, which returns 1; the failed call above returns 2.
  if (r.methodStatus != 0)
    return Fail(1, "Unable to send test trap. Please make sure that your trap\nhas been configured correctly and "
                   "connectivity to \nthe destination endpoint exists.");
  KovadiPrint("Test trap sent successfully");
  return 0;
}

int KovadiGetssninfoHelp(KovadiContext*) {
  return KovadiPrintHelpText("getssninfo", "display session information",
                             {"kovadi getssninfo [-u] [-A]\n", "-u : show only sessions associated with a specific user",
                              "-A : do not show headers or labels\n"});
}

int KovadiClosessnHelp(KovadiContext*) {
  // The three forms are listed as alternatives because KovadiClosessn refuses more than one of
  // them in a single command.
  return KovadiPrintHelpText(
      "closessn", "close a session",
      {"kovadi closessn -i <session ID>", "kovadi closessn -a", "kovadi closessn -u <username>",
       "NOTE: Session executing this command can not be closed.\n", "Usage Examples: ",
       "=================================", " ", "- Close session 1234.", "    kovadi closessn -i 1234", " ",
       "- Close all sessions for user root.", "    kovadi closessn -u root", " ", "- Close all sessions.",
       "    kovadi closessn -a"});
}

int KovadiTestemailHelp(KovadiContext*) {
  // The order shown is binding: KovadiTestemail expects "-i" first and the index directly after
  // it.
  return KovadiPrintHelpText("testemail", "test QEL e-mail notifications",
                             {"kovadi testemail -i <index>\n", "-i : index of email alert to test"});
}

int KovadiTesttrapHelp(KovadiContext*) {
  return KovadiPrintHelpText("testtrap", "test QEL SNMP trap notifications",
                             {"kovadi testtrap -i <index>\n", "-i : index of the trap to test"});
}
