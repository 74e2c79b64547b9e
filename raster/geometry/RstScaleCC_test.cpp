// The cubic-convolution and quadratic scalers: their weights, each width and
// height scaler against a floating-point model placed at the same
// fixed-point positions, exact cases (reduction to a third, one-pixel
// sources, mirrors, the last line of a cubic halving), the reading of
// reductions, the order of the two-direction creates, the refusals, the
// skip and reset contract, and the cubic kernel against ImageMagick's cubic
// filter of the same parameters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "raster/core/RstColormap.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestPnm.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestTempDir.h"
#include "raster/geometry/RstScaleFactories.h"
#include "raster/geometry/RstScaleHeight2D.h"
#include "raster/geometry/RstScaleHeightCC.h"
#include "raster/geometry/RstScaleTestKit.h"
#include "raster/geometry/RstScaleWidth2D.h"
#include "raster/geometry/RstScaleWidthCC.h"

namespace {

using namespace scale_test;

// One family of smooth scalers: its creates and its floating-point model.
struct Family {
  const char* name;
  std::function<RstRead*(RstRead*, int)> width;
  std::function<RstRead*(RstRead*, uint32_t)> height;
  std::function<RstRead*(RstRead*, int, int)> both;
  int64_t start;  // first position before the half step, 12 fraction bits
  double shift;   // position minus source coordinate
  // The sample at source coordinate x of `v`, edge pixels repeated.
  std::function<double(const std::vector<double>&, double)> at;
};

double keys(double s) {
  s = std::fabs(s);
  if (s < 1) return s * s * s - 2 * s * s + 1;
  if (s < 2) return -s * s * s + 5 * s * s - 8 * s + 4;
  return 0;
}

double clamped(const std::vector<double>& v, int64_t k) {
  return v[static_cast<size_t>(std::clamp<int64_t>(k, 0, static_cast<int64_t>(v.size()) - 1))];
}

double cubic_at(const std::vector<double>& v, double x) {
  const auto k = static_cast<int64_t>(std::floor(x));
  double sum = 0;
  for (int64_t m = k - 1; m <= k + 2; ++m) sum += clamped(v, m) * keys(x - static_cast<double>(m));
  return sum;
}

// Lagrange through the nearest centre and its neighbours.
double quadratic_at(const std::vector<double>& v, double x) {
  const auto c = static_cast<int64_t>(std::floor(x + 0.5));
  const double u = x - static_cast<double>(c);
  return clamped(v, c - 1) * u * (u - 1) / 2 + clamped(v, c) * (1 - u * u) +
         clamped(v, c + 1) * u * (u + 1) / 2;
}

const Family kCubic{
    "cubic", RstScaleWidthCC::create, RstScaleHeightCC::create, RstScaleCC::create, 6144, 2,
    cubic_at};
const Family kQuadratic{
    "quadratic", RstScaleWidth2D::create, RstScaleHeight2D::create, RstScale2D::create, 4096, 1.5,
    quadratic_at};

// The source coordinate of target j of n (negative n: mirrored) exactly
// where the fixed-point step places it.
double position(const Family& f, uint32_t size, int64_t n, int64_t j) {
  const int64_t a = int64_t{size} * 4096;
  const int64_t g = a / n;
  const int64_t h = g / 2 + (n > 0 ? f.start : a + f.start) + j * g;
  return static_cast<double>(h) / 4096 - f.shift;
}

// Samples of `v` scaled to n (signed) by the model, rounded and clamped.
std::vector<double> model(const Family& f, const std::vector<double>& v, int64_t n) {
  const int64_t m = n < 0 ? -n : n;
  std::vector<double> out(static_cast<size_t>(m));
  for (int64_t j = 0; j < m; ++j) {
    const double x = f.at(v, position(f, static_cast<uint32_t>(v.size()), n, j));
    out[static_cast<size_t>(j)] = std::clamp(x, 0.0, 255.0);
  }
  return out;
}

// Column k (one byte of every pixel) of an image of c samples.
std::vector<double> column(const Lines& in, uint32_t b) {
  std::vector<double> v;
  for (const Bytes& line : in) v.push_back(line[b]);
  return v;
}

std::vector<double> row(const Bytes& line, uint32_t width, uint32_t c, uint32_t k) {
  std::vector<double> v;
  for (uint32_t x = 0; x < width; ++x) v.push_back(line[x * c + k]);
  return v;
}

// Smooth random lines (a sum of a few low waves), so that the kernels do
// not overshoot and a model without clamps applies.
Lines smooth_lines(uint32_t width, uint32_t height, uint32_t c, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  Lines out(height, Bytes(size_t{width} * c));
  for (uint32_t k = 0; k < c; ++k) {
    const double fx = 0.1 + unit(rng) * 0.4;
    const double fy = 0.1 + unit(rng) * 0.4;
    const double phase = unit(rng) * 6;
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < width; ++x) {
        const double v = 128 + 60 * std::sin(fx * x + phase) + 50 * std::cos(fy * y + 2 * phase);
        out[y][x * c + k] = static_cast<uint8_t>(std::lround(v));
      }
    }
  }
  return out;
}

TEST(RstScaleCC, CubicWeightsAtTheHalfAndTheCentre) {
  int32_t w[4];
  RstScaleWidthCC::weights(2048, w);
  EXPECT_EQ(std::vector<int32_t>(w, w + 4), (std::vector<int32_t>{-512, 2560, 2560, -512}));
  RstScaleWidthCC::weights(0, w);
  EXPECT_EQ(std::vector<int32_t>(w, w + 4), (std::vector<int32_t>{0, 4096, 0, 0}));
}

// The Lagrange weights through three centres: at the centre 0, 1, 0; half a
// pixel left 3/8, 6/8, -1/8; and always 4096 in sum and within 2/4096 of
// the exact values.
TEST(RstScale2D, QuadraticWeightsFollowTheLagrangeModel) {
  int32_t w[3];
  RstScaleWidth2D::weights(2048, w);
  EXPECT_EQ(std::vector<int32_t>(w, w + 3), (std::vector<int32_t>{0, 4096, 0}));
  RstScaleWidth2D::weights(0, w);
  EXPECT_EQ(std::vector<int32_t>(w, w + 3), (std::vector<int32_t>{1536, 3072, -512}));
  for (int32_t m = 0; m < 4096; ++m) {
    RstScaleWidth2D::weights(m, w);
    const double u = m / 4096.0 - 0.5;
    const double exact[3] = {u * (u - 1) / 2, 1 - u * u, u * (u + 1) / 2};
    for (int k = 0; k < 3; ++k) ASSERT_NEAR(w[k] / 4096.0, exact[k], 2 / 4096.0) << m;
    ASSERT_NEAR(w[0] + w[1] + w[2], 4096, 2) << m;
  }
}

// Each width and height scaler, up and down, plain and (width) mirrored,
// over 1, 3 and 4 samples, within one level of the model at the same
// positions.
TEST(RstScaleCC, BothFamiliesFollowTheirModelInEachDirection) {
  std::mt19937 rng(12);
  for (const Family* f : {&kCubic, &kQuadratic}) {
    for (uint32_t c : {1u, 3u, 4u}) {
      for (int round = 0; round < 25; ++round) {
        const uint32_t sw = 1 + rng() % 30;
        const uint32_t sh = 1 + rng() % 30;
        auto w = static_cast<int>(1 + rng() % 60);
        if (round % 3 == 0) w = -w;
        const uint32_t h = 1 + rng() % 60;
        SCOPED_TRACE(std::string(f->name) + " " + std::to_string(c) + " samples " +
                     std::to_string(sw) + "x" + std::to_string(sh) + " to " + std::to_string(w) +
                     "x" + std::to_string(h));
        const RstHeader header(sw, sh, 8, c);
        const Lines in = random_lines(header, static_cast<uint32_t>(round));
        const auto n = static_cast<uint32_t>(std::abs(w));
        const Lines across = drain(f->width(source(header, in), w));
        ASSERT_EQ(across.size(), sh);
        for (uint32_t y = 0; y < sh; ++y) {
          for (uint32_t k = 0; k < c; ++k) {
            const std::vector<double> m = model(*f, row(in[y], sw, c, k), w);
            for (uint32_t x = 0; x < n; ++x) {
              ASSERT_LE(std::fabs(across[y][x * c + k] - m[x]), 1.0) << "line " << y << " x " << x;
            }
          }
        }
        const Lines down = drain(f->height(source(header, in), h));
        ASSERT_EQ(down.size(), h);
        for (uint32_t b = 0; b < sw * c; ++b) {
          const std::vector<double> m = model(*f, column(in, b), h);
          for (uint32_t y = 0; y < h; ++y) {
            ASSERT_LE(std::fabs(down[y][b] - m[y]), 1.0) << "line " << y << " byte " << b;
          }
        }
      }
    }
  }
}

// Reduction to exactly a third lands every position on a pixel centre:
// target i is source 3i + 1 unchanged, across and down, in both families.
TEST(RstScaleCC, AThirdKeepsEveryThirdPixelUnchanged) {
  for (const Family* f : {&kCubic, &kQuadratic}) {
    for (uint32_t c : {1u, 3u, 4u}) {
      SCOPED_TRACE(std::string(f->name) + " " + std::to_string(c));
      const RstHeader header(21, 15, 8, c);
      const Lines in = random_lines(header, c);
      const Lines out = drain(f->both(source(header, in), 7, 5));
      ASSERT_EQ(out.size(), 5u);
      for (uint32_t y = 0; y < 5; ++y) {
        for (uint32_t x = 0; x < 7; ++x) {
          for (uint32_t k = 0; k < c; ++k) {
            ASSERT_EQ(out[y][x * c + k], in[3 * y + 1][(3 * x + 1) * c + k]) << y << " " << x;
          }
        }
      }
    }
  }
}

// Every tap of a one-pixel-wide or one-line source is that pixel or line.
TEST(RstScaleCC, OnePixelAndOneLineSourcesRepeat) {
  for (const Family* f : {&kCubic, &kQuadratic}) {
    SCOPED_TRACE(f->name);
    const Lines column_in = {{10}, {200}, {33}};
    const Lines wide = drain(f->width(grey_source(column_in), 9));
    ASSERT_EQ(wide.size(), 3u);
    for (uint32_t y = 0; y < 3; ++y) EXPECT_EQ(wide[y], Bytes(9, column_in[y][0]));
    const Lines line_in = {{7, 250, 3, 90}};
    const Lines tall = drain(f->height(grey_source(line_in), 6));
    EXPECT_EQ(tall, Lines(6, line_in[0]));
    const RstHeader rgb(1, 1, 8, 3);
    const Lines one = drain(f->both(source(rgb, {{1, 2, 3}}), 4, 3));
    EXPECT_EQ(one, Lines(3, Bytes({1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3})));
  }
}

// -W mirrors exactly; any negative width is the mirror of the positive one
// within a level on a smooth image (the truncated step places the mirrored
// positions up to n / 4096 of a pixel away from the plain ones).
TEST(RstScaleCC, NegativeWidthsMirror) {
  for (const Family* f : {&kCubic, &kQuadratic}) {
    for (uint32_t c : {1u, 3u}) {
      for (int w : {-17, -9, -40}) {
        SCOPED_TRACE(std::string(f->name) + " " + std::to_string(c) + " to " + std::to_string(w));
        const RstHeader header(17, 2, 8, c);
        const Lines in = smooth_lines(17, 2, c, 3);
        const Lines out = drain(f->width(source(header, in), w));
        const Lines plain = drain(f->width(source(header, in), -w));
        const auto n = static_cast<uint32_t>(-w);
        for (uint32_t y = 0; y < 2; ++y) {
          for (uint32_t x = 0; x < n; ++x) {
            for (uint32_t k = 0; k < c; ++k) {
              const int got = out[y][x * c + k];
              if (w == -17) {
                ASSERT_EQ(got, in[y][(16 - x) * c + k]);
              }
              ASSERT_LE(std::abs(got - plain[y][(n - 1 - x) * c + k]), 1);
            }
          }
        }
      }
    }
  }
}

// Halving the height: the last line weighs lines h - 3, h - 2, h - 1 and a
// copy of h - 1 at the half (-512, 2560, 2560, -512); every source line is
// read once.
TEST(RstScaleCC, CubicHalvingEndsOnTheLastLinesAndAnEdgeCopy) {
  const uint32_t h = 10;
  const RstHeader header(6, h, 8, 1);
  const Lines in = random_lines(header, 77);
  RstTestSource* src = source(header, in);
  RstRead* node = RstScaleHeightCC::create(src, h / 2);
  ASSERT_NE(node, nullptr);
  const Lines out = rst_test_read_all(node);
  ASSERT_EQ(out.size(), h / 2);
  EXPECT_EQ(src->reads(), h);
  node->end();
  for (uint32_t x = 0; x < 6; ++x) {
    const int32_t sum =
        -512 * in[h - 3][x] + 2560 * in[h - 2][x] + 2560 * in[h - 1][x] - 512 * in[h - 1][x];
    EXPECT_EQ(out.back()[x], std::clamp((sum + 2048) >> 12, 0, 255)) << x;
  }
}

// A reduction by three or more skips the lines no window needs, reads none
// twice and none beyond the image, and still makes every line.
TEST(RstScaleCC, LargeReductionsSkipLinesAndStayInsideTheImage) {
  for (const Family* f : {&kCubic, &kQuadratic}) {
    for (uint32_t h : {1u, 2u, 3u, 4u}) {
      SCOPED_TRACE(std::string(f->name) + " to " + std::to_string(h));
      const RstHeader header(3, 23, 8, 1);
      const Lines in = random_lines(header, h);
      RstTestSource* src = source(header, in);
      RstRead* node = f->height(src, h);
      ASSERT_NE(node, nullptr);
      const Lines out = rst_test_read_all(node);
      EXPECT_LE(src->reads(), 23u);
      node->end();
      ASSERT_EQ(out.size(), h);
      for (uint32_t b = 0; b < 3; ++b) {
        const std::vector<double> m = model(*f, column(in, b), h);
        for (uint32_t y = 0; y < h; ++y) ASSERT_LE(std::fabs(out[y][b] - m[y]), 1.0);
      }
    }
  }
}

// Sharp steps overshoot in the cubic kernel: the results clamp to 0 and 255.
TEST(RstScaleCC, CubicOvershootClamps) {
  const Lines in = {{0, 0, 0, 255, 255, 255}, {255, 255, 255, 0, 0, 0}};
  const Lines out = drain(RstScaleWidthCC::create(grey_source(in), 17));
  ASSERT_EQ(out.size(), 2u);
  for (uint32_t y = 0; y < 2; ++y) {
    const std::vector<double> m = model(kCubic, row(in[y], 6, 1, 0), 17);
    for (uint32_t x = 0; x < 17; ++x) ASSERT_LE(std::fabs(out[y][x] - m[x]), 1.0) << x;
  }
  EXPECT_NE(std::count(out[0].begin(), out[0].end(), 0), 0);
  EXPECT_EQ(out[0].front(), 0);
  EXPECT_EQ(out[0].back(), 255);
}

// The two-direction creates build the height scaler first for a smaller
// height and the width scaler first otherwise; their output is that chain's.
TEST(RstScaleCC, TwoWayCreatesChainByTheOrderRule) {
  for (const Family* f : {&kCubic, &kQuadratic}) {
    for (auto [w, h] : {std::pair{25, 4}, std::pair{-6, 30}, std::pair{11, 11}}) {
      SCOPED_TRACE(std::string(f->name) + " " + std::to_string(w) + "x" + std::to_string(h));
      const RstHeader header(11, 11, 8, 3);
      const Lines in = random_lines(header, 9);
      const auto height = static_cast<uint32_t>(h);
      const Lines expected = h < 11 ? drain(f->width(f->height(source(header, in), height), w))
                                    : drain(f->height(f->width(source(header, in), w), height));
      EXPECT_EQ(drain(f->both(source(header, in), w, h)), expected);
    }
    RstTestSource* same = source(RstHeader(5, 4, 8, 1), random_lines(RstHeader(5, 4, 8, 1), 1));
    RstRead* node = f->both(same, 5, 4);
    EXPECT_EQ(node, same);
    node->end();
  }
}

// Refusals, each with the create's own text.
TEST(RstScaleCC, RefusesBadArgumentsAndForms) {
  RstTestReportScope reports;
  const RstHeader grey(8, 8, 8, 1);
  struct Case {
    std::string name;
    std::function<RstRead*(RstRead*)> make;
    RstHeader header;
    int code;
    std::string text;
  };
  auto colormapped = RstHeader(8, 8, 8, 3);
  colormapped.colormap = CountedPointer<RstColormap>(new RstColormap(8, 3, 256));
  const std::vector<Case> cases = {
      {"negative height", [](RstRead* n) { return RstScaleCC::create(n, 4, -4); }, grey, -2,
       "RstScaleCC::create()"},
      {"negative height 2D", [](RstRead* n) { return RstScale2D::create(n, 4, -1); }, grey, -2,
       "RstScale2D::create()"},
      {"height 0", [](RstRead* n) { return RstScaleCC::create(n, 4, 0); }, grey, -2,
       "RstScaleCC::create()"},
      {"width 0", [](RstRead* n) { return RstScale2D::create(n, 0, 4); }, grey, -2,
       "RstScale2D::create()"},
      {"huge width", [](RstRead* n) { return RstScaleWidthCC::create(n, 524288); }, grey, -2,
       "RstScaleWidthCC8::create()"},
      {"huge height", [](RstRead* n) { return RstScaleHeight2D::create(n, 524288); }, grey, -2,
       "RstScaleHeight2D::create()"},
      {"huge mirrored width", [](RstRead* n) { return RstScaleWidth2D::create(n, -524288); }, grey,
       -2, "RstScaleWidth2D8::create()"},
      {"1 bit at the source size", [](RstRead* n) { return RstScaleWidthCC::create(n, 8); },
       RstHeader(8, 8, 1, 1), -3, "RstScaleWidthCC::create()"},
      {"1 bit to the 8-bit member", [](RstRead* n) { return RstScaleWidthCC8::create(n, 8); },
       RstHeader(8, 8, 1, 1), -3, "RstScaleWidthCC8::create()"},
      {"colour-mapped RGB", [](RstRead* n) { return RstScaleWidthCC::create(n, 4); }, colormapped,
       -3, "RstScaleWidthCC::create()"},
      {"2 samples", [](RstRead* n) { return RstScaleWidth2D::create(n, 4); }, RstHeader(8, 8, 8, 2),
       -3, "RstScaleWidth2D::create()"},
      {"grey to the RGB member", [](RstRead* n) { return RstScaleWidthCC24::create(n, 4); }, grey,
       -3, "RstScaleWidthCC24::create()"},
      {"16-bit height", [](RstRead* n) { return RstScaleHeightCC::create(n, 4); },
       RstHeader(8, 8, 16, 1), -3, "RstScaleHeightCC::create()"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RstTestSource* src = RstTestSource::create(c.header);
    ASSERT_NE(src, nullptr);
    EXPECT_EQ(c.make(src), nullptr);
    EXPECT_TRUE(reports.has_error(c.code, c.text)) << reports.last_error();
    src->end();  // a failed create leaves its input with the caller
  }
  EXPECT_EQ(RstScaleCC::create(nullptr, 4, 4), nullptr);
  EXPECT_TRUE(reports.has_error(-2, "RstScaleCC::create()"));
  // The height creates return a node of the same height before any check.
  RstTestSource* bits = RstTestSource::create(RstHeader(8, 8, 1, 1));
  EXPECT_EQ(RstScaleHeightCC::create(bits, 8), bits);
  bits->end();
}

// An input that ends early ends the output early.
TEST(RstScaleCC, ShortInputEndsTheOutput) {
  for (const Family* f : {&kCubic, &kQuadratic}) {
    SCOPED_TRACE(f->name);
    const RstHeader header(4, 10, 8, 1);
    Lines in = random_lines(header, 4);
    in.resize(5);
    const Lines out = drain(f->height(source(header, in), 20));
    EXPECT_GT(out.size(), 0u);
    EXPECT_LT(out.size(), 20u);
    Lines short_line = random_lines(header, 4);
    short_line[0].resize(2);
    EXPECT_EQ(drain(f->width(source(header, short_line), 9)).size(), 0u);
  }
}

// skip(k) then read gives what k + 1 reads give; reset replays.
TEST(RstScaleCC, EveryScalerKeepsTheSkipAndResetContract) {
  const RstHeader header(7, 9, 8, 3);
  const Lines in = random_lines(header, 21);
  for (const Family* f : {&kCubic, &kQuadratic}) {
    for (auto [w, h] : {std::pair{13, 20}, std::pair{-5, 4}, std::pair{7, 2}}) {
      SCOPED_TRACE(std::string(f->name) + " " + std::to_string(w) + "x" + std::to_string(h));
      auto make = [&] { return f->both(source(header, in), w, h); };
      expect_height_contract(make, drain(make()));
    }
  }
}

// ImageMagick's cubic filter with B = 0 and C = 1 is the same kernel (a =
// -1); an enlargement agrees within two levels wherever all four taps lie
// inside the image (ImageMagick renormalises at the edges instead of
// repeating the edge pixels, and keeps 16 bits between its passes).
TEST(RstScaleCC, CubicEnlargementAgreesWithImageMagick) {
  RstTestTempDir dir;
  for (uint32_t c : {1u, 3u}) {
    const uint32_t sw = 23;
    const uint32_t sh = 17;
    const uint32_t w = 57;
    const uint32_t h = 40;
    SCOPED_TRACE(std::to_string(c) + " samples");
    const Lines in = smooth_lines(sw, sh, c, 5 + c);
    const RstTestPnm pnm = c == 1 ? RstTestPnm::pgm(sw, in) : RstTestPnm::ppm(sw, in);
    const std::string input = dir.path(c == 1 ? "in.pgm" : "in.ppm");
    const std::string output = dir.path(c == 1 ? "out.pgm" : "out.ppm");
    ASSERT_TRUE(pnm.save(input));
    const std::string command = "convert-im6.q16 " + input +
                                " -filter Cubic -define filter:b=0 -define filter:c=1 -resize " +
                                std::to_string(w) + "x" + std::to_string(h) + "! " + output;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const auto theirs = RstTestPnm::load(output);
    ASSERT_TRUE(theirs.has_value());
    ASSERT_EQ(theirs->width, w);
    ASSERT_EQ(theirs->height, h);
    const Lines ours = drain(RstScaleCC::create(source(RstHeader(sw, sh, 8, c), in),
                                                static_cast<int>(w), static_cast<int>(h)));
    ASSERT_EQ(ours.size(), h);
    auto inside = [](double x, uint32_t size) {
      return std::floor(x) - 1 >= 0 && std::floor(x) + 2 <= size - 1;
    };
    int compared = 0;
    for (uint32_t y = 0; y < h; ++y) {
      if (!inside((y + 0.5) * sh / h - 0.5, sh)) continue;
      for (uint32_t x = 0; x < w; ++x) {
        if (!inside((x + 0.5) * sw / w - 0.5, sw)) continue;
        for (uint32_t k = 0; k < c; ++k) {
          ASSERT_LE(std::abs(int{ours[y][x * c + k]} - int(theirs->sample(x * c + k, y))), 2)
              << "x " << x << " y " << y;
          ++compared;
        }
      }
    }
    EXPECT_GT(compared, int(w * h * c / 2));
  }
}

}  // namespace
