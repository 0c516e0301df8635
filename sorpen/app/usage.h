// The usage and version texts of sorpen.
#pragma once

namespace sorpen {

inline constexpr const char* kSorpenVersion = "2.00.00.21557";

// The short form (six lines and an empty line) or the full text.
void PrintUsage(bool full);
void PrintVersion();

}  // namespace sorpen
