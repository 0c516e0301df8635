// Start-up and shutdown of the controller-access table and its texts.
#include <cstring>
#include <set>
#include <type_traits>

#include "access_fixture.h"

namespace {

// Starts the table through the fixture, walks it by slot number and checks that shutdown clears
// both the table and the global private pointer. The probe answer seeded before the start decides
// the flags and the kind that are seen afterwards, so a test must seed first. The text tests need
// no table. The last test reaches the same start and stop functions through the property layer's
// operations struct, whose signatures are checked at compile time. The slots listed here have
// neither a value nor a name after a start.
const std::set<size_t> kEmptySlots = {151, 250, 256, 266, 267};
// This slot holds the private data pointer, not an operation, so it is compared with pPrivateData
// below.
constexpr size_t kPrivateSlot = 289;

TEST_F(AccessTest, StartUpFillsEverySlotButTheEmptyOnes) {
  // The mark has to be set before the start, since it is later looked for in the private copy of
  // the block.
  config_[0] = 0x5A;
  Start();
  for (size_t slot = 0; slot < kQelIpmiSlotCount; ++slot) {
    const void* value = QelIpmiSlotValue(table_, slot);
    // Value and name must agree: a slot moved in one list but not in the other shows up here with
    // its number.
    if (kEmptySlots.count(slot)) {
      EXPECT_EQ(value, nullptr) << slot;
      EXPECT_EQ(QelIpmiSlotName(slot), nullptr) << slot;
    } else {
      EXPECT_NE(value, nullptr) << slot << " " << QelIpmiSlotName(slot);
    }
  }
  EXPECT_EQ(QelIpmiSlotValue(table_, kPrivateSlot), table_->pPrivateData);
  EXPECT_EQ(g_pPrivateData, table_->pPrivateData);
  EXPECT_EQ(table_->pPrivateData->configCopy[0], 0x5A);
  // The private data holds its own bytes and not the caller's pointer.
  EXPECT_NE(table_->pPrivateData->configCopy, config_);
  // The slots sit where property functions expect them.
  EXPECT_STREQ(QelIpmiSlotName(0), "getSysInfo");
  EXPECT_STREQ(QelIpmiSlotName(136), "setQelSshCfg");
  EXPECT_STREQ(QelIpmiSlotName(150), "getQelStatus");
  EXPECT_STREQ(QelIpmiSlotName(288), "QelGetQelLocalConfigDisable");
  EXPECT_STREQ(QelIpmiSlotName(290), "setQelAdSrvLookUp");
  EXPECT_STREQ(QelIpmiSlotName(303), "KcsPtSetDebug");
  EXPECT_EQ(QelIpmiSlotValue(table_, 150), reinterpret_cast<const void*>(&getQelStatus));
  EXPECT_EQ(QuibBoundCount(table_->pPrivateData->quib), kQuibFunctionCount);
  // Start-up ran the readiness probe once.
  EXPECT_EQ(Calls("ZQHIPMGetSensorReading"), 1u);
  EXPECT_EQ(g_IpmiQelRSSA, kQelBmcRssa);

  // Shutdown has to zero the whole table, the private pointer included. That is what lets the
  // second call below succeed on the same memory.
  EXPECT_EQ(QelIpmiUninit(table_), QELIPMI_SUCCESS);
  const QelIpmi zero{};
  EXPECT_EQ(std::memcmp(table_, &zero, sizeof zero), 0);
  EXPECT_EQ(g_pPrivateData, nullptr);
  // A second shutdown finds the table empty.
  EXPECT_EQ(QelIpmiUninit(table_), QELIPMI_SUCCESS);
}

TEST_F(AccessTest, NullTableGivesInvalidParameter) {
  EXPECT_EQ(QelIpmiInit(nullptr, config_), QELIPMI_INVALID_PARAM);
  EXPECT_EQ(QelIpmiUninit(nullptr), QELIPMI_INVALID_PARAM);
}

TEST_F(AccessTest, DebugSwitchSetsTheFlag) {
  Start();
  EXPECT_EQ(table_->KcsPtSetDebug(), QELIPMI_SUCCESS);
  EXPECT_EQ(debug_flag, 1);
}

// A failed probe does not fail the start. The operations are still filled in, while the presence
// flag stays 0 and the address falls back to the default; the error comes back later from the
// readiness check.
TEST_F(AccessTest, UnansweredProbeStillStarts) {
  // 0xCB is the completion code for a sensor, data or record that is not present, so the probe
  // gets an answer without a reading.
  qelsim::StorePut(qelsim::SensorKey(qelsim::kModuleStatusSensor, ".cc"), std::vector<uint8_t>{0xCB});
  Start();
  EXPECT_NE(table_->getQelStatus, nullptr);
  EXPECT_EQ(ovlekPresent, 0);
  EXPECT_EQ(g_IpmiQelRSSA, kQelDefaultRssa);
  // Operations that need the probe fail with its status.
  EXPECT_EQ(QelExtCheckReady(table_), QELIPMI_COMMAND_FAILED);
}

TEST(AccessTexts, CompletionCodes) {
  struct Case {
    unsigned code;
    const char* text;
  };
  // The rows take both sides of each range edge: 0x7E is still device specific and 0x7F is
  // unknown, 0xBE is command specific and 0xBF is unknown. The last two rows show that the code is
  // not cut to a byte: 0x100 would otherwise read as 0x00, a normal completion.
  const Case cases[] = {
      {0x00, "Command Completed Normally"},
      {0x01, "Device specific (OEM) completion code"},
      {0x7E, "Device specific (OEM) completion code"},
      {0x7F, "Unknown Completion Code"},
      {0x80, "Command Specific completion code"},
      {0xBE, "Command Specific completion code"},
      {0xBF, "Unknown Completion Code"},
      {0xC0, "Node Busy"},
      {0xCB, "Requested Sensor, data, or record not present"},
      {0xCC, "Invalid data field in Request"},
      {0xD6, "Parameter is illegal because, sub-function unavailable"},
      {0xD7, "Unknown Completion Code"},
      {0xFE, "Unknown Completion Code"},
      {0xFF, "Unknown Status Code"},
      {0x100, "Unknown Completion Code"},
      {0x10C3, "Unknown Completion Code"},
  };
  for (const Case& c : cases) EXPECT_STREQ(getIpmiCompletionCodeText(c.code), c.text) << std::hex << c.code;
}

TEST(AccessTexts, StatusTexts) {
  EXPECT_STREQ(getQelIpmiStatusText(0), "Command successful");
  EXPECT_STREQ(getQelIpmiStatusText(3), "Loading of shared library failed");
  EXPECT_STREQ(getQelIpmiStatusText(8), "QEL is in not ready state");
  EXPECT_STREQ(getQelIpmiStatusText(11), "Command failed");
  EXPECT_STREQ(getQelIpmiStatusText(15), "Function failed");
  EXPECT_STREQ(getQelIpmiStatusText(17), "SD absent and/or SD write protected");
  EXPECT_STREQ(getQelIpmiStatusText(18), "Object Absent");
  // Values without a row still give a text.
  EXPECT_NE(getQelIpmiStatusText(16), nullptr);
  // Just a non-null pointer is required here, so callers can print the result for a value past the
  // last row or below zero.
  EXPECT_NE(getQelIpmiStatusText(19), nullptr);
  EXPECT_NE(getQelIpmiStatusText(-1), nullptr);
}

}  // namespace

// The property layer's start and stop drive this layer through its binding.
#include "property/syscore.h"

namespace {

// The addresses are stored in the struct without a cast, so a changed parameter or return type on
// either side stops the build here.
static_assert(std::is_same_v<decltype(&QelIpmiInit), decltype(SyscoreAccessOps::init)>);
static_assert(std::is_same_v<decltype(&QelIpmiUninit), decltype(SyscoreAccessOps::uninit)>);
static_assert(std::is_same_v<decltype(&KcsPtSetDebug), decltype(SyscoreAccessOps::kcsPtSetDebug)>);
static_assert(std::is_same_v<decltype(&is_OVLEK_present), decltype(SyscoreAccessOps::isOvlekPresent)>);

// These four fill the members that the test below does not exercise. They report failure, so a
// call that did reach them could not pass as a success.
uint32_t PassThroughNotHere(QelIpmi*, uint32_t*) { return QELIPMI_COMMAND_FAILED; }
uint32_t CommandNotHere(QelIpmi*, const char*, char*, uint32_t) { return QELIPMI_COMMAND_FAILED; }
uint32_t SendNotHere(QelIpmi*, const uint8_t*, uint8_t, uint32_t) { return QELIPMI_COMMAND_FAILED; }
uint32_t ReceiveNotHere(QelIpmi*, uint8_t*, uint8_t, uint32_t) { return QELIPMI_COMMAND_FAILED; }

// Designated initialisers must follow the order in which the struct declares its members.
constexpr SyscoreAccessOps kAccessLayer = {
    .tableBytes = sizeof(QelIpmi),
    .init = QelIpmiInit,
    .uninit = QelIpmiUninit,
    .kcsPtCheckMw = PassThroughNotHere,
    .kcsPtProcessCmd = CommandNotHere,
    .kcsPtTransferFile = SendNotHere,
    .kcsPtReceiveFile = ReceiveNotHere,
    .kcsPtSetDebug = KcsPtSetDebug,
    .isOvlekPresent = is_OVLEK_present,
};
// The table must be pointer-sized slots with no padding, because it is also read by slot number.
static_assert(kAccessLayer.tableBytes == kQelIpmiSlots * sizeof(void*));

TEST_F(AccessTest, SyscoreInitStartsTheTable) {
  // The module state goes in before SyscoreInit, because the start reads it; the presence and kind
  // expected below follow from it.
  SeedModuleState(0x8F);
  SyscoreSetAccessOps(&kAccessLayer);
  ASSERT_EQ(SyscoreInit(), SYSCORE_SUCCESS);
  ASSERT_NE(g_pQelIpmi, nullptr);
  EXPECT_NE(g_pQelIpmi->getQelStatus, nullptr);
  EXPECT_EQ(SyscoreIsOvlekPresent(), 1);
  EXPECT_EQ(getSpecificQelType(), 2u);
  EXPECT_EQ(SyscoreUninit(), SYSCORE_SUCCESS);
  EXPECT_EQ(g_pQelIpmi, nullptr);
  // The binding is global, so it is taken back to keep it from reaching later tests.
  SyscoreSetAccessOps(nullptr);
}

}  // namespace
