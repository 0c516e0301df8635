// Platform event filtering: Get/Set PEF Configuration Parameters (the event
// filter table, parameter 6, and the alert policy table, parameter 9),
// Alert Immediate, and the IPv6 alert destinations of system-information
// parameter 0xF0.
//   "pef.6.N"     the 20 bytes of event filter N (1-39)
//   "pef.9.N"     the 3 bytes of alert policy entry N (1-15)
//   "pet6.N"      the IPv6 destination text of destination N (1-4)
//   journal       "alert immediate channel C destination D string S"
#include "handlers_pef.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "sim_state.h"

namespace {

using namespace qelsim;

constexpr uint8_t kRevision = 0x11;
constexpr uint8_t kCcParamNotSupported = 0x80;
constexpr uint8_t kFilters = 39;
constexpr uint8_t kPolicies = 15;
constexpr size_t kFilterBytes = 20;
constexpr size_t kPolicyBytes = 3;
constexpr size_t kIpv6First = 11, kIpv6Block = 16;

std::string Key(const char* topic, unsigned number) {
  char key[32];
  std::snprintf(key, sizeof key, "%s.%u", topic, number);
  return key;
}

// Default filters: thirteen sensor watches, each at warning, critical and
// normal severity (the normal ones are not shown by the program).
struct Watch {
  uint8_t sensorType;
  uint8_t trigger;
  uint8_t mask;
};
constexpr Watch kWatches[13] = {
    {0x01, 0x01, 0x00}, {0x02, 0x01, 0x00}, {0x04, 0x01, 0x00}, {0x07, 0x6F, 0x00}, {0x08, 0x6F, 0x00},
    {0x0C, 0x6F, 0x00}, {0x10, 0x6F, 0x00}, {0x23, 0x6F, 0x00}, {0x29, 0x6F, 0x00}, {0x05, 0x6F, 0x00},
    {0x08, 0xEF, 0x00}, {0x14, 0xEF, 0x00}, {0x0B, 0x0B, 0x02},
};
constexpr uint8_t kSeverities[3] = {0x08, 0x10, 0x04};
static_assert(std::size(kWatches) * std::size(kSeverities) == kFilters);

std::vector<uint8_t> DefaultFilter(uint8_t number) {
  const Watch& w = kWatches[(number - 1) / 3];
  std::vector<uint8_t> entry(kFilterBytes, 0);
  entry[0] = 0x80;                            // configuration: enabled
  entry[1] = 0x01;                            // action: alert
  entry[2] = 0x01;                            // policy number
  entry[3] = kSeverities[(number - 1) % 3];   // event severity
  entry[4] = 0xFF;                            // generator: any
  entry[5] = 0xFF;
  entry[6] = w.sensorType;
  entry[7] = 0xFF;                            // sensor number: any
  entry[8] = w.trigger;
  entry[9] = w.mask == 0 ? 0xFF : w.mask;     // event data 1 offset mask
  entry[10] = 0xFF;
  return entry;
}

std::vector<uint8_t> DefaultPolicy(uint8_t entry) {
  const uint8_t destination = uint8_t((entry - 1) % 4 + 1);
  return {uint8_t(0x10 | 0x08), uint8_t(0x10 | destination), 0x00};  // policy 1, enabled; channel 1
}

void GetPef(const SimRequest& rq, SimAnswer& an) {
  if (rq.data.size() != 3) {
    an.completionCode = kCcRequestLengthInvalid;
    return;
  }
  const uint8_t parameter = rq.data[0] & 0x7F;
  const uint8_t set = rq.data[1];
  an.data.push_back(kRevision);
  if (rq.data[0] & 0x80) return;
  if (parameter == 6 && set >= 1 && set <= kFilters) {
    std::vector<uint8_t> entry = StoreGetOr(Key("pef.6", set), DefaultFilter(set));
    entry.resize(kFilterBytes, 0);
    an.data.push_back(set);
    an.data.insert(an.data.end(), entry.begin(), entry.end());
  } else if (parameter == 9 && set >= 1 && set <= kPolicies) {
    std::vector<uint8_t> entry = StoreGetOr(Key("pef.9", set), DefaultPolicy(set));
    entry.resize(kPolicyBytes, 0);
    an.data.push_back(set);
    an.data.insert(an.data.end(), entry.begin(), entry.end());
  } else if (parameter == 5) {  // number of event filters
    an.data.push_back(kFilters);
  } else if (parameter == 8) {  // number of alert policy entries
    an.data.push_back(kPolicies);
  } else {
    an.data.clear();
    an.completionCode = parameter == 6 || parameter == 9 ? kCcParameterOutOfRange : kCcParamNotSupported;
  }
}

void SetPef(const SimRequest& rq, SimAnswer& an) {
  if (rq.data.size() < 2) {
    an.completionCode = kCcRequestLengthInvalid;
    return;
  }
  const uint8_t parameter = rq.data[0] & 0x7F;
  const uint8_t set = rq.data[1] & 0x7F;
  const size_t length = parameter == 6 ? kFilterBytes : parameter == 9 ? kPolicyBytes : 0;
  if (length == 0) {
    an.completionCode = kCcParamNotSupported;
    return;
  }
  if (rq.data.size() != 2 + length) {
    an.completionCode = kCcRequestLengthInvalid;
    return;
  }
  if (set < 1 || set > (parameter == 6 ? kFilters : kPolicies)) {
    an.completionCode = kCcParameterOutOfRange;
    return;
  }
  StorePut(Key(parameter == 6 ? "pef.6" : "pef.9", set), std::vector<uint8_t>(rq.data.begin() + 2, rq.data.end()));
}

void PefCapabilities(const SimRequest&, SimAnswer& an) { an.data = {0x51, 0x3F, kFilters}; }

void AlertImmediate(const SimRequest& rq, SimAnswer& an) {
  if (rq.data.size() < 3) {
    an.completionCode = kCcRequestLengthInvalid;
    return;
  }
  char line[96];
  std::snprintf(line, sizeof line, "alert immediate channel %u destination %u string %u", rq.data[0] & 0x0F,
                rq.data[1] & 0x0F, rq.data[2] & 0x7F);
  Journal(line);
  an.data = {0x00};
}

constexpr SimHandlerRow kRows[] = {
    {.netFn = 0x04, .command = 0x10, .name = "Get PEF Capabilities", .handle = PefCapabilities},
    {.netFn = 0x04, .command = 0x12, .name = "Set PEF Configuration Parameters", .handle = SetPef},
    {.netFn = 0x04, .command = 0x13, .name = "Get PEF Configuration Parameters", .handle = GetPef},
    {.netFn = 0x04, .command = 0x16, .name = "Alert Immediate", .handle = AlertImmediate},
};
const SimHandlerTable kTable{kRows};

std::string StoredText(uint8_t destination) {
  std::vector<uint8_t> text;
  StoreGet(Key("pet6", destination), &text);
  return std::string(text.begin(), text.end());
}

}  // namespace

namespace qelsim {

// Request: revision flag, parameter, block number, destination.
void GetPetIpv6Block(const SimRequest& rq, SimAnswer& an) {
  const uint8_t block = rq.data[2], destination = rq.data[3];
  if (destination < 1 || destination > 4) {
    an.completionCode = kCcParameterOutOfRange;
    return;
  }
  const std::string text = StoredText(destination);
  an.data = {kRevision, block, destination};
  if (block == 0) {
    an.data.insert(an.data.end(), {0x00, uint8_t(text.empty() ? 0 : text.size() + 3), 0x00, 0x00, 0x00});
    for (size_t i = 0; i < kIpv6First; ++i) an.data.push_back(i < text.size() ? uint8_t(text[i]) : 0);
    return;
  }
  const size_t from = kIpv6First + size_t(block - 1) * kIpv6Block;
  for (size_t i = 0; i < kIpv6Block; ++i) an.data.push_back(from + i < text.size() ? uint8_t(text[from + i]) : 0);
}

// Request: parameter, then the block as laid out by the program.
void SetPetIpv6Block(const SimRequest& rq, SimAnswer& an) {
  if (rq.data.size() < 3) {
    an.completionCode = kCcRequestLengthInvalid;
    return;
  }
  const uint8_t block = rq.data[1], destination = rq.data[2];
  if (destination < 1 || destination > 4 || (block == 0 && rq.data.size() < 8)) {
    an.completionCode = block == 0 && rq.data.size() < 8 ? kCcRequestLengthInvalid : kCcParameterOutOfRange;
    return;
  }
  std::string text = block == 0 ? std::string() : StoredText(destination);
  const size_t from = block == 0 ? 8 : 3;
  const size_t at = block == 0 ? 0 : kIpv6First + size_t(block - 1) * kIpv6Block;
  if (text.size() < at) text.resize(at, '\0');
  text.resize(at);
  text.append(rq.data.begin() + long(from), rq.data.end());
  StorePut(Key("pet6", destination), std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace qelsim
