// AND, OR and subtraction of two images: every form of the variant rule
// against a pixel-by-pixel model, the edge masks, the refusals, skipping
// into the overlap, and the run-length forms against the raw ones.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "raster/codec/RstDecodeRLE.h"
#include "raster/codec/RstEncodeRLE.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestSource.h"
#include "raster/filters/RstPixelAnd.h"
#include "raster/filters/RstPixelOr.h"
#include "raster/filters/RstPixelSub.h"
#include "raster/pixelops/testing/PackedBitLines.h"

namespace {

using Bytes = PackedLine;
using Lines = PackedLines;
const RstColorType* kInk = RstColorType::gray_reverse();

enum class Op { kAnd, kOr, kSub };
const char* op_name(Op op) { return op == Op::kAnd ? "and" : op == Op::kOr ? "or" : "sub"; }

RstRead* create(Op op, const std::vector<RstRead*>& inputs, int x, int y) {
  switch (op) {
    case Op::kAnd:
      return RstPixelAnd::create(inputs, x, y);
    case Op::kOr:
      return RstPixelOr::create(inputs, x, y);
    case Op::kSub:
      return RstPixelSub::create(inputs, x, y);
  }
  return nullptr;
}

// The model: every pixel of the first's line, combined where the second
// covers it; every other bit (the pad bits included) as the first had it.
Lines model_bits(Op op, const Lines& a, const Lines& b, uint32_t bw, int x, int y) {
  // Starting from a copy of the first keeps the lines above y and those below the second's last
  // line as they were. The second must lie wholly inside the first, as nothing here clips it.
  Lines out = a;
  for (size_t r = 0; r < b.size(); ++r) {
    Bytes& l = out[y + r];
    for (uint32_t i = 0; i < bw; ++i) {
      const int p = bit(l, x + i);
      const int q = bit(b[r], i);
      // Subtraction sets a pixel only where the first is set and the second clear: p = 1, q = 0
      // gives 1, and the other three pairs give 0.
      set_bit(l, x + i, op == Op::kAnd ? p & q : op == Op::kOr ? p | q : p & !q);
    }
  }
  return out;
}

struct BitCase {
  Op op;
  int x;
  uint32_t second_width;
};

class OneBitOffsets : public ::testing::TestWithParam<BitCase> {};

TEST_P(OneBitOffsets, EqualTheModelAndLeaveEveryOtherBit) {
  const BitCase& c = GetParam();
  RstTestReportScope reports;
  const uint32_t aw = 61, ah = 9, bh = 5;
  const int y = 2;
  const Lines a = random_bits(aw, ah, 3 + c.x, true);
  const Lines b = random_bits(c.second_width, bh, 40 + c.second_width, true);
  RstRead* node = create(c.op,
                         {lines_source(RstHeader(aw, ah, 1, 1, 0, kInk), a),
                          lines_source(RstHeader(c.second_width, bh, 1, 1, 0, kInk), b)},
                         c.x, y);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(rst_test_read_all(node), model_bits(c.op, a, b, c.second_width, c.x, y));
  node->end();
  EXPECT_TRUE(reports.messages().empty());
}

// Offsets 0 to 15 try each position within a byte, in the first byte and in the next. The longest
// reach, x = 15 with width 45, ends at pixel 59 and so stays inside the 61-pixel first image.
std::vector<BitCase> bit_cases() {
  std::vector<BitCase> cases;
  for (Op op : {Op::kAnd, Op::kOr, Op::kSub}) {
    for (int x = 0; x < 16; ++x) {
      for (uint32_t w : {1u, 3u, 7u, 8u, 9u, 13u, 16u, 20u, 45u}) {
        if (x + w <= 61 && !(x == 0 && w == 61)) cases.push_back({op, x, w});
      }
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, OneBitOffsets, ::testing::ValuesIn(bit_cases()),
                         [](const auto& info) {
                           // GoogleTest needs unique names made of letters, digits and
                           // underscores; operation, x and width together identify a case, as in
                           // sub_x3_w13.
                           return std::string(op_name(info.param.op)) + "_x" +
                                  std::to_string(info.param.x) + "_w" +
                                  std::to_string(info.param.second_width);
                         });

struct MaskCase {
  const char* name;
  Op op;
  int x;
  uint32_t second_width;
  uint8_t mask1;
  uint8_t mask2;
};

class EdgeMasks : public ::testing::TestWithParam<MaskCase> {};

TEST_P(EdgeMasks, AreSetByTheCreate) {
  const MaskCase& c = GetParam();
  RstTestReportScope reports;
  RstRead* node = create(c.op,
                         {RstTestSource::create(RstHeader(100, 4, 1, 1, 0, kInk)),
                          RstTestSource::create(RstHeader(c.second_width, 2, 1, 1, 0, kInk))},
                         c.x, 1);
  auto* op = dynamic_cast<RstPixelBinaryOperationDifferentSize*>(node);
  // The cast gives null both for a refused create and for a node of another type, so this one
  // assertion covers both.
  ASSERT_NE(op, nullptr);
  EXPECT_EQ(op->edge_mask1(), c.mask1);
  EXPECT_EQ(op->edge_mask2(), c.mask2);
  node->end();
}

// In the byte where the second ends, an OR mask marks the pixels it covers and an AND mask those
// it leaves alone, so the same overlap gives complements: 0xF0 and 0x0F at x = 8, width 20; 0xC0
// and 0x3F at x = 5, width 13. At these unaligned offsets the AND has 0xFF >> x as its first mask,
// 0x1F for x = 3, and the mask of the last byte comes second. It is 0 in and_x2_w14 because 2 + 14
// ends on a byte boundary.
INSTANTIATE_TEST_SUITE_P(
    Examples, EdgeMasks,
    ::testing::Values(
        // AND at x = 8, width 20: bytes 1 and 2 whole, byte 3 its first 4 pixels.
        MaskCase{"and_x8_w20", Op::kAnd, 8, 20, 0x0F, 0},
        MaskCase{"or_x8_w20", Op::kOr, 8, 20, 0xF0, 0},
        // OR at x = 3, width 16 (d = 0): D[2] takes its first 3 pixels.
        MaskCase{"or_x3_w16", Op::kOr, 3, 16, 0xE0, 0},
        MaskCase{"and_x3_w16", Op::kAnd, 3, 16, 0x1F, 0x1F},
        // AND at x = 5, width 13 (d = 5 > c = 3): D[2] under edge mask 2.
        MaskCase{"and_x5_w13", Op::kAnd, 5, 13, 0x07, 0x3F},
        MaskCase{"or_x5_w13", Op::kOr, 5, 13, 0xC0, 0},
        MaskCase{"and_x2_w14", Op::kAnd, 2, 14, 0x3F, 0},
        MaskCase{"or_x1_w4", Op::kOr, 1, 4, 0xF8, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OneBitOffsets, NarrowSecondChangesOnlyItsPixels) {
  // OR at x = 2 of a 3-pixel second image: only pixels 2 to 4 of byte 0.
  RstTestReportScope reports;
  RstRead* node = RstPixelOr::create({lines_source(RstHeader(16, 1, 1, 1, 0, kInk), {{0x00, 0x00}}),
                                      lines_source(RstHeader(3, 1, 1, 1, 0, kInk), {{0xFF}})},
                                     2, 0);
  ASSERT_NE(node, nullptr);
  // Start and end fall in the same byte, as 2 + 3 is less than 8: the start mask 0xFF >> 2 = 0x3F
  // and the end mask 0xF8 have the bits 0x38 in common.
  EXPECT_EQ(rst_test_read_all(node), (Lines{{0x38, 0x00}}));
  node->end();
}

TEST(ByteOperations, SubtractionSaturatesSampleBySample) {
  RstTestReportScope reports;
  const RstHeader a(4, 2, 8, 3, 0, RstColorType::rgb());
  const RstHeader b(2, 1, 8, 3, 0, RstColorType::rgb());
  Lines la{{10, 200, 0, 10, 200, 255, 1, 2, 3, 4, 5, 6},
           {10, 200, 0, 10, 200, 255, 1, 2, 3, 4, 5, 6}};
  Lines lb{{200, 10, 0, 255, 0, 254}};
  RstRead* node = RstPixelSub::create({lines_source(a, la), lines_source(b, lb)}, 1, 1);
  ASSERT_NE(node, nullptr);
  const Lines out = rst_test_read_all(node);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], la[0]);
  // At x = 1 the second's two RGB pixels meet samples 3 to 8: 10 - 200 stops at 0, 200 - 10 is
  // 190, 255 - 0 stays 255, 1 - 255 stops at 0, 2 - 0 stays 2 and 3 - 254 stops at 0.
  EXPECT_EQ(out[1], (Bytes{10, 200, 0, 0, 190, 255, 0, 2, 0, 4, 5, 6}));
  node->end();
  // The same size at the origin: the same-size form.
  node = RstPixelSub::create({lines_source(a, la), lines_source(a, {la[1], la[0]})}, 0, 0);
  ASSERT_NE(node, nullptr);
  // The two lines of la are equal, so swapping them still gives a second image equal to the first,
  // and each sample goes to 0.
  EXPECT_EQ(rst_test_read_all(node), (Lines(2, Bytes(12, 0))));
  node->end();
}

TEST(ByteOperations, AndAndOrAtAnOffset) {
  RstTestReportScope reports;
  const RstHeader a(5, 1, 8, 1, 0, RstColorType::gray());
  const RstHeader b(2, 1, 8, 1, 0, RstColorType::gray());
  for (Op op : {Op::kAnd, Op::kOr}) {
    RstRead* node = create(
        op, {lines_source(a, {{0xF0, 0xF0, 0xF0, 0xF0, 0xF0}}), lines_source(b, {{0x3C, 0x0F}})}, 2,
        0);
    ASSERT_NE(node, nullptr);
    const Bytes expected =
        op == Op::kAnd ? Bytes{0xF0, 0xF0, 0x30, 0x00, 0xF0} : Bytes{0xF0, 0xF0, 0xFC, 0xFF, 0xF0};
    EXPECT_EQ(rst_test_read_all(node), Lines{expected});
    node->end();
  }
}

TEST(ByteOperations, SixteenBitImagesOnlyAtTheOrigin) {
  RstTestReportScope reports;
  const RstHeader h(3, 2, 16, 1, 0, RstColorType::gray());
  const RstHeader small(2, 2, 16, 1, 0, RstColorType::gray());
  RstRead* node = RstPixelAnd::create({RstTestSource::create(h), RstTestSource::create(h)}, 0, 0);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(rst_test_read_all(node), RstTestSource::pattern_lines(h));
  node->end();
  RstRead* a = RstTestSource::create(h);
  RstRead* b = RstTestSource::create(small);
  // The small image would fit, since 1 + 2 is the first's width of 3, so what is refused here is
  // the 16-bit depth at an offset.
  EXPECT_EQ(RstPixelAnd::create({a, b}, 1, 0), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstPixelAnd::create()"));
  // An input that still listed an output would show that the refused create had stayed attached to
  // it. The caller keeps both inputs and has to end them itself.
  EXPECT_TRUE(a->outputs().empty() && b->outputs().empty());
  a->end();
  b->end();
}

struct RefusalCase {
  const char* name;
  Op op;
  RstHeader first;
  RstHeader second;
  int x;
  int code;
  const char* text;
};

CountedPointer<RstColormap> grey_map() {
  const uint8_t entries[6] = {0, 0, 0, 255, 255, 255};
  return CountedPointer<RstColormap>(new RstColormap(8, 3, 2, entries));
}

class Refusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusals, LeaveTheInputsWithTheCaller) {
  const RefusalCase& c = GetParam();
  RstTestReportScope reports;
  RstRead* a = RstTestSource::create(c.first);
  RstRead* b = RstTestSource::create(c.second);
  EXPECT_EQ(create(c.op, {a, b}, c.x, 0), nullptr);
  EXPECT_TRUE(reports.has_error(c.code, c.text));
  EXPECT_TRUE(a->outputs().empty());
  EXPECT_TRUE(b->outputs().empty());
  a->end();
  b->end();
}

// In "outside", 9 + 8 = 17 passes the width of 16 by one pixel. In the AND and OR run cases the
// second does fit, with 8 + 8 = 16 and 3 + 8 = 11, so it is the encoding that is refused.
// "sub_runs_offset" has x = 0, but a width of 8 against 16 keeps it out of the same-size form.
INSTANTIATE_TEST_SUITE_P(
    Cases, Refusals,
    ::testing::Values(RefusalCase{"depths", Op::kAnd, RstHeader(16, 2, 1, 1, 0, kInk),
                                  RstHeader(8, 2, 8, 1, 0, kInk), 0, RST_STATUS_BAD_LINK,
                                  "RstPixelAnd::create()"},
                      RefusalCase{"colormap", Op::kOr, RstHeader(16, 2, 8, 1, 0, kInk, grey_map()),
                                  RstHeader(16, 2, 8, 1, 0, kInk, grey_map()), 0,
                                  RST_STATUS_BAD_LINK, "RstPixelOr::create()"},
                      RefusalCase{"outside", Op::kSub, RstHeader(16, 2, 8, 1, 0, kInk),
                                  RstHeader(8, 2, 8, 1, 0, kInk), 9, RST_STATUS_BAD_ARGUMENT,
                                  "RstPixelSub::create()"},
                      // Run lists at an offset are refused, not combined as if pixels.
                      RefusalCase{"and_runs_offset", Op::kAnd, RstHeader(16, 2, 1, 1, 15, kInk),
                                  RstHeader(8, 2, 1, 1, 15, kInk), 8, RST_STATUS_BAD_LINK,
                                  "RstPixelAnd::create()"},
                      RefusalCase{"or_runs_offset", Op::kOr, RstHeader(16, 2, 1, 1, 15, kInk),
                                  RstHeader(8, 2, 1, 1, 15, kInk), 3, RST_STATUS_BAD_LINK,
                                  "RstPixelOr::create()"},
                      RefusalCase{"sub_runs_offset", Op::kSub, RstHeader(16, 2, 1, 1, 15, kInk),
                                  RstHeader(8, 2, 1, 1, 15, kInk), 0, RST_STATUS_BAD_LINK,
                                  "RstPixelSub::create()"},
                      RefusalCase{"four_bits", Op::kOr, RstHeader(16, 2, 4, 1, 0, kInk),
                                  RstHeader(8, 2, 4, 1, 0, kInk), 0, RST_STATUS_BAD_ARGUMENT,
                                  "RstPixelOr::create()"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FormCreates, RefuseTheOtherKindOfOffsetAndDepth) {
  RstTestReportScope reports;
  RstRead* a = RstTestSource::create(RstHeader(32, 2, 1, 1, 0, kInk));
  RstRead* b = RstTestSource::create(RstHeader(8, 2, 1, 1, 0, kInk));
  EXPECT_EQ(RstPixelAnd1xoff8::create({a, b}, 3, 0), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstPixelAnd1xoff8::create()"));
  EXPECT_EQ(RstPixelOr1xoffnon8::create({a, b}, 8, 0), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstPixelOr1xoffnon8::create()"));
  EXPECT_EQ(RstPixelAndN::create({a, b}, 8, 0), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, "RstPixelAndN::create()"));
  // An x of 16 is byte-aligned and 16 + 8 stays within 32, so this form accepts the same sources
  // that the three refusals gave back. The node now holds both, and ending it is enough.
  RstRead* node = RstPixelOr1xoff8::create({a, b}, 16, 0);
  ASSERT_NE(node, nullptr);
  node->end();
}

TEST(OffsetRead, SkipIntoTheOverlapEqualsSequentialReads) {
  RstTestReportScope reports;
  const uint32_t aw = 40, ah = 20, bw = 21, bh = 9;
  const int x = 5, y = 6;
  const Lines a = random_bits(aw, ah, 1, true);
  const Lines b = random_bits(bw, bh, 2, true);
  const Lines all = model_bits(Op::kAnd, a, b, bw, x, y);
  for (unsigned first : {0u, 3u, 6u, 9u, 14u, 15u, 19u}) {
    for (unsigned n : {1u, 2u, 5u, 30u}) {
      SCOPED_TRACE("after " + std::to_string(first) + " skip " + std::to_string(n));
      RstRead* node = RstPixelAnd::create({lines_source(RstHeader(aw, ah, 1, 1, 0, kInk), a),
                                           lines_source(RstHeader(bw, bh, 1, 1, 0, kInk), b)},
                                          x, y);
      ASSERT_NE(node, nullptr);
      Bytes line(node->line_bytes());
      for (unsigned r = 0; r < first; ++r) ASSERT_EQ(node->read(line.data()), 5u);
      const unsigned skipped = node->skip(n);
      EXPECT_EQ(skipped, std::min(n, ah - first));
      const Lines rest = rst_test_read_all(node);
      EXPECT_EQ(rest, Lines(all.begin() + first + skipped, all.end()));
      // The reset has to rewind both inputs and the position within the overlap, or this second
      // pass would not equal the whole model again.
      node->reset();
      EXPECT_EQ(rst_test_read_all(node), all);
      node->end();
    }
  }
}

// A page of text-like strokes: rows of glyph boxes with stems and bars.
Lines text_bits(uint32_t width, uint32_t height, uint32_t seed) {
  std::mt19937 rng(seed);
  Lines lines(height, Bytes((width + 7) / 8));
  // A box is 6 pixels wide and 10 high, while rows step by 14 and columns by 7 to 10, so boxes
  // never touch. At height 60 the rows start at 2, 16, 30 and 44. The bounds keep each box inside
  // the page, so the pad bits stay 0.
  for (uint32_t top = 2; top + 12 < height; top += 14) {
    for (uint32_t x = 3; x + 9 < width; x += 7 + rng() % 4) {
      // The low four bits choose the strokes: 1 the left stem, 2 the right stem, 4 the top bar, 8
      // the bottom bar. With 9 the box looks like an L, and with 0 it stays blank.
      const uint32_t shape = rng();
      for (uint32_t dy = 0; dy < 10; ++dy) {
        for (uint32_t dx = 0; dx < 6; ++dx) {
          const bool on = ((shape & 1) && dx < 2) || ((shape & 2) && dx > 3) ||
                          ((shape & 4) && dy < 2) || ((shape & 8) && dy > 7);
          if (on) set_bit(lines[top + dy], x + dx, 1);
        }
      }
    }
  }
  return lines;
}

RstRead* bits_or_runs(const RstHeader& h, const Lines& lines, bool runs) {
  RstRead* node = lines_source(h, lines);
  return runs ? RstEncodeRLE::create(node) : node;
}

TEST(RunLengthForms, EqualTheRawOperationsThroughDecodeAndEncode) {
  RstTestReportScope reports;
  const uint32_t w = 203, h = 60;
  const RstHeader header(w, h, 1, 1, 0, kInk);
  struct Pages {
    const char* name;
    Lines a;
    Lines b;
  };
  Lines ra = random_bits(w, h, 7, true), rb = random_bits(w, h, 8, true);
  for (Lines* l : {&ra, &rb}) {
    // Clears the pad bits so that the comparison rests on pixels alone, since run lists describe
    // only the pixels of a line. 203 mod 8 is 3, and 0xFF00 >> 3 cut to a byte is 0xE0, which
    // keeps the last byte's first 3 pixels.
    for (Bytes& line : *l) line.back() &= static_cast<uint8_t>(0xFF00 >> (w % 8));
  }
  for (const Pages& p :
       {Pages{"random", ra, rb}, Pages{"text", text_bits(w, h, 1), text_bits(w, h, 2)}}) {
    for (Op op : {Op::kAnd, Op::kOr, Op::kSub}) {
      SCOPED_TRACE(std::string(p.name) + " " + op_name(op));
      RstRead* raw = create(op, {lines_source(header, p.a), lines_source(header, p.b)}, 0, 0);
      RstRead* runs =
          create(op, {bits_or_runs(header, p.a, true), bits_or_runs(header, p.b, true)}, 0, 0);
      ASSERT_NE(raw, nullptr);
      ASSERT_NE(runs, nullptr);
      // The result must itself be a run list, as the decoder below takes it as its input.
      EXPECT_EQ(RstHeader(*runs).encode_type, RstEncodeType::kRunLength);
      RstRead* decoded = RstDecodeRLE::create(runs);
      ASSERT_NE(decoded, nullptr);
      EXPECT_EQ(rst_test_read_all(decoded), rst_test_read_all(raw));
      // Only the last node of each chain is ended: runs is the input of decoded and goes with it.
      raw->end();
      decoded->end();
    }
  }
  EXPECT_TRUE(reports.messages().empty());
}

}  // namespace
