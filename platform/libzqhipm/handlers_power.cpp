// Power monitoring and capping of the simulated controller, seeded with a
// power history and two supplies (1 AC, 2 DC; 3 to 8 absent).
//   store "sysinfo.ea"  cap, unread byte, maximum and minimum cap (16-bit LE), 5 bytes
//   store "sysinfo.eb"  averages of the last minute, hour, day, week, 4 bytes
//   store "sysinfo.ec", "sysinfo.ed"  maxima / minima: 2 unread, hour, day,
//                       week, 4 unread, then the three 32-bit times
//   store "power.headroom" instantaneous and peak headroom, 1 byte
//   store "power.capenable" the enable byte
//   store "psu.N.info"  25 bytes of the supply information (absent: 0xCB)
//   store "psu.N.stats" 26 bytes of the statistics, "psu.N.power" 8 bytes of
//                       the consumption (absent: 0xCB)
// Cap writes, enable writes and clears are journalled.
#include <cstdio>
#include <string>

#include "sim_power.h"
#include "sim_registry.h"
#include "sim_state.h"

namespace {

using namespace qelsim;
using Bytes = std::vector<uint8_t>;

constexpr uint8_t kCcParamUnsupported = 0x80;
constexpr uint8_t kEntityPowerSupply = 0x0A;

void Put16(Bytes& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
void Put32(Bytes& b, size_t at, uint32_t v) {
  for (size_t i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
uint16_t Get16(const Bytes& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

// Answer byte k of a parameter is byte k-1 of its record (byte 0 is the revision).
Bytes History(uint16_t hour, uint16_t day, uint16_t week, uint32_t hourTime, uint32_t dayTime, uint32_t weekTime) {
  Bytes b(24, 0);
  Put16(b, 2, hour);
  Put16(b, 4, day);
  Put16(b, 6, week);
  Put32(b, 12, hourTime);
  Put32(b, 16, dayTime);
  Put32(b, 20, weekTime);
  return b;
}

std::string SupplyKey(uint8_t instance, const char* part) {
  char key[32];
  std::snprintf(key, sizeof key, "psu.%u.%s", unsigned(instance), part);
  return key;
}

Bytes Supply(uint16_t in, uint16_t draw, const char* fw, uint8_t type, uint16_t out, uint8_t status) {
  Bytes b(25, 0);
  Put16(b, 0, in);
  Put16(b, 2, draw);
  for (size_t i = 0; i < 8 && fw[i] != '\0'; ++i) b[10 + i] = uint8_t(fw[i]);
  b[18] = type;
  Put16(b, 19, out);
  b[21] = status;
  return b;
}

Bytes DefaultSupply(uint8_t instance, const std::string& part) {
  if (part == "info" && instance == 1) return Supply(1100, 45, "00.1A.2B", 0, 1000, 0x01);
  if (part == "info" && instance == 2) return Supply(1100, 123, "07.03", 1, 1000, 0x03);
  if (part == "stats" && instance == 1) {
    Bytes b(26, 0);
    Put32(b, 0, 1262304000);  // cumulative reading since
    Put32(b, 4, 4000000000u);
    Put32(b, 12, 1700000000);  // peak amperage at
    Put16(b, 16, 57);
    Put32(b, 18, 4294967295u);  // peak power at
    Put16(b, 22, 65535);
    return b;
  }
  if (part == "power" && instance == 1) {
    Bytes b(8, 0);
    Put16(b, 0, 1500);
    Put16(b, 2, 68);
    return b;
  }
  return {};
}

bool LoadSupply(uint8_t instance, const std::string& part, Bytes* value) {
  if (StoreGet(SupplyKey(instance, part.c_str()), value)) return !value->empty();
  *value = DefaultSupply(instance, part);
  return !value->empty();
}

// The supply requests: entity 0x0A and an instance.
void SupplyAnswer(const SimRequest& rq, SimAnswer& an, const char* part) {
  if (rq.data.size() != 2) {
    an.completionCode = kCcRequestLengthInvalid;
    return;
  }
  Bytes value;
  if (rq.data[0] != kEntityPowerSupply || !LoadSupply(rq.data[1], part, &value)) {
    an.completionCode = kCcNotPresent;
    return;
  }
  an.data = value;
}

void Statistics(const SimRequest& rq, SimAnswer& an) { SupplyAnswer(rq, an, "stats"); }
void Consumption(const SimRequest& rq, SimAnswer& an) { SupplyAnswer(rq, an, "power"); }
void SupplyInfo(const SimRequest& rq, SimAnswer& an) { SupplyAnswer(rq, an, "info"); }

void Headroom(const SimRequest&, SimAnswer& an) {
  constexpr uint8_t kDefault[5] = {150, 0, 75, 0, 0};
  an.data = StoreGetOr("power.headroom", kDefault);
}

void CapEnable(const SimRequest& rq, SimAnswer& an) {
  if (rq.data.size() != 2 || rq.data[0] > 1) {
    an.completionCode = kCcInvalidDataField;
    return;
  }
  constexpr uint8_t kDefault[1] = {1};
  if (rq.data[0] == 1) {
    an.data = StoreGetOr("power.capenable", kDefault);
    return;
  }
  StorePut("power.capenable", Bytes{rq.data[1]});
  Journal("power cap-enable " + std::to_string(rq.data[1]));
}

void ZeroRange(Bytes& b, size_t from, size_t to) {
  for (size_t i = from; i < to && i < b.size(); ++i) b[i] = 0;
}

void ClearStatistics(const SimRequest& rq, SimAnswer& an) {
  if (rq.data.size() != 3) {
    an.completionCode = kCcRequestLengthInvalid;
    return;
  }
  const uint8_t instance = rq.data[1], code = rq.data[2];
  Bytes stats;
  if (rq.data[0] != kEntityPowerSupply || !LoadSupply(instance, "stats", &stats)) {
    an.completionCode = kCcNotPresent;
    return;
  }
  static constexpr const char* kWhat[] = {"", "cumulative", "peak", "all"};
  if (code < 1 || code > 3) {
    an.completionCode = kCcInvalidDataField;
    return;
  }
  if (code == 1 || code == 3) ZeroRange(stats, 0, 8);
  if (code == 2 || code == 3) ZeroRange(stats, 12, 24);
  if (code == 3) {
    for (uint8_t p : {0xEB, 0xEC, 0xED}) {
      char key[24];
      std::snprintf(key, sizeof key, "sysinfo.%02x", p);
      StorePut(key, Bytes(PowerDefaultParameter(p).size(), 0));
    }
  }
  StorePut(SupplyKey(instance, "stats"), stats);
  Journal(std::string("power clear ") + kWhat[code] + " supply " + std::to_string(instance));
}

// Set System Info parameter 0xEA: the cap, then ten zero bytes.
void SetCap(const SimRequest& rq, SimAnswer& an) {
  if (rq.data.size() != 13) {
    an.completionCode = kCcRequestLengthInvalid;
    return;
  }
  Bytes record;
  if (!StoreGet("sysinfo.ea", &record) || record.size() != 12) record = PowerDefaultParameter(0xEA);
  const uint16_t cap = uint16_t(rq.data[1] | rq.data[2] << 8);
  // The controller keeps the cap within its own range.
  if (cap > Get16(record, 3) || cap < Get16(record, 5)) {
    an.completionCode = kCcParameterOutOfRange;
    return;
  }
  Put16(record, 0, cap);
  StorePut("sysinfo.ea", record);
  Journal("power cap " + std::to_string(cap));
}

constexpr SimHandlerRow kRows[] = {
    {.netFn = 0x06, .command = 0x58, .subCommand = 0xEA, .name = "Set System Info power cap", .handle = SetCap},
    {.netFn = 0x30, .command = 0xBB, .name = "OEM power headroom", .handle = Headroom},
    {.netFn = 0x30, .command = 0xBA, .name = "OEM power cap enable", .handle = CapEnable},
    {.netFn = 0x30, .command = 0x9D, .name = "OEM power statistics clear", .handle = ClearStatistics},
    {.netFn = 0x30, .command = 0x9C, .name = "OEM power statistics", .handle = Statistics},
    {.netFn = 0x30, .command = 0xB3, .name = "OEM power consumption", .handle = Consumption},
    {.netFn = 0x30, .command = 0xB0, .name = "OEM power supply information", .handle = SupplyInfo},
};
const SimHandlerTable kTable{kRows};

}  // namespace

namespace qelsim {

std::vector<uint8_t> PowerDefaultParameter(uint8_t parameter) {
  switch (parameter) {
    case 0xEA: {
      Bytes b(12, 0);
      Put16(b, 0, 300);  // cap
      Put16(b, 3, 400);  // maximum
      Put16(b, 5, 200);  // minimum
      return b;
    }
    case 0xEB: {
      Bytes b(12, 0);
      Put16(b, 0, 250);
      Put16(b, 2, 500);
      Put16(b, 4, 1000);
      Put16(b, 6, 1500);
      return b;
    }
    case 0xEC: return History(1000, 1500, 65535, 1700000000, 1262304000, 4294967295u);
    case 0xED: return History(100, 250, 0, 1699999000, 951782400, 0);
    default: return {};
  }
}

}  // namespace qelsim
