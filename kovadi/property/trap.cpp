// Trap destinations: the IPv4 destinations 1-4 (LAN alert destinations and
// alert policy entries 1-4) and the IPv6 ones (the OEM parameter and alert
// policy entries 5-8).
#include <cstdio>
#include <cstring>

#include "access/qelipmi.h"
#include "base/trace.h"
#include "property/accessor.h"
#include "property/pef.h"
#include "property/syscore.h"
#include "property/util.h"

namespace {

// Destinations are numbered from 1, for IPv4 and IPv6 alike.
constexpr uint8_t kDestMax = 4;
// Eight groups of four digits and seven colons make 39 characters, plus the terminator.
constexpr size_t kIpv6TextBytes = 40;
// Added to an IPv6 destination number to get its alert policy entry: destination 1 uses entry 5,
// destination 4 uses entry 8.
constexpr uint8_t kIpv6PolicyBase = 4;

bool Bound() { return g_pQelIpmi != nullptr && g_pQelIpmi->pPrivateData != nullptr; }
bool ValidDest(uint8_t index) { return index >= 1 && index <= kDestMax; }

// The access layer's own status is not kept; a missing table and a failed operation look the same
// to the caller.
int Lower() { return int(SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED)); }

// Takes the policy entry, not the destination number: IPv6 callers have already added
// kIpv6PolicyBase. Buffer and length are checked by the callers.
int PolicyText(uint8_t entry, char* buffer, uint16_t length) {
  uint32_t state = 0;
  if (!Bound() || g_pQelIpmi->getPefAlertPolicyTblEntryState(g_pQelIpmi, entry, &state) != QELIPMI_SUCCESS)
    return Lower();
  return int(SyscoreFlagText(buffer, length, state));
}

// Only the first character is looked at: '1' enables, everything else disables. The callers
// therefore test for null and for a boolean text beforehand.
int SetPolicy(uint8_t entry, const char* value) {
  if (!Bound() ||
      g_pQelIpmi->setPefAlertPolicyTblEntryState(g_pQelIpmi, entry, value[0] == '1' ? 1 : 0) != QELIPMI_SUCCESS)
    return Lower();
  return int(SYSCORE_SUCCESS);
}

// The index is simply written back as text; the controller is not asked, so this works without a
// table.
int PetGetEventIndex(uint8_t index, char* buffer, uint16_t length) {
  if (buffer == nullptr || length <= 32) return int(SYSCORE_FAIL(SYSCORE_INVALID_PARAM));
  if (!ValidDest(index)) {
    QEL_TRACE_ERROR("Invalid PET Event index specified: %d\n", int(index));
    return int(SYSCORE_INVALID_PARAM);
  }
  return int(SyscoreFormat(buffer, length, SyscoreFit::InvalidParam, "%d", int(index)));
}

// Logs the rejected number and supplies the status, so a caller can return the result directly.
int BadAlertIndex(uint8_t index) {
  QEL_TRACE_ERROR("Invalid alert index specified: %d\n", int(index));
  return int(SYSCORE_INVALID_PARAM);
}

int PetGetDestinationAddress(uint8_t index, char* buffer, uint16_t length) {
  if (buffer == nullptr || length <= 32) return int(SYSCORE_FAIL(SYSCORE_INVALID_PARAM));
  if (!ValidDest(index)) return BadAlertIndex(index);
  uint8_t address[4] = {};
  if (!Bound() || g_pQelIpmi->getPetAlertDest(g_pQelIpmi, index, address) != QELIPMI_SUCCESS) return Lower();
  // The formatter is given no length, so the test for more than 32 bytes above is what guarantees
  // room for the dotted text, at most 15 characters.
  return int(UtilFormatIpAddress(buffer, address));
}

int PetSetDestinationAddress(uint8_t index, const char* value) {
  if (value == nullptr) return int(SYSCORE_FAIL(SYSCORE_INVALID_PARAM));
  if (!ValidDest(index)) return BadAlertIndex(index);
  // Keeps overlong input away from the parser and writes it to the trace log.
  if (std::strlen(value) > 32) {
    QEL_TRACE_ERROR("Invalid IP address specified: %s\n", value);
    return int(SYSCORE_INVALID_PARAM);
  }
  unsigned parts[4] = {};
  // All four numbers must be found: "10.0.0" converts only three and is refused before the
  // controller is touched.
  if (std::sscanf(value, "%u.%u.%u.%u", &parts[0], &parts[1], &parts[2], &parts[3]) != 4)
    return int(SYSCORE_FAIL(SYSCORE_CONVERSION_FAILED));
  const uint8_t address[4] = {uint8_t(parts[0]), uint8_t(parts[1]), uint8_t(parts[2]), uint8_t(parts[3])};
  if (!Bound() || g_pQelIpmi->setPetAlertDest(g_pQelIpmi, index, address) != QELIPMI_SUCCESS) return Lower();
  return int(SYSCORE_SUCCESS);
}

int PetGetEnabled(uint8_t index, char* buffer, uint16_t length) {
  if (buffer == nullptr || length <= 1) return int(SYSCORE_FAIL(SYSCORE_INVALID_PARAM));
  if (index < 1 || index > kPefFilterMax) {
    QEL_TRACE_ERROR("Invalid PEF index specified: %d\n", int(index));
    return int(SYSCORE_INVALID_PARAM);
  }
  // IPv4 destinations use the policy entry of the same number, so no offset is added.
  return PolicyText(index, buffer, length);
}

int PetSetEnabled(uint8_t index, const char* value) {
  if (value == nullptr || !UtilIsBooleanString(value)) return int(SYSCORE_FAIL(SYSCORE_INVALID_PARAM));
  return SetPolicy(index, value);
}

int BadIpv6Index(uint8_t index) {
  QEL_TRACE_ERROR("Invalid PET IPv6 index specified: %d\n", int(index));
  return int(SYSCORE_INVALID_PARAM);
}

// Demands the full 40 bytes although one digit is written, the same size as the IPv6 address
// getter asks for.
int PetIpv6GetEventIndex(uint8_t index, char* buffer, uint16_t length) {
  if (buffer == nullptr || length < kIpv6TextBytes) return int(SYSCORE_FAIL(SYSCORE_INVALID_PARAM));
  if (!ValidDest(index)) return BadIpv6Index(index);
  return int(SyscoreFormat(buffer, length, SyscoreFit::InvalidParam, "%d", int(index)));
}

int PetIpv6GetDestinationAddress(uint8_t index, char* buffer, uint16_t length) {
  if (buffer == nullptr || length < kIpv6TextBytes) return int(SYSCORE_FAIL(SYSCORE_INVALID_PARAM));
  if (!ValidDest(index)) return BadIpv6Index(index);
  // The access layer writes up to 252 characters; only an address that fits
  // the 40-byte text is handed on.
  char text[256] = {};
  if (!Bound() || g_pQelIpmi->getPetIpv6AlertDest(g_pQelIpmi, index, text) != QELIPMI_SUCCESS) return Lower();
  // The search stops one byte before the end of the array, so the length is bounded even for a
  // text that fills it.
  const size_t n = ::strnlen(text, sizeof text - 1);
  // An address of 40 or more characters is refused as a whole, because a shortened one would name
  // a different host.
  if (n >= kIpv6TextBytes) return int(SYSCORE_FAIL(SYSCORE_INVALID_PARAM));
  return int(SyscoreCopyText(buffer, length, text, n, SyscoreFit::InvalidParam));
}

// The text goes to the access layer as it stands; only null, the index and a length of at most 39
// characters are checked here.
int PetIpv6SetDestinationAddress(uint8_t index, const char* value) {
  if (value == nullptr) return int(SYSCORE_FAIL(SYSCORE_INVALID_PARAM));
  if (!ValidDest(index)) return BadIpv6Index(index);
  if (std::strlen(value) >= kIpv6TextBytes) return int(SYSCORE_FAIL(SYSCORE_INVALID_PARAM));
  if (!Bound() || g_pQelIpmi->setPetIpv6AlertDest(g_pQelIpmi, index, value) != QELIPMI_SUCCESS) return Lower();
  return int(SYSCORE_SUCCESS);
}

int PetIpv6GetEnabled(uint8_t index, char* buffer, uint16_t length) {
  if (buffer == nullptr || length <= 1) return int(SYSCORE_FAIL(SYSCORE_INVALID_PARAM));
  if (!ValidDest(index)) return BadIpv6Index(index);
  // Destination 2 reads policy entry 6. The index test above keeps the sum within 5 to 8.
  return PolicyText(uint8_t(index + kIpv6PolicyBase), buffer, length);
}

int PetIpv6SetEnabled(uint8_t index, const char* value) {
  if (value == nullptr || !UtilIsBooleanString(value)) return int(SYSCORE_FAIL(SYSCORE_INVALID_PARAM));
  // Must come before the offset is added: index 0 would otherwise give entry 4, which belongs to
  // IPv4 destination 4.
  if (!ValidDest(index)) return BadIpv6Index(index);
  return SetPolicy(uint8_t(index + kIpv6PolicyBase), value);
}

}  // namespace

// Getters and setters receive the destination number with each call, so one table serves all
// destinations. A null setter means read-only, and the null name ends the table.
const IndexedPropertyTableEntry mePetPropertyTable[4] = {
    {"EventIndex", PetGetEventIndex, nullptr},
    {"DestinationAddress", PetGetDestinationAddress, PetSetDestinationAddress},
    {"Enabled", PetGetEnabled, PetSetEnabled},
    {nullptr, nullptr, nullptr},
};

// The same layout for the IPv6 destinations, kept apart because Enabled leads to different policy
// entries for the same index.
const IndexedPropertyTableEntry mePetIpv6PropertyTable[4] = {
    {"IPv6EventIndex", PetIpv6GetEventIndex, nullptr},
    {"IPv6DestinationAddress", PetIpv6GetDestinationAddress, PetIpv6SetDestinationAddress},
    {"IPv6Enabled", PetIpv6GetEnabled, PetIpv6SetEnabled},
    {nullptr, nullptr, nullptr},
};
