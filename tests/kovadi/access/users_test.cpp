// The user's LAN channel access as the privilege and messaging writes leave
// it, against the stand-in's user table: one read, one write, and only the
// bits the operation owns changed.
#include <string>

#include "access/users.h"
#include "access_fixture.h"

namespace {

constexpr uint8_t kUser = 3;
constexpr uint8_t kLan = 1;

struct AccessCase {
  const char* what;
  uint8_t held;      // callback (6), link auth (5), messaging (4), limit (3:0)
  uint32_t written;  // the privilege, or the messaging state
  uint8_t byte1;     // of Set User Access
  uint8_t stored;    // the access the controller holds after it
};

class UserAccessTest : public BoundAccessTest {
 protected:
  std::string AccessKey() const { return "user." + std::to_string(kUser) + ".access." + std::to_string(kLan); }
  void Hold(uint8_t access) { qelsim::StorePut(AccessKey(), std::vector<uint8_t>{access}); }
  uint8_t Held() {
    std::vector<uint8_t> value;
    EXPECT_TRUE(qelsim::StoreGet(AccessKey(), &value));
    return value.empty() ? 0xEE : value[0];
  }
  // The request byte 1 of the one Set User Access the log holds, -1 without.
  int WrittenByte1() {
    std::string log;
    qelsim::ReadTextFile(qelsim::StatePath("requests.log"), &log);
    const size_t at = log.find("ZQHIPMSetUserAccessInfo\t");
    if (at == std::string::npos || log.find("ZQHIPMSetUserAccessInfo\t", at + 1) != std::string::npos) return -1;
    const size_t field = log.find("byte1=", at);
    return int(std::stoul(log.substr(field + 6, 4), nullptr, 16));
  }
  void Check(const AccessCase& c, QelIpmiStatus (*write)(QelIpmi*, uint8_t, uint32_t)) {
    ClearLog();
    Hold(c.held);
    EXPECT_EQ(write(table_, kUser, c.written), QELIPMI_SUCCESS) << c.what;
    EXPECT_EQ(Calls("ZQHIPMGetUserAccessInfo"), 1u) << c.what;
    EXPECT_EQ(WrittenByte1(), c.byte1) << c.what;
    EXPECT_EQ(Held(), c.stored) << c.what;
  }
};

TEST_F(UserAccessTest, PrivilegeKeepsMessagingUnlessAccessComesOrGoes) {
  const AccessCase cases[] = {
      // Written back as held: nothing changes.
      {"administrator with messaging", 0x14, 4, 0x91, 0x14},
      {"administrator without messaging", 0x04, 4, 0x81, 0x04},
      {"no access with messaging", 0x1F, 15, 0x91, 0x1F},
      {"no access without messaging", 0x0F, 15, 0x81, 0x0F},
      // One level for another: the flag as held.
      {"operator from administrator, no messaging", 0x04, 3, 0x81, 0x03},
      {"user from operator, messaging", 0x13, 2, 0x91, 0x12},
      {"OEM level from administrator, no messaging", 0x04, 5, 0x81, 0x05},
      {"callback from administrator, no messaging", 0x04, 1, 0x81, 0x01},
      // Access granted: messaging on; access taken away: messaging off.
      {"administrator from no access", 0x0F, 4, 0x91, 0x14},
      {"callback from the reserved limit", 0x00, 1, 0x91, 0x11},
      {"OEM level from no access", 0x0F, 5, 0x91, 0x15},
      {"limit 6 from no access grants nothing", 0x0F, 6, 0x81, 0x06},
      {"no access from administrator", 0x14, 15, 0x81, 0x0F},
      {"reserved limit from callback", 0x11, 0, 0x81, 0x00},
      {"limit 6 from OEM level", 0x15, 6, 0x81, 0x06},
      // Callback and link authentication stay as read.
      {"link authentication kept", 0x34, 4, 0xB1, 0x34},
      {"callback and link kept without messaging", 0x64, 3, 0xE1, 0x63},
  };
  for (const AccessCase& c : cases) Check(c, setUserIpmiLanPriv);
}

TEST_F(UserAccessTest, MessagingStateKeepsTheLimit) {
  const AccessCase cases[] = {
      {"on", 0x04, 1, 0x91, 0x14},
      {"off", 0x14, 0, 0x81, 0x04},
      {"2 is off", 0x13, 2, 0x81, 0x03},
      {"on keeps link authentication", 0x2F, 1, 0xB1, 0x3F},
  };
  for (const AccessCase& c : cases) Check(c, setUserIpmiLanState);
}

TEST_F(UserAccessTest, RefusedReadWritesNothing) {
  Hold(0x04);
  Fault("ZQHIPMGetUserAccessInfo 1 cc 0xd4");
  EXPECT_EQ(setUserIpmiLanPriv(table_, kUser, 4), QELIPMI_COMMAND_FAILED);
  EXPECT_EQ(Calls("ZQHIPMSetUserAccessInfo"), 0u);
  EXPECT_EQ(Held(), 0x04);
}

}  // namespace
