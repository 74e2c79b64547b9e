/*
 * Checks the exact sRGB to Lab and Lab to sRGB stages for depths, codes and refusals, and compares
 * the grid table of RstTransformColorByMDLUT with the exact Lab to sRGB stage. Pixels are built as
 * one line of bytes, wrapped in a test source, sent through a stage and read back with run(). The
 * table and the exact stage must be given the same range, white and output type, or their
 * difference would measure the conversion and not the interpolation. The accuracy tests print the
 * worst and mean differences that they bound.
 */
#include "raster/color/RstTransformColorSRGBToITULAB.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "raster/color/ColorTestKit.h"
#include "raster/color/RstColorAttributes.h"
#include "raster/color/RstTransformColorByMDLUT.h"
#include "raster/color/RstTransformColorMDLUTLinear.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using ByMDLUT = RstTransformColorByMDLUT<RstLabToSRGBConversion, RstTransformColorMDLUTLinear>;
const char* const kByMDLUT = "RstTransformColorByMDLUT<T,MDLUT>::create()";

// The default range and the D50 white are also what the exact stage gets in the table comparisons,
// where the range is passed as null.
RstLabToSRGBConversion itu_lab_to_rgb() {
  return {rst_default_color_range(),
          {kRstD50White[0], kRstD50White[1], kRstD50White[2]},
          RstColorType::rgb()};
}

// Every Lab code triple whose channels step by `step` (and 255), as one line.
Bytes lab_codes(int step) {
  // 255 is added apart, so the top code is there once whether or not `step` divides 255. A step of
  // 7 gives 0 to 252 and 255, 38 values, hence 38^3 = 54872 pixels.
  std::vector<int> axis;
  for (int v = 0; v < 255; v += step) axis.push_back(v);
  axis.push_back(255);
  Bytes line;
  for (int l : axis)
    for (int a : axis)
      for (int b : axis)
        line.insert(line.end(), {std::uint8_t(l), std::uint8_t(a), std::uint8_t(b)});
  return line;
}

Bytes run(RstRead* node) {
  EXPECT_NE(nullptr, node);
  if (!node) return {};
  Lines lines = color_test_drain(node);
  return lines.empty() ? Bytes() : lines[0];
}

RstRead* lab_source(const Bytes& line) {
  return color_test_source(color_test_header(static_cast<std::uint32_t>(line.size() / 3), 1, 8, 3,
                                             RstColorType::itu_lab()),
                           {line});
}

TEST(RstTransformColorSRGBToITULAB, ForwardListIsFourTransformersOfTheRightDepths) {
  const ColorTransformerList list = RstTransformColorSRGBToITULAB::make_transformers(
      RstColorAttributes(8, 3), rst_default_color_range(), kRstD50White);
  ASSERT_EQ(4u, list.size());
  // The output depth of each step is the input depth of the next; 8-bit samples stand only at the
  // two ends.
  const int in_bits[4] = {8, 16, 16, 16};
  const int out_bits[4] = {16, 16, 16, 8};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(in_bits[i], list[i]->in_bits_per_sample());
    EXPECT_EQ(out_bits[i], list[i]->bits_per_sample());
    EXPECT_EQ(3, list[i]->channels());
  }
  // Starts at a value other than 0, so that 0 shows that inverse() wrote it.
  int status = -9;
  const ColorTransformerList back = list.inverse(&status);
  EXPECT_EQ(0, status);
  ASSERT_EQ(4u, back.size());
  // The order is reversed: back[0] undoes the step that wrote the Lab codes, back[3] undoes gamma
  // and gives 8-bit sRGB.
  EXPECT_EQ(8, back[0]->in_bits_per_sample());
  EXPECT_EQ(8, back[3]->bits_per_sample());
}

TEST(RstTransformColorSRGBToITULAB, ExactChainsRoundTripCloseToTheStart) {
  // sRGB -> CIE Lab -> sRGB through the exact stages (the CIE range holds
  // every sRGB colour; the default ITU range clips saturated blues): the
  // 8-bit Lab codes quantise dark colours coarsely, so a few codes remain.
  Bytes rgb;
  for (int r = 0; r < 256; r += 15)
    for (int g = 0; g < 256; g += 15)
      for (int b = 0; b < 256; b += 15)
        rgb.insert(rgb.end(), {std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)});
  const auto width = static_cast<std::uint32_t>(rgb.size() / 3);
  RstRead* src = color_test_source(color_test_header(width, 1, 8, 3, RstColorType::rgb()), {rgb});
  RstRead* lab = RstTransformColorSRGBToITULAB::create(src, &rst_cie_lab_color_range(),
                                                       kRstD50White, RstColorType::lab());
  ASSERT_NE(nullptr, lab);
  // The way back must use the same range and white as the way there; a null range here would
  // decode the CIE codes with the default range.
  RstRead* back = RstTransformColorITULABToSRGB::create(lab, &rst_cie_lab_color_range(),
                                                        kRstD50White, RstColorType::rgb());
  const Bytes out = run(back);
  ASSERT_EQ(rgb.size(), out.size());
  // A step of one a* or b* code near a zero channel moves it by up to 0.001
  // in linear light, which gamma 2.2 turns into about 20 codes; elsewhere
  // the difference stays at a code or two.
  int worst = 0;
  int bright_worst = 0;
  double sum = 0;
  for (std::size_t i = 0; i < rgb.size(); ++i) {
    const int d = std::abs(rgb[i] - out[i]);
    worst = std::max(worst, d);
    sum += d;
    // Code 60 is about 0.041 in linear light, where a shift of 0.001 moves the code by less than
    // one, so samples from there on get a tighter bound.
    if (rgb[i] >= 60) bright_worst = std::max(bright_worst, d);
  }
  EXPECT_LE(worst, 30);
  EXPECT_LE(sum / static_cast<double>(rgb.size()), 1.0);
  EXPECT_LE(bright_worst, 6);
  std::printf("round trip: worst %d (%d from code 60 on), mean %.3f\n", worst, bright_worst,
              sum / static_cast<double>(rgb.size()));
}

// The largest and the mean difference of two lines of equal size.
std::pair<int, double> difference(const Bytes& a, const Bytes& b) {
  // EXPECT, as ASSERT needs a void function; the loop stops at the shorter line, so unequal sizes
  // fail without reading past an end.
  EXPECT_EQ(a.size(), b.size());
  int worst = 0;
  double sum = 0;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    const int d = std::abs(a[i] - b[i]);
    worst = std::max(worst, d);
    sum += d;
  }
  return {worst, a.empty() ? 0.0 : sum / static_cast<double>(a.size())};
}

TEST(RstTransformColorSRGBToITULAB, GridTableStaysCloseToTheExactChain) {
  // The codes of sRGB colours of channels from `low` to `high`. Well inside the gamut the exact
  // chain is smooth and the table follows it closely; near a zero channel
  // gamma 1 / 2.2 rises steeply and the linear interpolation falls behind.
  const auto table_against_exact = [](int low, int high) {
    // 17 divides 68, 187 and 255, so both ends are included: 16 values per channel and 4096
    // colours for 0 to 255, 8 values and 512 colours for 68 to 187.
    Bytes rgb;
    for (int r = low; r <= high; r += 17)
      for (int g = low; g <= high; g += 17)
        for (int b = low; b <= high; b += 17)
          rgb.insert(rgb.end(), {std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)});
    // The forward chain supplies the codes, so the table is judged on codes that sRGB colours
    // really produce. A null range is the default one, the same as in itu_lab_to_rgb().
    const Bytes lab = run(RstTransformColorSRGBToITULAB::create(
        color_test_source(color_test_header(static_cast<std::uint32_t>(rgb.size() / 3), 1, 8, 3,
                                            RstColorType::rgb()),
                          {rgb}),
        nullptr, kRstD50White, RstColorType::itu_lab()));
    return difference(run(ByMDLUT::create(lab_source(lab), itu_lab_to_rgb(), 17)),
                      run(RstTransformColorITULABToSRGB::create(
                          lab_source(lab), nullptr, kRstD50White, RstColorType::rgb())));
  };
  const auto [gamut_worst, gamut_mean] = table_against_exact(0, 255);
  const auto [inner_worst, inner_mean] = table_against_exact(68, 187);
  // Over the whole cube of codes, most of it outside the gamut, the exact
  // chain clips and bends sharply inside a grid cell: single samples differ
  // more there, the mean stays small.
  const Bytes codes = lab_codes(7);
  // Of the axis values in steps of 7 only 0, 112, 224 and 255 are grid codes, so most samples fall
  // inside cells, where the table interpolates.
  const auto [cube_worst, cube_mean] =
      difference(run(ByMDLUT::create(lab_source(codes), itu_lab_to_rgb(), 17)),
                 run(RstTransformColorITULABToSRGB::create(lab_source(codes), nullptr, kRstD50White,
                                                           RstColorType::rgb())));
  std::printf(
      "table: sRGB 68 to 187 worst %d, mean %.3f; all sRGB worst %d, mean %.3f; whole cube worst "
      "%d, mean %.3f\n",
      inner_worst, inner_mean, gamut_worst, gamut_mean, cube_worst, cube_mean);
  // Measured: 18 and 0.83; 52 and 2.19; 46 and 0.98.
  EXPECT_LE(inner_worst, 24);
  EXPECT_LE(inner_mean, 1.0);
  EXPECT_LE(gamut_worst, 64);
  EXPECT_LE(gamut_mean, 2.5);
  EXPECT_LE(cube_worst, 64);
  EXPECT_LE(cube_mean, 1.25);
  // On the grid points the table holds the exact chain's values.
  Bytes grid;
  // Indices 0, 4, 8, 12 and 16 are the codes 0, 64, 128, 192 and 255, so 125 grid points cover
  // both ends of each axis. Nothing is left to interpolate there, so the two lines must be equal
  // byte for byte.
  for (unsigned i = 0; i < 17; i += 4)
    for (unsigned j = 0; j < 17; j += 4)
      for (unsigned k = 0; k < 17; k += 4)
        grid.insert(grid.end(), {ByMDLUT::grid_code(i, 17), ByMDLUT::grid_code(j, 17),
                                 ByMDLUT::grid_code(k, 17)});
  EXPECT_EQ(run(RstTransformColorITULABToSRGB::create(lab_source(grid), nullptr, kRstD50White,
                                                      RstColorType::rgb())),
            run(ByMDLUT::create(lab_source(grid), itu_lab_to_rgb(), 17)));
}

TEST(RstTransformColorByMDLUT, GridCodes) {
  std::vector<int> axis17;
  for (unsigned t = 0; t < 17; ++t) axis17.push_back(ByMDLUT::grid_code(t, 17));
  // The spacing is 16 up to 240 and 15 for the last cell. Rounding to nearest would fail here: 255
  // * 12 / 16 = 191.25 would give 191, not 192.
  EXPECT_EQ((std::vector<int>{0, 16, 32, 48, 64, 80, 96, 112, 128, 144, 160, 176, 192, 208, 224,
                              240, 255}),
            axis17);
  EXPECT_EQ(0, ByMDLUT::grid_code(0, 2));
  EXPECT_EQ(255, ByMDLUT::grid_code(1, 2));
  EXPECT_EQ(128, ByMDLUT::grid_code(1, 3)) << "255 / 2 rounded up";
}

TEST(RstTransformColorByMDLUT, RefusedInputs) {
  struct Case {
    const char* name;
    std::uint32_t bits, samples;
    std::int32_t encode, format;
    unsigned grid;
    int code;
  };
  // Each row departs in one respect from three raw 8-bit channels with a 17-point grid, so the
  // expected status belongs to that respect alone. A new row should keep to this.
  const Case cases[] = {
      {"grid 0", 8, 3, RstEncodeType::kRaw, 0, 0, RST_STATUS_BAD_ARGUMENT},
      {"grid 1", 8, 3, RstEncodeType::kRaw, 0, 1, RST_STATUS_BAD_ARGUMENT},
      {"grid above the limit", 8, 3, RstEncodeType::kRaw, 0, 257, RST_STATUS_BAD_ARGUMENT},
      {"coded", 8, 3, RstEncodeType::kPackBits, 0, 17, RST_STATUS_BAD_LINK},
      {"floating point", 8, 3, RstEncodeType::kRaw, 3, 17, RST_STATUS_BAD_LINK},
      {"16 bits", 16, 3, RstEncodeType::kRaw, 0, 17, RST_STATUS_NOT_SUPPORTED},
      {"4 channels", 8, 4, RstEncodeType::kRaw, 0, 17, RST_STATUS_NOT_SUPPORTED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RstHeader h = color_test_header(2, 1, c.bits, c.samples, RstColorType::itu_lab());
    h.encode_type = c.encode;
    h.sample_format = c.format;
    color_test_expect_refused(
        h, [&](RstRead* src) { return ByMDLUT::create(src, itu_lab_to_rgb(), c.grid); }, c.code,
        kByMDLUT);
  }
  RstTestReportScope reports;
  EXPECT_EQ(nullptr, ByMDLUT::create(nullptr, itu_lab_to_rgb(), 17));
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, kByMDLUT));
}

TEST(RstTransformColorByMDLUT, NoTableWhenTheExactStageCannotBeMade) {
  // A white of zero has no adaptation: the exact chain cannot be built, and
  // a table of the unconverted grid must not take its place.
  RstLabToSRGBConversion broken = itu_lab_to_rgb();
  broken.white[0] = broken.white[1] = broken.white[2] = 0.0;
  RstTestReportScope reports;
  RstTestLog log;
  RstRead* src = color_test_source(color_test_header(2, 1, 8, 3, RstColorType::itu_lab()),
                                   {{0, 0, 0, 255, 255, 255}}, &log);
  EXPECT_EQ(nullptr, ByMDLUT::create(src, broken, 17));
  EXPECT_FALSE(reports.errors().empty());
  // The refused source has nothing attached to it and has not been deleted; it still belongs to
  // the test, which must end it.
  EXPECT_TRUE(src->outputs().empty());
  EXPECT_TRUE(log.deleted().empty());
  src->end();
}

TEST(RstTransformColorITULABToSRGB, RefusesOtherThanThreeEightBitChannels) {
  // Each pair breaks one condition, depth or channel count. 16-bit input is refused here but
  // accepted by the forward stage.
  for (const auto& [bits, samples] : {std::pair{16u, 3u}, std::pair{8u, 4u}, std::pair{8u, 1u}}) {
    SCOPED_TRACE(testing::Message() << bits << " bits x " << samples);
    color_test_expect_refused(
        color_test_header(2, 1, bits, samples, RstColorType::lab()),
        [](RstRead* src) {
          return RstTransformColorITULABToSRGB::create(src, nullptr, kRstD50White,
                                                       RstColorType::rgb());
        },
        RST_STATUS_NOT_SUPPORTED, "RstTransformColorITULABToSRGB::create()");
  }
}

TEST(RstTransformColorSRGBToITULAB, RefusesOtherThanThreeChannels) {
  color_test_expect_refused(
      color_test_header(2, 1, 8, 4, RstColorType::rgb()),
      [](RstRead* src) {
        return RstTransformColorSRGBToITULAB::create(src, nullptr, kRstD50White,
                                                     RstColorType::itu_lab());
      },
      RST_STATUS_NOT_SUPPORTED, "RstTransformColorSRGBToITULAB::create()");
}

TEST(RstTransformColorSRGBToITULAB, SixteenBitInputGivesTheEightBitCodes) {
  RstRead* src = color_test_source(color_test_header(2, 1, 16, 3, RstColorType::rgb()),
                                   {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0}});
  RstRead* node =
      RstTransformColorSRGBToITULAB::create(src, nullptr, kRstD50White, RstColorType::itu_lab());
  ASSERT_NE(nullptr, node);
  EXPECT_EQ(8u, RstHeader(*node).bits_per_sample);
  // White has p = q = r = 1, so L* = 100 and a* = b* = 0. Black has p = q = r = 16 / 116, so L* is
  // 1.16 * 16 / 116 - 0.16 = 0 and a* and b* are 0 again. The codes 128 and 96 are therefore where
  // the default range puts zero.
  EXPECT_EQ((Bytes{255, 128, 96, 0, 128, 96}), run(node));
}

}  // namespace
