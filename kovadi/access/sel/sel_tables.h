// The SEL decoder's tables: event sentences by event type (general) and by
// sensor type and event type (specific), sensor type names and POST codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace sel {

// Severity numbers of a decoded record.
constexpr uint8_t kSevUnknown = 0;
constexpr uint8_t kSevInformational = 1;
constexpr uint8_t kSevNormal = 2;
constexpr uint8_t kSevWarning = 3;
constexpr uint8_t kSevCritical = 4;
constexpr uint8_t kSevNonRecoverable = 5;

// One event offset: what its assertion and its deassertion say.
struct EventEntry {
  uint8_t assertSeverity;
  const char* assertText;
  uint8_t deassertSeverity;
  const char* deassertText;
};

// A row: location flags, sensor type (0 in the general table), event type
// and one entry per event offset.
struct EventRow {
  uint8_t locationFlags;
  uint8_t sensorType;
  uint8_t eventType;
  std::span<const EventEntry> entries;
};

// Event types of the decoder's own, for OEM cases of a sensor type.
constexpr uint8_t kEventOem1 = 0xF1;
constexpr uint8_t kEventOem2 = 0xF2;
constexpr uint8_t kEventOem3 = 0xF3;
constexpr uint8_t kEventOem6 = 0xF6;

std::span<const EventRow> GeneralTable();
std::span<const EventRow> SpecificTable();

// Sensor type names indexed by sensor type (row 0 the default).
std::span<const char* const> SensorTypeNames();

struct PostMessage {
  uint8_t code;
  const char* text;
  uint8_t severity;
};
std::span<const PostMessage> PostMessages();

extern const char* const g_defaultPostError;
extern const char* const g_systemboot;
extern const char* const g_notApplicable;
extern const char* const g_OemEventRecord;
extern const char* const g_oemEvent;
extern const char* const g_unknownEvent;

}  // namespace sel
