// SDR and SEL slots against the stand-in's repository and log.
#include <algorithm>
#include <cstring>

#include "access/sel/sdr_sel.h"
#include "access_fixture.h"
#include "property/sel.h"
#include "property/syscore.h"
#include "sim_repos.h"

namespace {

std::vector<uint8_t> SelEntries(size_t count, uint8_t sensorType = 0x07, uint8_t eventType = 0x6F) {
  std::vector<uint8_t> bytes(count * 16);
  for (size_t i = 0; i < count; ++i) {
    // Entries are one second apart, with the time stored low byte first below. The first,
    // 1299075605, is 14:20:05 UTC on 2 March 2011, the timestamp the tests expect.
    const uint32_t t = 1299075605u + uint32_t(i);
    // The first two bytes, the record id, stay zero; the tests read back ids that start at 1. Byte
    // 11 is the sensor number 0x30, which decoding looks up in the repository.
    const uint8_t e[16] = {0, 0, 0x02, uint8_t(t), uint8_t(t >> 8), uint8_t(t >> 16), uint8_t(t >> 24), 0x20, 0x00,
                           0x04, sensorType, 0x30, eventType, 0x07, 0xFF, 0xFF};
    std::copy(e, e + 16, bytes.begin() + ptrdiff_t(i * 16));
  }
  return bytes;
}

std::vector<uint8_t> FullSdr(uint8_t sensor, uint8_t entityId, const std::string& name) {
  std::vector<uint8_t> r(48 + name.size(), 0);
  r[2] = 0x51;
  r[3] = 0x01;
  r[4] = uint8_t(r.size() - 5);
  // The length leaves out the five header bytes: an 11-character name makes a 59-byte record and a
  // length of 54.
  r[5] = 0x20;
  r[7] = sensor;
  r[8] = entityId;
  // The entity instance. Decoded text takes its number from here, so a sensor named CPU2 Status
  // still reads as CPU 1.
  r[9] = 1;
  // The upper bits give the text's type and the low ones its length: 11 characters give 0xCB. A
  // long name would spill into the type bits.
  r[47] = uint8_t(0xC0 | name.size());
  std::memcpy(&r[48], name.data(), name.size());
  return r;
}

class SdrSelTest : public AccessTest {
 protected:
  // SEL copies: each begins with the log's information request.
  size_t Attaches() { return Calls("ZQHIPMSELCacheAttach\t\treq=0a/40") ; }
  uint16_t count_ = 0;
  // A failed ASSERT leaves only this helper, not the test that called it, so the test would carry
  // on with a short log.
  void Seed(size_t count) {
    size_t added = 0;
    ASSERT_TRUE(qelsim::SelAppendMany(SelEntries(count), &added));
    ASSERT_EQ(added, count);
  }
};

TEST_F(SdrSelTest, SelIndexesCountFromZeroAndEndAtTheCount) {
  Seed(10);
  Start();
  // first starts at 7 so that the expected 0 is seen to be written.
  uint16_t count = 0, first = 7, next = 0;
  ASSERT_EQ(table_->getNumbOfSelEntries(table_, &count), QELIPMI_SUCCESS);
  EXPECT_EQ(count, 10);
  EXPECT_EQ(table_->getFirstSelRecordID(table_, &first), QELIPMI_SUCCESS);
  EXPECT_EQ(first, 0);
  uint8_t record[16];
  ASSERT_EQ(table_->getSel(table_, 0, record, &next), QELIPMI_SUCCESS);
  EXPECT_EQ(next, 1);
  EXPECT_EQ(record[0], 1);  // the first record id
  ASSERT_EQ(table_->getSel(table_, 8, record, &next), QELIPMI_SUCCESS);
  EXPECT_EQ(next, 9);
  ASSERT_EQ(table_->getSel(table_, 9, record, &next), QELIPMI_SUCCESS);
  // Index 9 is the last of ten, and its next index is the end mark 0xFFFF, not 10. A reader must
  // stop there.
  EXPECT_EQ(next, 0xFFFF);
  EXPECT_EQ(record[0], 10);
  ClearLog();
  EXPECT_EQ(table_->getSel(table_, 10, record, &next), QELIPMI_INVALID_PARAM);
  // An index equal to the count is refused before the library is asked for an entry.
  EXPECT_EQ(Calls("ZQHIPMGetSELEntryByIndex"), 0u);
  EXPECT_EQ(table_->getSel(table_, 0, nullptr, &next), QELIPMI_INVALID_PARAM);
  EXPECT_EQ(table_->getNumbOfSelEntries(table_, nullptr), QELIPMI_INVALID_PARAM);
}

TEST_F(SdrSelTest, ACacheIsCopiedOnceAndAgainAfterClear) {
  Seed(3);
  Start();
  uint16_t count = 0;
  ASSERT_EQ(table_->getNumbOfSelEntries(table_, &count), QELIPMI_SUCCESS);
  ASSERT_EQ(table_->getNumbOfSelEntries(table_, &count), QELIPMI_SUCCESS);
  // Two counts, one copy of the log.
  EXPECT_EQ(Attaches(), 1u);
  ASSERT_EQ(table_->clearSel(table_), QELIPMI_SUCCESS);
  EXPECT_EQ(qelsim::SelRecords().size(), 0u);
  ASSERT_EQ(table_->getNumbOfSelEntries(table_, &count), QELIPMI_SUCCESS);
  EXPECT_EQ(count, 0);
  // Clearing also dropped the copy, so this count had to fetch the log again; otherwise it would
  // still have seen the three old entries.
  EXPECT_EQ(Attaches(), 2u);
  Fault("ZQHIPMClearSEL 1 cc 0xc5");
  EXPECT_EQ(table_->clearSel(table_), QELIPMI_COMMAND_FAILED);
}

TEST_F(SdrSelTest, MissingEntryOrFailedDecodeAreReported) {
  Seed(2);
  Start();
  uint8_t record[16];
  uint16_t next = 0;
  Fault("ZQHIPMGetSELEntryByIndex 1 null");
  EXPECT_EQ(table_->getSel(table_, 0, record, &next), QELIPMI_COMMAND_FAILED);
  // The rule fired once, so the same index now works: an entry the library failed to give is not
  // remembered as missing.
  ASSERT_EQ(table_->getSel(table_, 0, record, &next), QELIPMI_SUCCESS);
  char event[256], date[64];
  uint8_t severity = 0;
  EXPECT_EQ(table_->convertSelToString(table_, record, event, sizeof event, nullptr, sizeof date, &severity),
            QELIPMI_INVALID_PARAM);
  // The date needs 22 bytes with its terminator, yet 31 is refused, so the smallest accepted
  // buffer is larger than the text.
  EXPECT_EQ(table_->convertSelToString(table_, record, event, sizeof event, date, 31, &severity),
            QELIPMI_SEL_CONVERSION_FAILED);
  ASSERT_EQ(table_->convertSelToString(table_, record, event, sizeof event, date, sizeof date, &severity),
            QELIPMI_SUCCESS);
  EXPECT_STREQ(date, "20110302142005.000000");
  // The repository is empty here, so the text carries no processor number.
  EXPECT_STREQ(event, "CPU is present.");
}

TEST_F(SdrSelTest, DecoderWalksTheRepositoryForTheSensor) {
  ASSERT_TRUE(qelsim::SdrAppend(FullSdr(0x10, 0x07, "Other")));
  ASSERT_TRUE(qelsim::SdrAppend(FullSdr(0x30, 0x03, "CPU2 Status")));
  Seed(1);
  Start();
  uint16_t count = 0, next = 0;
  ASSERT_EQ(table_->getNumbOfSdrEntries(table_, &count), QELIPMI_SUCCESS);
  EXPECT_EQ(count, 2);
  uint8_t sdr[64];
  ASSERT_EQ(table_->getSdr(table_, 1, sdr, &next), QELIPMI_SUCCESS);
  EXPECT_EQ(sdr[7], 0x30);
  // At the end of the repository the next index is the count itself, unlike the 0xFFFF of the log,
  // and using it is refused.
  EXPECT_EQ(next, 2);
  EXPECT_EQ(table_->getSdr(table_, 2, sdr, &next), QELIPMI_INVALID_PARAM);
  uint8_t record[16];
  ASSERT_EQ(table_->getSel(table_, 0, record, &next), QELIPMI_SUCCESS);
  char event[256], date[64];
  uint8_t severity = 0;
  ASSERT_EQ(table_->convertSelToString(table_, record, event, sizeof event, date, sizeof date, &severity),
            QELIPMI_SUCCESS);
  EXPECT_STREQ(event, "CPU 1 is present.");  // entity instance 1 of the processor
  EXPECT_EQ(severity, 2);
}

TEST_F(SdrSelTest, DecoderReadsTheRepositoryOnceWhileItsCacheIsAttached) {
  ASSERT_TRUE(qelsim::SdrAppend(FullSdr(0x10, 0x07, "Other")));
  ASSERT_TRUE(qelsim::SdrAppend(FullSdr(0x30, 0x03, "CPU2 Status")));
  ASSERT_TRUE(qelsim::SdrAppend(FullSdr(0x31, 0x03, "CPU3 Status")));
  Seed(5);
  Start();
  uint8_t record[16];
  uint16_t next = 0;
  ASSERT_EQ(table_->getSel(table_, 0, record, &next), QELIPMI_SUCCESS);
  char event[256], date[64];
  uint8_t severity = 0;
  ClearLog();
  for (int i = 0; i < 5; ++i) {
    record[11] = uint8_t(0x30 + i % 3);  // the sensors 0x30, 0x31 and one without a record
    ASSERT_EQ(table_->convertSelToString(table_, record, event, sizeof event, date, sizeof date, &severity),
              QELIPMI_SUCCESS);
    EXPECT_STREQ(event, i % 3 == 2 ? "CPU is present." : "CPU 1 is present.");
  }
  // The calls answered from the cache; the library writes their lines with
  // its next request.
  auto calls = [&](const char* function) {
    // The time request is there to make the library write its pending log lines before they are
    // counted.
    uint32_t seconds = 0;
    EXPECT_EQ(table_->getSelTime(table_, &seconds), QELIPMI_SUCCESS);
    return Calls(function);
  };
  // Five conversions, but each of the three records was read just once.
  EXPECT_EQ(calls("ZQHIPMGetSDR"), 3u);
  EXPECT_EQ(calls("ZQHIPMGetSDRHandleList"), 4u);  // one per step, and one past the last record
  // A new copy of the repository is read again.
  detachSdrCache(table_->pPrivateData);
  ASSERT_TRUE(qelsim::SdrAppend(FullSdr(0x32, 0x03, "CPU4 Status")));
  // Sensor 0x32 had no record before, so a text with a number shows that the new copy was used.
  record[11] = 0x32;
  ASSERT_EQ(table_->convertSelToString(table_, record, event, sizeof event, date, sizeof date, &severity),
            QELIPMI_SUCCESS);
  EXPECT_STREQ(event, "CPU 1 is present.");
  // The log was not cleared in between: three reads from the first copy and four from the second.
  EXPECT_EQ(calls("ZQHIPMGetSDR"), 7u);
}

TEST_F(SdrSelTest, LoopingRecordIdsEndTheWalk) {
  // Three slots whose ids run 1, 2, 1: the repository's next ids loop.
  std::vector<uint8_t> slots;
  for (uint8_t id : {1, 2, 1}) {
    std::vector<uint8_t> r = FullSdr(uint8_t(0x10 + id), 0x07, "S");
    // FullSdr leaves the id at zero, so it is set by hand, and the 49-byte record is padded to a
    // 64-byte slot because the store is written directly here.
    r[0] = id;
    r.resize(64, 0);
    slots.insert(slots.end(), r.begin(), r.end());
  }
  ASSERT_TRUE(qelsim::StorePut("sdr.records", slots));
  Seed(1);
  Start();
  uint16_t count = 0;
  ASSERT_EQ(table_->getNumbOfSdrEntries(table_, &count), QELIPMI_SUCCESS);
  // The copy ends when id 1 comes round again, leaving ids 1 and 2.
  EXPECT_EQ(count, 2);
  uint8_t record[16];
  uint16_t next = 0;
  ASSERT_EQ(table_->getSel(table_, 0, record, &next), QELIPMI_SUCCESS);
  char event[256], date[64];
  uint8_t severity = 0;
  // Sensor 0x30 is not among the records, so the search runs to the end; if it followed the loop
  // it would not return.
  EXPECT_EQ(table_->convertSelToString(table_, record, event, sizeof event, date, sizeof date, &severity),
            QELIPMI_SUCCESS);
  EXPECT_STREQ(event, "CPU is present.");
}

TEST_F(SdrSelTest, WalkEndsAtTheHandleListEnd) {
  ASSERT_TRUE(qelsim::SdrAppend(FullSdr(0x10, 0x07, "A")));
  Start();
  const uint8_t* first = getFirstSDR(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first[7], 0x10);
  EXPECT_EQ(getNextSDR(first, 0), nullptr);
  EXPECT_EQ(getNextSDR(nullptr, 0), nullptr);
  Fault("ZQHIPMGetSDRHandleList 1 null");
  // A failed handle list gives the same null as the end of a walk, so the return value alone does
  // not tell them apart.
  EXPECT_EQ(getFirstSDR(0), nullptr);
}

TEST_F(SdrSelTest, TwoThousandRecordsInOrder) {
  Seed(2000);
  Start();
  uint16_t count = 0;
  ASSERT_EQ(table_->getNumbOfSelEntries(table_, &count), QELIPMI_SUCCESS);
  ASSERT_EQ(count, 2000);
  uint16_t index = 0, next = 0;
  // Follows the next index from call to call instead of counting up, so a wrong link shows as a
  // wrong id.
  for (uint16_t expected = 1; expected <= 2000; ++expected) {
    uint8_t record[16];
    ASSERT_EQ(table_->getSel(table_, index, record, &next), QELIPMI_SUCCESS);
    // Ids pass 255 here, so both bytes matter: 2000 is 0x07D0.
    ASSERT_EQ(record[0] | (record[1] << 8), expected);
    index = next;
  }
  EXPECT_EQ(next, 0xFFFF);
}

TEST_F(SdrSelTest, EventLogFunctionsCountFromOne) {
  Seed(3);
  Start();
  // The event log functions take no table and use this global, which has to be set before the
  // first of them.
  g_pQelIpmi = table_;
  uint16_t count = 0;
  ASSERT_EQ(SelGetNumRecords(&count), SYSCORE_SUCCESS);
  EXPECT_EQ(count, 3);
  char description[256], timestamp[64];
  uint8_t severity = 0, raw[16];
  ASSERT_EQ(SelGetRecords(1, description, sizeof description, timestamp, sizeof timestamp, &severity, raw),
            SYSCORE_SUCCESS);
  EXPECT_EQ(raw[0], 1);
  EXPECT_STREQ(timestamp, "20110302142005.000000");
  EXPECT_STREQ(description, "CPU is present.");
  EXPECT_EQ(severity, 2);
  // With three records, 4 is past the end and 0 is before the first. Both come back as a lower
  // layer failure; the invalid parameter status is what a null buffer gets.
  EXPECT_EQ(SelGetRecords(4, description, sizeof description, timestamp, sizeof timestamp, &severity, raw),
            SYSCORE_LOWER_LAYER_FAILED);
  EXPECT_EQ(SelGetRecords(0, description, sizeof description, timestamp, sizeof timestamp, &severity, raw),
            SYSCORE_LOWER_LAYER_FAILED);
  EXPECT_EQ(SelGetRecords(1, description, sizeof description, timestamp, 31, &severity, raw),
            SYSCORE_LOWER_LAYER_FAILED);
  EXPECT_EQ(SelGetRecords(1, nullptr, 256, timestamp, 64, &severity, raw), SYSCORE_INVALID_PARAM);
  EXPECT_EQ(SelGetNumRecords(nullptr), SYSCORE_INVALID_PARAM);
  ASSERT_EQ(SelClear(), SYSCORE_SUCCESS);
  ASSERT_EQ(SelGetNumRecords(&count), SYSCORE_SUCCESS);
  EXPECT_EQ(count, 0);
  // A single time-out is enough to fail, so clearing is not retried as the sensor read is.
  Fault("ZQHIPMClearSEL 1 timeout");
  EXPECT_EQ(SelClear(), SYSCORE_LOWER_LAYER_FAILED);
  // Cleared before the table is freed in TearDown, and used at once to show that a call without a
  // table fails.
  g_pQelIpmi = nullptr;
  EXPECT_EQ(SelClear(), SYSCORE_LOWER_LAYER_FAILED);
}

// A controller that does not answer the reads behind the caches is a
// failure of the reader, never an empty log or a record without its sensor.
TEST_F(SdrSelTest, UnansweredCacheReadsFailTheReaders) {
  struct Case {
    const char* rule;
    bool sdr;  // the SDR repository, else the SEL
  };
  // A rule names either a library function or the network function and command of a request sent
  // while copying.
  const Case cases[] = {
      {"ZQHIPMSELCacheAttach 1 timeout 0x10c3", false},  // the SEL information request
      {"0a/43 1 cc 0xc1", false},                         // the first Get SEL Entry of the copy
      {"ZQHIPMSELCacheAttach 1 result 0", false},         // not carried out at all
      {"ZQHIPMSDRCacheAttach 1 timeout", true},
      {"0a/23 1 cc 0xcb", true},  // the first Get SDR of the copy
  };
  ASSERT_TRUE(qelsim::SdrAppend(FullSdr(0x30, 0x03, "CPU2 Status")));
  Seed(3);
  Start();
  g_pQelIpmi = table_;
  for (const Case& c : cases) {
    // Both copies are dropped so that the rule meets a fresh one; an attached cache would answer
    // without sending the request.
    detachSelCache(table_->pPrivateData);
    detachSdrCache(table_->pPrivateData);
    Fault(c.rule);
    // 7 is neither zero nor the real count of 3, so a failed call is seen to leave it alone.
    uint16_t count = 7;
    uint8_t record[16];
    uint16_t next = 0;
    char event[256], date[64];
    uint8_t severity = 0;
    if (c.sdr) {
      // The rule concerns the repository, so reading the log entry still works.
      ASSERT_EQ(table_->getSel(table_, 0, record, &next), QELIPMI_SUCCESS) << c.rule;
      EXPECT_EQ(table_->convertSelToString(table_, record, event, sizeof event, date, sizeof date, &severity),
                QELIPMI_SEL_CONVERSION_FAILED)
          << c.rule;
      // The copy was not kept: the next walk reads the repository again.
      ASSERT_EQ(table_->convertSelToString(table_, record, event, sizeof event, date, sizeof date, &severity),
                QELIPMI_SUCCESS)
          << c.rule;
      EXPECT_STREQ(event, "CPU 1 is present.") << c.rule;
      // The first conversion used up the rule and the second attached a good copy, so both have to
      // be undone before the count can fail.
      Fault(c.rule);
      detachSdrCache(table_->pPrivateData);
      EXPECT_EQ(table_->getNumbOfSdrEntries(table_, &count), QELIPMI_COMMAND_FAILED) << c.rule;
    } else {
      EXPECT_EQ(SelGetNumRecords(&count), SYSCORE_LOWER_LAYER_FAILED) << c.rule;
      EXPECT_EQ(count, 7) << c.rule;
      // The failed copy was not kept, so the same question now gets the real count.
      ASSERT_EQ(table_->getNumbOfSelEntries(table_, &count), QELIPMI_SUCCESS) << c.rule;
      EXPECT_EQ(count, 3) << c.rule;
      detachSelCache(table_->pPrivateData);
      Fault(c.rule);
      EXPECT_EQ(table_->getSel(table_, 0, record, &next), QELIPMI_COMMAND_FAILED) << c.rule;
    }
    // A rule that did not fire would otherwise hit the next case.
    qelsim::StateRemove("faults");
  }
  // With the caches attached, a count the library cannot give fails too.
  ASSERT_EQ(table_->getNumbOfSelEntries(table_, &count_), QELIPMI_SUCCESS);
  Fault("ZQHIPMGetNumSELEntries 1 null");
  EXPECT_EQ(table_->getNumbOfSelEntries(table_, &count_), QELIPMI_COMMAND_FAILED);
  Fault("ZQHIPMGetNumSDREntries 1 cc 0xc0");
  // The last repository case ended in a failed copy, so one is attached first. Its success shows
  // that the failure below comes from the count.
  ASSERT_EQ(attachSdrCache(table_->pPrivateData), QELIPMI_SUCCESS);
  EXPECT_EQ(table_->getNumbOfSdrEntries(table_, &count_), QELIPMI_COMMAND_FAILED);
  // A record the handle list names but the library does not hand out.
  uint8_t record[16];
  uint16_t next = 0;
  char event[256], date[64];
  uint8_t severity = 0;
  ASSERT_EQ(table_->getSel(table_, 0, record, &next), QELIPMI_SUCCESS);
  Fault("ZQHIPMGetSDR 1 null");
  EXPECT_EQ(table_->convertSelToString(table_, record, event, sizeof event, date, sizeof date, &severity),
            QELIPMI_SEL_CONVERSION_FAILED);
  g_pQelIpmi = nullptr;
}

TEST_F(SdrSelTest, NullTableOrCaches) {
  uint16_t count = 0;
  // Called by name and not through the slots, since a null table has no slots to call.
  EXPECT_EQ(getNumbOfSelEntries(nullptr, &count), QELIPMI_INVALID_PARAM);
  EXPECT_EQ(clearSel(nullptr), QELIPMI_INVALID_PARAM);
  EXPECT_EQ(attachSelCache(nullptr), QELIPMI_INVALID_PARAM);
  EXPECT_EQ(detachSdrCache(nullptr), QELIPMI_INVALID_PARAM);
  EXPECT_EQ(getFirstSdrRecordNum(nullptr, &count), QELIPMI_INVALID_PARAM);
}

}  // namespace
