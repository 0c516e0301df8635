// Extended-configuration objects that are not settings records (actions,
// logs, files, sessions, firmware-update status): each token has a reader
// and a writer of its own data (without the 5-byte header). Files
// handlers_*.cpp register their rows like handler rows.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qelsim {

struct SimObjectRow {
  uint8_t token;
  // Completion code (0 ok); the data go to `data`. nullptr: write only.
  uint8_t (*read)(uint8_t index, std::vector<uint8_t>* data);
  // Completion code of a write. nullptr: read only.
  uint8_t (*write)(uint8_t index, uint16_t mask, std::span<const uint8_t> data);
};

class SimObjectTable {
 public:
  explicit SimObjectTable(std::span<const SimObjectRow> rows);
};

const SimObjectRow* SimFindObject(uint8_t token);

}  // namespace qelsim
