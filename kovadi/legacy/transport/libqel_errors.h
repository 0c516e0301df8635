// Result-code texts: the library's table (codes 512 to 569) and the
// controller's firmware table, each ended by a row with code -1.
#pragma once

#include <cstdint>

struct LibqelErrorRow {
  int64_t code;
  const char* text;
};

extern const LibqelErrorRow libqelErrorTable[];
extern const LibqelErrorRow err_list[];

// The minimum buffer libqelGetErrorString accepts.
constexpr uint32_t kLibqelErrorStringMin = 128;
