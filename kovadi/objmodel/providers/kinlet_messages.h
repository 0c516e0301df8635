// The Kinlet message tables, looked up by the SD status (high half of a
// status word) and by the storage engine's Trask status (low half).
#pragma once

#include <cstdint>

// The row's text, or NULL for a code without a row.
const char* KinletErrorText(uint32_t sdStatus);
const char* KinletTraskErrorText(uint32_t traskStatus);
// One "ERROR: " line on standard error.
void KinletPrintMessage(const char* text);
