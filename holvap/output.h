// Where the flasher's texts go: standard output, the log file, or both.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace holvap {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Creates or truncates the log file without following a symbolic link.
bool OpenLogFile(const std::string& name);
bool LogIsOpen();
void CloseLogFile();

void PrintConsole(std::string_view text);
void PrintLog(std::string_view text);
void PrintConsoleAndLog(std::string_view text);
// With -vorndebug only.
void PrintDebug(std::string_view text);
void PrintDebugConsole(std::string_view text);
// With -noxml only, on standard output.
void PrintNoXml(std::string_view text);

// The one sleep of the program.
void SysSleepMs(uint32_t milliseconds);

}  // namespace holvap
