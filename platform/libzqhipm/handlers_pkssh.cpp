// SSH login keys per user (token 43, index = user 2-16): four keys of at
// most 1,024 characters each, stored as "pkssh.U.K". A write with mask 0x1
// deletes the key its control byte names; a key that is not an OpenSSH
// public key line is refused with the key status 0x84, a longer one 0x83.
#include <string>

#include "sim_objects.h"
#include "sim_registry.h"
#include "sim_state.h"

namespace {

using namespace qelsim;

constexpr uint16_t kKeyMax = 1024;
constexpr uint8_t kTooLong = 0x83;
constexpr uint8_t kCorrupt = 0x84;

std::string KeyName(unsigned user, unsigned key) {
  return "pkssh." + std::to_string(user) + "." + std::to_string(key);
}

bool ValidUser(uint8_t index) { return index >= 2 && index <= 16; }

uint8_t ReadKeys(uint8_t index, std::vector<uint8_t>* data) {
  if (!ValidUser(index)) return kCcInvalidDataField;
  data->push_back(1);  // the record is complete
  for (unsigned k = 1; k <= 4; ++k) {
    std::vector<uint8_t> key;
    StoreGet(KeyName(index, k), &key);
    data->push_back(uint8_t(key.size()));
    data->push_back(uint8_t(key.size() >> 8));
    data->insert(data->end(), key.begin(), key.end());
  }
  return 0;
}

bool LooksLikeKey(std::span<const uint8_t> key) {
  const std::string text(key.begin(), key.end());
  return text.rfind("ssh-", 0) == 0 || text.rfind("ecdsa-", 0) == 0;
}

uint8_t WriteKeys(uint8_t index, uint16_t mask, std::span<const uint8_t> data) {
  if (!ValidUser(index) || data.empty()) return kCcInvalidDataField;
  if (mask & 0x1) {
    if (data[0] < 1 || data[0] > 4) return kCcInvalidDataField;
    StoreErase(KeyName(index, data[0]));
    Journal("pkssh delete user " + std::to_string(index) + " key " + std::to_string(data[0]));
    return 0;
  }
  size_t at = 1;
  for (unsigned k = 1; k <= 4; ++k) {
    if (at + 2 > data.size()) return kCcRequestLengthInvalid;
    const size_t n = size_t(data[at] | data[at + 1] << 8);
    at += 2;
    if (at + n > data.size()) return kCcRequestLengthInvalid;
    const std::span<const uint8_t> key = data.subspan(at, n);
    at += n;
    if ((mask & (0x2u << (k - 1))) == 0) continue;
    if (n > kKeyMax) return kTooLong;
    if (!LooksLikeKey(key)) return kCorrupt;
    StorePut(KeyName(index, k), key);
    Journal("pkssh upload user " + std::to_string(index) + " key " + std::to_string(k) + " " + std::to_string(n) +
            " bytes");
  }
  return 0;
}

constexpr SimObjectRow kObjects[] = {{43, ReadKeys, WriteKeys}};
const SimObjectTable kTable{kObjects};

}  // namespace
