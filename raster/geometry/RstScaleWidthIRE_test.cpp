// Integer-ratio enlargement, width and height, against pixel replication.
#include "raster/geometry/RstScaleWidthIRE.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "raster/core/RstColormap.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/geometry/RstScaleHeightIRE.h"
#include "raster/geometry/RstScaleTestKit.h"

namespace {

using namespace scale_test;

// Factors on both sides of the 1-bit table's limit.
TEST(RstScaleIRE, EveryDepthRepeatsEachPixelAndLine) {
  struct Depth {
    uint32_t bits, samples;
  };
  for (const Depth d : {Depth{1, 1}, Depth{8, 1}, Depth{8, 3}, Depth{8, 4}}) {
    // 64 is the last factor that uses the 1-bit table and 65 the first that fills bit ranges.
    // Widths 7, 9 and 33 leave a part-filled last source byte: 9 pixels at factor 5 make 45 bits,
    // 5 of them from that byte.
    for (uint32_t w : {1u, 7u, 8u, 9u, 33u}) {
      for (uint32_t f : {2u, 3u, 5u, 8u, 9u, 64u, 65u, 100u}) {
        SCOPED_TRACE(std::to_string(d.bits * d.samples) + " bits, width " + std::to_string(w) +
                     ", factor " + std::to_string(f));
        const RstHeader h(w, 3, d.bits, d.samples, 0, d.bits == 1 ? kInk : nullptr);
        // Both calls take the seed w + f, since the comparison needs the same pixels in the
        // expected lines and in the padded source.
        const Lines in = random_lines(h, w + f);
        const uint32_t bpp = d.bits * d.samples;
        // 1-bit input with its pad bits set: they never reach the output.
        EXPECT_EQ(drain(RstScaleWidthIRE::create(source(h, random_lines(h, w + f, true)), f)),
                  replicated(in, w, bpp, f, 1));
        if (f <= 9) {
          EXPECT_EQ(drain(RstScaleHeightIRE::create(source(h, in), f)),
                    replicated(in, w, bpp, 1, f));
        }
      }
    }
  }
}

TEST(RstScaleIRE, ThreeChannelPixelKeepsItsChannelOrder) {
  // A 3-byte pixel takes the memcpy branch of expand(), which holds the pixel in px while its
  // copies overwrite the source.
  EXPECT_EQ(flat(RstScaleWidthIRE::create(source(RstHeader(1, 1, 8, 3), {{1, 2, 3}}), 2)),
            (Bytes{1, 2, 3, 1, 2, 3}));
}

TEST(RstScaleIRE, RunLengthLinesRepeatWithTheirOwnByteCounts) {
  // The second line has no runs, so its three copies must be empty too and not take over the four
  // counts of the first.
  const std::vector<Runs> lines = {{1, 2, 5, 5}, {}};
  EXPECT_EQ(all_runs(RstScaleHeightIRE::create(runs_source(8, lines), 3)),
            (std::vector<Runs>{lines[0], lines[0], lines[0], lines[1], lines[1], lines[1]}));
}

TEST(RstScaleIRE, ColourMapPasses) {
  auto map = make_counted<RstColormap>(8u, 3u, 256u);
  const RstHeader h(4, 2, 8, 1, 0, RstColorType::rgb(), map);
  // Replication copies index bytes unchanged, so the very same map object must come out while the
  // width grows from 4 to 12.
  RstRead* node = RstScaleWidthIRE::create(RstTestSource::create(h), 3);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(RstHeader(*node).colormap.get(), map.get());
  EXPECT_EQ(RstHeader(*node).width, 12u);
  node->end();
}

TEST(RstScaleIRE, FactorOneAndRefusals) {
  // Neither create takes 16-bit samples, yet factor 1 hands back the input, because that test
  // comes before the look at the depth.
  RstTestSource* in = RstTestSource::create(RstHeader(9, 2, 16, 1));
  EXPECT_EQ(RstScaleWidthIRE::create(in, 1), in);
  EXPECT_EQ(RstScaleWidthIRE1::create(in, 1), in);
  in->end();
  // The height scaler looks at the encode type first.
  expect_refused(
      RstHeader(9, 2, 1, 1, RstEncodeType::kMMR, kInk),
      [](RstRead* n) { return RstScaleHeightIRE::create(n, 1); }, RST_STATUS_BAD_LINK,
      "RstScaleHeightIRE::create()");
  // At factor 2 the 16-bit form reaches the default case of the switch, so the refusal carries the
  // general create's text.
  expect_refused(
      RstHeader(9, 2, 16, 1), [](RstRead* n) { return RstScaleWidthIRE::create(n, 2); },
      RST_STATUS_BAD_LINK, "RstScaleWidthIRE::create()");
  expect_refused(
      RstHeader(9, 2, 1, 1, RstEncodeType::kRunLength, kInk),
      [](RstRead* n) { return RstScaleWidthIRE::create(n, 2); }, RST_STATUS_BAD_LINK,
      "RstScaleWidthIRE::create()");
  // Called directly, the depth create finds grey where it takes RGB and reports under its own
  // name.
  expect_refused(
      RstHeader(9, 2, 8, 1), [](RstRead* n) { return RstScaleWidthIRE24::create(n, 2); },
      RST_STATUS_BAD_LINK, "RstScaleWidthIRE24::create()");
  expect_refused(
      RstHeader(9, 2, 8, 1), [](RstRead* n) { return RstScaleWidthIRE::create(n, 0); },
      RST_STATUS_BAD_ARGUMENT, "RstScaleWidthIRE::create()");
  expect_refused(
      RstHeader(9, 2, 8, 1), [](RstRead* n) { return RstScaleHeightIRE::create(n, 0); },
      RST_STATUS_BAD_ARGUMENT, "RstScaleHeightIRE::create()");
}

TEST(RstScaleIRE, ShortInputLineEndsTheOutput) {
  RstTestSource::Config config;
  config.header = RstHeader(16, 2, 1, 1, 0, kInk);
  config.lines = {{0x80, 0x01}, {0xFF}};
  // At factor 2 the byte 0x80 becomes C0 00 and 0x01 becomes 00 03. The second line delivers one
  // byte where 16 pixels need two, so read() returns 0 and only the first line appears.
  RstRead* node = RstScaleWidthIRE::create(RstTestSource::create(config), 2);
  EXPECT_EQ(flat(node), (Bytes{0xC0, 0x00, 0x00, 0x03}));
}

}  // namespace
