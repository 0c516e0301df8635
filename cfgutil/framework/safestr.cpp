// Bounded string and file functions under their usual names (sprintf_s
// comes from the support library).
#include <cerrno>
#include <cstring>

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

int fopen_s(FILE** file, const char* path, const char* mode) {
  if (!file || !path || !mode) return EINVAL;
  *file = std::fopen(path, mode);
  return *file ? 0 : errno;
}

}  // extern "C"
