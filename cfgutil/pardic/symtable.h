// A library loaded by name with a list of its functions linked.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SymTable {
  void* lib = nullptr;
  uint32_t count = 0;
  struct Entry {
    void* fn;
    std::string name;
  };
  std::vector<Entry> entries;
  ~SymTable();
};

// Null when the library cannot be loaded or any function cannot be linked;
// that library or function is then named on stderr as the loader names a
// library a program needs ("<program>: error while loading shared libraries:
// PATH: REASON", "<program>: symbol lookup error: PATH: undefined symbol: NAME").
std::unique_ptr<SymTable> SymTableLoad(const char* library, const char* const* names, uint32_t count);
void* SymTableLookup(const SymTable* table, const char* name);
void SymTableUnload(std::unique_ptr<SymTable>& table);

// The function of that name with its type.
template <typename F>
F SymTableFn(const SymTable* table, const char* name) {
  return reinterpret_cast<F>(SymTableLookup(table, name));
}
