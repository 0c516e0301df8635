// LAN channel access, LAN configuration parameters and the channel key
// against the simulated controller: the bytes sent, read-modify-writes, the
// limits refused before any request, time-outs and the key kept out of logs.
#include <cstring>

#include "access/lan.h"
#include "net_fixture.h"

namespace {

// Adds nothing to NetTest; it gives these tests their own suite name and the started table_ they
// pass to each call.
class LanTest : public NetTest {};

TEST_F(LanTest, AddressParametersRoundTrip) {
  const uint8_t ip[4] = {10, 1, 2, 3}, mask[4] = {255, 255, 0, 0}, gw[4] = {10, 1, 0, 254};
  ASSERT_EQ(setNicIpAddr(table_, ip), 0u);
  ASSERT_EQ(setNicSubnetMask(table_, mask), 0u);
  ASSERT_EQ(setNicGateway(table_, gw), 0u);
  EXPECT_EQ(Requests("ZQHIPMSetLANConfigurationParameter"),
            (std::vector<std::string>{"0c/01 01 03 0a 01 02 03", "0c/01 01 06 ff ff 00 00", "0c/01 01 0c 0a 01 00 fe"}));
  // Six bytes make room for the MAC address. The buffer is reused without clearing, which works
  // because the four results differ: a getter that wrote nothing would fail its comparison.
  uint8_t out[6] = {};
  ASSERT_EQ(getNicIpAddr(table_, out), 0u);
  EXPECT_EQ(0, std::memcmp(out, ip, 4));
  ASSERT_EQ(getNicSubnetMask(table_, out), 0u);
  EXPECT_EQ(0, std::memcmp(out, mask, 4));
  ASSERT_EQ(getNicGateway(table_, out), 0u);
  EXPECT_EQ(0, std::memcmp(out, gw, 4));
  ASSERT_EQ(getNicMacAddr(table_, out), 0u);
  // No setter ran for this one; the address is the simulated controller's own.
  const uint8_t mac[6] = {0x00, 0x1E, 0xC9, 0xAA, 0xBB, 0xCC};
  EXPECT_EQ(0, std::memcmp(out, mac, 6));
  // Reads ask for set and block 0 and one byte more than the data.
  EXPECT_EQ(Requests("ZQHIPMGetLANConfigurationParameter")[0], "0c/02 01 03 00 00");
  EXPECT_NE(Log().find("len=0x5"), std::string::npos);
}

TEST_F(LanTest, AddressSource) {
  // Parameter 4 holds 2 for DHCP and 1 for a static address. The third case shows that just an
  // exact 1 selects DHCP, so 2 is stored as static and not passed through.
  struct Case {
    uint32_t useDhcp;
    uint8_t sent;
  } cases[] = {{1, 2}, {0, 1}, {2, 1}};
  for (const Case& c : cases) {
    ASSERT_EQ(setNicUseDhcpState(table_, c.useDhcp), 0u);
    EXPECT_EQ(Stored("lan.1.param.4"), std::vector<uint8_t>{c.sent}) << c.useDhcp;
  }
  uint32_t dhcp = 9;
  // 0x12 keeps 2 in its low four bits, which reads as DHCP.
  Put("lan.1.param.4", {0x12});  // high bits ignored
  ASSERT_EQ(getNicUseDhcpState(table_, &dhcp), 0u);
  EXPECT_EQ(dhcp, 1u);
  Put("lan.1.param.4", {0x01});
  ASSERT_EQ(getNicUseDhcpState(table_, &dhcp), 0u);
  EXPECT_EQ(dhcp, 0u);
  Put("lan.1.param.4", {0x03});
  // Source 3 is neither static nor DHCP, and the getter reports that through its status instead of
  // folding it into 0 or 1.
  EXPECT_EQ(getNicUseDhcpState(table_, &dhcp), QELIPMI_UNKNOWN_VALUE);
}

TEST_F(LanTest, VlanWordReadModifyWrite) {
  // The word is stored low byte first, so this is 0x8FFF: id 4095 with the enable bit 15 set.
  // Writing 100 must clear the whole old id and keep bit 15, giving 0x8064.
  Put("lan.1.param.20", {0xFF, 0x8F});
  ASSERT_EQ(setNicVlanID(table_, 100), 0u);
  EXPECT_EQ(Stored("lan.1.param.20"), (std::vector<uint8_t>{0x64, 0x80}));
  // The id takes bits 0-11 whole: 4095 at its edge, and out of a word with
  // every bit set.
  Put("lan.1.param.20", {0x00, 0x80});
  ASSERT_EQ(setNicVlanID(table_, 4095), 0u);
  EXPECT_EQ(Stored("lan.1.param.20"), (std::vector<uint8_t>{0xFF, 0x8F}));
  Put("lan.1.param.20", {0xFF, 0xFF});
  uint16_t id = 0;
  ASSERT_EQ(getNicVlanID(table_, &id), 0u);
  EXPECT_EQ(id, 0xFFF);
  // 0x8123 splits into id 0x123 and the enable bit, so switching the VLAN off below must leave
  // 0x0123.
  Put("lan.1.param.20", {0x23, 0x81});
  ASSERT_EQ(getNicVlanID(table_, &id), 0u);
  EXPECT_EQ(id, 0x123);
  uint32_t on = 9;
  ASSERT_EQ(getNicVlanState(table_, &on), 0u);
  EXPECT_EQ(on, 1u);
  ASSERT_EQ(setNicVlanState(table_, 0), 0u);
  EXPECT_EQ(Stored("lan.1.param.20"), (std::vector<uint8_t>{0x23, 0x01}));
  ASSERT_EQ(setNicVlanState(table_, 2), 0u);  // only exactly 1 enables
  EXPECT_EQ(Stored("lan.1.param.20"), (std::vector<uint8_t>{0x23, 0x01}));
  ASSERT_EQ(setNicVlanState(table_, 1), 0u);
  EXPECT_EQ(Stored("lan.1.param.20"), (std::vector<uint8_t>{0x23, 0x81}));
  // Priority has a parameter of its own and takes no part in the word checked above.
  ASSERT_EQ(setNicVlanPriority(table_, 7), 0u);
  uint8_t priority = 0;
  ASSERT_EQ(getNicVlanPriority(table_, &priority), 0u);
  EXPECT_EQ(priority, 7);
  // A failed read writes nothing.
  ClearLog();
  // The first number is how many matching calls fail, here the one read that setNicVlanID needs
  // before it can merge the id.
  Fault("ZQHIPMGetLANConfigurationParameter 1 cc 0xc1");
  EXPECT_EQ(setNicVlanID(table_, 5), QELIPMI_COMMAND_FAILED);
  EXPECT_EQ(Calls("ZQHIPMSetLANConfigurationParameter"), 0u);
}

TEST_F(LanTest, LimitsRefusedBeforeAnyRequest) {
  // 4096 is one past the 12-bit id, and 8 is one past the 3-bit priority.
  EXPECT_EQ(setNicVlanID(table_, 4096), QELIPMI_INVALID_PARAM);
  EXPECT_EQ(setNicVlanID(table_, 0xFFFF), QELIPMI_INVALID_PARAM);
  EXPECT_EQ(setNicVlanPriority(table_, 8), QELIPMI_INVALID_PARAM);
  EXPECT_EQ(setLanChanPrivLimit(table_, 0), QELIPMI_INVALID_PARAM);
  EXPECT_EQ(setLanChanPrivLimit(table_, 16), QELIPMI_INVALID_PARAM);
  // The low four bits alone would be a valid limit of 4, so the full value has to be checked
  // before any masking.
  EXPECT_EQ(setLanChanPrivLimit(table_, 0x44), QELIPMI_INVALID_PARAM);
  EXPECT_EQ(setNicIpAddr(table_, nullptr), QELIPMI_INVALID_PARAM);
  EXPECT_EQ(getNicIpAddr(nullptr, nullptr), QELIPMI_INVALID_PARAM);
  uint32_t word = 0;
  EXPECT_EQ(getNicVlanState(table_, nullptr), QELIPMI_INVALID_PARAM);
  EXPECT_EQ(getLanChanState(nullptr, &word), QELIPMI_INVALID_PARAM);
  // Reads are counted too, so a check made after the read half of a read-modify-write would also
  // fail here.
  EXPECT_EQ(AllRequests(), 0u);
}

TEST_F(LanTest, ChannelStateKeepsFlagsAndWritesBothStores) {
  Put("channel.1.access.nv", {0x39, 0x44});  // flags 0x38, mode 1; limit 4
  uint32_t on = 0;
  ASSERT_EQ(getLanChanState(table_, &on), 0u);
  // Mode 1 counts as on, although switching the channel on writes mode 2.
  EXPECT_EQ(on, 1u);
  ClearLog();
  ASSERT_EQ(setLanChanState(table_, 1), 0u);
  // 0x7a is 0x40 (non-volatile) + flags 0x38 + mode 2, and 0xba is the same with 0x80 (volatile).
  // The limit byte 04 has its top two bits clear, which leaves the stored limit alone.
  EXPECT_EQ(Requests("ZQHIPMSetChannelAccessInfo"), (std::vector<std::string>{"06/40 01 7a 04", "06/40 01 ba 04"}));
  EXPECT_EQ(Requests("ZQHIPMGetChannelAccessInfo"), std::vector<std::string>{"06/41 01 40"});
  ClearLog();
  ASSERT_EQ(setLanChanState(table_, 0), 0u);
  EXPECT_EQ(Requests("ZQHIPMSetChannelAccessInfo"), (std::vector<std::string>{"06/40 01 78 04", "06/40 01 b8 04"}));
  ASSERT_EQ(getLanChanState(table_, &on), 0u);
  EXPECT_EQ(on, 0u);
  ClearLog();
  ASSERT_EQ(setLanChanPrivLimit(table_, 3), 0u);
  // Here the roles swap: 0x38 has its top bits clear so that the mode is not changed, and limit 3
  // carries the store selector, as 0x43 and then 0x83.
  EXPECT_EQ(Requests("ZQHIPMSetChannelAccessInfo"), (std::vector<std::string>{"06/40 01 38 43", "06/40 01 38 83"}));
  uint32_t limit = 0;
  ASSERT_EQ(getLanChanPrivLimit(table_, &limit), 0u);
  EXPECT_EQ(limit, 3u);
  // A refused non-volatile write leaves out the volatile one.
  ClearLog();
  // The fault hits the first write of the pair, which is the non-volatile one.
  Fault("ZQHIPMSetChannelAccessInfo 1 cc 0xcc");
  EXPECT_EQ(setLanChanState(table_, 1), QELIPMI_COMMAND_FAILED);
  EXPECT_EQ(Calls("ZQHIPMSetChannelAccessInfo"), 1u);
}

TEST_F(LanTest, TimeOutsRetryFourTimes) {
  uint8_t ip[4] = {};
  // Four timed-out tries use up the call, since a fifth would meet no fault and succeed. A wait of
  // 1000 follows each try, the last included.
  Fault("ZQHIPMGetLANConfigurationParameter 4 timeout");
  EXPECT_EQ(getNicIpAddr(table_, ip), QELIPMI_COMMAND_FAILED);
  EXPECT_EQ(g_sleeps, (std::vector<uint32_t>{1000, 1000, 1000, 1000}));
  // The comparison below covers the whole vector, so the earlier waits must go first.
  g_sleeps.clear();
  // Code 0x10c3 is retried as a time-out as well: one wait, then the second try succeeds.
  Fault("ZQHIPMGetLANConfigurationParameter 1 timeout 0x10c3");
  EXPECT_EQ(getNicIpAddr(table_, ip), 0u);
  EXPECT_EQ(g_sleeps, std::vector<uint32_t>{1000});
}

TEST_F(LanTest, ChannelKeyRoundTripNeverLogged) {
  uint8_t key[20];
  // A run of distinct bytes from 0xA0 up is easy to recognise as hex text in the outputs searched
  // below.
  for (int i = 0; i < 20; ++i) key[i] = uint8_t(0xA0 + i);
  // Tracing is turned fully on so that the search covers the trace output too, and is turned off
  // again once the capture ends.
  TraceSetMask(0xFF);
  TraceSetEnable(1);
  testing::internal::CaptureStdout();
  ASSERT_EQ(setChanSecurityKey(table_, kLanKeyIdKg, key), 0u);
  uint8_t back[20] = {};
  ASSERT_EQ(getChanSecurityKey(table_, kLanKeyIdKg, back), 0u);
  const std::string trace = testing::internal::GetCapturedStdout();
  TraceSetEnable(0);
  EXPECT_EQ(0, std::memcmp(key, back, 20));
  const std::string log = Log();
  EXPECT_NE(log.find("len=0x15"), std::string::npos) << log;  // 21 answer bytes asked
  // Both outputs are searched in lower and upper case, since either could print the bytes in its
  // own format.
  for (const std::string& text : {log, trace}) {
    EXPECT_EQ(text.find("a0 a1 a2"), std::string::npos) << text;
    EXPECT_EQ(text.find("A0 A1 A2"), std::string::npos) << text;
  }
  // This shows that the key transfer was logged with its data replaced, so the searches above did
  // not pass merely because nothing was written.
  EXPECT_NE(log.find("bytes hidden"), std::string::npos);
}

}  // namespace
