// Virtual-media, network-share, SD-card and partition property functions
// against the simulated controller.
#include <cstring>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "property/vmedia.h"

// Drives the virtual-media, share, card and partition property functions and compares their status
// code, text and reported word with fixed expectations. Some calls use the functions declared
// here, others go through the property tables, whose rows hold the same kind of getter and setter
// pointers. A test first puts the simulated controller into a state, with a card record or created
// partitions, then calls the functions and, where it matters, looks at the request log. That log
// keeps growing, so tests that inspect it clear it after their own setup. The declarations must
// keep the parameter types of the definitions, or the test will not link.
int VirtMedGetImagePath(char*, uint16_t);
int VirtMedSetImagePath(const char*);
int VirtMedGetAttached(char*, uint16_t);
int VirtMedSetAttached(const char*);
int VirtMedSetKeyEnabled(const char*);
int VMediaSharingGetShareName(char*, uint16_t);
int VMediaSharingSetShareName(const char*);
int VMediaSharingSetUserName(const char*);
int VMediaSharingSetEnabled(const char*);
int KinletSDGetSize(char*, uint16_t, uint32_t*);
int KinletSDGetAvailableSize(char*, uint16_t, uint32_t*);
int KinletSDGetHealth(char*, uint16_t, uint32_t*);
int KinletPartitionGetIndex(uint8_t, char*, uint16_t, uint32_t*);
int KinletPartitionSetAttachState(uint8_t, const char*, uint32_t*);

namespace {

// The two card records differ only in their first byte, 0x90 here and 0x14 below, so that byte
// alone causes the different results in the card tests.
constexpr uint8_t kCardAbsent[9] = {0x90, 0x00, 0x08, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00};
constexpr uint8_t kCardBlank[9] = {0x14, 0x00, 0x08, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00};

class VmediaPropTest : public CoreTest {
 protected:
  // Folds status and text into one comparable string: a failure with status 2 becomes "<2>". On
  // success the getter must have written a terminator inside the length, because the '#' filling
  // contains none.
  std::string Get(int (*getter)(char*, uint16_t), uint16_t length = 600) {
    std::vector<char> buffer(length, '#');
    const int s = getter(buffer.data(), length);
    return s == 0 ? std::string(buffer.data()) : "<" + std::to_string(s) + ">";
  }
  // Works like Get for getters that also report a word. The word is preset to 0x5555, so a later 0
  // or 0x10000 must have come from the getter.
  std::string GetSd(int (*getter)(char*, uint16_t, uint32_t*), uint32_t* word, uint16_t length = 64) {
    std::vector<char> buffer(length, '#');
    *word = 0x5555;
    const int s = getter(buffer.data(), length, word);
    return s == 0 ? std::string(buffer.data()) : "<" + std::to_string(s) + ">";
  }
  // The parameter is a reference to an array of exactly 9 bytes, so a record of another size does
  // not compile.
  void Card(const uint8_t (&bytes)[9]) { Put("sd.card", std::vector<uint8_t>(bytes, bytes + 9)); }
  // The label may have at most 6 bytes. Shorter ones are padded with zeros: "ONE" gives 'O', 'N',
  // 'E', 0, 0, 0. A failed assertion here leaves only this helper, and the calling test carries
  // on.
  void Create(uint8_t index, const char* label) {
    uint8_t l[6] = {};
    std::memcpy(l, label, std::strlen(label));
    uint32_t word = 0;
    ASSERT_EQ(KinletPartitionCreatePartition(index, l, 1, 3, 1, 16, &word), 0);
    ASSERT_EQ(word, 0u);
  }
};

TEST_F(VmediaPropTest, TextLimitsOfImageAndShare) {
  const std::string path(255, 'p');
  ASSERT_EQ(VirtMedSetImagePath(path.c_str()), 0);
  EXPECT_EQ(Get(VirtMedGetImagePath, 257), path);
  // The 255 characters and their terminator would fit in 256 bytes, yet the getter asks for 257.
  EXPECT_EQ(Get(VirtMedGetImagePath, 256), "<2>");
  EXPECT_EQ(VirtMedSetImagePath(std::string(256, 'p').c_str()), 9);
  const std::string share(300, 's');
  ASSERT_EQ(VMediaSharingSetShareName(share.c_str()), 0);
  EXPECT_EQ(Get(VMediaSharingGetShareName), share);
  // 300 characters need 301 bytes with the terminator. The share getter reports a short buffer as
  // 10, where the image path getter reports 2.
  EXPECT_EQ(Get(VMediaSharingGetShareName, 300), "<10>");
  EXPECT_EQ(VMediaSharingSetShareName(std::string(513, 's').c_str()), 2);
  EXPECT_EQ(VMediaSharingSetUserName(std::string(256, 'u').c_str()), 2);
  // "10" starts with a valid digit but is refused, so the whole text counts and not just its first
  // character.
  EXPECT_EQ(VMediaSharingSetEnabled("10"), 2);
}

// The setter accepts each of these texts. Only "1" and "2" read back as given, while "yes" and the
// empty text succeed and read back as "0".
TEST_F(VmediaPropTest, AttachedModesAndTableRows) {
  const struct {
    const char* value;
    const char* read;
  } cases[] = {{"2", "2"}, {"1", "1"}, {"yes", "0"}, {"", "0"}};
  for (const auto& c : cases) {
    ASSERT_EQ(VirtMedSetAttached(c.value), 0) << c.value;
    EXPECT_EQ(Get(VirtMedGetAttached), c.read) << c.value;
  }
  // The password is write-only; encryption can be neither read nor written.
  EXPECT_EQ(oemVMediaSharingPropertyTable[2].getter, nullptr);
  // Rows are picked by position here and below, so a row inserted ahead of them would move these
  // checks to another property.
  EXPECT_EQ(oemVMediaSharingPropertyTable[2].setter("pw"), 0);
  // Unlike the missing password getter, this row has both functions, and they answer with status 2
  // themselves.
  EXPECT_EQ(Get(oemVirtMedPropertyTable[5].getter), "<2>");
  EXPECT_EQ(oemVirtMedPropertyTable[5].setter("1"), 2);
}

TEST_F(VmediaPropTest, KeySwitchOnAnAbsentCardGives26) {
  Card(kCardAbsent);
  EXPECT_EQ(VirtMedSetKeyEnabled("1"), 26);
}

TEST_F(VmediaPropTest, CardTextsWithoutCardAndUninitialised) {
  uint32_t word = 0;
  Card(kCardAbsent);
  EXPECT_EQ(GetSd(KinletSDGetSize, &word), "");
  // An absent card is not a failure of the call: the status is 0 and the text empty, and only the
  // word tells the caller about it.
  EXPECT_EQ(word, 0x10000u);
  Card(kCardBlank);
  // For an uninitialised card the roles are reversed: the text carries the message and the word
  // stays 0.
  EXPECT_EQ(GetSd(KinletSDGetAvailableSize, &word), "Card not Initialized");
  EXPECT_EQ(word, 0u);
  EXPECT_EQ(GetSd(KinletSDGetHealth, &word), "OK");
  EXPECT_EQ(word, 0u);
  // A buffer shorter than the longest text is refused, not overrun.
  EXPECT_EQ(GetSd(KinletSDGetAvailableSize, &word, 20), "<2>");
}

TEST_F(VmediaPropTest, EnableValueByItsFullReading) {
  // "65536" and "257" guard against narrowing: cut to 16 bits the first would read as 0, and cut
  // to 8 bits the second would read as 1. Both must give -1, as must "0x", which has a prefix but
  // no digits.
  const struct {
    const char* text;
    int value;
  } cases[] = {{"0", 0},      {"1", 1},    {"0x1", 1},  {"0x0", 0}, {"0x01", 1}, {"2", -1},
               {"0x2", -1},   {"65536", -1}, {"257", -1}, {"", -1},   {"0x", -1},  {"on", -1}};
  for (const auto& c : cases) EXPECT_EQ(KinletSDEnableValue(c.text), c.value) << c.text;
}

TEST_F(VmediaPropTest, IndexOutsideTheCardSendsNothing) {
  ClearLog();
  char buffer[64];
  uint32_t word = 0;
  for (uint8_t index : {uint8_t(0), uint8_t(17), uint8_t(255)}) {
    // The table ends at the row whose name is null. Getters are called without a check, so each
    // row needs one, while a row may lack a setter.
    for (const IndexedSdPropertyTableEntry* row = oemKinletPartitionPropTable; row->name; ++row) {
      EXPECT_EQ(row->getter(index, buffer, sizeof buffer, &word), 2) << row->name;
      if (row->setter) {
        EXPECT_EQ(row->setter(index, "1", &word), 2) << row->name;
      }
    }
  }
  uint8_t label[6] = {'A'};
  EXPECT_EQ(KinletPartitionCreatePartition(17, label, 1, 1, 1, 8, &word), 2);
  EXPECT_EQ(KinletPartitionDeletePartition(0, &word), 2);
  EXPECT_EQ(KinletPartitionDeletePartition(0x10000, &word), 2);
  // The log was cleared at the start, so an empty result shows that the range checks come before
  // the controller is contacted.
  EXPECT_TRUE(Requests("30/a4").empty());
  // The text "4" would fit in 2 bytes, but the getter wants 4, enough for the three digits of the
  // largest uint8_t value and a terminator.
  EXPECT_EQ(KinletPartitionGetIndex(4, buffer, 3, &word), 2);
  ASSERT_EQ(KinletPartitionGetIndex(4, buffer, 4, &word), 0);
  EXPECT_STREQ(buffer, "4");
}

TEST_F(VmediaPropTest, ListStatusAndFormat) {
  Create(1, "ONE");
  Create(3, "THREE");
  // Drops the requests of the two creations, so that the log below holds only the attach request.
  ClearLog();
  uint32_t word = 0;
  ASSERT_EQ(KinletPartitionSetAttachState(3, "1", &word), 0);
  // Exactly one request goes out. For partition 3 it carries 04, which is 1 << 2.
  EXPECT_EQ(Requests("30/a4 12"), std::vector<std::string>{"30/a4 12 00 04 00 00"});
  // This setter is strict about its text, whereas VirtMedSetAttached takes "yes" without an error.
  EXPECT_EQ(KinletPartitionSetAttachState(3, "yes", &word), 2);
  std::vector<char> list(kKinletListSize, '#');
  uint16_t count = 0;
  ASSERT_EQ(KinletPartitionList(list.data(), &count, &word), 0);
  ASSERT_EQ(count, 2);
  EXPECT_STREQ(list.data(), "1");
  // Entries are packed without gaps: partition 3 takes the second entry although partition 2 does
  // not exist. Within an entry the fields sit kKinletText bytes apart, label at 1, attach state at
  // 3 and format at 6.
  EXPECT_STREQ(list.data() + kKinletListEntrySize, "3");
  EXPECT_STREQ(list.data() + kKinletListEntrySize + kKinletText, "THREE");
  EXPECT_STREQ(list.data() + kKinletListEntrySize + 3 * kKinletText, "Attached");
  EXPECT_STREQ(list.data() + kKinletListEntrySize + 6 * kKinletText, "FAT16");
  // Partition 2 has no operation: value 0 and a zeroed record.
  std::vector<char> one(kKinletOpTextSize, '#');
  // The value goes both ways: the partition number on the way in, the result on the way out. It
  // must therefore be set again before the next call.
  uint32_t value = 2;
  ASSERT_EQ(KinletPartitionGetStatusIndex(one.data(), &value), 0);
  EXPECT_EQ(value, 0u);
  // Compares the full record, so a single '#' left from the filling would fail the test.
  EXPECT_EQ(std::string(one.begin(), one.end()), std::string(kKinletOpTextSize, '\0'));
  value = 1;
  ASSERT_EQ(KinletPartitionGetStatusIndex(one.data(), &value), 0);
  EXPECT_EQ(value, 1u);
  EXPECT_STREQ(one.data() + 2 * kKinletText, "Create Partition");
  std::vector<char> all(kKinletOpAllSize, '#');
  ASSERT_EQ(KinletPartitionGetStatusAll(all.data(), &count), 0);
  EXPECT_EQ(count, 2);
  EXPECT_STREQ(all.data() + kKinletOpTextSize, "3");
  // Partition 3 was created and then attached, and its record shows the later operation.
  EXPECT_STREQ(all.data() + kKinletOpTextSize + 2 * kKinletText, "Attach Partition");
  ClearLog();
  // Preset to 7 so that the 0 below proves the call wrote the word even though it returned 1 and
  // sent nothing.
  word = 7;
  EXPECT_EQ(KinletPartitionFormatPartition(3, &word), 1);
  EXPECT_EQ(word, 0u);
  EXPECT_TRUE(Requests("30/a4").empty());
  char name[kKinletText];
  // An unknown code returns 1 but still fills the name, so a caller can print it without looking
  // at the status.
  EXPECT_EQ(KinletOperationName(0x77, name), 1);
  EXPECT_STREQ(name, "<UNKNOWN>");
}

}  // namespace
