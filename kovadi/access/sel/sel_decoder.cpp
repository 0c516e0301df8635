// SEL record decoder: date, sentence selection over the event tables, the
// SDR walk that finds the sensor behind an event, and the composition.
#include "access/sel/sel_decoder.h"

#include <cstring>
#include <string_view>

#include "access/sel/sel_sdr_index.h"
#include "access/sel/sel_tables.h"

namespace sel {
namespace {

// Decodes one SEL record in two halves, its date and its event. selRecordToText writes the date
// first and then runs DecodeEvent, which answers OEM and POST records at once. Other events go
// through three steps: g_index supplies the facts of the sensor, SelectSentence picks a table
// sentence with its severity and location flags, and selFormatEventText puts the text built by
// selLocationText into it. The calls share g_callbacks and g_index, so setting new callbacks also
// empties the index. Without a first and a next callback, events are decoded as if no sensor were
// known.
constexpr uint8_t kSystemEventRecord = 0x02;
constexpr uint8_t kNonTimestampedOem = 0xE0;
constexpr uint32_t kFirstDate = 0x20000001;
constexpr uint32_t kLastDate = 0x7FFFFFFF;
constexpr uint8_t kEventOemDiagnostic = 0x7E;
constexpr uint8_t kSensorPost = 0x0F;
constexpr uint8_t kPostCodeOffset = 0x0F;
constexpr uint8_t kThresholdEvent = 0x01;
// Bound of an SDR walk, whatever the callbacks hand out.
constexpr size_t kMaxWalk = 65536;

SelDecoderCallbacks g_callbacks{};

// The extra 1 is the terminator. Put does no length check of its own, so a caller has to establish
// the room beforehand.
bool Fits(std::string_view text, size_t length) { return text.size() + 1 <= length; }

void Put(std::string_view text, char* out) {
  std::memcpy(out, text.data(), text.size());
  out[text.size()] = '\0';
}

// The first match wins, so table order matters. A row too short for the offset is passed over,
// which keeps entries[offset] in range for the caller: a row of 3 entries serves offsets 0 to 2.
const EventRow* FindRow(std::span<const EventRow> table, bool bySensor, uint8_t sensorType, uint8_t eventType,
                        uint8_t offset) {
  for (const EventRow& row : table) {
    if ((!bySensor || row.sensorType == sensorType) && row.eventType == eventType && row.entries.size() > offset) {
      return &row;
    }
  }
  return nullptr;
}

const PostMessage* FindPost(uint8_t code) {
  for (const PostMessage& m : PostMessages()) {
    if (m.code == code) return &m;
  }
  return nullptr;
}

// The repository's sensor records, walked once until the callbacks change.
SdrIndex g_index;

int SelectSentence(const uint8_t* record, const SensorFacts* sensor, char* sentence, size_t length, uint8_t* flags,
                   uint8_t* severity);

int DecodeEvent(const uint8_t* record, char* event, size_t length, uint8_t* severity, uint32_t context) {
  // These records get a fixed text without a sensor lookup, and leave the severity at the caller's
  // starting value.
  if (record[2] != kSystemEventRecord || (record[12] & 0x7F) == kEventOemDiagnostic) {
    const char* text = record[2] != kSystemEventRecord ? g_OemEventRecord : g_oemEvent;
    if (!Fits(text, length)) return 2;
    Put(text, event);
    return 0;
  }
  const bool deassertion = (record[12] & 0x80) != 0;
  // The event type is not tested here; sensor type 0x0F with offset 0x0F is enough to read byte 14
  // as a POST code.
  if (record[10] == kSensorPost && (record[13] & 0x0F) == kPostCodeOffset) {
    const PostMessage* post = FindPost(record[14]);
    const char* text = post != nullptr ? post->text : (record[14] & 0x80) != 0 ? g_defaultPostError : PostMessages()[0].text;
    // An unknown code with bit 7 set is a fatal error: critical, as the known ones.
    const uint8_t sev = post != nullptr ? post->severity : (record[14] & 0x80) != 0 ? kSevCritical : kSevNormal;
    if (!Fits(text, length)) return 2;
    Put(text, event);
    *severity = deassertion ? kSevNormal : sev;
    return 0;
  }
  const SensorFacts* sensor = nullptr;
  if (g_callbacks.first != nullptr && g_callbacks.next != nullptr) {
    // The sensor is looked up by record bytes 7 and 11, the generator's address and the sensor
    // number, since the number alone is not unique across controllers.
    sensor = g_index.Sensor(g_callbacks.first, g_callbacks.next, g_callbacks.copy, context, record[7], record[11],
                            kMaxWalk);
  }
  char sentence[kSentenceBuffer];
  uint8_t flags = 0;
  if (SelectSentence(record, sensor, sentence, sizeof sentence, &flags, severity) != 0) return 2;
  const char* sensorName = "";
  const char* entityName = "";
  int offset = kNoOffset;
  uint8_t instance = 0;
  if (sensor != nullptr) {
    // A name status of 2 or a nonzero entity status fails the whole event; another name status
    // lets it go on with the name as it stands.
    if (sensor->nameStatus == 2 || sensor->entityStatus != 0) return 2;
    sensorName = sensor->name;
    entityName = sensor->entityName;
    // Only a record shared by several sensors needs a number to tell them apart: base 0x30 and
    // sensor 0x32 give offset 2.
    if (sensor->share > 1) offset = record[11] - sensor->base;
    const uint8_t entityId = sensor->entityId;
    // Instance 0 means no number to the location code, so these three entity kinds are shown
    // without one.
    instance = (entityId == 0x07 || entityId == 0x08 || entityId == 0x10) ? 0 : sensor->rawInstance;
  }
  char location[kLocationBuffer];
  selLocationText(record, sensorName, offset, entityName, instance, flags, location, sizeof location);
  return selFormatEventText(sentence, location, event, length);
}

}  // namespace

void setSdrCallbacks(const SelDecoderCallbacks* callbacks) {
  // The struct is copied, so the caller's need not outlive the call. The index must be emptied
  // with it, as it holds facts read through the old walk.
  g_callbacks = callbacks != nullptr ? *callbacks : SelDecoderCallbacks{};
  g_index.Clear();
}

// The callbacks stay registered, so a later decode walks the repository again.
void selDecoderShutdown() { g_index.Clear(); }

void selDecoderForgetSdrs() { g_index.Clear(); }

int setSelDecoderIdentity(const uint8_t* identity) {
  if (identity == nullptr) return 1;
  selSetIdentity(identity);
  return 0;
}

int getSelDecoderIdentity(uint8_t* identity) {
  if (identity == nullptr) return 1;
  std::memcpy(identity, selIdentity(), 16);
  return 0;
}

void selDateText(uint32_t t, char* out) {
  const unsigned seconds = t % 60, minutes = (t / 60) % 60, hours = (t / 3600) % 24;
  uint32_t d = t / 86400;
  unsigned year = 1970 + 4 * (d / 1461);
  uint32_t r = d % 1461;
  // The divide-by-four leap rule holds from 1970 to 2099. Day 11016 is 7 spans of 1461 days with
  // 789 left, so the loop starts at 1998, takes off 365 twice and stops in 2000 with r = 59. That
  // is day 60 of the year, February 29.
  while (r >= ((year % 4 == 0) ? 366u : 365u)) {
    r -= (year % 4 == 0) ? 366u : 365u;
    ++year;
  }
  static constexpr unsigned kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  unsigned month = 0;
  uint32_t day = r + 1;
  for (; month < 12; ++month) {
    const unsigned days = kMonthDays[month] + (month == 1 && year % 4 == 0 ? 1 : 0);
    if (day <= days) break;
    day -= days;
  }
  // The year is split in two so that each field prints as two digits: 2000 becomes 20 and 00.
  const unsigned fields[] = {year % 10000 / 100, year % 100, month + 1, unsigned(day), hours, minutes, seconds};
  char* p = out;
  for (unsigned f : fields) {
    *p++ = char('0' + f / 10);
    *p++ = char('0' + f % 10);
  }
  // Eight bytes take in the terminator; the whole text needs 22.
  std::memcpy(p, ".000000", 8);
}

const char* getSensorTypeName(uint8_t sensorType, uint8_t eventType) {
  if (sensorType >= 1 && sensorType <= 44) {
    if (eventType == 0x70) return "Removable Flash Media";
    if (eventType == 0x0B && sensorType == 0x04) return "Fan Redundancy";
    if (eventType == 0x0B && sensorType == 0x08) return "PS Redundancy";
    return SensorTypeNames()[sensorType];
  }
  switch (sensorType) {
    case 0xC0: return "Performance status";
    case 0xC1: return eventType >= 0x70 ? "OEM" : "Link Tuning";
    case 0xC2: return "Non Fatal IO Group";
    case 0xC3: return "Fatal IO Group";
    case 0xC4: return "Upgrade";
    case 0xC5: return "Key Management";
    case 0xC6: return "Chassis Group";
    case 0xC7: return "Memory Riser";
    default: return eventType >= 0x70 ? "OEM" : SensorTypeNames()[0];
  }
}

int selEventText(const uint8_t* record, const uint8_t* sdr, SdrCopyFn copy, char* sentence, size_t length,
                 uint8_t* flags, uint8_t* severity) {
  // Without an SDR the sentence rests on the record alone, and the rules that ask for a sensor are
  // passed over.
  if (sdr == nullptr) return SelectSentence(record, nullptr, sentence, length, flags, severity);
  uint8_t bytes[kSdrRecordSize];
  if (copy != nullptr) copy(sdr, bytes);
  SensorFacts facts;
  ReadSensorFacts(copy != nullptr ? bytes : sdr, &facts);
  return SelectSentence(record, &facts, sentence, length, flags, severity);
}

namespace {

int SelectSentence(const uint8_t* record, const SensorFacts* sensor, char* sentence, size_t length, uint8_t* flags,
                   uint8_t* severity) {
  // These locals become the table keys. The branches below rewrite them so that special cases
  // reach rows of their own, while the record stays as it is.
  uint8_t eventType = record[12] & 0x7F;
  uint8_t sensorType = record[10];
  uint8_t offset = record[13] & 0x0F;
  const uint8_t ed1 = record[13], ed2 = record[14], ed3 = record[15];
  if (sensorType == 0x0C && eventType == 0x0B) {
    // The memory redundancy kind, by the event data or the sensor's name.
    const bool first = offset == 0 && (ed1 & 0x80) != 0;
    // The order decides when several bits are set: event data 2 of 0x05 gives kEventOem1, not
    // kEventOem2.
    if ((first && (ed2 & 0x04) != 0) || (sensor != nullptr && sensor->spared)) eventType = kEventOem1;
    else if ((first && (ed2 & 0x02) != 0) || (sensor != nullptr && sensor->raid)) eventType = kEventOem3;
    else if ((first && (ed2 & 0x01) != 0) || (sensor != nullptr && sensor->mirrored)) eventType = kEventOem2;
  } else if (sensorType == 0x08 && eventType == 0x6F) {
    if ((ed1 >> 4) == 0x08 && offset == 1) {
      eventType = kEventOem1;
      // The whole of event data 2 becomes the offset, so it may exceed 15; FindRow then turns away
      // rows that are too short.
      offset = ed2;
    } else if (offset == 6) {
      eventType = kEventOem6;
      offset = 0;
    }
  } else if (sensorType == 0x05) {
    if (offset == 0 && (ed1 >> 6) == 2) eventType = kEventOem1;
  } else if (sensorType == 0x20 && eventType == 0x6F && (ed1 >> 4) == 0x0A) {
    offset = ed3;
    eventType = kEventOem1;
  }
  uint8_t mask = 0;
  if (sensor != nullptr) {
    const uint8_t entityId = sensor->entityId;
    if (eventType == kThresholdEvent) {
      mask = sensor->thresholdMask;
      if (sensorType == 0x01 && entityId == 0x03) sensorType = 0x07;
    } else if (sensorType == 0x08 && eventType == 0x6F && entityId == 0x03) {
      // This applies only if the event type is still 0x6F, so a power supply event rewritten above
      // keeps its new type.
      eventType = kEventOem2;
    }
  }
  const EventRow* row = FindRow(SpecificTable(), true, sensorType, eventType, offset);
  // Rows for the sensor type come first; the general table is matched by event type and offset
  // alone.
  if (row == nullptr) row = FindRow(GeneralTable(), false, 0, eventType, offset);
  if (row == nullptr) {
    *flags = 0;
    const std::string_view name = getSensorTypeName(sensorType, eventType);
    const std::string_view unknown = g_unknownEvent;
    // Both parts and one terminator must fit. The severity is not written here, so the caller's
    // value stands.
    if (name.size() + unknown.size() + 1 > length) return 2;
    Put(name, sentence);
    Put(unknown, sentence + name.size());
    return 0;
  }
  *flags = row->locationFlags;
  const bool deassertion = (record[12] & 0x80) != 0;
  uint8_t index = offset;
  if (deassertion && eventType == kThresholdEvent) {
    // Without its bit in the sensor's mask, a deasserted offset 9 or 2 takes entry 0, which exists
    // in every row found.
    if (offset == 9 && (mask & 0x08) == 0) index = 0;
    if (offset == 2 && (mask & 0x01) == 0) index = 0;
  }
  const EventEntry& entry = row->entries[index];
  const char* text = deassertion ? entry.deassertText : entry.assertText;
  if (!Fits(text, length)) return 2;
  Put(text, sentence);
  *severity = deassertion ? entry.deassertSeverity : entry.assertSeverity;
  return 0;
}

}  // namespace

int selFormatEventText(const char* sentence, const char* location, char* out, size_t length) {
  if (out == nullptr || length == 0) return 2;
  const bool empty = location == nullptr || location[0] == '\0';
  // One byte is held back, so even a cut text is terminated.
  const size_t room = length - 1;
  size_t n = 0;
  // Appends what fits of the text; false when not all of it did.
  auto put = [&](const char* text, size_t size) {
    const size_t fits = size < room - n ? size : room - n;
    std::memcpy(out + n, text, fits);
    n += fits;
    return fits == size;
  };
  bool whole = true;
  for (const char* p = sentence; whole && *p != '\0';) {
    const char* mark = std::strchr(p, '%');
    whole = put(p, mark != nullptr ? size_t(mark - p) : std::strlen(p));
    if (!whole || mark == nullptr) break;
    p = mark + 1;
    if (*p == '\0') break;
    if (*p != 's') {
      whole = put(p, 1);
    } else if (empty) {
      // With no place, "Fan %s failed" becomes "Fan failed" rather than keeping two blanks.
      if (p[1] != '\0') ++p;  // the blank after the place goes too
    } else {
      whole = put(location, std::strlen(location));
    }
    ++p;
  }
  out[n] = '\0';
  return whole ? 0 : 2;
}

int selRecordToText(const uint8_t* record, void*, char* date, const uint16_t* dateLength, char* event,
                    const uint16_t* eventLength, uint8_t* severity, uint32_t context) {
  if (record == nullptr) return 2;
  uint8_t sev = kSevNormal;
  if (date != nullptr && dateLength != nullptr) {
    if (*dateLength < kDateBufferMin) return 2;
    const uint32_t t = uint32_t(record[3]) | (uint32_t(record[4]) << 8) | (uint32_t(record[5]) << 16) |
                       (uint32_t(record[6]) << 24);
    // Record types from 0xE0 carry no time stamp, so bytes 3 to 6 are not read as one.
    if (record[2] >= kNonTimestampedOem) Put(g_notApplicable, date);
    else if (t >= kFirstDate && t <= kLastDate) selDateText(t, date);
    else Put(g_systemboot, date);
  }
  if (event != nullptr && eventLength != nullptr) {
    const int status = DecodeEvent(record, event, *eventLength, &sev, context);
    // A failure returns before the severity is stored, though the date may already be written.
    if (status != 0) return status;
  }
  if (severity != nullptr) *severity = sev;
  return 0;
}

}  // namespace sel
