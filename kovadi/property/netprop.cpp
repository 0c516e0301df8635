// Strict address and number readings of the network property files.
#include "property/netprop.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cerrno>
#include <cstdio>

#include "base/strutil.h"
#include "property/util.h"

namespace netprop {

// Turns text into addresses and numbers, and addresses back into text, for the network properties.
// Each reading first tests the form of the text and converts it only when that passes, so a null
// or malformed value ends in SYSCORE_INVALID_PARAM before any conversion.
SyscoreStatus ParseIpv4(const char* value, uint8_t out[4]) {
  if (value == nullptr || out == nullptr || StrIsIPv4(value) == 0 || StrToIPv4Bytes(value, out, 4) == 0)
    return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  return SYSCORE_SUCCESS;
}

bool IsNetmask(const uint8_t mask[4]) {
  const uint32_t m = uint32_t(mask[0]) << 24 | uint32_t(mask[1]) << 16 | uint32_t(mask[2]) << 8 | mask[3];
  // Inverted, a contiguous mask is a run of low one bits.
  const uint32_t hostBits = ~m;
  return (hostBits & (hostBits + 1)) == 0;
}

SyscoreStatus FormatIpv4(char* buffer, uint16_t length, const uint8_t address[4]) {
  // Fifteen characters for the longest dotted address, and the terminator.
  char text[16];
  const SyscoreStatus status = UtilFormatIpAddress(text, address);
  if (status != SYSCORE_SUCCESS) return status;
  return SyscoreCopyText(buffer, length, text, std::strlen(text), SyscoreFit::InvalidParam);
}

bool IsIpv6Text(const char* value) {
  if (value == nullptr) return false;
  if (value[0] == '\0') return true;
  in6_addr address{};
  return inet_pton(AF_INET6, value, &address) == 1;
}

SyscoreStatus CheckNumber(const char* value) {
  if (value == nullptr || StrIsUint32(value) == 0) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  return SYSCORE_SUCCESS;
}

SyscoreStatus ParseUint32(const char* value, uint32_t* out) {
  const SyscoreStatus status = CheckNumber(value);
  if (status != SYSCORE_SUCCESS) return status;
  return SyscoreParseUint32Checked(value, out);
}

// Keeps the low eight bits, so 256 gives 0; a failed parse leaves the output alone.
SyscoreStatus ParseUint8Cut(const char* value, uint8_t* out) {
  uint32_t v = 0;
  const SyscoreStatus status = ParseUint32(value, &v);
  if (status != SYSCORE_SUCCESS) return status;
  *out = uint8_t(v);
  return SYSCORE_SUCCESS;
}

}  // namespace netprop
