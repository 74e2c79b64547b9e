// Neighbourhood filters on 8-bit images: the kernel record, convolution
// (rounding table, examples, against a brute-force model and pnmconvol),
// the average filter (examples, fill pixels, against a model), the Sobel
// filter and the 8-bit expansion filter; skip then read equals reading
// through for each.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "raster/color/RstApplyColormap.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestPnm.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestSource.h"
#include "raster/core/testing/RstTestTempDir.h"
#include "raster/filters/RstAverageFilter.h"
#include "raster/filters/RstConvolutionFilter.h"
#include "raster/filters/RstExpansionFilter.h"
#include "raster/filters/RstSobelFilter3x3.h"
#include "raster/pixelops/RstKernel.h"

namespace {

using Lines = std::vector<std::vector<uint8_t>>;

// The height comes from the number of lines, so each line must hold w x samples bytes; a sample
// count other than 1 gets the RGB colour type. Once a filter is created over this source the tests
// end only the filter. When creation is refused, the test still has to end the source itself.
RstTestSource* gray_source(uint32_t w, const Lines& lines, uint32_t samples = 1) {
  RstTestSource::Config config;
  config.header = RstHeader(w, static_cast<uint32_t>(lines.size()), 8, samples, 0,
                            samples == 1 ? RstColorType::gray() : RstColorType::rgb());
  config.lines = lines;
  return RstTestSource::create(std::move(config));
}

// A std::mt19937 with a given seed yields the same sequence on every platform, so a failing
// comparison can be repeated exactly. Each byte is the low 8 bits of one draw.
Lines random_lines(uint32_t bytes, uint32_t height, uint32_t seed) {
  std::mt19937 rng(seed);
  Lines lines(height, std::vector<uint8_t>(bytes));
  for (auto& l : lines) {
    for (uint8_t& b : l) b = static_cast<uint8_t>(rng());
  }
  return lines;
}

// Reads up to the last row and then ends the node, so the caller must not touch the node, or the
// source beneath it, afterwards.
Lines read_all_and_end(RstRead* node) {
  Lines out = rst_test_read_all(node);
  node->end();
  return out;
}

// Input sample (x, y) of channel c with the margins of a filter: the fill
// pixel outside, or the nearest edge pixel.
int sample(const Lines& in, uint32_t w, uint32_t n, int64_t x, int64_t y, uint32_t c,
           const uint8_t* fill) {
  const int64_t h = static_cast<int64_t>(in.size());
  // The fill test has to come before the clamping, which would move every outside position back
  // into the image. Coordinates are signed 64-bit, so x = -1 compares as negative against the
  // unsigned width instead of wrapping.
  if (fill && (x < 0 || y < 0 || x >= w || y >= h)) return fill[c];
  // With no fill pixel the edge repeats: for w = 5, x = -2 becomes 0 and x = 6 becomes 4. Both
  // dimensions must be at least 1, or the clamp range would be invalid.
  x = std::clamp<int64_t>(x, 0, w - 1);
  y = std::clamp<int64_t>(y, 0, h - 1);
  return in[y][x * n + c];
}

// The convolution computed pixel by pixel, in 64 bits.
Lines convolution_model(const Lines& in, uint32_t w, uint32_t n, const RstKernel& k, bool abs) {
  // The copy only supplies the right shape; every byte is overwritten below, and samples are read
  // from the input so that no result feeds into a later one.
  Lines out = in;
  for (size_t y = 0; y < in.size(); ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      for (uint32_t c = 0; c < n; ++c) {
        int64_t sum = 0;
        for (uint32_t j = 0; j < k.height; ++j) {
          for (uint32_t i = 0; i < k.width; ++i) {
            // Weights are stored row by row and applied without mirroring: weight i belongs to
            // pixel x - origin_x + i. With {-4096, 4096} and origin 0 the result is the right
            // neighbour minus the pixel itself. The casts to int64_t keep x - origin_x from
            // wrapping at the left edge.
            sum += int64_t{k.weights[j * k.width + i]} *
                   sample(in, w, n, int64_t{x} - k.origin_x + i, int64_t(y) - k.origin_y + j, c,
                          nullptr);
          }
        }
        // A weight of 4096 stands for 1.0, and adding 2048 before the shift rounds halves up. The
        // absolute value is taken before rounding: a sum of -6144 gives (6144 + 2048) >> 12 = 2 in
        // absolute mode, but -4096 >> 12 = -1, clamped to 0, in plain mode.
        int64_t v = abs ? ((sum < 0 ? -sum : sum) + 2048) >> 12 : (sum + 2048) >> 12;
        out[y][x * n + c] = static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255));
      }
    }
  }
  return out;
}

// The weights must number w x h, in row order. The vector is destroyed on return, so the kernel
// depends on set() having taken its own copy. A refused set() fails the test but still returns the
// empty kernel.
RstKernel kernel(uint32_t w, uint32_t h, uint32_t ox, uint32_t oy, std::vector<int32_t> weights) {
  RstKernel k;
  EXPECT_TRUE(k.set(w, h, ox, oy, weights.data()));
  return k;
}

TEST(RstKernel, SetChecksTheWindowAndCopiesTheWeights) {
  // Collects the errors reported while it is in scope, so that the refusals below can be counted,
  // one error for each.
  RstTestReportScope reports;
  const int32_t weights[] = {1, 2, 3, 4, 5, 6};
  RstKernel k;
  // Origins count from 0, so for a 3 x 2 window the first values outside are 3 across and 2 down.
  EXPECT_FALSE(k.set(3, 2, 3, 0, weights));
  EXPECT_FALSE(k.set(3, 2, 0, 2, weights));
  EXPECT_FALSE(k.set(0, 2, 0, 0, weights));
  EXPECT_FALSE(k.set(3, 0, 0, 0, weights));
  EXPECT_FALSE(k.set(3, 2, 0, 0, nullptr));
  EXPECT_EQ(reports.errors().size(), 5u);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstKernel::set()"));
  EXPECT_EQ(k.width, 0u) << "a refused set leaves the kernel unchanged";
  // Origin (2, 1) is the last cell of the window and therefore the largest origin accepted.
  ASSERT_TRUE(k.set(3, 2, 2, 1, weights));
  EXPECT_EQ(k.weights[5], 6);
  RstKernel copy;
  ASSERT_TRUE(copy.set(k));
  // Differing pointers show that the weights are duplicated: changing or destroying one kernel
  // leaves the other's weights alone.
  EXPECT_NE(copy.weights.get(), k.weights.get());
  EXPECT_EQ(copy.origin_x, 2u);
  EXPECT_EQ(copy.weights[4], 5);
}

TEST(RstKernel, SumsThatCanOverflowAreNotUsable) {
  // sum of |weight| x 255 + 2048 must stay below 2^31.
  const int32_t fits = static_cast<int32_t>(((int64_t{1} << 31) - 2049) / 255);
  // Negative weights are limited by magnitude just like positive ones. INT32_MIN is the special
  // case, as its magnitude does not fit in an int32_t.
  for (const auto& [w, usable] : std::vector<std::pair<int32_t, bool>>{{fits, true},
                                                                       {fits + 1, false},
                                                                       {-fits, true},
                                                                       {-fits - 1, false},
                                                                       {INT32_MIN, false}}) {
    SCOPED_TRACE(w);
    RstKernel k;
    // set() accepts weights of any size; whether the sums stay in range is a separate question
    // that usable() answers.
    ASSERT_TRUE(k.set(1, 1, 0, 0, &w));
    EXPECT_EQ(k.usable(), usable);
  }
  // Each magnitude is 4210749, well within the limit alone, and the signed sum is 0. Together the
  // magnitudes make 8421498, two above the limit, because bright pixels under one weight and black
  // ones under the other leave nothing to cancel.
  const std::vector<int32_t> halves{fits / 2 + 1, -(fits / 2 + 1)};
  EXPECT_FALSE(kernel(2, 1, 0, 0, halves).usable()) << "magnitudes add up";
}

// One row of the rounding table: the product weight x pixel is the whole sum, and the last two
// fields are the bytes expected in plain and in absolute mode.
struct RoundCase {
  int32_t weight;
  uint8_t pixel;
  uint8_t plain;
  uint8_t absolute;
};

// The cases sit on both sides of the rounding steps. 2047 + 2048 = 4095 shifts to 0, while 2048 +
// 2048 = 4096 shifts to 1. 1044479 + 2048 = 1046527 still shifts to 255, so it is the largest sum
// that reaches 255 without clamping.
TEST(RstConvolutionFilter, RoundsTheSumAsOneTable) {
  // A 2 x 1 kernel {w, 0} over pixels p: the sum is w x p.
  const std::vector<RoundCase> cases{
      {-2047, 1, 0, 0},     {-1, 1, 0, 0},         {0, 1, 0, 0},          {1, 1, 0, 0},
      {2047, 1, 0, 0},      {2048, 1, 1, 1},       {-2048, 1, 0, 1},      {-6144, 1, 0, 2},
      {6143, 1, 1, 1},      {4096, 255, 255, 255}, {4097, 255, 255, 255}, {1044479, 1, 255, 255},
      {-4096, 255, 0, 255}, {8192, 200, 255, 255}, {4096, 7, 7, 7}};
  for (const RoundCase& c : cases) {
    for (bool absolute : {false, true}) {
      SCOPED_TRACE(std::to_string(c.weight) + " x " + std::to_string(c.pixel) +
                   (absolute ? " absolute" : ""));
      RstRead* node = RstConvolutionFilter::create(gray_source(2, {{c.pixel, c.pixel}}),
                                                   kernel(2, 1, 0, 0, {c.weight, 0}), absolute);
      ASSERT_NE(node, nullptr);
      const Lines out = read_all_and_end(node);
      ASSERT_EQ(out.size(), 1u);
      // Only the first pixel is checked; the second weight is 0, so its right neighbour adds
      // nothing.
      EXPECT_EQ(out[0][0], absolute ? c.absolute : c.plain);
    }
  }
}

TEST(RstConvolutionFilter, Examples) {
  struct Case {
    const char* name;
    RstKernel k;
    bool absolute;
    std::vector<uint8_t> in, out;
  };
  std::vector<Case> cases;
  // Beside the bright pixel, 255 x 1024 + 2048 = 263168 shifts down to 64; on it, 255 x 2048 +
  // 2048 = 524288 gives exactly 128.
  cases.push_back({"3 x 1 smoothing",
                   kernel(3, 1, 1, 0, {1024, 2048, 1024}),
                   false,
                   {0, 0, 255, 0, 0},
                   {0, 64, 128, 64, 0}});
  // At the left edge the missing neighbour repeats the 255, so the sum is 255 x 3072 = 783360;
  // adding 2048 and shifting gives 191. A black margin would give 128 instead.
  cases.push_back({"3 x 1 smoothing at the edges",
                   kernel(3, 1, 1, 0, {1024, 2048, 1024}),
                   false,
                   {255, 0, 0, 0, 255},
                   {191, 64, 0, 64, 191}});
  // At the step the result is 50 - 200 = -150, which plain mode clamps to 0 and the absolute case
  // after this one turns into 150. The last pixel is compared with its own repetition and gives 0.
  cases.push_back({"falling step, plain",
                   kernel(2, 1, 0, 0, {-4096, 4096}),
                   false,
                   {200, 200, 50, 50},
                   {0, 0, 0, 0}});
  cases.push_back({"falling step, absolute",
                   kernel(2, 1, 0, 0, {-4096, 4096}),
                   true,
                   {200, 200, 50, 50},
                   {0, 150, 0, 0}});
  cases.push_back({"rising step",
                   kernel(2, 1, 0, 0, {-4096, 4096}),
                   false,
                   {50, 50, 200, 200},
                   {0, 150, 0, 0}});
  // 255 x 2048 + 2048 is exactly 128 x 4096, so 127.5 becomes 128; likewise 0.5 becomes 1 and 1.5
  // becomes 2.
  cases.push_back({"1 x 1 of 2048 halves, rounding up",
                   kernel(1, 1, 0, 0, {2048}),
                   false,
                   {1, 3, 0, 255},
                   {1, 2, 0, 128}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t w = static_cast<uint32_t>(c.in.size());
    // All these kernels are one row high, so two equal input rows must give two equal output rows.
    RstRead* node = RstConvolutionFilter::create(gray_source(w, {c.in, c.in}), c.k, c.absolute);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(read_all_and_end(node), (Lines{c.out, c.out}));
  }
}

TEST(RstConvolutionFilter, IdentityKernelReturnsTheInput) {
  RstRead* in = gray_source(3, {{1, 2, 3}});
  // A 1 x 1 kernel of 4096 changes no byte, in absolute mode either, since pixels are never
  // negative. create() then hands back its input instead of a new node, so there is only one node
  // to end.
  EXPECT_EQ(RstConvolutionFilter::create(in, kernel(1, 1, 0, 0, {4096}), true), in);
  in->end();
}

TEST(RstConvolutionFilter, EqualsTheModelForAnyKernelAndChannels) {
  std::mt19937 rng(3);
  for (uint32_t n : {1u, 3u, 4u}) {
    // The cross has zero corners: the filter skips zero weights.
    for (const auto& [kw, kh, cross] : std::vector<std::tuple<uint32_t, uint32_t, bool>>{
             {3, 3, false}, {3, 3, true}, {5, 2, false}, {1, 4, false}}) {
      for (bool absolute : {false, true}) {
        SCOPED_TRACE(std::to_string(n) + " channels, " + std::to_string(kw) + " x " +
                     std::to_string(kh) + (cross ? " cross" : "") + (absolute ? " absolute" : ""));
        std::vector<int32_t> weights(kw * kh);
        // Weights run from -1500 to 2500, so sums of both signs occur and the two modes differ.
        // The generator is shared by all combinations, so adding or reordering a case changes the
        // weights of those after it.
        for (int32_t& v : weights) v = static_cast<int32_t>(rng() % 4001) - 1500;
        if (cross) {
          // These indexes are the corners of a 3 x 3 kernel only; the cross flag must stay false
          // for any other size.
          for (int corner : {0, 2, 6, 8}) weights[corner] = 0;
        }
        // The origin lies in the bottom row of the kernel, so a result depends on its own row and
        // the rows above it: the 1 x 4 kernel reaches three rows up.
        const RstKernel k = kernel(kw, kh, kw / 2, kh - 1, weights);
        const uint32_t w = 17, h = 9;
        const Lines in = random_lines(w * n, h, n * 10 + kw);
        RstTestSource::Config config;
        // The colour type is null because the same header serves 1, 3 and 4 channels.
        config.header = RstHeader(w, h, 8, n, 0, nullptr);
        config.lines = in;
        RstRead* node = RstConvolutionFilter::create(RstTestSource::create(config), k, absolute);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(read_all_and_end(node), convolution_model(in, w, n, k, absolute));
      }
    }
  }
}

TEST(RstConvolutionFilter, InteriorEqualsPnmconvol) {
  // Weights of sixteenths, exact in pnmconvol's floating point; pnmconvol
  // copies the pixels its kernel does not fit over, so only the interior
  // is compared.
  RstTestTempDir dir;
  const uint32_t w = 41, h = 23;
  const Lines in = random_lines(w, h, 77);
  ASSERT_TRUE(RstTestPnm::pgm(w, in).save(dir.path("in.pgm")));
  // Rows of the matrix are separated by semicolons. The weights are not symmetric, so a mirrored
  // kernel would give other results. They add up to 1.3125, which makes bright areas exceed 255
  // and brings clamping into the comparison.
  const std::string cmd =
      "pnmconvol '-matrix=0.0625,0.125,0.0625,0.0625,0.125;0.125,0.25,0.125,0,0;"
      "0.0625,0.125,0.0625,0,0.125' '" +
      dir.path("in.pgm") + "' > '" + dir.path("out.pgm") + "' 2>/dev/null";
  // The test needs pnmconvol on the path and fails, rather than being skipped, when the command
  // cannot run.
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  const auto theirs = RstTestPnm::load(dir.path("out.pgm"));
  ASSERT_TRUE(theirs);
  // The same matrix times 4096: 0.0625 becomes 256, 0.125 becomes 512 and 0.25 becomes 1024.
  // Origin (2, 1) is the centre of the 5 x 3 window, and the two matrices must be changed
  // together.
  RstRead* node = RstConvolutionFilter::create(
      gray_source(w, in),
      kernel(5, 3, 2, 1, {256, 512, 256, 256, 512, 512, 1024, 512, 0, 0, 256, 512, 256, 0, 512}),
      false);
  ASSERT_NE(node, nullptr);
  const Lines ours = read_all_and_end(node);
  ASSERT_EQ(ours.size(), h);
  // The kernel reaches one row and two columns to each side, which leaves rows 1 to 21 and columns
  // 2 to 38. Writing y + 1 < h avoids a subtraction on unsigned values.
  for (uint32_t y = 1; y + 1 < h; ++y) {
    for (uint32_t x = 2; x + 2 < w; ++x) {
      ASSERT_EQ(ours[y][x], theirs->rows[y][x]) << x << ", " << y;
    }
  }
}

TEST(RstConvolutionFilter, Refusals) {
  struct Case {
    const char* name;
    RstHeader header;
    int window;  // 0: good kernel, 1: origin outside, 2: overflowing weights
    int code;
    const char* text;
  };
  CountedPointer<RstColormap> map(new RstColormap(8, 3, 2));
  // The expected text names the function that reports the error: the run-length header is refused
  // by RstConvolutionFilterN::create(), the others by RstConvolutionFilter::create().
  const std::vector<Case> cases{
      {"1-bit", RstHeader(4, 2, 1, 1, 0, RstColorType::gray()), 0, RST_STATUS_BAD_LINK,
       "RstConvolutionFilter::create()"},
      {"colour map", RstHeader(4, 2, 8, 1, 0, RstColorType::rgb(), map), 0, RST_STATUS_BAD_LINK,
       "RstConvolutionFilter::create()"},
      {"2 channels", RstHeader(4, 2, 8, 2, 0, nullptr), 0, RST_STATUS_NOT_SUPPORTED,
       "RstConvolutionFilter::create()"},
      {"run-length", RstHeader(4, 2, 8, 1, RstEncodeType::kRunLengthN, RstColorType::gray()), 0,
       RST_STATUS_BAD_LINK, "RstConvolutionFilterN::create()"},
      {"origin outside", RstHeader(4, 2, 8, 1, 0, RstColorType::gray()), 1, RST_STATUS_BAD_ARGUMENT,
       "RstConvolutionFilter::create()"},
      {"overflowing weights", RstHeader(4, 2, 8, 1, 0, RstColorType::gray()), 2,
       RST_STATUS_BAD_ARGUMENT, "RstConvolutionFilter::create()"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RstTestReportScope reports;
    RstTestLog log;
    RstKernel k = kernel(3, 1, 1, 0, {1, 2, 1});
    // The origin is changed in the field directly because set() would refuse it; create()
    // therefore has to check the window again.
    if (c.window == 1) k.origin_x = 3;
    if (c.window == 2) k.weights[1] = 1 << 30;
    // 2^30 x 255 is far above the 2^31 limit on sums, so the kernel is well formed but not usable.
    RstRead* in = RstTestSource::create(c.header, &log, "in");
    EXPECT_EQ(RstConvolutionFilter::create(in, k, false), nullptr);
    EXPECT_TRUE(reports.has_error(c.code, c.text)) << reports.last_error();
    // A refused create() must leave its input alive, as the caller still owns it and ends it on
    // the next line.
    EXPECT_TRUE(log.deleted().empty());
    in->end();
  }
}

// The mean of the window pixel by pixel.
Lines average_model(const Lines& in, uint32_t w, uint32_t n, const RstFilterWindow& win,
                    const uint8_t* fill) {
  Lines out = in;
  const uint32_t area = win.width * win.height;
  for (size_t y = 0; y < in.size(); ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      for (uint32_t c = 0; c < n; ++c) {
        uint32_t total = 0;
        for (uint32_t j = 0; j < win.height; ++j) {
          for (uint32_t i = 0; i < win.width; ++i) {
            total += sample(in, w, n, int64_t{x} - win.origin_x + i, int64_t(y) - win.origin_y + j,
                            c, fill);
          }
        }
        // Adding half the area rounds to the nearest value. For a 3 x 3 window holding a single
        // 255 this is (255 + 4) / 9 = 28.
        out[y][x * n + c] = static_cast<uint8_t>((total + area / 2) / area);
      }
    }
  }
  return out;
}

TEST(RstAverageFilter, Examples) {
  {
    SCOPED_TRACE("2 x 2 at the origin");
    RstRead* node =
        RstAverageFilter::create(gray_source(2, {{1, 2}, {3, 4}}), {2, 2, 0, 0}, nullptr);
    ASSERT_NE(node, nullptr);
    // (1 + 2 + 3 + 4 + 2) / 4; the right column and bottom row repeat the edge.
    EXPECT_EQ(read_all_and_end(node), (Lines{{3, 3}, {4, 4}}));
  }
  {
    SCOPED_TRACE("3 x 3 around one 255");
    Lines in(5, std::vector<uint8_t>(5, 0));
    in[2][2] = 255;
    RstRead* node = RstAverageFilter::create(gray_source(5, in), {3, 3, 1, 1}, nullptr);
    ASSERT_NE(node, nullptr);
    const Lines out = read_all_and_end(node);
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 5; ++x) {
        // The window covers the bright pixel exactly when the output pixel is within one step of
        // it both ways; each of those nine outputs is 28.
        EXPECT_EQ(out[y][x], std::abs(x - 2) <= 1 && std::abs(y - 2) <= 1 ? 28 : 0) << x << y;
      }
    }
  }
  for (bool filled : {true, false}) {
    SCOPED_TRACE(filled ? "fill pixel 255" : "edge pixels");
    const uint8_t fill = 255;
    // A null fill pointer selects the repeated edge, which on this black image gives 0 everywhere.
    RstRead* node = RstAverageFilter::create(gray_source(4, Lines(4, std::vector<uint8_t>(4))),
                                             {3, 3, 1, 1}, filled ? &fill : nullptr);
    ASSERT_NE(node, nullptr);
    const Lines out = read_all_and_end(node);
    // Five fill pixels give (5 x 255 + 4) / 9 = 142, and three give (765 + 4) / 9 = 85.
    EXPECT_EQ(out[0][0], filled ? 142 : 0) << "a corner sees five fill pixels";
    EXPECT_EQ(out[0][1], filled ? 85 : 0) << "an edge three";
    EXPECT_EQ(out[3][2], filled ? 85 : 0);
    EXPECT_EQ(out[1][2], 0) << "an inner pixel none";
  }
  {
    SCOPED_TRACE("three channels apart");
    RstRead* node = RstAverageFilter::create(
        gray_source(2, {{0, 100, 255, 255, 100, 0}, {0, 100, 255, 255, 100, 0}}, 3), {2, 1, 0, 0},
        nullptr);
    ASSERT_NE(node, nullptr);
    const Lines out = read_all_and_end(node);
    // Each channel is averaged only with itself: the first pixel's red is (0 + 255 + 1) / 2 = 128.
    // The second pixel repeats itself at the right edge and so keeps its values.
    EXPECT_EQ(out[0], (std::vector<uint8_t>{128, 100, 128, 255, 100, 0}));
  }
}

TEST(RstAverageFilter, EqualsTheModelForAnyWindowAndMargin) {
  // One fill byte per channel, so the 1-channel runs use only the 255. The bytes differ, which
  // exposes a fill taken from the wrong channel.
  const uint8_t fill[4] = {255, 17, 0, 200};
  for (uint32_t n : {1u, 3u, 4u}) {
    for (const RstFilterWindow& win : {RstFilterWindow{3, 3, 1, 1}, RstFilterWindow{5, 2, 4, 0},
                                       RstFilterWindow{1, 4, 0, 3}, RstFilterWindow{7, 5, 0, 2}}) {
      for (bool filled : {false, true}) {
        SCOPED_TRACE(std::to_string(n) + " channels, " + std::to_string(win.width) + " x " +
                     std::to_string(win.height) + (filled ? " filled" : ""));
        const uint32_t w = 13, h = 11;
        const Lines in = random_lines(w * n, h, n + win.width);
        RstTestSource::Config config;
        config.header = RstHeader(w, h, 8, n, 0, nullptr);
        config.lines = in;
        RstRead* node =
            RstAverageFilter::create(RstTestSource::create(config), win, filled ? fill : nullptr);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(read_all_and_end(node), average_model(in, w, n, win, filled ? fill : nullptr));
      }
    }
  }
}

TEST(RstAverageFilter, OneByOneWindowReturnsTheInputAndBadWindowsAreRefused) {
  RstTestReportScope reports;
  RstRead* in = gray_source(3, {{1, 2, 3}});
  EXPECT_EQ(RstAverageFilter::create(in, {1, 1, 0, 0}, nullptr), in);
  // Empty windows, origins just outside and a window too large: 5000 x 5000 pixels of 255 add up
  // to 6375000000, which does not fit in 32 bits.
  for (const RstFilterWindow& bad :
       {RstFilterWindow{0, 3, 0, 0}, RstFilterWindow{3, 0, 0, 0}, RstFilterWindow{3, 3, 3, 0},
        RstFilterWindow{3, 3, 0, 3}, RstFilterWindow{5000, 5000, 0, 0}}) {
    EXPECT_EQ(RstAverageFilter::create(in, bad, nullptr), nullptr);
  }
  // Five refusals and no error from the 1 x 1 window; the count must be taken before the 2-channel
  // source below adds another.
  EXPECT_EQ(reports.errors().size(), 5u);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstAverageFilter::create()"));
  RstTestSource* two = RstTestSource::create(RstHeader(3, 1, 8, 2, 0, nullptr));
  EXPECT_EQ(RstAverageFilter::create(two, {3, 3, 1, 1}, nullptr), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_NOT_SUPPORTED, "RstAverageFilter::create()"));
  two->end();
  in->end();
}

// Sobel: a model from the definition.
Lines sobel_model(const Lines& in, uint32_t w, bool horizontal) {
  Lines out = in;
  for (size_t y = 0; y < in.size(); ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      const auto p = [&](int dx, int dy) {
        return sample(in, w, 1, int64_t{x} + dx, int64_t(y) + dy, 0, nullptr);
      };
      // Horizontal takes the row above minus the row below, weighted 1, 2, 1, and so responds to
      // edges that run across; the other branch does the same with the left and right columns.
      const int g =
          horizontal ? (p(-1, -1) + 2 * p(0, -1) + p(1, -1)) - (p(-1, 1) + 2 * p(0, 1) + p(1, 1))
                     : (p(-1, -1) + 2 * p(-1, 0) + p(-1, 1)) - (p(1, -1) + 2 * p(1, 0) + p(1, 1));
      // The magnitude can reach 4 x 255 = 1020 and is capped, not scaled down.
      out[y][x] = static_cast<uint8_t>(std::min(255, std::abs(g)));
    }
  }
  return out;
}

TEST(RstSobelFilter3x3, Steps) {
  struct Case {
    uint8_t low, high;
    uint8_t edge;
  };
  // A full step gives four times the difference: 100 to 110 gives 40, 0 to 63 gives 252, and 0 to
  // 64 gives 256, capped at 255.
  for (const Case& c :
       {Case{0, 255, 255}, Case{100, 110, 40}, Case{0, 63, 252}, Case{0, 64, 255}, Case{7, 7, 0}}) {
    SCOPED_TRACE(std::to_string(c.low) + " to " + std::to_string(c.high));
    // Rows 0 .. 2 low, rows 3 .. 5 high.
    Lines rows(6, std::vector<uint8_t>(5, c.low));
    for (int y = 3; y < 6; ++y) rows[y].assign(5, c.high);
    RstRead* h = RstSobelFilter3x3::create(gray_source(5, rows), 1);
    RstRead* v = RstSobelFilter3x3::create(gray_source(5, rows), 0);
    ASSERT_TRUE(h && v);
    const Lines hout = read_all_and_end(h);
    const Lines vout = read_all_and_end(v);
    for (int y = 0; y < 6; ++y) {
      // Only rows 2 and 3 have different levels above and below them. The outer rows stay 0
      // because the repeated edge equals its neighbour, and the vertical filter sees no change
      // along a row.
      EXPECT_EQ(hout[y], std::vector<uint8_t>(5, y == 2 || y == 3 ? c.edge : 0)) << y;
      EXPECT_EQ(vout[y], std::vector<uint8_t>(5, 0)) << y;
    }
  }
}

TEST(RstSobelFilter3x3, IsolatedOneBitPixelIsFilteredAsZeroAnd255) {
  RstTestSource::Config config;
  config.header = RstHeader(5, 5, 1, 1, 0, RstColorType::gray_reverse());
  config.lines = Lines(5, std::vector<uint8_t>{0});
  // Pixels are packed from the high bit down, so 0x20 is the third pixel of the row; one byte
  // holds all five.
  config.lines[2][0] = 0x20;  // pixel (2, 2)
  RstRead* node = RstSobelFilter3x3::create(RstTestSource::create(config), 1);
  ASSERT_NE(node, nullptr);
  const Lines out = read_all_and_end(node);
  const Lines expected{{0, 0, 0, 0, 0},
                       {0, 255, 255, 255, 0},
                       {0, 0, 0, 0, 0},
                       {0, 255, 255, 255, 0},
                       {0, 0, 0, 0, 0}};
  // The output has one byte per pixel. The row of the isolated pixel itself is 0, because the
  // horizontal filter gives the centre row no weight.
  EXPECT_EQ(out, expected);
}

TEST(RstSobelFilter3x3, BothDirectionsEqualTheModel) {
  const uint32_t w = 23, h = 9;
  const Lines in = random_lines(w, h, 9);
  // Only 1 selects the horizontal filter; 2 is expected to behave like 0.
  for (char direction : {0, 1, 2}) {
    SCOPED_TRACE(static_cast<int>(direction));
    RstRead* node = RstSobelFilter3x3::create(gray_source(w, in), direction);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(read_all_and_end(node), sobel_model(in, w, direction == 1));
  }
}

TEST(RstSobelFilter3x3, RefusesOtherFormats) {
  CountedPointer<RstColormap> map(new RstColormap(8, 3, 2));
  for (const RstHeader& h :
       {RstHeader(4, 2, 8, 2, 0, nullptr), RstHeader(4, 2, 4, 1, 0, RstColorType::gray()),
        RstHeader(4, 2, 8, 1, 0, RstColorType::rgb(), map),
        RstHeader(4, 2, 1, 1, RstEncodeType::kRunLength, RstColorType::gray())}) {
    // A new scope for each header, so that an error from an earlier header cannot satisfy the
    // check.
    RstTestReportScope reports;
    RstRead* in = RstTestSource::create(h);
    EXPECT_EQ(RstSobelFilter3x3::create(in, 1), nullptr);
    EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, "RstSobelFilter3x3::create()"));
    in->end();
  }
}

// The 8-bit expansion from its definition.
Lines expansion_model(const Lines& in, uint32_t w, const RstFilterWindow& win, const uint8_t* fill,
                      uint8_t value, uint8_t replacement) {
  // Here the copy matters: pixels without a hit keep their input value.
  Lines out = in;
  for (size_t y = 0; y < in.size(); ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      bool hit = false;
      for (uint32_t j = 0; j < win.height; ++j) {
        for (uint32_t i = 0; i < win.width; ++i) {
          // Hits are looked up in the input, not the output, so a replaced pixel cannot trigger or
          // hide others. A fill pixel equal to the value counts as a hit too.
          hit |= sample(in, w, 1, int64_t{x} - win.origin_x + i, int64_t(y) - win.origin_y + j, 0,
                        fill) == value;
        }
      }
      if (hit) out[y][x] = replacement;
    }
  }
  return out;
}

TEST(RstExpansionFilter, GrowsTheValue) {
  Lines in(5, std::vector<uint8_t>(6, 9));
  in[2][3] = 255;
  RstRead* node = RstExpansionFilter::create(gray_source(6, in), {3, 3, 1, 1}, nullptr, 255, 0);
  ASSERT_NE(node, nullptr);
  const Lines out = read_all_and_end(node);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 6; ++x) {
      // The pixel holding the value is itself replaced, so the whole 3 x 3 block around it becomes
      // 0.
      EXPECT_EQ(out[y][x], std::abs(x - 3) <= 1 && std::abs(y - 2) <= 1 ? 0 : 9) << x << y;
    }
  }
}

TEST(RstExpansionFilter, EqualsTheModelForWindowsAndMargins) {
  std::mt19937 rng(4);
  const uint32_t w = 31, h = 12;
  Lines in(h, std::vector<uint8_t>(w));
  for (auto& l : in) {
    // About one pixel in nine is 200 and the rest stay below 100, so windows with and without a
    // hit both occur.
    for (uint8_t& b : l) b = rng() % 9 == 0 ? 200 : static_cast<uint8_t>(rng() % 100);
  }
  const uint8_t fill_value = 200, fill_other = 5;
  for (const RstFilterWindow& win : {RstFilterWindow{3, 3, 1, 1}, RstFilterWindow{2, 2, 0, 0},
                                     RstFilterWindow{9, 2, 8, 1}, RstFilterWindow{5, 4, 2, 1}}) {
    // The cast gives all three list entries the same type, without which the braced list could not
    // be deduced. A fill of 200 makes every window that crosses the margin a hit; a fill of 5
    // never does.
    for (const uint8_t* fill : {static_cast<const uint8_t*>(nullptr), &fill_value, &fill_other}) {
      SCOPED_TRACE(std::to_string(win.width) + " x " + std::to_string(win.height) + " fill " +
                   (fill ? std::to_string(*fill) : "none"));
      RstRead* node = RstExpansionFilter::create(gray_source(w, in), win, fill, 200, 1);
      ASSERT_NE(node, nullptr);
      EXPECT_EQ(read_all_and_end(node), expansion_model(in, w, win, fill, 200, 1));
    }
  }
}

TEST(RstExpansionFilter, NarrowWindowsAreRefused) {
  RstTestReportScope reports;
  RstRead* in = gray_source(3, {{1, 2, 3}});
  // A width or a height of 1 is refused here, though the average filter takes a 1 x 4 window. The
  // third call has a large enough window but an origin one row below it.
  EXPECT_EQ(RstExpansionFilter::create(in, {1, 3, 0, 1}, nullptr, 1, 0), nullptr);
  EXPECT_EQ(RstExpansionFilter::create(in, {3, 1, 1, 0}, nullptr, 1, 0), nullptr);
  EXPECT_EQ(RstExpansionFilter::create(in, {3, 3, 1, 3}, nullptr, 1, 0), nullptr);
  EXPECT_EQ(reports.errors().size(), 3u);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstExpansionFilter::create()"));
  in->end();
}

// Every filter here: skip (k) then read gives row k, and a reset starts over.
TEST(RstNeighbourhoodFilters, SkipThenReadEqualsReadingThrough) {
  const uint32_t w = 12, h = 10;
  const Lines in = random_lines(w, h, 21);
  const uint8_t fill = 30;
  const std::vector<std::pair<const char*, std::function<RstRead*(RstRead*)>>> makers{
      {"convolution",
       [](RstRead* i) {
         return RstConvolutionFilter::create(i, kernel(3, 3, 1, 1, {1, 2, 1, 2, 4, 2, 1, 2, 1}),
                                             false);
       }},
      {"average",
       [&](RstRead* i) {
         // The lambda refers to the local fill pixel, which outlives every node made in this test.
         return RstAverageFilter::create(i, {3, 2, 1, 1}, &fill);
       }},
      {"sobel", [](RstRead* i) { return RstSobelFilter3x3::create(i, 1); }},
      {"expansion",
       [](RstRead* i) {
         return RstExpansionFilter::create(i, {3, 3, 1, 1}, nullptr, 7, 0);
       }},
  };
  for (const auto& [name, make] : makers) {
    RstRead* whole = make(gray_source(w, in));
    ASSERT_NE(whole, nullptr) << name;
    const Lines all = read_all_and_end(whole);
    ASSERT_EQ(all.size(), h);
    // Skipping 9 of the 10 rows leaves just the last one to read.
    for (unsigned k : {1u, 3u, 9u}) {
      SCOPED_TRACE(std::string(name) + " skip " + std::to_string(k));
      RstRead* node = make(gray_source(w, in));
      std::vector<uint8_t> line(node->line_bytes());
      EXPECT_EQ(node->skip(k), k);
      ASSERT_EQ(node->read(line.data()), w);
      EXPECT_EQ(line, all[k]);
      // Asking for more rows than are left returns the number actually skipped: 8 after k = 1, and
      // 0 after k = 9.
      EXPECT_EQ(node->skip(h), h - k - 1);
      EXPECT_EQ(node->read(line.data()), 0u) << "past the last row";
      // The reset comes after the node has run past its end, so it must also clear the rows a
      // filter has buffered, or the first rows would differ.
      node->reset();
      EXPECT_EQ(rst_test_read_all(node), all) << "after reset";
      node->end();
    }
  }
}

}  // namespace
