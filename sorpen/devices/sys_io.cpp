/*
 * Passes each operation straight to the system call behind it, leaving results and errno as the
 * kernel set them, and offers one shared instance of these real calls.
 */
#include "devices/sys_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace sorpen {

int SysIo::open(const char* path, int flags) { return ::open(path, flags); }
int SysIo::close(int fd) { return ::close(fd); }
ssize_t SysIo::read(int fd, void* buf, size_t count) { return ::read(fd, buf, count); }
ssize_t SysIo::write(int fd, const void* buf, size_t count) { return ::write(fd, buf, count); }
ssize_t SysIo::preadv(int fd, const iovec* buffers, int count, int64_t offset) {
  return ::preadv(fd, buffers, count, off_t(offset));
}
ssize_t SysIo::spliceToPipe(int fd, int64_t offset, int pipeFd, size_t count) {
  // splice advances the offset it is given, so it gets a local copy; passing one also leaves the
  // file position alone.
  loff_t from = offset;
  return ::splice(fd, &from, pipeFd, nullptr, count, SPLICE_F_NONBLOCK);
}
int64_t SysIo::seek(int fd, int64_t offset) { return ::lseek64(fd, offset, SEEK_SET); }
int SysIo::flock(int fd, int operation) { return ::flock(fd, operation); }
int SysIo::fstat(int fd, struct stat* st) { return ::fstat(fd, st); }
int SysIo::ioctl(int fd, unsigned long request, void* arg) { return ::ioctl(fd, request, arg); }

SysIo& realSysIo() {
  // Built on first use, once even with several threads, and shared by all callers.
  static SysIo io;
  return io;
}

}  // namespace sorpen
