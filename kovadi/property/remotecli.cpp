// Remote CLI service properties over the miscellaneous settings record.
#include <cstring>

#include "property/netprop.h"
#include "property/record_props.h"
#include "property/remotecli.h"

// Converts the service's settings between text and single fields of one shared record. The
// Enabled, MaxSessions and IdleTimeout getters fetch the whole record through kGet and format one
// offset of it; their setters send a freshly zeroed record through kSet, with a mask that differs
// by field. These two sample strings also set the smallest buffer the number getters accept.
const char szKovadiMaxConnections[64] = "4";
const char szKovadiIdleTimeout[64] = "60";

namespace {

using recprop::Num;
using namespace qelrec;

constexpr auto kGet = &QelIpmi::getQelMisc;
constexpr auto kSet = &QelIpmi::setQelMisc;
constexpr size_t kTextLimit = 64;

// Sample length plus terminator: "4" asks for 2 bytes, "60" for 3. A longer number, such as 10
// sessions in 2 bytes, passes this check and is then refused by the formatter as InvalidParam.
uint16_t After(const char* sample) { return uint16_t(std::strlen(sample) + 1); }

SyscoreStatus SetNumber(const char* value, size_t offset, Num width, uint16_t mask) {
  if (value == nullptr || std::strlen(value) >= kTextLimit) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  uint32_t number = 0;
  const SyscoreStatus status = netprop::ParseUint32(value, &number);
  if (status != SYSCORE_SUCCESS) return status;
  // A one-byte field keeps only the low byte, so 260 is stored as 4.
  return recprop::SetNumber(kSet, mask, offset, width, width == Num::kU8 ? (number & 0xFF) : number);
}

}  // namespace

int KovadiGetEnabled(char* buffer, uint16_t length) {
  return int(recprop::GetFlag(kGet, buffer, length, 2, kMiscCliEnabled));
}
int KovadiSetEnabled(const char* value) {
  uint8_t flag = 0;
  const SyscoreStatus status = recprop::ParseBoolean(value, &flag);
  if (status != SYSCORE_SUCCESS) return int(status);
  // Enabled travels with mask 0x1, MaxSessions with 0x4 and IdleTimeout with 0x8.
  return int(recprop::SetNumber(kSet, 0x1, kMiscCliEnabled, Num::kU8, flag));
}
int KovadiGetMaxSessions(char* buffer, uint16_t length) {
  return int(recprop::GetNumber(kGet, buffer, length, After(szKovadiMaxConnections), kMiscCliMaxSessions, Num::kU8,
                                SyscoreFit::InvalidParam));
}
int KovadiSetMaxSessions(const char* value) { return int(SetNumber(value, kMiscCliMaxSessions, Num::kU8, 0x4)); }
int KovadiGetActiveSessions(char*, uint16_t) { return int(SYSCORE_FAIL(SYSCORE_INVALID_PARAM)); }
int KovadiGetIdleTimeout(char* buffer, uint16_t length) {
  return int(recprop::GetNumber(kGet, buffer, length, After(szKovadiIdleTimeout), kMiscCliIdleTimeout, Num::kU32,
                                SyscoreFit::InvalidParam));
}
int KovadiSetIdleTimeout(const char* value) { return int(SetNumber(value, kMiscCliIdleTimeout, Num::kU32, 0x8)); }

const PropertyTableEntry oemKovadiPropertyTable[5] = {
    {"Enabled", KovadiGetEnabled, KovadiSetEnabled},
    {"MaxSessions", KovadiGetMaxSessions, KovadiSetMaxSessions},
    {"ActiveSessions", KovadiGetActiveSessions, nullptr},
    {"IdleTimeout", KovadiGetIdleTimeout, KovadiSetIdleTimeout},
    {nullptr, nullptr, nullptr},
};
