// Helpers of the network property files: strict address and number
// readings, address texts, and calls of slots whose record type comes with
// another feature's record family.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "access/qelipmi.h"
#include "property/accessor.h"
#include "property/syscore.h"

namespace netprop {

// A dotted IPv4 address of four decimal parts 0-255, nothing else; else 2.
SyscoreStatus ParseIpv4(const char* value, uint8_t out[4]);
// A subnet mask: its one bits contiguous from the top.
bool IsNetmask(const uint8_t mask[4]);
// The address's dotted text when it fits the buffer, else 2.
SyscoreStatus FormatIpv4(char* buffer, uint16_t length, const uint8_t address[4]);
// An IPv6 address text (empty allowed: it clears the field).
bool IsIpv6Text(const char* value);
// A number text as the string services read it (decimal or 0x); else 2.
SyscoreStatus CheckNumber(const char* value);
// Unsigned 32-bit reading, a value beyond 32 bits 14; non-numbers 2.
SyscoreStatus ParseUint32(const char* value, uint32_t* out);
// As ParseUint32, then the value's low 8 bits.
SyscoreStatus ParseUint8Cut(const char* value, uint8_t* out);

// Reads the record of a slot `Fn(table, Record*)` into `out` (`size` bytes).
template <typename Record>
QelIpmiStatus ReadRecord(QelIpmiStatus (*fn)(QelIpmi*, Record*), uint8_t* out, size_t size) {
  static_assert(sizeof(Record::bytes) > 0);
  if (g_pQelIpmi == nullptr || fn == nullptr || sizeof(Record::bytes) != size) return QELIPMI_INVALID_PARAM;
  auto* record = static_cast<Record*>(std::calloc(1, sizeof(Record)));
  if (record == nullptr) return QELIPMI_NO_MEMORY;
  const QelIpmiStatus status = fn(g_pQelIpmi, record);
  if (status == QELIPMI_SUCCESS) std::memcpy(out, record->bytes, size);
  std::free(record);
  return status;
}
// Reads the record of a slot only to learn whether it can be read.
template <typename Record>
QelIpmiStatus ProbeRecord(QelIpmiStatus (*fn)(QelIpmi*, Record*)) {
  if (g_pQelIpmi == nullptr || fn == nullptr) return QELIPMI_INVALID_PARAM;
  auto* record = static_cast<Record*>(std::calloc(1, sizeof(Record)));
  if (record == nullptr) return QELIPMI_NO_MEMORY;
  const QelIpmiStatus status = fn(g_pQelIpmi, record);
  std::free(record);
  return status;
}
// Writes `size` bytes as the record of a slot `Fn(table, mask, const Record*)`.
template <typename Record>
QelIpmiStatus WriteRecord(QelIpmiStatus (*fn)(QelIpmi*, uint16_t, const Record*), uint16_t mask, const uint8_t* in,
                          size_t size) {
  if (g_pQelIpmi == nullptr || fn == nullptr || sizeof(Record::bytes) != size) return QELIPMI_INVALID_PARAM;
  auto* record = static_cast<Record*>(std::calloc(1, sizeof(Record)));
  if (record == nullptr) return QELIPMI_NO_MEMORY;
  std::memcpy(record->bytes, in, size);
  const QelIpmiStatus status = fn(g_pQelIpmi, mask, record);
  std::free(record);
  return status;
}

// The property layer's status of an operation: 0, 12 for no memory, else 11.
inline SyscoreStatus Lower(QelIpmiStatus status) {
  if (status == QELIPMI_SUCCESS) return SYSCORE_SUCCESS;
  return SYSCORE_FAIL(status == QELIPMI_NO_MEMORY ? SYSCORE_NO_MEMORY : SYSCORE_LOWER_LAYER_FAILED);
}

// A slot of the table, or nullptr when the table is not started.
template <typename Fn>
Fn Slot(Fn QelIpmi::*member) {
  return g_pQelIpmi == nullptr ? nullptr : g_pQelIpmi->*member;
}

}  // namespace netprop
