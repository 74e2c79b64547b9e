/*
 * Runs the table stage over small synthetic images and compares its lines with values worked out
 * by hand or with a second stage. A case builds a source from a header and lines, passes it to
 * create, and drains the node that comes back. The class of that node tells which of the two paths
 * was taken. The refusal tests instead expect a null node together with a status code and report
 * text. The tables passed in follow the axis order named by the create flag, so their index
 * arithmetic differs from test to test.
 */
#include "raster/color/RstTransformColorMDLUTLinear.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "raster/color/ColorTestKit.h"
#include "raster/color/CtMDLUTLinear.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"

namespace {

constexpr const char* kCreate = "RstTransformColorMDLUTLinear::create()";

using Bytes = std::vector<uint8_t>;

// Plain repeated multiplication in 64 bits with no overflow check, which the grids used here don't
// need: the largest call, 257 points on 3 axes, gives 16,974,593. An exponent of 0 gives 1.
uint64_t power(uint64_t a, unsigned b) {
  uint64_t r = 1;
  while (b-- > 0) r *= a;
  return r;
}

// The generator is seeded by the caller and mt19937 is fixed by the standard, so a seed gives the
// same table on every run and a failure can be repeated.
Bytes random_table(std::size_t bytes, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes t(bytes);
  for (uint8_t& b : t) b = static_cast<uint8_t>(rng());
  return t;
}

// Reverses the axis order of a table of `in` axes by hand: node (i0, ..., in-1)
// of a first-channel-slowest table goes to i0 + i1 G + ... of the result.
Bytes reverse_axes(const Bytes& table, unsigned in, unsigned grid, std::size_t node_bytes) {
  Bytes out(table.size());
  const uint64_t nodes = power(grid, in);
  for (uint64_t n = 0; n < nodes; ++n) {
    uint64_t rest = n;
    std::vector<uint64_t> index(in);
    // Peels the base-G digits of the node number off from the last axis, which is the fastest one
    // in the source order. With 17 points and 3 axes, node 289 splits into (1, 0, 0).
    for (unsigned a = in; a-- > 0;) {
      index[a] = rest % grid;
      rest /= grid;
    }
    uint64_t to = 0;
    // Rebuilds the number with the last axis as the most significant digit, so (1, 0, 0) lands on
    // node 1. The samples inside a node keep their order because whole nodes are copied.
    for (unsigned a = in; a-- > 0;) to = to * grid + index[a];
    std::memcpy(out.data() + to * node_bytes, table.data() + n * node_bytes, node_bytes);
  }
  return out;
}

// Random lines of `header`, every sample value and the extremes included.
Lines random_lines(const RstHeader& h, uint32_t seed) {
  std::mt19937 rng(seed);
  Lines lines(h.height, Bytes(h.raw_line_bytes()));
  for (Bytes& l : lines) {
    // A step of 7 shares no factor with 3 or 4 channels, so in 8-bit lines the forced 0xFF moves
    // through the channels: bytes 0, 7 and 14 of an RGB line belong to channels 0, 1 and 2. The
    // generator isn't advanced at those bytes.
    for (std::size_t i = 0; i < l.size(); ++i)
      l[i] = i % 7 == 0 ? 0xFF : static_cast<uint8_t>(rng());
  }
  return lines;
}

// The path is recognised from the dynamic type of the returned node. A null node answers false
// here and in is_double_path, so tests check for null separately where the difference matters.
bool is_integer_path(RstRead* node) { return dynamic_cast<RstReadMDLUTLinear*>(node) != nullptr; }
bool is_double_path(RstRead* node) {
  return dynamic_cast<RstTransformColorMDLUTLinear*>(node) != nullptr;
}

TEST(RstTransformColorMDLUTLinear, RefusesBadArgumentsAndLinks) {
  const Bytes table(17 * 17 * 17 * 3 * 2);
  const RstHeader rgb = color_test_header(4, 1, 8, 3, RstColorType::rgb());
  // The four 2-channel rows separate the stages of refusal. The integer path wants the first
  // channel slowest and the double path wants it fastest, so 17 points with the flag off and 16
  // points with it on both need a reordering, which 2 channels can't have: -1. With 16 points and
  // the flag off nothing is reordered, and the double path refuses the channel count with -50.
  // With 17 points and the flag on, create's own checks pass and the refusal comes from the node's
  // initiate.
  const struct {
    const char* name;
    RstHeader header;
    unsigned out, grid;
    const void* table;
    bool slowest;
    int code;
    const char* text;
  } cases[] = {
      {"0 outputs", rgb, 0, 17, table.data(), false, -2, kCreate},
      {"1 grid point", rgb, 3, 1, table.data(), false, -2, kCreate},
      {"no table", rgb, 3, 17, nullptr, false, -2, kCreate},
      {"1-bit input", color_test_header(8, 1, 1, 1, RstColorType::gray()), 1, 2, table.data(),
       false, -3, kCreate},
      {"fixed-point input", color_test_header(4, 8, 3, 2), 3, 17, table.data(), false, -3, kCreate},
      {"32-bit input", color_test_header(4, 1, 32, 3, RstColorType::rgb()), 3, 16, table.data(),
       false, -50, kCreate},
      {"2 channels to reorder, integer grid", color_test_header(4, 8, 2, 0), 3, 17, table.data(),
       false, -1, kCreate},
      {"2 channels to reorder, other grid", color_test_header(4, 8, 2, 0), 3, 16, table.data(),
       true, -1, kCreate},
      {"2 channels, other grid, nothing to reorder", color_test_header(4, 8, 2, 0), 3, 16,
       table.data(), false, -50, kCreate},
      {"2 channels, integer grid, table as given", color_test_header(4, 8, 2, 0), 3, 17,
       table.data(), true, -2, "RstReadTamselCreator::initiate()"},
      {"5 channels", color_test_header(4, 8, 5, 0), 1, 4, table.data(), false, -50, kCreate},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    color_test_expect_refused(
        c.header,
        [&](RstRead* src) {
          return RstTransformColorMDLUTLinear::create(src, c.out, c.grid, c.table,
                                                      RstColorType::rgb(), c.slowest);
        },
        c.code, c.text);
  }
  // Null input stands outside the table because the shared helper builds its source from a header.
  // The scope has to be open before create runs to catch the report.
  RstTestReportScope reports;
  EXPECT_EQ(nullptr,
            RstTransformColorMDLUTLinear::create(nullptr, 3, 17, table.data(), nullptr, false));
  EXPECT_TRUE(reports.has_error(-2, kCreate));
}

TEST(RstTransformColorMDLUTLinear, RefusesTablesTooLargeBeforeReadingThem) {
  // A one-byte table: any read of the sizes asked for would overrun it.
  const auto tiny = std::make_unique<uint8_t[]>(1);
  // The sizes asked for are 129^4 x 4 x 2 = 2,215,383,048 bytes, 3 x 2^60, 4913 x 2^31 and 2^31.
  // The second is 0 when cut to 32 bits, so a size computed in 32 bits would let it through.
  const struct {
    const char* name;
    RstHeader header;
    unsigned out, grid;
  } cases[] = {
      {"129 points, 4 inputs, 16 bits", color_test_header(2, 1, 16, 4, RstColorType::cmyk()), 4,
       129},
      {"a grid of 2^20 points, 3 inputs", color_test_header(2, 1, 8, 3, RstColorType::rgb()), 3,
       1u << 20},
      {"2^31 outputs", color_test_header(2, 1, 8, 3, RstColorType::rgb()), 1u << 31, 17},
      {"a grid of 2^31 points, 1 input", color_test_header(2, 1, 8, 1, RstColorType::gray()), 1,
       1u << 31},
  };
  for (const auto& c : cases) {
    // Whichever path a 3- or 4-channel case would take, one of the two flag values asks for a
    // reordered copy. Trying both shows that the size is refused before such a copy is made.
    for (bool slowest : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (slowest ? ", first channel slowest" : ""));
      color_test_expect_refused(
          c.header,
          [&](RstRead* src) {
            return RstTransformColorMDLUTLinear::create(src, c.out, c.grid, tiny.get(), nullptr,
                                                        slowest);
          },
          -2, kCreate);
    }
  }
}

TEST(RstTransformColorMDLUTLinear, ChoosesTheIntegerPathWhereTheGridAllows) {
  // Rows marked false each miss one condition of the integer path: 16 is not 2^k + 1, one channel
  // is too few, RGB names 3 channels and not 4, and 256 outputs or 257 points don't fit in 8 bits
  // although 257 is 2^8 + 1. Two points count as 2^0 + 1 and qualify.
  const struct {
    const char* name;
    RstHeader header;
    unsigned out, grid;
    const RstColorType* out_type;
    bool integer;
  } cases[] = {
      {"17 points, 3 channels", color_test_header(3, 2, 8, 3, RstColorType::itu_lab()), 3, 17,
       RstColorType::rgb(), true},
      {"16 points, 3 channels", color_test_header(3, 2, 8, 3, RstColorType::rgb()), 3, 16, nullptr,
       false},
      {"17 points, 1 channel", color_test_header(3, 2, 8, 1, RstColorType::gray()), 1, 17, nullptr,
       false},
      {"2 points, 3 channels", color_test_header(3, 2, 8, 3, RstColorType::rgb()), 3, 2, nullptr,
       true},
      {"33 points, 16 bits", color_test_header(3, 2, 16, 3, RstColorType::rgb()), 3, 33, nullptr,
       true},
      {"3 to 4 into CMYK", color_test_header(3, 2, 8, 3, RstColorType::rgb()), 4, 9,
       RstColorType::cmyk(), true},
      {"3 to 4 without a 4-channel colour type", color_test_header(3, 2, 8, 3, RstColorType::rgb()),
       4, 9, nullptr, false},
      {"4 to 3", color_test_header(3, 2, 8, 4, RstColorType::cmyk()), 3, 5, RstColorType::rgb(),
       true},
      {"256 outputs", color_test_header(3, 2, 8, 3, RstColorType::rgb()), 256, 3,
       RstColorType::unknown(), false},
      {"257 points", color_test_header(3, 2, 8, 3, RstColorType::rgb()), 1, 257,
       RstColorType::gray(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const uint64_t bytes =
        power(c.grid, c.header.samples_per_pixel) * c.out * c.header.bits_per_sample / 8;
    // Equal bytes make the table constant at both depths: a 16-bit sample reads 0x2121 in either
    // byte order, so the output can be compared byte by byte.
    const Bytes table(bytes, 0x21);
    RstRead* node =
        RstTransformColorMDLUTLinear::create(color_test_source(c.header, random_lines(c.header, 1)),
                                             c.out, c.grid, table.data(), c.out_type, false);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(is_integer_path(node), c.integer);
    EXPECT_EQ(is_double_path(node), !c.integer);
    const RstHeader h(*node);
    EXPECT_EQ(h.samples_per_pixel, c.out);
    EXPECT_EQ(h.bits_per_sample, c.header.bits_per_sample);
    EXPECT_EQ(h.color_type, c.out_type ? c.out_type : c.header.color_type);
    // A constant table maps every pixel to its value.
    const Lines out = color_test_drain(node);
    ASSERT_EQ(out.size(), 2u);
    // The table size divided by the node count is the size of one output pixel, and a line has 3
    // pixels. For 17 points and 3 outputs that is 3 x 14739 / 4913 = 9 bytes.
    for (const Bytes& l : out)
      EXPECT_EQ(l, Bytes(3 * bytes / power(c.grid, c.header.samples_per_pixel), 0x21));
  }
}

TEST(RstTransformColorMDLUTLinear, DoublePathInterpolatesTheWorkedRows) {
  // 3 channels, 4 points (nodes 0, 85, 170, 255), table 85 x i0.
  Bytes linear(64);
  // The first channel is fastest, so i % 4 is its node index. For the input 230 the cell starts at
  // node 170 and the fraction is 60 / 85, which gives 170 + 60 = 230 whatever the other two
  // channels hold.
  for (unsigned i = 0; i < 64; ++i) linear[i] = static_cast<uint8_t>(85 * (i % 4));
  const RstHeader rgb = color_test_header(1, 1, 8, 3, RstColorType::rgb());
  RstRead* a = RstTransformColorMDLUTLinear::create(color_test_source(rgb, {{230, 128, 26}}), 1, 4,
                                                    linear.data(), RstColorType::gray(), false);
  ASSERT_TRUE(is_double_path(a));
  EXPECT_EQ(color_test_drain(a), Lines{{230}});

  // 1 channel, 2 points.
  const RstHeader gray = color_test_header(256, 1, 8, 1, RstColorType::gray());
  Bytes ramp(256);
  for (unsigned i = 0; i < 256; ++i) ramp[i] = static_cast<uint8_t>(i);
  const uint8_t identity[] = {0, 255};
  RstRead* b = RstTransformColorMDLUTLinear::create(color_test_source(gray, {ramp}), 1, 2, identity,
                                                    nullptr, false);
  EXPECT_EQ(color_test_drain(b), Lines{ramp});
  const uint8_t low[] = {0, 100};
  RstRead* c = RstTransformColorMDLUTLinear::create(
      color_test_source(color_test_header(1, 1, 8, 1, RstColorType::gray()), {{128}}), 1, 2, low,
      nullptr, false);
  EXPECT_EQ(color_test_drain(c), Lines{{50}});  // 50.196 rounded
}

TEST(RstTransformColorMDLUTLinear, DoublePathIsExactForLinearTablesAndOnNodes) {
  // 4 channels, 4 points, 8 bits: the table 85 x i3 returns the last sample.
  Bytes t4(256);
  // With 4 points per axis, i / 64 is the index of the fourth channel, the slowest one. The
  // expected line is therefore the last sample of each of the three pixels.
  for (unsigned i = 0; i < 256; ++i) t4[i] = static_cast<uint8_t>(85 * (i / 64));
  const RstHeader cmyk = color_test_header(3, 1, 8, 4, RstColorType::cmyk());
  RstRead* a = RstTransformColorMDLUTLinear::create(
      color_test_source(cmyk, {{9, 200, 31, 77, 255, 0, 255, 0, 1, 2, 3, 170}}), 1, 4, t4.data(),
      RstColorType::gray(), false);
  EXPECT_EQ(color_test_drain(a), (Lines{{77, 0, 170}}));

  // 3 channels, 4 points, 16 bits: the table 21845 x i1 returns the middle
  // sample.
  std::vector<uint16_t> t16(64);
  // Nodes lie 65535 / 3 = 21845 apart, and (i / 4) % 4 is the index of the middle channel. The
  // sample 54321 lies 10631 above node 43690 and must come back unchanged.
  for (unsigned i = 0; i < 64; ++i) t16[i] = static_cast<uint16_t>(21845 * ((i / 4) % 4));
  const uint16_t px[] = {1000, 54321, 7, 0, 65535, 65535};
  Bytes line(sizeof px);
  std::memcpy(line.data(), px, sizeof px);
  RstRead* b = RstTransformColorMDLUTLinear::create(
      color_test_source(color_test_header(2, 1, 16, 3, RstColorType::rgb()), {line}), 1, 4,
      t16.data(), RstColorType::gray(), false);
  const Lines out = color_test_drain(b);
  ASSERT_EQ(out.size(), 1u);
  uint16_t got[2];
  std::memcpy(got, out[0].data(), sizeof got);
  EXPECT_EQ(got[0], 54321);
  EXPECT_EQ(got[1], 65535);

  // 3 channels, 16 points: inputs on the nodes (multiples of 17) come out as
  // the nodes' values.
  const Bytes t = random_table(16 * 16 * 16 * 3, 5);
  Bytes pixels;
  Bytes want;
  for (unsigned n = 0; n < 40; ++n) {
    // The factors 7 and 11 are odd, so each channel visits all 16 nodes within 40 pixels, in
    // different orders. A mix-up of axes then picks wrong nodes.
    const unsigned i = n % 16, j = (n * 7) % 16, k = (n * 11) % 16;
    pixels.insert(pixels.end(), {uint8_t(i * 17), uint8_t(j * 17), uint8_t(k * 17)});
    // First channel fastest, 3 samples per node: pixel 1 has the indices (1, 7, 11), so its node
    // is 1 + 112 + 2816 = 2929 and its samples start at 8787.
    const std::size_t node = (i + j * 16 + k * 256) * 3;
    want.insert(want.end(), t.begin() + node, t.begin() + node + 3);
  }
  RstRead* c = RstTransformColorMDLUTLinear::create(
      color_test_source(color_test_header(40, 1, 8, 3, RstColorType::rgb()), {pixels}), 3, 16,
      t.data(), nullptr, false);
  ASSERT_TRUE(is_double_path(c));
  EXPECT_EQ(color_test_drain(c), Lines{want});
}

TEST(RstTransformColorMDLUTLinear, TableOrderFlagAndHandReorderingGiveEqualStages) {
  const struct {
    const char* name;
    RstHeader header;
    unsigned out, grid;
    const RstColorType* out_type;
  } cases[] = {
      {"integer, 3 to 3, 17 points", color_test_header(50, 3, 8, 3, RstColorType::rgb()), 3, 17,
       nullptr},
      {"integer, 4 to 4, 16 bits, 5 points", color_test_header(20, 3, 16, 4, RstColorType::cmyk()),
       4, 5, nullptr},
      {"double, 3 to 3, 16 points", color_test_header(50, 3, 8, 3, RstColorType::rgb()), 3, 16,
       nullptr},
      {"double, 4 to 3, 6 points", color_test_header(50, 3, 8, 4, RstColorType::cmyk()), 3, 6,
       RstColorType::rgb()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const unsigned in = c.header.samples_per_pixel;
    // Bytes per node, the unit that moves when axes are reversed: 4 outputs of 16 bits make 8.
    // Moving single samples would break up the output channels.
    const std::size_t node_bytes = c.out * c.header.bits_per_sample / 8;
    const Bytes slowest = random_table(power(c.grid, in) * node_bytes, 9);
    const Bytes fastest = reverse_axes(slowest, in, c.grid, node_bytes);
    // Checks reorder against the hand-written reversal first, so that a later difference between
    // the two stages can't come from a wrong expected table.
    const auto copy = RstTransformColorMDLUTLinear::reorder(slowest.data(), in, c.grid, node_bytes);
    ASSERT_TRUE(copy);
    EXPECT_EQ(Bytes(copy.get(), copy.get() + fastest.size()), fastest);
    const Lines in_lines = random_lines(c.header, 4);
    RstRead* a = RstTransformColorMDLUTLinear::create(color_test_source(c.header, in_lines), c.out,
                                                      c.grid, slowest.data(), c.out_type, true);
    RstRead* b = RstTransformColorMDLUTLinear::create(color_test_source(c.header, in_lines), c.out,
                                                      c.grid, fastest.data(), c.out_type, false);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(is_integer_path(a), is_integer_path(b));
    // On the integer path the stage with the flag off had its table reordered inside create, on
    // the double path the one with the flag on. Equal output shows that both routes end in the
    // same table, and the random contents make a swapped axis visible.
    EXPECT_EQ(color_test_drain(a), color_test_drain(b));
  }
}

TEST(RstTransformColorMDLUTLinear, IntegerPathKeepsItsOwnCopyAcrossResets) {
  const RstHeader h = color_test_header(30, 4, 8, 3, RstColorType::itu_lab());
  const Lines in = random_lines(h, 8);
  const Bytes kept = random_table(17 * 17 * 17 * 3, 12);
  // With the flag on the table already has the order the node keeps, with it off it goes through
  // the reordering. Both ways have to leave the node with memory of its own.
  for (bool slowest : {true, false}) {
    SCOPED_TRACE(slowest ? "first channel slowest" : "first channel fastest");
    RstRead* reference = RstTransformColorMDLUTLinear::create(
        color_test_source(h, in), 3, 17, kept.data(), RstColorType::rgb(), slowest);
    // The vector sits behind a pointer so that its memory can be released between create and the
    // first read. The reference stage uses `kept`, which lives to the end of the test.
    auto table = std::make_unique<Bytes>(kept);
    RstRead* node = RstTransformColorMDLUTLinear::create(
        color_test_source(h, in), 3, 17, table->data(), RstColorType::rgb(), slowest);
    ASSERT_TRUE(is_integer_path(node));
    table.reset();  // the caller frees its table at once
    std::vector<uint8_t> first = color_test_read(node);
    EXPECT_EQ(first.size(), 90u);
    // One line has been read by now. After the reset the node must deliver all four lines from the
    // top again, which also needs the table to outlast the reset.
    node->reset();
    const Lines want = color_test_drain(reference);
    EXPECT_EQ(color_test_drain(node), want);
    EXPECT_EQ(want[0], first);
  }
}

TEST(RstTransformColorMDLUTLinear, IntegerPathGivesTheWorkedPixel) {
  // Every sample that isn't set below is 9, so a stray weight on a wrong node would shift the
  // result. Only the first output channel of the three nodes is set and checked.
  Bytes table(17 * 17 * 17 * 3, 9);
  // First channel slowest: T(a, b, c) at ((a x 17 + b) x 17 + c) x 3.
  table[0] = 0;
  table[(1 * 17 * 17) * 3] = 101;
  table[(1 * 17 * 17 + 17) * 3] = 202;
  RstRead* node = RstTransformColorMDLUTLinear::create(
      color_test_source(color_test_header(1, 1, 8, 3, RstColorType::itu_lab()), {{8, 4, 0}}), 3, 17,
      table.data(), RstColorType::rgb(), true);
  ASSERT_TRUE(is_integer_path(node));
  const Lines out = color_test_drain(node);
  ASSERT_EQ(out.size(), 1u);
  // The pixel (8, 4, 0) lies between T(0, 0, 0), T(1, 0, 0) and T(1, 1, 0) with weights 8, 4 and 4
  // out of 16. That gives (0 + 404 + 808) / 16 = 75.75, truncated to 75; rounding would give 76.
  EXPECT_EQ(out[0][0], 75);
}

TEST(CtMDLUTLinear, ClonesShareTheTableAndHaveNoInverse) {
  const Bytes t = random_table(16 * 16 * 16 * 3, 2);
  CtMDLUTLinear<UIntNBit<8>, UIntNBit<8>, 3> lut(3, 16, t.data());
  ASSERT_TRUE(lut.valid());
  EXPECT_EQ(lut.in_channels(), 3);
  EXPECT_EQ(lut.channels(), 3);
  EXPECT_EQ(lut.bits_per_sample(), 8);
  const std::unique_ptr<ColorTransformer> copy = lut.clone();
  ASSERT_TRUE(copy);
  // Comparing the pointers, not the contents, proves that the clone refers to the same table and
  // did not duplicate it.
  EXPECT_EQ(static_cast<const CtMDLUT<UIntNBit<8>>*>(copy.get())->table(), lut.table());
  const uint8_t in[] = {1, 2, 3, 100, 200, 250, 255, 0, 17};
  uint8_t a[9];
  uint8_t b[9];
  lut.transform(in, a, 3);
  copy->transform(in, b, 3);
  EXPECT_EQ(std::memcmp(a, b, 9), 0);
  const ColorTransformerInverse inv = lut.inverse();
  EXPECT_EQ(inv.transformer, nullptr);
  EXPECT_EQ(inv.status, 2);
}

}  // namespace
