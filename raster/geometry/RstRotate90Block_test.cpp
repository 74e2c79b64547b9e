/*
 * Compares the block rotators with the line rotators and with images turned by a test helper, on
 * random pixels and on sizes that leave part of a tile empty. Other tests fix the edge rounding,
 * the limits of the families, the fallback, the report texts and the failure on a short input.
 * Sources whose create was refused are still the test's own, so it checks that nothing stayed
 * attached and ends them.
 */
#include "raster/geometry/RstRotate90Block.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "raster/core/RstHeader.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/geometry/RstGeometryTestImages.h"

namespace {

using namespace geometry_test;

// Block output equals line output at every edge, for sizes that are not
// multiples of the edge (and smaller than it), at 90, 270 and -90.
TEST(RstRotate90Block, EqualsTheLineRotatorAtEveryEdge) {
  struct Case {
    const char* name;
    uint32_t bits, samples;
    std::vector<uint32_t> edges;
  };
  // Of the 1-bit edges, 20, 11 and 24 are not word sizes and are rounded to 16, 8 and 32, so the
  // rounding is compared as well.
  const std::vector<Case> cases = {
      {"1 bit", 1, 1, {8, 16, 32, 20, 11, 24}},
      {"8 bits", 8, 1, {8, 200}},
      {"24 bits", 8, 3, {8, 200}},
  };
  // A side of 1 leaves nearly the whole tile as padding; 250 x 203 needs two blocks each way at
  // edge 200 and extends to 400 x 400.
  const std::vector<std::pair<uint32_t, uint32_t>> sizes = {{1, 1},    {33, 1},  {1, 33},
                                                            {100, 37}, {45, 71}, {250, 203}};
  for (const Case& c : cases) {
    for (uint32_t edge : c.edges) {
      for (auto [w, h] : sizes) {
        for (int angle : {90, 270, -90}) {
          SCOPED_TRACE(std::string(c.name) + " edge " + std::to_string(edge) + " " +
                       std::to_string(w) + "x" + std::to_string(h) + " at " +
                       std::to_string(angle));
          const RstHeader hd(w, h, c.bits, c.samples, 0, c.bits == 1 ? kInk : nullptr);
          const Lines in = random_lines(hd, w + h + edge, true);
          RstRead* block = RstRotate90Block::create(source(hd, in), angle, edge);
          // Without this check a fallback to the line rotator would go unnoticed, and the
          // comparison below would set that rotator against itself.
          ASSERT_NE(dynamic_cast<RstRotate90Block*>(block), nullptr);
          const RstHeader out(*block);
          EXPECT_EQ(out.width, h);
          EXPECT_EQ(out.height, w);
          // Each rotator gets its own source over the same lines, because building one reads the
          // input to its end.
          EXPECT_EQ(drain(block), drain(RstRotate90::create(source(hd, in), angle, false)));
        }
      }
    }
  }
}

TEST(RstRotate90Block, FirstInputLineIsTheLastOutputColumnAtNinety) {
  // 100 pixels take 12.5 bytes, so the 13th byte of an input line has four real pixels, hence the
  // 0xF0 below.
  const RstHeader hd(100, 37, 1, 1, 0, kInk);
  Lines in(37, Bytes(13, 0));
  in[0].assign(13, 0xFF);
  in[0][12] = 0xF0;
  const Lines got = drain(RstRotate90::create(source(hd, in), 90, true));
  ASSERT_EQ(got.size(), 100u);
  for (const Bytes& line : got) {
    ASSERT_EQ(line.size(), 5u);  // 37 pixels
    // Column 36 is bit 4 from the top of byte 4, which is 0x80 >> 4 = 0x08. The three bits after
    // it are padding and must stay 0.
    EXPECT_EQ(line, (Bytes{0, 0, 0, 0, 0x08}));
  }
}

TEST(RstRotate90Block, OneBitEdgeIsRoundedToAWordAndRefusedAboveThirtyTwo) {
  const RstHeader hd(33, 5, 1, 1, 0, kInk);
  // The pairs sit on the borders of the rounding: 11 still gives 8, 12 already gives 16, and 24 is
  // the first to give 32.
  for (auto [asked, used] : {std::pair{20u, 16u}, {8u, 8u}, {11u, 8u}, {12u, 16u}, {24u, 32u}}) {
    SCOPED_TRACE(asked);
    RstRead* r = RstRotate90Block_1::create(source(hd, random_lines(hd, 1)), 90, asked);
    auto* block = dynamic_cast<RstRotate90Block*>(r);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->edge(), used);
    r->end();
  }
  // One edge above the range and two below. An edge of 0 has to be refused before initiate, which
  // divides by it.
  for (uint32_t edge : {40u, 7u, 0u}) {
    SCOPED_TRACE(edge);
    RstTestReportScope reports;
    RstTestSource* in = source(hd, random_lines(hd, 1));
    EXPECT_EQ(RstRotate90Block_1::create(in, 90, edge), nullptr);
    EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstRotate90Block_1::create()"));
    // A refused create must leave the source without outputs, so that the caller can still use or
    // end it.
    EXPECT_TRUE(in->outputs().empty());
    in->end();
  }
}

TEST(RstRotate90Block, ThirtyThreePixelsInThirtyTwoPixelBlocksExtendToSixtyFour) {
  const RstHeader hd(33, 3, 1, 1, 0, kInk);
  const Lines in = random_lines(hd, 6, true);
  RstRead* r = RstRotate90Block::create(source(hd, in), 270, 32);
  auto* block = dynamic_cast<RstRotate90Block*>(r);
  ASSERT_NE(block, nullptr);
  // At 270 degrees the 64 - 33 = 31 extended columns become the first rotated lines, so the
  // comparison below also proves that the output starts behind them.
  EXPECT_EQ(block->extended_width(), 64u);
  EXPECT_EQ(RstHeader(*r).width, 3u);
  EXPECT_EQ(drain(r), turned(in, 33, 1, 270));
}

TEST(RstRotate90Block, AcceptsOnlyItsFormsAnglesAndEdges) {
  struct Case {
    std::string name;
    RstHeader header;
    int32_t angle;
    uint32_t edge;
    bool accepted;
  };
  // Edges are tried on both sides of a limit, 4096 against 4097 and 33 just above 32. The JPEG and
  // run-length rows have a fitting depth, angle and edge, so only their encoding can refuse them.
  const std::vector<Case> cases = {
      {"1 bit at 90", RstHeader(9, 9, 1, 1), 90, 32, true},
      {"1 bit at -90", RstHeader(9, 9, 1, 1), -90, 8, true},
      {"1 bit at 180", RstHeader(9, 9, 1, 1), 180, 32, false},
      {"1 bit edge 33", RstHeader(9, 9, 1, 1), 90, 33, false},
      {"grey edge 4096", RstHeader(9, 9, 8, 1), 270, 4096, true},
      {"grey edge 4097", RstHeader(9, 9, 8, 1), 270, 4097, false},
      {"grey edge 7", RstHeader(9, 9, 8, 1), 270, 7, false},
      {"RGB", RstHeader(9, 9, 8, 3), 90, 200, true},
      {"32 bits", RstHeader(9, 9, 8, 4), 90, 200, false},
      {"JPEG grey", RstHeader(9, 9, 8, 1, RstEncodeType::kJPEG), 90, 200, false},
      {"run-length", RstHeader(9, 9, 1, 1, RstEncodeType::kRunLength), 90, 32, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rst_block_rotation_accepts(c.header, c.angle, c.edge), c.accepted);
  }
}

TEST(RstRotate90Block, FallsBackToTheLineRotatorsWhenNoKernelTakesTheImage) {
  // Each row fails a different test of the kernels: the first its angle, the second its four
  // samples, the third only the edge of 4097 used below.
  for (auto [hd, angle] : {std::pair{RstHeader(19, 7, 1, 1, 0, kInk), 180},
                           {RstHeader(19, 7, 8, 4), 90},
                           {RstHeader(19, 7, 8, 1), 90}}) {
    SCOPED_TRACE(angle);
    const Lines in = random_lines(hd, 3);
    // The 8-bit image with edge 4097 is refused by its kernel too.
    RstRead* r = RstRotate90Block::create(source(hd, in), angle, 4097);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(dynamic_cast<RstRotate90Block*>(r), nullptr);
    EXPECT_EQ(drain(r), turned(in, 19, hd.bits_per_sample * hd.samples_per_pixel, angle));
  }
  RstTestSource* in = RstTestSource::create(RstHeader(8, 2, 8, 1));
  // A turn of 0 is taken by no kernel, and the line rotators' create returns the node itself, so
  // there is just one node to end.
  EXPECT_EQ(RstRotate90Block::create(in, 0, 200), in);
  in->end();
}

TEST(RstRotate90Block, FactoriesReportTheirOwnTexts) {
  struct Case {
    std::string name;
    // A plain function pointer is enough, as the lambdas capture nothing. The null cases ignore
    // the node they are given and pass nullptr themselves.
    RstRead* (*make)(RstRead*);
    RstHeader header;
    std::string text;
  };
  const RstHeader grey(8, 4, 8, 1);
  const RstHeader bits(8, 4, 1, 1, 0, kInk);
  // The family and node creates have no fallback: 180 degrees or a wrong depth is an error here,
  // though the general create would turn the same image. A node create given null reports its name
  // without the parentheses.
  const std::vector<Case> cases = {
      {"block, null", [](RstRead*) { return RstRotate90Block::create(nullptr, 90); }, grey,
       "RstRotate90Block::create()"},
      {"block with edge, null", [](RstRead*) { return RstRotate90Block::create(nullptr, 90, 8); },
       grey, "RstRotate90Block::create()"},
      {"8-bit family, 1 bit", [](RstRead* n) { return RstRotate90Block_8::create(n, 90, 200); },
       bits, "RstRotate90Block_8::create()"},
      {"24-bit family, grey", [](RstRead* n) { return RstRotate90Block_24::create(n, 270, 200); },
       grey, "RstRotate90Block_24::create()"},
      {"8-bit family at 180", [](RstRead* n) { return RstRotate90Block_8::create(n, 180, 200); },
       grey, "RstRotate90Block_8::create()"},
      {"8-bit node, 1 bit", [](RstRead* n) { return RstRotate90Block_8_90::create(n, 200); }, bits,
       "RstRotate90Block_8_90::create()"},
      {"24-bit node, null", [](RstRead*) { return RstRotate90Block_24_270::create(nullptr, 200); },
       grey, "RstRotate90Block_24_270::create"},
      {"1-bit node, edge 64", [](RstRead* n) { return RstRotate90Block_1_270::create(n, 64); },
       bits, "RstRotate90Block_1_270::create()"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_refused(c.header, c.make, RST_STATUS_BAD_ARGUMENT, c.text);
  }
}

// The band reading stops at a short line: the create fails instead of
// handing out pixels that were never set.
TEST(RstRotate90Block, InputThatEndsEarlyFailsTheCreate) {
  for (auto [bits, samples] : {std::pair{1u, 1u}, {8u, 1u}, {8u, 3u}}) {
    for (int angle : {90, 270}) {
      SCOPED_TRACE(std::to_string(bits * samples) + " at " + std::to_string(angle));
      RstTestSource::Config config;
      config.header = RstHeader(40, 50, bits, samples, 0, bits == 1 ? kInk : nullptr);
      config.lines = random_lines(config.header, 1);
      // The header still promises 50 lines, so the 46th read comes back short while a band is
      // being filled.
      config.lines.resize(45);  // five lines missing
      RstTestSource* in = RstTestSource::create(config);
      RstTestReportScope reports;
      EXPECT_EQ(RstRotate90::create(in, angle, true), nullptr);
      EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, "RstRotate90Block::initiate()"));
      // The failure comes during initiate, after the buffers were allocated, and even then the
      // source must end up detached.
      EXPECT_TRUE(in->outputs().empty());
      in->end();
    }
  }
}

TEST(RstRotate90Block, SkipPastTheEndGivesTheLinesLeftAndResetStartsAgain) {
  for (auto [bits, samples] : {std::pair{1u, 1u}, {8u, 1u}, {8u, 3u}}) {
    for (int angle : {90, 270}) {
      SCOPED_TRACE(std::to_string(bits * samples) + " at " + std::to_string(angle));
      // A 23 x 9 input gives 23 output lines of 9 pixels, so neither side is a multiple of 8 and
      // skipping has to stop at the real height, not the extended one.
      const RstHeader hd(23, 9, bits, samples, 0, bits == 1 ? kInk : nullptr);
      const Lines in = random_lines(hd, 5);
      expect_skip_and_reset(RstRotate90::create(source(hd, in), angle, true),
                            turned(in, 23, bits * samples, angle));
    }
  }
}

}  // namespace
