// Extended-configuration reads and writes (network function 0x2E) against
// the token store of sim_tokens.h.
//   read  (0x02): IANA(3) reservation(2) token index offset(2) count
//                 -> n, then n bytes of the object from offset
//   write (0x03): IANA(3) reservation(2) token index offset(2) count(2) object
// The object is total length (2), header byte, mask (2), then the data.
#include <algorithm>
#include <string>

#include "sim_objects.h"
#include "sim_registry.h"
#include "sim_state.h"
#include "sim_tokens.h"

namespace {

using namespace qelsim;

constexpr uint8_t kNetFnExtCfg = 0x2E;
constexpr size_t kReadRequest = 10;
constexpr size_t kWriteHead = 11;
constexpr size_t kHeader = 5;

// Low byte first: 0x2C 0x01 gives 300. Both bytes must exist, so callers check the length before
// calling.
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

void Read(const SimRequest& rq, SimAnswer& an) {
  if (rq.data.size() != kReadRequest) {
    an.completionCode = kCcRequestLengthInvalid;
    return;
  }
  const uint8_t token = rq.data[5];
  const uint8_t index = rq.data[6];
  const size_t offset = Le16(&rq.data[7]);
  const size_t count = rq.data[9];
  std::vector<uint8_t> data;
  // A row found here wins over the schemas, so a token in both places is served by its handler,
  // and a row without a read function answers as not present.
  if (const SimObjectRow* row = SimFindObject(token)) {
    const uint8_t cc = row->read ? row->read(index, &data) : kCcNotPresent;
    if (cc != 0) {
      an.completionCode = cc;
      return;
    }
  } else {
    const TokenSchema* schema = FindTokenSchema(token);
    if (schema == nullptr || !TokenIndexValid(*schema, index)) {
      an.completionCode = kCcNotPresent;
      return;
    }
    data = TokenEncode(*schema, TokenLoad(*schema, index));
  }
  std::vector<uint8_t> object(kHeader, 0);
  const size_t total = kHeader + data.size();
  // The total covers the whole object, header included, whatever slice was asked for. A 12-byte
  // record gives 17, stored as 0x11 0x00, which tells a client reading in pieces when to stop. The
  // mask bytes stay zero on a read.
  object[0] = uint8_t(total);
  object[1] = uint8_t(total >> 8);
  object[2] = 1;
  object.insert(object.end(), data.begin(), data.end());
  // An offset equal to the object size passes and yields a count of zero with no data; only a
  // larger one fails. This also keeps the subtraction below from wrapping.
  if (offset > object.size()) {
    an.completionCode = kCcParameterOutOfRange;
    return;
  }
  // With a 17-byte object, offset 10 and count 32 this gives 7. Count came from one byte, so n
  // fits the one-byte answer field.
  const size_t n = std::min(count, object.size() - offset);
  an.data.push_back(uint8_t(n));
  an.data.insert(an.data.end(), object.begin() + long(offset), object.begin() + long(offset + n));
}

// The switches a test follows in the journal; secrets never go there.
void JournalWrite(uint8_t token, uint16_t mask, const std::vector<uint8_t>& record) {
  constexpr uint8_t kConsoleDisable = 30, kShare = 39;
  // The size test comes first because both record bytes are read below.
  if (token == kConsoleDisable && record.size() >= 2)
    Journal("console-disable mask " + std::to_string(mask) +
            " local " + std::to_string(record[0]) + " post " + std::to_string(record[1]));
  if (token == kShare && !record.empty())
    Journal("share mask " + std::to_string(mask) + " enabled " +
            std::to_string(record[0]));
}

void Write(const SimRequest& rq, SimAnswer& an) {
  if (rq.data.size() < kWriteHead) {
    an.completionCode = kCcRequestLengthInvalid;
    return;
  }
  const uint8_t token = rq.data[5];
  const uint8_t index = rq.data[6];
  const uint16_t offset = Le16(&rq.data[7]);
  const size_t count = Le16(&rq.data[9]);
  const std::span<const uint8_t> object(rq.data.data() + kWriteHead, rq.data.size() - kWriteHead);
  // The order matters: once count equals the bytes present and is at least the header size, the
  // total length here and the mask below can be read without running past the request. Writes are
  // taken whole, so an offset other than zero is refused.
  if (offset != 0 || count != object.size() || count < kHeader || Le16(object.data()) != count) {
    an.completionCode = kCcRequestLengthInvalid;
    return;
  }
  const uint16_t mask = Le16(object.data() + 3);
  if (const SimObjectRow* row = SimFindObject(token)) {
    an.completionCode = row->write ? row->write(index, mask, object.subspan(kHeader)) : kCcNotPresent;
    return;
  }
  const TokenSchema* schema = FindTokenSchema(token);
  if (schema == nullptr || !TokenIndexValid(*schema, index) || !schema->writable) {
    an.completionCode = kCcNotPresent;
    return;
  }
  // Fields the mask leaves out keep their stored values, so the merge starts from the current
  // record. A failed merge may have changed this local copy already, which is why saving waits
  // until it succeeds.
  std::vector<uint8_t> record = TokenLoad(*schema, index);
  if (!TokenMerge(*schema, object.subspan(kHeader), mask, &record)) {
    an.completionCode = kCcInvalidDataField;
    return;
  }
  TokenSave(*schema, index, record);
  JournalWrite(token, mask, record);
}

constexpr SimHandlerRow kRows[] = {
    {.responder = 0x26, .netFn = kNetFnExtCfg, .command = 0x02, .name = "Get Extended Config", .handle = Read},
    {.responder = 0x26, .netFn = kNetFnExtCfg, .command = 0x03, .name = "Set Extended Config", .handle = Write},
    {.responder = kBmcAddress, .netFn = kNetFnExtCfg, .command = 0x02, .name = "Get Extended Config", .handle = Read},
    {.responder = kBmcAddress, .netFn = kNetFnExtCfg, .command = 0x03, .name = "Set Extended Config", .handle = Write},
};
const SimHandlerTable kTable{kRows};

}  // namespace
