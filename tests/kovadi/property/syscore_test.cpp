// Start-status translation, the middleware and module checks and the
// pass-through wrappers of the property layer's frame.
#include "property/syscore.h"

#include <gtest/gtest.h>

#include "fake_access.h"

namespace {

struct InitCase {
  uint32_t access;
  SyscoreStatus syscore;
};
// Lets a failing case print as "2->12" instead of raw bytes.
void PrintTo(const InitCase& c, std::ostream* os) { *os << c.access << "->" << c.syscore; }
// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class SyscoreInitTable : public SyscoreTest, public testing::WithParamInterface<InitCase> {};

TEST_P(SyscoreInitTable, TranslatesTheAccessLayersStartStatus) {
  ScriptedAccess::initStatus = GetParam().access;
  EXPECT_EQ(SyscoreInit(), GetParam().syscore);
  // The two globals follow the result: both are set after a good start and both stay null after a
  // failed one.
  if (GetParam().syscore == 0) {
    EXPECT_NE(g_pQelIpmi, nullptr);
    ASSERT_NE(g_pSyscoreInitBlock, nullptr);
  } else {
    EXPECT_EQ(g_pQelIpmi, nullptr);
    EXPECT_EQ(g_pSyscoreInitBlock, nullptr);
  }
  // Stopping also succeeds after a failed start, and TearDown stops once more, so a repeated stop
  // has to be harmless.
  EXPECT_EQ(SyscoreUninit(), 0u);
  EXPECT_EQ(g_pQelIpmi, nullptr);
}

// Codes without a translation of their own, here 5 and 0x10C3, fall back to 1, while 0, 1 and 11
// keep their value.
INSTANTIATE_TEST_SUITE_P(Cases, SyscoreInitTable,
                         testing::Values(InitCase{0, 0}, InitCase{2, 12}, InitCase{3, 23}, InitCase{4, 2},
                                         InitCase{6, 20}, InitCase{7, 22}, InitCase{11, 11}, InitCase{1, 1},
                                         InitCase{5, 1}, InitCase{0x10C3, 1}));

// The answer is 0 only if the check succeeds and the word comes back as 0. A doubtful result
// counts as 1.
TEST_F(SyscoreTest, MiddlewareCheck) {
  ASSERT_EQ(SyscoreInit(), 0u);
  ScriptedAccess::checkMwWord = 0;
  EXPECT_EQ(SyscoreKcsPtCheckMw(), 0);
  ScriptedAccess::checkMwWord = 1;
  EXPECT_EQ(SyscoreKcsPtCheckMw(), 1);
  ScriptedAccess::checkMwWord = 0;
  ScriptedAccess::checkMwStatus = 11;  // the check itself failed
  EXPECT_EQ(SyscoreKcsPtCheckMw(), 1);
  ScriptedAccess::checkMwStatus = 0;
  ScriptedAccess::checkMwTouchesWord = false;  // the word stays preset to 1
  EXPECT_EQ(SyscoreKcsPtCheckMw(), 1);
}

TEST_F(SyscoreTest, WrappersForwardUnchanged) {
  // Before the start there is no table to call through, so the wrappers answer by themselves: 1
  // for the middleware check, 0 for the module.
  EXPECT_EQ(SyscoreKcsPtCheckMw(), 1);  // not started
  EXPECT_EQ(SyscoreIsOvlekPresent(), 0);
  ASSERT_EQ(SyscoreInit(), 0u);
  ScriptedAccess::ovlek = 1;
  EXPECT_EQ(SyscoreIsOvlekPresent(), 1);
  ScriptedAccess::reply = "done";
  ScriptedAccess::commandStatus = 11;
  char reply[64] = {};
  // The failing status comes back unchanged and the reply text is still delivered.
  EXPECT_EQ(SyscoreKcsPtProcessCmd("racadm getsysinfo", reply, sizeof reply), 11u);
  EXPECT_EQ(ScriptedAccess::lastCommand, "racadm getsysinfo");
  EXPECT_EQ(ScriptedAccess::lastReplyLength, sizeof reply);
  EXPECT_STREQ(reply, "done");
  const uint8_t data[3] = {1, 2, 3};
  // The binding takes the type as one byte, so 0x1234 arrives as 0x34, while the length is passed
  // whole.
  EXPECT_EQ(SyscoreKcsPtTransferFile(data, 0x1234, 3, nullptr), 0u);
  EXPECT_EQ(ScriptedAccess::lastFileType, 0x34u);
  EXPECT_EQ(ScriptedAccess::lastLength, 3u);
  uint8_t buffer[8];
  EXPECT_EQ(SyscoreKcsPtReceiveFile(buffer, 0x1FF, sizeof buffer), 5u);
  EXPECT_EQ(ScriptedAccess::lastFileType, 0xFFu);
  EXPECT_EQ(SyscoreKcsPtSetDebug(), 0u);
  // The scripted status is still 11, so 4 shows that a null command is refused before it reaches
  // the binding.
  EXPECT_EQ(SyscoreKcsPtProcessCmd(nullptr, reply, sizeof reply), 4u);
}

}  // namespace
