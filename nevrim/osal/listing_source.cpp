/*
 * Fetches PCI and driver listings by running a host program, and turns to cached copies only when
 * that program cannot be started. ListingReader::Obtain picks the command, ExecRunner::Run forks
 * it and gathers its output through a pipe, and the text is then narrowed to the wanted name where
 * the listing calls for it. FromCache must take the lock file before it reads a copy, and
 * CacheLock removes that file on return. A program that started but failed gives no listing, and
 * the cache is not consulted for it.
 */
#include "osal/listing_source.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>

#include "common/user_file.h"
#include "device/debug_log.h"
#include "osal/pci_text.h"

namespace nevrim::pci {
namespace {

constexpr size_t kMaxProgramOutput = 64u << 20;

struct ListingFiles {
  Listing listing;
  const char* file;  // cached copy, in the cache directory
};
constexpr ListingFiles kCachedFiles[] = {
    {Listing::kConfigSpace, "Templspciconfig.txt"},
    {Listing::kDevices, "Templspcibdf.txt"},
    {Listing::kDriverPackages, "TempDriverVersion.txt"},
};
constexpr char kLockFile[] = "ompci.lck";

std::vector<std::string> Command(Listing listing) {
  switch (listing) {
    case Listing::kDevices: return {"lspci", "-p"};
    case Listing::kConfigSpace: return {"lspci", "-d"};
    case Listing::kDriverPackages: return {"esxcli", "software", "vib", "list"};
  }
  return {};
}

void RealSleep(unsigned seconds) {
  timespec left{time_t(seconds), 0};
  // nanosleep writes the time still to sleep back into left, so a signal neither shortens the wait
  // nor restarts it.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

// How a ReadInto ended.
enum class ReadEnd { kEnd, kError, kTooLong };

// Appends what fd gives to text until its end, an error, or a read that
// would take text past most bytes (that read is not appended).
ReadEnd ReadInto(int fd, size_t most, std::string& text) {
  char buf[4096];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ReadEnd::kError;
    if (n == 0) return ReadEnd::kEnd;
    if (text.size() + size_t(n) > most) return ReadEnd::kTooLong;
    text.append(buf, size_t(n));
  }
}

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { Reset(); }
  int get() const { return fd_; }
  void Reset() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// Holds the lock file from creation to removal.
class CacheLock {
 public:
  explicit CacheLock(std::string path) : path_(std::move(path)) {}
  CacheLock(const CacheLock&) = delete;
  CacheLock& operator=(const CacheLock&) = delete;
  ~CacheLock() {
    // A lock that was not taken here belongs to another holder, and its file must stay.
    if (fd_ < 0) return;
    close(fd_);
    unlink(path_.c_str());
  }
  // false: the file exists (someone holds the lock); errno tells other causes.
  bool TryTake() {
    // O_EXCL makes the creation fail with EEXIST when the file is there, so testing for the lock
    // and taking it are one step.
    fd_ = qel::OpenForWriting(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    return fd_ >= 0;
  }

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace

ProgramOutput ExecRunner::Run(const std::vector<std::string>& argv) {
  ProgramOutput result;
  std::vector<char*> args;
  // The pointers refer to the strings in argv, which must stay unchanged until the exec. Building
  // the list before the fork spares the child any allocation.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0) {
    result.status = ProgramOutput::Status::kCannotStart;
    return result;
  }
  Fd outRead(out[0]), outWrite(out[1]);
  if (pipe2(err, O_CLOEXEC) != 0) {
    result.status = ProgramOutput::Status::kCannotStart;
    return result;
  }
  Fd errRead(err[0]), errWrite(err[1]);
  const pid_t pid = fork();
  if (pid < 0) {
    result.status = ProgramOutput::Status::kCannotStart;
    return result;
  }
  if (pid == 0) {
    const int devnull = open("/dev/null", O_RDWR);
    if (devnull >= 0) {
      dup2(devnull, STDIN_FILENO);
      dup2(devnull, STDERR_FILENO);
    }
    // dup2 onto the same descriptor would leave close-on-exec set and the program would start
    // without a stdout, so here the flag is cleared directly.
    if (out[1] == STDOUT_FILENO)
      fcntl(STDOUT_FILENO, F_SETFD, 0);
    else
      dup2(out[1], STDOUT_FILENO);
    execvp(args[0], args.data());
    // A successful exec closes this pipe through O_CLOEXEC and the parent reads 0 bytes; a failed
    // one sends errno, and a full int tells the parent that the program never started.
    const int code = errno;
    (void)!write(err[1], &code, sizeof code);
    _exit(127);
  }
  // The parent has to close its own write ends first, or its reads would never see the end of the
  // pipes.
  outWrite.Reset();
  errWrite.Reset();
  const bool tooLong = ReadInto(outRead.get(), kMaxProgramOutput, result.text) == ReadEnd::kTooLong;
  // After an overlong read the child may still be writing; closing the read end breaks its pipe,
  // so it does not stay blocked there while the parent waits for it.
  outRead.Reset();
  int execError = 0;
  ssize_t got;
  do {
    got = read(errRead.get(), &execError, sizeof execError);
  } while (got < 0 && errno == EINTR);
  int status = 0;
  pid_t waited;
  do {
    waited = waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (got == ssize_t(sizeof execError)) {
    result.status = ProgramOutput::Status::kCannotStart;
    result.text.clear();
  } else if (tooLong || (waited == pid && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))) {
    result.status = ProgramOutput::Status::kFailed;
  } else {
    result.status = ProgramOutput::Status::kRan;
  }
  return result;
}

ListingReader::ListingReader(const PciSources& sources, uint32_t& retryCounter)
    : sources_(sources), retryCounter_(retryCounter) {}

std::optional<std::string> ListingReader::Obtain(Listing listing, const std::string& name) {
  ExecRunner exec;
  ProgramRunner& runner = sources_.runner ? *sources_.runner : exec;
  ProgramOutput out = runner.Run(Command(listing));
  if (out.status == ProgramOutput::Status::kCannotStart) return FromCache(listing, name);
  if (out.status != ProgramOutput::Status::kRan) return std::nullopt;
  switch (listing) {
    case Listing::kDevices: return LinesNamingAdapter(out.text, name);
    case Listing::kDriverPackages: return LinesContaining(out.text, name);
    case Listing::kConfigSpace: return std::move(out.text);
  }
  return std::nullopt;
}

std::optional<std::string> ListingReader::FromCache(Listing listing, const std::string& name) {
  const char* file = nullptr;
  for (const ListingFiles& f : kCachedFiles)
    if (f.listing == listing) file = f.file;
  void (*wait)(unsigned) = sources_.sleepSeconds ? sources_.sleepSeconds : RealSleep;
  CacheLock lock(sources_.cacheDir + "/" + kLockFile);
  // With 15 attempts and a wait of 3 seconds after each failed one, a lock that stays held ends
  // the call after about 45 seconds.
  retryCounter_ = kLockAttempts;
  while (!lock.TryTake()) {
    // Only a lock that another holder keeps is worth waiting for.
    if (errno != EEXIST) return std::nullopt;
    wait(kLockWaitSeconds);
    if (--retryCounter_ == 0) return std::nullopt;
  }
  const std::string path = sources_.cacheDir + "/" + file;
  // Never waits on a FIFO or device put there: only a regular file is read.
  Fd in(qel::OpenNoWait(path.c_str(), O_RDONLY, qel::kFileRegular));
  if (in.get() < 0) {
    NVME_DEBUG("Unable to Open  the File %s\n", path.c_str());
    return std::nullopt;
  }
  std::string text;
  if (ReadInto(in.get(), SIZE_MAX, text) == ReadEnd::kError) return std::nullopt;
  switch (listing) {
    case Listing::kDevices: return FirstLineNamingAdapter(text, name);
    // name plays no part here: the cached package listing gives its first line whatever driver was
    // asked for.
    case Listing::kDriverPackages: return FirstLine(text);
    case Listing::kConfigSpace: return text;
  }
  return std::nullopt;
}

}  // namespace nevrim::pci
