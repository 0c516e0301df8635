// Property functions of the service, console-redirection, local
// configuration and controller tables against the stand-in: limits, value
// forms, buffer minimums and what reaches the controller.
#include <cstring>
#include <string>

#include "access_fixture.h"
#include "access/records_service.h"
#include "common/byteorder.h"
#include "property/consred.h"
#include "property/qel.h"
#include "property/services.h"
#include "property/syscore.h"

namespace {

// Property functions take and return text and give plain integer statuses. The tests therefore
// look at three things: the status, the text in the caller's buffer, and what reached the
// controller, through Writes and Stored.
class PropertyTest : public BoundAccessTest {
 protected:
  size_t Writes() { return Calls("ZQHIPMSetQELExtendedConfigParameter"); }
  // The stored full-width record of a token.
  std::vector<uint8_t> Stored(int token) {
    std::vector<uint8_t> v;
    qelsim::StoreGet("extcfg." + std::to_string(token) + ".0", &v);
    return v;
  }
  std::string Get(int (*getter)(char*, uint16_t), uint16_t length, int* status) {
    // One byte more than the getter is told about, kept for the terminator set below, so that
    // building the string stays inside the buffer even if the getter fills its whole length. The
    // result is empty on failure too, so callers have to check the status as well.
    std::vector<char> buffer(length + 1, '#');
    *status = getter(buffer.data(), length);
    buffer[length] = '\0';
    return *status == 0 ? std::string(buffer.data()) : std::string();
  }
};

struct SetCase {
  const char* name;
  int (*setter)(const char*);
  std::string value;
  int expected;
};

// Setter refusals that must not reach the controller.
TEST_F(PropertyTest, RefusedValuesSendNothing) {
  // The status tells which check refused the value. Texts over their limit give 9 or 2, depending
  // on the property, and numbers out of range give 2. Input that cannot be turned into a number
  // gives 14, such as "ab" or 2147483648, one more than a signed 32-bit integer holds. For the SSH
  // port, 64 characters give 2 while the 11 digits of 99999999999 give 14, so the length is judged
  // first.
  const SetCase cases[] = {
      {"login 130", SerialSetLoginCommand, std::string(130, 'x'), 9},
      {"escape 33", SerialSetEscapeKey, std::string(33, 'x'), 9},
      {"https 0", WebServerSetHttpsPortNumber, "0", 2},
      {"https 65536", WebServerSetHttpsPortNumber, "65536", 2},
      {"web max 256", WebServerSetMaxSessions, "256", 2},
      {"ssh port 64 chars", SshSetPortNumber, std::string(64, '1'), 2},
      {"ssh port overflow", SshSetPortNumber, "99999999999", 14},
      {"syslog port 6 chars", RemoteSyslogSetPort, "123456", 2},
      {"syslog port 65536", RemoteSyslogSetPort, "65536", 2},
      {"syslog port no digits", RemoteSyslogSetPort, "ab", 14},
      {"syslog enabled 10", RemoteSyslogSetEnabled, "10", 2},
      {"syslog server 513", RemoteSyslogSetServer1, std::string(513, 's'), 2},
      {"smtp 256", SmtpSetServerIpAddress, std::string(256, 'm'), 2},
      {"snmp 33", SnmpSetCommunityName, std::string(33, 'c'), 9},
      {"boolean true", SshSetEnabled, "true", 2},
      {"boolean 01", TelnetSetEnabled, "01", 2},
      {"boolean empty", SerialSetEnabled, "", 2},
      {"km port 65536", ConsredSetKMPortNumber, "65536", 2},
      {"km port 64 chars", ConsredSetKMPortNumber, std::string(64, '1'), 2},
      {"cr max 256", ConsredSetMaxSessions, "256", 2},
      {"java 2", ConsredSetIEConsoleRedirectUsesJava, "2", 2},
      {"java -1", ConsredSetIEConsoleRedirectUsesJava, "-1", 2},
      {"java yes", ConsredSetIEConsoleRedirectUsesJava, "yes", 2},
      {"local cfg 2", LocalConfigSetLocalCfgDisable, "2", 2},
      {"daylight 61", QelSetDaylightOffset, "61", 2},
      {"tz overflow", QelSetTimezoneOffset, "2147483648", 14},
      {"tftp ip 40", QelSetTftpIpAddress, std::string(40, '1'), 2},
      {"tftp path 256", QelSetTftpPath, std::string(256, 'p'), 2},
      {"asr yes", QelSetAsrEnabled, "yes", 2},
  };
  for (const SetCase& c : cases) {
    EXPECT_EQ(c.setter(c.value.c_str()), c.expected) << c.name;
    // Each setter must also refuse a null pointer with 2, whatever status it uses for a bad value.
    EXPECT_EQ(c.setter(nullptr), 2) << c.name;
  }
  EXPECT_EQ(Writes(), 0u);
}

// One setter call and the place where its value must land: token, byte offset and width within the
// full-width stored record, with multi-byte fields low byte first.
struct StoredCase {
  const char* name;
  int (*setter)(const char*);
  const char* value;
  int token;
  size_t offset;
  int width;  // 1, 2 or 4 bytes
  uint32_t stored;
};

// Accepted values and what the controller keeps of them.
TEST_F(PropertyTest, AcceptedValuesAreStoredInTheirFields) {
  // Several setters cut a number to the field's size instead of refusing it: 70000 - 65536 = 4464
  // for 16 bits, and 300 - 256 = 44 or 258 - 256 = 2 for 8 bits. The web idle time-out is cut to
  // 16 bits although its field is 4 bytes wide. Hexadecimal is accepted for the console port,
  // where 0x170C is 5900, and text without digits counts as 0 for the access privilege.
  const StoredCase cases[] = {
      {"https 65535", WebServerSetHttpsPortNumber, "65535", 12, 9, 2, 65535},
      {"web max 255", WebServerSetMaxSessions, "255", 12, 1, 1, 255},
      {"web idle cut to 16 bits", WebServerSetIdleTimeout, "70000", 12, 3, 4, 4464},
      {"ssh port", SshSetPortNumber, "2222", 10, 7, 2, 2222},
      {"telnet port unchecked", TelnetSetPortNumber, "70000", 11, 7, 2, 4464},
      {"syslog port -1", RemoteSyslogSetPort, "-1", 40, 1, 2, 65535},
      {"syslog enabled x", RemoteSyslogSetEnabled, "x", 40, 0, 1, 0},
      {"syslog enabled 1", RemoteSyslogSetEnabled, "1", 40, 0, 1, 1},
      {"km port hex", ConsredSetKMPortNumber, "0x170C", 13, 3, 2, 5900},
      {"access 258", ConsredSetAccessPrivilege, "258", 13, 11, 1, 2},
      {"access abc", ConsredSetAccessPrivilege, "abc", 13, 11, 1, 0},
      {"java 1", ConsredSetIEConsoleRedirectUsesJava, "1", 13, 10, 1, 1},
      {"daylight 300 cut", QelSetDaylightOffset, "300", 25, 4, 1, 44},
      {"tz -330", QelSetTimezoneOffset, "-330", 25, 0, 4, uint32_t(-330)},
      {"asr", QelSetAsrEnabled, "1", 13, 6, 1, 1},
      {"tftp enabled", QelSetTftpEnabled, "1", 16, 51, 1, 1},
      {"serial baud", SerialSetBaudRate, "57600", 17, 7, 4, 57600},
      {"bbb conf", LocalConfigSetBbbConfDisable, "1", 29, 0, 1, 1},
      {"local cfg", LocalConfigSetLocalCfgDisable, "1", 29, 1, 1, 1},
  };
  for (const StoredCase& c : cases) {
    const size_t before = Writes();
    ASSERT_EQ(c.setter(c.value), 0) << c.name;
    EXPECT_EQ(Writes(), before + 1) << c.name;
    const std::vector<uint8_t> rec = Stored(c.token);
    ASSERT_GE(rec.size(), c.offset + size_t(c.width)) << c.name;
    const uint32_t got = c.width == 1   ? rec[c.offset]
                         : c.width == 2 ? qel::GetLe16(rec.data() + c.offset)
                                        : qel::GetLe32(rec.data() + c.offset);
    EXPECT_EQ(got, c.stored) << c.name;
  }
}

TEST_F(PropertyTest, TextRoundTripsAndBufferEdges) {
  const std::string login(129, 'L');
  ASSERT_EQ(SerialSetLoginCommand(login.c_str()), 0);
  int status = 0;
  // The 129 characters need a 130th byte for the terminator. A buffer that is one short gives 10
  // and no shortened text.
  EXPECT_EQ(Get(SerialGetLoginCommand, 129, &status), "");
  EXPECT_EQ(status, 10);
  EXPECT_EQ(Get(SerialGetLoginCommand, 130, &status), login);
  EXPECT_EQ(status, 0);

  const std::string server(512, 's');
  ASSERT_EQ(RemoteSyslogSetServer2(server.c_str()), 0);
  EXPECT_EQ(Get(RemoteSyslogGetServer2, 513, &status), server);
  EXPECT_EQ(Get(RemoteSyslogGetServer2, 100, &status), "");
  EXPECT_EQ(status, 10);
  EXPECT_EQ(Get(RemoteSyslogGetServer1, 2, &status), "");  // empty text fits
  EXPECT_EQ(status, 0);

  ASSERT_EQ(SmtpSetServerIpAddress(std::string(255, 'm').c_str()), 0);
  // 255 characters and a terminator would fit 256 bytes, but this getter asks for at least 257
  // whatever the text is. Status 2 marks such a fixed minimum, while 10 means that the actual
  // value did not fit.
  EXPECT_EQ(Get(SmtpGetServerIpAddress, 256, &status), "");
  EXPECT_EQ(status, 2);
  EXPECT_EQ(Get(SmtpGetServerIpAddress, 257, &status), std::string(255, 'm'));

  EXPECT_EQ(Get(SnmpGetCommunityName, 33, &status), "public");
  EXPECT_EQ(Get(SnmpGetCommunityName, 32, &status), "");
  EXPECT_EQ(status, 2);
  ASSERT_EQ(SnmpSetCommunity2("second"), 0);
  EXPECT_EQ(Get(SnmpGetCommunity2, 33, &status), "second");
  // Both community texts live in one record, so writing the second must not clear the first.
  EXPECT_EQ(Get(SnmpGetCommunityName, 33, &status), "public");  // the other text kept
}

// Each refused length is one below the accepted one. The minimum belongs to the property and not
// to its present value: the serial idle time-out wants 11 bytes for "300", and the TFTP path 256
// bytes for an empty text.
TEST_F(PropertyTest, BufferMinimumsAndLongValues) {
  struct Case {
    const char* name;
    int (*getter)(char*, uint16_t);
    uint16_t refused;
    uint16_t accepted;
    const char* value;
  } cases[] = {
      {"ssh port", SshGetPortNumber, 2, 3, "22"},
      {"https port", WebServerGetHttpsPortNumber, 3, 4, "443"},
      {"km port", ConsredGetKMPortNumber, 4, 5, "5900"},
      {"serial idle", SerialGetIdleTimeout, 10, 11, "300"},
      {"tftp enabled", QelGetTftpEnabled, 2, 3, "0"},
      {"asr", QelGetAsrEnabled, 1, 2, "0"},
      {"name", QelGetName, 32, 33, "QEL5-SIM"},
      {"tftp path", QelGetTftpPath, 255, 256, ""},
      {"cr max sessions", ConsredGetMaxSessions, 1, 2, "4"},
      {"access privilege", ConsredGetAccessPrivilege, 1, 2, "2"},
  };
  for (const Case& c : cases) {
    int status = 0;
    std::vector<char> buffer(c.refused + 1, '#');
    EXPECT_EQ(c.getter(buffer.data(), c.refused), 2) << c.name;
    // A refusal for a short buffer must come before anything is written, so the filler has to be
    // still there.
    EXPECT_EQ(buffer[0], '#') << c.name;
    EXPECT_EQ(Get(c.getter, c.accepted, &status), c.value) << c.name;
    EXPECT_EQ(status, 0) << c.name;
    EXPECT_EQ(c.getter(nullptr, 100), 2) << c.name;
  }
  // A value longer than a sample-sized buffer is refused, not overrun.
  ASSERT_EQ(SshSetMaxSessions("200"), 0);
  int status = 0;
  // Two bytes pass the minimum but cannot hold "200" and its terminator, which gives 10 rather
  // than 2.
  EXPECT_EQ(Get(SshGetMaxSessions, 2, &status), "");
  EXPECT_EQ(status, 10);
  EXPECT_EQ(Get(SshGetMaxSessions, 4, &status), "200");
  ASSERT_EQ(RemoteSyslogSetPort("65535"), 0);
  EXPECT_EQ(Get(RemoteSyslogGetPort, 2, &status), "");
  EXPECT_EQ(status, 10);
}

TEST_F(PropertyTest, FixedAnswersOfSerialAndSmclp) {
  char buffer[8] = "keep";
  // The status is 1 and the buffer is left alone, so a caller must not use the buffer without
  // checking the status.
  EXPECT_EQ(SerialGetMaxSessions(buffer, sizeof buffer), 1);
  EXPECT_STREQ(buffer, "keep");
  EXPECT_EQ(SmclpSetIdleTimeout("abc"), 0);
  EXPECT_EQ(SmclpSetMaxSessions(std::string(63, '9').c_str()), 0);
  EXPECT_EQ(SmclpSetMaxSessions(std::string(64, '9').c_str()), 2);
  EXPECT_EQ(SmclpSetEnabled("2"), 2);
  // Returns success without writing to the buffer. A caller that wants a defined text has to
  // initialise the buffer beforehand.
  EXPECT_EQ(SmclpGetIdleTimeout(buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "keep");
  EXPECT_EQ(SmclpGetIdleTimeout(buffer, 2), 2);
  // These properties answer without the controller: neither a read nor a write may have been sent,
  // even for the accepted values.
  EXPECT_EQ(Calls("ZQHIPMGetQELExtendedConfigParameter") + Writes(), 0u);
}

TEST_F(PropertyTest, QelTimeClearsTheBufferAndFailsWithTheClock) {
  char buffer[16];
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(QelGetQelTime(buffer, 8), 2);
  EXPECT_EQ(buffer[0], 'x');
  EXPECT_EQ(QelGetQelTime(buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "1767225600");
  // Ten digits do not fit 10 bytes: refused, not cut.
  EXPECT_EQ(QelGetQelTime(buffer, 10), 2);
  Fault("ZQHIPMGetSELTime 4 timeout");
  // Refilled so that the zeros checked below can come from this call alone. When the clock cannot
  // be read, the buffer ends up cleared, whereas the refusal for 8 bytes above leaves it
  // untouched.
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(QelGetQelTime(buffer, sizeof buffer), 11);
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_EQ(buffer[sizeof buffer - 1], '\0');
}

TEST_F(PropertyTest, ConsoleDisableSwitches) {
  // The two switches start with different values, so that a setter writing the wrong byte, or
  // both, is noticed.
  qelsim::StorePut("extcfg.30.0", std::vector<uint8_t>{0, 1});
  ASSERT_EQ(ConsredSetLocalDisable("1"), 0);
  EXPECT_EQ(Stored(30), (std::vector<uint8_t>{1, 1}));
  int status = 0;
  EXPECT_EQ(Get(ConsredGetLocalDisable, 2, &status), "1");
  EXPECT_EQ(Get(ConsredGetPostDisable, 2, &status), "1");
  ASSERT_EQ(ConsredSetPostDisable("0"), 0);
  EXPECT_EQ(Stored(30), (std::vector<uint8_t>{1, 0}));
  EXPECT_EQ(Get(ConsredGetPostDisable, 2, &status), "0");
}

TEST_F(PropertyTest, ControllerFailureGivesLowerLayerStatus) {
  Fault("ZQHIPMGetQELExtendedConfigParameter 1 cc 0xc1");
  int status = 0;
  EXPECT_EQ(Get(TelnetGetPortNumber, 8, &status), "");
  EXPECT_EQ(status, 11);
  Fault("ZQHIPMSetQELExtendedConfigParameter 1 cc 0xc1");
  EXPECT_EQ(TelnetSetPortNumber("2323"), 11);
  // Without a bound access table the setter reports the same 11 as for a controller failure, so
  // the status does not tell the two apart.
  g_pQelIpmi = nullptr;
  EXPECT_EQ(TelnetSetPortNumber("2323"), 11);
}

}  // namespace
