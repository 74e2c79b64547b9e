/*
 * Tests the matrix stage and the colour range conversion, which yields a matrix stage as well.
 * Each case feeds one short line of pixels through create and compares the drained codes with
 * values worked out by hand. Several cases also check the exact class of the transformer inside
 * the node, since the choice of class depends on the matrix, the depth and the channel counts.
 * Refusals are checked by status code and report text.
 */
#include "raster/color/RstTransformColorMatrix.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <typeinfo>
#include <vector>

#include "raster/color/ColorTestKit.h"
#include "raster/color/CtMatrix.h"
#include "raster/color/RstColorRange.h"
#include "raster/color/RstConvertColorRange.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"

namespace {

using U8 = UIntNBit<8>;
using U16 = UIntNBit<16>;
using FixedOut = CtMatrixOutput<RstFixed, U8>;

constexpr const char* kCreate = "RstTransformColorMatrix::create()";
constexpr const char* kNotSame =
    "RstConvertColorRange::create()\nInput and output channels must be same.";
constexpr const char* kNotInvertible =
    "RstConvertColorRange::create()\nInput matrix must be inversible.";

// Values are given row by row. A failed init is recorded as a test failure but doesn't stop the
// test, so the matrix is returned in any case.
RstDoubleMatrix make(std::uint64_t rows, std::uint64_t cols, std::vector<double> v,
                     bool affine = false) {
  RstDoubleMatrix m;
  EXPECT_TRUE(m.init(rows, cols, v.data(), affine));
  return m;
}

// Gives null when the node is null or isn't a colour stage. Applying typeid to the dereferenced
// result would then throw std::bad_typeid, so the test fails and doesn't pass by accident.
const ColorTransformer* transformer_of(RstRead* node) {
  auto* stage = dynamic_cast<RstTransformColor*>(node);
  return stage ? stage->transformer() : nullptr;
}

TEST(RstTransformColorMatrix, IdentityGivesTheInputItself) {
  for (const RstDoubleMatrix& m :
       {make(3, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1}),
        make(4, 4, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, true)}) {
    // 4 bits is a depth the matrix transformer refuses. It works here because the identity is
    // recognised before any transformer is made.
    for (std::uint32_t bits : {8u, 4u}) {
      SCOPED_TRACE(testing::Message() << m.rows() << " rows, " << bits << " bits");
      RstTestReportScope reports;
      RstRead* src = color_test_source(color_test_header(2, 1, bits, 3, RstColorType::rgb()),
                                       {{1, 2, 3, 4, 5, 6}});
      EXPECT_EQ(RstTransformColorMatrix::create(src, m, nullptr), src);
      EXPECT_TRUE(reports.errors().empty());
      // The node returned is the source itself, so it is ended once, through the source.
      src->end();
    }
  }
}

TEST(RstTransformColorMatrix, RefusedInputs) {
  struct Case {
    const char* name;
    std::uint32_t bits, samples;
    RstDoubleMatrix m;
    int code;
  };
  // The 4 x 4 affine matrix takes 3 channels, as its last column is the translation, so 4 channels
  // don't fit. Filling with 0.1 keeps the matrices from being an identity, which matters for the
  // 4-bit row: it has to get as far as the depth check to give -50 and not the -3 of the 1-bit
  // row.
  const Case cases[] = {
      {"4 channels, 3 columns", 8, 4, make(4, 3, std::vector<double>(12, 0.1)),
       RST_STATUS_BAD_ARGUMENT},
      {"affine columns less one", 8, 4, make(4, 4, std::vector<double>(16, 0.1), true),
       RST_STATUS_BAD_ARGUMENT},
      {"1 bit", 1, 3, make(3, 3, std::vector<double>(9, 0.1)), RST_STATUS_BAD_LINK},
      {"4 bits", 4, 3, make(3, 3, std::vector<double>(9, 0.1)), RST_STATUS_NOT_SUPPORTED},
      {"empty matrix", 8, 3, RstDoubleMatrix(), RST_STATUS_BAD_ARGUMENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    color_test_expect_refused(
        color_test_header(2, 1, c.bits, c.samples, RstColorType::rgb()),
        [&](RstRead* src) { return RstTransformColorMatrix::create(src, c.m, nullptr); }, c.code,
        kCreate);
  }
  RstTestReportScope reports;
  EXPECT_EQ(RstTransformColorMatrix::create(nullptr, make(1, 1, {2}), nullptr), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, kCreate));
}

TEST(RstTransformColorMatrix, RgbToGreyAtBothDepths) {
  const RstDoubleMatrix luminance = make(1, 3, {0.2126, 0.7152, 0.0722});
  RstRead* src = color_test_source(color_test_header(4, 1, 8, 3, RstColorType::rgb()),
                                   {{255, 255, 255, 255, 0, 0, 0, 255, 0, 10, 20, 30}});
  RstRead* node = RstTransformColorMatrix::create(src, luminance, RstColorType::gray());
  ASSERT_NE(node, nullptr);
  // typeid asks for this very class, where dynamic_cast would accept a derived one too. Reduce is
  // expected because all coefficients lie in [0, 1] and their sum, 1.0, is still within the bound.
  EXPECT_EQ(typeid(*transformer_of(node)),
            typeid(CtReduceMatrixLinearMToN<U8, U8, 3, 1, RstFixed, FixedOut>));
  const RstHeader h(*node);
  EXPECT_EQ(h.samples_per_pixel, 1u);
  EXPECT_EQ(h.bits_per_sample, 8u);
  EXPECT_EQ(h.color_type, RstColorType::gray());
  // Coefficients 870, 2929 and 295 / 4096. White: 4094 x 255 + 2048 >> 12 =
  // 255; red: 870 x 255 -> 54; green: 2929 x 255 -> 182; (10, 20, 30):
  // 76130 + 2048 >> 12 = 19.
  EXPECT_EQ(color_test_drain(node), (Lines{{255, 54, 182, 19}}));

  // Lines hold bytes, so 16-bit samples are copied in with the machine's own byte order, for the
  // input and the expected output alike.
  auto words = [](std::vector<std::uint16_t> w) {
    std::vector<std::uint8_t> b(w.size() * 2);
    std::memcpy(b.data(), w.data(), b.size());
    return b;
  };
  RstRead* src16 = color_test_source(color_test_header(2, 1, 16, 3, RstColorType::rgb()),
                                     {words({65535, 65535, 65535, 1000, 2000, 3000})});
  RstRead* node16 = RstTransformColorMatrix::create(src16, luminance, RstColorType::gray());
  ASSERT_NE(node16, nullptr);
  EXPECT_EQ(RstHeader(*node16).bits_per_sample, 16u);
  // 0.2126 x 1000 + 0.7152 x 2000 + 0.0722 x 3000 = 1859.6
  EXPECT_EQ(color_test_drain(node16), (Lines{words({65535, 1860})}));
}

TEST(RstConvertColorRange, RefusesMatricesThatDoNotFit) {
  const RstDoubleMatrix m3 = make(3, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1});
  const RstDoubleMatrix m4 = rst_default_color_range().matrix();
  const RstDoubleMatrix wide = make(3, 4, std::vector<double>(12, 1.0));
  RstColorRange zero = rst_default_color_range();
  // A range of width 0 leaves nothing to scale the third channel by, so the matrix has no inverse.
  // Its shape still matches the output matrix, which takes the case past the shape check to the
  // inversion.
  zero.channel[2].range = 0;
  const RstDoubleMatrix singular = zero.matrix();
  struct Case {
    const char* name;
    const RstDoubleMatrix* in;
    const RstDoubleMatrix* out;
    const char* text;
  };
  const Case cases[] = {
      {"3 x 3 and 4 x 4", &m3, &m4, kNotSame},
      {"not square", &wide, &wide, kNotSame},
      {"input range of width 0", &singular, &m4, kNotInvertible},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    color_test_expect_refused(
        color_test_header(2, 1, 8, 3, RstColorType::itu_lab()),
        [&](RstRead* src) { return RstConvertColorRange::create(src, *c.in, *c.out, nullptr); },
        RST_STATUS_BAD_ARGUMENT, c.text);
  }
}

TEST(RstConvertColorRange, CieRangeCodesAreReencodedIntoTheDefaultRange) {
  const RstDoubleMatrix cie = rst_cie_lab_color_range().matrix();
  const RstDoubleMatrix itu = rst_default_color_range().matrix();
  // Per channel: L* keeps its code; a* (c - 128) x 255 / 170 + 128; b*
  // (c - 128) x 255 / 200 + 96; clipped to 0 .. 255.
  struct Spot {
    std::uint8_t in[3];
    std::uint8_t out[3];
  };
  // For (100, 100, 100), a* gives -28 x 1.5 + 128 = 86 and b* gives -28 x 1.275 + 96 = 60.3,
  // stored as 60. The spots with 0 and 255 leave the range and test the clipping: a* at 255 would
  // come to 318.5.
  const Spot spots[] = {
      {{0, 128, 128}, {0, 128, 96}},    {{255, 0, 0}, {255, 0, 0}},
      {{100, 100, 100}, {100, 86, 60}}, {{200, 150, 200}, {200, 161, 188}},
      {{50, 255, 255}, {50, 255, 255}}, {{128, 140, 60}, {128, 146, 9}},
  };
  std::vector<std::uint8_t> line;
  std::vector<std::uint8_t> expected;
  for (const Spot& s : spots) {
    line.insert(line.end(), s.in, s.in + 3);
    expected.insert(expected.end(), s.out, s.out + 3);
  }
  RstRead* src = color_test_source(
      color_test_header(static_cast<std::uint32_t>(std::size(spots)), 1, 8, 3, RstColorType::lab()),
      {line});
  RstRead* node = RstConvertColorRange::create(src, cie, itu, RstColorType::itu_lab());
  ASSERT_NE(node, nullptr);
  ASSERT_NE(node, src);
  // The shifted zero points of a* and b* need a translation, hence the affine class, here in its
  // fixed 3 to 3 form.
  EXPECT_EQ(typeid(*transformer_of(node)),
            typeid(CtMatrixAffineMToN<U8, U8, 3, 3, RstFixed, FixedOut>));
  EXPECT_EQ(RstHeader(*node).color_type, RstColorType::itu_lab());
  EXPECT_EQ(color_test_drain(node), Lines{expected});
}

TEST(RstConvertColorRange, OneChannelInputKeepsTheLightnessRow) {
  RstColorRange in_range = rst_default_color_range();
  in_range.channel[0] = {8, 50, 10};  // L* 0 at code 10, 50 over the codes
  RstRead* src =
      color_test_source(color_test_header(3, 1, 8, 1, RstColorType::lstar()), {{10, 0, 100}});
  // Both ranges describe three channels while the input has one. The conversion has to cut the
  // matrix down to the L* row and its translation, which the 2 x 2 shape below confirms.
  RstRead* node = RstConvertColorRange::create(src, in_range.matrix(),
                                               rst_default_color_range().matrix(), nullptr);
  ASSERT_NE(node, nullptr);
  const auto* t =
      dynamic_cast<const CtMatrixAffine<U8, U8, RstFixed, FixedOut>*>(transformer_of(node));
  ASSERT_NE(t, nullptr);
  // The cast above would also accept a class derived from the generic one, so the exact type is
  // checked separately.
  EXPECT_EQ(typeid(*t), typeid(CtMatrixAffine<U8, U8, RstFixed, FixedOut>)) << "generic 1 to 1";
  const RstFixedMatrix& m = t->matrix();
  ASSERT_EQ(m.rows(), 2u);
  ASSERT_EQ(m.cols(), 2u);
  // L* coefficient 50 / 100 and translation -10 / 255 x 0.5 in the first row;
  // zeros in the second.
  EXPECT_EQ(m.at(0, 0), rst_fixed_from_double(0.5));
  // The translation applies to samples scaled to 0 .. 1, which is why the code offset 10 is
  // divided by 255 before it is halved.
  EXPECT_EQ(m.at(0, 1), rst_fixed_from_double(-10.0 / 255 * 0.5));
  EXPECT_EQ(m.at(1, 0), 0);
  EXPECT_EQ(m.at(1, 1), 0);
  // (c - 10) / 2, clipped.
  EXPECT_EQ(color_test_drain(node), (Lines{{0, 0, 45}}));
}

TEST(RstConvertColorRange, EqualRangesKeepTheCodes) {
  const RstDoubleMatrix cie = rst_cie_lab_color_range().matrix();
  // The codes cover both ends and the neighbourhood of 128, the zero point of a* and b* in this
  // range, where a small error in the scale or translation would show as a step of one code.
  RstRead* src = color_test_source(color_test_header(3, 1, 8, 3, RstColorType::lab()),
                                   {{0, 1, 2, 127, 128, 129, 253, 254, 255}});
  RstRead* node = RstConvertColorRange::create(src, cie, cie, nullptr);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(color_test_drain(node), (Lines{{0, 1, 2, 127, 128, 129, 253, 254, 255}}));
}

}  // namespace
