// Bounded output, flag texts, number readings and the command-line form.
#include "property/accessor.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/strutil.h"
#include "property/syscore.h"

// Moves values between text buffers and controller settings: bounded writers, parsers for flags,
// numbers and addresses, and functions that read or set a value by building a kovadi command line
// and examining its reply. A read runs from SyscoreCliQuery through SyscoreCliValue to
// SyscoreCopyText; a set ends with a search of the reply for an error text. The format and copy
// writers leave the buffer untouched when the text does not fit, and return the code the caller
// chose through fit.
SyscoreStatus SyscoreFormat(char* buffer, uint16_t length, SyscoreFit fit, const char* format, ...) {
  if (buffer == nullptr || format == nullptr) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  // Formatted here first, so that a text too long for the caller's buffer is not written in part.
  // A text of 1100 characters or more fails as a conversion, whatever the length.
  char text[1100];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n < 0 || size_t(n) >= sizeof text) return SYSCORE_FAIL(SYSCORE_CONVERSION_FAILED);
  // n leaves out the terminator: "abc" gives 3 and needs a length of 4.
  if (size_t(n) + 1 > length) return SYSCORE_FAIL(SyscoreStatus(fit));
  std::memcpy(buffer, text, size_t(n) + 1);
  return SYSCORE_SUCCESS;
}

// The source needs no terminator, since one is added. A null pointer with a count of 0 gives an
// empty string.
SyscoreStatus SyscoreCopyText(char* buffer, uint16_t length, const void* bytes, size_t count, SyscoreFit fit) {
  if (buffer == nullptr || (bytes == nullptr && count > 0)) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  if (count + 1 > length) return SYSCORE_FAIL(SyscoreStatus(fit));
  if (count > 0) std::memcpy(buffer, bytes, count);
  buffer[count] = '\0';
  return SYSCORE_SUCCESS;
}

// With nonZero, a field of 2 reads as "1"; without it, only the exact value 1 does.
SyscoreStatus SyscoreFlagText(char* buffer, uint16_t length, uint32_t field, bool nonZero) {
  if (buffer == nullptr || length < 2) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  const bool set = nonZero ? field != 0 : field == 1;
  buffer[0] = set ? '1' : '0';
  buffer[1] = '\0';
  return SYSCORE_SUCCESS;
}

SyscoreStatus SyscoreParseFlag(const char* value, uint8_t* out) {
  if (value == nullptr || out == nullptr || !StrIsBoolean(value)) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  *out = value[0] == '1' ? 1 : 0;
  return SYSCORE_SUCCESS;
}

SyscoreStatus SyscoreParseUint32Checked(const char* value, uint32_t* out) {
  if (value == nullptr || out == nullptr) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  // Cleared first, because a value left by an earlier call would look like a failed conversion.
  errno = 0;
  const uint32_t v = StrToUint32(value);
  if (errno != 0) return SYSCORE_FAIL(SYSCORE_CONVERSION_FAILED);
  *out = v;
  return SYSCORE_SUCCESS;
}

SyscoreStatus SyscoreParseSint32Checked(const char* value, int32_t* out) {
  if (value == nullptr || out == nullptr) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  errno = 0;
  const int32_t v = StrToSint32(value);
  if (errno != 0) return SYSCORE_FAIL(SYSCORE_CONVERSION_FAILED);
  *out = v;
  return SYSCORE_SUCCESS;
}

// Leading blanks and one sign are passed over, and what follows the digits is ignored: " 12abc"
// gives 12 and "-1" gives 4294967295.
SyscoreStatus SyscoreScanUnsigned(const char* value, uint32_t* out) {
  if (value == nullptr || out == nullptr) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  const char* p = value;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = (*p++ == '-');
  if (*p < '0' || *p > '9') return SYSCORE_FAIL(SYSCORE_CONVERSION_FAILED);
  uint64_t v = 0;
  bool overflow = false;
  for (; *p >= '0' && *p <= '9'; ++p) {
    v = v * 10 + uint64_t(*p - '0');
    // Clamping at each digit keeps the next multiplication within 64 bits, however many digits
    // follow. Overflow outranks the sign: "-4294967296" gives 0xFFFFFFFF, not 0.
    if (v > 0xFFFFFFFFull) {
      overflow = true;
      v = 0xFFFFFFFFull;
    }
  }
  // As on a 32-bit C library: saturate, and '-' negates modulo 2^32.
  *out = overflow ? 0xFFFFFFFFu : (negative ? uint32_t(0u - uint32_t(v)) : uint32_t(v));
  return SYSCORE_SUCCESS;
}

// Parts are stored as they are converted, so a failure in the third leaves the first two already
// written to out.
SyscoreStatus SyscoreScanDottedQuad(const char* value, size_t limit, uint8_t out[4]) {
  if (value == nullptr || out == nullptr) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  if (std::strlen(value) >= limit) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  const char* p = value;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      if (*p != '.') return SYSCORE_FAIL(SYSCORE_CONVERSION_FAILED);
      ++p;
    }
    // Each part is measured, then copied out so that SyscoreScanUnsigned sees it alone. In
    // "10..1.2" the second part is empty, and the conversion fails.
    const char* start = p;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    if (*p == '+' || *p == '-') ++p;
    while (*p >= '0' && *p <= '9') ++p;
    char number[32] = {};
    const size_t n = size_t(p - start) < sizeof number - 1 ? size_t(p - start) : sizeof number - 1;
    std::memcpy(number, start, n);
    uint32_t v = 0;
    if (SyscoreScanUnsigned(number, &v) != SYSCORE_SUCCESS) return SYSCORE_FAIL(SYSCORE_CONVERSION_FAILED);
    out[i] = uint8_t(v);
  }
  return SYSCORE_SUCCESS;
}

// The capacity excludes the terminator: with 31, a text of 31 characters passes and one of 32
// returns tooLong.
SyscoreStatus SyscoreCheckText(const char* value, size_t capacity, SyscoreStatus tooLong) {
  if (value == nullptr) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  if (std::strlen(value) > capacity) return SYSCORE_FAIL(tooLong);
  return SYSCORE_SUCCESS;
}

namespace {

// Builds the command line; false when it does not fit the 512-byte buffer.
bool BuildCommand(char (&command)[kSyscoreCliBuffer], const char* verb, const char* group, int index,
                  const char* object, const char* value, bool quoted) {
  char indexPart[24] = "";
  // Index 3 adds " -i 3"; kSyscoreNoIndex leaves the option out.
  if (index != kSyscoreNoIndex) std::snprintf(indexPart, sizeof indexPart, " -i %d", index);
  int n;
  if (value == nullptr)
    n = std::snprintf(command, sizeof command, "kovadi %s -g %s%s -o %s", verb, group, indexPart, object);
  else if (quoted)
    n = std::snprintf(command, sizeof command, "kovadi %s -g %s%s -o %s \"%s\"", verb, group, indexPart, object,
                      value);
  else
    n = std::snprintf(command, sizeof command, "kovadi %s -g %s%s -o %s %s", verb, group, indexPart, object, value);
  // snprintf returns the length the whole text would have had, so 512 or more means a cut command,
  // which must not be sent.
  return n > 0 && size_t(n) < sizeof command;
}

}  // namespace

// Gives back the raw reply without looking for an error text; SyscoreCliValue does that.
SyscoreStatus SyscoreCliQuery(const char* group, int index, const char* object, char (&reply)[kSyscoreCliBuffer]) {
  std::memset(reply, 0, sizeof reply);
  if (group == nullptr || object == nullptr) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  char command[kSyscoreCliBuffer] = {};
  if (!BuildCommand(command, "getconfig", group, index, object, nullptr, false))
    return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  if (SyscoreKcsPtProcessCmd(command, reply, sizeof reply) != 0) return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  reply[sizeof reply - 1] = '\0';
  return SYSCORE_SUCCESS;
}

SyscoreStatus SyscoreCliValue(const char* reply, char* buffer, uint16_t length, SyscoreFit fit) {
  if (reply == nullptr || buffer == nullptr) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  // A refused read is no value.
  if (std::strstr(reply, "ERROR: ") != nullptr) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  const size_t n = strnlen(reply, kSyscoreCliBuffer);
  // The reply's last two characters are left off: six give four, and two or fewer give an empty
  // text.
  return SyscoreCopyText(buffer, length, reply, n >= 2 ? n - 2 : 0, fit);
}

SyscoreStatus SyscoreCliGet(const char* group, int index, const char* object, char* buffer, uint16_t length,
                            SyscoreFit fit) {
  // Tested before the query, so that no command is sent for a missing buffer.
  if (buffer == nullptr) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  char reply[kSyscoreCliBuffer];
  if (const SyscoreStatus rc = SyscoreCliQuery(group, index, object, reply); rc != SYSCORE_SUCCESS) return rc;
  return SyscoreCliValue(reply, buffer, length, fit);
}

SyscoreStatus SyscoreCliSet(const char* group, int index, const char* object, const char* value, bool quoted) {
  if (group == nullptr || object == nullptr || value == nullptr) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  char command[kSyscoreCliBuffer] = {};
  char reply[kSyscoreCliBuffer] = {};
  if (!BuildCommand(command, "config", group, index, object, value, quoted))
    return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  if (SyscoreKcsPtProcessCmd(command, reply, sizeof reply) != 0) return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  reply[sizeof reply - 1] = '\0';
  // A command that was delivered can still have been refused, which shows only in the reply.
  if (std::strstr(reply, "ERROR: ") != nullptr) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  return SYSCORE_SUCCESS;
}
