// Get and Set LAN Configuration Parameters (the addressing and VLAN
// parameters) and Set Channel Security Keys of a LAN channel.
//   "lan.N.param.P"  data bytes of parameter P of channel N
//   "lan.N.key.K"    the 20 bytes of key K (0 K_R, 1 K_G)
//   "lan.N.dest.D"   the 12 bytes after the selector of alert destination D
//                    (parameter 19; parameter 18 answers type PET, no ack)
#include <cstdio>
#include <string>

#include "sim_records.h"
#include "sim_registry.h"
#include "sim_state.h"

namespace {

using namespace qelsim;

// Serves LAN parameters, alert destinations and channel keys by turning each request into a store
// key. Every handler first makes sure that the channel is a LAN channel, then checks the selector
// and the length, and writes only after all checks pass. Ordinary parameters are described by the
// table in Params, which gives length, access and default; the two destination parameters branch
// off before that lookup. Nothing is cached here, so a read sees whatever the store holds at that
// moment.
constexpr uint8_t kRevision = 0x11;
constexpr uint8_t kCcParamNotSupported = 0x80;
constexpr uint8_t kCcReadOnly = 0x82;
constexpr size_t kKeyBytes = 20;

// The length is exact for writes, and reads are padded or cut to it; the fallback is answered
// while the store holds no value.
struct Param {
  uint8_t number;
  uint8_t length;
  bool writable;
  std::vector<uint8_t> fallback;
};

const std::vector<Param>& Params() {
  // Built once and never changed, so the pointers FindParam returns stay valid.
  static const std::vector<Param> params = {
      {3, 4, true, {192, 168, 0, 120}},
      {4, 1, true, {0x01}},
      {5, 6, false, {0x00, 0x1E, 0xC9, 0xAA, 0xBB, 0xCC}},
      {6, 4, true, {255, 255, 255, 0}},
      {12, 4, true, {192, 168, 0, 1}},
      // Trap community: "nimbus" padded with zeros to 18 bytes.
      {16, 18, true, {'n', 'i', 'm', 'b', 'u', 's', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {20, 2, true, {0x00, 0x00}},
      {21, 1, true, {0x00}},
      {16, 18, true, {'p', 'u', 'b', 'l', 'i', 'c'}},
      {17, 1, false, {0x04}},
  };
  return params;
}

const Param* FindParam(uint8_t number) {
  for (const Param& p : Params()) {
    if (p.number == number) return &p;
  }
  return nullptr;
}

// Channel 1, kind "param", number 3 gives "lan.1.param.3".
std::string Key(uint8_t channel, const char* kind, uint8_t number) {
  char key[48];
  std::snprintf(key, sizeof key, "lan.%u.%s.%u", channel, kind, number);
  return key;
}

bool IsLanChannel(uint8_t channel) {
  if (channel > 0x0F) return false;
  auto fallback = ChannelInfo(channel, DefaultMedium(channel));
  // The medium is the second byte of the channel's info record. A stored record overrides the
  // default, so it can turn a channel into a LAN channel or stop it being one.
  return StoreGetOr(ChannelKey(channel, "info"), fallback)[1] == kMediumLan;
}

// The LAN channel a request names, or false with the completion code set.
bool Channel(const SimRequest& rq, SimAnswer& an, bool lengthOk, uint8_t* channel) {
  // The caller judges the length, since each request has its own, but it must be settled before
  // byte 0 is read below.
  if (!lengthOk) {
    an.completionCode = kCcRequestLengthInvalid;
    return false;
  }
  *channel = rq.data[0] & 0x0F;
  if (!IsLanChannel(*channel)) {
    an.completionCode = kCcInvalidDataField;
    return false;
  }
  return true;
}

constexpr uint8_t kParamDestType = 18, kParamDestAddress = 19, kDestinations = 4;
constexpr size_t kDestBytes = 12;

// Parameters 18 and 19 of destination 0 (volatile) to 4.
bool GetDestParam(uint8_t channel, uint8_t parameter, uint8_t destination, SimAnswer& an) {
  if (destination > kDestinations) {
    an.completionCode = kCcParameterOutOfRange;
    // GetLanParam has already put the revision in the answer; an error goes out without data.
    an.data.clear();
    return true;
  }
  an.data.push_back(destination);
  if (parameter == kParamDestType) {
    an.data.insert(an.data.end(), {0x00, 0x03, 0x00});  // PET trap, 3 s timeout, no retries
  } else {
    std::vector<uint8_t> value = StoreGetOr(Key(channel, "dest", destination), std::vector<uint8_t>(kDestBytes, 0));
    value.resize(kDestBytes, 0);
    an.data.insert(an.data.end(), value.begin(), value.end());
  }
  return true;
}

void GetLanParam(const SimRequest& rq, SimAnswer& an) {
  uint8_t channel = 0;
  if (!Channel(rq, an, rq.data.size() == 4, &channel)) return;
  an.data.push_back(kRevision);
  if (rq.data[0] & 0x80) return;  // revision only
  // These two are not in the Params table, so they must be caught before FindParam, which would
  // report them as unsupported.
  if (rq.data[1] == kParamDestType || rq.data[1] == kParamDestAddress) {
    GetDestParam(channel, rq.data[1], rq.data[2], an);
    return;
  }
  const Param* p = FindParam(rq.data[1]);
  if (p == nullptr) {
    an.completionCode = kCcParamNotSupported;
    an.data.clear();
    return;
  }
  std::vector<uint8_t> value = StoreGetOr(Key(channel, "param", p->number), p->fallback);
  // The answer has the table's length even if the stored record differs. With nothing stored,
  // parameter 6 answers 11 FF FF FF 00.
  value.resize(p->length, 0);
  an.data.insert(an.data.end(), value.begin(), value.end());
}

void SetLanParam(const SimRequest& rq, SimAnswer& an) {
  uint8_t channel = 0;
  // Two bytes are enough to read the channel and the parameter number; the exact length depends on
  // the parameter and is checked later.
  if (!Channel(rq, an, rq.data.size() >= 2, &channel)) return;
  if (rq.data[1] == kParamDestAddress) {
    // Channel, parameter, destination and 12 bytes make 15.
    if (rq.data.size() != 3 + kDestBytes) {
      an.completionCode = kCcRequestLengthInvalid;
    } else if (rq.data[2] > kDestinations) {
      an.completionCode = kCcParameterOutOfRange;
    } else {
      StorePut(Key(channel, "dest", rq.data[2]), std::vector<uint8_t>(rq.data.begin() + 3, rq.data.end()));
    }
    return;
  }
  const Param* p = FindParam(rq.data[1]);
  if (p == nullptr) {
    an.completionCode = kCcParamNotSupported;
    return;
  }
  if (!p->writable) {
    an.completionCode = kCcReadOnly;
    return;
  }
  const std::vector<uint8_t> value(rq.data.begin() + 2, rq.data.end());
  // This must come before the range checks, which index value[0] and value[1] without looking at
  // the size. For parameter 20, the bytes 64 80 pass because 80 & 70 is 0, while 64 10 are
  // refused.
  if (value.size() != p->length) {
    an.completionCode = kCcRequestLengthInvalid;
    return;
  }
  // Address source 0-4; VLAN word bits 12-14 and priority bits 3-7 reserved.
  const bool bad = (p->number == 4 && (value[0] & 0x0F) > 4) || (p->number == 20 && (value[1] & 0x70) != 0) ||
                   (p->number == 21 && (value[0] & 0xF8) != 0);
  if (bad) {
    an.completionCode = kCcInvalidDataField;
    return;
  }
  StorePut(Key(channel, "param", p->number), value);
}

// 06/56: channel, operation (0 read, 1 set, 2 lock), key id, key bytes.
void ChannelKeys(const SimRequest& rq, SimAnswer& an) {
  if (rq.data.size() < 3) {
    an.completionCode = kCcRequestLengthInvalid;
    return;
  }
  const uint8_t channel = rq.data[0] & 0x0F;
  const uint8_t operation = rq.data[1] & 0x03;
  const uint8_t keyId = rq.data[2];
  // The mask leaves operations 0 to 3; lock (2) and 3 are refused, so a key can be read or set but
  // not locked.
  if (!IsLanChannel(channel) || keyId > 1 || operation > 1) {
    an.completionCode = kCcInvalidDataField;
    return;
  }
  const std::string key = Key(channel, "key", keyId);
  if (operation == 1) {
    // A set carries the three header bytes and the whole key, 23 bytes; a read carries the header
    // alone.
    if (rq.data.size() != 3 + kKeyBytes) {
      an.completionCode = kCcRequestLengthInvalid;
      return;
    }
    StorePut(key, std::vector<uint8_t>(rq.data.begin() + 3, rq.data.end()));
    an.data.push_back(0x00);  // unlocked
    return;
  }
  if (rq.data.size() != 3) {
    an.completionCode = kCcRequestLengthInvalid;
    return;
  }
  std::vector<uint8_t> value = StoreGetOr(key, std::vector<uint8_t>(kKeyBytes, 0));
  // A read answers 21 bytes, the lock state and 20 key bytes, whatever length was stored.
  value.resize(kKeyBytes, 0);
  an.data.push_back(0x00);
  an.data.insert(an.data.end(), value.begin(), value.end());
}

// The key row is marked secret in both directions because a set carries the key in the request and
// a read returns it in the answer.
constexpr SimHandlerRow kRows[] = {
    {.netFn = 0x0C, .command = 0x01, .name = "Set LAN Configuration Parameters", .handle = SetLanParam},
    {.netFn = 0x0C, .command = 0x02, .name = "Get LAN Configuration Parameters", .handle = GetLanParam},
    {.netFn = 0x06, .command = 0x56, .secret = kSecretRequest | kSecretAnswer, .name = "Set Channel Security Keys",
     .handle = ChannelKeys},
};
const SimHandlerTable kTable{kRows};

}  // namespace
