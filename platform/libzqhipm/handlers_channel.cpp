// Get Channel Info, Get and Set Channel Access.
#include "sim_records.h"
#include "sim_registry.h"
#include "sim_state.h"

namespace {

using namespace qelsim;

constexpr uint8_t kMaxChannel = 0x0F;
// The top two bits of an access byte choose which copy it concerns. The values 0x00 and 0xC0 match
// neither copy: Get refuses them, and Set leaves that byte unchanged.
constexpr uint8_t kSelectMask = 0xC0;
constexpr uint8_t kSelectNonVolatile = 0x40;
constexpr uint8_t kSelectVolatile = 0x80;

// The channel's info record, or false when there is no such channel.
bool Info(uint8_t channel, std::vector<uint8_t>* info) {
  if (channel > kMaxChannel) return false;
  // A stored record takes precedence over the built-in one, so a channel can be changed or hidden
  // through the store.
  auto fallback = ChannelInfo(channel, DefaultMedium(channel));
  *info = StoreGetOr(ChannelKey(channel, "info"), fallback);
  // A zero in the second byte marks the channel as absent, so a stored record needs at least two
  // bytes.
  return (*info)[1] != 0;
}

// Anything but the non-volatile selector maps to the volatile key, so callers must validate the
// selector first.
const char* AccessSuffix(uint8_t select) { return select == kSelectNonVolatile ? "access.nv" : "access.vol"; }

void GetChannelInfo(const SimRequest& rq, SimAnswer& an) {
  if (rq.data.size() != 1) {
    an.completionCode = kCcRequestLengthInvalid;
    return;
  }
  std::vector<uint8_t> info;
  if (!Info(rq.data[0] & 0x0F, &info)) {
    an.completionCode = kCcInvalidDataField;
    return;
  }
  an.data = info;
}

void GetChannelAccess(const SimRequest& rq, SimAnswer& an) {
  if (rq.data.size() != 2) {
    an.completionCode = kCcRequestLengthInvalid;
    return;
  }
  const uint8_t channel = rq.data[0] & 0x0F;
  const uint8_t select = rq.data[1] & kSelectMask;
  std::vector<uint8_t> info;
  if (!Info(channel, &info) || (select != kSelectNonVolatile && select != kSelectVolatile)) {
    an.completionCode = kCcInvalidDataField;
    return;
  }
  an.data = StoreGetOr(ChannelKey(channel, AccessSuffix(select)), kDefaultChannelAccess);
}

// The two access bytes choose their copies independently. Data bytes 0x42 and 0x84 after the
// channel store 0x02 as byte 0 of the non-volatile copy and 0x04 as byte 1 of the volatile copy.
void SetChannelAccess(const SimRequest& rq, SimAnswer& an) {
  if (rq.data.size() != 3) {
    an.completionCode = kCcRequestLengthInvalid;
    return;
  }
  const uint8_t channel = rq.data[0] & 0x0F;
  std::vector<uint8_t> info;
  if (!Info(channel, &info)) {
    an.completionCode = kCcInvalidDataField;
    return;
  }
  for (uint8_t select : {kSelectNonVolatile, kSelectVolatile}) {
    std::string key = ChannelKey(channel, AccessSuffix(select));
    // Starts from the current pair so that the byte not selected for this copy keeps its value.
    std::vector<uint8_t> stored = StoreGetOr(key, kDefaultChannelAccess);
    bool changed = false;
    if ((rq.data[1] & kSelectMask) == select) {
      stored[0] = rq.data[1] & 0x3F;
      changed = true;
    }
    if ((rq.data[2] & kSelectMask) == select) {
      stored[1] = rq.data[2] & 0x0F;
      changed = true;
    }
    if (changed) StorePut(key, stored);
  }
}

constexpr SimHandlerRow kRows[] = {
    {.netFn = 0x06, .command = 0x40, .name = "Set Channel Access", .handle = SetChannelAccess},
    {.netFn = 0x06, .command = 0x41, .name = "Get Channel Access", .handle = GetChannelAccess},
    {.netFn = 0x06, .command = 0x42, .name = "Get Channel Info", .handle = GetChannelInfo},
};
const SimHandlerTable kTable{kRows};

}  // namespace
