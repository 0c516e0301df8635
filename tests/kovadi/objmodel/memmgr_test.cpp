// Pools by exact size, the arena, lists, and refused frees.
#include "objmodel/memmgr.h"

#include <gtest/gtest.h>

#include "objmodel/list.h"

namespace {

// Checks the slot pools, the arena and the linked lists that draw on the pools. A pool serves only
// requests of exactly its slot size, and a list takes its nodes and its payloads from separate
// pools, so both sizes must be added before the first append. Tests on this fixture get a fresh
// manager each, while the last test runs with none.
class MemMgrTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(MemMgrInit(), 0u); }
  void TearDown() override { MemMgrUninit(); }
};

TEST_F(MemMgrTest, AllocatesByExactSizeFromTheFirstPoolWithRoom) {
  EXPECT_EQ(MemMgrInit(), 1u);  // exists already
  ASSERT_EQ(MemMgrAddPool(24, 2), 0u);
  ASSERT_EQ(MemMgrAddPool(24, 1), 0u);
  EXPECT_EQ(MemMgrAddPool(0, 1), 1u);
  EXPECT_EQ(MemMgrAddPool(8, 0), 1u);
  // The request is not rounded up to the free 24-byte slots.
  EXPECT_EQ(MemMgrAlloc(16), nullptr);
  void* a = MemMgrAlloc(24);
  void* b = MemMgrAlloc(24);
  void* c = MemMgrAlloc(24);  // from the second pool of the same size
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(MemMgrAlloc(24), nullptr);
  static_cast<char*>(a)[0] = 'x';
  EXPECT_EQ(MemMgrFree(a), 0u);
  EXPECT_EQ(MemMgrFree(a), 1u);  // a second free is refused
  void* again = MemMgrAlloc(24);
  EXPECT_EQ(again, a);
  EXPECT_EQ(static_cast<char*>(again)[0], 0);  // zeroed
  EXPECT_EQ(MemMgrFree(nullptr), 1u);
  int local = 0;
  EXPECT_EQ(MemMgrFree(&local), 1u);
  EXPECT_GT(MemMgrTotalBytes(), 3u * 24u);
}

TEST_F(MemMgrTest, ArenaHandsOutBytesUntilFull) {
  // 16 bytes go to the arena itself and 10 can be handed out, which is why a size of 16 alone
  // gives null below.
  MemArena* arena = MemArenaCreate(16 + 10);
  ASSERT_NE(arena, nullptr);
  EXPECT_EQ(MemArenaAlloc(arena, 0), nullptr);
  char* text = MemArenaCopyText(arena, "abcd");
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "abcd");
  // "abcd" took 5 bytes with its terminator, so these 5 fill the arena exactly, without padding.
  EXPECT_NE(MemArenaAlloc(arena, 5), nullptr);
  EXPECT_EQ(MemArenaAlloc(arena, 1), nullptr);
  EXPECT_EQ(MemArenaUsed(arena), 10u);
  EXPECT_EQ(MemMgrFree(text), 1u);  // an arena text is no slot
  MemArenaDestroy(arena);
  EXPECT_EQ(MemArenaCreate(16), nullptr);
}

TEST_F(MemMgrTest, ListsAppendAtTheEndAndRemoveAnyNode) {
  ASSERT_EQ(MemMgrAddPool(sizeof(ListNode), 4), 0u);
  // Four nodes but three payloads: the fourth append gets a node and then fails.
  ASSERT_EQ(MemMgrAddPool(4, 3), 0u);
  ListNode* list = nullptr;
  auto* a = static_cast<int*>(ListAppendNew(&list, 4));
  auto* b = static_cast<int*>(ListAppendNew(&list, 4));
  auto* c = static_cast<int*>(ListAppendNew(&list, 4));
  ASSERT_TRUE(a && b && c);
  *a = 1, *b = 2, *c = 3;
  EXPECT_EQ(ListAppendNew(&list, 4), nullptr);  // no payload left: the node goes back
  // Three nodes are in the list, so this succeeds only if the failed append returned the fourth.
  EXPECT_NE(MemMgrAlloc(sizeof(ListNode)), nullptr);
  EXPECT_EQ(ListRemove(&list, list), 0u);  // the first node
  EXPECT_EQ(*static_cast<int*>(list->payload), 2);
  ListNode other{};
  EXPECT_EQ(ListRemove(&list, &other), 1u);
  EXPECT_EQ(ListRemove(&list, list->next), 0u);
  EXPECT_EQ(list->next, nullptr);
  EXPECT_EQ(*static_cast<int*>(list->payload), 2);
}

TEST(MemMgr, NothingWithoutAManager) {
  EXPECT_EQ(MemMgrAddPool(8, 1), 1u);
  EXPECT_EQ(MemMgrAlloc(8), nullptr);
  EXPECT_EQ(MemMgrUninit(), 0u);
}

}  // namespace
