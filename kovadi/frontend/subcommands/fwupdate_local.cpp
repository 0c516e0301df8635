// fwupdate -p -u: the flasher program run on a local image, and the help of
// fwupdate. The flasher is found beside the running program, from its own
// location: in the install's sbin folder (QEL_FLASHER_RELDIR from the
// program's folder) when that folder exists, else in the program's folder
// itself (the build tree). It is never looked up through the search path
// and never started through a shell.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "access/identity.h"
#include "base/sys.h"
#include "base/trace.h"
#include "frontend/output.h"
#include "frontend/subcommands.h"
#include "frontend/subcommands/fwupdate.h"

// POSIX leaves the declaration of this variable to the program. It is passed to posix_spawn so
// that the flasher inherits the environment.
extern char** environ;

#ifndef QEL_FLASHER_RELDIR
#error "QEL_FLASHER_RELDIR names the flasher's folder relative to the program's"
#endif

namespace {

constexpr char kFlasherRelDir[] = QEL_FLASHER_RELDIR;
// Joining a path with an absolute one drops the left side, so a leading slash would make
// FlasherDir ignore the program's own location.
static_assert(kFlasherRelDir[0] != '/', "the flasher's folder is relative to the program's");
constexpr char kHostServicesScript[] = "/etc/init.d/morletdrv";
constexpr char kEraser[] = "\r                                                                             \r";
constexpr char kRule[] =
    "-------------------------------------------------------------------------------";
static_assert(sizeof kRule == 80);

// The controller kind decides three things here: which flasher runs, which image name is expected,
// and which help lines appear.
bool Modular() { return getQelType() == 1; }

// The folder of the flasher programs, from this program's own location;
// empty when that cannot be read.
std::string FlasherDir() {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self);
  // readlink neither terminates its result nor reports a cut one. A result that fills all 4096
  // bytes may be incomplete and is therefore refused; 4095 is the longest accepted.
  if (n <= 0 || size_t(n) >= sizeof self) {
    QEL_TRACE_ERROR("readlink /proc/self/exe: %s\n", n < 0 ? std::strerror(errno) : "name too long");
    return {};
  }
  // With "../sbin" as the relative folder, a program at /opt/tool/bin/kovadi gives
  // /opt/tool/bin/../sbin, normalized to /opt/tool/sbin.
  const std::filesystem::path here = std::filesystem::path(std::string(self, size_t(n))).parent_path();
  const std::filesystem::path installed = (here / kFlasherRelDir).lexically_normal();
  struct stat st {};
  // stat follows symbolic links, so a link to a folder counts as the folder.
  if (stat(installed.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return installed.string();
  return here.string();
}

// Runs the flasher and waits for it: 0 when it exited 0, else 1.
int RunFlasher(const std::string& image) {
  const bool modular = Modular();
  const std::string dir = FlasherDir();
  if (dir.empty()) {
    KovadiPrintError("Unable to locate the firmware flasher: the location of this program cannot be read.");
    return 1;
  }
  const std::string program = dir + (modular ? "/holvap" : "/grinlo.so");
  std::string imageOption = "-i=" + image;
  // Held in strings because the argument array needs writable char pointers. They must outlive the
  // posix_spawn call that reads them.
  std::string noxml = "-noxml", force = "-f";
  // Room for the program, up to three options and the closing null that posix_spawn requires. The
  // modular flasher fills four slots, the other one three.
  char* args[5] = {const_cast<char*>(program.c_str()), nullptr, nullptr, nullptr, nullptr};
  int n = 1;
  if (modular) args[n++] = noxml.data();
  args[n++] = force.data();
  args[n++] = imageOption.data();
  QEL_TRACE_DEBUG("Full command: %s %s%s%s\n", program.c_str(), modular ? "-noxml " : "", "-f ", imageOption.c_str());
  pid_t pid = 0;
  std::fflush(nullptr);  // what was printed comes before what the flasher prints
  // posix_spawn returns the error number instead of setting errno, hence strerror(e).
  if (int e = posix_spawn(&pid, program.c_str(), nullptr, nullptr, args, environ); e != 0) {
    QEL_TRACE_ERROR("posix_spawn %s: %s\n", program.c_str(), std::strerror(e));
    KovadiPrintError("Unable to start the firmware flasher %s.", program.c_str());
    return 1;
  }
  int status = 0;
  // A signal can interrupt the wait while the flasher is still running, so EINTR waits again.
  // Leaving early would report a result before there is one.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      KovadiPrintError("Unable to wait for the firmware flasher.");
      return 1;
    }
  }
  QEL_TRACE_DEBUG("Returned value: %x\n", unsigned(status));
  // WEXITSTATUS has a meaning only after a normal exit, so WIFEXITED is tested first. A flasher
  // killed by a signal takes the "ended abnormally" branch.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return 0;
  if (WIFEXITED(status)) {
    KovadiPrintError("The firmware flasher failed with exit status %d.", WEXITSTATUS(status));
  } else {
    KovadiPrintError("The firmware flasher ended abnormally.");
  }
  return 1;
}

// Returns 0 with or without the script; the check only changes what is traced.
int KovadiStartHmServices() {
  QEL_TRACE_DEBUG("KovadiStartHmServices: checking for the host access component\n");
  if (!FileExists(kHostServicesScript)) {
    QEL_TRACE_DEBUG("%s not found, nothing to restart\n", kHostServicesScript);
    return 0;
  }
  // This process never stops the host services, so it never restarts them.
  QEL_TRACE_DEBUG("host services were not stopped by this process\n");
  return 0;
}

}  // namespace

// The directory must not be null, as a std::string is built from it. The default "." from
// KovadiFwupdate gives "./firmimg.d6" or "./firmimg.ujt".
int KovadiFwupdateLocalImage(KovadiContext* context, const char* directory) {
  const std::string image = std::string(directory) + "/" + (Modular() ? "firmimg.ujt" : "firmimg.d6");
  QEL_TRACE_DEBUG("Image filename: %s\n", image.c_str());
  // Kept in a variable instead of returned at once, so the closing steps below also run after a
  // missing image or a failed flasher.
  int result = 0;
  if (!FileExists(image.c_str())) {
    KovadiPrintError("Unable to locate firmware image file in specified path.");
    result = 1;
  } else {
    result = RunFlasher(image);
  }
  KovadiPrintPartial("Uninitializing firmware update services. Please wait...");
  if (context->interfaceMode == 1) KovadiStartHmServices();
  // Wipes the "Uninitializing" notice, which was printed as a partial line.
  KovadiPrintPartial("%s", kEraser);
  QEL_TRACE_DEBUG("Exiting KOVADI fwupdate, status = %u\n", unsigned(result));
  return result;
}

int KovadiFwupdateHelp(KovadiContext* context) {
  // Without a context the help is the one for mode 1.
  const uint32_t mode = context != nullptr ? context->interfaceMode : 1;
  const bool modular = Modular();
  // Decides whether the -p lines appear: in mode 2 for both controller kinds, in mode 1 only for
  // the non-modular kind, in other modes not at all.
  const bool local = mode == 2 || (mode == 1 && !modular);
  KovadiPrint("%s", "");
  KovadiPrint("fwupdate -- %s\n", "update the QEL firmware");
  KovadiPrint("Usage:\n");
  if (local) KovadiPrint("kovadi fwupdate -p -u [-d <path>]");
  KovadiPrint("kovadi fwupdate -g -u -a <ip address> [-d <path>]");
  KovadiPrint("kovadi fwupdate -s");
  KovadiPrint("kovadi fwupdate -r");
  KovadiPrint("%s", "");
  KovadiPrint("%s", kRule);
  KovadiPrint("%s", "");
  KovadiPrint("Valid Options:\n");
  if (local) KovadiPrint("-p : upload firmware image from the client (KOVADI) (used with -u)");
  KovadiPrint("-g : use TFTP download process for firmware update (used with -u)");
  // The chosen text is itself the format, so neither variant may contain a percent sign.
  KovadiPrint(local ? "-u : perform firmware update operation (used with -p and -g)"
                    : "-u : perform firmware update operation (used with -g)");
  KovadiPrint("-a : specifies TFTP server IP address used for firmware image (used with -g)");
  KovadiPrint("-d : specifies source path where firmware image exists (default is local)");
  KovadiPrint("-s : query for current firmware update process status");
  KovadiPrint("-r : rollback to the standby firmware");
  KovadiPrint("%s", "");
  KovadiPrint("%s", kRule);
  KovadiPrint("%s", "");
  KovadiPrint("Usage Examples:\n");
  if (local) {
    KovadiPrint("- Upload a firmware image from the client and start firmware update:\n");
    // Only the indent differs, a tab or two blanks; the path is supplied as the argument of %s.
    KovadiPrint(mode == 2 && modular ? "\tkovadi fwupdate -p -u -d %s\n" : "  kovadi fwupdate -p -u -d %s\n",
                       "/tmp/images");
  }
  KovadiPrint("- Upload firmware image from TFTP server and start firmware update:\n");
  KovadiPrint("  kovadi fwupdate -g -u -a 192.168.0.100 -d /tmp/images\n");
  KovadiPrint("- Query the current status of the firmware update process:\n");
  KovadiPrint("  kovadi fwupdate -s\n");
  KovadiPrint("- Rollback to the standby firmware:\n");
  KovadiPrint("  kovadi fwupdate -r\n");
  KovadiPrint("%s", "");
  KovadiPrint("%s", kRule);
  KovadiPrint("%s", "");
  // Narrower than local: mode 2 lists -p but does not get this note.
  if (mode == 1 && !modular) {
    KovadiPrint("NOTE:");
    KovadiPrint("Please ensure the following conditions are satisfied for local firmware\nupdate operations to be "
                "successful:\n\n1. Appropriate IPMI and managed node drivers must be installed and enabled.\n2. On "
                "Windows, WMI services must be enabled and running.\n3. QEL Kinlet must not be in use by the "
                "operating system\n   or another application.\n4. USB must be enabled.");
  }
  return 0;
}
