#include "symtable.h"

#include <cstring>

#include "zqsupt.h"

SymTable::~SymTable() {
  for (const auto& e : entries) SMLibUnLinkFromExportFN(lib, e.name.c_str());
  if (lib) SMLibUnLoad(lib);
}

std::unique_ptr<SymTable> SymTableLoad(const char* library, const char* const* names, uint32_t count) {
  auto table = std::make_unique<SymTable>();
  table->lib = SMLibLoad(library);
  if (!table->lib) return nullptr;
  for (uint32_t i = 0; i < count; ++i) {
    void* fn = SMLibLinkToExportFN(table->lib, names[i]);
    if (!fn) return nullptr;
    table->entries.push_back({fn, names[i]});
    ++table->count;
  }
  return table;
}

void* SymTableLookup(const SymTable* table, const char* name) {
  if (!table || !name) return nullptr;
  for (const auto& e : table->entries)
    if (e.name == name) return e.fn;
  return nullptr;
}

void SymTableUnload(std::unique_ptr<SymTable>& table) { table.reset(); }
