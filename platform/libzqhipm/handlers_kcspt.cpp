// The command middleware behind the KCS pass-through: only its readiness
// query. The record "kcspt.middleware" (one byte, 1 ready) stands for the
// middleware; without it the middleware is absent.
#include "sim_registry.h"
#include "sim_state.h"

namespace {

using namespace qelsim;

constexpr const char* kKeyMiddleware = "kcspt.middleware";

void MiddlewareQuery(const SimRequest& rq, SimAnswer& an) {
  if (rq.data.size() != 2) {
    an.completionCode = kCcRequestLengthInvalid;
    return;
  }
  std::vector<uint8_t> ready;
  bool present = StoreGet(kKeyMiddleware, &ready) && !ready.empty() && ready[0] == 1;
  an.data = {0x00, uint8_t(present ? 1 : 0)};
}

constexpr SimHandlerRow kRows[] = {
    {.netFn = 0x30, .command = 0xD2, .subCommand = 3, .name = "Pass-through middleware query",
     .handle = MiddlewareQuery},
};
const SimHandlerTable kTable{kRows};

}  // namespace
