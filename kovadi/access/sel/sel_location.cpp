// Location texts, SDR names and fields, the name clean-up and utilities.
#include "access/sel/sel_location.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "access/extcfg.h"

namespace sel {
namespace {

// Builds the place text of an event and reads the SDR fields and names it is made from.
// sdrNameText takes a record's ID string and cleans it with selCleanName, through a small cache
// for each thread. selLocationText first tries an OEM text made from the event data, if the flags
// ask for it, and otherwise joins entity, instance, sensor name and offset. Several OEM texts
// depend on the identity bytes, which selSetIdentity replaces for all later calls. The number,
// text and date helpers at the end use none of this state.
constexpr const char* kBadStrings[] = {
    "FAN ",     "FAN",     " Upgrade", " FAIL",    "CMOS ",   "ROMB ",   " Over Volt", " Cable",
    "Cable ",   " Presence", "Presence", "_PRES_N", " Battery", "Battery ", "Battery",  "BATTERY",
    " PRES",    " Temp ",  "Temp ",    " Temp",    "Temp",    "TEMP ",   "TEMP ",   " RPM",
    " Pres",    " Cbl",    " Status",  "Status",   " LAN",    "PSU ",    " Gain",
};
static_assert(std::size(kBadStrings) == 31);

struct Replacement {
  const char* from;
  const char* to;
};
// The rows run in order on the text left by the rows before: "Mem Err" becomes "memory Err" and
// then "memory error".
constexpr Replacement kReplaceText[] = {
    {"Machine", "machine"},          {"Protocol", "protocol"},         {"HEATSINK", "heatsink"},
    {"Heatsink", "heatsink"},        {"HeatSink", "heatsink"},         {"Planar", "planar"},
    {"Bus ", "bus "},                {"FailSafe", "fail-safe"},        {"Fail Safe", "fail-safe"},
    {"Ambient", "ambient"},          {"System Board", "system board"}, {" Init", " initialization"},
    {" Redun", " redundancy"},       {"Redun ", "redundancy "},        {"Memory", "memory"},
    {"Mem ", "memory "},             {"MEM ", "memory "},              {"Adapt", "adaptor"},
    {"Adapt ", "adaptor"},           {"ADAPT", "adaptor"},             {"Storage", "storage"},
    {"Stor ", "storage "},           {"STOR ", "storage "},            {" Err", " error"},
    {"Err ", "error "},              {"PERR", "parity error"},         {"Chk", "check"},
    {"Mezz ", "mezzanine card "},    {"MEZ ", "mezzanine card "},      {"MEZZ2_FAB_B", "mezzanine card B1"},
    {"MEZZ4_FAB_B", "mezzanine card B2"}, {"MEZZ1_FAB_C", "mezzanine card C1"}, {"MEZZ3_FAB_C", "mezzanine card C2"},
};
static_assert(std::size(kReplaceText) == 33);

// The position is the entity ID, so the repeated and reserved entries hold places and must not be
// removed.
constexpr const char* g_EntityTable[] = {
    "unspecified", "other", "unspecified", "processor", "disk area", "peripheral bay", "system management module",
    "system board", "memory area", "processor module", "power supply", "add-in card", "front panel", "back panel",
    "power system", "drive backplane", "internal expansion", "other system board", "processor board", "power unit",
    "power module", "power management", "chassis back panel", "chassis", "sub-chassis", "chassis board",
    "disk drive bay", "peripheral bay", "device bay", "fan", "cooling unit", "cable", "memory device",
    "system management software", "system firmware", "operating system", "system bus", "group", "out-of-band",
    "external environment", "battery", "server", "connectivity switch", "processor/memory module", "I/O module",
    "processor I/O module", "management controller firmware", "IPMI channel", "PCI bus", "PCIe bus", "SCSI bus",
    "SATA/SAS bus", "processor bus", "real time clock", "system firmware", "air inlet", "reserved", "reserved",
    "reserved", "reserved", "reserved", "reserved", "reserved", "reserved", "air inlet", "processor", "baseboard",
};
static_assert(std::size(g_EntityTable) == 67);

// Full-record ID strings hold at most 16 characters (bytes 48-63).
constexpr size_t kFullIdMax = 16;

// The default identity: a Get Device ID answer naming the maker.
std::array<uint8_t, 16>& Identity() {
  // Built at the first call and changed in place afterwards. Byte 5 matters to the texts below:
  // VersionText needs 0x02 there, and DimmText takes 0x51 as the older layout.
  static std::array<uint8_t, 16> identity = [] {
    std::array<uint8_t, 16> id = {0x00, 0x20, 0x00, 0x00, 0x00, 0x02, 0x00};
    id[7] = IPMI_QEL_IANA[0];
    id[8] = IPMI_QEL_IANA[1];
    id[9] = IPMI_QEL_IANA[2];
    id[10] = 0x01;
    return id;
  }();
  return identity;
}

bool MakerMatches() {
  const unsigned low16 = unsigned(IPMI_QEL_IANA[0]) | (unsigned(IPMI_QEL_IANA[1]) << 8);
  // Only the low 16 bits of the maker number are compared; byte 9 plays no part.
  return (unsigned(Identity()[7]) | (unsigned(Identity()[8]) << 8)) == low16;
}

const uint8_t* Fields(const uint8_t* record, SdrCopyFn copy, uint8_t* scratch) {
  // The result points either into the record or into scratch, so scratch must live as long as the
  // result is read.
  if (copy == nullptr) return record;
  copy(record, scratch);
  return scratch;
}

std::string Decimal(long value) { return std::to_string(value); }

// The DIMM list of a memory event.
std::string DimmText(uint8_t ed1, uint8_t ed2, uint8_t ed3) {
  if (!MakerMatches()) return "";
  const bool older = Identity()[5] == 0x51;
  const unsigned board = ed2 >> 4, low = ed2 & 0x0F;
  std::string text, bank;
  unsigned base = 0;
  // Only with these two bits at 2 does event data 2 name a board and a group; a low half of 15
  // means no group.
  if ((ed1 >> 6) == 2) {
    if (board <= 7) text = std::string("Memory Board ") + char('A' + board);
    if (low != 15) {
      if (older) bank = "Bank " + Decimal(long(low) + 1);
      else base = 8 * low;
    }
  }
  // Without this mark event data 3 holds no DIMM, and the board alone is the answer.
  if (((ed1 >> 4) & 0x03) != 2) return text;
  if (older) {
    for (const std::string& part : {bank, std::string("DIMM ") + char('A' + ed3 % 26)}) {
      if (part.empty()) continue;
      if (!text.empty()) text += ' ';
      text += part;
    }
    return text;
  }
  std::string list;
  // Each set bit names one DIMM. Event data 0xA0, 0x12, 0x05 mean board 1, base 16 and bits 0 and
  // 2: "Memory Board B DIMM17,DIMM19".
  for (unsigned i = 0; i < 8; ++i) {
    if ((ed3 & (1u << i)) == 0) continue;
    if (!list.empty()) list += ',';
    if (board <= 7 || board == 15) {
      list += "DIMM" + Decimal(long(base + i + 1));
    } else {
      // These board values choose how many DIMMs share a letter. Board 9 has 6, so group 1 with
      // bit 0 is index 8: 8 / 6 gives B and 8 % 6 + 1 gives 3, "DIMM_B3".
      const unsigned p = board == 9 ? 6 : board == 10 ? 8 : board == 11 ? 9 : 4;
      list += std::string("DIMM_") + char('A' + (base + i) / p) + Decimal(long((base + i) % p + 1));
    }
  }
  if ((board <= 7 || board == 15) && ed3 != 0 && !text.empty()) text += ' ';
  return text + list;
}

std::string BusDeviceFunction(uint8_t ed2, uint8_t ed3) {
  // Event data 2 packs the device in its upper five bits and the function in the lower three: 0x29
  // is device 5 function 1.
  return "bus " + Decimal(ed3 & 0x7F) + " device " + Decimal(ed2 >> 3) + " function " + Decimal(ed2 & 0x07);
}

std::string PciText(uint8_t ed1, uint8_t ed2, uint8_t ed3) {
  if (!MakerMatches()) return "";
  if ((ed1 >> 4) != 0x0A && !((ed1 & 0x80) != 0 && (ed1 & 0x0F) == 4)) return "";
  // Bit 7 of event data 3 turns the rest into a slot number: 0x83 is "slot 3". With it clear, the
  // same bits are the bus.
  if ((ed3 & 0x80) != 0) return "slot " + Decimal(ed3 & 0x7F);
  return BusDeviceFunction(ed2, ed3);
}

// One side of a version mismatch; false for an unknown part.
bool VersionPart(uint8_t byte, bool first, std::string* out) {
  // The upper three bits choose the part and the lower five its number, with 31 for none. As the
  // first side, 0x02 gives "between system BIOS in slot 2".
  const unsigned kind = byte >> 5, k = byte & 0x1F;
  const bool number = k != 31;
  static constexpr const char* kFirst[] = {"between system BIOS ", "between BMC ", "between Tovik ", "between Vtm ",
                                           "between NIC "};
  static constexpr const char* kSecond[] = {"system BIOS ", "BMC", "Tovik ", "Vtm", "NIC "};
  static constexpr bool kSlot[] = {true, false, true, false, false};
  // Refused before anything is appended, and it also keeps the index inside the five-entry tables.
  if (kind > 4) return false;
  *out += first ? kFirst[kind] : kSecond[kind];
  if (number) *out += (kSlot[kind] ? "in slot " : "") + Decimal(k);
  return true;
}

std::string VersionText(uint8_t ed1, uint8_t ed2, uint8_t ed3) {
  if (Identity()[5] != 0x02) return "";
  if ((ed1 & 0x0F) == 3 && (ed1 >> 4) == 0x0A) {
    std::string text;
    if (!VersionPart(ed2, true, &text)) return "";
    text += " and ";
    if (!VersionPart(ed3, false, &text)) return "";
    return text;
  }
  // The mask drops the top two bits of event data 1, so 0xA6 matches as well as 0x26.
  if ((ed1 & 0x3F) == 0x26 && (ed3 & 0x80) != 0) return "device slot " + Decimal(ed3 & 0x7F);
  if ((ed1 >> 4) == 0x0A && (ed2 & 0x0F) == 2) {
    std::string text = "between BMC Firmware ";
    if ((ed3 & 0x0F) == 0) text += "and other hardware mismatch";
    else if ((ed3 & 0x0F) == 1) text += "and CPU mismatch";
    return text;
  }
  return "";
}

std::string LinkTuningText(uint8_t ed1, uint8_t ed2, uint8_t ed3) {
  if ((ed1 >> 4) != 0x0A) return "";
  if ((ed1 & 0x0F) == 1) return BusDeviceFunction(ed2, ed3);
  if ((ed1 & 0x0F) != 2) return "";
  if ((ed3 & 0x80) == 0) return "embedded";
  std::string text = std::string("mezzanine card ") + ((ed3 & 1) != 0 ? "B" : "C");
  // Bits 7 and 6 of event data 2 say how many ports share a card. With 0x40 and event data 3 of
  // 0x85 the letter is B, the divisor 2 and the number 1 + (5 - 1) / 2 = 3: "mezzanine card B3".
  // With divisor 1 the letter stands alone.
  const int divisor = (ed2 >> 6) == 1 ? 2 : (ed2 >> 6) == 2 ? 4 : 1;
  if (divisor != 1) text += Decimal(1 + (int(ed3 & 0x7F) - 1) / divisor);
  return text;
}

std::string ProcessorText(const uint8_t* record, const char* sensorName) {
  const uint8_t ed1 = record[13], ed2 = record[14];
  // The test for zero also guarantees that the bit search below ends.
  if ((ed1 & 0x80) == 0 || ed2 == 0) return "";
  // The lowest set bit names the processor, counted from 1: 0x0C gives 3.
  unsigned bit = 0;
  while ((ed2 & (1u << bit)) == 0) ++bit;
  const std::string n = Decimal(long(bit) + 1);
  const uint8_t eventType = record[12] & 0x7F;
  if (eventType == 0x07) {
    const char* cpu = std::strstr(sensorName, "CPU");
    // The number goes in after "CPU": sensor "CPU VRD" and processor 3 give "CPU 3 VRD". A name
    // without "CPU" follows the number whole.
    return "CPU " + n + (cpu != nullptr ? cpu + 3 : sensorName);
  }
  return eventType == 0x6F ? n : "";
}

std::string OemText(const uint8_t* record, const char* sensorName, uint8_t entityInstance) {
  const uint8_t sensorType = record[10], ed1 = record[13], ed2 = record[14], ed3 = record[15];
  const uint8_t offset = ed1 & 0x0F;
  // An empty result tells selLocationText to build the place from the other flags instead.
  switch (sensorType) {
    case 0x07: return ProcessorText(record, sensorName);
    case 0x10: return offset == 0 ? DimmText(ed1, ed2, ed3) : "";
    case 0x0C: return DimmText(ed1, ed2, ed3);
    case 0x13:
    case 0xC3: return PciText(ed1, ed2, ed3);
    case 0xC2: return offset != 2 ? PciText(ed1, ed2, ed3) : "";
    case 0x2B: return VersionText(ed1, ed2, ed3);
    case 0xC1: return LinkTuningText(ed1, ed2, ed3);
    case 0x08: {
      if (offset != 6 || entityInstance == 0) return "";
      std::string text = "Power Supply " + Decimal(entityInstance) + " is rated for ";
      // The rating is a 12-bit number, with its low four bits in the upper half of event data 3:
      // 0x2E and 0xE3 give 46 * 16 + 14 = 750.
      if (ed1 == 0xA6 && (ed3 & 0x0F) == 3) text += Decimal(long(ed2) * 16 + (ed3 >> 4));
      return text + " watts.";
    }
    case 0xC6: {
      const long member = long(ed2) * 256 + ed3;
      return member > 0 ? Decimal(member) : "";
    }
    default: return "";
  }
}

void CopyOut(const std::string& text, char* out, size_t length) {
  if (length == 0) return;
  // A text that is too long is cut without notice; selLocationText returns 0 all the same.
  const size_t n = text.size() < length - 1 ? text.size() : length - 1;
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

}  // namespace

// This points at the live bytes, so a later selSetIdentity shows through it.
const uint8_t* selIdentity() { return Identity().data(); }
// Reads 16 bytes and does not test for null; setSelDecoderIdentity does that before it calls.
void selSetIdentity(const uint8_t* identity) { std::memcpy(Identity().data(), identity, Identity().size()); }

const char* selEntityName(uint8_t entityId) {
  // IDs past the table, from 67 up, read as "unspecified".
  return entityId < std::size(g_EntityTable) ? g_EntityTable[entityId] : g_EntityTable[0];
}

// A null record, or a type or code not handled here, gives 0, which a caller cannot tell from a
// field that holds 0.
uint8_t sdrField(const uint8_t* record, uint8_t code, SdrCopyFn copy) {
  if (record == nullptr) return 0;
  uint8_t scratch[kSdrRecordSize];
  const uint8_t* r = Fields(record, copy, scratch);
  const uint8_t type = r[3];
  if (code == kSdrRecordType) return type;
  if (type == kSdrEntityAssociation || type == kSdrFruLocator) {
    const bool association = type == kSdrEntityAssociation;
    if (code == kSdrEntityId) return r[association ? 5 : 12];
    if (code == kSdrEntityInstance) return r[association ? 6 : 13];
    return 0;
  }
  if (type != kSdrFull && type != kSdrCompact) return 0;
  // Byte of each field code; 0 marks the codes handled apart.
  static constexpr uint8_t kBytes[19] = {3, 25, 27, 26, 24, 29, 8, 9, 13, 12, 0, 5, 18, 19, 0, 7, 20, 21, 22};
  if (code > 18) return 0;
  // A full record describes one sensor; only a compact one can be shared.
  if (code == kSdrShareCount) return type == kSdrCompact ? r[23] & 0x0F : 1;
  if (code == 14) return r[type == kSdrFull ? 46 : 30];
  return r[kBytes[code]];
}

int selCleanName(char* text, size_t length) {
  if (length > 255) return 2;
  if (text == nullptr || text[0] == '\0') return 0;
  // Works in place: the text never grows past length - 1 characters.
  size_t size = std::strlen(text);
  // Each entry removes its first occurrence only, in table order: "FAN 1 Status" loses "FAN " and
  // then " Status", leaving "1". Where "FAN " stands before "FAN", the blank goes with the word.
  for (const char* bad : kBadStrings) {
    char* at = std::strstr(text, bad);
    if (at == nullptr) continue;
    const size_t n = std::strlen(bad);
    // The added 1 moves the terminator along with the tail.
    std::memmove(at, at + n, size - size_t(at - text) - n + 1);
    size -= n;
  }
  int status = 0;
  for (const Replacement& r : kReplaceText) {
    char* at = std::strstr(text, r.from);
    if (at == nullptr) continue;
    const size_t from = std::strlen(r.from), to = std::strlen(r.to);
    // A replacement that would not fit is left out and reported as 2, but the later rows still run
    // and the text stays terminated.
    if (size - from + to > length - 1) {
      status = 2;
      continue;
    }
    std::memmove(at + to, at + from, size - size_t(at - text) - from + 1);
    std::memcpy(at, r.to, to);
    size = size - from + to;
  }
  return status;
}

namespace {

// The clean-up is a function of the raw name and the buffer length; a SEL
// names the same few sensors again and again, so the last results are kept.
struct CleanedName {
  size_t length = 0;
  int status = 0;
  char raw[32] = {};
  char clean[kNameBuffer] = {};
  bool used = false;
};

int CleanNameCached(char* buffer, size_t size, size_t length) {
  // The cache holds raw names of up to 31 characters and results for one buffer length; anything
  // else is cleaned directly.
  if (size >= sizeof(CleanedName::raw) || length != kNameBuffer) return selCleanName(buffer, length);
  thread_local CleanedName cache[64];
  unsigned hash = unsigned(size);
  for (size_t i = 0; i < size; ++i) hash = hash * 31u + uint8_t(buffer[i]);
  CleanedName& slot = cache[hash % 64];
  // Different names can share a slot, so the raw text is compared in full. On a mismatch the slot
  // is overwritten.
  if (slot.used && slot.length == length && std::strcmp(slot.raw, buffer) == 0) {
    std::memcpy(buffer, slot.clean, std::strlen(slot.clean) + 1);
    return slot.status;
  }
  // The raw name must be saved first, because the clean-up works in the same buffer.
  std::memcpy(slot.raw, buffer, size + 1);
  slot.status = selCleanName(buffer, length);
  slot.length = length;
  std::memcpy(slot.clean, buffer, std::strlen(buffer) + 1);
  slot.used = true;
  return slot.status;
}

}  // namespace

int sdrNameText(const uint8_t* record, char* buffer, size_t length, SdrCopyFn copy) {
  // 1 means no name can be read, here or for a record type without an ID string; 2 means a name
  // too long for the buffer.
  if (record == nullptr || buffer == nullptr || length == 0) return 1;
  uint8_t scratch[kSdrRecordSize];
  const uint8_t* r = Fields(record, copy, scratch);
  size_t start = 0, count = 0;
  switch (r[3]) {
    case kSdrFull:
      start = 48;
      count = r[47] & 0x1F;
      if (count > kFullIdMax) count = kFullIdMax;
      break;
    case kSdrCompact:
      start = 32;
      count = r[31] & 0x1F;
      break;
    case kSdrFruLocator:
    case kSdrMcLocator:
      start = 16;
      count = r[15] & 0x1F;
      break;
    default: return 1;
  }
  if (start + count > kSdrRecordSize) count = kSdrRecordSize - start;
  // The record's own length bounds the text too.
  const size_t recordEnd = size_t(5) + r[4];
  // Byte 4 counts the bytes after the 5-byte header. A compact record with 32 there ends at 37, so
  // a stated 8 characters from byte 32 become 5.
  if (start + count > recordEnd) count = recordEnd > start ? recordEnd - start : 0;
  if (count >= length) return 2;
  size_t n = 0;
  while (n < count && r[start + n] != 0) {
    buffer[n] = char(r[start + n]);
    ++n;
  }
  buffer[n] = '\0';
  return CleanNameCached(buffer, n, length);
}

const uint8_t* sdrFindFruLocator(SdrFirstFn first, SdrNextFn next, SdrCopyFn copy, const uint8_t* record,
                                 uint32_t context) {
  if (first == nullptr || next == nullptr || record == nullptr) return nullptr;
  // Both keys are read before the walk starts, since its first step may release the record passed
  // in.
  const uint8_t id = sdrField(record, kSdrEntityId, copy), instance = sdrField(record, kSdrEntityInstance, copy);
  for (const uint8_t* r = first(context); r != nullptr; r = next(r, context)) {
    if (sdrField(r, kSdrRecordType, copy) == kSdrFruLocator && sdrField(r, kSdrEntityId, copy) == id &&
        sdrField(r, kSdrEntityInstance, copy) == instance) {
      return r;
    }
  }
  return nullptr;
}

int selLocationText(const uint8_t* record, const char* sensorName, int instanceOffset, const char* entityName,
                    uint8_t entityInstance, uint8_t flags, char* out, size_t length) {
  if (out == nullptr || length == 0) return 0;
  out[0] = '\0';
  if (record == nullptr) return 0;
  const char* sensor = sensorName != nullptr ? sensorName : "";
  std::string text;
  if ((flags & kLocOem) != 0) text = OemText(record, sensor, entityInstance);
  // Also reached when an OEM text was asked for but the event data gave none.
  if (text.empty()) {
    if ((flags & kLocEntityName) != 0 && entityName != nullptr) text = entityName;
    if ((flags & kLocEntityInstance) != 0 && entityInstance != 0) {
      if ((flags & kLocEntityName) != 0 && !text.empty()) text += ' ';
      text += Decimal(entityInstance);
    }
    if ((flags & kLocSensorName) != 0 && sensor[0] != '\0') {
      // The parts are joined by blanks in a fixed order: entity "fan", instance 2, sensor "tach"
      // and offset 1 give "fan 2 tach 1" when all four flags are set.
      if ((flags & (kLocEntityName | kLocEntityInstance)) != 0 && !text.empty()) {
        text += ' ';
        text += sensor;
      } else {
        text = sensor;
      }
    }
    // kNoOffset stands for no offset, so that a real offset of 0 is still printed.
    if ((flags & kLocInstanceOffset) != 0 && instanceOffset != kNoOffset) {
      if ((flags & (kLocEntityName | kLocSensorName | kLocEntityInstance)) != 0 && !text.empty()) {
        text += ' ';
        text += Decimal(instanceOffset);
      } else {
        text = Decimal(instanceOffset);
      }
    }
  }
  CopyOut(text, out, length);
  return 0;
}

int selNumberToText(int64_t value, char* buffer, unsigned base, bool isSigned) {
  if (buffer == nullptr || base < 2 || base > 16) return 0;
  char digits[72];
  size_t n = 0;
  const bool negative = isSigned && value < 0;
  // Negating as unsigned also works for the lowest int64_t, whose positive value does not fit the
  // signed type.
  uint64_t v = negative ? uint64_t(0) - uint64_t(value) : uint64_t(value);
  // Digits come out lowest first and are turned round below; running once before the test makes
  // zero print as "0".
  do {
    digits[n++] = "0123456789abcdef"[v % base];
    v /= base;
  } while (v != 0);
  size_t at = 0;
  if (negative) buffer[at++] = '-';
  while (n > 0) buffer[at++] = digits[--n];
  buffer[at] = '\0';
  // The sign is not counted: -10 in base 16 writes "-a" and returns 1.
  return int(at - (negative ? 1 : 0));
}

long selTextToNumber(const char* text) {
  if (text == nullptr) return 0;
  while (*text == ' ' || *text == '\t') ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  long value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    // Stops before another digit could overflow and ignores the rest of the number.
    if (value > (__LONG_MAX__ - 9) / 10) break;  // stays in range
    value = value * 10 + (*text - '0');
  }
  return negative ? -value : value;
}

SelDivResult selDivMod(long dividend, long divisor) {
  // Besides zero, the lowest long divided by -1 is caught, as its quotient does not fit a long.
  if (divisor == 0 || (divisor == -1 && dividend == -__LONG_MAX__ - 1)) return {0, 0};
  return {dividend / divisor, dividend % divisor};
}

const char* selFindText(const char* text, const char* pattern) {
  if (text == nullptr || pattern == nullptr) return nullptr;
  return std::strstr(text, pattern);
}

int selReformatDate(const char* text, char* out) {
  if (text == nullptr || out == nullptr) return 1;
  if (text[0] < '0' || text[0] > '9') {
    std::strcpy(out, text);
    return 0;
  }
  // A text shorter than 14 digits fails at its terminator, so nothing beyond it is read.
  for (int i = 0; i < 14; ++i) {
    if (text[i] < '0' || text[i] > '9') {
      std::strcpy(out, text);
      return 0;
    }
  }
  auto num = [&](int at, int n) {
    int v = 0;
    for (int i = 0; i < n; ++i) v = v * 10 + (text[at + i] - '0');
    return v;
  };
  int y = num(0, 4);
  const int m = num(4, 2), d = num(6, 2);
  if (m < 1 || m > 12) {
    std::strcpy(out, text);
    return 0;
  }
  static constexpr int kShift[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // January and February count with the year before, which puts the leap day at the end of the
  // counted year. For 20000229 the sum is 1999 + 499 - 19 + 4 + 3 + 29 = 2515, and 2515 % 7 = 2 is
  // "Tue".
  const int yy = m < 3 ? y - 1 : y;
  const int weekday = (yy + yy / 4 - yy / 100 + yy / 400 + kShift[m - 1] + d) % 7;
  // The precisions cut the fields straight out of the digits: "20000229134500.000000" becomes "Tue
  // Feb 29 2000 13:45:00". The out buffer must hold 32 bytes.
  std::snprintf(out, 32, "%s %s %.2s %.4s %.2s:%.2s:%.2s", kDays[weekday], kMonths[m - 1], text + 6, text,
                text + 8, text + 10, text + 12);
  return 0;
}

}  // namespace sel
