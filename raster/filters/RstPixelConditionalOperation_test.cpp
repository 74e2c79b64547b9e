/*
 * Checks the conditional pixel operation against a slow pixel-by-pixel model and against lines
 * worked out by hand. The parameterized test feeds random images through the public create() and
 * compares a full read, then a reset, a skip and a second read. The other tests fix single cases:
 * a bit spill, inputs without overlap, unification, a colour map and refusals. They also pin down
 * ownership: a node that was made ends its inputs with itself, while after a refusal the test ends
 * them.
 */
#include "raster/filters/RstPixelConditionalOperation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "raster/core/RstColorType.h"
#include "raster/core/RstColormap.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestLog.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestSource.h"

namespace {

using Lines = std::vector<std::vector<uint8_t>>;
using Opaque = RstPixelConditionalOPCommand<RstPixelOperator::Opaque>;
const RstColorType* kInk = RstColorType::gray_reverse();

// A fixed seed gives the same bytes on each run, so a failing case can be repeated.
Lines random_bytes(uint32_t bytes, uint32_t height, uint32_t seed) {
  std::mt19937 random(seed);
  Lines lines(height, std::vector<uint8_t>(bytes));
  for (auto& line : lines) {
    for (auto& b : line) b = static_cast<uint8_t>(random());
  }
  return lines;
}

RstRead* source_of(const RstHeader& header, const Lines& lines, RstTestLog* log = nullptr,
                   const std::string& name = "source") {
  RstTestSource::Config config;
  config.header = header;
  config.lines = lines;
  config.log = log;
  config.name = name;
  return RstTestSource::create(std::move(config));
}

// The leftmost pixel is the highest bit: x = 3 is read with a shift of 4.
int bit(const std::vector<uint8_t>& line, int64_t x) { return (line[x / 8] >> (7 - x % 8)) & 1; }

// The destination with every pixel under a set mask pixel (inside the mask's
// and the source's common width and height) replaced by the source's.
Lines reference(Lines d, const Lines& m, const Lines& s, uint32_t dw, uint32_t mw, uint32_t sw,
                uint32_t p, uint32_t bits, int x, int y) {
  // Positions are signed 64-bit and tested pixel by pixel, with no clipping or byte shifts, so the
  // model does not share the arithmetic of the code it checks.
  const int64_t w = std::min(mw, sw), h = std::min(m.size(), s.size());
  for (int64_t r = 0; r < h; ++r) {
    const int64_t dy = y + r;
    if (dy < 0 || dy >= static_cast<int64_t>(d.size())) continue;
    for (int64_t c = 0; c < w; ++c) {
      const int64_t dx = x + c;
      // The column test comes before bit(), and c stays below the mask's width, so spare mask bits
      // are never looked at.
      if (dx < 0 || dx >= dw || !bit(m[r], c)) continue;
      if (bits == 1) {
        const uint8_t one = static_cast<uint8_t>(0x80 >> (dx % 8));
        d[dy][dx / 8] =
            static_cast<uint8_t>(bit(s[r], c) ? d[dy][dx / 8] | one : d[dy][dx / 8] & ~one);
      } else {
        for (uint32_t k = 0; k < p; ++k) d[dy][dx * p + k] = s[r][c * p + k];
      }
    }
  }
  return d;
}

struct Case {
  int x, y;
  uint32_t mask_width;
};

class Conditional : public ::testing::TestWithParam<std::tuple<Case, uint32_t>> {};

TEST_P(Conditional, ReplacesExactlyThePixelsUnderSetMaskBits) {
  const auto [c, samples] = GetParam();
  // A parameter of 0 samples selects the 1-bit form; 1 and 3 select the 8-bit form as grey and
  // RGB.
  const uint32_t bits = samples == 0 ? 1 : 8, p = samples == 0 ? 1 : samples;
  // The source is two columns wider and one row taller than the mask, so the mask sets the common
  // size and the source has to be trimmed to it.
  const uint32_t dw = 37, dh = 6, sw = c.mask_width + 2, mh = 3, sh = 4;
  const RstColorType* type =
      bits == 1 ? kInk : (p == 3 ? RstColorType::rgb() : RstColorType::gray());
  const auto bytes = [&](uint32_t w) { return (w * p * bits + 7) / 8; };
  // Whole random bytes are used: a mask 9 pixels wide takes two bytes, of which seven bits must
  // have no effect.
  const Lines d = random_bytes(bytes(dw), dh, 1 + c.x);
  // The mask lines carry set bits beyond the mask's width too.
  const Lines m = random_bytes((c.mask_width + 7) / 8, mh, 2 + c.mask_width);
  const Lines s = random_bytes(bytes(sw), sh, 3);
  SCOPED_TRACE(testing::Message() << "x " << c.x << " y " << c.y << " mask " << c.mask_width
                                  << " bits " << bits << " samples " << p);
  RstTestReportScope reports;
  Opaque command;
  RstRead* node = RstPixelConditionalOperation::create(
      source_of(RstHeader(dw, dh, bits, p, 0, type), d),
      source_of(RstHeader(c.mask_width, mh, 1, 1, 0, kInk), m),
      source_of(RstHeader(sw, sh, bits, p, 0, type), s), command, c.x, c.y);
  ASSERT_NE(node, nullptr);
  const Lines want = reference(d, m, s, dw, c.mask_width, sw, p, bits, c.x, c.y);
  EXPECT_EQ(rst_test_read_all(node), want);
  node->reset();
  // The number of mask rows this passes over depends on y: none when the mask starts at row 2 or
  // 5, one at y = 1, and two at y = 0 or -1. A miscount would shift the mask against the
  // destination in the rest.
  EXPECT_EQ(node->skip(2), 2u);
  Lines rest = rst_test_read_all(node);
  EXPECT_EQ(rest, Lines(want.begin() + 2, want.end()));
  node->end();
  EXPECT_TRUE(reports.errors().empty());
}

std::vector<Case> cases() {
  // The destination is 37 x 6 and the mask three rows high. The first case loses five columns on
  // the left, the second three columns and the top row, the third keeps 7 of 12 columns, and the
  // last keeps one row.
  std::vector<Case> list = {{-5, 0, 20}, {-3, -1, 9}, {30, 2, 12}, {0, 5, 8}};
  // Offsets 0 to 9 go through all eight bit shifts, with masks below, at and above one byte in
  // width.
  for (int x = 0; x < 10; ++x) {
    for (uint32_t w : {1u, 6u, 8u, 13u}) list.push_back({x, 1, w});
  }
  return list;
}

// 44 placements times three sample settings make 132 runs.
INSTANTIATE_TEST_SUITE_P(Offsets, Conditional,
                         ::testing::Combine(::testing::ValuesIn(cases()),
                                            ::testing::Values(0u, 1u, 3u)));

// Traces one mask byte through the 1-bit merge. The shift is 3, so 0xB4 >> 3 = 0x16 goes into the
// first byte, and the sixth pixel, pushed out by the shift, becomes 0x80 in the second.
TEST(RstPixelConditionalOperation, SixAllSetPixelsAtThreeSpillIntoTheSecondByte) {
  RstTestReportScope reports;
  Opaque command;
  RstRead* node = RstPixelConditionalOperation::create(
      source_of(RstHeader(16, 1, 1, 1, 0, kInk), {{0x00, 0x00}}),
      source_of(RstHeader(6, 1, 1, 1, 0, kInk), {{0xFC}}),
      source_of(RstHeader(6, 1, 1, 1, 0, kInk), {{0xB4}}), command, 3, 0);
  ASSERT_NE(node, nullptr);
  // Source 101101 at pixels 3 to 8.
  EXPECT_EQ(rst_test_read_all(node), (Lines{{0x16, 0x80}}));
  node->end();
}

TEST(RstPixelConditionalOperation, InputsWhollyOutsideGiveTheDestinationAndAreEnded) {
  RstTestReportScope reports;
  Opaque command;
  // Each offset is the first without overlap on its side: x at the width 16, y at the height 4,
  // and minus the mask's own width 8 and height 2.
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{16, 0}, {0, 4}, {-8, 0}, {0, -2}}) {
    RstTestLog log;
    RstRead* destination = source_of(RstHeader(16, 4, 1, 1, 0, kInk), random_bytes(2, 4, 1));
    RstRead* node = RstPixelConditionalOperation::create(
        destination, source_of(RstHeader(8, 2, 1, 1, 0, kInk), random_bytes(1, 2, 2), &log, "mask"),
        source_of(RstHeader(8, 2, 1, 1, 0, kInk), random_bytes(1, 2, 3), &log, "source"), command,
        x, y);
    // The very same reader must come back, still alive, which is why it is ended separately below.
    // The log shows that mask and source were each deleted once.
    EXPECT_EQ(node, destination);
    EXPECT_EQ(log.count("mask", "deleted"), 1);
    EXPECT_EQ(log.count("source", "deleted"), 1);
    destination->end();
  }
  EXPECT_TRUE(reports.errors().empty());
}

// The mask 0x60 selects pixels 1 and 2, so the grey values 20 and 30 appear three times each in
// the RGB line and the outer pixels stay at 200.
TEST(RstPixelConditionalOperation, GreySourceOnRgbIsUnifiedAndRefusedWithoutUnify) {
  Opaque command;
  const Lines grey = {{10, 20, 30, 40}};
  const Lines rgb = {std::vector<uint8_t>(12, 200)};
  {
    RstTestReportScope reports;
    RstRead* node = RstPixelConditionalOperation::create(
        source_of(RstHeader(4, 1, 8, 3, 0, RstColorType::rgb()), rgb),
        source_of(RstHeader(4, 1, 1, 1, 0, kInk), {{0x60}}),
        source_of(RstHeader(4, 1, 8, 1, 0, RstColorType::gray()), grey), command, 0, 0);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(rst_test_read_all(node),
              (Lines{{200, 200, 200, 20, 20, 20, 30, 30, 30, 200, 200, 200}}));
    node->end();
    EXPECT_TRUE(reports.errors().empty());
  }
  RstTestReportScope reports;
  std::vector<RstRead*> inputs = {source_of(RstHeader(4, 1, 8, 3, 0, RstColorType::rgb()), rgb),
                                  source_of(RstHeader(4, 1, 1, 1, 0, kInk), {{0x60}}),
                                  source_of(RstHeader(4, 1, 8, 1, 0, RstColorType::gray()), grey)};
  // Without unify, one sample stands against three and the format check fails. The error bears the
  // 8-bit form's text because the dispatcher chose by the destination's depth before formats were
  // compared.
  EXPECT_EQ(command.create(inputs, 0, 0, false), nullptr);
  EXPECT_TRUE(
      reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstPixelConditionalOP8<OPBin>::create()"));
  for (RstRead* node : inputs) node->end();
}

// Indexes 0, 1, 0 expand to (1, 2, 3), (4, 5, 6), (1, 2, 3). The mask 0x20 selects the third
// pixel, which becomes the source's 7, 8, 9.
TEST(RstPixelConditionalOperation, AColourMappedDestinationIsExpanded) {
  RstTestReportScope reports;
  Opaque command;
  const uint8_t entries[6] = {1, 2, 3, 4, 5, 6};
  CountedPointer<RstColormap> map(new RstColormap(8, 3, 2, entries));
  RstRead* node = RstPixelConditionalOperation::create(
      source_of(RstHeader(3, 1, 8, 1, 0, RstColorType::rgb(), map), {{0, 1, 0}}),
      source_of(RstHeader(3, 1, 1, 1, 0, kInk), {{0x20}}),
      source_of(RstHeader(3, 1, 8, 3, 0, RstColorType::rgb()), {{9, 9, 9, 9, 9, 9, 7, 8, 9}}),
      command, 0, 0);
  ASSERT_NE(node, nullptr);
  const RstHeader h(*node);
  // The output header is the expanded destination's, so it has three samples and no map.
  EXPECT_FALSE(h.colormap);
  EXPECT_EQ(h.samples_per_pixel, 3u);
  EXPECT_EQ(rst_test_read_all(node), (Lines{{1, 2, 3, 4, 5, 6, 7, 8, 9}}));
  node->end();
  EXPECT_TRUE(reports.errors().empty());
}

TEST(RstPixelConditionalOperation, RefusesNullInputsAndOtherDepths) {
  Opaque command;
  {
    RstTestReportScope reports;
    RstRead* mask = source_of(RstHeader(8, 1, 1, 1, 0, kInk), {{0xFF}});
    // The mask serves as source too. The refusal leaves it alive, so a single end() follows.
    EXPECT_EQ(RstPixelConditionalOperation::create(nullptr, mask, mask, command, 0, 0), nullptr);
    EXPECT_TRUE(
        reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstPixelConditionalOperation::create()"));
    mask->end();
  }
  RstTestReportScope reports;
  // All inputs overlap at (0, 0), so the dispatcher gets as far as the depth test, where 4 bits
  // has no form.
  std::vector<RstRead*> inputs = {
      RstTestSource::create(RstHeader(8, 2, 4, 1, 0, RstColorType::gray())),
      RstTestSource::create(RstHeader(8, 2, 1, 1, 0, kInk)),
      RstTestSource::create(RstHeader(8, 2, 4, 1, 0, RstColorType::gray()))};
  EXPECT_EQ(RstPixelConditionalOP<RstPixelOperator::Opaque>::create(inputs, 0, 0), nullptr);
  EXPECT_TRUE(
      reports.has_error(RST_STATUS_NOT_SUPPORTED, "RstPixelConditionalOP<OPBin>::create()"));
  for (RstRead* node : inputs) node->end();
}

}  // namespace
