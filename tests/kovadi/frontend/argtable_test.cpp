// The argtable2 convention: parse through the table, release on every path
// (a leak shows under the leak checker of the sanitizer build).
#include "frontend/argtable.h"

#include <gtest/gtest.h>

namespace {

// Builds a small option table, parses argument lists with it and reads the results through these
// globals. The globals point at the entries owned by the ArgTable, so they are valid only while
// that table lives, and each DemoBuild call replaces them.
struct arg_str* demo_g;
struct arg_int* demo_i;
struct arg_lit* demo_v;
struct arg_end* demo_end;

ArgTable DemoBuild() {
  demo_g = arg_str0("g", nullptr, "<group>", "group");
  demo_i = arg_int0("i", nullptr, "<index>", "index");
  demo_v = arg_lit0("v", nullptr, "verbose");
  demo_end = arg_end(kArgEndErrors);
  return ArgTable{demo_g, demo_i, demo_v, demo_end};
}

TEST(ArgTable, ParsesOptionsThroughTheGlobals) {
  ArgTable table = DemoBuild();
  ASSERT_EQ(table.NullCheck(), 0);
  EXPECT_EQ(table.count(), 4);
  char a0[] = "getconfig", a1[] = "-g", a2[] = "cfgLanNetworking", a3[] = "-i", a4[] = "0x10";
  char* argv[] = {a0, a1, a2, a3, a4, nullptr};
  EXPECT_EQ(table.Parse(5, argv), 0);
  ASSERT_EQ(demo_g->count, 1);
  EXPECT_STREQ(demo_g->sval[0], "cfgLanNetworking");
  ASSERT_EQ(demo_i->count, 1);
  // The integer option accepts hexadecimal: "0x10" is 16.
  EXPECT_EQ(demo_i->ival[0], 16);
  EXPECT_EQ(demo_v->count, 0);
  EXPECT_EQ(table.end(), demo_end);
}

TEST(ArgTable, ErrorsAreCountedAndTheTableStillFreed) {
  ArgTable table = DemoBuild();
  char a0[] = "getconfig", a1[] = "-x", a2[] = "-i";
  char* argv[] = {a0, a1, a2, nullptr};
  EXPECT_GT(table.Parse(3, argv), 0);
  // The move must empty the source, otherwise both destructors would release the same entries.
  ArgTable moved = std::move(table);
  EXPECT_EQ(table.entries(), nullptr);
  EXPECT_EQ(moved.count(), 4);
}

TEST(ArgTable, NullEntryIsReported) {
  // The null in the middle looks like an entry whose allocation failed.
  ArgTable table{arg_lit0("v", nullptr, "verbose"), nullptr, arg_end(kArgEndErrors)};
  EXPECT_NE(table.NullCheck(), 0);
}

}  // namespace
