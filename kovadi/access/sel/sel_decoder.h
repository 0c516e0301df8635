// The SEL record decoder: one 16-byte SEL record into a date text, an event
// sentence naming the sensor and its place, and a severity number.
#pragma once

#include <cstddef>
#include <cstdint>

#include "access/sel/sel_location.h"

namespace sel {

constexpr size_t kDateBufferMin = 32;
constexpr size_t kSentenceBuffer = 256;

struct SelDecoderCallbacks {
  SdrFirstFn first;
  SdrNextFn next;
  SdrCopyFn copy;
};

// 0, or 2 (a buffer too short, a name too long).
int selRecordToText(const uint8_t* record, void* reserved, char* date, const uint16_t* dateLength, char* event,
                    const uint16_t* eventLength, uint8_t* severity, uint32_t context);
const char* getSensorTypeName(uint8_t sensorType, uint8_t eventType);
// Sets the SDR walk. The decoder walks the repository once and keeps what
// it read until the callbacks are set again, it shuts down, or the SDRs are
// forgotten (the repository changed or could not be read whole).
void setSdrCallbacks(const SelDecoderCallbacks* callbacks);
void selDecoderShutdown();
void selDecoderForgetSdrs();
int setSelDecoderIdentity(const uint8_t* identity);
int getSelDecoderIdentity(uint8_t* identity);

// The steps, for their own tests.
// The date text ("YYYYMMDDhhmmss.000000") of a time stamp in the range.
void selDateText(uint32_t seconds, char* out32);
// Selects the sentence: 0 or 2; flags and severity as the row gives them.
int selEventText(const uint8_t* record, const uint8_t* sdr, SdrCopyFn copy, char* sentence, size_t length,
                 uint8_t* flags, uint8_t* severity);
// Puts the location into the sentence's "%s": 0, or 2 when cut.
int selFormatEventText(const char* sentence, const char* location, char* out, size_t length);

}  // namespace sel
