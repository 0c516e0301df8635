// Strict text-to-number and boolean conversions shared by the parameter and
// INI code: the whole text must be the number, out-of-range values fail.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zqsupt {

// Decimal, or hexadecimal after "0x"/"0X" when hex_allowed.
std::optional<uint64_t> ParseUnsigned(std::string_view text, uint64_t max, bool hex_allowed = true);
std::optional<int64_t> ParseSigned(std::string_view text, int64_t min, int64_t max);
// TRUE/FALSE, YES/NO, 1/0 in any case.
std::optional<bool> ParseBool(std::string_view text);
// Converts text to a value of a parameter type (0, 3, 4, 5, 7, 1029) into
// value (size bytes): 0, 11 invalid, 16 too small.
int32_t TextToType(std::string_view text, void* value, uint32_t size, int32_t type);

}  // namespace zqsupt
