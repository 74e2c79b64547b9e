#include "driver/job/Fts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "driver/settings/base/PsMem.h"

namespace {

struct Region {
  ULONGLONG start;
  DWORD size;
  bool placed;  // any tag set
};

// The node list from the head to the tail, checked against its back links.
std::vector<Region> Walk(const FtsAllocator* a) {
  std::vector<Region> out;
  const FtsNode* prev = nullptr;
  for (const FtsNode* n = a->head; n != nullptr; n = n->next) {
    EXPECT_EQ(n->prev, prev);
    out.push_back({n->start, n->size, n->tagA != 0 || n->tagB != 0 || n->tagC != 0});
    prev = n;
  }
  EXPECT_EQ(a->tail, prev);
  return out;
}

// The nodes cover 0 to the total exactly once, in granules.
void ExpectCovers(const FtsAllocator* a) {
  std::vector<int> cover(a->total / kFtsGranule, 0);
  for (const Region& r : Walk(a)) {
    ASSERT_EQ(r.start % kFtsGranule, 0u);
    ASSERT_EQ(r.size % kFtsGranule, 0u);
    ASSERT_GT(r.size, 0u);
    ASSERT_LE(r.start + r.size, a->total);
    for (ULONGLONG g = r.start / kFtsGranule; g < (r.start + r.size) / kFtsGranule; ++g) ++cover[g];
  }
  for (std::size_t g = 0; g < cover.size(); ++g) ASSERT_EQ(cover[g], 1) << "granule " << g;
}

class Fts : public testing::Test {
 protected:
  void SetUp() override { live_ = PsMemLiveCount(); }
  void TearDown() override {
    PsMemFailAfterForTest(-1);
    if (handle_ != nullptr) {
      EXPECT_EQ(FtsDestroy(handle_), kFtsOk);
    }
    EXPECT_EQ(PsMemLiveCount(), live_);
  }
  FtsAllocator* Make(DWORD size) {
    EXPECT_EQ(FtsCreate(&handle_, size), kFtsOk);
    return reinterpret_cast<FtsAllocator*>(handle_);
  }
  int Place(DWORD size, DWORD* start, DWORD tag = 1) {
    return FtsAlloc(handle_, tag, tag, tag, start, nullptr, size, 1);
  }
  HANDLE handle_ = nullptr;
  LONG live_ = 0;
};

TEST_F(Fts, TotalIsRoundedDownAndRequestsUpToGranules) {
  FtsAllocator* a = Make(1000);
  EXPECT_EQ(a->total, 960u);
  struct Case {
    DWORD size;
    int code;
    DWORD start;
  };
  const Case cases[] = {
      {960, kFtsFailed, 0},                              // not below the total
      {897, kFtsFailed, 0},                              // rounds to 960
      {0, kFtsFailed, 0},                                // nothing to place
      {0xFFFFFFC1u, kFtsFailed, 0},                      // would wrap to 0 in 32 bits
      {0xFFFFFFFFu, kFtsFailed, 0}, {100, kFtsOk, 832},  // takes 128 bytes at the top
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    DWORD start = 0xDEAD, second = 7;
    EXPECT_EQ(FtsAlloc(handle_, 0, 0, 0, &start, &second, c.size, 0), c.code);
    if (c.code == kFtsOk) {
      EXPECT_EQ(start, c.start);
      EXPECT_EQ(second, 0u);
    }
    start = 0xDEAD;
    EXPECT_EQ(Place(c.size, &start), c.code);
    if (c.code == kFtsOk) {
      EXPECT_EQ(start, c.start);
    }
    ExpectCovers(a);
  }
  const std::vector<Region> list = Walk(a);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].start, 0u);
  EXPECT_EQ(list[0].size, 832u);
  EXPECT_FALSE(list[0].placed);
  EXPECT_EQ(list[1].start, 832u);
}

TEST_F(Fts, PlacesFromTheTopAndKeepsTheFreeRestAtTheHead) {
  FtsAllocator* a = Make(1024);
  DWORD first = 0, second = 0;
  ASSERT_EQ(Place(128, &first, 5), kFtsOk);
  ASSERT_EQ(Place(128, &second, 6), kFtsOk);
  EXPECT_EQ(first, 896u);
  EXPECT_EQ(second, 768u);
  const std::vector<Region> list = Walk(a);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].start, 0u);
  EXPECT_EQ(list[0].size, 768u);
  EXPECT_FALSE(list[0].placed);
  EXPECT_EQ(list[1].start, 896u);  // placed longest ago
  EXPECT_EQ(list[2].start, 768u);  // placed last, at the tail
  EXPECT_EQ(a->tail->tagA, 6);
  EXPECT_EQ(a->tail->tagB, 6);
  EXPECT_EQ(a->tail->tagC, 6u);
}

TEST_F(Fts, AnExactFitMovesTheNodeToTheTail) {
  FtsAllocator* a = Make(1024);
  DWORD start = 0;
  ASSERT_EQ(Place(512, &start), kFtsOk);  // 512-1023
  EXPECT_EQ(start, 512u);
  ASSERT_EQ(Place(512, &start, 9), kFtsOk);  // the free 0-511 fits exactly
  EXPECT_EQ(start, 0u);
  const std::vector<Region> list = Walk(a);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].start, 512u);
  EXPECT_EQ(list[1].start, 0u);
  EXPECT_EQ(a->tail->tagA, 9);
}

TEST_F(Fts, MergesTheHeadWithItsNeighboursWhenNothingIsLargeEnough) {
  FtsAllocator* a = Make(1024);
  // Four regions of 256: 768, 512, 256, 0 in placing order; the list runs
  // 768, 512, 256, 0 from the head.
  for (DWORD expected : {768u, 512u, 256u}) {
    DWORD start = 0;
    ASSERT_EQ(Place(256, &start), kFtsOk);
    EXPECT_EQ(start, expected);
  }
  DWORD start = 0;
  ASSERT_EQ(Place(256, &start), kFtsOk);
  EXPECT_EQ(start, 0u);
  ASSERT_EQ(Walk(a).size(), 4u);
  // 600 bytes (640): the head 768-1023 merges with 512-767 below it (512),
  // then with 256-511 (768 > 640): the placed region starts at the lower
  // end, 256, and the rest 896-1023 is free at the head.
  DWORD query = 0;
  ASSERT_EQ(FtsAlloc(handle_, 0, 0, 0, &query, nullptr, 600, 0), kFtsOk);
  EXPECT_EQ(query, 256u);
  ASSERT_EQ(Place(600, &start, 3), kFtsOk);
  EXPECT_EQ(start, 256u);
  ExpectCovers(a);
  const std::vector<Region> list = Walk(a);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].start, 896u);
  EXPECT_EQ(list[0].size, 128u);
  EXPECT_FALSE(list[0].placed);
  EXPECT_EQ(list[1].start, 0u);  // untouched
  EXPECT_EQ(list[2].start, 256u);
  EXPECT_EQ(list[2].size, 640u);
  EXPECT_EQ(a->tail->tagA, 3);
  // The region placed by the merge fits a request of its size exactly.
  ASSERT_EQ(Place(640, &start), kFtsOk);
  EXPECT_EQ(start, 256u);
  ExpectCovers(a);
}

TEST_F(Fts, AMergeThatLandsExactlyFreesTheNeighbour) {
  FtsAllocator* a = Make(256);
  DWORD start = 0;
  for (DWORD expected : {192u, 128u, 64u, 0u}) {
    ASSERT_EQ(Place(64, &start), kFtsOk);
    EXPECT_EQ(start, expected);
  }
  // The head 192-255 and its neighbour 128-191 below make exactly 128.
  ASSERT_EQ(Place(128, &start, 4), kFtsOk);
  EXPECT_EQ(start, 128u);
  ExpectCovers(a);
  const std::vector<Region> list = Walk(a);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[2].start, 128u);
  EXPECT_EQ(list[2].size, 128u);
  EXPECT_EQ(a->tail->tagA, 4);
}

TEST_F(Fts, AQueryNeverChangesTheList) {
  FtsAllocator* a = Make(4096);
  DWORD start = 0;
  for (DWORD size : {100u, 700u, 64u, 1000u}) ASSERT_EQ(Place(size, &start), kFtsOk);
  for (DWORD size : {1u, 64u, 65u, 2000u, 3000u, 4000u, 4032u, 4095u}) {
    SCOPED_TRACE(size);
    std::vector<const FtsNode*> nodes;
    for (const FtsNode* n = a->head; n != nullptr; n = n->next) nodes.push_back(n);
    const std::vector<Region> before = Walk(a);
    DWORD second = 1;
    FtsAlloc(handle_, 1, 2, 3, &start, &second, size, 0);
    const std::vector<Region> after = Walk(a);
    ASSERT_EQ(after.size(), before.size());
    std::size_t i = 0;
    for (const FtsNode* n = a->head; n != nullptr; n = n->next, ++i) {
      EXPECT_EQ(n, nodes[i]);
      EXPECT_EQ(after[i].start, before[i].start);
      EXPECT_EQ(after[i].size, before[i].size);
      EXPECT_EQ(after[i].placed, before[i].placed);
    }
  }
}

TEST_F(Fts, RandomPlacingsKeepTheRangeCoveredAndMatchTheirQueries) {
  std::mt19937 random(20261214);
  for (DWORD total : {640u, 4096u, 65536u}) {
    SCOPED_TRACE(total);
    if (handle_ != nullptr) {
      ASSERT_EQ(FtsDestroy(handle_), kFtsOk);
    }
    handle_ = nullptr;
    FtsAllocator* a = Make(total);
    std::uniform_int_distribution<DWORD> sizes(1, total - 1);
    for (int step = 0; step < 400; ++step) {
      const DWORD size = random() % 4 == 0 ? sizes(random) : sizes(random) % (total / 8) + 1;
      DWORD queried = 0, placed = 0;
      const int q = FtsAlloc(handle_, 0, 0, 0, &queried, nullptr, size, 0);
      const int p = Place(size, &placed, static_cast<DWORD>(step % 200 + 1));
      ASSERT_EQ(p, q) << "step " << step << " size " << size;
      if (p == kFtsOk) {
        ASSERT_EQ(placed, queried);
        ASSERT_EQ(a->tail->start, placed);
        ASSERT_GE(a->tail->size, size);
        ASSERT_LT(a->tail->size - size, kFtsGranule);
      }
      ExpectCovers(a);
      if (HasFatalFailure()) return;
    }
  }
}

TEST_F(Fts, AFailedSplitLeavesTheListWhole) {
  FtsAllocator* a = Make(1024);
  const std::vector<Region> before = Walk(a);
  PsMemFailAfterForTest(0);
  DWORD start = 0;
  EXPECT_EQ(Place(100, &start), kFtsNoMemory);
  PsMemFailAfterForTest(-1);
  const std::vector<Region> after = Walk(a);
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after[0].start, 0u);
  EXPECT_EQ(after[0].size, 1024u);
  ExpectCovers(a);
}

TEST_F(Fts, CreationFailuresLeaveNothingBehind) {
  for (long granted : {0L, 1L}) {
    SCOPED_TRACE(granted);
    PsMemFailAfterForTest(granted);
    HANDLE h = reinterpret_cast<HANDLE>(this);
    EXPECT_EQ(FtsCreate(&h, 1024), kFtsNoMemory);
    EXPECT_EQ(h, nullptr);
    PsMemFailAfterForTest(-1);
    EXPECT_EQ(PsMemLiveCount(), live_);
  }
}

TEST_F(Fts, NullHandlesAreRefused) {
  DWORD start = 0;
  EXPECT_EQ(FtsAlloc(nullptr, 0, 0, 0, &start, nullptr, 64, 1), kFtsFailed);
  EXPECT_EQ(FtsAlloc(nullptr, 0, 0, 0, &start, nullptr, 64, 0), kFtsFailed);
  EXPECT_EQ(FtsDestroy(nullptr), kFtsFailed);
  EXPECT_EQ(FtsCreate(nullptr, 64), kFtsFailed);
}

}  // namespace
