// The flasher's OEM requests: the controller feature query (model number
// and generation) and attaching the controller's virtual USB device, which
// the flash engine of the libipmi.so.1 stand-in requires before a session
// on USB can be opened. The running firmware comes from Get Device ID
// (handlers_identity.cpp); a finished flash rewrites that record.
#include <array>

#include "sim_registry.h"
#include "sim_state.h"

namespace {

using namespace qelsim;

// Records of this topic.
constexpr const char* kKeyFeature = "flasher.feature";
constexpr const char* kKeyAttached = "flasher.attached";

// Answer data of the feature query: model number at 4, generation at 5.
constexpr std::array<uint8_t, 6> kDefaultFeature = {0x00, 0x00, 0x00, 0x00, 0x03, 0x06};
constexpr std::array<uint8_t, 1> kAttached = {0x01};

void GetTovikFeature(const SimRequest& rq, SimAnswer& an) {
  if (!rq.data.empty()) {
    an.completionCode = kCcRequestLengthInvalid;
    return;
  }
  an.data = StoreGetOr(kKeyFeature, kDefaultFeature);
  an.data.resize(kDefaultFeature.size());
}

void AttachVirtualUsb(const SimRequest& rq, SimAnswer& an) {
  if (!rq.data.empty()) {
    an.completionCode = kCcRequestLengthInvalid;
    return;
  }
  StorePut(kKeyAttached, kAttached);
}

constexpr SimHandlerRow kRows[] = {
    {.netFn = 0x30, .command = 0xBD, .name = "Get Tovik Feature", .handle = GetTovikFeature},
    {.netFn = 0x2E, .command = 0x19, .name = "Attach Virtual USB Device", .handle = AttachVirtualUsb},
};
const SimHandlerTable kTable{kRows};

}  // namespace
