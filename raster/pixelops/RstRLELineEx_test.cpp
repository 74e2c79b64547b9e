/*
 * Checks in-place widening and narrowing, the side-by-side join, the list mending and the owned
 * buffer of the run-length line. Run lists are written as flat pairs, with_end() adds the
 * terminator, and runs_of() reads a line back in the same form for comparison. Tables of cases
 * drive the successful calls and also require that nothing is reported; separate tests cover
 * refused calls, which must report their error and leave the line's runs as they were.
 */
#include "raster/pixelops/RstRLELineEx.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"

namespace {

using Runs = std::vector<int32_t>;  // flat {first, last} pairs, no terminator

// Works on its own copy, so the list passed in stays without a terminator.
Runs with_end(Runs r) {
  r.push_back(-1);
  r.push_back(-1);
  return r;
}

// The line's runs up to its terminator.
Runs runs_of(const RstRLELineEx& line) {
  // size() counts bytes, so a quarter of it is the number of int32 values. The terminator pair is
  // included, which is why results are compared with with_end() lists.
  Runs r(line.runs(), line.runs() + line.size() / 4);
  return r;
}

// `d` widens when positive and narrows when negative; `expected` leaves out the terminator.
struct ShiftCase {
  const char* name;
  int32_t width;
  Runs runs;
  int d;
  Runs expected;
};

class ShiftX : public ::testing::TestWithParam<ShiftCase> {};

TEST_P(ShiftX, WidensOrNarrowsEveryRunInPlace) {
  const ShiftCase& c = GetParam();
  RstTestReportScope reports;
  // The line edits this buffer in place without owning it, so the buffer has to outlive the line.
  Runs buffer = with_end(c.runs);
  RstRLELineEx line(buffer.data(), c.width, static_cast<uint32_t>(buffer.size() * 4));
  line.sifht_x(c.d);
  EXPECT_EQ(runs_of(line), with_end(c.expected));
  EXPECT_TRUE(reports.messages().empty());
}

// In dilate_joins, 0..1 grows to 0..3 (cut at the left edge) and 5..5 to 3..7, which overlap and
// become 0..7. In mended, 2..4 and 5..6 join to 2..6, the reversed 9..8 drops out and 12..30 is
// cut to 12..19; narrowing by 1 then leaves 3..5 and 13..18.
INSTANTIATE_TEST_SUITE_P(
    Rows, ShiftX,
    ::testing::Values(ShiftCase{"dilate_joins", 10, {0, 1, 5, 5}, 2, {0, 7}},
                      ShiftCase{"erode_removes", 10, {3, 3}, -1, {}},
                      ShiftCase{
                          "erode_counts_outside_as_clear", 10, {0, 4, 7, 9}, -1, {1, 3, 8, 8}},
                      ShiftCase{"dilate_clamps", 10, {0, 0, 9, 9}, 3, {0, 3, 6, 9}},
                      ShiftCase{"empty", 10, {}, 4, {}},
                      // A list with touching and reversed runs is mended first.
                      ShiftCase{"mended", 20, {2, 4, 5, 6, 9, 8, 12, 30}, -1, {3, 5, 13, 18}}),
    [](const auto& info) { return std::string(info.param.name); });

// Both limits are exclusive: at width 10 the largest accepted shifts are 9 and -9.
TEST(ShiftX, ShiftOfTheWholeWidthIsRefused) {
  RstTestReportScope reports;
  Runs buffer = with_end({2, 3});
  RstRLELineEx line(buffer.data(), 10, 16);
  line.sifht_x(10);
  line.sifht_x(-10);
  EXPECT_EQ(runs_of(line), with_end({2, 3}));
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstRLELineEx::sifht_x()"));
}

struct AppendCase {
  const char* name;
  int32_t width;
  Runs runs;
  int32_t other_width;
  Runs other;
  Runs expected;
};

class Append : public ::testing::TestWithParam<AppendCase> {};

TEST_P(Append, JoinsTheOtherLineOnTheRight) {
  const AppendCase& c = GetParam();
  RstTestReportScope reports;
  // Allocated for the joined width, so the buffer has room for any result. `sized` below is a
  // second line over the same memory with only the left width, and `line` must stay alive while it
  // is used.
  RstRLELineEx line(nullptr, c.width + c.other_width, 0);
  Runs mine = with_end(c.runs);
  std::copy(mine.begin(), mine.end(), line.runs());
  RstRLELineEx sized(line.runs(), c.width, static_cast<uint32_t>(mine.size() * 4), line.capacity());
  Runs other = with_end(c.other);
  RstRLELineEx right(other.data(), c.other_width, static_cast<uint32_t>(other.size() * 4));
  ASSERT_TRUE(sized.append(right));
  EXPECT_EQ(sized.width(), c.width + c.other_width);
  EXPECT_EQ(runs_of(sized), with_end(c.expected));
  EXPECT_EQ(right.cursor(), 0u);
  EXPECT_TRUE(reports.messages().empty());
}

// In several, 7..7 ends on the last pixel of width 8 and the other line's 0..0 lands on 8, giving
// 7..8, while 2..7 moves to 10..15. In other_clamped, 2..9 is first cut to 2..3 and then moved by
// 4 to 6..7.
INSTANTIATE_TEST_SUITE_P(
    Rows, Append,
    ::testing::Values(AppendCase{"seam_merges", 5, {3, 4}, 4, {0, 1}, {3, 6}},
                      AppendCase{"seam_apart", 5, {3, 4}, 4, {1, 1}, {3, 4, 6, 6}},
                      AppendCase{"other_empty", 5, {0, 2}, 7, {}, {0, 2}},
                      AppendCase{"this_empty", 5, {}, 4, {0, 1, 3, 3}, {5, 6, 8, 8}},
                      AppendCase{"several", 8, {0, 0, 7, 7}, 8, {0, 0, 2, 7}, {0, 0, 7, 8, 10, 15}},
                      // Runs past the other line's width are cut to it.
                      AppendCase{"other_clamped", 4, {1, 1}, 4, {2, 9}, {1, 1, 6, 7}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Append, ABufferTooSmallIsReportedAndKeepsThisLine) {
  RstTestReportScope reports;
  Runs mine = with_end({0, 0});
  mine.push_back(99);  // sentinel past the capacity
  // 16 bytes hold one run and the terminator. The other run would land on 5..5, does not meet 0..0
  // at the seam and so needs a second pair.
  RstRLELineEx line(mine.data(), 4, 16, 16);
  Runs other = with_end({1, 1});
  RstRLELineEx right(other.data(), 4, 16);
  EXPECT_FALSE(line.append(right));
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstRLELineEx::append()"));
  EXPECT_EQ(runs_of(line), with_end({0, 0}));
  EXPECT_EQ(line.width(), 4);
  EXPECT_EQ(mine[4], 99);
}

TEST(RstRLELineEx, OwnedLineHasRoomForTheMostRunsAndCopiesWidth) {
  RstRLELineEx line(nullptr, 7, 0);
  ASSERT_NE(line.runs(), nullptr);
  // At width 7 the densest line sets pixels 0, 2, 4 and 6: 4 runs of 8 bytes plus 8 for the
  // terminator.
  EXPECT_EQ(line.capacity(), 40u);  // 4 runs and the terminator
  EXPECT_EQ(line.runs()[0], -1);
  Runs other = with_end({1, 2, 4, 6});
  RstRLELineEx source(other.data(), 7, 24);
  ASSERT_TRUE(line.copy_from(source));
  EXPECT_EQ(runs_of(line), other);
  EXPECT_EQ(line.width(), 7);
}

TEST(RstRLELineEx, MendWritesTheLineFormInPlace) {
  // Overlapping, reversed and out-of-line runs, and no terminator within the
  // bytes: the terminator goes after the mended runs, inside the bytes.
  Runs runs{1, 3, 2, 5, 7, 6, 9, 40, 50, 60, 11, 11};
  // 1..3 and 2..5 join to 1..5, 7..6 is dropped, 9..40 is cut to 9..11, 50..60 lies past the line
  // and 11..11 is already covered. Two runs and the terminator take 24 bytes.
  const uint32_t bytes = RstRLELineEx::mend(runs.data(), runs.size() * 4, 12);
  EXPECT_EQ(bytes, 24u);
  EXPECT_EQ(Runs(runs.begin(), runs.begin() + 6), with_end({1, 5, 9, 11}));
  // Four bytes cannot hold even the terminator pair.
  EXPECT_EQ(RstRLELineEx::mend(runs.data(), 4, 12), 0u);
}

}  // namespace
