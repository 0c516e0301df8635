// The argtable2 convention of the local subcommands: a builder fills an
// ArgTable with the option descriptors (end marker last); the table is
// released with arg_freetable on every path when the ArgTable goes.
#pragma once

#include <argtable2.h>

#include <cstddef>
#include <initializer_list>

// Room for errors in every end marker.
constexpr int kArgEndErrors = 20;

class ArgTable {
 public:
  ArgTable() = default;
  // Takes the entries in order; the last must be the arg_end marker.
  ArgTable(std::initializer_list<void*> entries);
  ~ArgTable();
  ArgTable(const ArgTable&) = delete;
  ArgTable& operator=(const ArgTable&) = delete;
  ArgTable(ArgTable&& other) noexcept;
  ArgTable& operator=(ArgTable&& other) noexcept;

  void** entries() const { return entries_; }
  int count() const { return count_; }
  // 0 when every entry was allocated (arg_nullcheck).
  int NullCheck() const;
  // Number of parse errors (0 when the command line matches the table).
  int Parse(int argc, char** argv) const;
  // The end marker, for arg_print_errors.
  struct arg_end* end() const;

 private:
  void Release();
  void** entries_ = nullptr;
  int count_ = 0;
};
