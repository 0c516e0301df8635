// Host identity, chassis, watchdog, OEM host commands, actions, files, log
// caches and SD card operations against the simulated controller.
#include <algorithm>
#include <cstring>
#include <memory>

#include "access/qelipmi.h"
#include "access/sshkeys.h"
#include "access/users.h"
#include "core_fixture.h"

namespace {

// Builds the stored form of a text parameter: the encoding byte, then the characters, with no
// length byte and no terminator. The vector is first filled with the encoding and then overwritten
// from its second byte on, so SysText(0, "ab") gives 00 61 62.
std::vector<uint8_t> SysText(uint8_t encoding, const std::string& text) {
  std::vector<uint8_t> v(1 + text.size(), encoding);
  std::copy(text.begin(), text.end(), v.begin() + 1);
  return v;
}

TEST_F(CoreTest, SystemInformationRecordFromFruAndParameters) {
  SysInfo info;
  ASSERT_EQ(getSysInfo(table_, &info), QELIPMI_SUCCESS);
  EXPECT_STREQ(info.manufacturer, "Stand-in Maker");
  EXPECT_EQ(info.descriptionEncoding, 0);
  EXPECT_STREQ(info.description, "Stand-in rack server 2U");
  // The tag is taken by count, so this check does not depend on a terminator after its seven
  // characters.
  EXPECT_EQ(std::string(info.serviceTag, 7), "ABC1234");
  EXPECT_EQ(info.systemRevision, 1);
}

TEST_F(CoreTest, UnreadableRevisionStillGivesTheRecord) {
  // Parameter F4 answers "not supported".
  Put("sysinfo.f4", {});
  SysInfo info;
  ASSERT_EQ(getSysInfo(table_, &info), QELIPMI_SUCCESS);
  // Success does not mean that the revision was read. 0xFF marks the missing value, and callers
  // have to look for it themselves.
  EXPECT_EQ(info.systemRevision, 0xFF);
}

// The first set carries 14 characters and later ones 16, so 14 fit in one set, 15 need two and 31
// need three. Sixteen sets hold 14 + 15 * 16 = 254 characters, which is why a text of 255 loses
// its last one. Four sets give 14 + 3 * 16 = 62.
TEST_F(CoreTest, TextParametersReadAsManySetsAsTheirLength) {
  struct Case {
    size_t length;
    size_t sets;
    size_t shown;
  } cases[] = {{14, 1, 14}, {15, 2, 15}, {30, 2, 30}, {31, 3, 31}, {254, 16, 254}, {255, 16, 254}};
  for (const Case& c : cases) {
    Put("sysinfo.01", SysText(0, std::string(c.length, 'v')));
    // Without this the call count would include the sets read for the earlier lengths.
    ClearLog();
    // Starts at a value the answer does not use, so the 0 expected below proves that the call
    // wrote it.
    uint32_t encoding = 9;
    char text[256];
    ASSERT_EQ(getBiosVersion(table_, &encoding, text), QELIPMI_SUCCESS);
    EXPECT_EQ(encoding, 0u);
    EXPECT_EQ(std::string(text), std::string(c.shown, 'v')) << c.length;
    EXPECT_EQ(Calls("ZQHIPMGetSystemInfoParameter"), c.sets) << c.length;
  }
  // The host and OS names stop after four sets: 62 characters.
  for (const Case& c : {Case{46, 3, 46}, Case{47, 4, 47}, Case{62, 4, 62}, Case{63, 4, 62}, Case{100, 4, 62}}) {
    Put("sysinfo.04", SysText(0, std::string(c.length, 'o')));
    ClearLog();
    uint32_t encoding = 0;
    char text[256];
    ASSERT_EQ(getOsName(table_, &encoding, text), QELIPMI_SUCCESS);
    EXPECT_EQ(std::string(text), std::string(c.shown, 'o')) << c.length;
    EXPECT_EQ(Calls("ZQHIPMGetSystemInfoParameter"), c.sets) << c.length;
  }
}

// The first source byte is the length and the text follows. It claims 255 characters, but only 254
// bytes come after it in the array, so copying the full claim would read one byte past the end.
TEST_F(CoreTest, LengthByte255StaysInsideTheBuffer) {
  uint8_t source[255] = {255};
  std::memset(source + 1, 'x', sizeof source - 1);
  char out[256];
  copyString(out, 0, source);
  EXPECT_EQ(std::strlen(out), 254u);
}

TEST_F(CoreTest, FruFieldsDecodeAndStayInTheirField) {
  char out[64];
  // 6-bit packed ASCII: 3 bytes give 4 characters ("ABCD").
  const uint8_t packed[] = {0xA1, 0x38, 0x92};
  // The first argument holds the type in its top two bits and the length in the low six.
  // Characters are taken from the low bits up and 0x20 is added: the low six bits of A1 are 0x21,
  // giving 0x41, 'A'. Its two remaining bits join the low four of 38 to make 0x22, 'B'.
  FruDecodeField(0x80 | 3, packed, 3, out, sizeof out);
  EXPECT_STREQ(out, "ABCD");
  const uint8_t bcd[] = {0x21, 0xCB, 0xA9};
  // The low half of each byte comes first, so 0x21 reads "12". The values A, B and C stand for
  // space, dash and period, which turns CB into "-." and A9 into "9 ".
  FruDecodeField(0x40 | 3, bcd, 3, out, sizeof out);
  EXPECT_STREQ(out, "12-.9 ");
  // 63 BCD bytes would make 126 characters: cut at 63; and never past the data.
  uint8_t many[63];
  std::memset(many, 0x11, sizeof many);
  FruDecodeField(0x40 | 63, many, sizeof many, out, sizeof out);
  EXPECT_EQ(std::strlen(out), 63u);
  // The type byte claims 20 characters but only 5 bytes are handed over, and the smaller number
  // wins.
  FruDecodeField(0xC0 | 20, many, 5, out, sizeof out);
  EXPECT_EQ(std::strlen(out), 5u);
}

// The journal is removed before each command, so comparing the whole list proves that exactly one
// line was written. The power state is not reset: power-up starts from the off state that the
// first case left, and the last two cases start from on.
TEST_F(CoreTest, ChassisControlIsJournalledOnce) {
  const struct {
    uint8_t control;
    const char* line;
    uint8_t power;
  } cases[] = {{0, "chassis power-down", 0}, {1, "chassis power-up", 1}, {2, "chassis power-cycle", 1},
               {3, "chassis hard-reset", 1}};
  for (const auto& c : cases) {
    std::filesystem::remove(qelsim::StatePath("journal"));
    ASSERT_EQ(executeChassisCtrl(table_, c.control), QELIPMI_SUCCESS);
    EXPECT_EQ(Journal(), std::vector<std::string>{c.line});
    uint8_t status[4] = {};
    ASSERT_EQ(getChassisStatus(table_, status), QELIPMI_SUCCESS);
    EXPECT_EQ(status[0] & 1, c.power);
  }
}

// The fault covers four calls, and four calls are all that is made. Four pauses mean that there is
// one after the last failed try as well. The empty journal shows that no command took effect.
TEST_F(CoreTest, ChassisControlTimedOutFourTimesFails) {
  Fault("ZQHIPMChassisControl 4 timeout");
  g_sleeps.clear();
  EXPECT_EQ(executeChassisCtrl(table_, 2), QELIPMI_COMMAND_FAILED);
  EXPECT_EQ(Calls("ZQHIPMChassisControl"), 4u);
  EXPECT_EQ(g_sleeps.size(), 4u);
  EXPECT_TRUE(Journal().empty());
}

TEST_F(CoreTest, WatchdogAndBmcIdentity) {
  Put("watchdog", {0x04, 0x03, 0x00, 0x00, 0x2C, 0x01, 0x64, 0x00});
  uint8_t timer[8];
  ASSERT_EQ(getWatchdogTimer(table_, timer), QELIPMI_SUCCESS);
  EXPECT_EQ(timer[1], 3);
  // The count is stored low byte first: 0x2C + 0x01 * 256 = 44 + 256 = 300.
  EXPECT_EQ(timer[4] | timer[5] << 8, 300);
  BmcInfo info;
  ASSERT_EQ(getBmcInfo(table_, &info), QELIPMI_SUCCESS);
  EXPECT_EQ(info.bytes[4], 0x02);
}

// The first request asks for no data and only learns the total. The list is then read in pieces of
// at most 16 bytes, with offset and size as the last two request bytes: 16 at 0x00, 16 at 0x10 and
// the remaining 8 at 0x20.
TEST_F(CoreTest, MacListOfFortyBytesTakesFourRequests) {
  std::vector<uint8_t> list(40);
  for (size_t i = 0; i < list.size(); ++i) list[i] = uint8_t(i + 1);
  Put("sysinfo.da", list);
  uint16_t total = 0;
  uint8_t out[kMacListSize] = {};
  ASSERT_EQ(getMacAddress(table_, &total, out), QELIPMI_SUCCESS);
  EXPECT_EQ(total, 40);
  EXPECT_EQ(Requests("06/59"), (std::vector<std::string>{"06/59 00 da 00 00 00 00", "06/59 00 da 00 00 00 10",
                                                          "06/59 00 da 00 00 10 10", "06/59 00 da 00 00 20 08"}));
  EXPECT_EQ(std::memcmp(out, list.data(), 40), 0);
  Put("sysinfo.da", {});
  ClearLog();
  // An empty list ends after the request for the total. The variable still held 40 from the read
  // above, so the 0 shows that it was written.
  ASSERT_EQ(getMacAddress(table_, &total, out), QELIPMI_SUCCESS);
  EXPECT_EQ(total, 0);
  EXPECT_EQ(Requests("06/59").size(), 1u);
}

// An absent sensor or an unsupported parameter is a successful read with the value 0x80, while
// other refusals fail the call. Which completion codes mean absent depends on the request: 0x80
// for the capability parameter, 0xCB and 0xCC for the sensor reading.
TEST_F(CoreTest, RedundancyReadsAndRefusedPolicy) {
  uint8_t value = 0xAA;
  // No redundancy sensor: "not present".
  ASSERT_EQ(getQelSensorRedundancyStatus(table_, 1, &value), QELIPMI_SUCCESS);
  EXPECT_EQ(value, 0x80);
  Put("sensor.74", {0x00, 0xC0, 0x05, 0x00});
  ASSERT_EQ(getQelSensorRedundancyStatus(table_, 1, &value), QELIPMI_SUCCESS);
  EXPECT_EQ(value, 0x05);  // answer byte 3, the state bits
  ASSERT_EQ(getQelSensorRedundancyCap(table_, 1, &value), QELIPMI_SUCCESS);
  EXPECT_EQ(value, 0x06);
  Fault("06/59 1 cc 0x80");
  ASSERT_EQ(getQelSensorRedundancyCap(table_, 1, &value), QELIPMI_SUCCESS);
  EXPECT_EQ(value, 0x80);
  // Any other refusal is no reading: the three reads fail.
  for (const char* code : {"0xc1", "0xcd", "0x81"}) {
    // A fault with count 1 is used up by the next matching request, so it has to be set again
    // before each of the three reads.
    Fault(std::string("06/59 1 cc ") + code);
    EXPECT_EQ(getQelSensorRedundancyPolicy(table_, 1, &value), QELIPMI_COMMAND_FAILED) << code;
    Fault(std::string("06/59 1 cc ") + code);
    EXPECT_EQ(getQelSensorRedundancyCap(table_, 1, &value), QELIPMI_COMMAND_FAILED) << code;
    Fault(std::string("04/2d/74 1 cc ") + code);
    EXPECT_EQ(getQelSensorRedundancyStatus(table_, 1, &value), QELIPMI_COMMAND_FAILED) << code;
  }
  // A sensor the controller lacks: "not present" or "invalid data field".
  for (const char* code : {"0xcb", "0xcc"}) {
    Fault(std::string("04/2d/74 1 cc ") + code);
    ASSERT_EQ(getQelSensorRedundancyStatus(table_, 1, &value), QELIPMI_SUCCESS) << code;
    EXPECT_EQ(value, 0x80) << code;
  }
  ASSERT_EQ(setQelSensorRedundancyPolicy(table_, 1, 4), QELIPMI_SUCCESS);
  ASSERT_EQ(getQelSensorRedundancyPolicy(table_, 1, &value), QELIPMI_SUCCESS);
  EXPECT_EQ(value, 4);
  // A refused write is a failure, whatever the completion code.
  Fault("06/58 1 cc 0xcc");
  EXPECT_EQ(setQelSensorRedundancyPolicy(table_, 1, 2), QELIPMI_COMMAND_FAILED);
}

TEST_F(CoreTest, LomNicAndControllerMac) {
  Put("oem.lom", {0x11, 0x22});
  uint8_t b = 0;
  ASSERT_EQ(getLOMStatus(table_, &b), QELIPMI_SUCCESS);
  EXPECT_EQ(b, 0x11);
  // The argument is input and output at once: it selects the entry and then receives its status.
  // It holds 0x11 after the first call and must be set again. Going in, 0 gave the first stored
  // byte and 2 gives the second.
  b = 2;
  ASSERT_EQ(getLOMStatus(table_, &b), QELIPMI_SUCCESS);
  EXPECT_EQ(b, 0x22);
  ASSERT_EQ(getNicSelection(table_, &b), QELIPMI_SUCCESS);
  EXPECT_EQ(b, 1);
  uint8_t mac[6];
  ASSERT_EQ(getOemNicMacAddr(table_, mac), QELIPMI_SUCCESS);
  EXPECT_EQ(mac[5], 0x99);
}

// Both setters use the same command and differ in the parameter number: the five flag bytes go as
// parameter 5, the valid bit mask as parameter 3. Reading the flags back after the second write
// shows that it left them alone.
TEST_F(CoreTest, BootFlagsTravelAsParameterFive) {
  const uint8_t flags[5] = {0x80, 0x08, 0, 0, 0};
  ASSERT_EQ(setBootFlags(table_, flags), QELIPMI_SUCCESS);
  ASSERT_EQ(setBootFlagValidBitClearing(table_, 8), QELIPMI_SUCCESS);
  uint8_t back[5] = {};
  ASSERT_EQ(getBootFlags(table_, back), QELIPMI_SUCCESS);
  EXPECT_EQ(std::memcmp(back, flags, 5), 0);
  EXPECT_EQ(Requests("00/08"), (std::vector<std::string>{"00/08 05 80 08 00 00 00", "00/08 03 08"}));
}

// --- actions ------------------------------------------------------------------

TEST_F(CoreTest, EachActionSendsItsCodeOnce) {
  // This table holds the actions that need nothing but the session. qelTestEmailAlert also takes
  // an index, so it has a test of its own.
  const struct {
    QelIpmiStatus (*op)(QelIpmi*);
    const char* line;
  } cases[] = {
      {qelHardReset, "action hard-reset index 0"},     {qelSoftReset, "action soft-reset index 0"},
      {qelGracefulReset, "action graceful-reset index 0"}, {qelResetCfgToDefault, "action config-reset index 0"},
      {qelClearQellog, "action clear-log index 0"},    {qelClearCoredump, "action clear-coredump index 0"},
      {qelGenerateCsr, "action generate-csr index 0"}, {qelClrAsrScreen, "action clear-asr-screen index 0"},
      {qelVmDisconnect, "action vm-disconnect index 0"}, {qelStartTftpFwUpdate, "action tftp-update index 0"},
      {qelStartFwupdatePhase1, "action fw-update-phase1 index 0"},
      {qelStartFwUpdatePhase2, "action fw-update-phase2 index 0"},
      {qelResetVmkeySize, "action vmkey-reset index 0"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(qelsim::StatePath("journal"));
    ClearLog();
    ASSERT_EQ(c.op(table_), QELIPMI_SUCCESS) << c.line;
    std::vector<std::string> lines = Journal();
    // A TFTP update first journals its fetch (no source stored here).
    if (lines.size() == 2 && lines[0] == "tftp-fetch  ") lines.erase(lines.begin());
    EXPECT_EQ(lines, std::vector<std::string>{c.line});
    EXPECT_EQ(Calls("ZQHIPMSetQELExtendedConfigParameter"), 1u);
  }
}

// The index is checked before anything is sent: 3 passes, while 0 and 5 are refused with no write
// at all. The log is cleared after the accepted call so that its write is not counted.
TEST_F(CoreTest, TestEmailAlertIndexIsChecked) {
  ASSERT_EQ(qelTestEmailAlert(table_, 3), QELIPMI_SUCCESS);
  EXPECT_EQ(Journal(), std::vector<std::string>{"action test-email index 3"});
  ClearLog();
  EXPECT_EQ(qelTestEmailAlert(table_, 0), QELIPMI_INVALID_PARAM);
  EXPECT_EQ(qelTestEmailAlert(table_, 5), QELIPMI_INVALID_PARAM);
  EXPECT_EQ(Calls("ZQHIPMSetQELExtendedConfigParameter"), 0u);
}

// The completion code decides the result. 0xCB becomes QELIPMI_SD_ABSENT even for a hard reset,
// which does not concern the card, and 0xD5 becomes the general failure.
TEST_F(CoreTest, RefusedActionFailsAndJournalsNothing) {
  Put("actions.refuse", {0xCB});
  EXPECT_EQ(qelHardReset(table_), QELIPMI_SD_ABSENT);
  Put("actions.refuse", {0xD5});
  EXPECT_EQ(qelResetCfgToDefault(table_), QELIPMI_COMMAND_FAILED);
  EXPECT_TRUE(Journal().empty());
}

// With the sensor readings failing, a hard reset stops at its readiness check and leaves no
// journal line. The other two actions go through under the same fault, so adding the check to them
// would break this test.
TEST_F(CoreTest, PhaseTwoAndVmkeyResetSkipTheReadinessCheck) {
  SeedModuleState(0x07);
  Fault("ZQHIPMGetSensorReading 10 cc 0xcb");
  EXPECT_EQ(qelHardReset(table_), QELIPMI_COMMAND_FAILED);
  EXPECT_EQ(qelStartFwUpdatePhase2(table_), QELIPMI_SUCCESS);
  EXPECT_EQ(qelResetVmkeySize(table_), QELIPMI_SUCCESS);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"action fw-update-phase2 index 0", "action vmkey-reset index 0"}));
}

TEST_F(CoreTest, SessionTableAndClose) {
  uint16_t count = 0;
  auto sessions = std::make_unique<QelSessionInfo[]>(kQelSessionMax);
  ASSERT_EQ(getQelSessionInfo(table_, &count, sessions.get()), QELIPMI_SUCCESS);
  ASSERT_EQ(count, 2);
  EXPECT_STREQ(sessions[1].UserName, "admin");
  EXPECT_EQ(sessions[1].SessionId, 2);
  QelSessionClose close{};
  // The name goes by its length and not by a terminator, so the two must be set together.
  close.UserNameLength = 4;
  std::memcpy(close.UserName, "root", 4);
  uint32_t answer = 99;
  ASSERT_EQ(setQelSessionClose(table_, kQelCloseByName, &close, &answer), QELIPMI_SUCCESS);
  EXPECT_EQ(answer, 0u);
  EXPECT_EQ(Journal(), std::vector<std::string>{"session-close user root"});
  // Seven bytes: session id 0, length 4, the name.
  const auto writes = Requests("2e/03");
  ASSERT_EQ(writes.size(), 1u);
  // The first two bytes, 0c 00, match the 12 bytes listed here: five bytes of header and the seven
  // of the request.
  EXPECT_NE(writes[0].find("0c 00 01 01 00 00 00 04 72 6f 6f 74"), std::string::npos) << writes[0];
  // An unknown session is refused through the close status; a later close
  // does not report that old refusal.
  QelSessionClose byId{};
  byId.SessionId = 77;
  // A refused close still returns success, because the exchange itself worked. The refusal is in
  // the answer word alone, so callers have to check both.
  ASSERT_EQ(setQelSessionClose(table_, kQelCloseById, &byId, &answer), QELIPMI_SUCCESS);
  EXPECT_EQ(answer, 0xCCu);
  byId.SessionId = kQelSessionAll;
  ASSERT_EQ(setQelSessionClose(table_, kQelCloseById, &byId, &answer), QELIPMI_SUCCESS);
  EXPECT_EQ(answer, 0u);
}

TEST_F(CoreTest, SessionParserNeverRunsPastTheAnswer) {
  // Type, time, address, flags, "alice", empty address text, id: 19 bytes.
  std::vector<uint8_t> one = {5, 0, 0, 0, 0, 127, 0, 0, 1, 0, 5, 'a', 'l', 'i', 'c', 'e', 0, 7, 0};
  auto sessions = std::make_unique<QelSessionInfo[]>(kQelSessionMax);
  // The record has two lengths inside: byte 10 for the user name and, after the five letters, byte
  // 16 for the address text, here 0. The last two bytes are the session id, low byte first.
  EXPECT_EQ(QelParseSessionTable(one.data(), one.size(), sessions.get()), 1);
  std::vector<uint8_t> tail = one;
  // The shortest record, with both texts empty, takes 14 bytes like the one built below. Eleven
  // zero bytes cannot hold another, so they must not be counted as a session.
  tail.insert(tail.end(), 11, 0);
  EXPECT_EQ(QelParseSessionTable(tail.data(), tail.size(), sessions.get()), 1);
  std::vector<uint8_t> two = one;
  const std::vector<uint8_t> empty = {4, 0, 0, 0, 0, 10, 0, 0, 1, 0, 0, 0, 8, 0};
  two.insert(two.end(), empty.begin(), empty.end());
  EXPECT_EQ(QelParseSessionTable(two.data(), two.size(), sessions.get()), 2);
  // A user name length past the bytes received ends the table.
  std::vector<uint8_t> bad = one;
  bad[10] = 200;
  EXPECT_EQ(QelParseSessionTable(bad.data(), bad.size(), sessions.get()), 0);
  // An address text of 60 characters keeps 39 and its terminator.
  std::vector<uint8_t> longText = {1, 0, 0, 0, 0, 1, 2, 3, 4, 0, 0, 60};
  // The parser has to step over all 60 characters, not just the 39 it keeps, to reach the two id
  // bytes behind them.
  longText.insert(longText.end(), 60, 'z');
  longText.insert(longText.end(), {1, 0});
  ASSERT_EQ(QelParseSessionTable(longText.data(), longText.size(), sessions.get()), 1);
  EXPECT_EQ(std::strlen(sessions[0].AddressText), 39u);
}

TEST_F(CoreTest, FirmwareStatusRollbackAndPost) {
  Put("fwstatus", {0x04, 0x00, 0x06, 0x40, 0xB8, 0x0B, 0, 0, 0xE0, 0x2E, 0, 0, 0, 0, 0, 0});
  QelFwUpdateStatus status{};
  ASSERT_EQ(getQelFwUpdateStatus(table_, &status), QELIPMI_SUCCESS);
  // The three numbers are stored low byte first at offsets 0, 4 and 8. B8 0B is 0x0BB8 = 3000 and
  // E0 2E is 0x2EE0 = 12000.
  EXPECT_EQ(QelFwUpdateState(status), 0x40060004u);
  EXPECT_EQ(QelFwUpdateDone(status), 3000u);
  EXPECT_EQ(QelFwUpdateTotal(status), 12000u);
  // Despite the get in its name, this call takes the request from the argument and sets off an
  // action, as the journal line shows.
  uint8_t request = 1;
  ASSERT_EQ(getQelFwUpdateRollback(table_, &request), QELIPMI_SUCCESS);
  EXPECT_EQ(Journal(), std::vector<std::string>{"fw-rollback 1"});
  uint8_t post[kQelPostResultSize];
  EXPECT_EQ(getQelPostResult(table_, post), QELIPMI_SUCCESS);
}

// --- files ----------------------------------------------------------------------

TEST_F(CoreTest, FileOneByteOverItsBufferIsRefusedBeforeItsData) {
  Put("file.22.1", std::vector<uint8_t>(100, 'c'));
  // An area of exactly 100 bytes holds 99 and the terminator: refused, and
  // under ASan nothing may touch the byte past it.
  auto area = std::make_unique<uint8_t[]>(100);
  // The fields are the area, its capacity, the length in use and the user number. On a read the
  // length is filled in by the call; on a write it says how many bytes to send.
  QelFileBuffer file{area.get(), 100, 0, 0};
  ClearLog();
  EXPECT_EQ(getQelServerCert(table_, &file), QELIPMI_BUFFER_TOO_SMALL);
  EXPECT_EQ(file.length, 0);
  // Only the header was asked for.
  EXPECT_EQ(Calls("ZQHIPMGetQELExtendedConfigParameter"), 1u);
  auto exact = std::make_unique<uint8_t[]>(101);
  file = QelFileBuffer{exact.get(), 101, 0, 0};
  ASSERT_EQ(getQelServerCert(table_, &file), QELIPMI_SUCCESS);
  EXPECT_EQ(file.length, 100);
  // The terminator takes a byte of the area but is not part of the reported length, so an area
  // must be one byte larger than the file.
  EXPECT_EQ(exact[100], 0);
}

TEST_F(CoreTest, FileWritesAreBoundedByTheirBufferAndTheObject) {
  std::vector<uint8_t> data(70000, 'k');
  // The array has 70,000 bytes behind it, but the stated capacity is 10, so a length of 11 is
  // refused. The next case fits its buffer and is refused for the size of the object instead.
  QelFileBuffer file{data.data(), 10, 11, 0};
  ClearLog();
  EXPECT_EQ(setQelServerKey(table_, &file), QELIPMI_BAD_LENGTH);
  file = QelFileBuffer{data.data(), uint32_t(data.size()), 65531, 0};
  EXPECT_EQ(setKrbKeytab(table_, &file), QELIPMI_BAD_LENGTH);
  EXPECT_EQ(Calls("ZQHIPMSetQELExtendedConfigParameter"), 0u);
  file = QelFileBuffer{data.data(), uint32_t(data.size()), 3000, 0};
  ASSERT_EQ(setKrbKeytab(table_, &file), QELIPMI_SUCCESS);
  EXPECT_EQ(Journal(), std::vector<std::string>{"file 22.9 3000 bytes"});
  // Key and keytab bytes never show in the request log.
  for (const std::string& request : Requests("2e/03")) EXPECT_EQ(request.find("6b 6b"), std::string::npos);
}

TEST_F(CoreTest, UserCertificatesUseTheirIndexes) {
  uint8_t data[8] = {'u', 's', 'e', 'r'};
  // Only the 4 bytes given as length are written, although the capacity is 8. User 5 becomes
  // object 21, which is 16 + 5, and the certificate view below names the same number.
  QelFileBuffer file{data, sizeof data, 4, 5};
  ASSERT_EQ(setQelUserCaCert(table_, &file), QELIPMI_SUCCESS);
  EXPECT_EQ(Journal(), std::vector<std::string>{"file 28.21 4 bytes"});
  std::vector<uint8_t> view(4096);
  file = QelFileBuffer{view.data(), uint32_t(view.size()), 0, 5};
  ASSERT_EQ(getQelUserCaCertView(table_, &file), QELIPMI_SUCCESS);
  EXPECT_NE(std::string(reinterpret_cast<char*>(view.data())).find("CN=standin-21"), std::string::npos);
  file.user = 17;
  EXPECT_EQ(getQelUserCertView(table_, &file), QELIPMI_INVALID_PARAM);
  // A missing certificate is "object absent".
  file = QelFileBuffer{view.data(), uint32_t(view.size()), 0, 0};
  EXPECT_EQ(getQelCaCert(table_, &file), QELIPMI_OBJECT_ABSENT);
}

// --- log caches ------------------------------------------------------------------

TEST_F(CoreTest, LogIsFetchedOncePerRun) {
  // The first count loads the log into the cache. The read total taken after it must not move
  // again, so the record and both refusals are answered without asking the controller. Records
  // count from 1, so 0 and 3 lie outside a log of two lines.
  Put("log.1", Text("a\nbb\n"));
  uint16_t count = 0;
  ASSERT_EQ(getQellogRecordCount(table_, &count), QELIPMI_SUCCESS);
  EXPECT_EQ(count, 2);
  const size_t reads = Calls("ZQHIPMGetQELExtendedConfigParameter");
  char line[kQelLogSlotSize];
  ASSERT_EQ(getQellogRecord(table_, 2, line), QELIPMI_SUCCESS);
  EXPECT_STREQ(line, "bb\n");
  EXPECT_EQ(getQellogRecord(table_, 0, line), QELIPMI_INVALID_PARAM);
  EXPECT_EQ(getQellogRecord(table_, 3, line), QELIPMI_INVALID_PARAM);
  EXPECT_EQ(Calls("ZQHIPMGetQELExtendedConfigParameter"), reads);
  // The clearing action drops the controller log cache only.
  ASSERT_EQ(getQelTracelogRecordCount(table_, &count), QELIPMI_SUCCESS);
  // The trace log was counted just before, so both caches are full here. The single read seen at
  // the end belongs to the reloaded controller log; the trace count comes from its cache.
  ASSERT_EQ(qelClearQellog(table_), QELIPMI_SUCCESS);
  ClearLog();
  ASSERT_EQ(getQellogRecordCount(table_, &count), QELIPMI_SUCCESS);
  EXPECT_EQ(count, 0);
  ASSERT_EQ(getQelTracelogRecordCount(table_, &count), QELIPMI_SUCCESS);
  EXPECT_EQ(Calls("ZQHIPMGetQELExtendedConfigParameter"), 1u);
}

// The cache goes even when the action fails. The next count must therefore ask the controller
// again and cannot repeat the copy from before.
TEST_F(CoreTest, RefusedClearingStillDropsTheCache) {
  uint16_t count = 0;
  ASSERT_EQ(getQellogRecordCount(table_, &count), QELIPMI_SUCCESS);
  Put("actions.refuse", {0xD5});
  EXPECT_NE(qelClearQellog(table_), QELIPMI_SUCCESS);
  ClearLog();
  ASSERT_EQ(getQellogRecordCount(table_, &count), QELIPMI_SUCCESS);
  EXPECT_GT(Calls("ZQHIPMGetQELExtendedConfigParameter"), 0u);
}

// Up to 16 characters a password takes the 16-byte form, from 17 the 20-byte one;
// the test of a password tries the form it was stored in.
TEST_F(CoreTest, PasswordOfSixteenCharactersTakesTheShortForm) {
  ASSERT_EQ(setUsername(table_, 2, "bob"), QELIPMI_SUCCESS);
  // 16 and 17 characters lie on either side of the switch, and the first stored byte names the
  // form. A wrong password of the same length gives QELIPMI_FUNCTION_FAILED, so the refusal cannot
  // come from the length.
  for (const auto& [length, form] : {std::pair{size_t(16), 16}, std::pair{size_t(17), 20}}) {
    SCOPED_TRACE(length);
    const std::string password(length, 'p');
    ASSERT_EQ(setPassword(table_, 2, password.c_str()), QELIPMI_SUCCESS);
    std::vector<uint8_t> stored;
    ASSERT_TRUE(qelsim::StoreGet("user.2.password", &stored));
    EXPECT_EQ(stored.at(0), form);
    EXPECT_EQ(validateUser(table_, 2, "bob", password.c_str()), QELIPMI_SUCCESS);
    EXPECT_EQ(validateUser(table_, 2, "bob", std::string(length, 'q').c_str()), QELIPMI_FUNCTION_FAILED);
  }
}

// An SSH key of 1,025 characters is sent; one of 1,026 is refused unsent.
TEST_F(CoreTest, SshKeyOf1025CharactersAndOneMore) {
  auto record = std::make_unique<QelPKSSH>();
  // The whole text field is filled and has no terminator, so the length field alone says how much
  // of it is the key.
  std::memset(record->keys[0].text, 'k', sizeof record->keys[0].text);
  for (const auto& [length, expected] :
       {std::pair{uint16_t(1025), QELIPMI_SUCCESS}, std::pair{uint16_t(1026), QELIPMI_BAD_LENGTH}}) {
    SCOPED_TRACE(length);
    ClearLog();
    record->keys[0].length = length;
    uint32_t keyStatus = 0;
    EXPECT_EQ(setQelPKSSH(table_, 2, 0x2, record.get(), &keyStatus), expected);
    // Ties sending to the expected result: the accepted key must cause at least one write and the
    // refused one none.
    EXPECT_EQ(Calls("ZQHIPMSetQELExtendedConfigParameter") > 0, expected == QELIPMI_SUCCESS);
  }
}

TEST_F(CoreTest, LogLinesAreSplitAndCut) {
  auto cache = std::make_unique<uint8_t[]>(kQelLogCacheBytes);
  // The cache starts with two bytes of its own, and slots of a fixed size follow, so slot i begins
  // at 2 + i * kQelLogSlotSize.
  auto slot = [&](size_t i) { return std::string(reinterpret_cast<char*>(cache.get() + 2 + i * kQelLogSlotSize)); };
  const std::string lines = "a\n\nb\ncd";
  // The empty line is dropped and takes no slot. The last line counts although it has no line end,
  // which leaves three: "a\n", "b\n" and "cd".
  EXPECT_EQ(QelLogSplit(reinterpret_cast<const uint8_t*>(lines.data()), lines.size(), cache.get()), 3);
  EXPECT_EQ(slot(1), "b\n");
  EXPECT_EQ(slot(2), "cd");
  const std::string l254 = std::string(254, 'x') + "\n" + std::string(255, 'y') + "\n" + std::string(300, 'z');
  // A slot keeps 255 characters, the line end included. 254 letters still keep theirs, 255 letters
  // lose it, and 300 letters are cut to 255.
  EXPECT_EQ(QelLogSplit(reinterpret_cast<const uint8_t*>(l254.data()), l254.size(), cache.get()), 3);
  EXPECT_EQ(slot(0), std::string(254, 'x') + "\n");
  EXPECT_EQ(slot(1), std::string(255, 'y'));
  EXPECT_EQ(slot(2), std::string(255, 'z'));
  // 65,534 bytes of one-letter lines: 32,767 lines, 2,730 kept.
  std::string many;
  while (many.size() + 2 <= 65534) many += "q\n";
  EXPECT_EQ(QelLogSplit(reinterpret_cast<const uint8_t*>(many.data()), many.size(), cache.get()), kQelLogSlots);
}

// The fault count is far above the number of attempts, so the loader has to give up by itself. One
// pause is expected per attempt, the last one included.
TEST_F(CoreTest, UnreadableLogFailsAfterFewAttempts) {
  Fault("2e/02 1000 cc 0xd5");
  g_sleeps.clear();
  uint16_t count = 0;
  EXPECT_EQ(getQellogRecordCount(table_, &count), QELIPMI_COMMAND_FAILED);
  EXPECT_EQ(g_sleeps.size(), size_t(kQelLogLoadAttempts));
}

// --- SD card ---------------------------------------------------------------------

TEST_F(CoreTest, PartitionCreateSendsItsBytes) {
  const uint8_t label[6] = {'K', 'L', 'M', 0, 0, 0};
  // Starts at a value other than success, so the 0 below shows that the call set it.
  KinletStatus status = 7;
  ASSERT_EQ(kinletPartitionCreate(table_, 3, label, 2, 4, 1, 1024, &status), QELIPMI_SUCCESS);
  EXPECT_EQ(status, 0u);
  // After the index and the six label bytes, the arguments 2, 4 and 1 share the single byte a2.
  // The size 1024 is 0x400 and travels low byte first as 00 04 00 00.
  EXPECT_EQ(Requests("30/a4 20"),
            std::vector<std::string>{"30/a4 20 03 4b 4c 4d 00 00 00 a2 00 04 00 00 00 00"});
  uint16_t mask = 0;
  ASSERT_EQ(getQelKinletPartitionIndexInfo(table_, &mask, &status), QELIPMI_SUCCESS);
  // Partition n is bit n - 1, so partition 3 alone gives 0x0004.
  EXPECT_EQ(mask, 0x0004);
  uint32_t value = 0;
  ASSERT_EQ(getKinletPartitionEmulationType(table_, 3, &value, &status), QELIPMI_SUCCESS);
  EXPECT_EQ(value, 2u);
  ASSERT_EQ(getKinletPartitionFormatType(table_, 3, &value, &status), QELIPMI_SUCCESS);
  EXPECT_EQ(value, 4u);
  ASSERT_EQ(getKinletPartitionSize(table_, 3, &value, &status), QELIPMI_SUCCESS);
  EXPECT_EQ(value, 1024u);
  // A missing partition: success with the refusal in the word, zeros as values.
  ASSERT_EQ(getKinletPartitionSize(table_, 9, &value, &status), QELIPMI_SUCCESS);
  EXPECT_EQ(status, 0x80080u);
  EXPECT_EQ(value, 0u);
}

TEST_F(CoreTest, BootPartitionByLabelAndReset) {
  const uint8_t label[6] = {'D', 'A', 'T', 'A', 0, 0};
  KinletStatus status = 0;
  ASSERT_EQ(kinletPartitionCreate(table_, 4, label, 1, 4, 1, 16, &status), QELIPMI_SUCCESS);
  ClearLog();
  // Index 0 means that the label chooses the partition, which sets the first byte after 14 to 01.
  // With index 4 that byte is 00 and the index follows. The label is sent in both cases, and a
  // reset sends zeros throughout.
  const uint32_t zero = 0, four = 4;
  ASSERT_EQ(setQelKinletSDBootPartition(table_, &zero, label, &status), QELIPMI_SUCCESS);
  ASSERT_EQ(setQelKinletSDBootPartition(table_, &four, label, &status), QELIPMI_SUCCESS);
  ASSERT_EQ(setQelKinletSDResetBootDevice(table_, &status), QELIPMI_SUCCESS);
  EXPECT_EQ(Requests("30/a4 14"), (std::vector<std::string>{"30/a4 14 01 00 44 41 54 41 00 00 00 00",
                                                             "30/a4 14 00 04 44 41 54 41 00 00 00 00",
                                                             "30/a4 14 00 00 00 00 00 00 00 00 00 00"}));
  // With no boot partition set, the call succeeds, reports 0x80000 and leaves both outputs as they
  // were. The starting values 55 and '?' make that visible. A caller must check the status before
  // using either one.
  uint32_t value = 55;
  uint8_t read[6] = {'?', '?', '?', '?', '?', '?'};
  ASSERT_EQ(getQelKinletSDBootPartition(table_, &value, read, &status), QELIPMI_SUCCESS);
  EXPECT_EQ(status, 0x80000u);
  EXPECT_EQ(value, 55u);
  EXPECT_EQ(read[0], '?');
}

// The two faults apply in order: four requests pass and the fifth fails. Entries 0 to 3 are then
// filled while entry 4 still shows the 0xEE pattern. The status word also keeps its old value, so
// only the return code reports the failure.
TEST_F(CoreTest, PartitionStatusWalkStopsAtTheFirstFailure) {
  KinletOperationStatus all[16];
  std::memset(all, 0xEE, sizeof all);
  Fault("30/a4/25 4 pass");
  Fault("30/a4/25 1 ioctl 5");
  KinletStatus status = 0x1234;
  EXPECT_EQ(getQelKinletPartitionStatus(table_, all, &status), QELIPMI_COMMAND_FAILED);
  EXPECT_EQ(all[3].index, 4);
  EXPECT_EQ(all[4].index, 0xEE);
  EXPECT_EQ(status, 0x1234u);
}

// Indexes count from 1, and 0, 17 and 255 must be stopped before a request is built.
TEST_F(CoreTest, PartitionIndexOutOfRangeSendsNothing) {
  uint32_t value = 0;
  KinletStatus status = 0;
  uint8_t label[6] = {};
  KinletOperationStatus op{};
  for (uint8_t index : {0, 17, 255}) {
    EXPECT_EQ(getKinletPartitionSize(table_, index, &value, &status), QELIPMI_INVALID_PARAM);
    EXPECT_EQ(getKinletPartitionOSVolLabel(table_, index, label, &status), QELIPMI_INVALID_PARAM);
    EXPECT_EQ(kinletPartitionCreate(table_, index, label, 1, 1, 1, 8, &status), QELIPMI_INVALID_PARAM);
    EXPECT_EQ(getQelKinletPartitionStatusIndex(table_, &op, index, &status), QELIPMI_INVALID_PARAM);
  }
  // The boot partition call is tested with 17 alone, because index 0 is valid there and selects by
  // label.
  const uint32_t index = 17;
  EXPECT_EQ(setQelKinletSDBootPartition(table_, &index, label, &status), QELIPMI_INVALID_PARAM);
  EXPECT_TRUE(Requests("30/a4").empty());
}

TEST_F(CoreTest, CardReadsAndNotReady) {
  uint32_t value = 0;
  KinletStatus status = 1;
  ASSERT_EQ(getQelKinletSDSize(table_, &value, &status), QELIPMI_SUCCESS);
  EXPECT_EQ(value, 2048u);
  EXPECT_EQ(status, 0u);
  ASSERT_EQ(getQelKinletSDPresent(table_, &value, &status), QELIPMI_SUCCESS);
  EXPECT_EQ(value, 1u);
  // One failed readiness reading is enough to stop the call before it asks the card. The log is
  // cleared because the two reads above have already left card requests in it.
  Fault("ZQHIPMGetSensorReading 1 cc 0xcb");
  ClearLog();
  EXPECT_EQ(getQelKinletSDEnabled(table_, &value, &status), QELIPMI_COMMAND_FAILED);
  EXPECT_TRUE(Requests("30/a4").empty());
}

}  // namespace
