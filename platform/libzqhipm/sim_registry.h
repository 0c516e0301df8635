// Command handlers of the simulated controller.
//
// Every request, whichever library function carried it, is answered by one
// handler row keyed by (responder, netFn, command) and optionally by the
// first request data byte (an OEM sub-command). To add handlers, write a new
// file handlers_<topic>.cpp in this folder (the build picks it up) with
//
//   namespace {
//   void GetThing(const qelsim::SimRequest& rq, qelsim::SimAnswer& an) { ... }
//   constexpr qelsim::SimHandlerRow kRows[] = {
//       {.netFn = 0x30, .command = 0xC9, .name = "Get Thing", .handle = GetThing},
//   };
//   const qelsim::SimHandlerTable kTable{kRows};
//   }  // namespace
//
// A row with .subCommand >= 0 wins over a row without one. Keep state in the
// record store (sim_state.h) under keys that start with your topic.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qelsim {

constexpr uint8_t kBmcAddress = 0x20;

struct SimRequest {
  uint8_t responder = kBmcAddress;
  uint8_t netFn = 0;
  uint8_t lun = 0;
  uint8_t command = 0;
  std::vector<uint8_t> data;
};

struct SimAnswer {
  uint8_t completionCode = 0;
  std::vector<uint8_t> data;  // answer data after the completion code
};

// Completion codes the handlers use.
constexpr uint8_t kCcInvalidCommand = 0xC1;
constexpr uint8_t kCcTimeout = 0xC3;
constexpr uint8_t kCcRequestLengthInvalid = 0xC7;
constexpr uint8_t kCcParameterOutOfRange = 0xC9;
constexpr uint8_t kCcNotPresent = 0xCB;
constexpr uint8_t kCcInvalidDataField = 0xCC;

// Request or answer bytes that the request log must not show.
constexpr uint8_t kSecretRequest = 1;
constexpr uint8_t kSecretAnswer = 2;

using SimHandler = void (*)(const SimRequest& request, SimAnswer& answer);

struct SimHandlerRow {
  uint8_t responder = kBmcAddress;
  uint8_t netFn = 0;
  uint8_t command = 0;
  int16_t subCommand = -1;
  uint8_t secret = 0;
  const char* name = "";
  SimHandler handle = nullptr;
};

// Registers a file's rows for the life of the library.
class SimHandlerTable {
 public:
  explicit SimHandlerTable(std::span<const SimHandlerRow> rows);
};

// A second engine behind the same functions (e.g. a real BMC over IPMI
// LAN): a route answers the requests it takes and returns true; the others
// go to the handler rows. nullptr removes the route.
using SimRoute = bool (*)(const SimRequest& request, SimAnswer& answer);
void SimSetRoute(SimRoute route);
// Answers one request: the route first, then the rows; no row gives 0xC1.
void SimDispatch(const SimRequest& request, SimAnswer& answer);

// The row that answers a request, or nullptr.
const SimHandlerRow* SimFindHandler(const SimRequest& request);
// Requests whose bytes are secret even without a handler.
uint8_t SimSecretOf(const SimRequest& request);

}  // namespace qelsim
