/*
 * Compares pasted images with an expectation worked out pixel by pixel, and pins down the edge
 * masks, the shortcut for a top that covers the whole base, and the refusals. The parameterised
 * tests sweep offsets and widths through RstPaste::create(), so the offset picks the aligned or
 * the unaligned variant. A successful create takes over the inputs and just the result is ended;
 * after a refusal the test ends both inputs itself.
 */
#include "raster/geometry/RstPaste.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestLog.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestSource.h"
#include "raster/pixelops/testing/PackedBitLines.h"

namespace {

using Bytes = PackedLine;
using Lines = PackedLines;
const RstColorType* kInk = RstColorType::gray_reverse();

struct PasteCase {
  unsigned x;
  uint32_t width;
};

class OneBitPaste : public ::testing::TestWithParam<PasteCase> {};

// The top's three rows start at y = 2, so rows 2 to 4 mix both images and the other four must
// equal the base.
TEST_P(OneBitPaste, TakesTheTopsPixelsAndKeepsEveryOtherBit) {
  const PasteCase& c = GetParam();
  RstTestReportScope reports;
  const uint32_t bw = 100, bh = 7, th = 3;
  const unsigned y = 2;
  const Lines base = random_bits(bw, bh, 11 + c.x);
  const Lines top = random_bits(c.width, th, 5 + c.width);
  RstRead* node = RstPaste::create({lines_source(RstHeader(bw, bh, 1, 1, 0, kInk), base),
                                    lines_source(RstHeader(c.width, th, 1, 1, 0, kInk), top)},
                                   c.x, y);
  ASSERT_NE(node, nullptr);
  const Lines out = rst_test_read_all(node);
  ASSERT_EQ(out.size(), bh);
  for (uint32_t r = 0; r < bh; ++r) {
    const bool covered = r >= y && r < y + th;
    // Runs to 104, not 100, so the four padding bits of the last byte are also checked to stay the
    // base's.
    for (uint32_t px = 0; px < (bw + 7) / 8 * 8; ++px) {
      const bool inside = covered && px >= c.x && px < c.x + c.width;
      const int want = inside ? bit(top[r - y], px - c.x) : bit(base[r], px);
      ASSERT_EQ(bit(out[r], px), want) << "row " << r << " pixel " << px;
    }
  }
  node->end();
  EXPECT_TRUE(reports.messages().empty());
}

// Offsets 0 to 15 take each bit shift twice, once in the first byte and once in the second. Small
// widths let a top start and end inside one byte, where both masks apply: x = 3, width 1 keeps
// 0xE0 and 0x0F and takes the single bit 0x10. The largest reach, 15 + 61 = 76, stays inside the
// 100-pixel base.
std::vector<PasteCase> paste_cases() {
  std::vector<PasteCase> cases;
  for (unsigned x = 0; x < 16; ++x) {
    for (uint32_t w : {1u, 3u, 5u, 8u, 13u, 16u, 20u, 61u}) cases.push_back({x, w});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, OneBitPaste, ::testing::ValuesIn(paste_cases()),
                         [](const auto& info) {
                           // GoogleTest needs unique names made of letters, digits and
                           // underscores; offset and width together identify a case.
                           return "x" + std::to_string(info.param.x) + "_w" +
                                  std::to_string(info.param.width);
                         });

// Expected masks for a top of this width at x; a set bit is a base pixel that is kept.
struct MaskCase {
  const char* name;
  unsigned x;
  uint32_t width;
  uint8_t mask1;
  uint8_t mask2;
};

class PasteMasks : public ::testing::TestWithParam<MaskCase> {};

TEST_P(PasteMasks, AreSetByTheCreate) {
  const MaskCase& c = GetParam();
  RstTestReportScope reports;
  RstRead* node = RstPaste::create({RstTestSource::create(RstHeader(100, 4, 1, 1, 0, kInk)),
                                    RstTestSource::create(RstHeader(c.width, 2, 1, 1, 0, kInk))},
                                   c.x, 0);
  // The mask accessors are reached through this base type. A null node casts to null, so the
  // assertion below also catches a failed create.
  auto* paste = dynamic_cast<RstPixelBinaryOperationDifferentSize*>(node);
  ASSERT_NE(paste, nullptr);
  EXPECT_EQ(paste->edge_mask1(), c.mask1);
  EXPECT_EQ(paste->edge_mask2(), c.mask2);
  node->end();
}

// For x = 3 and width 20 the first mask is 0xFF << 5, cut to 0xE0, and the top ends at pixel 23,
// which leaves one bit, 0x01. For x = 6 and width 10 it ends at pixel 16, a byte boundary, so the
// second mask is 0. At x = 8 the start is aligned: mask 1 then describes the end, 0xFF >> 5 = 0x07
// for width 13, and mask 2 stays 0.
INSTANTIATE_TEST_SUITE_P(Examples, PasteMasks,
                         ::testing::Values(MaskCase{"x3_w20", 3, 20, 0xE0, 0x01},
                                           MaskCase{"x5_w13", 5, 13, 0xF8, 0x3F},
                                           MaskCase{"x8_w16", 8, 16, 0, 0},
                                           MaskCase{"x8_w13", 8, 13, 0x07, 0},
                                           MaskCase{"x6_w10", 6, 10, 0xFC, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Paste, EightBitTopLandsAtItsSamples) {
  RstTestReportScope reports;
  const RstHeader base(20, 3, 8, 3, 0, RstColorType::rgb());
  const RstHeader top(10, 1, 8, 3, 0, RstColorType::rgb());
  RstRead* node = RstPaste::create({RstTestSource::create(base), RstTestSource::create(top)}, 4, 1);
  ASSERT_NE(node, nullptr);
  const Lines out = rst_test_read_all(node);
  const Lines b = RstTestSource::pattern_lines(base);
  const Lines t = RstTestSource::pattern_lines(top);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0], b[0]);
  EXPECT_EQ(out[2], b[2]);
  // Three samples per pixel put x = 4 at byte 12, and the top's ten pixels fill 30 bytes.
  Bytes want = b[1];
  std::copy(t[0].begin(), t[0].end(), want.begin() + 12);  // bytes 12 to 41
  EXPECT_EQ(out[1], want);
  node->end();
}

TEST(Paste, ATopOfTheBasesSizeAtTheOriginIsTheResult) {
  RstTestReportScope reports;
  const RstHeader h(1000, 800, 1, 1, 0, kInk);
  RstTestLog log;
  RstRead* base = RstTestSource::create(h, &log, "base");
  RstRead* top = RstTestSource::create(h, &log, "top");
  RstRead* node = RstPaste::create({base, top}, 0, 0);
  EXPECT_EQ(node, top);
  // No node has been linked behind the top: it is handed back itself, ready to be read by the
  // caller.
  EXPECT_TRUE(top->outputs().empty());
  // The base is ended without a line read from it.
  EXPECT_EQ(log.deleted(), std::vector<std::string>{"base"});
  EXPECT_EQ(rst_test_read_all(node).size(), 800u);
  node->end();
  // At (0, 1) the top does not fit.
  base = RstTestSource::create(h);
  top = RstTestSource::create(h);
  EXPECT_EQ(RstPaste::create({base, top}, 0, 1), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstPaste::create()"));
  base->end();
  top->end();
}

struct RefusalCase {
  const char* name;
  RstHeader base;
  RstHeader top;
  unsigned x;
  int code;
};

// Each call builds a new object, so two headers made with it hold maps that are equal in content
// but not the same pointer.
CountedPointer<RstColormap> grey_map() {
  const uint8_t entries[6] = {0, 0, 0, 255, 255, 255};
  return CountedPointer<RstColormap>(new RstColormap(8, 3, 2, entries));
}

class PasteRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(PasteRefusal, LeavesTheInputsWithTheCaller) {
  const RefusalCase& c = GetParam();
  RstTestReportScope reports;
  RstRead* a = RstTestSource::create(c.base);
  RstRead* b = RstTestSource::create(c.top);
  EXPECT_EQ(RstPaste::create({a, b}, c.x, 0), nullptr);
  EXPECT_TRUE(reports.has_error(c.code, "RstPaste::create()"));
  // A refused create must not leave a link behind on either input.
  EXPECT_TRUE(a->outputs().empty() && b->outputs().empty());
  a->end();
  b->end();
}

// Each case breaks one rule. The run-length top would fit, 8 + 8 = 16, so its encoding is what is
// refused; at offset 9 the top would end at 17 of 16 pixels. The huge offset is one more than
// INT_MAX, which the create turns into -1 before the rule sees it.
INSTANTIATE_TEST_SUITE_P(
    Cases, PasteRefusal,
    ::testing::Values(RefusalCase{"one_bit_on_eight", RstHeader(16, 2, 8, 1, 0, kInk),
                                  RstHeader(8, 2, 1, 1, 0, kInk), 0, RST_STATUS_BAD_LINK},
                      RefusalCase{"map_on_one_side", RstHeader(16, 2, 8, 1, 0, kInk),
                                  RstHeader(8, 2, 8, 1, 0, kInk, grey_map()), 0,
                                  RST_STATUS_BAD_LINK},
                      RefusalCase{"runs_at_offset", RstHeader(16, 2, 1, 1, 15, kInk),
                                  RstHeader(8, 2, 1, 1, 15, kInk), 8, RST_STATUS_BAD_LINK},
                      RefusalCase{"past_the_edge", RstHeader(16, 2, 1, 1, 0, kInk),
                                  RstHeader(8, 2, 1, 1, 0, kInk), 9, RST_STATUS_BAD_ARGUMENT},
                      RefusalCase{"huge_offset", RstHeader(16, 2, 1, 1, 0, kInk),
                                  RstHeader(8, 2, 1, 1, 0, kInk), 0x80000000u,
                                  RST_STATUS_BAD_ARGUMENT}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Paste, EqualColourMapsAreAllowed) {
  RstTestReportScope reports;
  const RstHeader base(16, 2, 8, 1, 0, kInk, grey_map());
  const RstHeader top(8, 1, 8, 1, 0, kInk, grey_map());
  // Equality is judged by content here: the two maps are separate objects with the same entries.
  RstRead* node = RstPaste::create({RstTestSource::create(base), RstTestSource::create(top)}, 3, 1);
  ASSERT_NE(node, nullptr);
  node->end();
}

}  // namespace
