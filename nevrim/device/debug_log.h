// The library's debug sink. Every path names its text here; the sink
// discards it, so no behaviour depends on it.
#pragma once

#include <cstdint>

void LogDebugMessage(const char* file, const char* function, uint32_t line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// Appends the text to "NVMeDebugLogs.txt" in the working directory.
void WriteLogtoFile(const char* text);

#define NVME_DEBUG(...) LogDebugMessage(__FILE__, __func__, __LINE__, __VA_ARGS__)
