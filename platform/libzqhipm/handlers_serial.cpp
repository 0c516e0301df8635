// Serial/modem (network function 0x0C, commands 0x10 set and 0x11 get) and
// serial-over-LAN (0x21 set, 0x22 get) configuration parameters. Each kept
// parameter has its length and a check of the values the controller takes;
// others answer "parameter not supported". Stored per channel as
// "serial.C.P" and "sol.C.P".
#include <array>
#include <string>

#include "sim_registry.h"
#include "sim_state.h"

namespace {

using namespace qelsim;

constexpr uint8_t kCcParameterNotSupported = 0x80;
constexpr uint8_t kRevision = 0x11;

struct ParamRow {
  uint8_t parameter;
  uint8_t length;
  std::array<uint8_t, 2> defaults;
  bool (*valid)(const uint8_t* data);
};

bool Any(const uint8_t*) { return true; }
bool RateCode(uint8_t code) { return code == 0 || (code >= 6 && code <= 10); }

// Serial: connection mode (basic 1, terminal 4), messaging (bit rate in
// the low nibble of byte 1), terminal mode.
constexpr ParamRow kSerialParams[] = {
    {3, 1, {0x04, 0}, Any},
    {7, 2, {0x00, 0x0A}, [](const uint8_t* d) { return (d[1] & 0x0F) >= 6 && (d[1] & 0x0F) <= 10; }},
    {29, 2, {0x02, 0x11}, Any},
};
// SOL: enable, minimum privilege (2 to 4), interval and threshold (not 0),
// the non-volatile and volatile bit rates.
constexpr ParamRow kSolParams[] = {
    {1, 1, {0x01, 0}, Any},
    {2, 1, {0x02, 0}, [](const uint8_t* d) { return (d[0] & 0x0F) >= 2 && (d[0] & 0x0F) <= 4; }},
    {3, 2, {0x0A, 0x64}, [](const uint8_t* d) { return d[0] != 0 && d[1] != 0; }},
    {5, 1, {0x0A, 0}, [](const uint8_t* d) { return RateCode(d[0]); }},
    {6, 1, {0x0A, 0}, [](const uint8_t* d) { return RateCode(d[0]); }},
};

template <size_t N>
const ParamRow* Find(const ParamRow (&rows)[N], uint8_t parameter) {
  for (const ParamRow& row : rows)
    if (row.parameter == parameter) return &row;
  return nullptr;
}

std::string Key(const char* family, uint8_t channel, uint8_t parameter) {
  return std::string(family) + "." + std::to_string(channel) + "." + std::to_string(parameter);
}

template <size_t N>
void Get(const char* family, const ParamRow (&rows)[N], const SimRequest& rq, SimAnswer& an) {
  if (rq.data.size() != 4) {
    an.completionCode = kCcRequestLengthInvalid;
    return;
  }
  const ParamRow* row = Find(rows, rq.data[1]);
  if (row == nullptr) {
    an.completionCode = kCcParameterNotSupported;
    return;
  }
  an.data = {kRevision};
  if (rq.data[0] & 0x80) return;  // revision only
  const std::vector<uint8_t> value =
      StoreGetOr(Key(family, rq.data[0] & 0x0F, row->parameter), std::span(row->defaults.data(), row->length));
  an.data.insert(an.data.end(), value.begin(), value.begin() + row->length);
}

template <size_t N>
void Set(const char* family, const ParamRow (&rows)[N], const SimRequest& rq, SimAnswer& an) {
  if (rq.data.size() < 2) {
    an.completionCode = kCcRequestLengthInvalid;
    return;
  }
  const ParamRow* row = Find(rows, rq.data[1]);
  if (row == nullptr) {
    an.completionCode = kCcParameterNotSupported;
    return;
  }
  if (rq.data.size() != 2u + row->length) {
    an.completionCode = kCcRequestLengthInvalid;
    return;
  }
  if (!row->valid(rq.data.data() + 2)) {
    an.completionCode = kCcInvalidDataField;
    return;
  }
  StorePut(Key(family, rq.data[0] & 0x0F, row->parameter), std::span(rq.data.data() + 2, row->length));
}

void GetSerial(const SimRequest& rq, SimAnswer& an) { Get("serial", kSerialParams, rq, an); }
void SetSerial(const SimRequest& rq, SimAnswer& an) { Set("serial", kSerialParams, rq, an); }
void GetSol(const SimRequest& rq, SimAnswer& an) { Get("sol", kSolParams, rq, an); }
void SetSol(const SimRequest& rq, SimAnswer& an) { Set("sol", kSolParams, rq, an); }

constexpr SimHandlerRow kRows[] = {
    {.netFn = 0x0C, .command = 0x10, .name = "Set Serial/Modem Configuration", .handle = SetSerial},
    {.netFn = 0x0C, .command = 0x11, .name = "Get Serial/Modem Configuration", .handle = GetSerial},
    {.netFn = 0x0C, .command = 0x21, .name = "Set SOL Configuration", .handle = SetSol},
    {.netFn = 0x0C, .command = 0x22, .name = "Get SOL Configuration", .handle = GetSol},
};
const SimHandlerTable kTable{kRows};

}  // namespace
