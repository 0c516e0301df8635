// vmdisconnect, remoteimage and localconredirdisable: virtual-media
// connections, the remote image share and the remote console switch.
#include <cstdlib>
#include <cstring>

#include "base/strutil.h"
#include "base/trace.h"
#include "frontend/argtable.h"
#include "frontend/output.h"
#include "frontend/subcommands.h"
#include "frontend/subcommands/kinlet_common.h"
#include "property/syscore.h"

namespace {

constexpr char kShareClass[] = "OEM_VORN_RemoteImage";
constexpr char kMsgStateUnknown[] = "Unable to determine current Remote Image state.";
constexpr uint16_t kValueBuffer = 512;

// 0 when written, else the exit code (messages printed).
int Set(KovadiContext* c, const char* path, const char* property, const char* value) {
  // A refusal for lack of rights gets its own message and exit code, so callers pass a nonzero
  // result on unchanged.
  const ObjMgrStatus rc = c->mapApiTable->ops.SetProperty(c->session, path, property, value);
  if (rc == OBJMGR_OK) return 0;
  if (rc == OBJMGR_ACCESS_DENIED) {
    KovadiPrintError("%s", kKinletMsgPrivilege);
    return kKinletExitPrivilege;
  }
  QEL_TRACE_ERROR("SetProperty %s->%s failed: %u\n", path, property, unsigned(rc));
  KovadiPrintError("%s", kKinletMsgLocalConfig);
  return 1;
}

// Reads one property of the share class into value and returns 0, or prints why not and returns
// the exit code. Taking the array by reference keeps sizeof at 512 bytes; with a plain pointer,
// both the memset and the length given to GetProperty would shrink to the pointer's size.
int Get(KovadiContext* c, const char* property, char (&value)[kValueBuffer]) {
  // Status reads three properties into one buffer, so clearing it keeps text of the previous one
  // from showing behind a shorter value.
  std::memset(value, 0, sizeof value);
  const ObjMgrStatus rc = c->mapApiTable->ops.GetProperty(c->session, kShareClass, property, sizeof value, value);
  if (rc == OBJMGR_OK) return 0;
  if (rc == OBJMGR_ACCESS_DENIED) {
    KovadiPrintError("%s", kKinletMsgPrivilege);
    return kKinletExitPrivilege;
  }
  QEL_TRACE_ERROR("GetProperty %s->%s failed: %u\n", kShareClass, property, unsigned(rc));
  KovadiPrintError("%s", kMsgStateUnknown);
  return 1;
}

// Leading digits decide: "1" is on, while "0" and text that does not start with a number, such as
// "true", convert to 0 and count as off.
bool Enabled(const char* value) { return std::strtoul(value, nullptr, 10) != 0; }

int Status(KovadiContext* c) {
  char value[kValueBuffer];
  // Each read must succeed before its line is printed, and the first failure ends the report.
  // Lines already shown stay, so a failing UserName read still leaves the Enabled line on screen.
  if (int rc = Get(c, "Enabled", value); rc != 0) return rc;
  KovadiPrint(Enabled(value) ? "Remote File Share is Enabled" : "Remote File Share is Disabled");
  if (int rc = Get(c, "UserName", value); rc != 0) return rc;
  KovadiPrint("UserName %s", value);
  if (int rc = Get(c, "ShareName", value); rc != 0) return rc;
  KovadiPrint("ShareName %s", value);
  return 0;
}

}  // namespace

int KovadiVmdisconnect(KovadiContext* context, int argc, char** argv) {
  if (context == nullptr || argv == nullptr) {
    QEL_TRACE_ASSERT();
    return 2;
  }
  if (argc > 1) {
    KovadiPrintError("Invalid syntax. The specified subcommand does not require any options.");
    return 2;
  }
  // The syntax check comes first, so stray options give exit code 2 even without the module, while
  // a missing module gives 1.
  if (!SyscoreIsOvlekPresent()) {
    QEL_TRACE_DEBUG("vmdisconnect needs the add-in management module\n");
    KovadiPrintError("%s", kKinletMsgInvalidSubcommand);
    return 1;
  }
  // Two results are needed: rc tells whether the call went through, status what the method itself
  // answered. Success takes OBJMGR_OK and a status of 0.
  uint32_t status = 0;
  const ObjMgrStatus rc = context->mapApiTable->ops.InvokeMethod(context->session, "OEM_VORN_VirtualMedia",
                                                                 "DisconnectDevices", nullptr, 0, nullptr, &status);
  if (rc == OBJMGR_ACCESS_DENIED) {
    KovadiPrintError("%s", kKinletMsgPrivilege);
    return kKinletExitPrivilege;
  }
  if (rc != OBJMGR_OK) {
    KovadiPrintError("%s", kKinletMsgLocalConfig);
    QEL_TRACE_ERROR("DisconnectDevices failed: %u\n", unsigned(rc));
    return 1;
  }
  if (status != 0) {
    KovadiPrintError("Unable to disconnect Virtual Media devices.");
    QEL_TRACE_ERROR("DisconnectDevices method status: %u\n", unsigned(status));
    return 1;
  }
  KovadiPrint("Virtual Media disconnect operation successful");
  return 0;
}

// Refuses bad combinations before touching any property, then applies -c or -d through Set and Get
// and answers -s last. Bad usage returns 2, a failed access the code that Set or Get chose.
int KovadiRemoteimage(KovadiContext* context, int argc, char** argv) {
  auto* connect = arg_lit0("c", nullptr, "make available to server number");
  auto* disconnect = arg_lit0("d", nullptr, "make available to server number");
  auto* user = arg_str0("u", nullptr, "userName", "");
  auto* password = arg_str0("p", nullptr, "passWord", "");
  auto* location = arg_str0("l", nullptr, "pathToISO", "");
  auto* status = arg_lit0("s", nullptr, "make available to server number");
  ArgTable table({connect, disconnect, user, password, location, status, arg_end(kArgEndErrors)});
  if (context == nullptr || argv == nullptr) {
    QEL_TRACE_ASSERT();
    return 2;
  }
  if (argc == 1) {
    KovadiPrintError("%s", kKinletMsgSyntax);
    return 2;
  }
  if (table.NullCheck() != 0) return 2;
  if (table.Parse(argc, argv) != 0) {
    KovadiPrintError("%s", kKinletMsgSyntax);
    return 2;
  }
  // -s is left out of these flags because it may stand alone or go with -c or -d.
  const bool c = connect->count > 0, d = disconnect->count > 0;
  const bool u = user->count > 0, p = password->count > 0, l = location->count > 0;
  const char* problem = nullptr;
  // The first match wins, so the order decides the message. A missing -c is tested first: "-d -p
  // x" is told that -p requires -c, and the messages about -d with -p, -u or -l appear just when
  // -c is given too. Past the chain, -c has all three of its values and -d stands without them.
  if (l && !c) {
    problem = "The -l option requires -c to also be specifed.";
  } else if (u && !c) {
    problem = "The -u option requires -c to also be specifed.";
  } else if (p && !c) {
    problem = "The -p option requires -c to also be specifed.";
  } else if (d && p) {
    problem = "Invalid syntax. The -d option is not valid with -p.";
  } else if (d && u) {
    problem = "Invalid syntax. The -d option is not valid with -u.";
  } else if (d && l) {
    problem = "Invalid syntax. The -d option is not valid with -l.";
  } else if (d && c) {
    problem = "Invalid syntax. The -d option is not valid with -c.";
  } else if (c && !l) {
    problem = "The -c option requires -l to also be specifed.";
  } else if (c && !u) {
    problem = "The -c option requires -u to also be specifed.";
  } else if (c && !p) {
    problem = "The -c option requires -p to also be specifed.";
  }
  if (problem != nullptr) {
    KovadiPrintError("%s", problem);
    return 2;
  }
  char value[kValueBuffer];
  if (c) {
    // The share's settings go in before Enabled, so a share that was off is not switched on with
    // old credentials or an old path. Nothing is rolled back: if writing ShareName fails, the new
    // UserName and Password stay written.
    if (int rc = Set(context, kShareClass, "UserName", user->sval[0]); rc != 0) return rc;
    if (int rc = Set(context, kShareClass, "Password", password->sval[0]); rc != 0) return rc;
    if (int rc = Set(context, kShareClass, "ShareName", location->sval[0]); rc != 0) return rc;
    // Enabled is written just when it reads as off; a share already on keeps its flag and gets the
    // new settings alone.
    if (int rc = Get(context, "Enabled", value); rc != 0) return rc;
    if (!Enabled(value))
      if (int rc = Set(context, kShareClass, "Enabled", "1"); rc != 0) return rc;
    KovadiPrint("Remote Image is now Configured");
  } else if (d) {
    // The same test in reverse: "0" is written just when the share is on. The message follows
    // either way, also for a share that was already off.
    if (int rc = Get(context, "Enabled", value); rc != 0) return rc;
    if (Enabled(value))
      if (int rc = Set(context, kShareClass, "Enabled", "0"); rc != 0) return rc;
    KovadiPrint(
        "Disable Remote File Started.Please check status using -s option to know Remote File Share is ENABLED or "
        "DISABLED.");
  }
  // Runs after a connect or disconnect, so with -c or -d it reads the properties after the change;
  // if that step failed, it is not reached.
  if (status->count > 0) return Status(context);
  return 0;
}

int KovadiLocalconredirdisable(KovadiContext* context, int argc, char** argv) {
  auto* value = arg_int0("", nullptr, nullptr, nullptr);
  ArgTable table({value, arg_end(kArgEndErrors)});
  if (context == nullptr || argv == nullptr) {
    QEL_TRACE_ASSERT();
    return 2;
  }
  if (argc != 2) {
    KovadiPrintError("%s", kKinletMsgSyntax);
    return 2;
  }
  if (table.NullCheck() != 0) return 2;
  const char* text = argv[1];
  // Text that is not decimal becomes 2, outside the accepted 0 and 1, so "abc" is refused by the
  // test below with exit code 2.
  const uint32_t number = StrIsDecimal(text) ? StrToBoolean(text) % 256 : 2;
  if (number > 1) {
    KovadiPrintError("The specified object value is not valid.");
    return 2;
  }
  const char* path = "OEM_VORN_ConsoleRedirection";
  // The property is a disable switch, so the sense is inverted: 1 turns console redirection off
  // and 0 turns it on.
  const ObjMgrStatus rc =
      context->mapApiTable->ops.SetProperty(context->session, path, "Local_disable", number == 1 ? "1" : "0");
  if (rc == OBJMGR_ACCESS_DENIED) {
    KovadiPrintError("%s", kKinletMsgPrivilege);
    return kKinletExitPrivilege;
  }
  if (rc != OBJMGR_OK) {
    QEL_TRACE_ERROR("ERROR: %s [%d]: GetProperty FAILED - %s->%s, CIM_STATUS = %d\n", __FILE__, __LINE__, path,
                    "Local_disable", int(rc));
    KovadiPrintError("%s", kKinletMsgLocalConfig);
    return 1;
  }
  KovadiPrint(number == 1 ? "Remote console redirection is disabled\n" : "Remote console redirection is enabled\n");
  return 0;
}

int KovadiVmdisconnectHelp(KovadiContext*) {
  KovadiPrint("vmdisconnect -- %s", KinletCommandDescription("vmdisconnect"));
  KovadiPrint("\nUsage:\n");
  KovadiPrint("kovadi vmdisconnect\n");
  return 0;
}

int KovadiLocalconredirdisableHelp(KovadiContext*) {
  KovadiPrint("localConRedirDisable -- %s", KinletCommandDescription("localconredirdisable"));
  static constexpr const char* kLines[] = {"\nUsage:\n", "kovadi localConRedirDisable  0/1", "\n0 : Enable",
                                           "\n1 : Disable"};
  for (const char* line : kLines) KovadiPrint("%s", line);
  return 0;
}

int KovadiRemoteimageHelp(KovadiContext*) {
  KovadiPrint("remoteimage -- %s", KinletCommandDescription("remoteimage"));
  static constexpr const char* kLines[] = {
      "\nUsage:\n",
      "kovadi remoteimage -c -u \"user\" -p \"kiwi\" -l //shrloc/foo.iso",
      "kovadi remoteimage -d",
      "kovadi remoteimage -s\n",
      "-c                  : connect",
      "-d                  : disconnect",
      "-u <username>       : Username to access shared folder",
      "-p <password>       : Password to access shared folder",
      "-l <image_location> : Specify Network Location of ISO Image",
      "-s                  : display current Remote Image status",
  };
  for (const char* line : kLines) KovadiPrint("%s", line);
  return 0;
}
