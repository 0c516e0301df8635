// Trace log and hex dump.
#include "base/trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/sys.h"
#include "common/user_file.h"

namespace {

constexpr size_t kTraceBufferSize = 65536;
constexpr size_t kTraceFileNameSize = 256;

uint32_t g_traceMask = 0;
uint32_t g_traceEnable = 0xFFFFFFFFu;
uint32_t g_traceDestination = kTraceToStdout;
bool g_traceTick = true;
char g_traceFileName[kTraceFileNameSize] = "/tmp/tracelog.txt";

// The mask starts at 0, so nothing passes until TraceSetMask is called. The enable value is only
// tested for nonzero; its bits do not select categories.
bool TraceGate(uint32_t category) {
  return g_traceMask != 0 && g_traceEnable != 0 && g_traceDestination != 0 &&
         (category & g_traceMask) != 0;
}

// The line buffer comes from calloc, so it must go back through free, not delete.
struct FreeDeleter {
  void operator()(char* p) const { std::free(p); }
};

// Appends to the trace file: never a link itself, never a FIFO or device;
// created private.
void TraceAppendToFile(const char* text, size_t length) {
  if (g_traceFileName[0] == '\0') return;
  int fd = qel::OpenForWriting(g_traceFileName, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  size_t done = 0;
  while (done < length) {
    // write may take only part of the text, so the loop goes on from done. An interrupted call is
    // repeated; another failure, or a result of 0, drops the rest of the line silently.
    ssize_t n = write(fd, text + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  close(fd);
}

}  // namespace

void TraceSetMask(uint32_t mask) { g_traceMask = mask; }
void TraceSetEnable(uint32_t value) { g_traceEnable = value; }
void TraceSetDestination(uint32_t bits) { g_traceDestination = bits; }
uint32_t TraceGetMask() { return g_traceMask; }

void TraceSetFileName(const char* name) {
  // A null name becomes the empty name, which makes TraceAppendToFile return without opening
  // anything.
  if (name == nullptr) name = "";
  std::snprintf(g_traceFileName, sizeof g_traceFileName, "%s", name);
}

void TracePrint(uint32_t category, const char* format, ...) {
  if (!TraceGate(category) || format == nullptr) return;
  // Allocation, stdio and the file calls can all change errno. Saving it lets a caller trace
  // between a failed call and its own look at errno.
  const int savedErrno = errno;
  std::unique_ptr<char, FreeDeleter> line(static_cast<char*>(std::calloc(1, kTraceBufferSize)));
  if (!line) {
    errno = savedErrno;
    return;
  }
  size_t prefix = 0;
  if (g_traceTick) {
    // The width of 8 is a minimum: a tick of 4294967295 takes ten digits, so the message is placed
    // by the returned length.
    int n = std::snprintf(line.get(), kTraceBufferSize, "%08u ", unsigned(SysGetTickMs()));
    prefix = n > 0 ? size_t(n) : 0;
  }
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(line.get() + prefix, kTraceBufferSize - prefix, format, args);
  va_end(args);
  // vsnprintf returns the length the full text needs, even when it had to cut it. A sum above
  // kTraceMaxLine, which is the buffer size less the terminator, therefore means a cut line, and
  // it is dropped whole.
  if (n >= 0 && prefix + size_t(n) <= kTraceMaxLine) {
    const size_t length = prefix + size_t(n);
    if (g_traceDestination & kTraceToStdout) {
      std::fwrite(line.get(), 1, length, stdout);
      std::fflush(stdout);
    }
    if (g_traceDestination & kTraceToFile) TraceAppendToFile(line.get(), length);
  }
  errno = savedErrno;
}

void TraceHexDump(uint32_t category, const char* caption, const void* address, uint32_t count) {
  if (!TraceGate(category) || address == nullptr || count == 0) return;
  const int savedErrno = errno;
  if (caption != nullptr) std::fputs(caption, stdout);
  // The labels are eight hex digits wide, so only the low 32 bits of the address are shown on a
  // 64-bit system.
  const uint32_t base = uint32_t(reinterpret_cast<uintptr_t>(address));
  std::printf("             Starting Address: 0x%08X   Length: %d(0x%02X)\n", unsigned(base), int(count),
              unsigned(count));
  const auto* bytes = static_cast<const uint8_t*>(address);
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (uint32_t offset = 0; offset < count; offset += 16) {
    char row[96];
    std::snprintf(row, sizeof row,
                  "%08X  __ __ __ __ __ __ __ __-__ __ __ __ __ __ __ __|        -        |",
                  unsigned(base + offset));
    for (uint32_t i = 0; i < 16 && offset + i < count; ++i) {
      const uint8_t b = bytes[offset + i];
      // The offsets must match the row template: eight address digits and two blanks put byte i at
      // column 10 + 3i. The text part starts at column 58, and from the ninth byte it moves one
      // further to step over the '-'. Byte 0x41 at i = 9 gives '4' and '1' at columns 37 and 38
      // and 'A' at column 68.
      row[10 + 3 * i] = kDigits[b >> 4];
      row[11 + 3 * i] = kDigits[b & 0x0F];
      row[(i < 8 ? 58 : 59) + i] = (b >= 32 && b <= 126) ? char(b) : '.';
    }
    std::printf("   %s\n", row);
  }
  std::printf("\n");
  std::fflush(stdout);
  errno = savedErrno;
}
