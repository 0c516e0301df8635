// Get SEL Time and Set SEL Time (storage, 0x48 and 0x49): the clock is the
// store's "sel.time" (4 bytes, little-endian), a fixed value by default.
#include "sim_registry.h"
#include "sim_state.h"

namespace {

using namespace qelsim;

constexpr const char* kKeySelTime = "sel.time";
// 2026-01-01 00:00:00 UTC.
constexpr uint8_t kDefaultSelTime[4] = {0x00, 0xB9, 0x55, 0x69};

void GetSelTime(const SimRequest&, SimAnswer& an) { an.data = StoreGetOr(kKeySelTime, kDefaultSelTime); }

void SetSelTime(const SimRequest& rq, SimAnswer& an) {
  if (rq.data.size() != 4) {
    an.completionCode = kCcRequestLengthInvalid;
    return;
  }
  StorePut(kKeySelTime, rq.data);
}

constexpr SimHandlerRow kRows[] = {
    {.netFn = 0x0A, .command = 0x48, .name = "Get SEL Time", .handle = GetSelTime},
    {.netFn = 0x0A, .command = 0x49, .name = "Set SEL Time", .handle = SetSelTime},
};
const SimHandlerTable kTable{kRows};

}  // namespace
