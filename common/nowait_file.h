// Files named by the user: opened without waiting on a FIFO or a device that
// never answers, and read line by line through a bounded buffer.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>

namespace qel {

// Kinds of file a caller accepts (a bit set).
enum FileKind : unsigned {
  kFileRegular = 1u << 0,
  kFileBlock = 1u << 1,
  kFileChar = 1u << 2,
  kFileFifo = 1u << 3,
};

inline unsigned FileKindOf(mode_t mode) {
  if (S_ISREG(mode)) return kFileRegular;
  if (S_ISBLK(mode)) return kFileBlock;
  if (S_ISCHR(mode)) return kFileChar;
  if (S_ISFIFO(mode)) return kFileFifo;
  return 0;
}

// For a descriptor opened with O_NONBLOCK: 0 when its file is of a kind in
// `allowed` (blocking again, but a character device), else the errno to
// refuse it with (EISDIR for a directory, EINVAL for another kind).
inline int KeepIfAllowed(int fd, unsigned allowed, struct stat* st) {
  if (fstat(fd, st) != 0) return errno;
  const unsigned kind = FileKindOf(st->st_mode);
  if (S_ISDIR(st->st_mode)) return EISDIR;
  if ((kind & allowed) == 0) return EINVAL;
  if (kind == kFileChar) return 0;
  const int now = fcntl(fd, F_GETFL);
  return now < 0 || fcntl(fd, F_SETFL, now & ~O_NONBLOCK) != 0 ? errno : 0;
}

// Opens path with flags (O_CLOEXEC is added) and returns the descriptor, or -1
// with errno set; a file of a kind outside `allowed` gives -1 with EINVAL
// (EISDIR for a directory). The open itself never waits: a FIFO without a
// writer opens at once and then reads as empty. Regular files, block
// devices and FIFOs read normally afterwards; a character device keeps
// O_NONBLOCK, so a read that would wait fails with EAGAIN instead.
inline int OpenNoWait(const char* path, int flags, unsigned allowed) {
  const int fd = ::open(path, flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat st {};
  const int error = KeepIfAllowed(fd, allowed, &st);
  if (error != 0) {
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

// The same as a stdio stream for reading ("r" or "rb"), or nullptr.
inline std::FILE* FopenReadNoWait(const char* path, unsigned allowed) {
  const int fd = OpenNoWait(path, O_RDONLY, allowed);
  if (fd < 0) return nullptr;
  std::FILE* f = fdopen(fd, "r");
  if (f == nullptr) {
    const int error = errno;
    ::close(fd);
    errno = error;
  }
  return f;
}

enum class LineStatus {
  kLine,     // a line, without its "\n", in the buffer
  kTooLong,  // longer than the buffer holds; the rest up to "\n" was read and dropped
  kBinary,   // a NUL byte: the reading stopped there, the stream is no text
  kEnd,      // end of the stream (or a read error: see ferror) before any byte
};

// Reads one line into buf (capacity at least 1, always NUL-terminated) and
// its length into *length; *newline (when given) tells whether a "\n" ended
// it. Memory use is the buffer alone, whatever the line's length.
inline LineStatus ReadBoundedLine(std::FILE* in, char* buf, size_t capacity, size_t* length,
                                  bool* newline = nullptr) {
  if (newline != nullptr) *newline = false;
  size_t n = 0;
  bool any = false;
  bool overflow = false;
  int c;
  while ((c = std::getc(in)) != EOF) {
    any = true;
    if (c == '\n') {
      if (newline != nullptr) *newline = true;
      break;
    }
    if (c == '\0') {
      buf[n] = '\0';
      *length = n;
      return LineStatus::kBinary;
    }
    if (n + 1 < capacity) buf[n++] = char(c);
    else overflow = true;
  }
  buf[n] = '\0';
  *length = n;
  if (!any) return LineStatus::kEnd;
  return overflow ? LineStatus::kTooLong : LineStatus::kLine;
}

}  // namespace qel
