// The simulated controller's extended-configuration objects: a schema per
// token (field order, widths, text-length widths, areas, mask bits), the
// stored record of each (token, index) in its full-width form, and the
// controller form that reads answer and writes carry.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qelsim {

enum class TokenField : uint8_t { kU8, kU16, kU32, kText8, kText16 };

struct TokenFieldRow {
  TokenField kind;
  uint16_t area;   // characters of a text
  uint16_t mask;   // 0: not writable (read only)
  uint8_t bytewise;  // the two-byte switch records: byte i stored by mask bit i
};

struct TokenSchema {
  uint8_t token;
  bool packed;      // texts travel as length and characters only
  bool writable;
  std::span<const TokenFieldRow> fields;
  std::span<const uint8_t> defaults;  // full-width form, zero-filled beyond
  uint8_t minIndex = 0;  // indexes the object has (0 and 0: none)
  uint8_t maxIndex = 0;
  uint8_t writeFields = 0;   // fields a write carries (0: all)
  uint8_t writeTrailer = 0;  // zero bytes a write carries after them
};

// True when the object has this index.
bool TokenIndexValid(const TokenSchema& schema, uint8_t index);
// Objects whose data hold passwords: the request log hides them.
bool TokenIsSecret(uint8_t token);
// The network objects (handlers_extcfg_network.cpp), or nullptr.
const TokenSchema* FindNetworkTokenSchema(uint8_t token);

const TokenSchema* FindTokenSchema(uint8_t token);
size_t TokenRecordSize(const TokenSchema& schema);

std::string TokenKey(uint8_t token, uint8_t index);
// The stored full-width record (the defaults when none is stored).
std::vector<uint8_t> TokenLoad(const TokenSchema& schema, uint8_t index);
void TokenSave(const TokenSchema& schema, uint8_t index, std::span<const uint8_t> record);

// Field `field` of a full-width record: a text, or a number in decimal
// (little-endian); empty beyond the record.
std::string TokenFieldValue(const TokenSchema& schema, std::span<const uint8_t> record, size_t field);

// Controller form of a full-width record.
std::vector<uint8_t> TokenEncode(const TokenSchema& schema, std::span<const uint8_t> record);
// Merges the fields `mask` selects from controller-form `data` into the
// record; false when the data do not match the schema.
bool TokenMerge(const TokenSchema& schema, std::span<const uint8_t> data, uint16_t mask, std::vector<uint8_t>* record);

}  // namespace qelsim
