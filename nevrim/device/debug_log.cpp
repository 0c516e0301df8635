#include "device/debug_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "common/user_file.h"

void LogDebugMessage(const char*, const char*, uint32_t, const char*, ...) {}

void WriteLogtoFile(const char* text) {
  if (!text) return;
  // Appended to ("ab+"): a regular file only, through links the shared rule follows.
  const int fd = qel::OpenForWriting("NVMeDebugLogs.txt", O_RDWR | O_CREAT | O_APPEND, 0600);
  FILE* f = fd >= 0 ? fdopen(fd, "ab+") : nullptr;
  if (!f) {
    if (fd >= 0) close(fd);
    return;
  }
  std::fwrite(text, 1, std::strlen(text), f);
  std::fclose(f);
}
