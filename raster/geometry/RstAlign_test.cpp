/*
 * Tests the side-by-side join, the stacked join and the column clip against expected lines built
 * separately from the same pixels. Small helpers turn 0/1 pixels into packed or run-length lines,
 * and test sources serve them as inputs. A test then creates the node, reads it to the end and
 * compares line by line, while a report scope collects the errors raised meanwhile. Ownership
 * follows one rule throughout: after a successful create the test ends only the resulting node,
 * and after a refused one it ends the inputs itself.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "raster/core/RstHeader.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestSource.h"
#include "raster/geometry/RstAlignX.h"
#include "raster/geometry/RstAlignY.h"
#include "raster/geometry/RstClipWidth.h"
#include "raster/pixelops/testing/RunLengthTestLine.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Pixels = std::vector<std::vector<uint8_t>>;  // [line][pixel], 0 or 1

const RstColorType* kGray = RstColorType::gray_reverse();

// Packs 0/1 pixels most significant bit first; the bits past the width are
// set, so a join must clear them itself.
Bytes pack(const std::vector<uint8_t>& pixels) {
  Bytes out((pixels.size() + 7) / 8, 0xFF);
  for (size_t x = 0; x < pixels.size(); ++x) {
    if (!pixels[x]) out[x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
  }
  return out;
}

// The expected form of a raw line: same bit order as pack, but the bits past the width stay 0, as
// a join or clip has to leave them.
Bytes pack_clean(const std::vector<uint8_t>& pixels) {
  Bytes out((pixels.size() + 7) / 8, 0);
  for (size_t x = 0; x < pixels.size(); ++x) {
    if (pixels[x]) out[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  }
  return out;
}

// Turns each stretch of set pixels into a pair of first and last column, both inclusive: the
// pixels 0 1 1 0 1 give 1, 2, 4, 4.
Bytes runs_of(const std::vector<uint8_t>& pixels) {
  std::vector<int32_t> words;
  for (size_t x = 0; x < pixels.size();) {
    if (!pixels[x]) {
      ++x;
      continue;
    }
    const size_t a = x;
    while (x < pixels.size() && pixels[x]) ++x;
    words.push_back(static_cast<int32_t>(a));
    words.push_back(static_cast<int32_t>(x - 1));
  }
  return run_length_test_line(words);
}

// The generator's sequence is fixed by the C++ standard, so a seed gives the same picture on every
// platform. About one pixel in three is set, which yields many short runs.
Pixels random_pixels(uint32_t width, uint32_t height, uint32_t seed) {
  std::mt19937 rng(seed);
  Pixels p(height, std::vector<uint8_t>(width));
  for (auto& line : p) {
    for (auto& v : line) v = rng() % 3 == 0;
  }
  return p;
}

RstTestSource* bilevel_source(const Pixels& p, uint32_t width, bool run_length) {
  RstTestSource::Config config;
  config.header = RstHeader(width, static_cast<uint32_t>(p.size()), 1, 1,
                            run_length ? RstEncodeType::kRunLength : RstEncodeType::kRaw, kGray);
  for (const auto& line : p) config.lines.push_back(run_length ? runs_of(line) : pack(line));
  // Room for the worst case, where every other pixel is set: (width + 1) / 2 runs of 8 bytes each,
  // plus 8 bytes for the terminator. Width 5 gives 3 runs and 32 bytes.
  if (run_length) config.line_bytes = static_cast<unsigned>((width + 1) / 2 * 8 + 8);
  return RstTestSource::create(std::move(config));
}

struct BitJoinCase {
  std::vector<uint32_t> widths;
  bool run_length;
};

class BilevelJoin : public ::testing::TestWithParam<BitJoinCase> {};

TEST_P(BilevelJoin, SetsTheLinesSideBySide) {
  const BitJoinCase& c = GetParam();
  RstTestReportScope reports;
  const uint32_t height = 5;
  std::vector<RstRead*> list;
  Pixels joined(height);
  uint32_t total = 0;
  for (size_t i = 0; i < c.widths.size(); ++i) {
    // A different seed per input makes the pictures differ, so inputs joined in the wrong order
    // would show up in the comparison.
    const Pixels p = random_pixels(c.widths[i], height, static_cast<uint32_t>(i) + 1);
    for (uint32_t y = 0; y < height; ++y)
      joined[y].insert(joined[y].end(), p[y].begin(), p[y].end());
    list.push_back(bilevel_source(p, c.widths[i], c.run_length));
    total += c.widths[i];
  }
  RstRead* join = RstAlignX::create(list);
  ASSERT_NE(join, nullptr);
  const RstHeader h(*join);
  EXPECT_EQ(h.width, total);
  EXPECT_EQ(h.height, height);
  // For widths 3, 5 and 9 the total is 17: a raw line takes 3 bytes, and a run-length line may
  // take up to 9 * 8 + 8 = 80.
  EXPECT_EQ(join->line_bytes(), c.run_length ? (total + 1) / 2 * 8 + 8 : (total + 7) / 8);
  const auto lines = rst_test_read_all(join);
  ASSERT_EQ(lines.size(), height);
  for (uint32_t y = 0; y < height; ++y) {
    // Run-length output is compared with the runs of the whole joined line, so a run left split at
    // a seam fails here although its pixels would be right.
    EXPECT_EQ(lines[y], c.run_length ? runs_of(joined[y]) : pack_clean(joined[y])) << "line " << y;
  }
  join->end();
  EXPECT_TRUE(reports.messages().empty());
}

// The widths decide where inputs start within a byte. {8, 8} stays on byte boundaries, while {1,
// 7, 8, 9, 13} starts its inputs at bits 0, 1, 8, 16 and 25 and so mixes direct reads with shifted
// ones.
INSTANTIATE_TEST_SUITE_P(
    Widths, BilevelJoin,
    ::testing::Values(BitJoinCase{{3, 5, 9}, false}, BitJoinCase{{8, 8}, false},
                      BitJoinCase{{1, 7, 8, 9, 13}, false}, BitJoinCase{{13, 3, 100}, false},
                      BitJoinCase{{3, 5, 9}, true}, BitJoinCase{{100, 100}, true},
                      BitJoinCase{{1, 1, 1, 30}, true}));

TEST(BilevelJoin, PixelsPastEachWidthNeverReachTheOutput) {
  // Widths 3, 5 and 9: input 2 starts at bit 3 of byte 0, input 3 at byte 1,
  // and bits 17 to 23 stay 0 although every input's padding bits are 1.
  RstTestReportScope reports;
  std::vector<RstRead*> list;
  for (uint32_t w : {3u, 5u, 9u})
    list.push_back(bilevel_source(Pixels(1, std::vector<uint8_t>(w, 1)), w, false));
  RstRead* join = RstAlignX::create(list);
  ASSERT_NE(join, nullptr);
  const auto lines = rst_test_read_all(join);
  ASSERT_EQ(lines.size(), 1u);
  // All 17 pixels are set: two full bytes and the top bit of the third.
  EXPECT_EQ(lines[0], (Bytes{0xFF, 0xFF, 0x80}));
  join->end();
}

TEST(RunLengthJoin, RunsMeetingAtTheSeamBecomeOne) {
  RstTestReportScope reports;
  std::vector<uint8_t> left(100, 0), right(100, 0);
  for (int x = 90; x < 100; ++x) left[x] = 1;
  for (int x = 0; x < 5; ++x) right[x] = 1;
  std::vector<RstRead*> list{bilevel_source(Pixels{left}, 100, true),
                             bilevel_source(Pixels{right}, 100, true)};
  RstRead* join = RstAlignX::create(list);
  ASSERT_NE(join, nullptr);
  // The joined width is 200, so there may be 100 runs: 100 * 8 + 8 = 808.
  EXPECT_EQ(join->line_bytes(), 808u);
  const auto lines = rst_test_read_all(join);
  ASSERT_EQ(lines.size(), 1u);
  // The left run covers columns 90 to 99. The right one, 0 to 4, moves by 100 to 100 to 104 and
  // touches it, which leaves a single run.
  EXPECT_EQ(lines[0], run_length_test_line({90, 104}));
  join->end();
}

TEST(RunLengthJoin, ListsOffTheLineFormAreMendedOnTheWay) {
  // Runs past an input's width are cut to it, touching and overlapping runs
  // joined, a reversed run dropped: the joined line keeps the line form and
  // never reaches into the next input's columns.
  RstTestReportScope reports;
  RstTestSource::Config left;
  left.header = RstHeader(10, 1, 1, 1, RstEncodeType::kRunLength, kGray);
  left.line_bytes = 48;
  // In a width of 10, the runs 0-1 and 2-3 touch and become 0-3, the reversed 6-5 is dropped, and
  // 8-40 is cut to 8-9.
  left.lines.push_back(run_length_test_line({0, 1, 2, 3, 6, 5, 8, 40}));
  // Copied before left is moved from below; header and line size are shared, and only the lines
  // are replaced.
  RstTestSource::Config right = left;
  // The runs 1-2 and 2-4 overlap and become 1-4, which the left width of 10 moves to 11-14.
  right.lines = {run_length_test_line({1, 2, 2, 4})};
  std::vector<RstRead*> list{RstTestSource::create(std::move(left)),
                             RstTestSource::create(std::move(right))};
  RstRead* join = RstAlignX::create(list);
  ASSERT_NE(join, nullptr);
  const auto lines = rst_test_read_all(join);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], run_length_test_line({0, 3, 8, 9, 11, 14}));
  join->end();
}

TEST(ByteJoin, RgbInputsOfWidths100And50) {
  RstTestReportScope reports;
  const RstHeader a(100, 3, 8, 3, RstEncodeType::kRaw, RstColorType::rgb());
  const RstHeader b(50, 3, 8, 3, RstEncodeType::kRaw, RstColorType::rgb());
  std::vector<RstRead*> list{RstTestSource::create(a), RstTestSource::create(b)};
  RstRead* join = RstAlignX::create(list);
  ASSERT_NE(join, nullptr);
  // Each pixel has three one-byte samples, so 150 pixels take 450 bytes, and the second input
  // starts at byte 300.
  EXPECT_EQ(join->line_bytes(), 450u);
  const auto la = RstTestSource::pattern_lines(a);
  const auto lb = RstTestSource::pattern_lines(b);
  const auto lines = rst_test_read_all(join);
  ASSERT_EQ(lines.size(), 3u);
  for (size_t y = 0; y < 3; ++y) {
    Bytes expected = la[y];
    expected.insert(expected.end(), lb[y].begin(), lb[y].end());
    EXPECT_EQ(lines[y], expected);
  }
  join->end();
}

struct RefusalCase {
  const char* name;
  RstHeader first;
  RstHeader second;
  int code;
};

class JoinRefusal : public ::testing::TestWithParam<RefusalCase> {};

// A refused create must leave both inputs as they were: no output linked to them, and still the
// caller's to end. The error has to carry the text of the outer create, since that is where these
// lists are turned down.
TEST_P(JoinRefusal, LeavesTheInputsWithTheCaller) {
  const RefusalCase& c = GetParam();
  RstTestReportScope reports;
  RstTestSource* a = RstTestSource::create(c.first);
  RstTestSource* b = RstTestSource::create(c.second);
  std::vector<RstRead*> list{a, b};
  EXPECT_EQ(RstAlignX::create(list), nullptr);
  EXPECT_TRUE(reports.has_error(c.code, "RstAlignX::create()"));
  EXPECT_TRUE(a->outputs().empty());
  EXPECT_TRUE(b->outputs().empty());
  a->end();
  b->end();
}

// Most pairs differ in a single property. In "coded" and "sixteen" the two inputs agree with each
// other: the first fails for its line coding, while the second passes the list checks and is
// stopped by the switch on bits per sample, hence the other status.
INSTANTIATE_TEST_SUITE_P(
    Cases, JoinRefusal,
    ::testing::Values(RefusalCase{"heights", RstHeader(8, 10, 1, 1, 0, kGray),
                                  RstHeader(8, 11, 1, 1, 0, kGray), RST_STATUS_BAD_LINK},
                      RefusalCase{"bits", RstHeader(8, 10, 1, 1, 0, kGray),
                                  RstHeader(8, 10, 8, 1, 0, kGray), RST_STATUS_BAD_LINK},
                      RefusalCase{"colour", RstHeader(8, 10, 8, 1, 0, RstColorType::gray()),
                                  RstHeader(8, 10, 8, 1, 0, kGray), RST_STATUS_BAD_LINK},
                      RefusalCase{"coded", RstHeader(8, 10, 1, 1, 3, kGray),
                                  RstHeader(8, 10, 1, 1, 3, kGray), RST_STATUS_BAD_LINK},
                      RefusalCase{"sixteen", RstHeader(8, 10, 16, 1, 0, kGray),
                                  RstHeader(8, 10, 16, 1, 0, kGray), RST_STATUS_NOT_SUPPORTED}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Joins, OneNodeIsReturnedAsItIs) {
  RstTestReportScope reports;
  // Neither side-by-side kind takes 4 bits per sample, so getting the node back shows that a list
  // of one skips the format checks.
  RstTestSource* a = RstTestSource::create(RstHeader(8, 10, 4, 1, 0, kGray));
  EXPECT_EQ(RstAlignX::create({a}), a);
  EXPECT_EQ(RstAlignY::create({a}), a);
  // An empty list is not the single-node case, so it reaches the list check and is reported.
  EXPECT_EQ(RstAlignX::create({}), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstAlignX::create()"));
  EXPECT_EQ(RstAlignY::create({a, nullptr}), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstAlignY::create()"));
  EXPECT_TRUE(a->outputs().empty());
  // None of the calls above took the node over, so it is ended here once.
  a->end();
}

// Calls the create of each kind directly, without the dispatch of RstAlignX::create, so each must
// check the format for itself. Run-length input given to the packed 1-bit create still succeeds,
// because that create passes it on to the run-length kind.
TEST(Joins, KindCreatesStandAloneAndRefuseOtherFormats) {
  RstTestReportScope reports;
  const RstHeader bits(9, 2, 1, 1, 0, kGray);
  const RstHeader bytes(9, 2, 8, 1, 0, kGray);
  const RstHeader runs(9, 2, 1, 1, 15, kGray);
  struct Case {
    RstRead* (*create)(const std::vector<RstRead*>&);
    RstHeader header;
    bool made;
    const char* text;
  };
  for (const Case& c : {Case{RstAlignX1bits::create, bits, true, "RstAlignX1bits::create()"},
                        Case{RstAlignX1bits::create, bytes, false, "RstAlignX1bits::create()"},
                        Case{RstAlignX1bits::create, runs, true, ""},
                        Case{RstAlignX8bits::create, bytes, true, "RstAlignX8bits::create()"},
                        Case{RstAlignX8bits::create, bits, false, "RstAlignX8bits::create()"},
                        Case{RstAlignXRLE::create, runs, true, "RstAlignXRLE::create()"},
                        Case{RstAlignXRLE::create, bits, false, "RstAlignXRLE::create()"}}) {
    SCOPED_TRACE(c.text);
    RstRead* a = RstTestSource::create(c.header);
    RstRead* b = RstTestSource::create(c.header);
    RstRead* join = c.create({a, b});
    if (c.made) {
      ASSERT_NE(join, nullptr);
      // Two inputs of width 9 side by side; the line coding of the inputs must carry over to the
      // join.
      EXPECT_EQ(RstHeader(*join).width, 18u);
      EXPECT_EQ(RstHeader(*join).encode_type, c.header.encode_type);
      join->end();
    } else {
      EXPECT_EQ(join, nullptr);
      EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, c.text));
      // The refused create has not taken the inputs, so both are ended here, whereas the other
      // branch ends only the join.
      a->end();
      b->end();
    }
  }
}

TEST(StackJoin, SkipCrossesIntoTheSecondInputAndResetStartsAgain) {
  RstTestReportScope reports;
  const RstHeader a(16, 10, 8, 1, 0, kGray);
  const RstHeader b(16, 20, 8, 1, 0, kGray);
  std::vector<RstRead*> list{RstTestSource::create(a), RstTestSource::create(b)};
  RstRead* join = RstAlignY::create(list);
  ASSERT_NE(join, nullptr);
  EXPECT_EQ(RstHeader(*join).height, 30u);
  Bytes line(join->line_bytes());
  EXPECT_EQ(join->skip(15), 15u);
  ASSERT_EQ(join->read(line.data()), 16u);
  EXPECT_EQ(line, RstTestSource::pattern_lines(b)[5]);
  join->reset();
  ASSERT_EQ(join->read(line.data()), 16u);
  EXPECT_EQ(line, RstTestSource::pattern_lines(a)[0]);
  join->reset();
  const auto lines = rst_test_read_all(join);
  ASSERT_EQ(lines.size(), 30u);
  EXPECT_EQ(lines[29], RstTestSource::pattern_lines(b)[19]);
  join->end();
}

TEST(StackJoin, ColourMapsMustMatchBothWays) {
  // A mapped image under an unmapped one, or the reverse, would have indices
  // shown as grey or grey read as indices: both orders are refused.
  const uint8_t entries[6] = {0, 0, 0, 255, 255, 255};
  CountedPointer<RstColormap> map(new RstColormap(8, 3, 2, entries));
  // A separate object with the same entries: the stack made from both maps further down works only
  // if maps are compared by content and not by address.
  CountedPointer<RstColormap> equal(new RstColormap(8, 3, 2, entries));
  const RstHeader mapped(16, 2, 8, 1, 0, kGray, map);
  const RstHeader mapped2(16, 2, 8, 1, 0, kGray, equal);
  const RstHeader plain(16, 2, 8, 1, 0, kGray);
  // The first node sets the format the others are compared with, so a check in one direction only
  // would let one of the two orders through.
  for (const bool mapped_first : {true, false}) {
    SCOPED_TRACE(mapped_first);
    RstTestReportScope reports;
    std::vector<RstRead*> list{RstTestSource::create(mapped_first ? mapped : plain),
                               RstTestSource::create(mapped_first ? plain : mapped)};
    EXPECT_EQ(RstAlignY::create(list), nullptr);
    EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, "RstAlignY::create()"));
    for (RstRead* n : list) n->end();
  }
  RstTestReportScope reports;
  RstRead* join =
      RstAlignY::create({RstTestSource::create(mapped), RstTestSource::create(mapped2)});
  ASSERT_NE(join, nullptr);
  // Two images of 2 lines each.
  EXPECT_EQ(RstHeader(*join).height, 4u);
  join->end();
}

struct ClipCase {
  uint32_t width;
  uint32_t bits;
  uint32_t samples;
  bool run_length;
  uint32_t x;
  uint32_t w;
};

class ColumnClip : public ::testing::TestWithParam<ClipCase> {};

TEST_P(ColumnClip, KeepsTheColumnsAsked) {
  const ClipCase& c = GetParam();
  RstTestReportScope reports;
  const uint32_t height = 4;
  // A request past the right edge is cut to it: width 20, x 8 and w 100 leave 12 columns. A case
  // must keep x below the width, or the unsigned subtraction wraps.
  const uint32_t kept = std::min(c.w, c.width - c.x);
  RstRead* source;
  std::vector<Bytes> expected;
  if (c.bits == 1) {
    const Pixels p = random_pixels(c.width, height, 9);
    source = bilevel_source(p, c.width, c.run_length);
    for (const auto& line : p) {
      // The kept pixels are cut out first and encoded afterwards, so the expected line starts at
      // column 0 and run positions are relative to the clip.
      std::vector<uint8_t> part(line.begin() + c.x, line.begin() + c.x + kept);
      expected.push_back(c.run_length ? runs_of(part) : pack_clean(part));
    }
  } else {
    const RstHeader h(c.width, height, c.bits, c.samples, 0, RstColorType::rgb());
    source = RstTestSource::create(h);
    // Bytes per pixel: 8 bits with 3 samples give 3, so keeping 3 columns from column 4 means
    // bytes 12 to 20.
    const uint32_t px = c.bits / 8 * c.samples;
    for (const Bytes& line : RstTestSource::pattern_lines(h)) {
      expected.emplace_back(line.begin() + c.x * px, line.begin() + (c.x + kept) * px);
    }
  }
  RstRead* clip = RstClipWidth::create(source, c.x, c.w);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(RstHeader(*clip).width, kept);
  EXPECT_EQ(rst_test_read_all(clip), expected);
  clip->end();
  EXPECT_TRUE(reports.messages().empty());
}

// The raw 1-bit cases vary the first column: 0 and 8 lie on a byte boundary, 3 and 13 need a
// shift, and columns 5 to 7 fall within one byte. Columns 13 to 36 of 37 end exactly at the right
// edge.
INSTANTIATE_TEST_SUITE_P(
    Cases, ColumnClip,
    ::testing::Values(ClipCase{20, 1, 1, false, 0, 13}, ClipCase{20, 1, 1, false, 3, 9},
                      ClipCase{20, 1, 1, false, 8, 100}, ClipCase{37, 1, 1, false, 13, 24},
                      ClipCase{37, 1, 1, false, 5, 3}, ClipCase{10, 8, 3, false, 4, 3},
                      ClipCase{10, 16, 1, false, 1, 20}, ClipCase{40, 1, 1, true, 7, 20}));

TEST(ColumnClip, TheWholeWidthIsTheInputItself) {
  RstTestReportScope reports;
  RstTestSource* a = RstTestSource::create(RstHeader(8, 10, 8, 1, 0, kGray));
  // Keeping all 8 columns changes nothing, so no node is put in between and the input comes back
  // unlinked.
  EXPECT_EQ(RstClipWidth::create(a, 0, 8), a);
  // Column 8 is one past the last of 8 columns, so nothing would remain and the request is
  // refused.
  EXPECT_EQ(RstClipWidth::create(a, 8, 1), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstClipWidth::create()"));
  EXPECT_TRUE(a->outputs().empty());
  a->end();
}

}  // namespace
