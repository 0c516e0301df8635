// Each result's sense, decoded by sg_decode_sense (sg3-utils), names the
// condition the result stands for.
#include <cstdio>

#include "readers/reader_result.h"
#include "scsi_fixture.h"

namespace morbay::test {
namespace {

// Checks SenseForResult against an independent decoder: each row's key and codes go to
// sg_decode_sense as sense bytes, and the test searches the printed text for the expected key and
// condition. The tool has to be on the PATH; if it cannot run, the text holds neither and the
// expectations fail.
std::string Decode(const SenseRow& row) {
  char command[160];
  // This is fixed-format sense data: the key sits in byte 2, the additional length in byte 7, and
  // the code and its qualifier in bytes 12 and 13.
  std::snprintf(command, sizeof command, "sg_decode_sense 70 00 %02x 00 00 00 00 0a 00 00 00 00 %02x %02x 2>&1",
                row.key, row.asc, row.ascq);
  std::string out;
  FILE* p = ::popen(command, "r");
  if (!p) return out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
  ::pclose(p);
  return out;
}

TEST(MorbaySense, EachResultDecodesToItsCondition) {
  struct Case {
    int32_t result;
    // Passed as the second argument of SenseForResult. Among these cases it matters for -14, which
    // is an unknown command without it and a medium change with it.
    bool drive;
    uint8_t status;
    const char* key;
    const char* condition;
  };
  // Status is checked apart from the sense, since -2 carries a Medium Error with status 0.
  const Case cases[] = {
      {0, false, 0, "No Sense", "No additional sense information"},
      {-1, false, 1, "Illegal Request", "Logical block address out of range"},
      {-2, false, 0, "Medium Error", "Cannot read medium - unknown format"},
      {-3, false, 1, "Unit Attention", "Not ready to ready change, medium may have changed"},
      {-4, false, 1, "Medium Error", "Unrecovered read error"},
      {-5, false, 1, "Not Ready", "Medium not present"},
      {-6, false, 1, "Illegal Request", "Invalid field in parameter list"},
      {-7, false, 1, "Medium Error", "Cannot read medium - incompatible format"},
      {-8, false, 1, "Illegal Request", "Medium removal prevented"},
      {-9, false, 1, "Illegal Request", "Invalid command operation code"},
      {-13, false, 1, "Data Protect", "Write protected"},
      {-15, false, 1, "Not Ready", "Medium not present"},
      {-14, false, 1, "Illegal Request", "Invalid command operation code"},
      {-14, true, 1, "Unit Attention", "Not ready to ready change, medium may have changed"},
  };
  for (const Case& c : cases) {
    const SenseRow row = SenseForResult(c.result, c.drive);
    const std::string decoded = Decode(row);
    SCOPED_TRACE(c.result);
    EXPECT_EQ(row.status, c.status);
    EXPECT_NE(decoded.find(std::string("Sense key: ") + c.key), std::string::npos) << decoded;
    // The whole condition, to the line's end: a qualifier that adds to it is another one.
    EXPECT_NE(decoded.find(std::string("Additional sense: ") + c.condition + "\n"), std::string::npos) << decoded;
  }
}

}  // namespace
}  // namespace morbay::test
