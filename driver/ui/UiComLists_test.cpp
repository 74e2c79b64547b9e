/*
 * Checks the list operations against lists built by pushing pointers into the fixture's array.
 * Most tests fill the list, change it and compare the whole order, read back position by position
 * from the oldest node. The others cover refused positions, key searches with and without the
 * wildcard, and removal and destruction that leave the data alone.
 */
#include "driver/ui/UiComLists.h"

#include <gtest/gtest.h>

#include <vector>

#include "driver/settings/base/PsMem.h"

namespace {

// Data blocks stay the test's: the lists never free them.
class UiComListsTest : public testing::Test {
 protected:
  void SetUp() override {
    list_ = UiComListCreate();
    ASSERT_NE(list_, nullptr);
  }
  void TearDown() override { UiComListDestroy(&list_); }

  // Pushes data[i] with key i and subkey 10 + i, oldest first.
  void Fill(int n) {
    // Pushing in rising order makes data_[i] the data at position i, which the expected orders
    // below build on. The array holds eight blocks, so n must not exceed 8.
    for (int i = 0; i < n; ++i) ASSERT_EQ(UiComListPush(list_, i, 10 + i, &data_[i]), 1);
  }
  // Reads through UiComListGetAt up to the stored count, so a wrong count shows as a missing entry
  // or a trailing null.
  std::vector<void*> Positions() const {
    std::vector<void*> out;
    for (int n = 0; n < UiComListCount(list_); ++n) out.push_back(UiComListGetAt(list_, n));
    return out;
  }

  UiComList* list_ = nullptr;
  int data_[8] = {};
};

TEST_F(UiComListsTest, InsertAtZeroMakesTheOldestNode) {
  Fill(3);
  int fresh = 0;
  // The key and subkey 99 match none of the filled nodes; the position alone decides where the
  // node lands.
  ASSERT_EQ(UiComListInsertAt(list_, 0, 99, 99, &fresh), 1);
  EXPECT_EQ(UiComListCount(list_), 4);
  EXPECT_EQ(Positions(), (std::vector<void*>{&fresh, &data_[0], &data_[1], &data_[2]}));
}

TEST_F(UiComListsTest, PositionsCountFromTheOldest) {
  Fill(3);
  int fresh = 0;
  // data_[2] moves from position 2 to 3, and the new node stands between it and data_[1].
  ASSERT_EQ(UiComListInsertAt(list_, 2, 99, 99, &fresh), 1);  // before the newest
  EXPECT_EQ(Positions(), (std::vector<void*>{&data_[0], &data_[1], &fresh, &data_[2]}));
  ASSERT_EQ(UiComListRemoveAt(list_, 1), 1);
  EXPECT_EQ(Positions(), (std::vector<void*>{&data_[0], &fresh, &data_[2]}));
  // The removal above left three nodes, so the newest is now at position 2, not 3.
  ASSERT_EQ(UiComListRemoveAt(list_, 2), 1);  // the newest
  EXPECT_EQ(Positions(), (std::vector<void*>{&data_[0], &fresh}));
  EXPECT_EQ(UiComListFirst(list_, nullptr), &fresh);
}

TEST_F(UiComListsTest, PositionsOutsideTheListAnswerNone) {
  Fill(2);
  int fresh = 0;
  // With two nodes the valid positions are 0 and 1; 2 is the first one past the end, where an
  // insertion is refused too and does not append.
  for (int n : {-1, 2, 3}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(UiComListGetAt(list_, n), nullptr);
    EXPECT_EQ(UiComListRemoveAt(list_, n), 0);
    EXPECT_EQ(UiComListInsertAt(list_, n, 1, 1, &fresh), 0);
  }
  EXPECT_EQ(UiComListInsertAt(list_, 0, 1, 1, nullptr), 0);
  EXPECT_EQ(UiComListCount(list_), 2);
  EXPECT_EQ(UiComListGetAt(nullptr, 0), nullptr);
  EXPECT_EQ(UiComListInsertAt(nullptr, 0, 1, 1, &fresh), 0);
}

TEST_F(UiComListsTest, SearchByKeyAndSubkey) {
  Fill(3);
  int again = 0;
  // The list now holds key 1 twice, with subkeys 11 and 50, so the cases can tell an exact match
  // from the newest one.
  ASSERT_EQ(UiComListPush(list_, 1, 50, &again), 1);  // newest, same key as data_[1]
  struct Case {
    ULONGLONG key, subkey;
    void* data;
  };
  const Case cases[] = {{1, 11, &data_[1]},           {1, 50, &again},
                        {1, kUiAnySubkey, &again},  // the newest match
                        {0, kUiAnySubkey, &data_[0]}, {1, 12, nullptr},
                        {7, kUiAnySubkey, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key << "/" << c.subkey);
    EXPECT_EQ(UiComListFindData(list_, c.key, c.subkey), c.data);
  }
  // A non-null start value proves that the call writes `previous` even when the answer is null.
  UiComListNode* previous = reinterpret_cast<UiComListNode*>(1);
  UiComListNode* node = UiComListFind(list_, 2, 12, &previous);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(previous, list_->head);  // the newest node stands before it
  UiComListFind(list_, 1, 50, &previous);
  EXPECT_EQ(previous, nullptr);
  EXPECT_EQ(UiComListFind(nullptr, 1, 1, &previous), nullptr);
}

TEST_F(UiComListsTest, RemoveFreesTheNodeOnly) {
  Fill(3);
  EXPECT_EQ(UiComListRemove(list_, 1, kUiAnySubkey), 1);
  // The first call took the sole node with key 1, so the second finds none.
  EXPECT_EQ(UiComListRemove(list_, 1, kUiAnySubkey), 0);
  EXPECT_EQ(UiComListRemove(nullptr, 0, 10), 0);
  EXPECT_EQ(Positions(), (std::vector<void*>{&data_[0], &data_[2]}));
  // Destroying a list of stack data frees nodes only (ASan would catch a free).
  UiComListDestroy(&list_);
  EXPECT_EQ(list_, nullptr);
  // The pointer is null by now, so a repeated call does nothing; TearDown relies on the same.
  UiComListDestroy(&list_);
  UiComListDestroy(nullptr);
}

}  // namespace
