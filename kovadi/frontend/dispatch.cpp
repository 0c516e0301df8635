/*
 * Runs one local subcommand from start to finish. KovadiDispatch first claims the pid file, then
 * creates a context with an object-model session and picks the command table. The word typed is
 * looked up there and then in the internal table, and the row's mask is checked against the
 * interface mode and controller kind before its handler runs. Once the context exists, each way
 * out has to free it. The chosen table is kept in a global that the list and help code also walk,
 * so it must be set before they are called.
 */
#include "frontend/dispatch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "frontend/controller_kind.h"
#include "frontend/output.h"
#include "base/strutil.h"
#include "base/sys.h"
#include "base/trace.h"
#include "common/user_file.h"
#include "property/syscore.h"

// Null until KovadiDispatch has chosen a table.
const KovadiCommandEntry* pCommandTableTemp = nullptr;

namespace {

std::string g_pidFile = kKovadiPidFile;
std::string g_standaloneMarker = kKovadiStandaloneMarker;

// The module-level access context the BMC check installs: none.
AuthContext* pAuthContext = nullptr;

constexpr char kNotSupportedNote[] =
    "NOTE: The specified subcommand is not supported in the interface that is \ncurrently being used.";
constexpr char kInvalidSubcommand[] = "Invalid subcommand specified.";
constexpr char kBmcNote[] =
    "===============================================================================\nIMPORTANT NOTE!\nThe QEL "
    "is unable to communicate with the BMC. This condition may\noccur because of (1) no BMC is present, (2) "
    "missing or disfunctional\nIPMI-related software components. Many QEL features depend on BMC\nconnectivity "
    "in order to work properly, and you may see failures\nas a result.\n"
    "===============================================================================";

// Name of the program a process runs, from its command line (first word, base name).
std::string ProcessProgramName(long pid) {
  std::string path = "/proc/" + std::to_string(pid) + "/cmdline";
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return {};
  char buf[256] = {};
  size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  // Words in cmdline are separated by NUL bytes, so the string calls below see only the first:
  // "/usr/bin/kovadi", NUL, "getsel" gives "kovadi". An empty command line gives an empty name.
  buf[n] = '\0';
  const char* slash = std::strrchr(buf, '/');
  return slash ? slash + 1 : buf;
}

// Replaces the pid file with this process's id; false when it cannot be written.
bool WritePidFile() {
  // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link.
  int fd = qel::OpenForWriting(g_pidFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0644);
  if (fd < 0) return false;
  std::string text = std::to_string(long(getpid()));
  bool ok = write(fd, text.data(), text.size()) == ssize_t(text.size());
  // close comes first so that the descriptor is released even after a short write; an error from
  // it counts as a failed write.
  return close(fd) == 0 && ok;
}

const KovadiCommandEntry* FindRow(const KovadiCommandEntry* table, const char* word) {
  for (const KovadiCommandEntry* row = table; row->name; ++row)
    if (StrEqualNoCase(row->name, word)) return row;
  return nullptr;
}

}  // namespace

void KovadiSetFilePaths(const char* pidFile, const char* standaloneMarker) {
  g_pidFile = pidFile ? pidFile : kKovadiPidFile;
  g_standaloneMarker = standaloneMarker ? standaloneMarker : kKovadiStandaloneMarker;
}

bool KovadiOtherInstanceRunning(const char* pidFile) {
  FILE* f = std::fopen(pidFile, "r");
  if (!f) return false;
  long pid = 0;
  int got = std::fscanf(f, "%ld", &pid);
  std::fclose(f);
  // An unreadable number, an id of zero or less, or this process's own id all count as no other
  // instance.
  if (got != 1 || pid <= 0 || pid == long(getpid())) return false;
  // A reused id that now belongs to another program is a stale file.
  return ProcessProgramName(pid) == "kovadi";
}

void KovadiSetInterfaceMode(uint32_t mode) {
  if (MapApi* api = MapGetApiTable()) api->interfaceMode = mode;
}

// A modular controller needs the modular bit; any other kind refuses only a mask that is that bit
// and nothing else. So 0x3000003a passes on both kinds, while 0x2000003b is refused on the modular
// one.
bool KovadiRowKindAllowed(const KovadiCommandEntry& row) {
  if (KovadiControllerIsModular()) return (row.interfaceMask & kInterfaceModular) != 0;
  return row.interfaceMask != kInterfaceModular;
}

// The controller kind matters only when the mode is exactly kInterfaceLocal. In that mode
// 0x3000003a shares no bit with 0x1 and is refused before the kind is looked at.
bool KovadiRowAllowed(const KovadiCommandEntry& row, uint32_t interfaceMode) {
  if ((interfaceMode & row.interfaceMask) == 0) return false;
  return interfaceMode != kInterfaceLocal || KovadiRowKindAllowed(row);
}

int KovadiCreateContext(KovadiContext** out, int, char**, uint32_t interfaceMode) {
  auto* context = new (std::nothrow) KovadiContext{};
  if (!context) {
    QEL_TRACE_ERROR("no memory for the subcommand context\n");
    return 3;
  }
  context->interfaceMode = interfaceMode;
  KovadiSetInterfaceMode(interfaceMode);
  context->mapApiTable = MapGetApiTable();
  // A failed open is not reported here: the result is still 0, and the caller must test
  // context->session for null.
  context->mapApiTable->ops.OpenSession(&context->session);
  *out = context;
  return 0;
}

// Returns 1 whether or not there was anything to free, so the result says nothing about success.
// The session is closed first, through the table pointer the context holds.
int KovadiFreeContext(KovadiContext* context) {
  if (!context) return 1;
  if (context->session) context->mapApiTable->ops.CloseSession(context->session);
  delete context;
  return 1;
}

// Gives 0 when the standalone marker exists or PowerStatus can be read, 9 when access is denied,
// and 1 after printing the note for any other status. The session must be open.
int KovadiCheckBmc(KovadiContext* context) {
  if (FileExists(g_standaloneMarker.c_str())) return 0;
  context->mapApiTable->ops.SetAuthContext(context->session, pAuthContext);
  char buffer[32] = {};
  ObjMgrStatus status =
      context->mapApiTable->ops.GetProperty(context->session, "OEM_VORN_System", "PowerStatus", 32, buffer);
  if (status == OBJMGR_ACCESS_DENIED) {
    KovadiPrintError("Insufficient user privileges to perform operation.");
    return 9;
  }
  if (status == OBJMGR_OK) return 0;
  KovadiPrint("%s", kBmcNote);
  return 1;
}

int KovadiDispatch(int argc, char** argv, AuthContext* auth, uint32_t interfaceMode) {
  KovadiSetInterfaceMode(interfaceMode);

  struct stat st;
  // This function does not remove the pid file when it returns, so finding one is normal; the
  // process it names decides whether it is stale.
  if (stat(g_pidFile.c_str(), &st) == 0) {
    if (KovadiOtherInstanceRunning(g_pidFile.c_str())) {
      KovadiPrint("\nOne Instance of Local KOVADI is already executing. Exiting the current session.\n");
      return 1;
    }
    unlink(g_pidFile.c_str());
  }
  if (!WritePidFile()) {
    KovadiPrintError("Unable to perform the requested operation");
    return 2;
  }

  KovadiContext* context = nullptr;
  if (int rc = KovadiCreateContext(&context, argc, argv, interfaceMode)) return rc;
  context->privileges = auth->privileges;
  context->sessionId = auth->sessionId;
  context->interfaceWord = auth->interface;
  context->sessionId2 = auth->sessionId;
  if (!context->session) {
    KovadiPrintError(
        "Unable to perform operation.  Please make sure QEL controller and \nappropriate IPMI drivers are "
        "installed.");
    KovadiFreeContext(context);
    return 1;
  }
  context->mapApiTable->ops.SetAuthContext(context->session, auth);

  int count = argc;
  int first = 1;
  // -d is dropped from what the handler sees. For "kovadi -d getsel -i", argc is 4, count becomes
  // 3 and first 2, so the handler gets argc 2 with "getsel" as argv[0].
  if (StrEqual(argv[1], "-d")) {
    TraceSetMask(kTraceAll);
    TraceSetDestination(kTraceToStdout);
    TraceSetEnable(1);
    SyscoreKcsPtSetDebug();
    if (argc == 2) {
      KovadiPrintError("%s", kInvalidSubcommand);
      KovadiFreeContext(context);
      return 2;
    }
    --count;
    first = 2;
  }

  // Must come before the help branches and the lookup, which all read this pointer.
  pCommandTableTemp = SyscoreKcsPtCheckMw() != 0 ? kovadiCommandTable : Kcs_Pt_CommandTable;

  if (argc == 2 && StrEqual(argv[1], "help")) {
    KovadiPrint(" ");
    KovadiListSubcommands(context);
    KovadiPrint(" ");
    KovadiFreeContext(context);
    return 0;
  }
  // vmkey has its own branch because the help subcommand searches only the chosen main table,
  // where vmkey has no row.
  if (argc == 3 && StrEqual(argv[1], "help") && StrEqual(argv[2], "vmkey")) {
    extern int KovadiVmkeyHelp(KovadiContext*);
    KovadiVmkeyHelp(context);
    KovadiFreeContext(context);
    return 0;
  }

  const char* word = argv[first];
  const KovadiCommandEntry* row = FindRow(pCommandTableTemp, word);
  if (!row) row = FindRow(kovadiCommandTableInternal, word);
  if (!row) {
    KovadiPrintError("%s", kInvalidSubcommand);
    KovadiFreeContext(context);
    return 2;
  }
  if (!KovadiRowAllowed(*row, context->interfaceMode)) {
    KovadiPrint("%s", kNotSupportedNote);
    KovadiPrint("%s", "");
    KovadiFreeContext(context);
    return 11;
  }
  // A handler's 11 is about an option, group or object: the handler has
  // said so, and the NOTE belongs to a refused subcommand alone.
  int rc = row->handler(context, count - 1, argv + first);
  // Runs only after a failure, to tell the user when a silent BMC may be the cause. Its result is
  // dropped so the handler's code is returned, and it needs the session, so it precedes the free.
  if (rc != 0) KovadiCheckBmc(context);
  KovadiFreeContext(context);
  return rc;
}
