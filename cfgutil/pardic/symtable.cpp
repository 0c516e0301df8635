// Libraries loaded by name through the support library, with a list of
// their functions linked; what cannot be loaded or linked is named on
// stderr in the dynamic loader's own form.
#include "symtable.h"

#include <dlfcn.h>
#include <errno.h>

#include <cstdio>
#include <cstring>

#include "zqsupt.h"

namespace {

// "<program>: <what>: <the loader's reason>", as the loader reports a
// library a program needs.
void NameLoadFailure(const char* what, const char* library, const char* name) {
  const char* reason = dlerror();
  std::string fallback;
  if (!reason) {
    fallback = std::string(library) + (name ? std::string(": undefined symbol: ") + name : ": cannot be loaded");
    reason = fallback.c_str();
  }
  std::fprintf(stderr, "%s: %s: %s\n", program_invocation_name, what, reason);
  std::fflush(stderr);
}

}  // namespace

SymTable::~SymTable() {
  for (const auto& e : entries) SMLibUnLinkFromExportFN(lib, e.name.c_str());
  if (lib) SMLibUnLoad(lib);
}

std::unique_ptr<SymTable> SymTableLoad(const char* library, const char* const* names, uint32_t count) {
  auto table = std::make_unique<SymTable>();
  dlerror();
  table->lib = SMLibLoad(library);
  if (!table->lib) {
    NameLoadFailure("error while loading shared libraries", library, nullptr);
    return nullptr;
  }
  for (uint32_t i = 0; i < count; ++i) {
    dlerror();
    void* fn = SMLibLinkToExportFN(table->lib, names[i]);
    if (!fn) {
      NameLoadFailure("symbol lookup error", library, names[i]);
      return nullptr;
    }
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
