// The instance buffer's byte accounting and its list buffers.
#include "objmodel/instance.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// "P<i>", appended in place: GCC 12 at -O3 misreads "P" + std::string as an overlapping copy.
std::string PropertyName(unsigned i) {
  std::string name = "P";
  name += std::to_string(i);
  return name;
}

// Pins the exact size needed for one entry with two-character name and value: 56 bytes hold it and
// 55 do not. Code that sizes its buffers by this accounting breaks if the layout grows.
TEST(InstanceBuffer, TwoCharacterPropertyFitsFiftySixBytes) {
  alignas(4) unsigned char raw[56];
  InstanceBuffer* fits = InstanceInit(raw, 56);
  ASSERT_NE(fits, nullptr);
  EXPECT_EQ(InstanceAddProperty(fits, "ab", "cd"), 0u);
  EXPECT_STREQ(InstanceGetPropertyValue(fits, "ab"), "cd");
  // Starting again on the same memory discards the earlier entry.
  InstanceBuffer* tight = InstanceInit(raw, 55);
  // 504 means out of room, and the failed call must leave the count as it was.
  EXPECT_EQ(InstanceAddProperty(tight, "ab", "cd"), 504u);
  EXPECT_EQ(InstanceGetCount(tight), 0u);
  EXPECT_EQ(InstanceInit(raw, 27), nullptr);
  EXPECT_EQ(InstanceInit(nullptr, 56), nullptr);
}

TEST(InstanceBuffer, EntriesSurviveGrowthAndPathResets) {
  // The memory is filled with 0xEE so that the buffer cannot depend on being handed zeroed bytes.
  std::vector<unsigned char> raw(512, 0xEE);
  InstanceBuffer* instance = InstanceInit(raw.data(), uint32_t(raw.size()));
  // The path has to be set before the properties, because setting it later removes them.
  ASSERT_EQ(InstanceSetPath(instance, "OEM_VORN_User.UserID=3"), 0u);
  for (int i = 0; i < 8; ++i) {
    // The values grow from "a" to eight times "h", so a wrong offset or length would show up as a
    // mismatch.
    const std::string name = PropertyName(unsigned(i)), value = std::string(size_t(i + 1), char('a' + i));
    ASSERT_EQ(InstanceAddProperty(instance, name.c_str(), value.c_str()), 0u) << i;
  }
  // A repeated name is kept as a further entry and replaces nothing: the count becomes 9, and a
  // lookup by name finds the earlier value.
  ASSERT_EQ(InstanceAddProperty(instance, "P0", "second"), 0u);
  EXPECT_STREQ(InstanceGetPath(instance), "OEM_VORN_User.UserID=3");
  ASSERT_EQ(InstanceGetCount(instance), 9u);
  for (uint32_t i = 0; i < 8; ++i) {
    const char* name = nullptr;
    const char* value = nullptr;
    ASSERT_EQ(InstanceGetEntry(instance, i, &name, &value), 0u);
    EXPECT_EQ(std::string(name), PropertyName(i));
    EXPECT_EQ(std::string(value), std::string(i + 1, char('a' + i)));
  }
  EXPECT_STREQ(InstanceGetPropertyValue(instance, "P0"), "a");  // the first of two
  EXPECT_EQ(InstanceGetPropertyValue(instance, "P9"), nullptr);
  // With nine entries the last index is 8, so 9 is refused.
  EXPECT_EQ(InstanceGetEntry(instance, 9, nullptr, nullptr), 4u);
  ASSERT_EQ(InstanceSetPath(instance, "C.k=1"), 0u);  // drops the entries
  EXPECT_EQ(InstanceGetCount(instance), 0u);
  EXPECT_EQ(InstanceSetPath(instance, ""), 4u);
  // 600 characters cannot fit in 512 bytes, which gives 504; a bad argument such as the empty path
  // gives 4.
  EXPECT_EQ(InstanceSetPath(instance, std::string(600, 'p').c_str()), 504u);
  EXPECT_EQ(InstanceAddProperty(instance, nullptr, "x"), 4u);
  // Zeroed memory that never went through InstanceInit is recognised as no instance, both when
  // adding and when looking up.
  unsigned char junk[64] = {};
  EXPECT_EQ(InstanceAddProperty(reinterpret_cast<InstanceBuffer*>(junk), "a", "b"), 4u);
  EXPECT_EQ(InstanceGetPropertyValue(reinterpret_cast<InstanceBuffer*>(junk), "a"), nullptr);
}

TEST(InstanceList, AdoptsInstancesBuiltInItsFreeSpace) {
  alignas(4) unsigned char raw[400];
  InstanceListBuffer* list = InstanceListInit(raw, sizeof raw);
  ASSERT_NE(list, nullptr);
  for (int i = 0; i < 3; ++i) {
    uint32_t left = 0;
    // The free space has to be asked for again on each pass, since the append moves its start past
    // the instance just built there.
    void* space = InstanceListFreeSpace(list, &left);
    ASSERT_GE(left, 80u);
    InstanceBuffer* instance = InstanceInit(space, 80);
    ASSERT_EQ(InstanceAddProperty(instance, "Index", std::to_string(i).c_str()), 0u);
    // Appending adopts the instance where it stands, so it must have been built at the address the
    // list gave out. One built in other memory is refused with 4 below.
    ASSERT_EQ(InstanceListAppend(list, instance), 0u);
  }
  ASSERT_EQ(InstanceListGetCount(list), 3u);
  for (uint32_t i = 0; i < 3; ++i)
    EXPECT_EQ(std::string(InstanceGetPropertyValue(InstanceListGetInstance(list, i), "Index")), std::to_string(i));
  alignas(4) unsigned char elsewhere[80];
  EXPECT_EQ(InstanceListAppend(list, InstanceInit(elsewhere, sizeof elsewhere)), 4u);
  EXPECT_EQ(InstanceListInit(raw, 27), nullptr);
  // A name list needs at least 20 bytes: 19 are refused and 20 give a valid list.
  EXPECT_EQ(NameListInit(raw, 19), nullptr);
  EXPECT_TRUE(NameListIsValid(NameListInit(raw, 20)));
}

}  // namespace
