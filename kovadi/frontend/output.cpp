// Output helpers, status messages, section titles and the version banner.
#include "frontend/output.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/objmgr_status.h"
#include "base/trace.h"

const char kKovadiVersion[] = "8.1.0";
const char kKovadiLocalConfigDisabledText[] =
    "Unable to perform requested operation. \n"
    "If the operation attempted was to configure PUMO, possible reason may be that \n"
    "Local Configuration using KOVADI is disabled.";

namespace {

constexpr size_t kPrintBufferSize = 65536;
constexpr char kErrorPrefix[] = "ERROR: ";
constexpr char kRule[] = "===============================================================================";
static_assert(sizeof kRule - 1 == 79);

struct FreeDeleter {
  void operator()(char* p) const { std::free(p); }
};
using Buffer = std::unique_ptr<char, FreeDeleter>;

// Formats into a heap buffer behind `prefix` and writes the bytes verbatim.
void WriteFormatted(std::FILE* stream, const char* prefix, bool newline, const char* format, va_list args) {
  Buffer buffer(static_cast<char*>(std::malloc(kPrintBufferSize)));
  if (!buffer) return;
  const int prefixLength = std::snprintf(buffer.get(), kPrintBufferSize, "%s", prefix);
  va_list again;
  va_copy(again, args);
  int n = std::vsnprintf(buffer.get() + prefixLength, kPrintBufferSize - size_t(prefixLength), format, args);
  if (n >= 0 && size_t(prefixLength) + size_t(n) >= kPrintBufferSize) {
    // Longer than the usual buffer: take one that holds the whole text.
    const size_t size = size_t(prefixLength) + size_t(n) + 1;
    Buffer larger(static_cast<char*>(std::malloc(size)));
    if (larger) {
      std::snprintf(larger.get(), size, "%s", prefix);
      std::vsnprintf(larger.get() + prefixLength, size - size_t(prefixLength), format, again);
      buffer = std::move(larger);
    } else {
      n = -1;
    }
  }
  va_end(again);
  if (n >= 0) {
    std::fwrite(buffer.get(), 1, size_t(prefixLength) + size_t(n), stream);
    if (newline) std::fputc('\n', stream);
  }
}

// A terminal shows each line at once; a pipe or a file takes standard
// output in blocks.
bool LinesAtOnce() {
  static const bool terminal = isatty(STDOUT_FILENO) == 1;
  return terminal;
}

// Set while a block is being written; a signal that ends the run then
// waits for the block (its number is kept here).
volatile sig_atomic_t g_writing = 0;
volatile sig_atomic_t g_ending = 0;
FILE* g_blocks = nullptr;

// Writes all of `size` bytes; false on an error other than an interruption.
bool WriteAll(const char* bytes, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = write(STDOUT_FILENO, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

// Writes a block whole: a write that a signal interrupts goes on, so the
// block is not lost as the C library would lose it. A signal that came to
// end the run meanwhile ends it now.
ssize_t WriteBlock(void*, const char* bytes, size_t size) {
  g_writing = 1;
  const bool whole = WriteAll(bytes, size);
  g_writing = 0;
  if (g_ending != 0) raise(g_ending);
  return whole ? ssize_t(size) : -1;
}

// The signals that end a run by default (kovadi handles the usual ones and
// goes on): what standard output holds is written before the run ends.
constexpr int kEndingSignals[] = {SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGPOLL};

// Only async-signal-safe calls. During a block's write the write finishes
// it first; else what the stream holds is written here. The signal's own
// action (restored by SA_RESETHAND) then ends the run.
void WriteOutAndEnd(int number) {
  if (g_writing) {
    g_ending = number;
    return;
  }
  const int saved = errno;
  if (g_blocks != nullptr && g_blocks->_IO_write_ptr > g_blocks->_IO_write_base) {
    WriteAll(g_blocks->_IO_write_base, size_t(g_blocks->_IO_write_ptr - g_blocks->_IO_write_base));
  }
  errno = saved;
  raise(number);
}

}  // namespace

void KovadiOutputStart() {
  if (LinesAtOnce()) return;
  static char block[kPrintBufferSize];
  const cookie_io_functions_t io{nullptr, WriteBlock, nullptr, nullptr};
  FILE* blocks = fopencookie(nullptr, "w", io);
  if (blocks == nullptr || std::setvbuf(blocks, block, _IOFBF, sizeof block) != 0) {
    if (blocks != nullptr) std::fclose(blocks);
    return;
  }
  // Everything written to standard output through the C library, this
  // code's lines and the trace alike, goes through the one buffer.
  stdout = g_blocks = blocks;
  for (int number : kEndingSignals) {
    struct sigaction current {};
    if (sigaction(number, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;  // left as given
    struct sigaction action {};
    action.sa_handler = WriteOutAndEnd;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigaction(number, &action, nullptr);
  }
}

int KovadiPrint(const char* format, ...) {
  va_list args;
  va_start(args, format);
  WriteFormatted(stdout, "", true, format, args);
  va_end(args);
  if (LinesAtOnce()) std::fflush(stdout);
  return 1;
}

int KovadiPrintError(const char* format, ...) {
  // What standard output holds goes first, so that both keep their order
  // where they meet.
  std::fflush(stdout);
  va_list args;
  va_start(args, format);
  WriteFormatted(stderr, kErrorPrefix, true, format, args);
  va_end(args);
  std::fflush(stderr);
  return 1;
}

int KovadiPrintPartial(const char* format, ...) {
  va_list args;
  va_start(args, format);
  WriteFormatted(stdout, "", false, format, args);
  va_end(args);
  // Progress and prompts show at once, with the lines before them.
  std::fflush(stdout);
  return 1;
}

void KovadiFlushOutput() {}

int KovadiPrintStatus(uint32_t status) {
  switch (status) {
    case OBJMGR_OK:
      return 0;
    case OBJMGR_ACCESS_DENIED:
      KovadiPrintError("Insufficient user privileges to perform operation.");
      return 9;
    case OBJMGR_BAD_PARAMETER:
      KovadiPrintError("Invalid NIC IP address parameter specified.");
      return 1;
    default:
      KovadiPrintError("%s", kKovadiLocalConfigDisabledText);
      return 1;
  }
}

void KovadiPrintSectionTitle(const char* title) {
  if (title == nullptr) return;
  KovadiPrint("%s", kRule);
  KovadiPrint(" %s", title);
  KovadiPrint("%s", kRule);
}

CfgSaveResult KovadiSaveWholeFile(const char* path, const void* data, size_t length, const char* cannotCreate,
                                  const char* cannotWrite) {
  std::string refusal;
  const CfgSaveResult saved = CfgSaveWholeFile(path, data, length, &refusal);
  switch (saved) {
    case CfgSaveResult::kOk: break;
    case CfgSaveResult::kLinkRefused: KovadiPrintError("%s", refusal.c_str()); break;
    case CfgSaveResult::kCannotCreate: KovadiPrintError("%s", cannotCreate); break;
    case CfgSaveResult::kCannotWrite: KovadiPrintError("%s", cannotWrite); break;
  }
  return saved;
}

int KovadiPrintVersion() {
  QEL_TRACE_DEBUG("Software Version\n");
  KovadiPrint("KOVADI version %s", kKovadiVersion);
  KovadiPrint("Copyright (c) the KOVADI authors.");
  KovadiPrint("All rights reserved.");
  return 0;
}

int KovadiVersion(KovadiContext* /*context*/, int argc, char** /*argv*/) {
  if (argc < 2) {
    KovadiPrint(" ");
    KovadiPrintVersion();
    KovadiPrint(" ");
  } else {
    KovadiPrintError("The specified subcommand does not take any options");
  }
  return 2;
}

int KovadiVersionHelp(KovadiContext* /*context*/) {
  KovadiPrint("version -- %s", "display the version info of KOVADI");
  KovadiPrint("\nUsage:\n");
  KovadiPrint("kovadi version\n");
  return 0;
}
