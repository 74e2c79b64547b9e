// Lightness-preserving scaling: the lightness node's rows, the darkest (or
// lightest) source pixel of each block copied whole on colour images
// (brute force over the grey conversion), the nearest-neighbour step in
// front of it, and the bilevel AND and OR choice by colour type.
#include "raster/geometry/RstScaleLightness.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "raster/color/RstTransformColorTo.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestLog.h"
#include "raster/geometry/RstScaleTestKit.h"

namespace {

using namespace scale_test;

using Darkest = RstScaleLightness8xNR<std::less<unsigned char>>;
using Lightest = RstScaleLightness8xNR<std::greater<unsigned char>>;

RstTestSource* grey(const Lines& lines) {
  return source(RstHeader(static_cast<uint32_t>(lines[0].size()),
                          static_cast<uint32_t>(lines.size()), 8, 1, 0, RstColorType::gray()),
                lines);
}

TEST(RstScaleLightness8xNR, RowsKeepTheDarkestOrTheLightest) {
  const Lines rows = {{10, 200, 30, 40}, {5, 220, 50, 20}};
  EXPECT_EQ(flat(Darkest::create({grey(rows), grey(rows)}, 2, 1)), (Bytes{5, 20}));
  EXPECT_EQ(flat(Lightest::create({grey(rows), grey(rows)}, 2, 1)), (Bytes{220, 50}));
}

// The lightness of every pixel of an RGB image, by the grey conversion.
Lines lightness_of(const RstHeader& h, const Lines& in) {
  return drain(RstTransformColorTo::create(source(h, in), RstColorType::gray()));
}

// Target pixel i of n over a source of `size`: the source pixels from
// round(i x size / n) to round((i + 1) x size / n) - 1.
uint32_t span_start(uint32_t i, uint32_t size, uint32_t n) {
  return static_cast<uint32_t>((2048 + uint64_t{i} * (size * 4096u / n)) >> 12);
}

TEST(RstScaleLightness, RgbPixelsAreTheDarkestOfTheirBlockCopiedWhole) {
  for (auto [w, h, tw, th] :
       {std::array<uint32_t, 4>{9, 7, 4, 3}, {16, 16, 5, 7}, {6, 5, 6, 2}, {10, 10, 3, 10}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " to " + std::to_string(tw) + "x" +
                 std::to_string(th));
    const RstHeader header(w, h, 8, 3, 0, RstColorType::rgb());
    Lines in = random_lines(header, w + th);
    in[1][0] = in[1][1] = in[1][2] = 0;  // a black pixel, ties below it
    const Lines light = lightness_of(header, in);
    const Lines out =
        drain(RstScaleLightness::create(source(header, in), static_cast<int>(tw), th, true));
    ASSERT_EQ(out.size(), th);
    for (uint32_t y = 0; y < th; ++y) {
      for (uint32_t x = 0; x < tw; ++x) {
        uint32_t best_x = 0, best_y = 0;
        int best = 256;
        for (uint32_t sy = span_start(y, h, th); sy < span_start(y + 1, h, th); ++sy) {
          for (uint32_t sx = span_start(x, w, tw); sx < span_start(x + 1, w, tw); ++sx) {
            if (light[sy][sx] < best) {
              best = light[sy][sx];
              best_x = sx;
              best_y = sy;
            }
          }
        }
        const Bytes got(out[y].begin() + 3 * x, out[y].begin() + 3 * x + 3);
        const Bytes want(in[best_y].begin() + 3 * best_x, in[best_y].begin() + 3 * best_x + 3);
        ASSERT_EQ(got, want) << x << "," << y;
      }
    }
  }
}

// Enlarging 8-bit grey is nearest neighbour, and the lightness step then
// has nothing to do: the chain ends in a reader of the tee.
TEST(RstScaleLightness, GreyEnlargementIsNearestNeighbour) {
  // Odd source sizes: no target centre falls on a source pixel edge.
  const RstHeader h(5, 5, 8, 1, 0, RstColorType::gray());
  const Lines in = random_lines(h, 1);
  RstTestSource* src = source(h, in);
  RstRead* node = RstScaleLightness::create(src, 12, 9, true);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(chain(node, src),
            "RstDivideReader 12x9 < RstDivideOneBuffer 12x9 < RstScaleHeight0DE 12x9 < "
            "RstScaleWidthNN8 12x5");
  EXPECT_EQ(drain(node), sampled(in, 5, 8, 12, 9));
}

// A 1-bit page: with `darker` one black pixel in a block makes the target
// black, through AND for gray (0 = black) and through OR for gray reverse
// (1 = black); without `darker` white wins.
TEST(RstScaleLightness, BilevelBlackWinsInEitherPolarity) {
  struct Case {
    const RstColorType* type;
    bool darker;
    char black;
    char expected;
  };
  for (const Case& c : {Case{RstColorType::gray(), true, '0', '0'},
                        Case{RstColorType::gray_reverse(), true, '1', '1'},
                        Case{RstColorType::gray(), false, '0', '1'},
                        Case{RstColorType::gray_reverse(), false, '1', '0'}}) {
    SCOPED_TRACE(std::string(c.type == RstColorType::gray() ? "gray" : "gray reverse") +
                 (c.darker ? ", darker" : ", lighter"));
    const char white = c.black == '0' ? '1' : '0';
    std::vector<std::string> rows(4, std::string(8, white));
    rows[2][5] = c.black;
    Lines lines;
    for (const std::string& r : rows) lines.push_back(bits(r));
    RstRead* node =
        RstScaleLightness::create(source(RstHeader(8, 4, 1, 1, 0, c.type), lines), 2, 1, c.darker);
    const Lines out = drain(node);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(bits_of(out[0], 2), std::string(1, white) + c.expected);
  }
}

// The lightness node over `image` and a lightness of `type`, to `width` x
// 2; a lightness left over by a failed create is ended here.
RstRead* with_lightness(RstRead* image, const RstColorType* type, uint32_t width) {
  RstTestSource* light = RstTestSource::create(RstHeader(8, 4, 8, 1, 0, type));
  RstRead* node = Darkest::create({image, light}, width, 2);
  if (!node) light->end();
  return node;
}

TEST(RstScaleLightness, Refusals) {
  const int kArgument = RST_STATUS_BAD_ARGUMENT;
  const int kLink = RST_STATUS_BAD_LINK;
  const RstHeader image(8, 4, 8, 1, 0, RstColorType::gray());
  expect_refusals({
      {"width 0", image, [](RstRead* n) { return RstScaleLightness::create(n, 0, 2, true); },
       kArgument, "RstScaleLightness::create()"},
      {"16 bits", RstHeader(8, 4, 16, 1),
       [](RstRead* n) { return RstScaleLightness::create(n, 4, 2, true); }, kLink,
       "RstScaleLightness::create()"},
      {"1 bit without a colour type", RstHeader(8, 4, 1, 1),
       [](RstRead* n) { return RstScaleLightness::create(n, 4, 2, true); }, kLink,
       "RstScaleLightness::create()"},
      {"one input", image, [](RstRead* n) { return Darkest::create({n}, 4, 2); }, kArgument,
       "RstScaleLightness8xNR<T>::create()"},
      {"enlargement", image, [&](RstRead* n) { return with_lightness(n, RstColorType::gray(), 9); },
       kArgument, "RstScaleLightness8xNR<T>::creat()"},
      {"lightness of another type", image,
       [&](RstRead* n) { return with_lightness(n, RstColorType::gray_reverse(), 4); }, kLink,
       "RstScaleLightness8xNR<T>::creat()"},
  });
}

TEST(RstScaleLightness8xNR, TheImageSizeEndsTheLightnessAndReturnsTheImage) {
  const RstHeader h(4, 2, 8, 1, 0, RstColorType::gray());
  RstTestLog log;
  RstTestSource* image = RstTestSource::create(h, &log, "image");
  RstTestSource* light = RstTestSource::create(h, &log, "light");
  EXPECT_EQ(Darkest::create({image, light}, 4, 2), image);
  EXPECT_EQ(log.deleted(), std::vector<std::string>{"light"});
  image->end();
}

}  // namespace
