// Controller kind, responder address and channel numbers.
#include "access_fixture.h"

namespace {

struct KindCase {
  uint8_t state;
  int type;
  unsigned specific;
  int present;
  size_t rawRequests;  // is_OVLEK_present reads the sensor itself
};

TEST_F(AccessTest, ControllerKinds) {
  const KindCase cases[] = {
      {0x81, 1, 1, 1, 0},  // current modular
      {0x8F, 0, 2, 1, 0},  // previous modular
      {0x07, 0, 3, 0, 1},  // older monolithic
      {0x01, 0, 4, 1, 1},  // current monolithic
      {0x02, 0, 0, 0, 1},
  };
  for (const KindCase& c : cases) {
    SeedModuleState(c.state);
    Start();
    EXPECT_EQ(ovlekPresent, c.state);
    EXPECT_EQ(getQelType(), c.type) << int(c.state);
    EXPECT_EQ(getSpecificQelType(), c.specific) << int(c.state);
    // Drops the requests Start made, so the count below covers is_OVLEK_present alone.
    ClearLog();
    EXPECT_EQ(is_OVLEK_present(table_), c.present) << int(c.state);
    EXPECT_EQ(Calls("ZQHIPMCommand"), c.rawRequests) << int(c.state);
    EXPECT_EQ(QelExtCheckReady(table_), QELIPMI_SUCCESS);
    // The next round starts the same table again, so this one must be shut down first. After the
    // last round TearDown calls QelIpmiUninit once more.
    QelIpmiUninit(table_);
  }
}

TEST_F(AccessTest, UnreadableSensorCountsAsPresent) {
  qelsim::StorePut(qelsim::SensorKey(qelsim::kModuleStatusSensor, ".cc"), std::vector<uint8_t>{0xCB});
  Start();
  uint32_t word = 0;
  EXPECT_EQ(getQelStatus(table_, &word), QELIPMI_COMMAND_FAILED);
  // The word is filled in even when the read fails, so callers must go by the status.
  EXPECT_EQ(word, kQelReadinessBits);
  EXPECT_EQ(getQelType(), 0);
  EXPECT_EQ(getSpecificQelType(), 0u);
  EXPECT_EQ(g_IpmiQelRSSA, kQelDefaultRssa);
  EXPECT_EQ(is_OVLEK_present(table_), 1);
}

TEST_F(AccessTest, ProbeArgumentsAreChecked) {
  Start();
  uint32_t word = 0;
  EXPECT_EQ(getQelStatus(nullptr, &word), QELIPMI_INVALID_PARAM);
  EXPECT_EQ(getQelStatus(table_, nullptr), QELIPMI_INVALID_PARAM);
  EXPECT_EQ(word, 0u);
}

TEST_F(AccessTest, ChannelDiscovery) {
  SeedChannel(2, 0);
  SeedChannel(3, qelsim::kMediumLan);
  SeedChannel(5, qelsim::kMediumSerial);
  SeedChannel(6, qelsim::kMediumLan);
  Start();
  QelIpmiPrivateData* data = table_->pPrivateData;
  // ipmb starts at 9 because 0 is the expected answer and has to be seen written.
  uint8_t lan = 0, serial = 0, ipmb = 9, present = 0, system = 0;
  ClearLog();
  EXPECT_EQ(getLanChanNumb(data, &lan), QELIPMI_SUCCESS);
  // One discovery of seven requests finds all the numbers; the four getters after it add none.
  EXPECT_EQ(Calls("ZQHIPMGetChannelInfo"), 7u);
  EXPECT_EQ(getSerialChanNumb(data, &serial), QELIPMI_SUCCESS);
  EXPECT_EQ(getIpmbChanNumb(data, &ipmb), QELIPMI_SUCCESS);
  EXPECT_EQ(getPresentChanNumb(data, &present), QELIPMI_SUCCESS);
  EXPECT_EQ(getSystemChanNumb(data, &system), QELIPMI_SUCCESS);
  EXPECT_EQ(lan, 6);  // the later LAN channel wins
  EXPECT_EQ(serial, 5);
  EXPECT_EQ(ipmb, 0);
  EXPECT_EQ(present, 0x0E);
  EXPECT_EQ(system, 0x0F);
  // Discovered once per run.
  EXPECT_EQ(Calls("ZQHIPMGetChannelInfo"), 7u);
  EXPECT_EQ(getLanChanNumb(data, nullptr), QELIPMI_INVALID_PARAM);
  EXPECT_EQ(getLanChanNumb(nullptr, &lan), QELIPMI_INVALID_PARAM);
}

TEST_F(AccessTest, ChannelAnsweredAsNotPresentIsSkipped) {
  Start();
  // Both 0xcb and 0xcc mean the channel does not exist, so discovery goes on to the next, and as
  // neither is a time-out nothing sleeps.
  Fault("06/42/03 1 cc 0xcb");
  Fault("06/42/04 1 cc 0xcc");
  uint8_t lan = 0;
  EXPECT_EQ(getLanChanNumb(table_->pPrivateData, &lan), QELIPMI_SUCCESS);
  EXPECT_EQ(lan, 1);
  EXPECT_TRUE(g_sleeps.empty());
}

TEST_F(AccessTest, ChannelDiscoveryFailureKeepsNothing) {
  Start();
  QelIpmiPrivateData* data = table_->pPrivateData;
  // Four time-outs use up every try for channel 2, with a sleep after each.
  Fault("06/42/02 4 timeout");
  uint8_t lan = 0x55;
  EXPECT_EQ(getLanChanNumb(data, &lan), QELIPMI_COMMAND_FAILED);
  EXPECT_EQ(lan, 0x55);
  // Nothing is marked as found, which is what makes a later call discover again.
  EXPECT_EQ(data->channels.found, 0u);
  EXPECT_EQ(g_sleeps.size(), 4u);
  // A completion code other than "no such channel" fails as well.
  Fault("06/42/04 1 cc 0xc1");
  EXPECT_EQ(getSerialChanNumb(data, &lan), QELIPMI_COMMAND_FAILED);
  // The next call starts again from the defaults.
  uint8_t serial = 0;
  EXPECT_EQ(getSerialChanNumb(data, &serial), QELIPMI_SUCCESS);
  EXPECT_EQ(serial, 2);
  EXPECT_EQ(data->channels.found, 1u);
}

}  // namespace
