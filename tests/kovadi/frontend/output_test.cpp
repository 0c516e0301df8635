// The print helpers write text verbatim; status messages and the banner.
#include "frontend/output.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Captures stdout and stderr around each call and compares the whole text, so a missing newline, a
// doubled prefix or output on the wrong stream fails. Some calls also have their return value
// checked, which the status cases pair with a message.
TEST(KovadiPrint, WritesFormattedTextLiterally) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // The argument holds conversion sequences that must come out as plain characters. Formatting the
  // result a second time would act on the %s and %n in it.
  KovadiPrint("value=%s", "50%s%n%d");
  KovadiPrint("%s", "");
  KovadiPrintPartial("%s", "progress %d\r");
  KovadiPrintError("%s", "bad %x");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "value=50%s%n%d\n\nprogress %d\r");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR: bad %x\n");
}

// Text at the buffer's edge (65,536 bytes with the terminator), one byte
// either side of it, and far beyond, after the error prefix too.
TEST(KovadiPrint, KeepsTextLongerThanTheBuffer) {
  for (size_t length : {size_t(65535), size_t(65536), size_t(65537), size_t(70000)}) {
    const std::string big(length, 'q');
    testing::internal::CaptureStdout();
    EXPECT_EQ(KovadiPrint("%s", big.c_str()), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), big + "\n") << length;
    // "ERROR: " takes 7 bytes, so prefix and text together again have the length under test, such
    // as 65529 + 7 = 65536.
    const std::string after(length - 7, 'e');
    testing::internal::CaptureStderr();
    EXPECT_EQ(KovadiPrintError("%s", after.c_str()), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR: " + after + "\n") << length;
  }
}

struct StatusCase {
  uint32_t status;
  int exitCode;
  const char* message;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// StatusCase; without it a failing case would be shown as raw bytes.
void PrintTo(const StatusCase& c, std::ostream* os) { *os << "status " << c.status; }
class PrintStatusTable : public testing::TestWithParam<StatusCase> {};

TEST_P(PrintStatusTable, MapsStatusToMessageAndCode) {
  const StatusCase& c = GetParam();
  testing::internal::CaptureStderr();
  EXPECT_EQ(KovadiPrintStatus(c.status), c.exitCode);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrintStatusTable,
    testing::Values(StatusCase{0, 0, ""},
                    StatusCase{2, 9, "ERROR: Insufficient user privileges to perform operation.\n"},
                    StatusCase{4, 1, "ERROR: Invalid NIC IP address parameter specified.\n"},
                    StatusCase{5, 1,
                               "ERROR: Unable to perform requested operation. \nIf the operation attempted was to "
                               "configure PUMO, possible reason may be that \nLocal Configuration using KOVADI is "
                               "disabled.\n"}));

TEST(KovadiPrintSectionTitle, FramesTheTitle) {
  const std::string rule(79, '=');
  testing::internal::CaptureStdout();
  // A null title must print nothing: the expected text holds a single frame, from the second call.
  KovadiPrintSectionTitle(nullptr);
  KovadiPrintSectionTitle("Title");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), rule + "\n Title\n" + rule + "\n");
}

TEST(KovadiVersion, SubcommandFormAndHelp) {
  char word[] = "version";
  char extra[] = "x";
  char* argv[] = {word, extra, nullptr};
  testing::internal::CaptureStdout();
  // The count of 1 hides the extra word already in argv; the later call passes 2 to expose it.
  // Both return 2, so the error text tells them apart.
  EXPECT_EQ(KovadiVersion(nullptr, 1, argv), 2);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind(" \nKOVADI version 8.1.0\n", 0), 0u) << out;
  EXPECT_EQ(out.substr(out.size() - 3), "\n \n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(KovadiVersion(nullptr, 2, argv), 2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR: The specified subcommand does not take any options\n");
  testing::internal::CaptureStdout();
  EXPECT_EQ(KovadiVersionHelp(nullptr), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "version -- display the version info of KOVADI\n\nUsage:\n\nkovadi version\n\n");
}

}  // namespace
