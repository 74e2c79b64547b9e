/*
 * Checks the region allocator through its public calls and by walking its node list directly. A
 * fixture owns one allocator per test and compares the live allocation count before and after, so
 * leaked nodes show up as failures. Small tests trace single placements, merges and refusals with
 * numbers worked out by hand. Two long seeded runs follow: one holds each placement against the
 * query made just before it, the other against a plain list model that does the same job by linear
 * search. Coverage checks between steps confirm that the nodes still tile the range.
 */
#include "driver/job/Fts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <list>
#include <random>
#include <utility>
#include <vector>

#include "driver/settings/base/PsMem.h"

namespace {

// A copy of the fields, not a pointer to the node, so a snapshot taken before a call can be
// compared with one taken after it.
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
    // A region placed with all three tags 0 would read as free here, so the placing tests pass
    // nonzero tags.
    out.push_back({n->start, n->size, n->tagA != 0 || n->tagB != 0 || n->tagC != 0});
    prev = n;
  }
  // Also holds for an empty list, where both the tail and prev must be null.
  EXPECT_EQ(a->tail, prev);
  return out;
}

// The nodes cover 0 to the total exactly once, in granules.
void ExpectCovers(const FtsAllocator* a) {
  // One counter per granule. The asserts below return from this helper alone, so a caller that
  // loops has to test for a fatal failure itself.
  std::vector<int> cover(a->total / kFtsGranule, 0);
  for (const Region& r : Walk(a)) {
    ASSERT_EQ(r.start % kFtsGranule, 0u);
    ASSERT_EQ(r.size % kFtsGranule, 0u);
    ASSERT_GT(r.size, 0u);
    // Keeps the index into cover in range; it must come before the counting loop.
    ASSERT_LE(r.start + r.size, a->total);
    // With a total of 960, a region at 832 of 128 bytes counts granules 13 and 14 of 0 to 14.
    for (ULONGLONG g = r.start / kFtsGranule; g < (r.start + r.size) / kFtsGranule; ++g) ++cover[g];
  }
  // A count of 0 is a gap between nodes and a count of 2 is an overlap.
  for (std::size_t g = 0; g < cover.size(); ++g) ASSERT_EQ(cover[g], 1) << "granule " << g;
}


// The plain walk over the node list, node by node from the head, kept here
// as the reference the indexed allocator must agree with exactly.
class LinearWalk {
 public:
  struct Node {
    ULONGLONG start;
    DWORD size;
    WORD tag;  // 0 for a free region
  };
  // Starts with one free node over the whole range. Each operation leaves at least one node, so
  // front() and back() are valid throughout.
  explicit LinearWalk(DWORD size) : total_(size / 64 * 64) { nodes_.push_back({0, total_, 0}); }

  // First fit from the head, whether the region is free or placed. A larger node gives up its top
  // n bytes, an equal one moves to the back, and if none fits the front node is merged with its
  // neighbours. On failure start is not written.
  int Place(DWORD size, WORD tag, ULONGLONG* start) {
    const ULONGLONG n = Rounded(size);
    if (n == 0 || n >= total_) return kFtsFailed;
    for (auto it = nodes_.begin(); it != nodes_.end(); ++it) {
      if (it->size < n) continue;
      if (it->size > n) {
        // Copied before the erase, which invalidates the iterator.
        Node rest = *it;
        rest.size -= static_cast<DWORD>(n);
        rest.tag = 0;
        nodes_.erase(it);
        nodes_.push_back({rest.start + rest.size, static_cast<DWORD>(n), tag});
        nodes_.push_front(rest);
      } else {
        Node placed = *it;
        placed.tag = tag;
        nodes_.erase(it);
        nodes_.push_back(placed);
      }
      *start = nodes_.back().start;
      return kFtsOk;
    }
    // Reached when each node is smaller than n. Every pass removes one node and n is below the
    // total, so the merging ends at the latest when the front node spans the range.
    for (;;) {
      // Stays valid when the neighbour is erased, since a std::list erase affects references to
      // the erased element alone.
      Node& head = nodes_.front();
      auto neighbour = std::next(nodes_.begin());
      while (neighbour != nodes_.end() && neighbour->start != head.start + head.size &&
             neighbour->start + neighbour->size != head.start)
        ++neighbour;
      if (neighbour == nodes_.end()) return kFtsFailed;
      // Taken before the erase, while the neighbour can still be read.
      const ULONGLONG low = std::min(head.start, neighbour->start);
      const ULONGLONG merged = ULONGLONG{head.size} + neighbour->size;
      nodes_.erase(neighbour);
      if (merged < n) {
        // The merged node keeps its place at the front and becomes free, so the next pass grows
        // the same node.
        head = {low, static_cast<DWORD>(merged), 0};
        continue;
      }
      nodes_.pop_front();
      // The placed part lies at the low end, unlike a split, which places at the top. A merge of
      // exactly n leaves no rest to push.
      if (merged > n) nodes_.push_front({low + n, static_cast<DWORD>(merged - n), 0});
      nodes_.push_back({low, static_cast<DWORD>(n), tag});
      *start = low;
      return kFtsOk;
    }
  }

  // Predicts what Place would answer without touching the list: the top of the first node that
  // fits, or else the low end of a window grown from the front node.
  int Query(DWORD size, ULONGLONG* start) const {
    const ULONGLONG n = Rounded(size);
    if (n == 0 || n >= total_) return kFtsFailed;
    for (const Node& node : nodes_) {
      if (node.size >= n) {
        *start = node.start + node.size - n;
        return kFtsOk;
      }
    }
    ULONGLONG low = nodes_.front().start;
    ULONGLONG high = low + nodes_.front().size;
    // The window stands in for the merged front node. For 640 bytes and a front node at 768-1023,
    // low drops to 512 and then 256, where 768 bytes are enough and the answer is 256.
    while (high - low < n) {
      auto it = nodes_.begin();
      while (it != nodes_.end() && it->start != high && it->start + it->size != low) ++it;
      if (it == nodes_.end()) return kFtsFailed;
      if (it->start == high)
        high += it->size;
      else
        low = it->start;
    }
    *start = low;
    return kFtsOk;
  }

  const std::list<Node>& nodes() const { return nodes_; }

 private:
  // Widened before adding: 0xFFFFFFC1 becomes 2^32 here and is refused as too large, where 32 bits
  // would give 0.
  static ULONGLONG Rounded(DWORD size) { return (ULONGLONG{size} + 63) / 64 * 64; }
  DWORD total_;
  std::list<Node> nodes_;
};

class Fts : public testing::Test {
 protected:
  // The baseline for the leak check in TearDown, taken before the test creates anything.
  void SetUp() override { live_ = PsMemLiveCount(); }
  void TearDown() override {
    // An assertion can end a test while allocation failures are still switched on; this keeps them
    // from reaching the next test.
    PsMemFailAfterForTest(-1);
    if (handle_ != nullptr) {
      // Must come before the count below, as the allocator and its nodes are live until then.
      EXPECT_EQ(FtsDestroy(handle_), kFtsOk);
    }
    EXPECT_EQ(PsMemLiveCount(), live_);
  }
  // Overwrites handle_, so a test that calls this twice has to destroy the first allocator
  // beforehand or it leaks.
  FtsAllocator* Make(DWORD size) {
    EXPECT_EQ(FtsCreate(&handle_, size), kFtsOk);
    return reinterpret_cast<FtsAllocator*>(handle_);
  }
  // Puts one value in all three tags. FtsAlloc narrows the third to a byte, so 256 would arrive
  // there as 0.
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
  // The one request that succeeds comes last, so the refused ones all meet the untouched single
  // node.
  const Case cases[] = {
      {960, kFtsFailed, 0},                              // not below the total
      {897, kFtsFailed, 0},                              // rounds to 960
      {0, kFtsFailed, 0},                                // nothing to place
      {0xFFFFFFC1u, kFtsFailed, 0},                      // would wrap to 0 in 32 bits
      {0xFFFFFFFFu, kFtsFailed, 0}, {100, kFtsOk, 832},  // takes 128 bytes at the top
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    // Values no correct answer would give, so a passing check shows that the call wrote them.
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
  // Two nodes, the free rest and the one placed region, show that the refused requests left
  // nothing in the list.
  const std::vector<Region> list = Walk(a);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].start, 0u);
  EXPECT_EQ(list[0].size, 832u);
  EXPECT_FALSE(list[0].placed);
  EXPECT_EQ(list[1].start, 832u);
}

TEST_F(Fts, PlacesFromTheTopAndKeepsTheFreeRestAtTheHead) {
  FtsAllocator* a = Make(1024);
  // Each split takes the top of the free node at the head: 1024 - 128 = 896, then 896 - 128 = 768.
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
  // The free node is at the head and its size equals the request, so it is moved and tagged
  // without a split.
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
  // The last free 256 bytes fit exactly, which leaves no free node and 768-1023 at the head.
  ASSERT_EQ(Place(256, &start), kFtsOk);
  EXPECT_EQ(start, 0u);
  ASSERT_EQ(Walk(a).size(), 4u);
  // 600 bytes (640): the head 768-1023 merges with 512-767 below it (512),
  // then with 256-511 (768 > 640): the placed region starts at the lower
  // end, 256, and the rest 896-1023 is free at the head.
  DWORD query = 0;
  // Queried before placing, since the query has to foresee the result of two merges.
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
  // The 640-byte region is the first large enough, so it is handed out again even though it is
  // already placed.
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
  // Rounded to 128, 704, 64 and 1024 bytes, these leave 0-2175 free at the head.
  for (DWORD size : {100u, 700u, 64u, 1000u}) ASSERT_EQ(Place(size, &start), kFtsOk);
  // Sizes up to 2000 fit the free node, 3000 to 4032 need the window to grow past it, and 4095
  // rounds to the total and is refused.
  for (DWORD size : {1u, 64u, 65u, 2000u, 3000u, 4000u, 4032u, 4095u}) {
    SCOPED_TRACE(size);
    // Node addresses are kept too, so a node replaced by another with equal contents would be
    // noticed.
    std::vector<const FtsNode*> nodes;
    for (const FtsNode* n = a->head; n != nullptr; n = n->next) nodes.push_back(n);
    const std::vector<Region> before = Walk(a);
    DWORD second = 1;
    // The result is ignored. The nonzero tags would turn the free head into a placed region if a
    // query stored them.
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
      // About three in four requests are at most an eighth of the total, so that many regions
      // build up between the large ones that force merges.
      const DWORD size = random() % 4 == 0 ? sizes(random) : sizes(random) % (total / 8) + 1;
      DWORD queried = 0, placed = 0;
      const int q = FtsAlloc(handle_, 0, 0, 0, &queried, nullptr, size, 0);
      // Tags run from 1 to 200, nonzero even when cut to a byte.
      const int p = Place(size, &placed, static_cast<DWORD>(step % 200 + 1));
      ASSERT_EQ(p, q) << "step " << step << " size " << size;
      if (p == kFtsOk) {
        ASSERT_EQ(placed, queried);
        ASSERT_EQ(a->tail->start, placed);
        ASSERT_GE(a->tail->size, size);
        // The size may exceed the request by less than one granule; more would mean wrong rounding
        // or a missed split.
        ASSERT_LT(a->tail->size - size, kFtsGranule);
      }
      ExpectCovers(a);
      // A failed assert inside ExpectCovers does not stop this loop by itself.
      if (HasFatalFailure()) return;
    }
  }
}

// A long seeded run of queries and placements of mixed sizes (many small
// ones as a text page's downloads make, some large ones that give up and
// merge many regions, some too large to place) gives, step by step, the
// codes and offsets of the plain walk, and the same list of nodes.
TEST_F(Fts, LongRunsAgreeWithThePlainWalk) {
  struct Case {
    DWORD total;
    int steps;
    DWORD small;  // the largest of the frequent small requests
    DWORD seed;
  };
  const Case cases[] = {
      {640, 3000, 200, 1},             // a handful of nodes, merging all the time
      {65536 + 100, 6000, 1500, 2},    // a total that is not a whole granule count
      {1 << 20, 25000, 1200, 3},       // thousands of nodes
      {4 << 20, 12000, 40000, 4},      // wide regions over the largest memory
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.total);
    if (handle_ != nullptr) {
      ASSERT_EQ(FtsDestroy(handle_), kFtsOk);
    }
    handle_ = nullptr;
    FtsAllocator* a = Make(c.total);
    LinearWalk walk(c.total);
    std::mt19937 random(c.seed);
    for (int step = 0; step < c.steps; ++step) {
      // 85 in 100 requests are small, 12 reach up to a quarter of the total and 3 may be of any
      // size.
      const DWORD pick = random() % 100;
      DWORD size;
      if (pick < 85)
        size = random() % c.small + 1;
      else if (pick < 97)
        size = random() % (c.total / 4) + 1;
      else
        size = random() % (c.total + 200);  // up to and past the total, and 0
      // Stays within 1 to 60000, so it fits a WORD and is never the 0 of a free region. The byte
      // tag can be 0, which is why tagA is the one compared below.
      const WORD tag = static_cast<WORD>(step % 60000 + 1);
      // Neither side writes its offset on failure, so both stay 0 and the comparison below holds
      // for refused requests too.
      ULONGLONG expected = 0, got = 0;
      ASSERT_EQ(FtsQuery(a, size, &got), walk.Query(size, &expected))
          << "query, step " << step << " size " << size;
      ASSERT_EQ(got, expected) << "query, step " << step << " size " << size;
      expected = got = 0;
      ASSERT_EQ(FtsPlace(a, tag, tag, static_cast<BYTE>(tag), size, &got),
                walk.Place(size, tag, &expected))
          << "step " << step << " size " << size;
      ASSERT_EQ(got, expected) << "step " << step << " size " << size;
      // The whole list is compared at intervals and after the last step, as walking thousands of
      // nodes each time would be slow.
      if (step % 97 == 0 || step == c.steps - 1) {
        const std::vector<Region> list = Walk(a);
        // Must pass before the loop, which indexes list and follows node by the model's length.
        ASSERT_EQ(list.size(), walk.nodes().size()) << "step " << step;
        std::size_t i = 0;
        const FtsNode* node = a->head;
        for (const LinearWalk::Node& r : walk.nodes()) {
          ASSERT_EQ(list[i].start, r.start) << "step " << step << " node " << i;
          ASSERT_EQ(list[i].size, r.size) << "step " << step << " node " << i;
          ASSERT_EQ(node->tagA, r.tag) << "step " << step << " node " << i;
          node = node->next;
          ++i;
        }
      }
    }
    ExpectCovers(a);
  }
}

TEST_F(Fts, AFailedSplitLeavesTheListWhole) {
  FtsAllocator* a = Make(1024);
  const std::vector<Region> before = Walk(a);
  // Makes the very next allocation fail. The 128 bytes need a split, and the split needs a new
  // node.
  PsMemFailAfterForTest(0);
  DWORD start = 0;
  EXPECT_EQ(Place(100, &start), kFtsNoMemory);
  PsMemFailAfterForTest(-1);
  const std::vector<Region> after = Walk(a);
  ASSERT_EQ(after.size(), before.size());
  // The new node is requested before the free one is unlinked or shrunk, so a failure finds the
  // list as it was.
  EXPECT_EQ(after[0].start, 0u);
  EXPECT_EQ(after[0].size, 1024u);
  ExpectCovers(a);
}

TEST_F(Fts, CreationFailuresLeaveNothingBehind) {
  // With 0 the allocator record itself fails; with 1 the record succeeds and the first node fails,
  // so the record has to be released again.
  for (long granted : {0L, 1L}) {
    SCOPED_TRACE(granted);
    PsMemFailAfterForTest(granted);
    // Starts as a non-null value to show that a failed creation clears the caller's handle.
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
