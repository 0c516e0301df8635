/*
 * Turns the argument list into settings and a result that says whether to log in, ask
 * interactively or stop. ParseCommandLine walks the arguments once from left to right; -v, -h and
 * -m act at once and end the run, while options with a value are copied or go through the address
 * and path helpers, which write straight into Settings. A failure comes back as error class 3 with
 * its text, and settings read before it stay changed.
 */
#include "app/options.h"

#include <arpa/inet.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "common/secret_args.h"

namespace morbay {
namespace {

constexpr size_t kMaxAddressCopy = 1023;
constexpr size_t kMaxAddress = 127;
constexpr size_t kMaxPortText = 31;
constexpr size_t kMaxUser = 31;
constexpr size_t kMaxPassword = 19;
constexpr size_t kMaxPath = 1023;
// Counts the words after the program name: -r, -u, -p and one of -f or -c, each with its value,
// give 4 * 2 = 8.
constexpr size_t kMinArguments = 8;

struct ValueOption {
  const char* name;
  const char* missing;
};
// Each of these takes the next argument as its value. The -r row has to stay first, because its
// text is taken by index 0 when no address was given. A new row also needs a case in the switch on
// the option's letter.
constexpr ValueOption kValueOptions[] = {
    {"-r", " No ip is provided "},       {"-u", " No  User Name is provided "},
    {"-p", " No Password is provided "}, {"-f", " No Floppy path is provided "},
    {"-c", " No Cd path is provided "},  {"-S", " No Certificate Path is provided "},
};

constexpr const char* kUsage[] = {
    "\nUsage 1: morbay -r <QEL-IP> -u <QEL-USER> -p <QEL-PASSWD> -f <FLOPPY-IMG> | -f <FD/USB Drive:\\>  | "
    "-c <ISO9660-IMG> | -c <CD/DVD Drive:\\>  [ -e ]  ",
    "Usage 2: morbay -i ",
    "",
    "Description:",
    "\t<QEL-IP>     - String of the form: 'QEL-IP[:https_port [Default port is 443]]'",
    "\t<QEL-USER>   - QEL user id with virtual media privilege",
    "\t<QEL-PASSWD> - QEL user password",
    "\t<ISO9660-IMG> <FLOPPY-IMG> - Bootable image files",
    "\t<CD/DVD Drive:\\> <FD/USB Drive:\\> - Valid CD/DVD and Floppy/USB drives ",
    "\t[-e] - Enable encrypted data transfer through ssl",
    "\t[-i] - Interactive Mode",
    "\t[-v] - Version",
};

// A port text: decimal digits only, 1 to 65535; -1 otherwise.
int ParsePort(const std::string& text) {
  // Five characters at most keep value at 99999 or below, so it cannot overflow an int. Leading
  // zeros are accepted: 00443 gives 443.
  if (text.empty() || text.size() > 5) return -1;
  int value = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
    value = value * 10 + (c - '0');
  }
  return value >= 1 && value <= 65535 ? value : -1;
}

// "x.img" (first occurrence at the very end, last three characters in any case).
bool EndsWithExtension(const std::string& path, const char* extension) {
  if (path.size() < 4) return false;
  std::string lowered = path;
  for (size_t i = path.size() - 3; i < path.size(); ++i)
    lowered[i] = char(std::tolower(static_cast<unsigned char>(lowered[i])));
  // Searching from the front makes a repeated extension fail: in "a.img.img" the first hit is at
  // 1, and 1 + 4 is not 9.
  const size_t at = lowered.find(extension);
  return at != std::string::npos && at + 4 == lowered.size();
}

bool IsDriveLetter(const std::string& path) {
  return path.size() == 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' && path[2] == '\\';
}

// Shows the manual page in a child process and waits for it to end. If man cannot be started the
// child leaves with _exit, so it neither returns into the parser nor flushes output buffered by
// the parent.
void RunManPage() {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const char* argv[] = {"man", "morbay", nullptr};
    ::execvp("man", const_cast<char* const*>(argv));
    ::_exit(127);
  }
  int status;
  if (pid > 0) ::waitpid(pid, &status, 0);
}

}  // namespace

bool IsIPv6Address(const std::string& address) {
  in6_addr a;
  return ::inet_pton(AF_INET6, address.c_str(), &a) == 1;
}

bool IsNumericAddress(const std::string& address) {
  in_addr a;
  return ::inet_pton(AF_INET, address.c_str(), &a) == 1 || IsIPv6Address(address);
}

// Accepts [IPv6] with an optional :port, a bare IPv6 address, and IPv4 with an optional :port.
// Without a port m_sslPortNum keeps its value. m_ipaddr is cleared first, so an unmatched bracket,
// which enters neither branch, fails the final check as an empty address.
std::string ParseAddress(const std::string& value, Settings* settings) {
  const std::string copy = value.substr(0, kMaxAddressCopy);
  settings->m_ipaddr.clear();
  const size_t open = copy.find('[');
  const size_t close = copy.find(']');
  if (open != std::string::npos && close != std::string::npos && close > open) {
    // For "[::1]:8443" open is 0 and close is 4: the address is the 3 characters from 1, and the
    // port starts at 6.
    const std::string inner = copy.substr(open + 1, close - open - 1);
    if (!IsIPv6Address(inner)) return " Invalid IPv6 address and port No";
    settings->m_ipaddr = inner;
    if (close + 1 < copy.size() && copy[close + 1] == ':') {
      const int port = ParsePort(copy.substr(close + 2, kMaxPortText));
      if (port < 0) return " Invalid IP address and port No";
      settings->m_sslPortNum = port;
    }
  } else if (open == std::string::npos && close == std::string::npos) {
    const size_t colon = copy.find(':');
    // The whole text is tried as IPv6 before a colon is taken as the port separator, or ::1 would
    // be split at its first colon.
    if (IsIPv6Address(copy)) {
      settings->m_ipaddr = copy;
    } else if (colon == std::string::npos) {
      settings->m_ipaddr = copy.substr(0, kMaxAddress);
    } else {
      settings->m_ipaddr = copy.substr(0, std::min(colon, kMaxAddress));
      const size_t next = copy.find(':', colon + 1);
      std::string port = copy.substr(colon + 1, next == std::string::npos ? std::string::npos : next - colon - 1);
      port = port.substr(0, kMaxPortText);
      if (port.empty()) return " Invalid IP address and port No";
      const int number = ParsePort(port);
      if (number < 0) return " Invalid IP address and port No";
      settings->m_sslPortNum = number;
    }
  }
  if (!IsNumericAddress(settings->m_ipaddr)) return " Invalid IP address";
  return {};
}

void ClassifyFloppyPath(const std::string& path, Settings* settings) {
  settings->FdImgIso = path.substr(0, kMaxPath);
  if (EndsWithExtension(path, ".img")) {
    settings->IsFloppyImg = true;
  } else if (IsDriveLetter(path)) {
    settings->IsFloppyImg = false;
    settings->FdImgIso = std::string(1, char(std::toupper(static_cast<unsigned char>(path[0]))));
  } else {
    settings->IsFloppyImg = path.rfind("/dev/", 0) == 0;
  }
}

void ClassifyCdPath(const std::string& path, Settings* settings) {
  settings->CdImgIso = path.substr(0, kMaxPath);
  if (EndsWithExtension(path, ".iso")) {
    settings->IsCDImg = true;
  } else if (IsDriveLetter(path)) {
    settings->IsCDImg = false;
    settings->CdImgIso = std::string(1, char(std::toupper(static_cast<unsigned char>(path[0]))));
  } else {
    settings->IsCDImg = false;
  }
}

void PrintUsage() {
  for (const char* line : kUsage) std::printf("%s\n", line);
  std::fflush(stdout);
}

ParseResult ParseCommandLine(int argc, char** argv, Settings* settings) {
  // Accepted as the sole argument; beside others, -i is unknown to the loop below and gives an
  // error.
  if (argc == 2 && std::strcmp(argv[1], "-i") == 0) return {Action::kInteractive, 0, {}};
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "-v") {
      std::printf("%s\n", kBanner);
      return {Action::kDone, 0, {}};
    }
    if (option == "-h") {
      PrintUsage();
      return {Action::kDone, 0, {}};
    }
    if (option == "-m") {
      RunManPage();
      return {Action::kDone, 0, {}};
    }
    if (option == "-e") {
      settings->secureMedia = true;
      continue;
    }
    const ValueOption* known = nullptr;
    for (const ValueOption& row : kValueOptions)
      if (option == row.name) known = &row;
    if (!known) return {Action::kDone, 3, "Invalid command line arguments "};
    if (i + 1 >= argc) return {Action::kDone, 3, known->missing};
    ++i;
    // The password is copied, then wiped from the argument text ps shows.
    const std::string value = option == "-p" ? qel::TakeArg(argv[i]) : std::string(argv[i]);
    switch (option[1]) {
      case 'r':
        if (std::string e = ParseAddress(value, settings); !e.empty()) return {Action::kDone, 3, e};
        break;
      case 'u':
        settings->g_usr_name = value.substr(0, kMaxUser);
        break;
      case 'p':
        settings->g_passwd = value.substr(0, kMaxPassword);
        break;
      case 'f':
        settings->m_redirectFloppy = true;
        ClassifyFloppyPath(value, settings);
        break;
      case 'c':
        settings->m_redirectCd = true;
        ClassifyCdPath(value, settings);
        break;
      case 'S':
        settings->m_CertValidate = true;
        settings->g_certPath = value.substr(0, kMaxPath);
        break;
    }
  }
  // Checked after the loop, so -v, -h and -m work alone and a bad option gets its own message
  // first.
  if (size_t(argc - 1) < kMinArguments) return {Action::kDone, 3, "Invalid No of Arguments\n"};
  if (settings->m_ipaddr.empty()) return {Action::kDone, 3, kValueOptions[0].missing};
  return {Action::kLogin, 0, {}};
}

}  // namespace morbay
