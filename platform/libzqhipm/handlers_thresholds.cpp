// Cold Reset of the management controller and of the backplane controllers,
// and Get Device ID of the backplane controllers, as the threshold reset of
// IPMI 1.0 hosts addresses them (responders 0x30, 0xC0, 0xC2, 0xC4, 0x20).
// These controllers answer only on a host that has them, which the record
// "thresholds.present" (any byte) says; elsewhere the requests get 0xC1 as
// if no handler were there.
// Records: "thresholds.XX.id" replaces the Get Device ID answer of the
// backplane at address XX (hex), "thresholds.XX.cc" is a completion code it
// answers instead; "thresholds.XX.resets" counts the Cold Resets it took.
#include <cstdio>
#include <iterator>
#include <string>

#include "sim_registry.h"
#include "sim_state.h"

namespace {

using namespace qelsim;

std::string ThresholdsKey(uint8_t responder, const char* what) {
  char key[40];
  std::snprintf(key, sizeof key, "thresholds.%02x.%s", responder, what);
  return key;
}

// Eleven bytes: device id, revision, firmware 1.00, IPMI 1.0, no extras.
constexpr uint8_t kDefaultBackplaneId[] = {0x01, 0x01, 0x01, 0x00, 0x10, 0x00, 0xA2, 0x02, 0x00, 0x00, 0x00};

bool AnswerStoredCode(const SimRequest& rq, SimAnswer& an) {
  std::vector<uint8_t> present;
  if (!StoreGet("thresholds.present", &present)) {
    an.completionCode = kCcInvalidCommand;
    return true;
  }
  std::vector<uint8_t> cc;
  if (!StoreGet(ThresholdsKey(rq.responder, "cc"), &cc) || cc.empty() || cc[0] == 0) return false;
  an.completionCode = cc[0];
  return true;
}

void BackplaneDeviceId(const SimRequest& rq, SimAnswer& an) {
  if (AnswerStoredCode(rq, an)) return;
  std::vector<uint8_t> id;
  if (StoreGet(ThresholdsKey(rq.responder, "id"), &id)) an.data = id;
  else an.data.assign(std::begin(kDefaultBackplaneId), std::end(kDefaultBackplaneId));
}

void ColdReset(const SimRequest& rq, SimAnswer& an) {
  if (!rq.data.empty()) {
    an.completionCode = kCcRequestLengthInvalid;
    return;
  }
  if (AnswerStoredCode(rq, an)) return;
  StoreAddCounter(ThresholdsKey(rq.responder, "resets"), 1);
}

constexpr uint8_t kApp = 0x06;
constexpr SimHandlerRow kRows[] = {
    {.responder = 0x20, .netFn = kApp, .command = 0x02, .name = "Cold Reset", .handle = ColdReset},
    {.responder = 0x30, .netFn = kApp, .command = 0x02, .name = "Cold Reset", .handle = ColdReset},
    {.responder = 0xC0, .netFn = kApp, .command = 0x02, .name = "Cold Reset", .handle = ColdReset},
    {.responder = 0xC2, .netFn = kApp, .command = 0x02, .name = "Cold Reset", .handle = ColdReset},
    {.responder = 0xC4, .netFn = kApp, .command = 0x02, .name = "Cold Reset", .handle = ColdReset},
    {.responder = 0xC2, .netFn = kApp, .command = 0x01, .name = "Get Device ID", .handle = BackplaneDeviceId},
    {.responder = 0xC4, .netFn = kApp, .command = 0x01, .name = "Get Device ID", .handle = BackplaneDeviceId},
};
const SimHandlerTable kTable{kRows};

}  // namespace
