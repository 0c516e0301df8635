// NIC teaming properties over the teaming settings record.
#include <cstring>

#include "property/netprop.h"
#include "property/network.h"
#include "property/record_props.h"

namespace {

using recprop::Num;
using namespace qelnet;

// The slots are handed to the recprop helpers as pointers to members, so every property here goes
// through the same read and write operations.
constexpr auto kGet = &QelIpmi::getQelNicTeamingGroup;
constexpr auto kSet = &QelIpmi::setQelNicTeamingGroup;

// Describes one number in the settings record, so that a single getter and a single setter serve
// all of them.
struct Field {
  size_t offset;
  Num width;
  // Passed along with a write to name the field concerned; each field has its own bit.
  uint16_t mask;
  uint16_t minimum;  // smallest buffer of the getter
  uint32_t limit;    // values below it are valid; 0: no limit
};

// Modes 0 to 6 are valid. Bit 0x8 is missing from this list because the ARP target, a text, uses
// it below.
constexpr Field kMode{kTeamMode, Num::kU8, 0x1, 2, 7};
constexpr Field kPollMode{kTeamPollMode, Num::kU8, 0x2, 2, 2};
// Nine bytes take a number of up to eight digits; a longer one needs a larger buffer.
constexpr Field kArpInterval{kTeamArpInterval, Num::kU32, 0x4, 9, 0};
constexpr Field kLacpRate{kTeamLacpRate, Num::kU8, 0x10, 3, 0};
constexpr Field kDownDelay{kTeamDownDelay, Num::kU32, 0x20, 9, 0};
constexpr Field kUpDelay{kTeamUpDelay, Num::kU32, 0x40, 9, 0};
constexpr Field kMiiMon{kTeamMiiMon, Num::kU32, 0x80, 9, 0};
constexpr Field kPrimary{kTeamPrimary, Num::kU8, 0x100, 2, 0};

SyscoreStatus GetField(const Field& f, char* buffer, uint16_t length) {
  SyscoreStatus status = recprop::CheckBuffer(buffer, length, f.minimum);
  if (status != SYSCORE_SUCCESS) return status;
  SyscoreRecord<QelNicTeamingGroup> record;
  if ((status = recprop::Read(kGet, &record)) != SYSCORE_SUCCESS) return status;
  const uint32_t value = recprop::Load(record->bytes + f.offset, f.width);
  // A stored value outside the field's range is reported as unavailable instead of being printed.
  if (f.limit != 0 && value >= f.limit) return SYSCORE_FAIL(SYSCORE_VALUE_UNAVAILABLE);
  return SyscoreFormat(buffer, length, SyscoreFit::InvalidParam, "%u", value);
}

// Parsing and range test come before the write, so a refused value never reaches the controller.
SyscoreStatus SetField(const Field& f, const char* value) {
  uint32_t number = 0;
  SyscoreStatus status = netprop::ParseUint32(value, &number);
  if (status != SYSCORE_SUCCESS) return status;
  // The limit is tested on the byte that will be stored, so this has to come first.
  if (f.width == Num::kU8) number &= 0xFF;
  if (f.limit != 0 && number >= f.limit) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  return recprop::SetNumber(kSet, f.mask, f.offset, f.width, number);
}

}  // namespace

// Each use defines a NicGet and NicSet pair that differs from the others only in its Field
// constant.
#define TEAMING_FIELD(name, field)                                                                  \
  int NicGet##name(char* buffer, uint16_t length) { return int(GetField(field, buffer, length)); } \
  int NicSet##name(const char* value) { return int(SetField(field, value)); }
TEAMING_FIELD(TeamingMode, kMode)
TEAMING_FIELD(TeamingPollMode, kPollMode)
TEAMING_FIELD(TeamingArpInterval, kArpInterval)
TEAMING_FIELD(TeamingLacpRate, kLacpRate)
TEAMING_FIELD(TeamingDownDelay, kDownDelay)
TEAMING_FIELD(TeamingUpDelay, kUpDelay)
TEAMING_FIELD(TeamingMiiMon, kMiiMon)
TEAMING_FIELD(TeamingPrimary, kPrimary)
#undef TEAMING_FIELD

int NicGetTeamingArpTarget(char* buffer, uint16_t length) {
  SyscoreStatus status = recprop::CheckBuffer(buffer, length, 256);
  if (status != SYSCORE_SUCCESS) return int(status);
  SyscoreRecord<QelNicTeamingGroup> record;
  if ((status = recprop::Read(kGet, &record)) != SYSCORE_SUCCESS) return int(status);
  // Done only after a successful read, so a failure leaves the caller's buffer as it was.
  std::memset(buffer, 0, length);
  // The length byte holds at most 255: the cleared buffer keeps a terminator.
  std::memcpy(buffer, record->bytes + kTeamArpTarget + 1, record->bytes[kTeamArpTarget]);
  return int(SYSCORE_SUCCESS);
}

int NicSetTeamingArpTarget(const char* value) {
  // The text must be shorter than its area in the record, where a length byte precedes it; the
  // getter relies on that byte to know how much to copy.
  if (value == nullptr || std::strlen(value) >= kTeamArpTargetArea) return int(SYSCORE_FAIL(SYSCORE_INVALID_PARAM));
  return int(recprop::SetText(kSet, 0x8, kTeamArpTarget, 1, value));
}
