/*
 * Feeds hand-written run lists to RstRunListReader and compares the runs handed out and the mended
 * flag with literal expectations. read_all() drains a reader into a flat vector, which both tests
 * use. The first test walks a table of sound and broken lists; the second checks that the coder's
 * change form agrees with the reader on one broken list.
 */
#include "raster/codec/RstRunListReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "raster/codec/RstEncodeRLEToCCITTBW.h"

namespace {

struct Case {
  std::string name;
  uint32_t width;
  std::vector<int32_t> list;  // as stored, terminator included when given
  // Flat first, last pairs like the stored list, with the last pixel inclusive: {6, 6} is a run of
  // one pixel.
  std::vector<int32_t> runs;  // the runs read
  bool mended;
};

std::vector<int32_t> read_all(const std::vector<int32_t>& list, uint32_t width, bool* mended) {
  RstRunListReader reader(list.data(), list.size() * 4, width);
  std::vector<int32_t> runs;
  int32_t first;
  int32_t last;
  while (reader.next(first, last)) {
    runs.push_back(first);
    runs.push_back(last);
  }
  *mended = reader.mended();
  // The flag is taken only after the loop because the reader sets it as it meets broken pairs;
  // asked earlier, it could still be false.
  return runs;
}

TEST(RstRunListReader, ReadsSoundListsAsTheyAreAndMendsTheRest) {
  // The expected flag turns on overlap, not on joining: with 1..3 held, a run from 4 is joined
  // without a mark, since 4 is not <= 3, while with 2..6 held a run from 4 is joined and marked.
  // The width itself is the first position off the line, so at width 16 the run 16..20 is dropped
  // and 5..400 becomes 5..15.
  const std::vector<Case> cases = {
      {"sound list", 32, {1, 3, 6, 6, 9, 31, -1, -1}, {1, 3, 6, 6, 9, 31}, false},
      {"empty list", 32, {-1, -1}, {}, false},
      {"touching runs join soundly", 32, {1, 3, 4, 7, -1, -1}, {1, 7}, false},
      {"overlapping runs join", 32, {2, 6, 4, 9, -1, -1}, {2, 9}, true},
      {"run inside an earlier one is dropped",
       32,
       {2, 9, 4, 5, 12, 13, -1, -1},
       {2, 9, 12, 13},
       true},
      {"run left of an earlier one is dropped",
       32,
       {10, 20, 2, 5, 25, 26, -1, -1},
       {10, 20, 25, 26},
       true},
      {"run past the line is clamped", 16, {5, 400, -1, -1}, {5, 15}, true},
      {"run starting beyond the line is dropped", 16, {3, 4, 16, 20, -1, -1}, {3, 4}, true},
      {"reversed run is dropped", 16, {7, 3, 9, 9, -1, -1}, {9, 9}, true},
      {"reversed run beyond the line is dropped", 16, {100, 50, -1, -1}, {}, true},
      {"huge positions stay in the line", 16, {0, 2147483647, -1, -1}, {0, 15}, true},
      {"a list without terminator ends with its bytes", 16, {1, 2, 4, 5}, {1, 2, 4, 5}, false},
      {"runs after the terminator are not read", 16, {1, 2, -1, -1, 4, 5}, {1, 2}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool mended = false;
    EXPECT_EQ(read_all(c.list, c.width, &mended), c.runs);
    EXPECT_EQ(mended, c.mended);
  }
}

// The CCITT line coders take their change form from the same reader: the
// changes are the mended runs with their ends moved one past the last pixel.
TEST(RstRunListReader, CodersChangeFormFollowsTheReader) {
  // Here 2..5 is dropped, 18..24 stretches 10..20 to 10..24, and 30..40 is clamped to 30..31.
  const std::vector<int32_t> list = {10, 20, 2, 5, 18, 24, 30, 40, -1, -1};
  std::vector<int32_t> changes = list;
  // to_changes() writes its result over the list, hence the copy; the four extra entries give it
  // room for closing entries equal to the width, three of which are compared below.
  changes.resize(list.size() + 4);
  EXPECT_FALSE(RstEncodeRLEToCCITTBW::to_changes(changes.data(), list.size() * 4, 32));
  bool mended = false;
  const std::vector<int32_t> runs = read_all(list, 32, &mended);
  EXPECT_TRUE(mended);
  ASSERT_EQ(runs, (std::vector<int32_t>{10, 24, 30, 31}));
  EXPECT_EQ(std::vector<int32_t>(changes.begin(), changes.begin() + 7),
            (std::vector<int32_t>{10, 25, 30, 32, 32, 32, 32}));
}

}  // namespace
