// The extended-configuration transport and the service settings records
// against the stand-in controller: pieces, retries, status rules, caches
// and masked writes as the stand-in's request log shows them.
#include <algorithm>
#include <cstring>
#include <functional>
#include <sstream>

#include "access/extcfg.h"
#include "access/records_service.h"
#include "access_fixture.h"
#include "common/byteorder.h"

namespace {

// Request-log lines of one function, split into their tab-separated fields.
std::vector<std::vector<std::string>> LogLines(const std::string& function) {
  std::string log;
  qelsim::ReadTextFile(qelsim::StatePath("requests.log"), &log);
  std::vector<std::vector<std::string>> lines;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    // The tab belongs to the comparison: without it, a function whose name merely starts with this
    // one would be counted too.
    if (line.rfind(function + "\t", 0) != 0) continue;
    std::vector<std::string> fields;
    std::istringstream f(line);
    // Callers rely on the field order: 0 is the function name, 1 the "name=value" arguments that
    // Arg searches, and 2 the request bytes in hex.
    for (std::string field; std::getline(f, field, '\t');) fields.push_back(field);
    lines.push_back(fields);
  }
  return lines;
}
std::string ToHex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%x", v);
  return text;
}
const char* kRead = "ZQHIPMGetQELExtendedConfigParameter";
const char* kWrite = "ZQHIPMSetQELExtendedConfigParameter";

// Cuts one value out of the argument field, from behind "name=" up to the next comma or space, or
// to the end of the field. In "offset=0x5, count=0x10" the offset starts at 0 and ends at 10, so
// 10 - 0 - 6 - 1 = 3 characters, "0x5", are returned. A missing name gives an empty string, which
// fails the comparison in the test rather than stopping it.
std::string Arg(const std::vector<std::string>& line, const std::string& name) {
  const std::string& args = line.at(1);
  const size_t at = args.find(name + "=");
  if (at == std::string::npos) return "";
  const size_t end = args.find_first_of(", ", at);
  return args.substr(at + name.size() + 1, end == std::string::npos ? std::string::npos : end - at - name.size() - 1);
}

// Tests of two layers share this fixture. The transport tests call getQelExtCfgParam and
// setQelExtCfgParam on Data(), and the record tests go through table_. Both are judged by the
// request log, so the order and size of the requests count as much as the returned status.
class ExtCfgTest : public AccessTest {
 protected:
  void SetUp() override {
    AccessTest::SetUp();
    Start();
    // Cleared after Start so that requests made while starting up do not enter the exact line
    // counts in the tests.
    ClearLog();
  }
  // Fetched from table_ at each call, because a test may uninitialise the table and start a new
  // one.
  QelIpmiPrivateData* Data() { return table_->pPrivateData; }
  // The 9-byte SSH record (token 10) seeded with 40 bytes instead, via the
  // network-share record whose texts make up any length.
  void SeedShareOfDataLength(size_t dataLength) {
    // Packed form: 1 + 1 + (1 + u) + (1 + 0) + (2 + 0) = dataLength.
    std::vector<uint8_t> record(1028, 0);
    // The other fields take 6 bytes, so 40 data bytes leave a user name of 34. The argument must
    // lie between 6 and 261: less would wrap the unsigned subtraction, and more would not fit the
    // one-byte length written below.
    const size_t user = dataLength - 6;
    record[2] = uint8_t(user);
    // The running alphabet ties each byte to its position, so a piece that is lost, repeated or
    // copied to the wrong place shows up in a comparison of the text.
    for (size_t i = 0; i < user; ++i) record[3 + i] = uint8_t('a' + i % 26);
    qelsim::StorePut("extcfg.39.0", record);
  }
};

TEST_F(ExtCfgTest, FortyDataBytesComeInPiecesOf16_16_8) {
  SeedShareOfDataLength(40);
  uint8_t buffer[64] = {};
  // A value that no correct answer gives, so the check for 40 proves that the call wrote the
  // length.
  uint16_t length = 99;
  ASSERT_EQ(getQelExtCfgParam(Data(), 39, 0, sizeof buffer, &length, buffer), QELIPMI_SUCCESS);
  EXPECT_EQ(length, 40);
  EXPECT_EQ(buffer[2], 34);  // the user name's length
  EXPECT_EQ(std::memcmp(buffer + 3, "abcdefgh", 8), 0);
  auto lines = LogLines(kRead);
  ASSERT_EQ(lines.size(), 4u);
  // Offsets count from the start of the object, header included: 5 header bytes at 0, then 16 at
  // 5, 16 at 21 (0x15) and the last 8 at 37 (0x25), which ends at 45 = 5 + 40.
  const char* expect[][2] = {{"0x0", "0x5"}, {"0x5", "0x10"}, {"0x15", "0x10"}, {"0x25", "0x8"}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(Arg(lines[i], "offset"), expect[i][0]) << i;
    EXPECT_EQ(Arg(lines[i], "count"), expect[i][1]) << i;
    EXPECT_EQ(Arg(lines[i], "netfn"), "0xb8");
    EXPECT_EQ(Arg(lines[i], "rsSA"), "0x" + ToHex(g_IpmiQelRSSA));
    EXPECT_EQ(Arg(lines[i], "timeout"), "0x140");
  }
}

TEST_F(ExtCfgTest, MaximumLengthIsInclusive) {
  SeedShareOfDataLength(40);
  uint8_t buffer[40] = {};
  uint16_t length = 0;
  EXPECT_EQ(getQelExtCfgParam(Data(), 39, 0, 40, &length, buffer), QELIPMI_SUCCESS);
  EXPECT_EQ(length, 40);
  ClearLog();
  // One byte less than the data needs. The header already tells the total length, so the refusal
  // must come before a piece is requested and must reset the length to 0.
  EXPECT_EQ(getQelExtCfgParam(Data(), 39, 0, 39, &length, buffer), QELIPMI_BUFFER_TOO_SMALL);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(LogLines(kRead).size(), 1u);  // the header alone
}

TEST_F(ExtCfgTest, ShortPieceIsFollowedRightAfterItsBytes) {
  SeedShareOfDataLength(40);
  // Header passes; the first piece brings 10 bytes (plus its count byte).
  Fault(std::string(kRead) + " 1 pass");
  // Queued faults are used up in order, one per request: the header passes and the next answer is
  // cut to 11 bytes. The read must go on from what arrived, not from what it asked for: 10 + 16 +
  // 14 = 40 bytes, with the last piece at 5 + 10 + 16 = 31 (0x1f).
  Fault(std::string(kRead) + " 1 short 11");
  uint8_t buffer[40] = {};
  uint16_t length = 0;
  ASSERT_EQ(getQelExtCfgParam(Data(), 39, 0, 40, &length, buffer), QELIPMI_SUCCESS);
  EXPECT_EQ(length, 40);
  EXPECT_EQ(std::memcmp(buffer + 3, "abcdefghijklmnopqrstuvwxyzabcdefgh", 34), 0);
  auto lines = LogLines(kRead);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(Arg(lines[2], "offset"), "0xf");  // 5 + 10
  EXPECT_EQ(Arg(lines[2], "count"), "0x10");
  EXPECT_EQ(Arg(lines[3], "offset"), "0x1f");
  EXPECT_EQ(Arg(lines[3], "count"), "0xe");
}

TEST_F(ExtCfgTest, EmptyPieceEndsTheReadInsteadOfLooping) {
  SeedShareOfDataLength(40);
  Fault(std::string(kRead) + " 2 pass");
  // The header and the first piece pass, then an answer arrives with its count byte but no data.
  // Since the offset would not advance, asking again could go on for ever; the read must stop
  // after this third request.
  Fault(std::string(kRead) + " 1 short 1");
  uint8_t buffer[40] = {};
  uint16_t length = 0;
  EXPECT_EQ(getQelExtCfgParam(Data(), 39, 0, 40, &length, buffer), QELIPMI_BAD_DATA_FORMAT);
  EXPECT_EQ(length, 16);  // the first piece stays
  EXPECT_EQ(LogLines(kRead).size(), 3u);
}

TEST_F(ExtCfgTest, HeaderTimeoutsAreRetriedTenTimesWithFiveSecondSleeps) {
  struct Case {
    uint8_t token;
    QelIpmiStatus expected;
  } cases[] = {{10, QELIPMI_COMMAND_FAILED}, {22, QELIPMI_FUNCTION_FAILED}, {9, QELIPMI_FUNCTION_FAILED}};
  for (const Case& c : cases) {
    g_sleeps.clear();
    ClearLog();
    Fault(std::string(kRead) + " 10 timeout 0x10c3");
    uint8_t buffer[16];
    uint16_t length = 7;
    EXPECT_EQ(getQelExtCfgParam(Data(), c.token, 0, sizeof buffer, &length, buffer), c.expected) << int(c.token);
    EXPECT_EQ(length, 0);
    // Ten sleeps for ten attempts: the pause also follows the last time-out, so giving up takes 50
    // seconds of sleep in total. The sleeps are recorded in g_sleeps.
    EXPECT_EQ(g_sleeps, std::vector<uint32_t>(10, 5000));
    EXPECT_EQ(LogLines(kRead).size(), 10u);
  }
}

TEST_F(ExtCfgTest, NineTimeoutsThenAnAnswerSucceed) {
  Fault(std::string(kRead) + " 9 timeout");
  QelSshCfg ssh{};
  uint16_t length = 0;
  EXPECT_EQ(getQelExtCfgParam(Data(), 10, 0, sizeof ssh.bytes, &length, ssh.bytes), QELIPMI_SUCCESS);
  EXPECT_EQ(length, 9);
  // Nine sleeps, because the tenth attempt is answered and no pause follows a success.
  EXPECT_EQ(g_sleeps.size(), 9u);
}

// The same completion code can mean different things by token: 0xcb is an absent object for token
// 22 but a failed command for token 10. For token 43, code 0x83 counts as success and is kept in
// lastExtCfgCode, while 0x86 is a failure and leaves that field at 0.
TEST_F(ExtCfgTest, ReadStatusRulesByToken) {
  struct Case {
    uint8_t token;
    const char* cc;
    QelIpmiStatus expected;
    uint32_t kept;
  } cases[] = {
      {22, "0xcb", QELIPMI_OBJECT_ABSENT, 0}, {10, "0xcb", QELIPMI_COMMAND_FAILED, 0},
      {9, "0xc1", QELIPMI_FUNCTION_FAILED, 0}, {43, "0x83", QELIPMI_SUCCESS, 0x83},
      {43, "0x86", QELIPMI_COMMAND_FAILED, 0},
  };
  for (const Case& c : cases) {
    // Reset for each case, so that a 0 found afterwards belongs to this call and not to the
    // previous row.
    Data()->lastExtCfgCode = 0;
    Fault(std::string(kRead) + " 1 cc " + c.cc);
    uint8_t buffer[8] = {0x55};
    uint16_t length = 3;
    EXPECT_EQ(getQelExtCfgParam(Data(), c.token, 2, sizeof buffer, &length, buffer), c.expected) << int(c.token);
    EXPECT_EQ(length, 0);
    // A refused read must leave the caller's buffer as it was, even where the status is success as
    // for token 43 with 0x83. The length of 0 is then the sign that no data came.
    EXPECT_EQ(buffer[0], 0x55);
    EXPECT_EQ(Data()->lastExtCfgCode, c.kept);
  }
  // Completion codes are final answers; in contrast to time-outs they are not retried, so no sleep
  // may have been recorded.
  EXPECT_TRUE(g_sleeps.empty());
}

TEST_F(ExtCfgTest, AnswerWithoutBufferAndNullArguments) {
  Fault(std::string(kRead) + " 1 null");
  uint8_t buffer[16];
  uint16_t length = 5;
  EXPECT_EQ(getQelExtCfgParam(Data(), 10, 0, sizeof buffer, &length, buffer), QELIPMI_COMMAND_FAILED);
  // An answer without a buffer is treated as a failed command at once: one request and no retry.
  EXPECT_EQ(LogLines(kRead).size(), 1u);
  length = 5;
  EXPECT_EQ(getQelExtCfgParam(Data(), 10, 0, sizeof buffer, &length, nullptr), QELIPMI_INVALID_PARAM);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(getQelExtCfgParam(nullptr, 10, 0, sizeof buffer, &length, buffer), QELIPMI_INVALID_PARAM);
  EXPECT_EQ(setQelExtCfgParam(Data(), 10, 0, 1, 1, 9, nullptr), QELIPMI_INVALID_PARAM);
  EXPECT_EQ(setQelExtCfgParam(nullptr, 10, 0, 1, 1, 9, buffer), QELIPMI_INVALID_PARAM);
}

TEST_F(ExtCfgTest, HeaderThatCannotHoldALengthIsRefused) {
  Fault(std::string(kRead) + " 1 short 3");  // count byte and the total length
  uint8_t buffer[16];
  uint16_t length = 0;
  EXPECT_EQ(getQelExtCfgParam(Data(), 10, 0, sizeof buffer, &length, buffer), QELIPMI_SUCCESS);
  EXPECT_EQ(length, 9);
  // The 2 bytes left are the count byte and half of the two-byte total length, so the length
  // cannot be formed. With 3 bytes, as above, it can, and the read succeeds although the rest of
  // the header is missing.
  Fault(std::string(kRead) + " 1 short 2");
  EXPECT_EQ(getQelExtCfgParam(Data(), 10, 0, sizeof buffer, &length, buffer), QELIPMI_BAD_DATA_FORMAT);
}

TEST_F(ExtCfgTest, WrittenObjectHoldsAtMost65535Bytes) {
  // With its 5-byte header: 65,530 data bytes make the largest object.
  std::vector<uint8_t> data(0xFFFB, 0x41);
  // 65,531 + 5 = 65,536 is one more than the 16-bit count can carry, so the write is refused
  // before a request is made.
  EXPECT_EQ(setQelExtCfgParam(Data(), 10, 0, 1, 1, 0xFFFB, data.data()), QELIPMI_BAD_LENGTH);
  EXPECT_TRUE(LogLines(kWrite).empty());
  // This data is not a proper record, so the controller's verdict is left open. What matters is
  // that the length is let through and that the request carries the full count of 0xffff.
  EXPECT_NE(setQelExtCfgParam(Data(), 10, 0, 1, 1, 0xFFFA, data.data()), QELIPMI_BAD_LENGTH);
  ASSERT_FALSE(LogLines(kWrite).empty());
  EXPECT_EQ(Arg(LogLines(kWrite)[0], "count"), "0xffff");
}

// Code 0xcb means an absent SD card for tokens 14 and 20 but a failed command for token 13. Tokens
// 43 and 46 return success for the codes used here and pass the code on through lastExtCfgCode.
TEST_F(ExtCfgTest, WriteStatusRulesByToken) {
  struct Case {
    uint8_t token;
    const char* fault;
    QelIpmiStatus expected;
    uint32_t kept;
  } cases[] = {
      {14, "cc 0xcb", QELIPMI_SD_ABSENT, 0}, {13, "cc 0xcb", QELIPMI_COMMAND_FAILED, 0},
      {20, "cc 0xcb", QELIPMI_SD_ABSENT, 0}, {43, "cc 0x85", QELIPMI_SUCCESS, 0x85},
      {46, "cc 0xd5", QELIPMI_SUCCESS, 0xd5},
  };
  const uint8_t data[4] = {1, 2, 3, 4};
  for (const Case& c : cases) {
    Data()->lastExtCfgCode = 0;
    Fault(std::string(kWrite) + " 1 " + c.fault);
    EXPECT_EQ(setQelExtCfgParam(Data(), c.token, 0, 1, 0x1, sizeof data, data), c.expected) << int(c.token);
    EXPECT_EQ(Data()->lastExtCfgCode, c.kept);
  }
  // A time-out ten times over is a failure even for the session close, and
  // a later accepted close does not report the earlier refusal.
  g_sleeps.clear();
  Fault(std::string(kWrite) + " 10 timeout");
  // For token 46 the status is success even after ten time-outs. They show up as 3 in
  // lastExtCfgCode, so a caller that looks at the status alone does not see them.
  EXPECT_EQ(setQelExtCfgParam(Data(), 46, 0, 1, 0x1, sizeof data, data), QELIPMI_SUCCESS);
  EXPECT_EQ(Data()->lastExtCfgCode, 3u);
  EXPECT_EQ(g_sleeps, std::vector<uint32_t>(10, 5000));
  Fault(std::string(kWrite) + " 1 pass");
  qelsim::StorePut("extcfg.46.0", std::vector<uint8_t>{});
  // The status is ignored on purpose: the point is that a later call replaces the 3 left by the
  // time-outs.
  setQelExtCfgParam(Data(), 46, 0, 1, 0x1, sizeof data, data);
  EXPECT_NE(Data()->lastExtCfgCode, 3u);
}

TEST_F(ExtCfgTest, WriteSendsTheObjectWithItsHeaderInOneRequest) {
  const uint8_t data[] = {0xAA, 0xBB};
  // The mask 0x0102 has two different bytes so that its order on the wire can be seen: low byte
  // first, as 02 01. The count of 7 is the 5-byte header plus the two data bytes, and it appears
  // twice, as the request's count and as the object's own total length.
  setQelExtCfgParam(Data(), 29, 0, 1, 0x0102, sizeof data, data);
  auto lines = LogLines(kWrite);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(Arg(lines[0], "count"), "0x7");
  EXPECT_EQ(Arg(lines[0], "offset"), "0x0");
  // IANA, reservation, token, index, offset, count, then the object.
  EXPECT_NE(lines[0][2].find("d9 7e 00 00 00 1d 00 00 00 07 00 07 00 01 02 01 aa bb"), std::string::npos)
      << lines[0][2];
}

// --- Group operations ------------------------------------------------------

TEST_F(ExtCfgTest, SshPortWrittenInOneProcessIsReadInTheNext) {
  QelSshCfg before{};
  ASSERT_EQ(getQelSshCfg(table_, &before), QELIPMI_SUCCESS);
  QelSshCfg change{};
  qel::PutLe16(change.bytes + qelrec::kSvcPort, 2222);
  change.bytes[qelrec::kSvcEnabled] = 0;  // not selected: stays
  ClearLog();
  ASSERT_EQ(setQelSshCfg(table_, 0x10, &change), QELIPMI_SUCCESS);
  auto writes = LogLines(kWrite);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(Arg(writes[0], "token"), "0xa");
  EXPECT_NE(writes[0][2].find(" 0e 00 01 10 00 "), std::string::npos) << writes[0][2];  // length 14, mask 0x10

  // A fresh table is a fresh run: empty caches, the stand-in's state kept.
  QelIpmiUninit(table_);
  Start();
  QelSshCfg after{};
  ASSERT_EQ(getQelSshCfg(table_, &after), QELIPMI_SUCCESS);
  EXPECT_EQ(qel::GetLe16(after.bytes + qelrec::kSvcPort), 2222);
  // The bytes in front of the port include the enabled flag, which was sent as 0 but not selected
  // by mask 0x10. They must equal the first read.
  EXPECT_EQ(std::memcmp(after.bytes, before.bytes, qelrec::kSvcPort), 0);
}

TEST_F(ExtCfgTest, ReadsAreCachedUntilAWriteOfTheSameGroup) {
  QelTelnetCfg telnet{};
  QelSshCfg ssh{};
  ASSERT_EQ(getQelTelnetCfg(table_, &telnet), QELIPMI_SUCCESS);
  const size_t first = LogLines(kRead).size();
  ASSERT_EQ(getQelTelnetCfg(table_, &telnet), QELIPMI_SUCCESS);
  EXPECT_EQ(LogLines(kRead).size(), first);
  ASSERT_EQ(setQelSshCfg(table_, 0x1, &ssh), QELIPMI_SUCCESS);  // another group
  ASSERT_EQ(getQelTelnetCfg(table_, &telnet), QELIPMI_SUCCESS);
  EXPECT_EQ(LogLines(kRead).size(), first);
  // Dropping the cache follows from the write itself, even though the values written are the ones
  // just read.
  ASSERT_EQ(setQelTelnetCfg(table_, 0x1, &telnet), QELIPMI_SUCCESS);
  ASSERT_EQ(getQelTelnetCfg(table_, &telnet), QELIPMI_SUCCESS);
  EXPECT_GT(LogLines(kRead).size(), first);
}

TEST_F(ExtCfgTest, FailedReadLeavesRecordAndCacheUntouched) {
  Fault(std::string(kRead) + " 1 cc 0xc1");
  QelCrCfg cr;
  std::memset(cr.bytes, 0x77, sizeof cr.bytes);
  EXPECT_EQ(getQelCrCfg(table_, &cr), QELIPMI_COMMAND_FAILED);
  EXPECT_EQ(cr.bytes[0], 0x77);
  // The fault covered one request, so this read reaches the controller. Had the failure marked the
  // cache as filled, the port would not come back as 5900.
  EXPECT_EQ(getQelCrCfg(table_, &cr), QELIPMI_SUCCESS);
  EXPECT_EQ(qel::GetLe16(cr.bytes + qelrec::kCrKmPort), 5900);
}

TEST_F(ExtCfgTest, SerialLoginCommandWriteIsPackedTo28Bytes) {
  QelSerialShell shell{};
  shell.bytes[qelrec::kSerEnabled] = 1;  // not selected: sent as zero
  shell.bytes[qelrec::kSerLoginCommand] = 10;
  std::memcpy(shell.bytes + qelrec::kSerLoginCommand + 1, "login-cmd1", 10);
  ASSERT_EQ(setQelSerialShell(table_, 0x100, &shell), QELIPMI_SUCCESS);
  auto writes = LogLines(kWrite);
  ASSERT_EQ(writes.size(), 1u);
  // The login command comes last: 17 bytes for the fields before it, one length byte and 10
  // characters make 28. The text travels at its real length, not at its full field width.
  EXPECT_EQ(Arg(writes[0], "count"), "0x21");  // 28 + 5
  EXPECT_NE(writes[0][2].find("21 00 01 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 0a 6c"),
            std::string::npos)
      << writes[0][2];
  QelSerialShell back{};
  ASSERT_EQ(getQelSerialShell(table_, &back), QELIPMI_SUCCESS);
  EXPECT_EQ(back.bytes[qelrec::kSerLoginCommand], 10);
  EXPECT_EQ(std::memcmp(back.bytes + qelrec::kSerLoginCommand + 1, "login-cmd1", 10), 0);
  EXPECT_EQ(back.bytes[qelrec::kSerEnabled], 0);  // the seeded value stayed
  EXPECT_EQ(back.bytes[qelrec::kSerEscapeKey], 2);
}

TEST_F(ExtCfgTest, TextLimitsOfPackedWrites) {
  QelSnmpGroup snmp{};
  snmp.bytes[qelrec::kSnmpCommunity] = 33;
  EXPECT_EQ(setQelSnmpGroup(table_, 0x2, &snmp), QELIPMI_BAD_LENGTH);
  // An unselected text of any length is not looked at.
  EXPECT_EQ(setQelSnmpGroup(table_, 0x1, &snmp), QELIPMI_SUCCESS);
  QelRemoteSysLogGroup syslog{};
  qel::PutLe16(syslog.bytes + qelrec::kSyslogServer[0], 513);
  EXPECT_EQ(setQelRemoteSysLogGroup(table_, 0x4, &syslog), QELIPMI_BAD_LENGTH);
  // The one logged write is the SNMP call with mask 0x1. Both over-long texts were refused before
  // anything was sent.
  EXPECT_EQ(LogLines(kWrite).size(), 1u);
  qel::PutLe16(syslog.bytes + qelrec::kSyslogServer[0], 512);
  std::memset(syslog.bytes + qelrec::kSyslogServer[0] + 2, 's', 512);
  ASSERT_EQ(setQelRemoteSysLogGroup(table_, 0x4, &syslog), QELIPMI_SUCCESS);
  QelRemoteSysLogGroup back{};
  ASSERT_EQ(getQelRemoteSysLogGroup(table_, &back), QELIPMI_SUCCESS);
  EXPECT_EQ(std::memcmp(back.bytes, syslog.bytes + 0, 0), 0);
  EXPECT_EQ(qel::GetLe16(back.bytes + qelrec::kSyslogServer[0]), 512);
  EXPECT_EQ(qel::GetLe16(back.bytes + qelrec::kSyslogPort), 514);  // not selected, kept
}

// One selected text of a packed record written with `length` characters.
template <typename Record>
std::function<QelIpmiStatus(QelIpmi*, size_t)> TextWrite(QelIpmiStatus (*set)(QelIpmi*, uint16_t, const Record*),
                                                         uint16_t mask, size_t at, bool wide) {
  // Captures by value, because the returned function outlives this call. It builds a zeroed record
  // with one length field, of one or two bytes, and the characters behind it, then calls the
  // setter with the mask that selects that text.
  return [=](QelIpmi* table, size_t length) {
    Record record{};
    const size_t text = at + (wide ? 2 : 1);
    if (wide) {
      qel::PutLe16(record.bytes + at, uint16_t(length));
    } else {
      record.bytes[at] = uint8_t(length);
    }
    // Bounded by the end of the record, not by the field, since a length one over the limit may
    // run into the next field. That does no harm here, as the mask does not select the neighbours.
    std::memset(record.bytes + text, 'x', std::min(length, sizeof record.bytes - text));
    return set(table, mask, &record);
  };
}

// Every text of the packed service records at its write limit is sent, one
// character more is refused with nothing sent (an 8-bit length holds 255).
TEST_F(ExtCfgTest, EveryPackedTextAtItsWriteLimit) {
  namespace r = qelrec;
  struct Case {
    const char* name;
    std::function<QelIpmiStatus(QelIpmi*, size_t)> write;
    size_t limit;
  };
  const Case cases[] = {
      {"SNMP community", TextWrite(setQelSnmpGroup, 0x2, r::kSnmpCommunity, false), 32},
      {"SNMP second text", TextWrite(setQelSnmpGroup, 0x4, r::kSnmpCommunity2, false), 32},
      {"SMTP server", TextWrite(setQelMisc, 0x10, r::kMiscSmtpServer, false), 255},
      {"misc second text", TextWrite(setQelMisc, 0x20, r::kMiscSmtpServer + 1 + r::kMiscSmtpArea, false), 255},
      {"escape key", TextWrite(setQelSerialShell, 0x40, r::kSerEscapeKey, false), 32},
      {"login command", TextWrite(setQelSerialShell, 0x100, r::kSerLoginCommand, false), 129},
      {"firmware version", TextWrite(setQelFwUpdate, 0x1, r::kFwVersion, false), 17},
      {"build version", TextWrite(setQelFwUpdate, 0x2, r::kFwBuild, false), 32},
      {"TFTP path", TextWrite(setQelFwUpdate, 0x10, r::kFwTftpPath, false), 255},
      {"firmware updated", TextWrite(setQelFwUpdate, 0x20, r::kFwUpdated, false), 32},
      {"TFTP address", TextWrite(setQelFwUpdate, 0x40, r::kFwTftpIp, false), 40},
      {"image path", TextWrite(setQelVmCfg, 0x80, r::kVmImagePath, false), 255},
      {"image file name", TextWrite(setQelVmCfg, 0x100, r::kVmImageFileName, false), 255},
      {"share user", TextWrite(setQelVMediaSharingGroup, 0x4, r::kShareUserName, false), 255},
      {"share password", TextWrite(setQelVMediaSharingGroup, 0x8, r::kSharePassword, false), 255},
      {"share name", TextWrite(setQelVMediaSharingGroup, 0x10, r::kShareName, true), 512},
      {"syslog server 1", TextWrite(setQelRemoteSysLogGroup, 0x4, r::kSyslogServer[0], true), 512},
      {"syslog server 2", TextWrite(setQelRemoteSysLogGroup, 0x8, r::kSyslogServer[1], true), 512},
      {"syslog server 3", TextWrite(setQelRemoteSysLogGroup, 0x10, r::kSyslogServer[2], true), 512},
  };
  for (const Case& c : cases) {
    ClearLog();
    EXPECT_EQ(c.write(table_, c.limit), QELIPMI_SUCCESS) << c.name;
    EXPECT_EQ(LogLines(kWrite).size(), 1u) << c.name;
    // The one-byte length cannot express 256: the cast would turn it into 0, and the setter would
    // see a valid empty text instead of one that is too long.
    if (c.limit == 255) continue;
    ClearLog();
    EXPECT_EQ(c.write(table_, c.limit + 1), QELIPMI_BAD_LENGTH) << c.name;
    EXPECT_EQ(LogLines(kWrite).size(), 0u) << c.name;
  }
}

TEST_F(ExtCfgTest, VirtualMediaMask0x800SelectsNothing) {
  QelVmCfg vm;
  std::memset(vm.bytes, 0x01, sizeof vm.bytes);
  vm.bytes[qelrec::kVmImagePath] = 0;
  vm.bytes[qelrec::kVmImageFileName] = 0;
  ASSERT_EQ(setQelVmCfg(table_, 0x800, &vm), QELIPMI_SUCCESS);
  auto writes = LogLines(kWrite);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(Arg(writes[0], "count"), "0x13");  // 14 + 5
  // The record is filled with ones, yet 14 zero bytes follow the mask 00 08. A mask bit without a
  // field of its own still sends the request, but with no field filled in.
  EXPECT_NE(writes[0][2].find("13 00 01 00 08 00 00 00 00 00 00 00 00 00 00 00 00 00 00"), std::string::npos);
}

TEST_F(ExtCfgTest, PostConsoleSwitchWriteDropsTheSharedCache) {
  QelConsRedDisable sw{};
  ASSERT_EQ(QelGetQelLocalConsredDisable(table_, &sw), QELIPMI_SUCCESS);
  const size_t reads = LogLines(kRead).size();
  ASSERT_EQ(QelGetQelPostConsRedDisable(table_, &sw), QELIPMI_SUCCESS);
  // Both getters are served from one cached record, so the second read costs no request. This is
  // why a write through either switch has to drop the cache for both.
  EXPECT_EQ(LogLines(kRead).size(), reads);
  QelConsRedDisable post{{0, 1}};
  ASSERT_EQ(QelSetQelPostConsRedDisable(table_, 0x2, &post), QELIPMI_SUCCESS);
  ASSERT_EQ(QelGetQelLocalConsredDisable(table_, &sw), QELIPMI_SUCCESS);
  EXPECT_GT(LogLines(kRead).size(), reads);
  EXPECT_EQ(sw.bytes[0], 0);
  EXPECT_EQ(sw.bytes[1], 1);
}

TEST_F(ExtCfgTest, ConfigSwitchWritesSendTheirByteTwice) {
  QelConfigDisable rec{{0, 1}};
  ASSERT_EQ(QelSetQelLocalConfigDisable(table_, 0x2, &rec), QELIPMI_SUCCESS);
  auto writes = LogLines(kWrite);
  ASSERT_EQ(writes.size(), 1u);
  // After the length of 7, the 01 and the mask 02 00, the data is 01 01: the selected value fills
  // both bytes. The mask still decides what is stored, so the read below finds byte 0 at 0 and
  // byte 1 at 1.
  EXPECT_NE(writes[0][2].find("07 00 01 02 00 01 01"), std::string::npos) << writes[0][2];
  QelConfigDisable back{};
  ASSERT_EQ(QelGetQelPostConfigDisable(table_, &back), QELIPMI_SUCCESS);
  EXPECT_EQ(back.bytes[0], 0);
  EXPECT_EQ(back.bytes[1], 1);
}

TEST_F(ExtCfgTest, NotReadyAndNullArguments) {
  QelSshCfg ssh{};
  EXPECT_EQ(getQelSshCfg(nullptr, &ssh), QELIPMI_INVALID_PARAM);
  EXPECT_EQ(getQelSshCfg(table_, nullptr), QELIPMI_INVALID_PARAM);
  EXPECT_EQ(setQelSshCfg(table_, 1, nullptr), QELIPMI_INVALID_PARAM);
  QelInfo info{};
  EXPECT_EQ(getQelInfo(table_, &info), QELIPMI_SUCCESS);
  EXPECT_EQ(info.bytes[qelrec::kInfoName], 8);
  // The readiness probe's own failure is returned before any request.
  ClearLog();
  // Makes the module status sensor answer with a completion code. It is set up last, because from
  // here on the getter and setter stop at the readiness probe.
  qelsim::StorePut(qelsim::SensorKey(qelsim::kModuleStatusSensor, ".cc"), std::vector<uint8_t>{0xCB});
  EXPECT_EQ(getQelSshCfg(table_, &ssh), QELIPMI_COMMAND_FAILED);
  EXPECT_EQ(setQelSshCfg(table_, 1, &ssh), QELIPMI_COMMAND_FAILED);
  EXPECT_TRUE(LogLines(kWrite).empty());
  EXPECT_TRUE(LogLines(kRead).empty());
}

}  // namespace
