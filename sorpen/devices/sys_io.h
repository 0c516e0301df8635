// The one seam between the media layer and the kernel: every system call the
// provider makes on a drive or image goes through a SysIo. The real one calls
// the kernel; tests put a fake in front of it for drives this machine lacks
// (CD/DVD, floppy).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace sorpen {

class SysIo {
 public:
  virtual ~SysIo() = default;
  virtual int open(const char* path, int flags);
  virtual int close(int fd);
  virtual ssize_t read(int fd, void* buf, size_t count);
  virtual ssize_t write(int fd, const void* buf, size_t count);
  // One read at a byte offset into several buffers; the position is not used.
  virtual ssize_t preadv(int fd, const iovec* buffers, int count, int64_t offset);
  // Moves up to count bytes at a byte offset into a pipe without copying
  // them (the pipe refers to the file's pages), never waiting for room in
  // the pipe; the position is not used. Bytes moved, 0 at the end, or -1.
  virtual ssize_t spliceToPipe(int fd, int64_t offset, int pipeFd, size_t count);
  // Sets the position to a byte offset from the start; the new position or -1.
  virtual int64_t seek(int fd, int64_t offset);
  virtual int flock(int fd, int operation);
  virtual int fstat(int fd, struct stat* st);
  virtual int ioctl(int fd, unsigned long request, void* arg);
  // The mount table that is scanned for mounted media.
  virtual std::string mountTablePath() const { return "/etc/mtab"; }
};

// The process's real system calls.
SysIo& realSysIo();

}  // namespace sorpen
