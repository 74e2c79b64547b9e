/*
 * Checks the order, counting, null handling and freeing of the list. Both tests compare the number
 * of live tracked blocks before and after, so a node or data block that is not freed makes them
 * fail.
 */
#include "driver/settings/store/UiComList.h"

#include <gtest/gtest.h>

#include <string>

#include "driver/settings/base/PsMem.h"

namespace {

// A tracked one-byte block holding `tag`.
void* Tagged(char tag) {
  // Allocated as a tracked block because UiComListFree frees the data along with the nodes.
  auto* data = static_cast<char*>(PSMEM_ALLOC(1));
  *data = tag;
  return data;
}

// The tags of the list from its first node on, walked with First and Next.
std::string Walk(const UiComList* list) {
  std::string out;
  UiComListNode* next = nullptr;
  // The same variable can be both node and output, as UiComListNext takes the node by value.
  for (void* data = UiComListFirst(list, &next); data != nullptr;
       data = next ? UiComListNext(next, &next) : nullptr)
    out += *static_cast<char*>(data);
  return out;
}

TEST(UiComList, PushPutsNodesAtTheFront) {
  const LONG live = PsMemLiveCount();
  struct Case {
    const char* pushed;
    const char* walked;
  } cases[] = {{"", ""}, {"a", "a"}, {"XYZ", "ZYX"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pushed);
    UiComList* list = UiComListCreate();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(UiComListCount(list), 0);
    for (const char* p = c.pushed; *p; ++p) EXPECT_EQ(UiComListPush(list, 7, 0xFFFF, Tagged(*p)), 1);
    EXPECT_EQ(UiComListCount(list), static_cast<LONG>(std::string(c.pushed).size()));
    // Pushing X, Y and Z puts each in front of the one before, so the walk gives ZYX.
    EXPECT_EQ(Walk(list), c.walked);
    if (list->head != nullptr) {
      EXPECT_EQ(list->head->key, 7u);
      EXPECT_EQ(list->head->value, 0xFFFFu);
    }
    UiComListFree(list);
  }
  EXPECT_EQ(PsMemLiveCount(), live);
}

TEST(UiComList, NullCases) {
  const LONG live = PsMemLiveCount();
  // A non-null filler, set again before each call, so that a null afterwards must have been
  // written by the call.
  UiComListNode* next = reinterpret_cast<UiComListNode*>(&next);
  EXPECT_EQ(UiComListCount(nullptr), -1);
  EXPECT_EQ(UiComListFirst(nullptr, &next), nullptr);
  EXPECT_EQ(next, nullptr);
  next = reinterpret_cast<UiComListNode*>(&next);
  EXPECT_EQ(UiComListNext(nullptr, &next), nullptr);
  EXPECT_EQ(next, nullptr);
  UiComList* list = UiComListCreate();
  next = reinterpret_cast<UiComListNode*>(&next);
  EXPECT_EQ(UiComListFirst(list, &next), nullptr);  // empty
  EXPECT_EQ(next, nullptr);
  EXPECT_EQ(UiComListPush(list, 0, 0, nullptr), 0);
  void* data = Tagged('d');
  // The refused block is not in any list, so it has to be freed here for the live count to match.
  EXPECT_EQ(UiComListPush(nullptr, 0, 0, data), 0);  // the block stays the caller's
  PSMEM_FREE(data);
  EXPECT_EQ(UiComListCount(list), 0);
  // The last node has no next one.
  ASSERT_EQ(UiComListPush(list, 0, 0, Tagged('e')), 1);
  EXPECT_EQ(*static_cast<char*>(UiComListFirst(list, &next)), 'e');
  EXPECT_EQ(next, nullptr);
  EXPECT_EQ(UiComListFirst(list, nullptr), list->head->data);
  UiComListFree(list);
  UiComListFree(nullptr);
  EXPECT_EQ(PsMemLiveCount(), live);
}

}  // namespace
