#include "device/debug_log.h"

#include <cstdio>
#include <cstring>

#include "common/user_file.h"

void LogDebugMessage(const char*, const char*, uint32_t, const char*, ...) {}

void WriteLogtoFile(const char* text) {
  if (!text) return;
  // Appended to: a regular file only, through links the shared rule follows.
  std::FILE* f = qel::FopenForWriting("NVMeDebugLogs.txt", true, 0600);
  if (!f) return;
  std::fwrite(text, 1, std::strlen(text), f);
  std::fclose(f);
}
