// SorpenAPP: construction, the checks of the command line and the media,
// the interactive dialogue and the clean exit.
#include "app/sorpen_app.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string_view>

#include "app/prompt.h"
#include "app/usage.h"
#include "common/secret_args.h"
#include "devices/device_types.h"
#include "devices/linux_vm_provider.h"
#include "devices/mount_table.h"
#include "foundation/atrace.h"
#include "foundation/error.h"

namespace sorpen {

// Stays null while the constructor runs, so a stop signal outside a prompt then ends the process
// at once instead of calling terminate() on an object that is not complete.
std::atomic<SorpenAPP*> gApp{nullptr};

namespace {

// The options of the program, by letter.
constexpr std::array<std::string_view, 9> kOptionTable{"r", "u", "f", "c", "v", "h", "p", "S", "i"};
static_assert(kOptionTable.size() == 9);

constexpr size_t kAnswerLength = 255;
constexpr size_t kPasswordLength = 127;
constexpr const char* kMountTable = "/etc/mtab";

// Only text is raised to upper case, so needle has to be given in upper case to match letters.
bool ContainsIgnoreCase(const std::string& text, std::string_view needle) {
  if (needle.size() > text.size()) return false;
  for (size_t i = 0; i + needle.size() <= text.size(); ++i) {
    size_t j = 0;
    while (j < needle.size() && std::toupper(static_cast<unsigned char>(text[i + j])) == needle[j]) ++j;
    if (j == needle.size()) return true;
  }
  return false;
}

bool HasLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

}  // namespace

SorpenAPP::SorpenAPP(int argc, char** argv) {
  if (argc < 2) {
    // A usage error is a bad option: exit 1, never success.
    std::printf("Required arguments are missing!\n\n");
    PrintUsage(false);
    ExitClean(1);
  }
  try {
    // The result is 0 when no word is an option, as in "sorpen myhost".
    if (commandLine_.parse(argc, argv) == 0) {
      std::printf("Invalid command arguments!\n\n");
      PrintUsage(false);
      ExitClean(1);
    }
    // The password was copied: wipe it from the argument text ps shows.
    for (int i = 1; i + 1 < argc; ++i)
      if (std::strcmp(argv[i], "-p") == 0 && !ZlmrCommandLine::isOptionToken(argv[i + 1])) qel::WipeArg(argv[i + 1]);
    CheckOptions(argc, argv);
    ValidateCommandLine();
  } catch (const std::exception&) {
    // A half-checked command line must not run.
    std::printf("Invalid command arguments!\n");
    ExitClean(1);
  }
}

// The thread uses the members of this class, so it has to be over before they are destroyed.
SorpenAPP::~SorpenAPP() { join(); }

void SorpenAPP::CheckOptions(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    // Values are tested as well as options: "-5" passes as a value, but a password or path such as
    // "-abc" is refused as an unknown option.
    if (a[0] != '-' || std::isdigit(static_cast<unsigned char>(a[1]))) continue;
    bool known = false;
    for (std::string_view option : kOptionTable) known = known || option == a + 1;
    if (!known) {
      std::printf("Un-supported options %s provided.\n", a);
      ExitClean(1);
    }
  }
}

void SorpenAPP::ValidateCommandLine() {
  floppyType_ = 0;
  cdType_ = 0;
  const bool version = commandLine_.hasOption("-v");
  const bool help = commandLine_.hasOption("-h");
  if (version) PrintVersion();
  if (help) PrintUsage(true);
  if (version || help) ExitClean(0);

  // The dialogue fills the same fields as the options below. It runs first, so an option given
  // along with -i replaces the answer, and both go through the same checks.
  if (commandLine_.hasOption("-i")) AskInteractive();
  // The empty fallback keeps a missing value from raising an error here, so the user gets the
  // specific message below and not the general one of the constructor.
  if (commandLine_.hasOption("-r")) address_ = commandLine_.getValue("-r", 0, "");
  host_ = ZlmrCommandLine::getHost(address_);
  if (host_.empty()) {
    std::printf("Error: Tovik server name required, Ex: -r serverName\n");
    ExitClean(1);
  }
  credentialsPort_ = ZlmrCommandLine::getPort(address_);
  if (credentialsPort_ < 1 || credentialsPort_ > 65535) {
    std::printf("Error: invalid credentials port in -r %s\n", address_.c_str());
    ExitClean(1);
  }
  if (commandLine_.hasOption("-u")) userName_ = commandLine_.getValue("-u", 0, "");
  if (userName_.empty()) {
    std::printf("Error: Tovik user name required\n");
    ExitClean(1);
  }
  // A -p without a value is an error. Without -p, the prompt further down asks for the password
  // unless the dialogue already gave one.
  if (commandLine_.hasOption("-p")) {
    password_ = commandLine_.getValue("-p", 0, "");
    if (password_.empty()) {
      std::printf("Error: Password is required\n");
      ExitClean(1);
    }
  }
  if (commandLine_.hasOption("-f")) {
    floppyPath_ = commandLine_.getValue("-f", 0, "");
    if (floppyPath_.empty()) {
      std::printf("Error: missing floppy <device-name> or <image-file> in parameter -f\n");
      ExitClean(1);
    }
  }
  if (commandLine_.hasOption("-c")) {
    cdPath_ = commandLine_.getValue("-c", 0, "");
    if (cdPath_.empty()) {
      std::printf("Error: missing CD/DVD <device-name> or <image-file> in parameter -c\n");
      ExitClean(1);
    }
  }
  if (commandLine_.hasOption("-S")) stopOnCertError_ = true;
  if (floppyPath_.empty() && cdPath_.empty()) {
    std::printf("Error: -f or -c required in command line!\n");
    ExitClean(1);
  }
  // Asked for only after the other options have passed, so nobody types a password for a command
  // line that is refused anyway.
  if (password_.empty()) {
    std::printf("Password: ");
    if (qel::PromptRead read = ReadHiddenLine(password_, kPasswordLength); read != qel::PromptRead::kAnswer)
      NoAnswer(read);
    std::printf("\n");
  }
  // Both travel inside the request line of the temporary login.
  if (HasLineBreak(userName_) || HasLineBreak(password_)) {
    std::printf("Error: user name and password must not contain line breaks\n");
    ExitClean(1);
  }
  if (!floppyPath_.empty()) CheckMedium(false);
  if (!cdPath_.empty()) CheckMedium(true);
}

// Refuses a kind of medium that belongs to the other option, settles the type, and tries to open
// the path. The type and the requested flag are stored only after that succeeds, and the later
// mapping relies on both.
void SorpenAPP::CheckMedium(bool cd) {
  const std::string& path = cd ? cdPath_ : floppyPath_;
  int32_t type = DeviceTypeOfPath(path);
  if (!cd) {
    if (type == TYPE_ISO_IMAGE) {
      std::printf("Error: invalid device/image for parameter -f: %s: iso images not allowed.\n", path.c_str());
      ExitClean(1);
    }
    if (type == TYPE_CD_DVD) {
      std::printf("Error: invalid device/image for parameter -f: %s: cdrom/dvd devices not allowed\n", path.c_str());
      ExitClean(1);
    }
    // Whatever was not recognised as an image is treated as a drive: "/dev/sdb" comes back as
    // TYPE_BLOCK and a path of unknown kind as 0, and both become TYPE_FLOPPY. Images skip the
    // mount warning.
    if (type != TYPE_FLOPPY_IMAGE) {
      type = TYPE_FLOPPY;
      warnIfMounted(path, false, kMountTable);
    }
  } else {
    if (type == TYPE_FLOPPY_IMAGE) {
      std::printf("Error: invalid device type for parameter -c: %s: floppy image not allowed.\n", path.c_str());
      ExitClean(1);
    }
    if (type != TYPE_ISO_IMAGE) {
      type = TYPE_CD_DVD;
      warnIfMounted(path, true, kMountTable);
    }
  }
  LinuxVMProvider provider;
  provider.setDeviceType(type);
  // A trial only: the handle is closed again below, and CreateLocalDevices() later builds the real
  // device from the same path. A handle of 0 counts as a failure too.
  int handle = provider.openDrive(path, false, false);
  if (handle <= 0) {
    if (cd)
      std::printf("Error: cannot open local device/image for parameter -c: %s\n", path.c_str());
    else
      std::printf("Error: cannot open device/image for parameter -f: %s\n", path.c_str());
    ExitClean(1);
  }
  provider.closeDrive(handle);
  (cd ? cdType_ : floppyType_) = type;
  (cd ? cdRequested_ : floppyRequested_) = true;
}

// The first match wins, and 0 means that nothing matched. A "/dev/" path that no device rule knows
// still goes through the extension tests.
int32_t SorpenAPP::DeviceTypeOfPath(const std::string& path, const std::string& procRoot) {
  if (path.rfind("/dev/", 0) == 0) {
    const std::string name = path.substr(5);
    const std::string media = procRoot + "/ide/" + name + "/media";
    struct stat st{};
    // A name with a further slash, such as "disk/by-id/x", skips this lookup, so the path built
    // under procRoot stays at one device directory.
    if (name.find('/') == std::string::npos && stat(media.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      std::ifstream in(media);
      std::string line;
      if (in && std::getline(in, line)) {
        line = line.substr(0, 15);
        if (line.rfind("cdrom", 0) == 0) return TYPE_CD_DVD;
        if (line.rfind("disk", 0) == 0) return TYPE_BLOCK;
      }
    }
    // Accepts "sda" and "sdb1"; "sd" is too short and "sd0" fails the test of the third character.
    if (name.size() >= 3 && name.rfind("sd", 0) == 0 && name[2] >= 'a') return TYPE_BLOCK;
    if (name.rfind("scd", 0) == 0) return TYPE_CD_DVD;
  }
  // The extension may stand anywhere in the path and the order of the tests decides, so
  // "backup.img.iso" counts as a floppy image.
  if (ContainsIgnoreCase(path, ".IMG")) return TYPE_FLOPPY_IMAGE;
  if (ContainsIgnoreCase(path, ".ISO")) return TYPE_ISO_IMAGE;
  if (ContainsIgnoreCase(path, ".BIN")) return TYPE_FLOPPY_IMAGE;
  return 0;
}

// Only collects answers: an empty address or user name is accepted here and refused later by
// ValidateCommandLine().
void SorpenAPP::AskInteractive() {
  std::string answer;
  // The end of the input quits: the menus never ask without end.
  auto ask = [&](const char* prompt) {
    std::printf("%s", prompt);
    if (qel::PromptRead read = ReadLine(answer, kAnswerLength); read != qel::PromptRead::kAnswer) NoAnswer(read);
  };
  for (;;) {
    std::printf("Please select a choice:\n");
    std::printf("1. To continue\n2. To quit\n\n");
    ask("Enter the choice: ");
    if (!answer.empty() && answer[0] == '2') ExitClean(0);
    if (!answer.empty() && answer[0] == '1') break;
    std::printf("Invalid choice.\n\n");
  }
  ask("\nIP Address: ");
  address_ = answer;
  ask("Username: ");
  userName_ = answer;
  std::printf("Password: ");
  if (qel::PromptRead read = ReadHiddenLine(password_, kPasswordLength); read != qel::PromptRead::kAnswer)
    NoAnswer(read);
  char media;
  for (;;) {
    std::printf("\nSelect the media:\n");
    std::printf("1. Redirect Floppy/USB key\n2. Redirect CD/DVD\n");
    std::printf("3. Redirect both Floppy/USB key and CD/DVD\n");
    ask("4. Quit\nEnter the media: ");
    // Only the first character counts, so "3abc" selects both media; an empty line becomes a zero
    // character and is asked again.
    media = answer.empty() ? '\0' : answer[0];
    if (media >= '1' && media <= '3') break;
    if (media == '4') ExitClean(0);
    std::printf("Invalid choice.\n");
  }
  std::printf("\n");
  if (media != '2') {
    ask("Floppy/USB key path: ");
    floppyPath_ = answer;
    if (media == '1') return;
  }
  ask("CD/DVD path: ");
  cdPath_ = answer;
}

void SorpenAPP::NoAnswer(qel::PromptRead why) {
  // A stop signal at a prompt ends the run as a signal does, but a run that
  // never started is no success.
  std::printf(why == qel::PromptRead::kInterrupted ? "\nTerminating\n" : "\n");
  ExitClean(1);
}

// The thread that gets through has to go on to FinishExit(). A second claim by the same thread,
// for example through ExitClean(), would make it wait for itself without end.
void SorpenAPP::ClaimExit() {
  // The first thread to get here ends the process; any other one waits for it.
  static std::atomic<bool> exiting{false};
  if (exiting.exchange(true))
    for (;;) pause();
}

// Call it only after ClaimExit(), so that a single thread releases the devices. They are reset by
// hand because _exit runs no destructors.
void SorpenAPP::FinishExit(int code) {
  floppyDevice_.reset();
  cdDevice_.reset();
  gTrace = nullptr;
  // _exit does not flush the stdio buffers, so the last messages would be lost without this.
  std::fflush(stdout);
  std::fflush(stderr);
  // Other threads may still be inside the TLS library: no exit handlers.
  _exit(code & 0xFF);
}

// Stops the session before claiming, the reverse of endThreads(). Should another thread claim the
// exit in between, that thread's code becomes the result and this call waits.
void SorpenAPP::ExitClean(int code) {
  // A session still running is stopped first (a no-op once it ended).
  session_.stopSession();
  ClaimExit();
  FinishExit(code);
}

}  // namespace sorpen
