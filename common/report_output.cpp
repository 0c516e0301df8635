// Failed writes of a run's reports: noted, said once, and the exit code.
#include "common/report_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace qel {
namespace {

const char* g_program = "";
std::atomic<bool> g_failed{false};

ssize_t WriteStdout(void*, const char* bytes, size_t size) {
  return WriteReport(STDOUT_FILENO, bytes, size) ? ssize_t(size) : -1;
}

// The C library's block for standard output.
size_t LibraryBlock() {
  struct stat st;
  return fstat(STDOUT_FILENO, &st) == 0 && st.st_blksize > 0 ? size_t(st.st_blksize) : size_t(BUFSIZ);
}

}  // namespace

void ReportOutputStart(const char* program, size_t block) {
  g_program = program;
  const bool terminal = isatty(STDOUT_FILENO) == 1;
  const size_t size = terminal || block == 0 ? LibraryBlock() : block;
  // Kept for the whole run: the stream is flushed at exit.
  char* buffer = static_cast<char*>(std::malloc(size));
  const cookie_io_functions_t io{nullptr, WriteStdout, nullptr, nullptr};
  std::FILE* stream = buffer ? fopencookie(nullptr, "w", io) : nullptr;
  if (stream == nullptr || std::setvbuf(stream, buffer, terminal ? _IOLBF : _IOFBF, size) != 0) {
    if (stream != nullptr) std::fclose(stream);
    std::free(buffer);
    return;
  }
  stdout = stream;
}

void NoteReportWriteError(int error, const char* file) {
  if (error == EPIPE) return;
  if (g_failed.exchange(true)) return;
  const char* reason = std::strerror(error != 0 ? error : EIO);
  if (file != nullptr)
    std::fprintf(stderr, "%s: %s: write error: %s\n", g_program, file, reason);
  else
    std::fprintf(stderr, "%s: write error: %s\n", g_program, reason);
  std::fflush(stderr);
}

bool WriteReport(int fd, const void* bytes, size_t size) {
  const char* at = static_cast<const char*>(bytes);
  while (size > 0) {
    const ssize_t n = write(fd, at, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that takes nothing without an error would take nothing again.
      if (n == 0) errno = EIO;
      NoteReportWriteError(errno);
      return false;
    }
    at += n;
    size -= size_t(n);
  }
  return true;
}

bool CheckReport(std::FILE* stream, const char* file) {
  // A write that failed inside the last print left its errno.
  const int earlier = errno;
  if (std::fflush(stream) != 0) {
    NoteReportWriteError(errno, file);
    std::clearerr(stream);
    return false;
  }
  if (std::ferror(stream)) {
    NoteReportWriteError(earlier, file);
    std::clearerr(stream);
    return false;
  }
  return true;
}

bool CloseReport(std::FILE* stream, const char* file) {
  bool written = CheckReport(stream, file);
  if (std::fclose(stream) != 0 && written) {
    NoteReportWriteError(errno, file);
    written = false;
  }
  return written;
}

bool ReportWriteFailed() { return g_failed.load(); }

int ReportExitCode(int rc) {
  CheckReport(stdout);
  return rc == 0 && ReportWriteFailed() ? 1 : rc;
}

}  // namespace qel
