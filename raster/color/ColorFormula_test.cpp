// The formula transformers (gamma, lightness, L*) as the pipelines get them:
// tabulated by their makers. One table of rows covers every documented code;
// the other tests check the rounding and clipping rules on every code.
#include "raster/color/ColorFormula.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "raster/color/CtBrightnessToLightness.h"
#include "raster/color/CtGamma.h"
#include "raster/color/CtGammaToLstar.h"
#include "raster/color/CtLightnessToBrightness.h"
#include "raster/color/CtLstarToGamma.h"
#include "raster/color/CtTablizedLUT.h"
#include "raster/color/RstTransformColorGamma.h"
#include "raster/color/RstTransformColorLightness.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"

namespace {

using U8 = UIntNBit<8>;
using U16 = UIntNBit<16>;

// Samples of a given depth, as a node's attributes describe them.
class Attributes : public ColorOutputAttributes {
 public:
  Attributes(int bits, int channels = 1, int format = 0)
      : bits_(bits), channels_(channels), format_(format) {}
  int bits_per_sample() const override { return bits_; }
  int channels() const override { return channels_; }
  int sample_format() const override { return format_; }

 private:
  int bits_, channels_, format_;
};

// Runs one sample of a one-channel transformer of 8-bit or 16-bit samples.
std::uint32_t apply(const ColorTransformer& t, std::uint32_t code) {
  // Two bytes hold a sample of either depth. The 16-bit values go through memcpy because a byte
  // array has no guaranteed alignment for uint16_t.
  std::uint8_t in[2], out[2];
  if (t.in_bits_per_sample() == 8) {
    in[0] = static_cast<std::uint8_t>(code);
  } else {
    const auto v = static_cast<std::uint16_t>(code);
    std::memcpy(in, &v, 2);
  }
  t.transform(in, out, 1);
  if (t.bits_per_sample() == 8) return out[0];
  std::uint16_t v;
  std::memcpy(&v, out, 2);
  return v;
}

using Maker = std::function<std::unique_ptr<ColorTransformer>()>;

// Input and output depth are the same here; inverse = true selects the lightness to brightness
// direction.
std::unique_ptr<ColorTransformer> lightness(int bits, bool inverse) {
  return RstTransformColorLightness::create(Attributes(bits), inverse);
}
std::unique_ptr<ColorTransformer> gamma_22_8_to_16() {
  return RstTransformColorGamma::create(Attributes(8), 2.2);
}
// The 16 to 8 direction is obtained by inverting the widening gamma, so these rows also exercise
// inverse() on a tabulated transformer. The transformer is moved out of the temporary result and
// belongs to the caller.
std::unique_ptr<ColorTransformer> gamma_22_16_to_8() {
  return gamma_22_8_to_16()->inverse().transformer;
}
// Tabulates the formula object directly through CtTablizedLUT, without a RstTransformColor maker,
// as lstar_to_gamma does for the opposite direction.
std::unique_ptr<ColorTransformer> gamma_to_lstar() {
  return CtTablizedLUT<U8, U8>::make(CtGammaToLstar<U8, U8>(1, 2.2));
}
std::unique_ptr<ColorTransformer> lstar_to_gamma() {
  return CtTablizedLUT<U8, U8>::make(CtLstarToGamma<U8, U8>(1, 2.2));
}

// One expected output for an inclusive run of input codes, so a flat stretch such as 0 to 39
// giving 0 needs a single row.
struct Row {
  const char* name;
  Maker make;
  std::uint32_t first, last;  // input codes first .. last
  std::uint32_t want;
};

TEST(ColorFormula, DocumentedCodes) {
  const Maker b2l8 = [] { return lightness(8, false); };
  const Maker b2l16 = [] { return lightness(16, false); };
  const Maker l2b8 = [] { return lightness(8, true); };
  const Maker l2b16 = [] { return lightness(16, true); };
  // Gamma values follow from pow(v / in_max, g) x out_max, rounded: 8-bit code 1 gives about 0.33
  // at 16 bits, hence 0, while 16-bit code 1 gives about 1.65 at 8 bits, hence 2. Brightness 0
  // maps to the same fraction at both depths: 35 / 255 and 9039 / 65535 are both about 0.138.
  const Row rows[] = {
      {"brightness to lightness 8", b2l8, 0, 0, 35},
      {"brightness to lightness 8", b2l8, 1, 1, 43},
      {"brightness to lightness 8", b2l8, 10, 10, 87},
      {"brightness to lightness 8", b2l8, 128, 128, 203},
      {"brightness to lightness 8", b2l8, 254, 255, 255},
      {"brightness to lightness 16", b2l16, 0, 0, 9039},
      {"brightness to lightness 16", b2l16, 65535, 65535, 65535},
      {"lightness to brightness 8", l2b8, 0, 39, 0},
      {"lightness to brightness 8", l2b8, 40, 40, 1},
      {"lightness to brightness 8", l2b8, 128, 128, 32},
      {"lightness to brightness 8", l2b8, 255, 255, 255},
      {"lightness to brightness 16", l2b16, 65535, 65535, 65535},
      {"gamma 2.2 8 to 16", gamma_22_8_to_16, 0, 1, 0},
      {"gamma 2.2 8 to 16", gamma_22_8_to_16, 128, 128, 14386},
      {"gamma 2.2 8 to 16", gamma_22_8_to_16, 255, 255, 65535},
      {"gamma 1/2.2 16 to 8", gamma_22_16_to_8, 0, 0, 0},
      {"gamma 1/2.2 16 to 8", gamma_22_16_to_8, 1, 1, 2},
      {"gamma 1/2.2 16 to 8", gamma_22_16_to_8, 32768, 32768, 186},
      {"gamma 1/2.2 16 to 8", gamma_22_16_to_8, 65535, 65535, 255},
      {"gamma to L*", gamma_to_lstar, 0, 0, 0},
      {"gamma to L*", gamma_to_lstar, 128, 128, 138},
      {"gamma to L*", gamma_to_lstar, 255, 255, 255},
      {"L* to gamma", lstar_to_gamma, 0, 0, 0},
      {"L* to gamma", lstar_to_gamma, 1, 1, 8},
      {"L* to gamma", lstar_to_gamma, 128, 128, 119},
      {"L* to gamma", lstar_to_gamma, 255, 255, 255},
  };
  for (const Row& r : rows) {
    std::unique_ptr<ColorTransformer> t = r.make();
    // The assertion ends the test on a null transformer, before apply dereferences it.
    ASSERT_NE(nullptr, t) << r.name;
    for (std::uint32_t code = r.first; code <= r.last; ++code) {
      SCOPED_TRACE(std::string(r.name) + " of " + std::to_string(code));
      EXPECT_EQ(r.want, apply(*t, code));
    }
  }
}

TEST(ColorFormula, MakersChooseDepthsAndTabulate) {
  struct Case {
    const char* name;
    std::unique_ptr<ColorTransformer> t;
    int in_bits, out_bits;
    std::size_t entries;
  };
  // Three channels in each case make the table size tell the per-channel layout apart from a
  // single shared table: 8-bit input needs 3 x 256 entries, 16-bit input 3 x 65536.
  Case cases[] = {
      {"gamma of 8 bits widens", RstTransformColorGamma::create(Attributes(8, 3), 2.2), 8, 16, 256},
      {"gamma of 16 bits", RstTransformColorGamma::create(Attributes(16, 3), 2.2), 16, 16, 65536},
      {"lightness of 8 bits", RstTransformColorLightness::create(Attributes(8, 3), false), 8, 8,
       256},
      {"brightness of 16 bits", RstTransformColorLightness::create(Attributes(16, 3), true), 16, 16,
       65536},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(nullptr, c.t);
    EXPECT_EQ(c.in_bits, c.t->in_bits_per_sample());
    EXPECT_EQ(c.out_bits, c.t->bits_per_sample());
    EXPECT_EQ(3, c.t->channels());
    EXPECT_EQ(3, c.t->in_channels());
    EXPECT_EQ(0, c.t->sample_format());
    // Three equal blocks of one entry per code.
    std::size_t size = 0;
    bool equal = true;
    // The casts find the table's sample types, and the U16 to U16 branch serves both 16-bit cases.
    // If no cast matches, size stays 0 and the size check below fails, so an unexpected class
    // cannot pass unnoticed.
    if (auto* t8 = dynamic_cast<CtUpperBoundLUT<U8, U16>*>(c.t.get())) {
      size = t8->table_size();
      for (std::size_t i = 0; i < 256; ++i)
        equal &= t8->table()[i] == t8->table()[256 + i] && t8->table()[i] == t8->table()[512 + i];
    } else if (auto* t16 = dynamic_cast<CtUpperBoundLUT<U16, U16>*>(c.t.get())) {
      size = t16->table_size();
      for (std::size_t i = 0; i < 65536; ++i)
        equal &= t16->table()[i] == t16->table()[65536 + i] &&
                 t16->table()[i] == t16->table()[131072 + i];
    } else if (auto* l8 = dynamic_cast<CtUpperBoundLUT<U8, U8>*>(c.t.get())) {
      size = l8->table_size();
      for (std::size_t i = 0; i < 256; ++i)
        equal &= l8->table()[i] == l8->table()[256 + i] && l8->table()[i] == l8->table()[512 + i];
    }
    EXPECT_EQ(3 * c.entries, size);
    EXPECT_TRUE(equal);
  }
}

TEST(ColorFormula, MakersRefuseOtherSamples) {
  struct Case {
    const char* name;
    Attributes in;
  };
  // The 4-bit and 1-bit rows keep sample format 0 and are refused for their depth; the other rows
  // have a non-zero format.
  const Case cases[] = {
      {"float", Attributes(32, 1, 3)},
      {"double", Attributes(64, 1, 3)},
      {"4-bit", Attributes(4)},
      {"1-bit", Attributes(1)},
      {"fixed point", Attributes(32, 1, 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh scope for each case keeps the error count below from carrying over between rows.
    RstTestReportScope reports;
    EXPECT_EQ(nullptr, RstTransformColorGamma::create(c.in, 2.2));
    EXPECT_TRUE(reports.has_error(RST_STATUS_NOT_SUPPORTED, "RstTransformColorGamma::create()"));
    EXPECT_EQ(nullptr, RstTransformColorLightness::create(c.in, false));
    EXPECT_TRUE(
        reports.has_error(RST_STATUS_NOT_SUPPORTED, "RstTransformColorLightness::create()"));
    // Two errors means exactly one from each maker, so a refusal reported twice would fail here.
    EXPECT_EQ(2u, reports.errors().size());
  }
}

// The textbook CIE lightness of a luminance, L* / 100.
double cie_lightness(double y) {
  // The branches meet at y = 216 / 24389: the cube root is 6 / 29, giving (24 - 16) / 100 = 0.08,
  // and the linear part gives 8 / 100 as well.
  return y > 216.0 / 24389 ? (116 * std::cbrt(y) - 16) / 100 : y * (24389.0 / 27) / 100;
}

TEST(ColorFormula, GammaToLstarFollowsTheCieDefinitionAtEveryCode) {
  std::unique_ptr<ColorTransformer> to_lstar = gamma_to_lstar();
  std::unique_ptr<ColorTransformer> back = lstar_to_gamma();
  for (std::uint32_t v = 0; v < 256; ++v) {
    SCOPED_TRACE(v);
    // The power 2.2 turns the gamma code into a luminance, whose lightness is then put on the 0 to
    // 255 scale without rounding.
    const double want = cie_lightness(std::pow(v / 255.0, 2.2)) * 255;
    // Rounding to the nearest code moves a result by at most 0.5; the 1e-9 leaves room for
    // floating-point differences between the two computations.
    EXPECT_NEAR(want, apply(*to_lstar, v), 0.5 + 1e-9);
    // Each way undoes the other within one code, except for the darkest
    // grays, which L* spreads over more codes than the way back can tell.
    EXPECT_NEAR(v, apply(*to_lstar, apply(*back, v)), 1.0);
    // Codes 2 to 6 miss by more than one: 2 goes to L* 0 and back to 0, and 6 goes to L* 1 and
    // back to 8. Their neighbours 1 and 7 return as 0 and 8, just within the tolerance.
    if (v < 2 || v > 6) {
      EXPECT_NEAR(v, apply(*back, apply(*to_lstar, v)), 1.0);
    }
  }
}

TEST(ColorFormula, NotANumberGivesZeroAndOverflowClipsToTheMaximum) {
  // pow(x, NaN) is NaN except at x = 1; pow(0, negative) is +infinity.
  const CtGamma<U8, U16> nan_gamma(1, std::numeric_limits<double>::quiet_NaN());
  // These transformers are used without tabulation, so apply runs the formula and its clipping
  // directly. NaN fails the r >= 0 test in rst_clip_round and becomes 0.
  EXPECT_EQ(0u, apply(nan_gamma, 0));
  EXPECT_EQ(0u, apply(nan_gamma, 128));
  // 255 / 255 is exactly 1, the one input for which pow ignores the NaN exponent, so the result is
  // full scale.
  EXPECT_EQ(65535u, apply(nan_gamma, 255));
  const CtGamma<U16, U8> negative(1, -1.0);
  // Code 0 yields infinity and code 1 yields 65535 x 255, both clipped to 255; code 65535 yields
  // exactly 1.0 and reaches 255 without clipping.
  EXPECT_EQ(255u, apply(negative, 0));
  EXPECT_EQ(255u, apply(negative, 1));
  EXPECT_EQ(255u, apply(negative, 65535));
}

TEST(ColorFormula, RoundsHalvesUp) {
  EXPECT_EQ(0u, rst_clip_round(0.49, 255));
  EXPECT_EQ(1u, rst_clip_round(0.5, 255));
  EXPECT_EQ(255u, rst_clip_round(254.5, 255));
  // The clamp has to come before the integer conversion, because converting a double outside the
  // range of uint32_t is undefined behaviour.
  EXPECT_EQ(255u, rst_clip_round(1e300, 255));
  EXPECT_EQ(0u, rst_clip_round(-1e300, 255));
  EXPECT_EQ(0u, rst_clip_round(std::numeric_limits<double>::quiet_NaN(), 65535));
  EXPECT_EQ(65535u, rst_clip_round(std::numeric_limits<double>::infinity(), 65535));
}

TEST(ColorFormula, InversesPairTheFormulas) {
  struct Case {
    const char* name;
    std::unique_ptr<ColorTransformer> t;
    int in_bits, out_bits;
    std::uint32_t code, want;  // the inverse's output for `code`
  };
  // The depths are those of the inverse, so they are swapped against the template arguments. The
  // wanted codes repeat rows of DocumentedCodes: the inverse of lightness to brightness, for
  // example, must give 9039 for 0.
  Case cases[] = {
      {"gamma 8 to 16", std::make_unique<CtGamma<U8, U16>>(1, 2.2), 16, 8, 32768, 186},
      {"gamma 16 to 8", std::make_unique<CtGamma<U16, U8>>(1, 1 / 2.2), 8, 16, 128, 14386},
      {"brightness 8", std::make_unique<CtBrightnessToLightness<U8, U8>>(1), 8, 8, 128, 32},
      {"lightness 16", std::make_unique<CtLightnessToBrightness<U16, U16>>(1), 16, 16, 0, 9039},
      {"gamma to L*", std::make_unique<CtGammaToLstar<U8, U8>>(1, 2.2), 8, 8, 1, 8},
      {"L* to gamma", std::make_unique<CtLstarToGamma<U8, U8>>(1, 2.2), 8, 8, 128, 138},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    ColorTransformerInverse inv = c.t->inverse();
    // A failed inverse carries a non-zero status and a null transformer, so both are asserted
    // before any use.
    ASSERT_EQ(0, inv.status);
    ASSERT_NE(nullptr, inv.transformer);
    EXPECT_EQ(c.in_bits, inv.transformer->in_bits_per_sample());
    EXPECT_EQ(c.out_bits, inv.transformer->bits_per_sample());
    EXPECT_EQ(c.want, apply(*inv.transformer, c.code));
    std::unique_ptr<ColorTransformer> copy = c.t->clone();
    ASSERT_NE(nullptr, copy);
    // The codes stay within 0 to 255, which makes the same list valid input for 8-bit and 16-bit
    // transformers.
    for (std::uint32_t v : {0u, 1u, 77u, 128u, 255u}) EXPECT_EQ(apply(*c.t, v), apply(*copy, v));
  }
}

}  // namespace
