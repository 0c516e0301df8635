// argtable2 tables released on every path.
#include "frontend/argtable.h"

#include <cstdlib>
#include <utility>

ArgTable::ArgTable(std::initializer_list<void*> entries) {
  entries_ = static_cast<void**>(std::calloc(entries.size(), sizeof(void*)));
  if (entries_ == nullptr) {
    // Without the array nothing owns the descriptors: free them here.
    for (void* entry : entries) std::free(entry);
    // The table stays empty, so NullCheck and Parse both return 1 and end returns null.
    return;
  }
  // Null entries are stored as well; NullCheck finds them later.
  for (void* entry : entries) entries_[count_++] = entry;
}

ArgTable::~ArgTable() { Release(); }

// The source is left empty, so its destructor releases nothing and the descriptors are freed once.
ArgTable::ArgTable(ArgTable&& other) noexcept
    : entries_(std::exchange(other.entries_, nullptr)), count_(std::exchange(other.count_, 0)) {}

ArgTable& ArgTable::operator=(ArgTable&& other) noexcept {
  // Without this test, a self-move would free the table it is meant to keep.
  if (this != &other) {
    Release();
    entries_ = std::exchange(other.entries_, nullptr);
    count_ = std::exchange(other.count_, 0);
  }
  return *this;
}

void ArgTable::Release() {
  if (entries_ == nullptr) return;
  // arg_freetable frees the descriptors but not the array that holds them, so the array is freed
  // afterwards.
  arg_freetable(entries_, size_t(count_));
  std::free(entries_);
  entries_ = nullptr;
  count_ = 0;
}

int ArgTable::NullCheck() const {
  // arg_nullcheck walks up to the end marker, which an empty table lacks.
  if (entries_ == nullptr || count_ == 0) return 1;
  return arg_nullcheck(entries_) == 0 ? 0 : 1;
}

int ArgTable::Parse(int argc, char** argv) const {
  if (entries_ == nullptr) return 1;
  return arg_parse(argc, argv, entries_);
}

struct arg_end* ArgTable::end() const {
  return entries_ == nullptr || count_ == 0 ? nullptr : static_cast<struct arg_end*>(entries_[count_ - 1]);
}
