/*
 * Runs one command line against a remote controller and returns its exit code. The older engine is
 * asked first and, if it claims the target, handles the whole run. Otherwise the global options
 * are gathered in one Options object, the target is resolved and a session is opened. Within the
 * session the order is connect, discover, credentials, login, then the handler table, with a
 * generic exec for commands that no handler takes. The steps before the command return 0 to go on
 * and an exit code to stop, and the session is released whichever step ended the run.
 */
#include "remote/remote_main.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "legacy/kovadixt.h"
#include "remote/remote_prompt.h"
#include "remote/remote_services.h"
#include "remote/subcommands/remote_subcommand.h"

// Null until a discovery has succeeded; afterwards it refers to the copy kept by RunSession.
const char* remoteEndpoint = nullptr;

namespace {

// Each flag is a separate bit, so the options seen can be combined in one word and tested in
// groups.
constexpr uint32_t kFlagRemote = 1, kFlagUser = 2, kFlagPassword = 4, kFlagInteractive = 8, kFlagStop = 16,
                   kFlagPort = 32;
constexpr size_t kCommandSize = 32768;
constexpr size_t kOutputSize = 65536;
constexpr uint32_t kConnectTimeoutMs = 1000;
constexpr uint32_t kRetryPauseMs = 2000;
constexpr char kUnableToConnect[] = "Unable to connect to QEL at specified IP address.";

// The host array takes 254 characters and a terminator, which is the limit ParseOptions tests.
// Port 443 stands unless -P or a port in the -r text replaces it.
struct Options {
  uint32_t flags = 0;
  char host[255] = {};
  char portText[16] = {};
  char user[256] = {};
  char password[256] = {};
  uint16_t port = 443;
  ~Options() { std::memset(password, 0, sizeof password); }
};

void PrintRule(char c) { KovadiPrint("%s", std::string(79, c).c_str()); }

// Global options; 0 to go on, else the exit code.
int ParseOptions(int argc, char** argv, Options& o) {
  // The scanner keeps its place in globals, so each parse has to start with a reset.
  RemoteGetOptReset();
  int c;
  while ((c = RemoteGetOpt(argc, argv, kRemoteOptions)) != -1) {
    switch (c) {
      case 'r':
        o.flags |= kFlagRemote;
        if (optarg && std::strlen(optarg) <= 254)
          std::snprintf(o.host, sizeof o.host, "%s", optarg);
        else
          KovadiPrintError("Invalid IP Address");
        break;
      case 'u':
        o.flags |= kFlagUser;
        if (optarg) std::snprintf(o.user, sizeof o.user, "%s", optarg);
        break;
      case 'p':
        o.flags |= kFlagPassword;
        if (optarg) std::snprintf(o.password, sizeof o.password, "%s", optarg);
        break;
      case 'i': o.flags |= kFlagInteractive; break;
      case 'S': o.flags |= kFlagStop; break;
      case 'P':
        // The flag is set even when the text is refused. The port text then stays empty, and
        // ResolveTarget ends the run with code 2.
        o.flags |= kFlagPort;
        if (optarg && std::strlen(optarg) <= 15)
          std::snprintf(o.portText, sizeof o.portText, "%s", optarg);
        else
          KovadiPrintError("Invalid Port Number");
        break;
      case 'd':
        TraceSetMask(kTraceAll);
        TraceSetEnable(1);
        TraceSetDestination(kTraceToStdout);
        break;
      // These letters are accepted but change nothing here.
      case 'v':
      case 'l':
      case 'L': break;
      // The scanner hands back unknown letters unchanged, so this is where they are caught.
      default:
        KovadiPrintError("Invalid option -%c specified", c);
        return 2;
    }
  }
  return 0;
}

// A port text that names a non-zero 16-bit port.
bool ParsePort(const char* text, uint16_t* port) {
  // The text must pass StrIsUint16 before it is converted, and 0 is refused. The port is written
  // only on success, so a failed parse keeps the earlier value.
  if (!text || !*text || !StrIsUint16(text)) return false;
  uint16_t value = StrToUint16(text);
  if (value == 0) return false;
  *port = value;
  return true;
}

// Host and port from -r and -P; 0 to go on, else the exit code.
int ResolveTarget(Options& o) {
  // With -P the host text is used as given and is not searched for a port.
  if (o.flags & kFlagPort) {
    if (!ParsePort(o.portText, &o.port)) {
      KovadiPrintError("-P port number specified is invalid");
      return 2;
    }
    return 0;
  }
  // The bracketed form must carry a port. In "[HOST]:8443" the number starts two characters after
  // the bracket, and the host becomes "HOST"; "[HOST]" alone is refused.
  if (o.host[0] == '[') {
    char* close = std::strchr(o.host, ']');
    if (!close) {
      KovadiPrintError("Invalid IP address specified");
      return 2;
    }
    if (close[1] != ':' || !ParsePort(close + 2, &o.port)) {
      KovadiPrintError("-r port number specified is invalid");
      return 2;
    }
    *close = '\0';
    // Source and target overlap, which memmove allows and memcpy does not. The added 1 moves the
    // terminator along.
    std::memmove(o.host, o.host + 1, std::strlen(o.host + 1) + 1);
    return 0;
  }
  // Exactly one colon separates a host from a port, as in "host:8443". A text with more colons is
  // taken as a bare IPv6 address and left whole.
  char* colon = std::strchr(o.host, ':');
  if (colon && !std::strchr(colon + 1, ':')) {
    if (!ParsePort(colon + 1, &o.port)) {
      KovadiPrintError("-r port number specified is invalid");
      return 2;
    }
    *colon = '\0';
  }
  return 0;
}

// Up to three connects; 0 connected, else the exit code.
int Connect(XmlHttpSession* session, const Options& o) {
  QEL_TRACE_DEBUG("Connecting to %s:%u\n", o.host, unsigned(o.port));
  // The first attempt does not ignore certificate errors, so that a bad certificate is noticed and
  // can be reported.
  xmlHttpIgnoreCertErrors(0, 0);
  if (xmlHttpConnect(session, o.host, o.port, kConnectTimeoutMs) == XMLHTTP_OK) return 0;
  if (xmlHttpCertErrorState(1, 0) == -1) {
    if (const char* why = xmlHttpCertErrorString()) KovadiPrint("Security Alert: Certificate is invalid - %s", why);
    // With -S the run ends here, before certificate errors are set to be ignored.
    if (o.flags & kFlagStop) {
      KovadiPrint("Kovadi not continuing execution of the command.");
      KovadiPrintError("%s", kUnableToConnect);
      return 1;
    }
    KovadiPrint("Continuing execution. Use -S option for kovadi to stop execution on certificate-related errors.");
    xmlHttpIgnoreCertErrors(0, 1);
    int rc = xmlHttpConnect(session, o.host, o.port, kConnectTimeoutMs);
    RemotePrintLineEraser();
    if (rc == XMLHTTP_OK) return 0;
  }
  // Reached after a plain connection failure or after the retry that ignores certificate errors.
  // The last attempt follows a pause of 2000 ms and keeps whichever certificate setting is in
  // force.
  SysSleepMs(kRetryPauseMs);
  if (xmlHttpConnect(session, o.host, o.port, kConnectTimeoutMs) == XMLHTTP_OK) return 0;
  KovadiPrintError("%s", kUnableToConnect);
  return 1;
}

// Credentials from the options or the prompt; 0 to go on, else the exit code.
int Credentials(Options& o) {
  // This conflict is tested first, so nobody is prompted for input that would then be refused.
  if ((o.flags & kFlagInteractive) && (o.flags & (kFlagUser | kFlagPassword))) {
    KovadiPrintError("-i may not be specified with -u or -p");
    return 1;
  }
  if (o.flags & kFlagInteractive) {
    // A prompt ended by a signal or the end of input is no answer: no login.
    if (RemotePromptUser(o.user, sizeof o.user) != 0) return 1;
    if (RemotePromptPassword(o.password, sizeof o.password) != 0) return 1;
    return 0;
  }
  // Both bits must be present: -u alone gives 2 and -p alone gives 4, while the test wants 6.
  if ((o.flags & (kFlagUser | kFlagPassword)) != (kFlagUser | kFlagPassword)) {
    KovadiPrint("-r requires -u and -p or -i to be specified");
    return 1;
  }
  return 0;
}

int Login(XmlHttpSession* session, const Options& o) {
  // The length is checked before a login request is made, so overlong credentials get a message of
  // their own.
  if (!xmlHttpLoginFits(o.user, o.password)) {
    KovadiPrintError("Specified username or password is too long");
    return 1;
  }
  // A name containing a backslash, slash or at sign gets a progress text without a finished line,
  // which the eraser call clears after the login.
  if (std::strpbrk(o.user, "\\/@")) KovadiPrintPartial("User authentication in progress.  Please wait...");
  int rc = xmlHttpLogin(session, o.user, o.password);
  RemotePrintLineEraser();
  switch (rc) {
    case XMLHTTP_OK: return 0;
    case XMLHTTP_LOGIN_REFUSED: KovadiPrintError("Login failed."); break;
    case XMLHTTP_LOGIN_BAD_USER: KovadiPrintError("Login failed - invalid username or password"); break;
    case XMLHTTP_LOGIN_BAD_PASSWORD: KovadiPrintError("Login failed - invalid password or password"); break;
    default: KovadiPrintError("Unable to login to QEL using the specified address"); break;
  }
  return 1;
}

// Everything after the session exists; the caller logs out and frees.
int RunSession(XmlHttpSession** session, int argc, char** argv, int first, Options& o) {
  if (int rc = Connect(*session, o)) return rc;
  DiscoverInfo discover;
  // The copy is static because remoteEndpoint is still used after this function has returned, when
  // the local discover is gone.
  static DiscoverInfo kept;
  int rc = xmlHttpDiscover(*session, &discover);
  if (rc == XMLHTTP_PROXY_REFUSED) {
    KovadiPrintError("A proxy error occurred.  Please make sure your proxy is configured\ncorrectly and try again.");
    return 1;
  }
  if (rc != XMLHTTP_OK) {
    KovadiPrintError("%s", kUnableToConnect);
    return 1;
  }
  QEL_TRACE_DEBUG("%s %s %s %s\n", discover.endpointType, discover.endpointVersion, discover.protocolType,
                  discover.protocolVersion);
  kept = discover;
  remoteEndpoint = kept.endpointType;

  // Credentials come after discovery, so a target that cannot be reached fails before the user is
  // prompted.
  if (int c = Credentials(o)) return c;

  // The nothrow form returns null when memory runs out, which the test below turns into a message
  // and an exit code.
  std::unique_ptr<char[]> command(new (std::nothrow) char[kCommandSize]);
  std::unique_ptr<char[]> output(new (std::nothrow) char[kOutputSize]);
  if (!command || !output) {
    KovadiPrintError("Failed to allocate memory");
    return 1;
  }
  RemoteJoinCommandLine(argc - first, argv + first, command.get(), kCommandSize);

  if (int c = Login(*session, o)) return c;

  // Handlers are tried in table order until the null entry. The first result other than
  // kRemoteNotMine is final, even if it is an error. Each handler gets the words from the
  // subcommand on, without the global options.
  for (const RemoteKovadiHandler* h = remoteKovadiCommandTable; *h; ++h) {
    int result = (*h)(session, argc - first, argv + first);
    if (result != kRemoteNotMine) return result;
  }

  // No handler took the command, so the joined words are sent as one line for the controller to
  // execute.
  std::string line = std::string("kovadi ") + command.get();
  uint32_t returnCode = 1;
  if (xmlHttpExec(*session, line.c_str(), output.get(), kOutputSize, &returnCode) != XMLHTTP_OK) {
    KovadiPrintError("Unable to run the command on the QEL.");
    return 1;
  }
  if (returnCode != 0) QEL_TRACE_DEBUG("CMDRC = %u\n", returnCode);
  if (output[0]) KovadiPrint("%s", output.get());
  return RemoteExitCode(returnCode);
}

}  // namespace

// Words with a space are put in quotes, and an empty word is written as a pair of quotes so that
// it keeps its place. The words set, an empty one and a b become: set "" "a b".
bool RemoteJoinCommandLine(int argc, char** argv, char* buffer, size_t capacity) {
  std::string joined;
  for (int i = 0; i < argc; ++i) {
    const char* word = argv[i];
    size_t len = std::strlen(word);
    // The 4 covers the most a word can add to its own length: a separator, two quotes and the
    // final terminator. When a word does not fit, the buffer receives the whole words joined so
    // far and the result is false.
    if (joined.size() + len + 4 > capacity) {
      KovadiPrintError("Command line too long");
      std::snprintf(buffer, capacity, "%s", joined.c_str());
      return false;
    }
    if (i) joined += ' ';
    if (len == 0)
      joined += "\"\"";
    else if (std::strchr(word, ' '))
      joined += std::string("\"") + word + "\"";
    else
      joined += word;
  }
  std::snprintf(buffer, capacity, "%s", joined.c_str());
  return true;
}

// Zero stays zero, and a code with a non-zero low byte passes unchanged: 0x1402 is returned whole,
// and its low byte is 2.
int RemoteExitCode(uint32_t returnCode) {
  // The shell sees only the low 8 bits: a code like 0x140000 would read as success.
  if (returnCode != 0 && (returnCode & 0xFF) == 0) {
    KovadiPrintError("The command failed on the QEL, return code 0x%X", returnCode);
    return 1;
  }
  return int(returnCode);
}

bool RemoteIsLegacyEndpoint(int argc, char** argv) {
  // Without an engine interface the answer is false, so the run goes on with the session path
  // below.
  const kovadixtInterfaceRecord* engine = getKovadixtInterface(kKovadixtSignature);
  if (!engine) {
    QEL_TRACE_ASSERT();
    return false;
  }
  uint32_t result = 0;
  engine->probe(argc, argv, &result);
  return result == 0 || result == 1;
}

int RemoteKovadiMain(int argc, char** argv) { return RemoteKovadiMain(argc, argv, nullptr); }

int RemoteKovadiMain(int argc, char** argv, bool* notRemote) {
  // Cleared at the start, so it is true only when -r was missing. A caller can thereby tell that
  // case from a command result with the same number as kRemoteNotRemote.
  if (notRemote != nullptr) *notRemote = false;
  QEL_TRACE_DEBUG("Asking the older engine whether the target is a Pumo3 or Pumo4\n");
  if (RemoteIsLegacyEndpoint(argc, argv)) {
    const kovadixtInterfaceRecord* engine = getKovadixtInterface(kKovadixtSignature);
    if (!engine) {
      QEL_TRACE_ASSERT();
      return 2;
    }
    int rc = engine->run(argc, argv);
    QEL_TRACE_DEBUG("older engine returned %d\n", rc);
    return rc;
  }

  Options o;
  if (int rc = ParseOptions(argc, argv, o)) return rc;
  if (!(o.flags & kFlagRemote)) {
    if (notRemote != nullptr) *notRemote = true;
    return kRemoteNotRemote;
  }
  // The scanner stops at the first word that is not an option and does not reorder, so optind now
  // points at the subcommand. Options after it stay with the subcommand.
  int first = optind;
  // With -r but no subcommand the usage is printed and the run counts as a success; no connection
  // is made.
  if (first >= argc) {
    KovadiPrint("%s", "");
    PrintRule('=');
    KovadiPrintVersion();
    PrintRule('=');
    KovadiPrint("%s", "");
    RemoteKovadiUsage();
    KovadiPrint("%s", "");
    PrintRule('-');
    KovadiPrint("%s", "");
    return 0;
  }
  // The version is answered locally, before the host and port are even checked.
  if (StrEqual(argv[first], "version")) {
    KovadiPrint("%s", "");
    KovadiPrintVersion();
    KovadiPrint("%s", "");
    return 0;
  }
  // The target is settled before a session is created, so a bad port needs no cleanup.
  if (int rc = ResolveTarget(o)) return rc;

  XmlHttpSession* session = xmlHttpNew();
  if (!session) {
    KovadiPrintError("Failed to initialize transport");
    return 1;
  }
  // The session is passed by address, and the cleanup below uses the pointer as it stands
  // afterwards. Logout, disconnect and free also run when the connect or the login failed, so
  // RunSession must not release the session itself.
  int rc = RunSession(&session, argc, argv, first, o);
  xmlHttpLogout(session);
  xmlHttpDisconnect(session);
  xmlHttpFree(session);
  return rc;
}

void RemoteKovadiUsage() {
  static constexpr const char* kLines[] = {
      "Remote KOVADI usage syntax:\n",
      " kovadi -r <QEL IP address> -u <username> -p <password> <subcommand> <options>",
      " kovadi -r <QEL IP address> -i <subcommand> <options>\n",
      " The \"-i\" option allows the username and password to be entered interactively.",
      "",
      "Examples:\n",
      " kovadi -r 192.168.0.120 -u qeluser1 -p pelmo47k getsysinfo",
      " kovadi -r 192.168.0.120 -u qeluser2 -p wuvr83n6 getqeltime",
      " kovadi -r 192.168.0.120 -u qeluser3 -p kxe9obmt getconfig -g cfgSerial",
      " kovadi -r 192.168.0.120 -u qeluser5 -p fewnqopl help getsysinfo",
      "",
      "Display a list of available subcommands for the remote QEL:",
      "",
      " kovadi -r <QEL IP address> -u <username> -p <password> help",
      "",
      "Display more detailed help for a specific subcommand:",
      "",
      " kovadi -r <QEL IP address> -u <username> -p <password> help <subcommand>",
  };
  // Each line goes through "%s", so a percent sign in the text would not be read as a format.
  for (const char* line : kLines) KovadiPrint("%s", line);
}
