#include "sim_objects.h"

namespace qelsim {
namespace {
std::vector<std::span<const SimObjectRow>>& Tables() {
  static std::vector<std::span<const SimObjectRow>> tables;
  return tables;
}
}  // namespace

SimObjectTable::SimObjectTable(std::span<const SimObjectRow> rows) { Tables().push_back(rows); }

const SimObjectRow* SimFindObject(uint8_t token) {
  for (const auto& table : Tables()) {
    for (const SimObjectRow& row : table) {
      if (row.token == token) return &row;
    }
  }
  return nullptr;
}

}  // namespace qelsim
