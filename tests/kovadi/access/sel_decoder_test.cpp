// The SEL record decoder and its location texts, with SDR repositories
// written by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "access/sel/sel_decoder.h"
#include "access/sel/sel_location.h"
#include "access/sel/sel_tables.h"
#include "sel_golden_rows.h"
#include "sel_sdr_builders.h"

namespace {

using Record = std::array<uint8_t, 16>;
using sdr_build::Sdr;

// Builds a 16-byte system event record: record type 0x02 in byte 2, the time in bytes 3 to 6 low
// byte first, the sensor type, sensor number and event type in bytes 10 to 12, then the three
// event data bytes. Bit 7 of the event type marks a deassertion, and the low four bits of event
// data 1 hold the offset. The default time 1299075605 is 2011-03-02 14:20:05 UTC, which is why
// most expected dates read 20110302142005.
Record Event(uint8_t sensorType, uint8_t eventType, uint8_t ed1, uint8_t ed2 = 0xFF, uint8_t ed3 = 0xFF,
             uint8_t sensor = 0x30, uint32_t time = 1299075605) {
  return {0x01, 0x00, 0x02, uint8_t(time), uint8_t(time >> 8), uint8_t(time >> 16), uint8_t(time >> 24), 0x20, 0x00,
          0x04, sensorType, sensor, eventType, ed1, ed2, ed3};
}

using sdr_build::Compact;
using sdr_build::Full;
using sdr_build::FruLocator;

// The repository the callbacks walk.
std::vector<Sdr> g_sdrs;
// Counts calls of both First and Next, so the looping test can put a bound on the length of a
// walk.
size_t g_steps = 0;
bool g_loop = false;

// Starts a walk. An empty repository answers null, so tests that leave g_sdrs empty see the
// decoder work without a sensor name.
const uint8_t* First(uint32_t) {
  ++g_steps;
  return g_sdrs.empty() ? nullptr : g_sdrs[0].data();
}
// Finds the current record by its address, not its contents, so g_sdrs must not be changed while a
// walk is going on. The last record and an address that is not in the list both give null, which
// ends the walk.
const uint8_t* Next(const uint8_t* current, uint32_t) {
  ++g_steps;
  if (g_loop) return current;  // a repository whose next ids loop
  // Written as i + 1 < size because size - 1 would wrap around to a huge number for an empty
  // vector.
  for (size_t i = 0; i + 1 < g_sdrs.size(); ++i) {
    if (g_sdrs[i].data() == current) return g_sdrs[i + 1].data();
  }
  return nullptr;
}

// The outputs of one decode copied out of the local buffers. The severity is widened to int so
// that it compares and prints as a number, not as a character.
struct Decoded {
  int status;
  std::string date, event;
  int severity;
};

// Connects the decoder to the hand-written repository. The callbacks and the globals behind them
// are shared by the whole process, so they are set afresh before a test body runs and unhooked
// afterwards. A test fills g_sdrs first and decodes after that.
class SelDecoderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_sdrs.clear();
    g_loop = false;
    g_steps = 0;
    // Static because the decoder is handed a pointer to this table and uses it after SetUp has
    // returned. A plain local would leave that pointer dangling.
    static const sel::SelDecoderCallbacks kCallbacks{First, Next, nullptr};
    sel::setSdrCallbacks(&kCallbacks);
  }
  void TearDown() override { sel::setSdrCallbacks(nullptr); }

  // Runs the full conversion on buffers that hold known text beforehand. "untouched" and severity
  // 99 survive when the decoder returns without writing, which lets a test tell an unwritten
  // output from a written one. The lengths are what the decoder is told, so they may be smaller
  // than the real buffers but must not exceed 64 and 256.
  Decoded Decode(const Record& r, uint16_t dateLength = 64, uint16_t eventLength = 256) {
    char date[64] = "untouched", event[256] = "untouched";
    uint8_t severity = 99;
    const int status = sel::selRecordToText(r.data(), nullptr, date, &dateLength, event, &eventLength, &severity, 0);
    return {status, date, event, severity};
  }
};

// Every entry of the rows given in full: the sentence and severity chosen
// for each offset and direction, and the row's location flags.
TEST_F(SelDecoderTest, GivenRowsSelectTheirSentences) {
  // A sensor with both non-critical thresholds, so the threshold
  // deassertions take their own entries.
  const Sdr sdr = Full(0x30, 0x01, 0x07, 1, "Probe", 0x09);
  for (const GoldenEntry& g : kGoldenEntries) {
    if (g.sensorType == 0x08 && g.eventType == 0x6F && g.offset == 6) continue;  // rewritten to its own row
    const uint8_t sensorType = g.sensorType == 0 ? 0x0B : g.sensorType;  // no specific rows for "Other Units"
    for (bool deassert : {false, true}) {
      // The same offset is tried in both directions by setting bit 7 of the event type: 0x6F is
      // the assertion and 0xEF the deassertion.
      Record r = Event(sensorType, uint8_t(g.eventType | (deassert ? 0x80 : 0)), g.offset, 0x00, 0x00);
      char sentence[256];
      // Start values that differ from plausible results, so an output the call forgot to write
      // fails the comparison below.
      uint8_t flags = 0xEE, severity = 99;
      ASSERT_EQ(sel::selEventText(r.data(), sdr.data(), nullptr, sentence, sizeof sentence, &flags, &severity), 0);
      SCOPED_TRACE(testing::Message() << std::hex << int(g.sensorType) << "/" << int(g.eventType) << " offset "
                                      << std::dec << int(g.offset) << (deassert ? " deassert" : " assert"));
      EXPECT_STREQ(sentence, deassert ? g.deassertText : g.assertText);
      EXPECT_EQ(severity, deassert ? g.deassertSeverity : g.assertSeverity);
      EXPECT_EQ(flags, g.flags);
    }
  }
}

// Looks at the table itself because a decode cannot reach this entry: offset 6 of the power supply
// row is rewritten to another row before the lookup. The texts are compared exactly.
TEST_F(SelDecoderTest, PowerSupplyRowKeepsItsConfigurationEntry) {
  for (const sel::EventRow& row : sel::SpecificTable()) {
    if (row.sensorType == 0x08 && row.eventType == 0x6F) {
      EXPECT_STREQ(row.entries[6].assertText, "Power supply %s is incorrectly configure.");
      EXPECT_STREQ(row.entries[6].deassertText, "Power supply %s is configured correctly.");
    }
  }
}

// Sweeps the specific table through the whole decoder, in both directions and with an empty
// repository. It does not check the wording, only that an entry was found and the text was
// completed.
TEST_F(SelDecoderTest, EveryTableRowAnswersEachOffset) {
  for (const sel::EventRow& row : sel::SpecificTable()) {
    if (row.eventType >= 0xF0) continue;  // the decoder's own keys, reached by rewrites only
    for (size_t offset = 0; offset < row.entries.size(); ++offset) {
      for (uint8_t dir : {0x00, 0x80}) {
        Record r = Event(row.sensorType, uint8_t(row.eventType | dir), uint8_t(offset), 0x00, 0x00);
        const Decoded d = Decode(r);
        EXPECT_EQ(d.status, 0);
        EXPECT_GE(d.severity, 1);
        EXPECT_LE(d.severity, 5);
        // A percent sign left in the text would mean that the place for the location was not
        // filled in or taken out.
        EXPECT_EQ(d.event.find('%'), std::string::npos) << d.event;
        EXPECT_EQ(d.event.find("unknown event"), std::string::npos)
            << std::hex << int(row.sensorType) << "/" << int(row.eventType) << " " << offset;
      }
    }
  }
}

// One past a row's last entry the row no longer answers: the general
// table's entry for that offset does, or no entry at all.
TEST_F(SelDecoderTest, OffsetPastTheRowFallsThrough) {
  // Counts the rows really tested, so that the test cannot pass just because the filters below
  // skipped the whole table.
  int tried = 0;
  for (const sel::EventRow& row : sel::SpecificTable()) {
    // The offset has only four bits. A row with 16 entries has no offset past its end, since 16
    // would spill into the upper half of event data 1.
    if (row.eventType >= 0xF0 || row.entries.size() > 15) continue;
    // Offsets count from 0, so the entry count is the first offset the row lacks: a row with 7
    // entries ends at offset 6 and is tried with 7.
    const uint8_t offset = uint8_t(row.entries.size());
    if (row.sensorType == 0x08 && row.eventType == 0x6F && offset == 6) continue;  // rewritten to its own row
    SCOPED_TRACE(testing::Message() << std::hex << int(row.sensorType) << "/" << int(row.eventType) << " offset "
                                    << std::dec << int(offset));
    // The answer when the general table has no entry either: the sensor type's name followed by ":
    // unknown event", with no location flags. The loop below replaces both when it finds a general
    // entry.
    std::string expected = std::string(sel::getSensorTypeName(row.sensorType, row.eventType)) + ": unknown event";
    uint8_t expectedFlags = 0;
    // Repeats the fallback lookup by hand. The first general row with the same event type and
    // enough entries wins. Only its assertion text is needed, because the record below is built
    // without the direction bit.
    for (const sel::EventRow& general : sel::GeneralTable()) {
      if (general.eventType == row.eventType && general.entries.size() > offset) {
        expected = general.entries[offset].assertText;
        expectedFlags = general.locationFlags;
        break;
      }
    }
    const Record r = Event(row.sensorType, row.eventType, offset, 0x00, 0x00);
    char sentence[256];
    uint8_t flags = 0xEE, severity = 99;
    ASSERT_EQ(sel::selEventText(r.data(), nullptr, nullptr, sentence, sizeof sentence, &flags, &severity), 0);
    EXPECT_EQ(sentence, expected);
    EXPECT_EQ(flags, expectedFlags);
    ++tried;
  }
  EXPECT_GT(tried, 0);
}

// One record and the texts expected from it. The date is compared only by the test without a
// repository; the test with sensor records leaves it out.
struct EdgeCase {
  const char* name;
  Record record;
  const char* date;
  const char* event;
  int severity;
};

// Runs with an empty g_sdrs, so the texts come from the record alone. Threshold deassertions
// therefore have no threshold mask to go by and report the allowable range.
TEST_F(SelDecoderTest, EdgeCasesWithoutRepository) {
  Record oem = Event(0x01, 0x01, 0);
  // Byte 2 is the record type. With 0xE5 the record is an OEM one, and the sensor bytes that Event
  // filled in no longer decide the text.
  oem[2] = 0xE5;
  // Times up to 0x20000000 and from 0x80000000 on read "System Boot"; the cases sit on both sides
  // of these limits. Some locations come from event data. In the DIMM case 0x05 has bits 0 and 2
  // set, giving DIMM1 and DIMM3. In the slot case 0x83 has bit 7 set, which selects a slot, and
  // the rest is 3. The CPU number fits the lowest set bit plus one: 0x06 has bit 1 as its lowest,
  // so CPU 2.
  const EdgeCase cases[] = {
      {"oem record", oem, "Not Applicable", "This is an OEM record.", 2},
      {"before init", Event(0x0B, 0x7E, 0, 0, 0, 0x30, 0x20000000), "System Boot", "An OEM diagnostic event has occurred.", 2},
      {"first date", Event(0x0B, 0x7E, 0, 0, 0, 0x30, 0x20000001), "19870105184833.000000",
       "An OEM diagnostic event has occurred.", 2},
      {"past range", Event(0x0B, 0x7E, 0, 0, 0, 0x30, 0x80000000), "System Boot", "An OEM diagnostic event has occurred.", 2},
      {"leap day", Event(0x0B, 0x7E, 0, 0, 0, 0x30, 951782400), "20000229000000.000000",
       "An OEM diagnostic event has occurred.", 2},
      {"last date", Event(0x0B, 0x7E, 0, 0, 0, 0x30, 0x7FFFFFFF), "20380119031407.000000",
       "An OEM diagnostic event has occurred.", 2},
      {"post parity", Event(0x0F, 0x6F, 0xAF, 0x89), "20110302142005.000000", "Parity error.", 4},
      {"post parity deasserted", Event(0x0F, 0xEF, 0xAF, 0x89), "20110302142005.000000", "Parity error.", 2},
      // An unknown fatal code is as critical as the known ones.
      {"post unknown fatal", Event(0x0F, 0x6F, 0xAF, 0x90), "20110302142005.000000", "POST fatal error detected.", 4},
      {"post unknown", Event(0x0F, 0x6F, 0xAF, 0x30), "20110302142005.000000", "No POST Code", 2},
      {"post backslash", Event(0x0F, 0x6F, 0xAF, 0x0C), "20110302142005.000000", "Extended Memory test running \\", 2},
      {"no row", Event(0xC8, 0x6F, 0x00), "20110302142005.000000", "Unknown: unknown event", 2},
      {"oem type no row", Event(0xC8, 0x75, 0x00), "20110302142005.000000", "OEM: unknown event", 2},
      {"empty location", Event(0x07, 0x6F, 0x07, 0x00), "20110302142005.000000", "CPU is present.", 2},
      {"cpu number", Event(0x07, 0x6F, 0x80, 0x06), "20110302142005.000000", "CPU 2 has an internal error (IERR).", 4},
      {"threshold deassert no mask", Event(0x01, 0x81, 0x09), "20110302142005.000000",
       "The temperature is within the allowable range.", 2},
      {"intrusion power on", Event(0x05, 0x6F, 0x80), "20110302142005.000000",
       "The chassis is open while the power is on.", 4},
      {"psu failure cause", Event(0x08, 0x6F, 0x81, 0x02), "20110302142005.000000",
       "Power supply failed because of an over-temperature condition.", 4},
      // The cause in event data 2 indexes the row: its last entry and one past it.
      {"psu failure last cause", Event(0x08, 0x6F, 0x81, 0x07), "20110302142005.000000",
       "Power supply failed because of a communication error.", 4},
      {"psu failure past the causes", Event(0x08, 0x6F, 0x81, 0x08), "20110302142005.000000",
       "Power Supply: unknown event", 2},
      {"os stop cause", Event(0x20, 0x6F, 0xA1, 0x00, 0x03), "20110302142005.000000",
       "The operating system stopped because of a memory error.", 5},
      {"os stop last cause", Event(0x20, 0x6F, 0xA1, 0x00, 0x04), "20110302142005.000000",
       "The operating system stopped because of an expired watchdog of its management agent.", 5},
      {"os stop past the causes", Event(0x20, 0x6F, 0xA1, 0x00, 0x05), "20110302142005.000000",
       "OS Stop: unknown event", 2},
      {"memory spare by data", Event(0x0C, 0x0B, 0x80, 0x04), "20110302142005.000000", "The spare memory is redundant.", 2},
      {"memory raid by data", Event(0x0C, 0x0B, 0x80, 0x02), "20110302142005.000000", "The memory RAID is redundant.", 2},
      {"memory mirror by data", Event(0x0C, 0x0B, 0x80, 0x01), "20110302142005.000000", "The mirrored memory is redundant.", 2},
      {"dimm location", Event(0x0C, 0x6F, 0xA1, 0xF0, 0x05), "20110302142005.000000",
       "Multi-bit memory errors detected on a memory device at location DIMM1,DIMM3.", 4},
      {"pci slot", Event(0x13, 0x6F, 0xA4, 0x00, 0x83), "20110302142005.000000",
       "A PCI parity error was detected on a component at slot 3.", 4},
  };
  for (const EdgeCase& c : cases) {
    // The loop goes on after a failed expectation, so the case name has to be attached to the
    // message to tell which record failed.
    SCOPED_TRACE(c.name);
    const Decoded d = Decode(c.record);
    EXPECT_EQ(d.status, 0);
    EXPECT_EQ(d.date, c.date);
    EXPECT_EQ(d.event, c.event);
    EXPECT_EQ(d.severity, c.severity);
  }
}

TEST_F(SelDecoderTest, BuffersThatDoNotFit) {
  // The date buffer must be at least 32 bytes, although the date text with its end takes only 22.
  // At 31 the decoder gives up before writing the date or the severity, as the start values show.
  const Decoded shortDate = Decode(Event(0x07, 0x6F, 0x07), 31);
  EXPECT_EQ(shortDate.status, 2);
  EXPECT_EQ(shortDate.date, "untouched");
  EXPECT_EQ(shortDate.severity, 99);
  EXPECT_EQ(Decode(Event(0x07, 0x6F, 0x07), 32).status, 0);
  // "CPU is present." needs 16 bytes.
  EXPECT_EQ(Decode(Event(0x07, 0x6F, 0x07), 64, 16).status, 0);
  // A short event buffer is treated differently from a short date buffer: the text is cut to what
  // fits, here 14 characters and the terminator, and status 2 reports the cut.
  const Decoded cut = Decode(Event(0x07, 0x6F, 0x07), 64, 15);
  EXPECT_EQ(cut.status, 2);
  EXPECT_EQ(cut.event, "CPU is present");
  // "Parity error." has 13 characters and so needs 14 bytes. This checks the limit for a POST
  // text.
  EXPECT_EQ(Decode(Event(0x0F, 0x6F, 0xAF, 0x89), 64, 13).status, 2);
  Record oem = Event(0x01, 0x01, 0);
  // A second OEM record type. "This is an OEM record." has 22 characters, so 22 bytes are one too
  // few and 23 are enough.
  oem[2] = 0xC0;
  EXPECT_EQ(Decode(oem, 64, 22).status, 2);
  EXPECT_EQ(Decode(oem, 64, 23).status, 0);
  // "Unknown: unknown event" needs 23 bytes, in the sentence and in the whole text.
  char sentence[32] = "untouched";
  uint8_t flags = 0, sev = 0;
  // Unlike the whole conversion, this call leaves the buffer alone when the sentence does not fit,
  // so a caller must look at the status before using the text.
  EXPECT_EQ(sel::selEventText(Event(0xC8, 0x6F, 0).data(), nullptr, nullptr, sentence, 22, &flags, &sev), 2);
  EXPECT_STREQ(sentence, "untouched");
  EXPECT_EQ(sel::selEventText(Event(0xC8, 0x6F, 0).data(), nullptr, nullptr, sentence, 23, &flags, &sev), 0);
  EXPECT_STREQ(sentence, "Unknown: unknown event");
  EXPECT_EQ(Decode(Event(0xC8, 0x6F, 0), 64, 22).status, 2);
  const Decoded unknown = Decode(Event(0xC8, 0x6F, 0), 64, 23);
  EXPECT_EQ(unknown.status, 0);
  EXPECT_EQ(unknown.event, "Unknown: unknown event");
  // Only the parts asked for run.
  uint16_t dateLength = 64;
  char date[64];
  uint8_t severity = 0;
  // A null event buffer together with a null length skips the event text, while the date is still
  // produced.
  EXPECT_EQ(sel::selRecordToText(Event(0xC8, 0x6F, 0).data(), nullptr, date, &dateLength, nullptr, nullptr, &severity, 0), 0);
  EXPECT_STREQ(date, "20110302142005.000000");
}

TEST_F(SelDecoderTest, SensorFromRepositoryNamesTheEvent) {
  // The arguments of Full are sensor number, sensor type, entity, instance, name and threshold
  // mask. The FRU locator shares entity 0x0B and instance 2 with sensor 0x70, so that sensor takes
  // the name "NIC Card". Sensor 0x71 has instance 3 and no locator, which leaves the general
  // entity name.
  g_sdrs = {FruLocator(0x0B, 2, "NIC Card"), Full(0x30, 0x01, 0x07, 1, "Ambient Temp", 0x00),
            Full(0x31, 0x01, 0x07, 1, "Inlet Temp", 0x09), Full(0x40, 0x04, 0x1D, 1, "FAN 1 RPM"),
            Compact(0x50, 4, 0x1A, 1, "Bay"), Full(0x60, 0x0C, 0x20, 1, "Mem Mirrored"),
            Full(0x70, 0x17, 0x0B, 2, "Card"), Full(0x71, 0x17, 0x0B, 3, "Card"), Full(0x72, 0x08, 0x0A, 1, "PS1 Status")};
  // Mask 0x09 offers both warning thresholds, so clearing a critical threshold still leaves a
  // warning, with severity 3; mask 0x00 reports the allowable range. The compact record covers
  // four sensors from 0x50, so event sensor 0x52 is offset 2 and becomes "Drive Bay 2". Sensor
  // 0x41 has no record, and its sentence goes without a name. For the rating, the upper 12 bits of
  // 0x2EE3 are 0x2EE, which is 750 watts.
  const EdgeCase cases[] = {
      {"threshold deassert, no upper warning", Event(0x01, 0x81, 0x09, 0, 0, 0x30), "20110302142005.000000",
       "The system board ambient temperature is within the allowable range.", 2},
      {"threshold deassert, upper warning", Event(0x01, 0x81, 0x09, 0, 0, 0x31), "20110302142005.000000",
       "The system board Inlet temperature is greater than the upper warning threshold.", 3},
      {"threshold deassert, lower warning", Event(0x01, 0x81, 0x02, 0, 0, 0x31), "20110302142005.000000",
       "The system board Inlet temperature is less than the lower warning threshold.", 3},
      {"threshold deassert, no lower warning", Event(0x01, 0x81, 0x02, 0, 0, 0x30), "20110302142005.000000",
       "The system board ambient temperature is within the allowable range.", 2},
      {"fan name", Event(0x04, 0x01, 0x00, 0, 0, 0x40), "20110302142005.000000",
       "Fan 1 RPM is operating less than the lower warning threshold.", 3},
      {"shared record offset", Event(0x0D, 0x6F, 0x00, 0, 0, 0x52), "20110302142005.000000", "Drive Bay 2 is installed.", 2},
      {"mirrored by name", Event(0x0C, 0x0B, 0xA1, 0xF0, 0x01, 0x60), "20110302142005.000000",
       "Memory mirror redundancy is lost. Check memory device at location DIMM1.", 4},
      {"fru locator name", Event(0x17, 0x0A, 0x00, 0, 0, 0x70), "20110302142005.000000", "The NIC Card is in a running state.", 2},
      {"generic entity name", Event(0x17, 0x0A, 0x00, 0, 0, 0x71), "20110302142005.000000",
       "The add-in card is in a running state.", 2},
      {"psu instance and name", Event(0x08, 0x6F, 0x01, 0, 0, 0x72), "20110302142005.000000", "Power supply 1 PS1 failed.", 4},
      {"psu rating", Event(0x08, 0x6F, 0xA6, 0x2E, 0xE3, 0x72), "20110302142005.000000",
       "Power Supply 1 is rated for 750 watts. The power supply configuration is not supported.", 4},
      {"other owner", Event(0x04, 0x01, 0x00, 0, 0, 0x41), "20110302142005.000000",
       "Fan RPM is operating less than the lower warning threshold.", 3},
  };
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Decoded d = Decode(c.record);
    EXPECT_EQ(d.status, 0);
    EXPECT_EQ(d.event, c.event);
    EXPECT_EQ(d.severity, c.severity);
  }
}

// The only record is for sensor 0x10 while the event names 0x30, and Next keeps returning that
// record. The decoder must stop by its own limit, or this test would never finish, and then answer
// as if the sensor had no record.
TEST_F(SelDecoderTest, LoopingRepositoryEndsTheWalk) {
  g_sdrs = {Full(0x10, 0x01, 0x07, 1, "Other")};
  g_loop = true;
  const Decoded d = Decode(Event(0x01, 0x01, 0x00, 0, 0, 0x30));
  EXPECT_EQ(d.status, 0);
  EXPECT_EQ(d.event, "The temperature is less than the lower warning threshold.");
  // Room for two walks, each with one First call and 65536 Next calls: 2 * (65536 + 1) = 131074.
  EXPECT_LE(g_steps, 2u * 65536u + 2u);
}

TEST_F(SelDecoderTest, FullRecordNameStaysInsideItsIdString) {
  Sdr r = Full(0x30, 0x01, 0x07, 1, "ABCDEFGHIJKLMNOP");
  // The low five bits of this byte are the name's length, so 0xDF claims 31. The name field of a
  // full record has 16 bytes, and reading on would run past the record.
  r[47] = 0xDF;  // claims 31 characters
  char name[64];
  EXPECT_EQ(sel::sdrNameText(r.data(), name, sizeof name, nullptr), 0);
  EXPECT_STREQ(name, "ABCDEFGHIJKLMNOP");
  Sdr other{};
  // Byte 3 is the record type. A type that carries no name the reader knows gives status 1.
  other[3] = 0x03;
  EXPECT_EQ(sel::sdrNameText(other.data(), name, sizeof name, nullptr), 1);
  // The record's own length ends the name too: at the name's last byte, and one short of it.
  Sdr own = Full(0x30, 0x01, 0x07, 1, "ABCDEFGH");
  EXPECT_EQ(sel::sdrNameText(own.data(), name, sizeof name, nullptr), 0);
  EXPECT_STREQ(name, "ABCDEFGH");
  // Byte 4 is the record's own length. Taking one off puts the name's last byte outside the
  // record, so the name loses that character even though its length byte still counts it.
  own[4] = uint8_t(own[4] - 1);
  EXPECT_EQ(sel::sdrNameText(own.data(), name, sizeof name, nullptr), 0);
  EXPECT_STREQ(name, "ABCDEFG");
  Sdr compact = Compact(0x40, 1, 0x07, 1, "Bay");
  // The same limit for a compact record, whose name starts at a different place: "Bay" becomes
  // "Ba".
  compact[4] = uint8_t(compact[4] - 1);
  EXPECT_EQ(sel::sdrNameText(compact.data(), name, sizeof name, nullptr), 0);
  EXPECT_STREQ(name, "Ba");
  // A name of 20 characters needs 21 bytes.
  Sdr fru = FruLocator(1, 1, std::string(20, 'x'));
  EXPECT_EQ(sel::sdrNameText(fru.data(), name, 21, nullptr), 0);
  EXPECT_EQ(name, std::string(20, 'x'));
  EXPECT_EQ(sel::sdrNameText(fru.data(), name, 20, nullptr), 2);
  EXPECT_EQ(sel::sdrNameText(nullptr, name, sizeof name, nullptr), 1);
}

// The name depends on the event type as well as the sensor type: 0x0B turns fans and power
// supplies into their redundancy names, and 0xC1 is "Link Tuning" with 0x6F but "OEM" with 0x70.
// Type 0x2C is the last before a gap, so 0x2D is unknown. The space at the end of "Slot " is part
// of the name.
TEST_F(SelDecoderTest, SensorTypeNames) {
  EXPECT_STREQ(sel::getSensorTypeName(0x01, 0x01), "Temperature");
  EXPECT_STREQ(sel::getSensorTypeName(0x21, 0x6F), "Slot ");
  EXPECT_STREQ(sel::getSensorTypeName(0x2C, 0x6F), "FRU");
  EXPECT_STREQ(sel::getSensorTypeName(0x04, 0x0B), "Fan Redundancy");
  EXPECT_STREQ(sel::getSensorTypeName(0x08, 0x0B), "PS Redundancy");
  EXPECT_STREQ(sel::getSensorTypeName(0x15, 0x70), "Removable Flash Media");
  EXPECT_STREQ(sel::getSensorTypeName(0xC1, 0x70), "OEM");
  EXPECT_STREQ(sel::getSensorTypeName(0xC1, 0x6F), "Link Tuning");
  EXPECT_STREQ(sel::getSensorTypeName(0xC7, 0x6F), "Memory Riser");
  EXPECT_STREQ(sel::getSensorTypeName(0x2D, 0x6F), "Unknown");
  EXPECT_STREQ(sel::getSensorTypeName(0x00, 0x70), "OEM");
}

// Inputs for one location text. The flags choose the parts that are used, so a sensor name or
// instance given here shows up only when its flag is set.
struct LocationCase {
  const char* name;
  Record record;
  uint8_t flags;
  uint8_t entityInstance;
  const char* sensor;
  const char* expected;
};

TEST(SelLocation, OemAndPlainTexts) {
  // Event data 2 of 0x11 means board B and the second group of eight DIMMs, so bit 0 of event data
  // 3 is DIMM9. For PCI, 0x1A splits into device 3 (upper five bits) and function 2 (lower three),
  // while event data 3 is the bus, or a slot when bit 7 is set. A version part of 0x23 is BMC
  // number 3, and a low half of F leaves the number out. The chassis group reads both bytes, high
  // one first: 0x0102 is 258.
  const LocationCase cases[] = {
      {"cpu 6f", Event(0x07, 0x6F, 0x80, 0x06), 0x14, 0, "", "2"},
      {"cpu 07", Event(0x07, 0x07, 0x80, 0x04), 0x12, 0, "CPU1 Status", "CPU 31 Status"},
      {"dimms", Event(0x0C, 0x6F, 0xA0, 0xF0, 0x05), 0x10, 0, "", "DIMM1,DIMM3"},
      {"dimms lettered", Event(0x0C, 0x6F, 0xA0, 0x91, 0x03), 0x10, 0, "", "DIMM_B3,DIMM_B4"},
      {"memory board", Event(0x0C, 0x6F, 0x80, 0x10, 0x00), 0x10, 0, "", "Memory Board B"},
      {"memory board dimms", Event(0x0C, 0x6F, 0xA0, 0x11, 0x01), 0x10, 0, "", "Memory Board B DIMM9"},
      // Boards A to H are named; board 8 is none, its DIMMs lettered.
      {"memory board last", Event(0x0C, 0x6F, 0x80, 0x7F, 0x00), 0x10, 0, "", "Memory Board H"},
      {"memory board past", Event(0x0C, 0x6F, 0x80, 0x8F, 0x00), 0x10, 0, "", ""},
      {"dimms board last", Event(0x0C, 0x6F, 0xA0, 0x70, 0x01), 0x10, 0, "", "Memory Board H DIMM1"},
      {"dimms board past", Event(0x0C, 0x6F, 0xA0, 0x80, 0x01), 0x10, 0, "", "DIMM_A1"},
      {"pci bus", Event(0x13, 0x6F, 0xA1, 0x1A, 0x05), 0x10, 0, "", "bus 5 device 3 function 2"},
      {"pci slot", Event(0x13, 0x6F, 0xA1, 0x1A, 0x83), 0x10, 0, "", "slot 3"},
      {"non fatal offset 2", Event(0xC2, 0x6F, 0xA2, 0x1A, 0x83), 0x10, 0, "", ""},
      {"version between", Event(0x2B, 0x6F, 0xA3, 0x23, 0x42), 0x10, 0, "", "between BMC 3 and Tovik in slot 2"},
      {"version no number", Event(0x2B, 0x6F, 0xA3, 0x3F, 0x42), 0x10, 0, "", "between BMC  and Tovik in slot 2"},
      {"version last part", Event(0x2B, 0x6F, 0xA3, 0x83, 0x42), 0x10, 0, "", "between NIC 3 and Tovik in slot 2"},
      {"version unknown part", Event(0x2B, 0x6F, 0xA3, 0xA3, 0x42), 0x10, 0, "", ""},
      {"version device slot", Event(0x2B, 0x6F, 0x26, 0x00, 0x85), 0x10, 0, "", "device slot 5"},
      {"version cpu mismatch", Event(0x2B, 0x6F, 0xA1, 0x02, 0x01), 0x10, 0, "", "between BMC Firmware and CPU mismatch"},
      {"mezzanine", Event(0xC1, 0x6F, 0xA2, 0x40, 0x83), 0x13, 0, "", "mezzanine card B2"},
      {"mezzanine zero", Event(0xC1, 0x6F, 0xA2, 0x80, 0x80), 0x13, 0, "", "mezzanine card C1"},
      {"embedded", Event(0xC1, 0x6F, 0xA2, 0x40, 0x03), 0x13, 0, "", "embedded"},
      {"link bus", Event(0xC1, 0x6F, 0xA1, 0x1A, 0x05), 0x13, 0, "", "bus 5 device 3 function 2"},
      {"wattage", Event(0x08, 0x6F, 0xA6, 0x2E, 0xE3), 0x10, 1, "", "Power Supply 1 is rated for 750 watts."},
      {"chassis group none", Event(0xC6, 0x6F, 0x00, 0x00, 0x00), 0x10, 0, "", ""},
      {"chassis group", Event(0xC6, 0x6F, 0x00, 0x01, 0x02), 0x10, 0, "", "258"},
      {"plain name", Event(0x04, 0x01, 0x00), 0x02, 0, "1", "1"},
      {"instance then name", Event(0x08, 0x6F, 0x01), 0x06, 2, "PS", "2 PS"},
      {"no flags", Event(0x04, 0x01, 0x00), 0x00, 2, "PS", ""},
  };
  for (const LocationCase& c : cases) {
    SCOPED_TRACE(c.name);
    char out[128];
    // The entity name "system board" goes into every call but appears in none of the expected
    // texts. With flags 0x13 its bit is set, yet the text made from event data takes its place.
    EXPECT_EQ(sel::selLocationText(c.record.data(), c.sensor, sel::kNoOffset, "system board", c.entityInstance,
                                   c.flags, out, sizeof out),
              0);
    EXPECT_STREQ(out, c.expected);
  }
  char out[128];
  // Flags 0x0F ask for the four plain parts at once and so show their order: entity name (0x01),
  // instance (0x04), sensor name (0x02) and sensor offset (0x08). With 0x08 alone only the offset
  // remains, without stray spaces.
  sel::selLocationText(Event(0x0D, 0x6F, 0).data(), "Bay", 3, "disk bay", 1, 0x0F, out, sizeof out);
  EXPECT_STREQ(out, "disk bay 1 Bay 3");
  sel::selLocationText(Event(0x0D, 0x6F, 0).data(), "", 3, "", 0, 0x08, out, sizeof out);
  EXPECT_STREQ(out, "3");
}

// The identity is state shared by later calls, since selLocationText takes no identity argument.
// The saved bytes must be put back at the end, or later tests would get other DIMM and PCI texts.
TEST(SelLocation, OlderDimmNamingAndIdentity) {
  uint8_t saved[16], older[16];
  ASSERT_EQ(sel::getSelDecoderIdentity(saved), 0);
  std::memcpy(older, saved, 16);
  // Byte 5 selects the naming. With 0x51 the DIMM is given by bank and letter instead of by a
  // running number.
  older[5] = 0x51;
  ASSERT_EQ(sel::setSelDecoderIdentity(older), 0);
  char out[128];
  sel::selLocationText(Event(0x0C, 0x6F, 0xA0, 0x11, 0x02).data(), "", sel::kNoOffset, "", 0, 0x10, out, sizeof out);
  EXPECT_STREQ(out, "Memory Board B Bank 2 DIMM C");
  // Another maker: no DIMM or PCI texts.
  older[5] = 0x02;
  // Flipping all bits gives a different maker whatever the saved value was. Byte 5 has left the
  // older naming by now, so an empty text is due to the maker alone.
  older[7] ^= 0xFF;
  sel::setSelDecoderIdentity(older);
  sel::selLocationText(Event(0x0C, 0x6F, 0xA0, 0xF0, 0x05).data(), "", sel::kNoOffset, "", 0, 0x10, out, sizeof out);
  EXPECT_STREQ(out, "");
  ASSERT_EQ(sel::setSelDecoderIdentity(saved), 0);
  EXPECT_EQ(sel::setSelDecoderIdentity(nullptr), 1);
  EXPECT_EQ(sel::getSelDecoderIdentity(nullptr), 1);
  EXPECT_EQ(saved[10], 0x01);
}

// The clean-up drops words the sentences already contain, such as FAN and RPM, and spells out
// short forms. It may make the text longer, so the length passed in is the room available, not the
// length of the text. When the result does not fit, the text stays as it was and the status is 2.
TEST(SelLocation, NameCleanUp) {
  struct Case {
    const char* in;
    size_t length;
    const char* out;
    int status;
  } cases[] = {
      {"FAN 1 RPM", 64, "1", 0},
      {"Ambient Temp", 64, "ambient", 0},
      {"System Board Inlet Temp", 64, "system board Inlet", 0},
      {"PCIe Slot1 PERR", 64, "PCIe Slot1 parity error", 0},
      {"MEZZ2_FAB_B", 64, "mezzanine card B1", 0},
      {"PERR", 8, "PERR", 2},
      // "parity error" needs 13 bytes.
      {"PERR", 13, "parity error", 0},
      {"PERR", 12, "PERR", 2},
      {"", 64, "", 0},
  };
  for (const Case& c : cases) {
    char text[64];
    // The name is changed in place, so the literal has to be copied into a writable buffer first.
    std::snprintf(text, sizeof text, "%s", c.in);
    EXPECT_EQ(sel::selCleanName(text, c.length), c.status) << c.in;
    EXPECT_STREQ(text, c.out);
  }
  char big[8] = "x";
  // A length of 256 is refused with status 2 even though the text has one character. The array has
  // only 8 bytes, so the call must not rely on the length it was given.
  EXPECT_EQ(sel::selCleanName(big, 256), 2);
}

// One field number means the same thing across record kinds although the bytes lie elsewhere: 6
// and 7 are entity and instance in a full record and in a FRU locator. Field 10 is the number of
// sensors sharing the record, which is 1 for a full record. A field the record lacks, or a number
// that is not known, reads as 0.
TEST(SelLocation, SdrFields) {
  Sdr full = Full(0x30, 0x01, 0x07, 2, "A", 0x09);
  full[46] = 0x77;
  EXPECT_EQ(sel::sdrField(full.data(), 0, nullptr), 0x01);
  EXPECT_EQ(sel::sdrField(full.data(), 6, nullptr), 0x07);
  EXPECT_EQ(sel::sdrField(full.data(), 7, nullptr), 2);
  EXPECT_EQ(sel::sdrField(full.data(), 10, nullptr), 1);
  EXPECT_EQ(sel::sdrField(full.data(), 11, nullptr), 0x20);
  EXPECT_EQ(sel::sdrField(full.data(), 12, nullptr), 0x09);
  EXPECT_EQ(sel::sdrField(full.data(), 14, nullptr), 0x77);
  EXPECT_EQ(sel::sdrField(full.data(), 15, nullptr), 0x30);
  EXPECT_EQ(sel::sdrField(full.data(), 19, nullptr), 0);
  Sdr compact = Compact(0x40, 4, 0x1A, 3, "B");
  EXPECT_EQ(sel::sdrField(compact.data(), 10, nullptr), 4);
  Sdr fru = FruLocator(0x0B, 5, "N");
  EXPECT_EQ(sel::sdrField(fru.data(), 6, nullptr), 0x0B);
  EXPECT_EQ(sel::sdrField(fru.data(), 7, nullptr), 5);
  EXPECT_EQ(sel::sdrField(fru.data(), 12, nullptr), 0);
  // With a copy function every read goes through the copy.
  static int copies = 0;
  // The lambda captures nothing, so it can be passed as a plain function pointer; the counter is
  // static for that reason. It copies 64 bytes, and one field read must make exactly one copy.
  EXPECT_EQ(sel::sdrField(full.data(), 6, [](const uint8_t* r, uint8_t* c) {
              ++copies;
              std::memcpy(c, r, 64);
            }),
            0x07);
  EXPECT_EQ(copies, 1);
}

TEST(SelLocation, Utilities) {
  char text[40];
  // The result counts digits without the sign, so "-42" and "ff" both give 2.
  EXPECT_EQ(sel::selNumberToText(-42, text, 10, true), 2);
  EXPECT_STREQ(text, "-42");
  EXPECT_EQ(sel::selNumberToText(255, text, 16, false), 2);
  EXPECT_STREQ(text, "ff");
  // Leading spaces are skipped and reading stops at the first character that is not a digit.
  EXPECT_EQ(sel::selTextToNumber("  -17x"), -17);
  EXPECT_EQ(sel::selTextToNumber("+8"), 8);
  // Division rounds toward zero and the remainder takes the sign of the dividend: -3 * 2 + -1 =
  // -7. A zero divisor gives a quotient of 0 instead of undefined behaviour.
  EXPECT_EQ(sel::selDivMod(-7, 2).quotient, -3);
  EXPECT_EQ(sel::selDivMod(-7, 2).remainder, -1);
  EXPECT_EQ(sel::selDivMod(1, 0).quotient, 0);
  EXPECT_STREQ(sel::selFindText("a CPU b", "CPU"), "CPU b");
  EXPECT_EQ(sel::selFindText("abc", "x"), nullptr);
  EXPECT_EQ(sel::selReformatDate("20110302142005", text), 0);
  EXPECT_STREQ(text, "Wed Mar 02 2011 14:20:05");
  // Text that is not a date passes through unchanged, so the "System Boot" the decoder writes for
  // some times can be handed on without a check.
  EXPECT_EQ(sel::selReformatDate("System Boot", text), 0);
  EXPECT_STREQ(text, "System Boot");
  EXPECT_EQ(sel::selReformatDate(nullptr, text), 1);
  EXPECT_STREQ(sel::selEntityName(66), "baseboard");
  // 66 is the last entity with a name here, and the number after it gets the fallback text.
  EXPECT_STREQ(sel::selEntityName(67), "unspecified");
}

TEST(SelCompose, PlaceOfTheLocation) {
  char out[64];
  // An empty location also takes one of the spaces around its place, or the sentence would have
  // two in a row. At the end of a sentence the space before it stays, as the next case shows.
  EXPECT_EQ(sel::selFormatEventText("CPU %s is present.", "", out, sizeof out), 0);
  EXPECT_STREQ(out, "CPU is present.");
  EXPECT_EQ(sel::selFormatEventText("Detected %s", "", out, sizeof out), 0);
  EXPECT_STREQ(out, "Detected ");
  EXPECT_EQ(sel::selFormatEventText("100%% at %s.", "x", out, sizeof out), 0);
  EXPECT_STREQ(out, "100% at x.");
  // 20 bytes hold 19 characters and the terminator: "CPU " and the first 15 digits. The cut text
  // is still terminated, and status 2 reports the loss.
  EXPECT_EQ(sel::selFormatEventText("CPU %s is present.", "12345678901234567890", out, 20), 2);
  EXPECT_STREQ(out, "CPU 123456789012345");
}

}  // namespace
