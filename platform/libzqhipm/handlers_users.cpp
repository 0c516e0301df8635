// The controller's user table: Get/Set User Name, Set User Password (enable,
// disable, set and test), Get/Set User Access per channel, Get/Set User
// Payload Access, and Get Session Info. A set password is kept with the form
// it was set in and checked by the test operation as a controller does.
//   user.N.name      16 bytes, NUL-padded
//   user.N.password  form (0 none, 16, 20), then 20 bytes
//   user.N.state     0 never set, 1 enabled, 2 disabled
//   user.N.access.C  callback (bit 6), link auth (5), messaging (4), limit (3:0)
//   user.N.payload.C the four payload-enable bytes
#include <algorithm>
#include <array>
#include <string>

#include "sim_records.h"
#include "sim_registry.h"
#include "sim_state.h"

namespace {

using namespace qelsim;

// User ids run from 1 to this number: UserValid refuses the rest, and GetUserAccess walks the same
// range to count enabled users and reports the number in its answer.
constexpr uint8_t kMaxUsers = 16;
constexpr uint8_t kCcPasswordMismatch = 0x80;
constexpr uint8_t kCcPasswordWrongSize = 0x81;
// As a whole access byte, 0x0F leaves the callback, link auth and messaging bits clear, so it
// serves as the fallback for a user without a stored record on a channel.
constexpr uint8_t kLimitNone = 0x0F;

// Numbers are written in decimal, so UserKey(2, "access.1") gives "user.2.access.1".
std::string UserKey(uint8_t user, const std::string& suffix) { return "user." + std::to_string(user) + "." + suffix; }

// The handlers mask the user byte with 0x3F first, so 0 to 63 can arrive here; 0 and 17 to 63 are
// refused.
bool UserValid(uint8_t user) { return user >= 1 && user <= kMaxUsers; }

// The default account: user 2 "root", enabled, administrator on the LAN
// channel, without a password.
std::vector<uint8_t> DefaultName(uint8_t user) {
  std::vector<uint8_t> name(16, 0);
  if (user == 2) std::copy_n("root", 4, name.begin());
  return name;
}
// The default is worked out at each read and not written back, so user 2 stays "root" until a name
// is stored for it.
std::vector<uint8_t> Name(uint8_t user) { return StoreGetOr(UserKey(user, "name"), DefaultName(user)); }
uint8_t State(uint8_t user) {
  const std::array<uint8_t, 1> fallback = {uint8_t(user == 2 ? 1 : 0)};
  return StoreGetOr(UserKey(user, "state"), fallback)[0];
}
// The fallback 0x14 is messaging (bit 4) with limit 4, given to user 2 on channel 1 alone. Any
// other pair without a record gets kLimitNone.
uint8_t Access(uint8_t user, uint8_t channel) {
  const std::array<uint8_t, 1> fallback = {uint8_t(user == 2 && channel == 1 ? 0x14 : kLimitNone)};
  return StoreGetOr(UserKey(user, "access." + std::to_string(channel)), fallback)[0];
}

void GetUserName(const SimRequest& rq, SimAnswer& an) {
  if (rq.data.size() != 1) {
    an.completionCode = kCcRequestLengthInvalid;
    return;
  }
  const uint8_t user = rq.data[0] & 0x3F;
  if (!UserValid(user)) {
    an.completionCode = kCcInvalidDataField;
    return;
  }
  an.data = Name(user);
}

void SetUserName(const SimRequest& rq, SimAnswer& an) {
  if (rq.data.size() != 17) {
    an.completionCode = kCcRequestLengthInvalid;
    return;
  }
  const uint8_t user = rq.data[0] & 0x3F;
  if (!UserValid(user)) {
    an.completionCode = kCcInvalidDataField;
    return;
  }
  // The 17-byte check above guarantees 16 name bytes after the user byte; they are stored as they
  // come, padding included.
  StorePut(UserKey(user, "name"), std::span<const uint8_t>(rq.data.data() + 1, 16));
}

// Bit 7 of the first byte picks the 20-byte form, and the low two bits of the second pick the
// operation. Enable and disable are settled before the exact length check, because they need no
// password and two bytes suffice.
void SetUserPassword(const SimRequest& rq, SimAnswer& an) {
  if (rq.data.size() < 2) {
    an.completionCode = kCcRequestLengthInvalid;
    return;
  }
  const uint8_t user = rq.data[0] & 0x3F;
  const size_t form = (rq.data[0] & 0x80) ? 20 : 16;
  const uint8_t operation = rq.data[1] & 0x03;
  if (!UserValid(user)) {
    an.completionCode = kCcInvalidDataField;
    return;
  }
  // Disable is stored as 2, not 0, so that GetUserAccess can tell a disabled user from one whose
  // state was never set.
  if (operation == 0 || operation == 1) {
    const std::array<uint8_t, 1> state = {uint8_t(operation == 1 ? 1 : 2)};
    StorePut(UserKey(user, "state"), state);
    return;
  }
  // Only set and test get here, with 18 bytes in all for the short form and 22 for the long one.
  if (rq.data.size() != 2 + form) {
    an.completionCode = kCcRequestLengthInvalid;
    return;
  }
  // A 16-byte password is padded with zeros to 20, so both forms give a record of 21 bytes and one
  // comparison serves both.
  std::vector<uint8_t> given(20, 0);
  std::copy(rq.data.begin() + 2, rq.data.end(), given.begin());
  const std::vector<uint8_t> none(21, 0);
  std::vector<uint8_t> stored = StoreGetOr(UserKey(user, "password"), none);
  // Setting a password leaves the user's state alone; enabling is a separate operation.
  if (operation == 2) {
    std::vector<uint8_t> record{uint8_t(form)};
    record.insert(record.end(), given.begin(), given.end());
    StorePut(UserKey(user, "password"), record);
    return;
  }
  // Test: a password never set matches the blank password of either form.
  const bool blank = std::all_of(given.begin(), given.end(), [](uint8_t b) { return b == 0; });
  // Form 0 marks a password never set, so the form of the request plays no part here.
  if (stored[0] == 0) {
    if (!blank) an.completionCode = kCcPasswordMismatch;
    return;
  }
  // The form is compared before the bytes: a password set as 16 bytes and tested as 20 gets 0x81
  // even when the padded bytes are equal.
  if (stored[0] != form) {
    an.completionCode = kCcPasswordWrongSize;
    return;
  }
  if (!std::equal(given.begin(), given.end(), stored.begin() + 1)) an.completionCode = kCcPasswordMismatch;
}

void GetUserAccess(const SimRequest& rq, SimAnswer& an) {
  if (rq.data.size() != 2) {
    an.completionCode = kCcRequestLengthInvalid;
    return;
  }
  const uint8_t channel = rq.data[0] & 0x0F;
  const uint8_t user = rq.data[1] & 0x3F;
  if (!UserValid(user)) {
    an.completionCode = kCcInvalidDataField;
    return;
  }
  unsigned enabled = 0;
  // States are counted afresh for each request, over all ids. The sum is at most 16, so it stays
  // below the status bits: with only the default user enabled, asking for user 2 gives 0x40 | 1 =
  // 0x41.
  for (uint8_t u = 1; u <= kMaxUsers; ++u) enabled += State(u) == 1 ? 1 : 0;
  const uint8_t state = State(user);
  const uint8_t status = state == 1 ? 0x40 : state == 2 ? 0x80 : 0x00;
  an.data = {kMaxUsers, uint8_t(status | enabled), 0x01, Access(user, channel)};
}

void SetUserAccess(const SimRequest& rq, SimAnswer& an) {
  if (rq.data.size() != 3 && rq.data.size() != 4) {
    an.completionCode = kCcRequestLengthInvalid;
    return;
  }
  const uint8_t channel = rq.data[0] & 0x0F;
  const uint8_t user = rq.data[1] & 0x3F;
  if (!UserValid(user)) {
    an.completionCode = kCcInvalidDataField;
    return;
  }
  uint8_t access = Access(user, channel);
  // Bit 7 says whether the request's flags in bits 6:4 count; without it the stored flags stay.
  // With 0x14 stored and limit 3 asked for, a first byte of 0xA1 gives 0x24 and then 0x23, while
  // 0x21 gives 0x13.
  if (rq.data[0] & 0x80) access = uint8_t((access & 0x0F) | (rq.data[0] & 0x70));
  // The limit is replaced in either case, and the mask 0x70 keeps bit 7 out of the stored byte.
  access = uint8_t((access & 0x70) | (rq.data[2] & 0x0F));
  const std::array<uint8_t, 1> value = {access};
  StorePut(UserKey(user, "access." + std::to_string(channel)), value);
}

void GetPayloadAccess(const SimRequest& rq, SimAnswer& an) {
  if (rq.data.size() != 2) {
    an.completionCode = kCcRequestLengthInvalid;
    return;
  }
  const uint8_t user = rq.data[1] & 0x3F;
  if (!UserValid(user)) {
    an.completionCode = kCcInvalidDataField;
    return;
  }
  const std::array<uint8_t, 4> none = {0, 0, 0, 0};
  an.data = StoreGetOr(UserKey(user, "payload." + std::to_string(rq.data[0] & 0x0F)), none);
}

// The top two bits of the user byte are the operation: 0 enables the named payload bits, 1
// disables them, and 2 and 3 are refused.
void SetPayloadAccess(const SimRequest& rq, SimAnswer& an) {
  if (rq.data.size() != 6) {
    an.completionCode = kCcRequestLengthInvalid;
    return;
  }
  const uint8_t user = rq.data[1] & 0x3F;
  const uint8_t operation = rq.data[1] >> 6;
  if (!UserValid(user) || operation > 1) {
    an.completionCode = kCcInvalidDataField;
    return;
  }
  const std::string key = UserKey(user, "payload." + std::to_string(rq.data[0] & 0x0F));
  const std::array<uint8_t, 4> none = {0, 0, 0, 0};
  std::vector<uint8_t> payload = StoreGetOr(key, none);
  // Only the named bits change, so the old bytes are read first. With 0x03 stored, enabling 0x04
  // gives 0x07 and disabling 0x02 gives 0x01.
  for (size_t i = 0; i < 4; ++i) {
    const uint8_t named = rq.data[2 + i];
    payload[i] = operation == 0 ? uint8_t(payload[i] | named) : uint8_t(payload[i] & ~named);
  }
  StorePut(key, payload);
}

void GetSessionInfo(const SimRequest& rq, SimAnswer& an) {
  if (rq.data.empty()) {
    an.completionCode = kCcRequestLengthInvalid;
    return;
  }
  // No session is active: the handle, the possible and the active count.
  an.data = {0x00, 0x04, 0x00};
}

// The password row alone carries kSecretRequest, since its request data holds the password itself.
// A new row whose request carries one needs the same mark.
constexpr SimHandlerRow kRows[] = {
    {.netFn = 0x06, .command = 0x3D, .name = "Get Session Info", .handle = GetSessionInfo},
    {.netFn = 0x06, .command = 0x43, .name = "Set User Access", .handle = SetUserAccess},
    {.netFn = 0x06, .command = 0x44, .name = "Get User Access", .handle = GetUserAccess},
    {.netFn = 0x06, .command = 0x45, .name = "Set User Name", .handle = SetUserName},
    {.netFn = 0x06, .command = 0x46, .name = "Get User Name", .handle = GetUserName},
    {.netFn = 0x06, .command = 0x47, .secret = kSecretRequest, .name = "Set User Password", .handle = SetUserPassword},
    {.netFn = 0x06, .command = 0x4C, .name = "Set User Payload Access", .handle = SetPayloadAccess},
    {.netFn = 0x06, .command = 0x4D, .name = "Get User Payload Access", .handle = GetPayloadAccess},
};
const SimHandlerTable kTable{kRows};

}  // namespace
