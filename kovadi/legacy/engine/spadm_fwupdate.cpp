// The engine's fwupdate: builds the "d_fwupdate" command from the options,
// uploads a local image, and hands fetches and updates to the status poll.
#include "legacy/engine/spadm_fwupdate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <new>

#include "legacy/engine/spadm.h"
#include "legacy/engine/spadm_fwupdate_poll.h"
#include "legacy/engine/spadm_groups.h"
#include "legacy/os/oscommon_number.h"

namespace spadm_fw {

namespace {

// Turns the fwupdate options into one "d_fwupdate" command line and carries it out. Scan fills a
// Request: some options append their text to the command at once, others set flags or names that
// are checked together after the loop. spadm_fwupdate then uploads a local image if asked, and
// goes on to Fetch, Update or a plain Send. Steps return kGoOn to continue and any other value as
// the final result, so 0 also ends the run. Fetch and Update first send the command and then leave
// the waiting to PollStatus.
struct PlatformImage {
  uint32_t platform;
  const char* file;
};

// The image file each controller platform expects, ended by platform 6.
constexpr PlatformImage filenameTbl[] = {
    {5, "firmimg.dm1"}, {1, "firmimg.bin"}, {2, "firmimg.rm1"}, {3, "firmimg.bm1"}, {4, "firmimg.cm1"}, {6, nullptr},
};

// PlatformImageName stops at platform 6, so a row placed behind it could not be found, and a null
// file in an earlier row would look like an unknown platform. Both are caught at compile time.
constexpr bool TableEndsWithSix() {
  const PlatformImage& end = filenameTbl[sizeof filenameTbl / sizeof filenameTbl[0] - 1];
  if (end.platform != 6 || end.file) return false;
  for (const PlatformImage& row : filenameTbl)
    if ((row.platform == 6) != (row.file == nullptr)) return false;
  return true;
}
static_assert(TableEndsWithSix(), "the image table ends at platform 6, and only there");

}  // namespace

const char* PlatformImageName(uint32_t platform) {
  for (const PlatformImage& row : filenameTbl) {
    if (row.platform == 6) break;
    if (row.platform == platform) return row.file;
  }
  return nullptr;
}

// Text that does not fit is cut without an error. The default "kovadi_LINUX" has 12 characters;
// the underscore makes 13, which leaves 9 characters of text before the limit of 22. Several -i
// options add up, each behind its own underscore.
void ExtendRequester(char* id, const char* text) {
  size_t used = std::strlen(id);
  if (used >= kRequesterMax) return;
  id[used++] = '_';
  for (const char* c = text; *c && used < kRequesterMax; ++c) id[used++] = *c;
  id[used] = '\0';
}

// The cost of a character is tested before it is written, so a doubled backslash is not split at
// the limit. With doubling, a\b costs 4 characters: at a used length of 251 it still fits in 255,
// at 252 it does not. On failure the terminator goes back to the old end, which undoes the partial
// copy.
bool AppendCommand(char* command, const char* text, bool doubleBackslashes) {
  const size_t start = std::strlen(command);
  size_t used = start;
  for (const char* c = text; *c; ++c) {
    const size_t cost = doubleBackslashes && *c == '\\' ? 2 : 1;
    if (used + cost > kCommandMax) {
      command[start] = '\0';
      return false;
    }
    command[used++] = *c;
    if (cost == 2) command[used++] = '\\';
  }
  command[used] = '\0';
  return true;
}

namespace {

constexpr uint32_t kObjectSize = 80;

struct Request {
  char command[kCommandMax + 1] = "d_fwupdate ";
  char requester[kRequesterMax + 1] = "kovadi_LINUX";
  char file[kNameMax + 1] = "firmimg.bin";
  char dir[kNameMax + 1] = "";
  bool haveFile = false;
  bool haveDir = false;
  bool update = false;
  bool tftp = false;
  bool upload = false;
  bool address = false;
};

// Returned by steps that let the handler go on.
constexpr int kGoOn = -1;

int Refuse(const char* format) {
  spadm_printf(kSpadmErr, format, g_hdr);
  return kSpadmRefused;
}

// Turns AppendCommand's false into a printed refusal, so that callers need only compare with
// kGoOn.
int Append(Request& r, const char* text, bool doubleBackslashes = false) {
  return AppendCommand(r.command, text, doubleBackslashes) ? kGoOn : Refuse("%s ERROR: command line too long\n");
}

// A value that becomes one word of the controller's command line.
bool OneWord(const char* text) { return *text && !std::strpbrk(text, " \t\r\n\""); }

// One command to the controller; the answer printed as an error when refused.
int Send(const char* command, bool clearFirst, bool printAnswer) {
  std::unique_ptr<char[]> answer(new (std::nothrow) char[kSpadmAnswerSize]());
  if (!answer) return kSpadmRefused;
  uint32_t status = 0;
  const int rc = spadm_send_rec_cmd(command, answer.get(), &status);
  answer[kSpadmAnswerSize - 1] = '\0';
  if (rc != 0) {
    // The caller left a "please wait" text on the line without a line feed; it is erased before
    // the error appears.
    if (clearFirst) spadm_print(kSpadmOut, kFwClearLine);
    return spadm_print_error(uint32_t(rc));
  }
  if (status != 0) {
    if (clearFirst) spadm_print(kSpadmOut, kFwClearLine);
    spadm_print_result(status, answer.get());
    // A status above INT_MAX would turn negative, and 0xFFFFFFFF would become -1, the value of
    // kGoOn. Such a status is returned as 1 and so remains a failure.
    return int(status) > 0 ? int(status) : 1;
  }
  if (printAnswer) spadm_print_result(0, answer.get());
  return 0;
}

// Options are handled in the order given, and -s sends its own status command and ends the run
// there, without the checks behind the loop. Those checks wait for the end of the options because
// the conflicts they refuse do not depend on order.
int Scan(int argc, char** argv, Request& r) {
  spadm_getopt_reset();
  for (int c; (c = spadm_getopt(argc, argv, "usSgpcMDwa:f:i:t:d:")) != -1;) {
    const char* arg = spadm::optarg;
    int rc = kGoOn;
    switch (c) {
      case 'u':
        r.update = true;
        rc = Append(r, " -u ");
        break;
      case 'g':
        r.tftp = true;
        rc = Append(r, " -g ");
        break;
      case 'c':
        rc = Append(r, " -c ");
        break;
      case 'D':
        rc = Append(r, " -D ");
        break;
      case 'w':
        rc = Append(r, " -w ");
        break;
      case 'a':
        if (!OneWord(arg)) return Refuse("%s ERROR: invalid address after -a.\n");
        r.address = true;
        rc = Append(r, " -a ");
        if (rc == kGoOn) rc = Append(r, arg);
        break;
      case 'p':
        if (g_bRemote && !spadm_is_pumo4_form())
          return Refuse("ERROR: The -p option is not supported remotely with the target \nQEL configuration\n");
        r.upload = true;
        break;
      case 'f':
        // The length is tested before the copy, so a name of up to 235 characters fits its buffer
        // with the terminator and is not cut.
        if (std::strlen(arg) > kNameMax) return Refuse("%s ERROR: filename too long\n");
        std::snprintf(r.file, sizeof r.file, "%s", arg);
        r.haveFile = true;
        break;
      case 'd':
        if (std::strlen(arg) > kNameMax) return Refuse("%s ERROR: dirname too long\n");
        std::snprintf(r.dir, sizeof r.dir, "%s", arg);
        r.haveDir = true;
        break;
      case 'i':
        ExtendRequester(r.requester, arg);
        break;
      case 's':
        return Send("d_fwupdate -s", false, true);
      case 't':
        // The transport time-out, as the engine's own -t gives it.
        if (!OSCommonParseWhole(arg, 16, &g_tp_tout)) return Refuse("%s ERROR: -t opt argument.\n");
        break;
      case 'S':
        return Refuse("%s  fwupdStatusPoll is not implimited for this OS\n");
      case 'M':
        return Refuse("%s ERROR: -M option not supported for this OS.\n");
      default:
        return kSpadmRefused;
    }
    if (rc != kGoOn) return rc;
  }
  if (r.tftp && r.upload) return Refuse("%s ERROR: only one of the three is allowed, -g | -M | -p\n");
  if (r.haveFile && r.haveDir) return Refuse("%s ERROR: only one of the two is allowed, -f | -d\n");
  if (r.address && r.upload) return Refuse("%s ERROR: cannot specify \"-a <IP>\" along with the -p option.\n");
  if (r.update) {
    // The requester is appended after the loop, when each -i has extended it, so -i may stand
    // before or after -u. Without -u it is not sent.
    if (int rc = Append(r, " -i "); rc != kGoOn) return rc;
    if (int rc = Append(r, r.requester); rc != kGoOn) return rc;
  }
  return kGoOn;
}

// Reads a controller object as text; the transport code, else the status word.
int ReadObject(uint32_t group, uint32_t object, char* out) {
  std::memset(out, 0, kObjectSize);
  uint32_t status = 0;
  const LibqelInterfaceRecord* lib = spadm_lib();
  if (!lib) return kSpadmRefused;
  const LibqelStatus rc = lib->libqelObjectIdGet(g_zubType, group, object, 0, out, kObjectSize, &status);
  out[kObjectSize - 1] = '\0';
  return rc != kLibqelSuccess ? int(rc) : int(status);
}

uint32_t Platform(const char* text) {
  uint32_t platform = 0;
  // The table has no platform 0, so text that is not a number ends in the caller's "can't find
  // this platform" error.
  return OSCommonParseUnsigned(text, 0, &platform) ? platform : 0;
}

// The local image's path, checked against the platform's image name.
int ImagePath(const Request& r, char* path, size_t size) {
  char value[kObjectSize];
  if (r.haveDir) {
    if (int rc = ReadObject(17, 7, value)) {
      spadm_printf(kSpadmErr, "%s ERROR: objectIdGet failure RC = %d\n", g_hdr, rc);
      return kSpadmRefused;
    }
    const char* name = PlatformImageName(Platform(value));
    if (!name) return Refuse("%s ERROR: can't find this platform image filename\n");
    const size_t n = std::strlen(r.dir);
    // One slash is put between directory and name: for platform 1, both "/tmp" and "/tmp/" give
    // "/tmp/firmimg.bin".
    std::snprintf(path, size, "%s%s%s", r.dir, n && r.dir[n - 1] == '/' ? "" : "/", name);
    return kGoOn;
  }
  std::snprintf(path, size, "%s", r.file);
  uint32_t platform = 0;
  if (ReadObject(17, 7, value) == 0) {
    platform = Platform(value);
  } else {
    // When object 7 of group 17 cannot be read, object 2 of group 1 decides instead: the text "3"
    // is taken as platform 1, whose image is firmimg.bin, and other text is refused. The -d branch
    // above has no such second attempt.
    if (int rc = ReadObject(1, 2, value)) {
      spadm_printf(kSpadmErr, "%s ERROR: objectIdGet platform type check. RC = %d\n", g_hdr, rc);
      return kSpadmRefused;
    }
    if (std::strcmp(value, "3") != 0) {
      spadm_printf(kSpadmErr, "%s ERROR: idstring platform type check. RC = %d\n", g_hdr, 0);
      return kSpadmRefused;
    }
    platform = 1;
  }
  const char* name = PlatformImageName(platform);
  if (!name) return Refuse("%s ERROR: can't find this platform image filename\n");
  const char* slash = std::strrchr(path, '/');
  // Only the part behind the last slash must match the image name, with upper and lower case kept
  // apart. A path that ends in a slash is compared whole and therefore refused.
  const char* last = slash && slash[1] ? slash + 1 : path;
  if (std::strcmp(last, name) != 0) {
    spadm_printf(kSpadmErr, "%s ERROR: This platform requires \"%s\" filename.\n", g_hdr, name);
    return kSpadmRefused;
  }
  return kGoOn;
}

// A regular file that opens for reading (a pipe or device would never end).
bool Readable(const char* path) {
  // O_NONBLOCK keeps the open of a pipe from waiting for a writer. The type is then read from the
  // open descriptor, not from the path again.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st{};
  const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  close(fd);
  return regular;
}

int Upload(const Request& r) {
  // The longest path is 235 characters of directory, a slash and an 11-character image name, 247
  // in all, which fits in 267 bytes with its terminator.
  char path[kNameMax + 32];
  if (int rc = ImagePath(r, path, sizeof path); rc != kGoOn) return rc;
  if (!Readable(path)) {
    spadm_printf(kSpadmErr, "%s ERROR: cannot open FW update image file \"%s\"\n", g_hdr, path);
    return kSpadmRefused;
  }
  const LibqelInterfaceRecord* lib = spadm_lib();
  if (!lib) return kSpadmRefused;
  spadm_printf(kSpadmOut, "Transferring file \"%s\" to the QEL, please wait...", path);
  // The image is sent under the name firmimg.bin whatever the local file is called.
  const LibqelStatus rc = lib->libqelPutFile(g_zubType, path, "firmimg.bin");
  spadm_print(kSpadmOut, kFwClearLine);
  if (rc != kLibqelSuccess) return spadm_print_error(rc);
  spadm_print(kSpadmOut, "Firmware image file transferred successfully");
  // With -u the line stays open, because Update begins by erasing it.
  if (!r.update) spadm_print(kSpadmOut, "\n");
  return kGoOn;
}

// The -u text is already in the command, so fetch and update go out as one command and the poll
// kind tells which end to wait for. The directory is tested here and not in Scan, because with -p
// it names a local directory, which may contain blanks. Without -d an empty pair of quotes is sent
// as its value.
int Fetch(Request& r) {
  if (r.haveFile)
    return Refuse("%s ERROR: please replace the \"-f <filename>\" with the \"-d /path/from/tftp/root/\" option.\n");
  if (r.haveDir && !OneWord(r.dir)) return Refuse("%s ERROR: invalid directory name after -d.\n");
  if (int rc = Append(r, " -d "); rc != kGoOn) return rc;
  if (int rc = r.haveDir ? Append(r, r.dir, true) : Append(r, "\"\""); rc != kGoOn) return rc;
  spadm_print(kSpadmOut, "Loading file from TFTP server. Please wait...");
  if (int rc = Send(r.command, true, false)) return rc;
  return PollStatus(r.update ? PollKind::TftpUpdate : PollKind::Tftp);
}

int Update(const Request& r) {
  spadm_print(kSpadmOut, kFwClearLine);
  spadm_print(kSpadmOut, "Updating firmware, please wait...");
  if (int rc = Send(r.command, true, false)) return rc;
  return PollStatus(PollKind::Update);
}

}  // namespace

}  // namespace spadm_fw

int spadm_fwupdate(int argc, char** argv) {
  using namespace spadm_fw;
  if (argc < 2) {
    spadm_printf(kSpadmErr, "%s ERROR: invalid command line, no options/arguments entered.\n", g_hdr);
    return kSpadmRefused;
  }
  // The time-out is raised before the options are read, so a value given with -t replaces this
  // minimum.
  if (g_tp_tout < 20) g_tp_tout = 20;
  Request r;
  if (int rc = Scan(argc, argv, r); rc != kGoOn) return rc;
  if (spadm::optind == 1) {
    // Words without an option would end with nothing done.
    spadm_printf(kSpadmErr, "%s ERROR: invalid command line, no options/arguments entered.\n", g_hdr);
    return kSpadmRefused;
  }
  if (r.upload) {
    if (int rc = Upload(r); rc != kGoOn) return rc;
  }
  // Fetch comes before Update because a run with both -g and -u is completed by Fetch alone.
  if (r.tftp) return Fetch(r);
  if (r.update) return Update(r);
  // The starting text "d_fwupdate " contains no hyphen. If none was added, as with -p alone, there
  // is nothing to send and the finished upload is the whole job.
  if (!std::strchr(r.command, '-')) return 0;
  return Send(r.command, false, false);
}
