// Calendar fields and the 24-character asctime text of a controller clock
// value (unsigned seconds since 1970-01-01 00:00 UTC), in 64-bit integers:
// a 32-bit time_t would turn values past 2038 negative.
#pragma once

#include <ctime>
#include <cstdint>

constexpr unsigned kUtcTextLength = 24;

struct tm QelUtcTime(uint32_t seconds);
// "Thu Jan  1 00:00:00 1970": English names, day blank-filled, no line end.
void QelUtcText(uint32_t seconds, char (&text)[kUtcTextLength + 1]);
