// Bounded string and file functions under their usual names (sprintf_s
// comes from the support library).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/user_file.h"
#include "cvcmd.h"

extern "C" {

int strcpy_s(char* dest, size_t size, const char* src) {
  if (!dest || !src || size == 0) return EINVAL;
  size_t n = std::strlen(src);
  if (n >= size) return ERANGE;
  std::memcpy(dest, src, n + 1);
  return 0;
}

int strcat_s(char* dest, size_t size, const char* src) {
  if (!dest || !src || size == 0) return EINVAL;
  size_t have = strnlen(dest, size);
  size_t n = std::strlen(src);
  if (have == size || have + n >= size) return ERANGE;
  std::memcpy(dest + have, src, n + 1);
  return 0;
}

int strncpy_s(char* dest, size_t size, const char* src, size_t count) {
  if (!dest || !src || size == 0) return EINVAL;
  size_t n = strnlen(src, count);
  if (n >= size) n = size - 1;
  std::memcpy(dest, src, n);
  dest[n] = '\0';
  return 0;
}

// Through the shared file service: a read never waits on a FIFO or device; a
// write goes to a regular file only, through links the shared rule follows.
int fopen_s(FILE** file, const char* path, const char* mode) {
  if (!file || !path || !mode) return EINVAL;
  *file = nullptr;
  int access = O_RDONLY;
  int flags = 0;
  switch (mode[0]) {
    case 'r': break;
    case 'w': access = O_WRONLY, flags = O_CREAT | O_TRUNC; break;
    case 'a': access = O_WRONLY, flags = O_CREAT | O_APPEND; break;
    default: return EINVAL;
  }
  if (std::strchr(mode, '+')) access = O_RDWR;
  if (std::strchr(mode, 'x')) flags |= O_EXCL;
  const int fd = access == O_RDONLY
                     ? qel::OpenNoWait(path, O_RDONLY, qel::kFileRegular | qel::kFileBlock | qel::kFileChar | qel::kFileFifo)
                     : qel::OpenForWriting(path, access | flags, 0600);
  if (fd < 0) return errno;
  *file = fdopen(fd, mode);
  if (!*file) {
    const int error = errno;
    close(fd);
    return error;
  }
  return 0;
}

}  // extern "C"
