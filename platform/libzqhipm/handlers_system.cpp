// Host identity of the simulated controller: System Info parameters (texts
// in sets of 16 bytes, the service tag, the system revision, the host MAC
// list and the redundancy parameter), the watchdog timer and the FRU
// inventory with its product area.
//   store "sysinfo.XX"  parameter XX: texts as encoding byte then characters;
//                       0xc5 the tag text; 0xf4 one byte; 0xda the MAC list
//                       (8-byte entries); 0xfe four bytes x, cap, y, policy;
//                       0xea to 0xed the power parameters (handlers_power.cpp)
//   store "watchdog"    the 8 bytes of Get Watchdog Timer
//   store "fru.0"       the FRU image of device 0
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "sim_power.h"
#include "handlers_pef.h"
#include "sim_registry.h"
#include "sim_state.h"

namespace {

using namespace qelsim;

constexpr uint8_t kRevision = 0x11;
constexpr uint8_t kCcParamUnsupported = 0x80;

std::string ParamKey(uint8_t parameter) {
  char key[24];
  std::snprintf(key, sizeof key, "sysinfo.%02x", parameter);
  return key;
}

std::vector<uint8_t> Text(const char* text) {
  const size_t length = std::strlen(text);
  std::vector<uint8_t> out(1 + length, 0);
  std::copy(text, text + length, out.begin() + 1);
  return out;
}

std::vector<uint8_t> MacEntry(uint8_t flag, uint8_t port, uint8_t last) {
  return {flag, port, 0x00, 0x1A, 0x2B, 0x3C, 0x4D, last};
}

std::vector<uint8_t> Default(uint8_t parameter) {
  switch (parameter) {
    case 0x01: return Text("2.4.1");
    case 0x02: return Text("standin-host.example");
    case 0x04: return Text("Debian GNU/Linux 12");
    case 0xD1: return Text("Stand-in rack server 2U");
    case 0xC5: return {'A', 'B', 'C', '1', '2', '3', '4'};
    case 0xF4: return {0x01};
    case 0xFE: return {0x00, 0x06, 0x00, 0x02};
    case 0xDA: {
      std::vector<uint8_t> list;
      for (const auto& e : {MacEntry(0x00, 0, 0x01), MacEntry(0x00, 1, 0x02), MacEntry(0x10, 0, 0x11)})
        list.insert(list.end(), e.begin(), e.end());
      return list;
    }
    case 0xEA: case 0xEB: case 0xEC: case 0xED: return PowerDefaultParameter(parameter);
    default: return {};
  }
}

bool Load(uint8_t parameter, std::vector<uint8_t>* value) {
  // A stored empty value makes the parameter unsupported (the MAC list
  // excepted, which is simply empty).
  if (StoreGet(ParamKey(parameter), value)) return !value->empty() || parameter == 0xDA;
  *value = Default(parameter);
  return !value->empty();
}

void GetSystemInfo(const SimRequest& rq, SimAnswer& an) {
  if (rq.data.size() < 4) {
    an.completionCode = kCcRequestLengthInvalid;
    return;
  }
  const uint8_t parameter = rq.data[1];
  const uint8_t set = rq.data[2];
  if (parameter == kSysInfoPetIpv6 && (rq.data[0] & 0x80) == 0) return GetPetIpv6Block(rq, an);
  std::vector<uint8_t> value;
  if (!Load(parameter, &value)) {
    an.completionCode = kCcParamUnsupported;
    return;
  }
  an.data = {kRevision};
  switch (parameter) {
    case 0x01: case 0x02: case 0x03: case 0x04: case 0xD1: {
      // Set 0: encoding, length, 14 characters; set n: 16 more.
      std::vector<uint8_t> flat{value[0], uint8_t(value.size() - 1)};
      flat.insert(flat.end(), value.begin() + 1, value.end());
      an.data.push_back(set);
      for (size_t i = 0; i < 16; ++i) {
        const size_t at = size_t(set) * 16 + i;
        an.data.push_back(at < flat.size() ? flat[at] : 0);
      }
      return;
    }
    case 0xC5:
      an.data.push_back(uint8_t(value.size()));
      an.data.insert(an.data.end(), value.begin(), value.end());
      return;
    case 0xDA: {
      if (rq.data.size() < 6 || rq.data[5] == 0) {
        an.data.push_back(uint8_t(value.size()));
        return;
      }
      for (size_t i = 0; i < rq.data[5]; ++i) {
        const size_t at = size_t(rq.data[4]) + i;
        an.data.push_back(at < value.size() ? value[at] : 0);
      }
      return;
    }
    default: an.data.insert(an.data.end(), value.begin(), value.end()); return;
  }
}

void SetSystemInfo(const SimRequest& rq, SimAnswer& an) {
  if (rq.data.empty()) {
    an.completionCode = kCcRequestLengthInvalid;
    return;
  }
  if (rq.data[0] == kSysInfoPetIpv6) return SetPetIpv6Block(rq, an);
  if (rq.data[0] != 0xFE || rq.data.size() < 3) {
    an.completionCode = kCcParamUnsupported;
    return;
  }
  std::vector<uint8_t> value;
  Load(0xFE, &value);
  value.resize(4, 0);
  value[3] = rq.data[2];
  StorePut(ParamKey(0xFE), value);
}

constexpr uint8_t kDefaultWatchdog[8] = {0x04, 0x01, 0x00, 0x00, 0xB0, 0x04, 0x58, 0x02};

void GetWatchdog(const SimRequest&, SimAnswer& an) { an.data = StoreGetOr("watchdog", kDefaultWatchdog); }

uint8_t Checksum(const std::vector<uint8_t>& bytes, size_t from, size_t to) {
  uint8_t sum = 0;
  for (size_t i = from; i < to; ++i) sum = uint8_t(sum + bytes[i]);
  return uint8_t(-sum);
}

// Common header, then a product area whose first field is the manufacturer.
// The area is padded to a multiple of 8 bytes, its last byte the checksum.
std::vector<uint8_t> DefaultFru() {
  const char* maker = "Stand-in Maker";
  const size_t makerLength = std::strlen(maker);
  constexpr size_t kHeader = 8;
  const size_t fields = 3 + 1 + makerLength + 1;  // area head, type/length, text, end mark
  const size_t areaSize = (fields + 1 + 7) / 8 * 8;
  std::vector<uint8_t> image(kHeader + areaSize, 0);
  image[0] = 0x01;
  image[4] = 0x01;
  image[7] = Checksum(image, 0, 7);
  const size_t area = kHeader;
  image[area + 0] = 0x01;
  image[area + 1] = uint8_t(areaSize / 8);
  image[area + 2] = 0x19;
  image[area + 3] = uint8_t(0xC0 | makerLength);
  std::copy(maker, maker + makerLength, image.begin() + area + 4);
  image[area + 4 + makerLength] = 0xC1;
  image[area + areaSize - 1] = Checksum(image, area, area + areaSize - 1);
  return image;
}

std::vector<uint8_t> Fru() {
  std::vector<uint8_t> image;
  if (!StoreGet("fru.0", &image)) image = DefaultFru();
  return image;
}

void FruInfo(const SimRequest& rq, SimAnswer& an) {
  if (rq.data.size() != 1 || rq.data[0] != 0) {
    an.completionCode = kCcNotPresent;
    return;
  }
  const size_t size = Fru().size();
  an.data = {uint8_t(size), uint8_t(size >> 8), 0x00};
}

void FruRead(const SimRequest& rq, SimAnswer& an) {
  if (rq.data.size() != 4 || rq.data[0] != 0) {
    an.completionCode = rq.data.size() != 4 ? kCcRequestLengthInvalid : kCcNotPresent;
    return;
  }
  const std::vector<uint8_t> image = Fru();
  const size_t offset = size_t(rq.data[1] | rq.data[2] << 8);
  if (offset >= image.size()) {
    an.completionCode = kCcParameterOutOfRange;
    return;
  }
  const size_t n = std::min<size_t>(rq.data[3], image.size() - offset);
  an.data.push_back(uint8_t(n));
  an.data.insert(an.data.end(), image.begin() + long(offset), image.begin() + long(offset + n));
}

constexpr SimHandlerRow kRows[] = {
    {.netFn = 0x06, .command = 0x59, .name = "Get System Info Parameters", .handle = GetSystemInfo},
    {.netFn = 0x06, .command = 0x58, .name = "Set System Info Parameters", .handle = SetSystemInfo},
    {.netFn = 0x06, .command = 0x25, .name = "Get Watchdog Timer", .handle = GetWatchdog},
    {.netFn = 0x0A, .command = 0x10, .name = "Get FRU Inventory Area Info", .handle = FruInfo},
    {.netFn = 0x0A, .command = 0x11, .name = "Read FRU Data", .handle = FruRead},
};
const SimHandlerTable kTable{kRows};

}  // namespace
