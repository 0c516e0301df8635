#include "app/entry.h"

#include <signal.h>
#include <sys/times.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "frontend/dispatch.h"
#include "frontend/output.h"
#include "objmodel/map.h"
#include "base/sys.h"
#include "base/trace.h"
#include "remote/remote_main.h"

namespace {

constexpr int kHandledSignals[] = {SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGPIPE};
long g_clockTicksPerSecond = 100;

constexpr char kNoPrivilege[] =
    "Insufficient privilege level - You do not have\nthe required privileges to run this application locally";
constexpr char kNoLocalConfiguration[] =
    "KOVADI is unable to process the requested subcommand because there is no\nlocal QEL configuration to "
    "communicate with.\n\nLocal KOVADI subcommand execution requires the following:\n\n 1. A Vestimor (QEL) must "
    "be present on the managed server\n 2. Appropriate managed node software must be installed and running on "
    "the\n    server\n";

// Decimal digits of v into out (no terminator); returns the count.
size_t FormatUnsigned(char* out, unsigned long v, size_t minDigits) {
  char digits[24];
  size_t n = 0;
  do {
    digits[n++] = char('0' + v % 10);
    v /= 10;
  } while (v);
  while (n < minDigits) digits[n++] = '0';
  for (size_t i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
  return n;
}

void PrintEmpty() { KovadiPrint("%s", ""); }
void PrintRule(char c) { KovadiPrint("%s", std::string(79, c).c_str()); }

}  // namespace

// Only async-signal-safe calls: the trace line is put together by hand and
// written with write(2) when debug tracing is on.
void KovadiControlHandler(int signalNumber) {
  int savedErrno = errno;
  if (TraceGetMask() & kTraceDebug) {
    char line[128];
    size_t n = 0;
    struct tms unused;
    unsigned long ticks = (unsigned long)times(&unused);
    n += FormatUnsigned(line + n, (unsigned long)(uint32_t(ticks * 1000ul / unsigned(g_clockTicksPerSecond))), 8);
    static constexpr char kHead[] = " DEBUG: entry.cpp [";
    for (char c : std::string_view(kHead)) line[n++] = c;
    n += FormatUnsigned(line + n, __LINE__, 1);
    static constexpr char kMiddle[] = "]: KovadiControlHandler(";
    for (char c : std::string_view(kMiddle)) line[n++] = c;
    n += FormatUnsigned(line + n, (unsigned long)signalNumber, 1);
    static constexpr char kTail[] = ") called\n";
    for (char c : std::string_view(kTail)) line[n++] = c;
    if (write(STDOUT_FILENO, line, n) < 0 && errno == EPIPE) {
      // The write raised SIGPIPE again, held back while this handler runs:
      // ignoring it discards it, or it would be delivered at once on return
      // and this handler would never stop. Then the handler goes back in.
      struct sigaction ignore {}, previous {};
      ignore.sa_handler = SIG_IGN;
      sigemptyset(&ignore.sa_mask);
      sigaction(SIGPIPE, &ignore, &previous);
      sigaction(SIGPIPE, &previous, nullptr);
    }
  }
  errno = savedErrno;
}

int KovadiOSInit() {
  KovadiOutputStart();
  long perSecond = sysconf(_SC_CLK_TCK);
  if (perSecond > 0) g_clockTicksPerSecond = perSecond;
  // Without SA_RESTART an interrupted call returns its error; the handler
  // stays installed, so no signal of these ends the run.
  struct sigaction action {};
  action.sa_handler = KovadiControlHandler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  for (int s : kHandledSignals) sigaction(s, &action, nullptr);
  return 0;
}

int KovadiOSUninit() { return 0; }

void KovadiLocalUsage() {
  static constexpr const char* kLines[] = {
      "KOVADI usage syntax:\n",
      " kovadi <subcommand> <options>\n",
      "Examples:\n",
      " kovadi getsysinfo",
      " kovadi getsysinfo -d",
      " kovadi getniccfg",
      " kovadi setniccfg -d",
      " kovadi setniccfg -s 192.168.0.120 255.255.255.0 192.168.0.1",
      " kovadi getconfig -g cfgLanNetworking",
      "",
      "Display a list of available subcommands for the QEL:",
      "",
      " kovadi help",
      "",
      "Display more detailed help for a specific subcommand:",
      "",
      " kovadi help <subcommand>",
  };
  for (const char* line : kLines) KovadiPrint("%s", line);
}

int KovadiRunLocal(int argc, char** argv) {
  if (!SysIsRoot()) {
    KovadiPrintError("%s", kNoPrivilege);
    return 1;
  }
  bool started = MapInit() == OBJMGR_OK;
  if (argc == 1) {
    PrintEmpty();
    PrintRule('=');
    KovadiPrintVersion();
    PrintRule('=');
    PrintEmpty();
    if (started) {
      KovadiLocalUsage();
      PrintEmpty();
      PrintRule('-');
      PrintEmpty();
    }
    RemoteKovadiUsage();
    PrintEmpty();
    PrintRule('-');
    PrintEmpty();
    if (started) MapUninit();
    return 0;
  }
  if (!started) {
    KovadiPrintError("%s", kNoLocalConfiguration);
    return 16;
  }
  AuthContext local{0xffffffffu, 0, 1};
  int rc = KovadiDispatch(argc, argv, &local, kInterfaceLocal);
  MapUninit();
  return rc;
}
