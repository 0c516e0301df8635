// The decoder's walk of the SDR repository: once until it is told to read
// again, on copies of the records, the first record of a sensor number and
// the first FRU locator of an entity taken.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "access/sel/sel_decoder.h"
#include "sel_sdr_builders.h"

namespace {

using sdr_build::Compact;
using sdr_build::FruLocator;
using sdr_build::Sdr;

// A full record of another owner.
Sdr Owned(uint8_t owner, uint8_t sensor, uint8_t entityId, uint8_t instance, const std::string& name) {
  Sdr r = sdr_build::Full(sensor, 0x00, entityId, instance, name);
  r[5] = owner;
  return r;
}

// The walk hands out one buffer that each step overwrites, as the host
// library hands out records that go with the next step.
std::vector<Sdr> g_sdrs;
Sdr g_current;
size_t g_position = 0;
size_t g_steps = 0;
size_t g_copies = 0;
std::vector<uint32_t> g_contexts;

const uint8_t* Step() {
  ++g_steps;
  if (g_position >= g_sdrs.size()) {
    g_current.fill(0xEE);
    return nullptr;
  }
  g_current = g_sdrs[g_position++];
  return g_current.data();
}
const uint8_t* First(uint32_t context) {
  g_contexts.push_back(context);
  g_position = 0;
  return Step();
}
const uint8_t* Next(const uint8_t*, uint32_t) { return Step(); }
void Copy(const uint8_t* record, uint8_t* copy) {
  ++g_copies;
  std::memcpy(copy, record, 64);
}

std::array<uint8_t, 16> Event(uint8_t owner, uint8_t sensor, uint8_t sensorType, uint8_t eventType, uint8_t ed1) {
  return {0x01, 0x00, 0x02, 0x15, 0x65, 0x6E, 0x4D, owner, 0x00, 0x04, sensorType, sensor, eventType, ed1, 0xFF, 0xFF};
}

class SdrIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_sdrs = {FruLocator(0x0B, 2, "NIC Card"),    Compact(0x50, 4, 0x1A, 1, "Bay"),
              Owned(0x20, 0x51, 0x1A, 1, "Hidden"), Owned(0x20, 0x70, 0x0B, 2, "Card"),
              Owned(0x22, 0x70, 0x0B, 3, "Card"),   FruLocator(0x0B, 2, "Later Name")};
    g_steps = g_copies = 0;
    g_contexts.clear();
    Use(nullptr);
  }
  void TearDown() override { sel::setSdrCallbacks(nullptr); }

  void Use(sel::SdrCopyFn copy) {
    const sel::SelDecoderCallbacks callbacks{First, Next, copy};
    sel::setSdrCallbacks(&callbacks);
  }
  std::string Decode(const std::array<uint8_t, 16>& record, uint32_t context = 0) {
    char date[32], event[256];
    const uint16_t dateLength = sizeof date, eventLength = sizeof event;
    uint8_t severity = 0;
    if (sel::selRecordToText(record.data(), nullptr, date, &dateLength, event, &eventLength, &severity, context) != 0)
      return "failed";
    return event;
  }
};

TEST_F(SdrIndexTest, FirstRecordOfANumberAndFirstLocatorOfAnEntity) {
  const struct {
    std::array<uint8_t, 16> record;
    const char* event;
  } cases[] = {
      // 0x51 lies inside the compact record at 0x50: its own record is never taken.
      {Event(0x20, 0x50, 0x0D, 0x6F, 0x00), "Drive Bay 0 is installed."},
      {Event(0x20, 0x51, 0x0D, 0x6F, 0x00), "Drive Bay 1 is installed."},
      {Event(0x20, 0x53, 0x0D, 0x6F, 0x00), "Drive Bay 3 is installed."},
      {Event(0x20, 0x54, 0x0D, 0x6F, 0x00), "Drive is installed."},
      {Event(0x20, 0x70, 0x17, 0x0A, 0x00), "The NIC Card is in a running state."},
      {Event(0x22, 0x70, 0x17, 0x0A, 0x00), "The add-in card is in a running state."},
      {Event(0x21, 0x70, 0x17, 0x0A, 0x00), "The is in a running state."},
  };
  for (const auto& c : cases) EXPECT_EQ(Decode(c.record), c.event);
}

TEST_F(SdrIndexTest, OneWalkOnCopiesUntilToldToReadAgain) {
  const auto bay = Event(0x20, 0x52, 0x0D, 0x6F, 0x00);
  const auto card = Event(0x20, 0x70, 0x17, 0x0A, 0x00);
  const auto post = Event(0x20, 0x52, 0x0F, 0x6F, 0xAF);
  const size_t walk = g_sdrs.size() + 1;  // every record, then the end
  EXPECT_EQ(Decode(post), "POST fatal error detected.");
  EXPECT_EQ(g_steps, 0u);  // a record without a sensor reads no SDR
  EXPECT_EQ(Decode(bay), "Drive Bay 2 is installed.");
  EXPECT_EQ(Decode(card), "The NIC Card is in a running state.");
  EXPECT_EQ(Decode(bay), "Drive Bay 2 is installed.");
  EXPECT_EQ(g_steps, walk);
  // What the walk handed out is gone; the decoder kept its own copies.
  g_sdrs = {Owned(0x20, 0x52, 0x07, 1, "Changed")};
  EXPECT_EQ(Decode(card), "The NIC Card is in a running state.");
  EXPECT_EQ(g_steps, walk);
  sel::selDecoderForgetSdrs();
  EXPECT_EQ(Decode(card), "The is in a running state.");
  EXPECT_EQ(Decode(bay), "Drive Changed is installed.");
  EXPECT_EQ(g_steps, walk + 2);
  // Another walk context, or the callbacks set again, read once more.
  EXPECT_EQ(Decode(bay, 7), "Drive Changed is installed.");
  EXPECT_EQ(Decode(bay, 7), "Drive Changed is installed.");
  Use(nullptr);
  EXPECT_EQ(Decode(bay, 7), "Drive Changed is installed.");
  sel::selDecoderShutdown();
  EXPECT_EQ(Decode(bay, 7), "Drive Changed is installed.");
  EXPECT_EQ(g_contexts, (std::vector<uint32_t>{0, 0, 7, 7, 7}));
}

TEST_F(SdrIndexTest, ACopyFunctionCopiesEachRecordOnce) {
  Use(Copy);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Decode(Event(0x20, 0x51, 0x0D, 0x6F, 0x00)), "Drive Bay 1 is installed.");
    EXPECT_EQ(Decode(Event(0x22, 0x70, 0x17, 0x0A, 0x00)), "The add-in card is in a running state.");
  }
  EXPECT_EQ(g_copies, g_sdrs.size());
}

}  // namespace
