#include "device/debug_log.h"

#include <cstdio>
#include <cstring>

void LogDebugMessage(const char*, const char*, uint32_t, const char*, ...) {}

void WriteLogtoFile(const char* text) {
  if (!text) return;
  FILE* f = std::fopen("NVMeDebugLogs.txt", "ab+");
  if (!f) return;
  std::fwrite(text, 1, std::strlen(text), f);
  std::fclose(f);
}
