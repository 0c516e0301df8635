// Getters and setters over one field of a settings record: allocate the
// record for the call, one group operation of the controller-access table,
// format or store the field. Shared by the service, console-redirection and
// controller property files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "access/qelipmi.h"
#include "common/byteorder.h"
#include "property/accessor.h"
#include "property/syscore.h"

namespace recprop {

template <typename Record>
using GetSlot = QelGroupGetFn<Record> QelIpmi::*;
template <typename Record>
using SetSlot = QelGroupSetFn<Record> QelIpmi::*;

// Reads the group into a record of this call; 12 or 11 on failure.
template <typename Record>
SyscoreStatus Read(GetSlot<Record> slot, SyscoreRecord<Record>* record) {
  *record = SyscoreAllocRecord<Record>();
  if (!*record) return SYSCORE_FAIL(SYSCORE_NO_MEMORY);
  if (g_pQelIpmi == nullptr || g_pQelIpmi->*slot == nullptr) return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  if ((g_pQelIpmi->*slot)(g_pQelIpmi, record->get()) != 0) return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  return SYSCORE_SUCCESS;
}

// Writes a zeroed record that `fill` completes, with one mask.
template <typename Record, typename Fill>
SyscoreStatus Write(SetSlot<Record> slot, uint16_t mask, Fill fill) {
  SyscoreRecord<Record> record = SyscoreAllocRecord<Record>();
  if (!record) return SYSCORE_FAIL(SYSCORE_NO_MEMORY);
  fill(record->bytes);
  if (g_pQelIpmi == nullptr || g_pQelIpmi->*slot == nullptr) return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  if ((g_pQelIpmi->*slot)(g_pQelIpmi, mask, record.get()) != 0) return SYSCORE_FAIL(SYSCORE_LOWER_LAYER_FAILED);
  return SYSCORE_SUCCESS;
}

enum class Num : uint8_t { kU8, kU16, kU32, kS32 };

constexpr size_t Width(Num width) { return width == Num::kU8 ? 1 : width == Num::kU16 ? 2 : 4; }

// A field of `size` bytes at `offset` lies wholly inside the record.
template <typename Record>
constexpr bool Fits(size_t offset, size_t size) {
  return offset <= sizeof(Record) && size <= sizeof(Record) - offset;
}

inline uint32_t Load(const uint8_t* at, Num width) {
  switch (width) {
    case Num::kU8: return at[0];
    case Num::kU16: return qel::GetLe16(at);
    case Num::kU32:
    case Num::kS32: return qel::GetLe32(at);
  }
  return 0;
}
// Little-endian store of a field into a record of `size` bytes; nothing
// past the record is written.
inline void Store(uint8_t* bytes, size_t size, size_t offset, Num width, uint32_t value) {
  const size_t n = Width(width);
  for (size_t i = 0; i < n && offset + i < size; ++i) bytes[offset + i] = uint8_t(value >> (8 * i));
}

// A buffer of at least `minimum` bytes, else 2.
inline SyscoreStatus CheckBuffer(const char* buffer, uint16_t length, uint16_t minimum) {
  if (buffer == nullptr || length < minimum) return SYSCORE_FAIL(SYSCORE_INVALID_PARAM);
  return SYSCORE_SUCCESS;
}

// A decimal field ("%u", or "%d" for kS32). A value longer than the buffer
// gives the fit status (10 unless named) and leaves the buffer as it was.
template <typename Record>
SyscoreStatus GetNumber(GetSlot<Record> slot, char* buffer, uint16_t length, uint16_t minimum, size_t offset,
                        Num width, SyscoreFit fit = SyscoreFit::BufferTooSmall) {
  SyscoreStatus status = CheckBuffer(buffer, length, minimum);
  if (status != SYSCORE_SUCCESS) return status;
  if (!Fits<Record>(offset, Width(width))) return SYSCORE_FAIL(SYSCORE_FAILED);
  SyscoreRecord<Record> record;
  if ((status = Read(slot, &record)) != SYSCORE_SUCCESS) return status;
  const uint32_t value = Load(record->bytes + offset, width);
  if (width == Num::kS32) return SyscoreFormat(buffer, length, fit, "%d", int32_t(value));
  return SyscoreFormat(buffer, length, fit, "%u", value);
}

// "1" for a field holding 1 (any non-zero with `nonZero`), else "0".
template <typename Record>
SyscoreStatus GetFlag(GetSlot<Record> slot, char* buffer, uint16_t length, uint16_t minimum, size_t offset,
                      bool nonZero = false) {
  SyscoreStatus status = CheckBuffer(buffer, length, minimum);
  if (status != SYSCORE_SUCCESS) return status;
  if (!Fits<Record>(offset, 1)) return SYSCORE_FAIL(SYSCORE_FAILED);
  SyscoreRecord<Record> record;
  if ((status = Read(slot, &record)) != SYSCORE_SUCCESS) return status;
  return SyscoreFlagText(buffer, length, record->bytes[offset], nonZero);
}

// A text field: its length (1 or 2 bytes) and an area. A stored length not
// below the buffer length gives 10; a length beyond the area is cut to it.
// A field (number, flag or text) outside the record gives 1.
template <typename Record>
SyscoreStatus GetText(GetSlot<Record> slot, char* buffer, uint16_t length, uint16_t minimum, size_t offset,
                      size_t lengthBytes, size_t area, SyscoreFit fit = SyscoreFit::BufferTooSmall) {
  SyscoreStatus status = CheckBuffer(buffer, length, minimum);
  if (status != SYSCORE_SUCCESS) return status;
  if (!Fits<Record>(offset, lengthBytes + area)) return SYSCORE_FAIL(SYSCORE_FAILED);
  SyscoreRecord<Record> record;
  if ((status = Read(slot, &record)) != SYSCORE_SUCCESS) return status;
  const uint8_t* at = record->bytes + offset;
  size_t stored = lengthBytes == 2 ? qel::GetLe16(at) : at[0];
  if (stored > area) stored = area;
  return SyscoreCopyText(buffer, length, at + lengthBytes, stored, fit);
}

// Stores one number field. A field outside the record gives 1 and writes nothing.
template <typename Record>
SyscoreStatus SetNumber(SetSlot<Record> slot, uint16_t mask, size_t offset, Num width, uint32_t value) {
  if (!Fits<Record>(offset, Width(width))) return SYSCORE_FAIL(SYSCORE_FAILED);
  return Write(slot, mask, [&](uint8_t* bytes) { Store(bytes, sizeof(Record), offset, width, value); });
}

// Stores a text already checked against its limit.
template <typename Record>
SyscoreStatus SetText(SetSlot<Record> slot, uint16_t mask, size_t offset, size_t lengthBytes, const char* value) {
  const size_t n = std::strlen(value);
  if (!Fits<Record>(offset, lengthBytes + n)) return SYSCORE_FAIL(SYSCORE_FAILED);
  return Write(slot, mask, [&](uint8_t* bytes) {
    if (lengthBytes == 2) {
      qel::PutLe16(bytes + offset, uint16_t(n));
    } else {
      bytes[offset] = uint8_t(n);
    }
    std::memcpy(bytes + offset + lengthBytes, value, n);
  });
}

// A flag value "0" or "1" (UtilIsBooleanString), else 2.
SyscoreStatus ParseBoolean(const char* value, uint8_t* flag);

}  // namespace recprop
