/*
 * Checks union and intersection of run lines stored as 32-bit {first, last} pairs and closed by a
 * {-1, -1} pair. A table of cases drives one parameterised test through both operations; two
 * further tests cover where the operands' cursors stop and what happens when the target's capacity
 * is too small or unknown. The lines work directly on vectors held by the tests, so results are
 * read back from those vectors.
 */
#include "raster/codec/RstRLELine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"

namespace {

using Runs = std::vector<int32_t>;  // flat {first, last} pairs, no terminator

Runs with_end(Runs r) {
  r.push_back(-1);
  r.push_back(-1);
  return r;
}

struct SetCase {
  const char* name;
  Runs a;
  Runs b;
  Runs union_runs;
  Runs intersection;
};

class RunSetOperations : public ::testing::TestWithParam<SetCase> {};

TEST_P(RunSetOperations, UnionAndIntersection) {
  const SetCase& c = GetParam();
  for (const bool is_union : {true, false}) {
    SCOPED_TRACE(is_union ? "union" : "intersection");
    // Sizes are in bytes and take in the terminator: {2, 4, 8, 9} becomes six values, 24 bytes.
    // Both operands are rebuilt for each operation because merging moves their cursors.
    Runs a = with_end(c.a);
    Runs b = with_end(c.b);
    RstRLELine la(a.data(), static_cast<uint32_t>(a.size() * 4));
    RstRLELine lb(b.data(), static_cast<uint32_t>(b.size() * 4));
    // Filled with 7 so that a terminator left unwritten shows up as 7 instead of -1.
    Runs out(64, 7);
    RstRLELine target(out.data(), 0, static_cast<uint32_t>(out.size() * 4));
    ASSERT_TRUE(is_union ? target.assign_or(la, lb) : target.assign_and(la, lb));
    const Runs expected = with_end(is_union ? c.union_runs : c.intersection);
    EXPECT_EQ(target.size(), expected.size() * 4);
    EXPECT_EQ(target.cursor(), 0u);
    EXPECT_EQ(Runs(out.begin(), out.begin() + static_cast<long>(expected.size())), expected);
  }
}

// Runs that touch without overlapping are joined: 4 and 5 are neighbours, so {0, 4} and {5, 9}
// give {0, 9}, while {0, 4} and {6, 9} stay apart because 5 is in neither.
INSTANTIATE_TEST_SUITE_P(
    Rows, RunSetOperations,
    ::testing::Values(
        SetCase{"both_empty", {}, {}, {}, {}},
        SetCase{"one_empty", {2, 4, 8, 9}, {}, {2, 4, 8, 9}, {}},
        SetCase{"touching", {0, 4}, {5, 9}, {0, 9}, {}},
        SetCase{"apart", {0, 4}, {6, 9}, {0, 4, 6, 9}, {}},
        SetCase{"bridged", {2, 7}, {0, 3, 5, 5}, {0, 7}, {2, 3, 5, 5}},
        SetCase{"cut", {0, 9}, {3, 3, 5, 20}, {0, 20}, {3, 3, 5, 9}},
        SetCase{"cut_apart", {0, 9}, {3, 3, 6, 20}, {0, 20}, {3, 3, 6, 9}},
        SetCase{"equal", {1, 2, 5, 9}, {1, 2, 5, 9}, {1, 2, 5, 9}, {1, 2, 5, 9}},
        // Once one operand has run out, the other's runs still
        // join the last merged run when they touch it.
        SetCase{"tail_touches", {0, 3}, {2, 5, 6, 8, 12, 12}, {0, 8, 12, 12}, {2, 3}},
        SetCase{
            "interleaved", {0, 0, 4, 4, 8, 8}, {2, 2, 6, 6}, {0, 0, 2, 2, 4, 4, 6, 6, 8, 8}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunSetOperations, IntersectionLeavesTheUnusedRunAtTheCursor) {
  Runs a = with_end({0, 4});
  Runs b = with_end({1, 2, 10, 12});
  RstRLELine la(a.data(), 16);
  RstRLELine lb(b.data(), 24);
  Runs out(16);
  RstRLELine target(out.data(), 0, 64);
  ASSERT_TRUE(target.assign_and(la, lb));
  // Cursors count bytes: 8 is just past one pair of 4-byte values.
  EXPECT_EQ(la.cursor(), 8u);  // at its terminator
  EXPECT_EQ(lb.cursor(), 8u);  // {10, 12} not used
  // A cursor left at the terminator counts as empty.
  Runs c = with_end({0, 30});
  RstRLELine lc(c.data(), 16);
  ASSERT_TRUE(target.assign_or(la, lc));
  EXPECT_EQ(Runs(out.begin(), out.begin() + 4), with_end({0, 30}));
}

TEST(RunSetOperations, TargetTooSmallIsReportedNotOverrun) {
  RstTestReportScope reports;
  Runs a = with_end({0, 0, 4, 4, 8, 8});
  Runs b = with_end({2, 2, 6, 6});
  // Room for two runs and the terminator, guarded by a sentinel after it.
  Runs out(8, 77);
  for (const bool is_union : {true, false}) {
    RstRLELine la(a.data(), 32);
    RstRLELine lb(b.data(), 24);
    // 24 bytes hold six values. The union needs five runs and the terminator, 48 bytes, and the
    // intersection of three equal runs needs 32, so both must fail.
    RstRLELine target(out.data(), 0, 24);
    Runs overlap_b = with_end({0, 0, 4, 4, 8, 8});
    RstRLELine lo(overlap_b.data(), 32);
    const bool ok = is_union ? target.assign_or(la, lb) : target.assign_and(la, lo);
    EXPECT_FALSE(ok);
    EXPECT_EQ(target.size(), 24u);
    // A failed operation still closes the line: two runs fill out[0] to out[3], and the terminator
    // follows from out[4].
    EXPECT_EQ(out[4], -1);
    EXPECT_EQ(out[6], 77);
  }
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstRLELine::assign_or()"));
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstRLELine::assign_and()"));
  // A target of unknown capacity is refused.
  RstRLELine la(a.data(), 32);
  RstRLELine lb(b.data(), 24);
  RstRLELine unknown(out.data());
  EXPECT_FALSE(unknown.assign_or(la, lb));
}

}  // namespace
