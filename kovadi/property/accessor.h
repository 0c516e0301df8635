// Helpers every getter and setter of the property layer uses: the failure
// trace, bounded formatting into the caller's buffer, flag texts and the
// number readings with 32-bit semantics on every build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "base/trace.h"
#include "property/syscore_status.h"

// Traces the assertion line of the calling file and line, and gives `status`.
#define SYSCORE_FAIL(status) (QEL_TRACE_ASSERT(), SyscoreStatus(status))

// The status of a getter whose text does not fit the caller's buffer: the
// frame's features give 2, the accessor convention's features 10.
enum class SyscoreFit : SyscoreStatus { InvalidParam = SYSCORE_INVALID_PARAM, BufferTooSmall = SYSCORE_BUFFER_TOO_SMALL };

// Formats into the buffer only when text and terminator fit; the buffer is
// untouched otherwise. 0, the fit status, or 14 when formatting fails.
SyscoreStatus SyscoreFormat(char* buffer, uint16_t length, SyscoreFit fit, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// Copies `count` bytes and a terminator when they fit.
SyscoreStatus SyscoreCopyText(char* buffer, uint16_t length, const void* bytes, size_t count, SyscoreFit fit);
// "1" when the field is 1 (or non-zero with `nonZero`), else "0"; needs 2 bytes.
SyscoreStatus SyscoreFlagText(char* buffer, uint16_t length, uint32_t field, bool nonZero = false);

// Setter readings. Each gives 0 and the value, or the status named.
// Flag: exactly "0" or "1", else 2.
SyscoreStatus SyscoreParseFlag(const char* value, uint8_t* out);
// StrToUint32 with errno cleared before and tested after: 14 when set.
SyscoreStatus SyscoreParseUint32Checked(const char* value, uint32_t* out);
// StrToSint32 with errno tested: 14 when set.
SyscoreStatus SyscoreParseSint32Checked(const char* value, int32_t* out);
// The "%u" reading of a 32-bit C library: blanks, a sign, digits; no digits 14.
SyscoreStatus SyscoreScanUnsigned(const char* value, uint32_t* out);
// Dotted quad read as "%u.%u.%u.%u": a text of `limit` characters or more 2,
// fewer than four numbers 14; each number cut to its low 8 bits.
SyscoreStatus SyscoreScanDottedQuad(const char* value, size_t limit, uint8_t out[4]);
// A text for a field of `capacity` characters: 0, or `tooLong` (9, or 2 where a feature says so).
SyscoreStatus SyscoreCheckText(const char* value, size_t capacity, SyscoreStatus tooLong = SYSCORE_VALUE_TOO_LONG);

// A settings record of one call, zeroed, freed on every path.
struct SyscoreFreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <typename Record>
using SyscoreRecord = std::unique_ptr<Record, SyscoreFreeDeleter>;
template <typename Record>
SyscoreRecord<Record> SyscoreAllocRecord() {
  return SyscoreRecord<Record>(static_cast<Record*>(std::calloc(1, sizeof(Record))));
}

// Firmware command-line properties: one command line of the controller's
// command interpreter through the pass-through, with 512-byte buffers.
constexpr size_t kSyscoreCliBuffer = 512;
constexpr int kSyscoreNoIndex = -1;
// "kovadi getconfig -g <group>[ -i <index>] -o <object>": the raw reply,
// terminated within the 512 bytes; 11 when the pass-through fails.
SyscoreStatus SyscoreCliQuery(const char* group, int index, const char* object, char (&reply)[kSyscoreCliBuffer]);
// The reply of SyscoreCliQuery without its last two characters (the line
// end) goes into the buffer; a reply holding "ERROR: " gives 2 and leaves
// the buffer untouched.
SyscoreStatus SyscoreCliValue(const char* reply, char* buffer, uint16_t length, SyscoreFit fit);
SyscoreStatus SyscoreCliGet(const char* group, int index, const char* object, char* buffer, uint16_t length,
                            SyscoreFit fit);
// "kovadi config -g <group>[ -i <index>] -o <object> <value>" (the value in
// double quotes with `quoted`); 2 when the reply holds "ERROR: ".
SyscoreStatus SyscoreCliSet(const char* group, int index, const char* object, const char* value, bool quoted);
